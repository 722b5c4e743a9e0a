// The option-set exports: counting and naming by kind and selector, the
// default names, the settings sheets answered by the responder, and copying
// every set into a file database that is saved and reopened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/interface.h"
#include "vorlan/print/print_layout.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/settings_pages.h"

namespace {

using namespace vorlan_interface;

// Exercises the option-set functions on a database opened without a path and given the fields B
// and C anew for each test. Sets are put straight into the database's containers and then read
// through the exported functions, so both sides must work on the same objects. A sheet runs inside
// VORLAN_ConfigOptions, so its responder is installed before the call and does the clicking while
// the call waits. The last error and the modified mark are read right after the call they belong
// to, and process-wide hooks are put back before a test ends.
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/";
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db, nullptr);
    database = Find(db);
    TDBFieldInfo field;
    field.name = "B";
    database->InsertField(field, -1);
    TDBFieldInfo other;
    other.name = "C";
    database->InsertField(other, -1);
  }
  void TearDown() override { VORLAN_CloseDB(db); }
  TDBSettingsSets& Sets() { return *SettingsOf(*database); }
  // Takes the entry type from what the container's own pointers point at, so one helper serves
  // each kind of set. The call to front() stands inside decltype and is not evaluated, so the
  // container may still be empty.
  template <class Container>
  void Add(Container& container, const char* name, int tag) {
    typename std::remove_reference_t<decltype(*container.AllEntries().front())> entry;
    entry.Name = name;
    entry.Tag = tag;
    container.AppendEntry(entry);
  }

  VORLAN_DB db = nullptr;
  // Looked up from db and not owned here; closing db in TearDown is the only clean-up.
  TDBManager* database = nullptr;
};

TEST_F(OptionsTest, CountsNamesAndDefaultsBySelector) {
  // A set tagged 3 fits selector 3 only, while -1 fits every selector tried here: selector 3
  // counts both sets, selector 4 just "Alle".
  Add(Sets().ClipBoard, "Drei", 3);
  Add(Sets().ClipBoard, "Alle", -1);
  EXPECT_EQ(VORLAN_NumOptions(db, 5, 3), 2);
  EXPECT_EQ(VORLAN_NumOptions(db, 5, 4), 1);
  // The lookup ignores case: "ALLE" finds the set, and its stored spelling "Alle" is what comes
  // back.
  EXPECT_EQ(VORLAN_SetDefaultOption(db, 5, "ALLE", 3), 1);
  int isDefault = -1;
  EXPECT_STREQ(VORLAN_GetOptionName(db, 5, 1, 3, &isDefault, 0, 0, nullptr, nullptr), "Alle");
  EXPECT_EQ(isDefault, 1);
  // An index counts only the sets that fit the selector. "Alle" is number 1 of the two for
  // selector 3 but number 0 for selector 4, where index 1 is already past the end and gives null,
  // code 11 and a cleared default flag.
  EXPECT_STREQ(VORLAN_GetOptionName(db, 5, 0, 4, &isDefault, 0, 0, nullptr, nullptr), "Alle");
  EXPECT_EQ(VORLAN_GetOptionName(db, 5, 1, 4, &isDefault, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(isDefault, 0);
  // A kind without option sets gives null too, but with code 0, so a caller can tell it from a bad
  // index.
  EXPECT_EQ(VORLAN_GetOptionName(db, 4, 0, 0, nullptr, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  for (int kind : {-1, 0, 4, 9, 11, 13}) {
    EXPECT_EQ(VORLAN_NumOptions(db, kind, 0), 0) << kind;
    EXPECT_EQ(VORLAN_SetDefaultOption(db, kind, "x", 0), 0) << kind;
    EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, kind, 0, "T", nullptr), 0) << kind;
    EXPECT_EQ(VORLAN_GetLastError(), 0) << kind;
  }
  EXPECT_EQ(VORLAN_NumOptions(nullptr, 5, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  // Filters, layouts and sort definitions.
  database->filters.push_back(std::make_unique<TDBFilterPartsItem>());
  database->filters.back()->Name = "Offen";
  // Kind 1 reads the database's filters, which are held outside the settings sets but follow the
  // same rule for case and default.
  EXPECT_EQ(VORLAN_SetDefaultOption(db, 1, "offen", 0), 1);
  EXPECT_STREQ(VORLAN_GetOptionName(db, 1, 0, 0, &isDefault, 0, 0, nullptr, nullptr), "Offen");
  EXPECT_EQ(isDefault, 1);
  TListAndSortDisplayFieldInfoData view, sort;
  view.Name = "Ansicht";
  sort.Name = "Sortiert";
  // Views and sort definitions share one container. Kind 3 takes only entries whose Kind is 1, so
  // the view in front is passed over and "Sortiert" has index 0.
  sort.Kind = 1;
  Sets().ListAndSort.AppendEntry(view);
  Sets().ListAndSort.AppendEntry(sort);
  EXPECT_EQ(VORLAN_NumOptions(db, 3, 0), 1);
  EXPECT_STREQ(VORLAN_GetOptionName(db, 3, 0, 0, nullptr, 0, 0, nullptr, nullptr), "Sortiert");
  // Kind 2 stands for the print layouts. None exist yet, so even index 0 is past the end.
  EXPECT_EQ(VORLAN_NumOptions(db, 2, 0), 0);
  EXPECT_EQ(VORLAN_GetOptionName(db, 2, 0, 0, nullptr, 0, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
}

TEST_F(OptionsTest, FieldNamesOfAFieldConfiguration) {
  Add(Sets().FieldConfig, "Ansicht", -1);
  TFieldNameList& fields = Sets().FieldConfig.AllEntries()[0]->Fields;
  for (const char* name : {"A", "B", "C"}) fields.Add(name);
  char first[8] = "", second[8] = "";
  char* names[] = {first, second};
  struct Case {
    int maxNames, nameLength;
    char** buffers;
    int count;
    std::string copied;
  };
  char* none[] = {nullptr, nullptr};
  // maxNames limits the positions looked at, not the names copied. With 2, A and B are looked at,
  // A is skipped, and B lands in the first buffer for a count of 1; with 3, C follows into the
  // second buffer and the count is 2.
  for (const Case& c : {Case{2, 8, names, 1, "B"},  // A unknown, C not looked at
                        Case{3, 8, names, 2, "B"},
                        Case{3, 1, names, 2, ""},   // cut to length - 1
                        Case{3, 0, names, 0, ""},   // below 1: nothing
                        Case{3, 8, none, 0, ""}}) {  // a null buffer ends the copy
    // Emptied for each case so that a name left by the one before can't pass for a new copy; count
    // starts at -1 to show that the call writes it even when the answer is 0.
    first[0] = 0;
    int count = -1;
    EXPECT_STREQ(VORLAN_GetOptionName(db, 6, 0, 0, nullptr, c.maxNames, c.nameLength, &count, c.buffers), "Ansicht");
    EXPECT_EQ(count, c.count) << c.maxNames << " " << c.nameLength;
    if (c.buffers == names) {
      EXPECT_EQ(std::string(first), c.copied) << c.maxNames << " " << c.nameLength;
    }
  }
  // This buffer is not emptied between cases: the second case left "C" in it, and the third, with
  // room for the ending zero only, wrote an empty string over that.
  EXPECT_STREQ(second, "") << "B and C were cut to nothing";
}

TEST_F(OptionsTest, SheetsMarkModifiedAndSendEventsAfterOkOnly) {
  RegisterConfigurePrintoutTemplate();
  std::vector<int> events;
  // The callback below captures nothing, as its conversion to a plain function pointer requires,
  // so it reaches this test's vector through a static pointer.
  static std::vector<int>* seen = nullptr;
  seen = &events;
  VORLAN_SetNotification(
      [](intptr_t, TNotificationInfo* info) {
        seen->push_back(info->event);
        return 1;
      },
      0);
  struct Case {
    int kind;
    bool ok;
    int result, code;
  };
  // Cancel gives 0 and code 8 for kinds 3 and 7, but kind 2 reports success even when its sheet is
  // cancelled.
  for (const Case& c : {Case{3, true, 1, 0}, Case{3, false, 0, 8}, Case{7, true, 1, 0}, Case{7, false, 0, 8},
                        Case{2, false, 1, 0}}) {
    events.clear();
    database->modified = 0;
    std::string caption;
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind != ModalKind::kPropertySheet) return;
      caption = context.caption;
      HWND page = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETCURRENTPAGEHWND, 0, 0));
      EXPECT_NE(GetDlgItem(page, kListPageListId), nullptr);
      if (c.ok) SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
      else SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, c.kind, 2, "Titel", "Vorgabe"), c.result) << c.kind;
    EXPECT_EQ(VORLAN_GetLastError(), c.code) << c.kind;
    // The mark is set after Cancel as well, while the event comes only for kind 3 left by OK.
    EXPECT_EQ(database->modified, 1) << c.kind;
    EXPECT_EQ(events, c.kind == 3 && c.ok ? std::vector<int>{kEventSortChanged} : std::vector<int>{}) << c.kind;
    if (c.kind != 2) {
      EXPECT_EQ(caption, "Titel");
    }
  }
  // The hook has to go before events leaves scope, or a later notification would write through a
  // dangling pointer.
  VORLAN_SetNotification(nullptr, 0);
  // The default name is set before the sheet, which opens an empty
  // container on a new numbered set.
  EXPECT_EQ(Sets().FileExport.GetCount(), 1);
  EXPECT_STRNE(Sets().FileExport.GetName(0), "Vorgabe");
}

// Only its address matters: the test compares it with the mapper that arrives at the exchange
// library.
void MapNothing(char*) {}

// "Bearbeiten..." of the file-export page runs the export wizard through
// VORLAN_Export: the exchange library gets the set's definition in a
// temporary file with the wizard-only flags and the host's mapper, and what
// it saves there becomes the set's definition.
TEST_F(OptionsTest, EditDefinitionRunsTheExportWizardThroughVorlanExport) {
  RegisterConfigurePrintoutTemplate();
  // The whole table is copied because two of its functions are replaced below and must be put back
  // for later tests in this process.
  const TDBExternalLibraries saved = ExternalLibraries();
  struct Seen {
    std::string definition, bytes;
    void (*mapper)(char*) = nullptr;
    int flags = 0;
  } seen;
  ExternalLibraries().LoadKelmora = [] { return true; };
  ExternalLibraries().ODBC_EXPORT_VRL = [&](const char* definition, const char*, const char*, void (*mapper)(char*),
                                            int flags, int, const char* const*, const char* const*,
                                            int (*)(const char*, const char*, int, int)) {
    seen.definition = definition;
    // The temporary file exists only while the export runs, so its bytes are taken here, before
    // "NEU" is written over them.
    std::ifstream in(definition, std::ios::binary);
    seen.bytes.assign(std::istreambuf_iterator<char>(in), {});
    seen.mapper = mapper;
    seen.flags = flags;
    std::ofstream(definition, std::ios::binary | std::ios::trunc) << "NEU";
    return 1;
  };
  VORLAN_SetPathMapper(MapNothing);
  Add(Sets().FileExport, "Ausgabe", -1);
  TFileExpData& entry = *Sets().FileExport.AllEntries()[0];
  // The order matters because the category added in the second pass stays. With it the flags grow
  // by 0x0800, from 0x4400 to 0x4C00.
  for (const bool categories : {false, true}) {
    if (categories) {
      ASSERT_GE(VORLAN_AddCategory(db, -1, "Gruppe"), 0);
    }
    // The pass before left "NEU" here, so the old definition is put back to make the change
    // visible again.
    entry.Definition.Assign("ALT", 3);
    seen = Seen{};
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind != ModalKind::kPropertySheet) return;
      // The edit button is on the second page, so the sheet is turned there first and the page's
      // window is asked for afterwards.
      SendMessageA(context.window, PSM_SETCURSEL, 1, 0);
      HWND page = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETCURRENTPAGEHWND, 0, 0));
      HWND button = GetDlgItem(page, kFileExportEditId);
      // SendMessageA returns only when the click has been handled, so the export is over before OK
      // is pressed.
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(kFileExportEditId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
      SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
    });
    EXPECT_EQ(VORLAN_ConfigOptions(db, nullptr, 7, 0, "Export", nullptr), 1);
    EXPECT_EQ(seen.flags, categories ? 0x4C00 : 0x4400);
    EXPECT_EQ(seen.bytes, "ALT");
    EXPECT_EQ(seen.mapper, &MapNothing);
    // lstat does not follow links, so even a dangling link left under this name would count as a
    // leftover.
    struct stat status {};
    EXPECT_NE(lstat(seen.definition.c_str(), &status), 0) << "the temporary definition is gone";
    // The definition is compared by length, with no ending zero expected. The size check keeps the
    // next line from reading past the data.
    ASSERT_EQ(entry.Definition.GetSize(), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.Definition.GetData()), 3), "NEU");
  }
  VORLAN_SetPathMapper(nullptr);
  ExternalLibraries() = saved;
}

TEST_F(OptionsTest, MoveOptionsIntoAFileDatabase) {
  const std::string path = TempFolder() + "ziel.dbd";
  VORLAN_DB target = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(target, nullptr);
  Add(Sets().Calc, "Rechnen", 3);
  Sets().Calc.AllEntries()[0]->Script = "B := 1;";
  Sets().Calc.SetCurrentName("Rechnen");
  database->filters.push_back(std::make_unique<TDBFilterPartsItem>());
  database->filters.back()->Name = "Offen";
  database->defaultFilter = "Offen";
  TPrintData layout;
  layout.Name = "Liste";
  PrintLayoutsOf(*database)->Append(layout);
  EXPECT_EQ(VORLAN_MoveOptions(db, target), 1);
  EXPECT_EQ(VORLAN_MoveOptions(db, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  database->modified = 0;
  // Source and target may be the same database, and the call still marks it modified.
  EXPECT_EQ(VORLAN_MoveOptions(db, db), 1);
  EXPECT_EQ(database->modified, 1);
  EXPECT_EQ(VORLAN_NumOptions(db, 12, 3), 1) << "the source keeps its sets";
  ASSERT_EQ(VORLAN_CloseDB(target), 1);  // saved at close
  target = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(target, nullptr);
  // These values come from the file, not from the objects copied above. The chosen names travel
  // with the sets: Calc's current name and the default filter both show up as defaults.
  EXPECT_EQ(VORLAN_NumOptions(target, 12, 3), 1);
  int isDefault = 0;
  EXPECT_STREQ(VORLAN_GetOptionName(target, 12, 0, 3, &isDefault, 0, 0, nullptr, nullptr), "Rechnen");
  EXPECT_EQ(isDefault, 1);
  EXPECT_EQ(SettingsOf(*Find(target))->Calc.AllEntries()[0]->Script, "B := 1;");
  EXPECT_STREQ(VORLAN_GetOptionName(target, 1, 0, 0, &isDefault, 0, 0, nullptr, nullptr), "Offen");
  EXPECT_EQ(isDefault, 1);
  EXPECT_STREQ(VORLAN_GetOptionName(target, 2, 0, 0, nullptr, 0, 0, nullptr, nullptr), "Liste");
  VORLAN_CloseDB(target);
}

}  // namespace

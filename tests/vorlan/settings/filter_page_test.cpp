// The filter page in a running sheet, driven from the responder: filters
// made, renamed and removed, rows edited through the controls, the lines it
// shows, and what a cancelled sheet leaves in the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/user/common_controls.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/filters.h"
#include "vorlan/settings/filter_page.h"

namespace {

using Page = TFilterDialog;
using Names = std::vector<std::string>;

HWND CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
std::string ItemText(HWND dialog, int id) {
  char text[5000] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
Names Texts(HWND dialog, int id, bool combo) {
  Names texts;
  HWND box = GetDlgItem(dialog, id);
  const int count = static_cast<int>(SendMessageA(box, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[5000] = "";
    SendMessageA(box, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                 reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}
Names Lines(HWND page) { return Texts(page, Page::kRowListId, false); }
std::string Selected(HWND dialog, int id) {
  const int index = static_cast<int>(SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
  return index < 0 ? "<none>" : Texts(dialog, id, true)[static_cast<size_t>(index)];
}
// Chooses the entry of a drop-down list as a user does (the page hears it).
void Choose(HWND dialog, int id, const std::string& text) {
  const Names texts = Texts(dialog, id, true);
  const auto found = std::find(texts.begin(), texts.end(), text);
  ASSERT_NE(found, texts.end()) << text;
  HWND box = GetDlgItem(dialog, id);
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(found - texts.begin()), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}
void SelectLine(HWND dialog, int index) {
  HWND list = GetDlgItem(dialog, Page::kRowListId);
  SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(Page::kRowListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}
// The edit's text changes; the page hears EN_CHANGE.
void TypeValue(HWND dialog, const char* text) { SetDlgItemTextA(dialog, Page::kValueId, text); }
void SetName(HWND dialog, const char* text) { SetDlgItemTextA(dialog, Page::kNameId, text); }
void ClickCheck(HWND dialog, int id) { Click(dialog, id); }

class FilterPage : public testing::Test {
 protected:
  void SetUp() override {
    struct Field {
      const char* name;
      const char* caption;
      int16_t type;
    };
    for (const Field& f : {Field{"Name", "Kunde", kDataTypeText}, Field{"Ort", "", kDataTypeText},
                           Field{"Betrag", "Summe", kDataTypeNumber}}) {
      TDBFieldInfo field;
      field.name = f.name;
      field.caption = f.caption;
      field.type.dataType = f.type;
      db.InsertField(field, -1);
    }
  }
  // Runs the page; boxes are answered with `answer` and recorded.
  int Run(const std::function<void(HWND)>& script, bool ok = true) {
    TExPropertySheet sheet(nullptr, "Filter");
    auto* page = new Page(&sheet, &db);
    page->PreselectedName = preselected;
    sheet.AddPage(page);
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind == ModalKind::kMessageBox) {
        boxes.push_back(context.text);
        EndDialog(context.window, answer);
        return;
      }
      script(CurrentPage(context.window));
      SendMessageA(context.window, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
    });
    return sheet.Execute();
  }
  Names FilterNames() const {
    Names names;
    for (const auto& filter : db.filters) names.push_back(filter->Name);
    return names;
  }
  TDBFilterPartsItem& AddFilter(const char* name, int rows) {
    auto filter = std::make_unique<TDBFilterPartsItem>();
    filter->Name = name;
    for (int i = 0; i < rows; ++i) {
      TDBFilterParts row;
      row.FieldName = "Ort";
      row.Value = "W" + std::to_string(i);
      filter->Rows.push_back(row);
    }
    db.filters.push_back(std::move(filter));
    return *db.filters.back();
  }

  FakeEnvironment environment;
  TDBManager db;
  Names boxes;
  int answer = IDOK;
  std::string preselected;
};

// A database without filters gets "Neuer Filter" with one row whose field
// is "???"; a control change gives the row the field chosen in 202, whose
// name is stored while its caption shows.
TEST_F(FilterPage, FirstFilterAndItsRow) {
  Run([&](HWND page) {
    EXPECT_EQ(Texts(page, Page::kNameId, true), (Names{"Neuer Filter"}));
    EXPECT_EQ(Lines(page), (Names{"  ??? gleich  "}));
    // 201 and 202 are sorted, 204 in code order.
    EXPECT_EQ(Texts(page, Page::kConnectiveId, true), (Names{"", "oder", "und"}));
    EXPECT_EQ(Texts(page, Page::kFieldId, true), (Names{"Kunde", "Ort", "Summe"}));
    EXPECT_EQ(Texts(page, Page::kConditionId, true).front(), "kleiner");
    EXPECT_EQ(Selected(page, Page::kConditionId), "gleich");
    Choose(page, Page::kConditionId, "ungleich");
    EXPECT_EQ(Lines(page), (Names{"  Kunde ungleich  "}));
    TypeValue(page, "Meier");
    Choose(page, Page::kOpenBracketId, "(");
    EXPECT_EQ(Lines(page), (Names{" ( Kunde ungleich Meier "}));
    // A second row takes the field shown in 202.
    Choose(page, Page::kFieldId, "Summe");
    Click(page, Page::kNewRowId);
    Choose(page, Page::kConnectiveId, "oder");
    Choose(page, Page::kConditionId, "gr\xF6\xDF" "er");
    TypeValue(page, "9");
    Choose(page, Page::kCloseBracketId, ")");
    EXPECT_EQ(Lines(page)[1], "oder  Summe gr\xF6\xDF" "er 9 )");
    // Showing the first row again brings its values back to the controls.
    SelectLine(page, 0);
    EXPECT_EQ(ItemText(page, Page::kValueId), "Meier");
    EXPECT_EQ(Selected(page, Page::kFieldId), "Summe");  // the field was changed with 202 above
    EXPECT_EQ(Selected(page, Page::kOpenBracketId), "(");
  });
  ASSERT_EQ(FilterNames(), (Names{"Neuer Filter"}));
  const auto& rows = db.filters[0]->Rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FieldName, "Betrag");
  EXPECT_EQ(rows[0].Condition, 3);
  EXPECT_EQ(rows[0].Value, "Meier");
  EXPECT_EQ(rows[0].OpenBracket, "(");
  EXPECT_EQ(rows[0].WholeWord, 0);
  EXPECT_EQ(rows[1].Connective, 2);
  EXPECT_EQ(rows[1].Condition, 4);
  EXPECT_EQ(rows[1].CloseBracket, ")");
  EXPECT_TRUE(boxes.empty());
}

// Names are trimmed; a clash in another letter case and a blank name are
// refused with their boxes, for new filters and renames alike.
TEST_F(FilterPage, NamesOfNewAndRenamedFilters) {
  AddFilter("Alt", 1);
  Run([&](HWND page) {
    SetName(page, "  Zweiter  ");
    Click(page, Page::kNewFilterId);
    EXPECT_EQ(Selected(page, Page::kNameId), "Zweiter");
    SetName(page, "ZWEITER");
    Click(page, Page::kNewFilterId);
    SetName(page, "zweiter");
    Click(page, Page::kRenameId);  // its own name, other case
    SetName(page, "   ");
    Click(page, Page::kRenameId);
    SetName(page, "   ");
    Click(page, Page::kNewFilterId);
    SetName(page, " Dritter");
    Click(page, Page::kRenameId);
    EXPECT_EQ(Texts(page, Page::kNameId, true), (Names{"Alt", "Dritter"}));
    EXPECT_EQ(Selected(page, Page::kNameId), "Dritter");
    EXPECT_EQ(Lines(page), (Names{"  ??? gleich  "}));
  });
  EXPECT_EQ(FilterNames(), (Names{"Alt", "Dritter"}));
  EXPECT_EQ(boxes, (Names{"Dieser Titel existiert bereits", "Dieser Titel existiert bereits",
                          "Ung\xFCltiger Titel", "Ung\xFCltiger Titel"}));
}

// Clearing a value sets WholeWord, and the box shows it when the row comes
// back; internal names show the fields by name in 202 and in the lines.
TEST_F(FilterPage, ClearedValueAndInternalNames) {
  AddFilter("F", 2);
  Run([&](HWND page) {
    EXPECT_EQ(Lines(page), (Names{"  Ort gleich W0 ", "  Ort gleich W1 "}));
    EXPECT_FALSE(IsChecked(page, Page::kWholeWordId));
    TypeValue(page, "");
    SelectLine(page, 1);
    ClickCheck(page, Page::kCaseSensitiveId);
    SelectLine(page, 0);
    EXPECT_TRUE(IsChecked(page, Page::kWholeWordId));
    EXPECT_FALSE(IsChecked(page, Page::kCaseSensitiveId));
    Choose(page, Page::kFieldId, "Kunde");
    EXPECT_EQ(Lines(page)[0], "  Kunde gleich  ");
    ClickCheck(page, Page::kInternalNamesId);
    EXPECT_EQ(Texts(page, Page::kFieldId, true), (Names{"Betrag", "Name", "Ort"}));
    EXPECT_EQ(Lines(page)[0], "  Name gleich  ");
    EXPECT_EQ(Selected(page, Page::kFieldId), "Name");
  });
  const auto& rows = db.filters[0]->Rows;
  EXPECT_EQ(rows[0].FieldName, "Name");
  EXPECT_EQ(rows[0].WholeWord, 1);
  EXPECT_EQ(rows[1].CaseSensitive, 1);
  EXPECT_EQ(rows[1].WholeWord, 0);
}

// Removing the first of three rows shows the new first; removing the only
// filter (after a No) leaves the page without a current filter; a
// cancelled sheet keeps all of it.
TEST_F(FilterPage, RemovingRowsAndTheOnlyFilterThenCancel) {
  AddFilter("F", 3);
  const int result = Run(
      [&](HWND page) {
        Click(page, Page::kRemoveRowId);
        EXPECT_EQ(Lines(page), (Names{"  Ort gleich W1 ", "  Ort gleich W2 "}));
        EXPECT_EQ(ItemText(page, Page::kValueId), "W1");
        EXPECT_EQ(SendMessageA(GetDlgItem(page, Page::kRowListId), LB_GETCURSEL, 0, 0), 0);
        answer = IDNO;
        Click(page, Page::kRemoveFilterId);
        EXPECT_EQ(db.filters.size(), 1u);
        answer = IDYES;
        Click(page, Page::kRemoveFilterId);
        EXPECT_TRUE(Lines(page).empty());
        for (int id : {Page::kNewRowId, Page::kRemoveRowId, Page::kRenameId, Page::kRemoveFilterId}) {
          EXPECT_FALSE(IsEnabled(page, id)) << id;
        }
        Click(page, Page::kNewRowId);  // nothing without a filter
        SetName(page, "Neu");
        Click(page, Page::kNewFilterId);
        EXPECT_TRUE(IsEnabled(page, Page::kNewRowId));
        TypeValue(page, "x");
      },
      false);
  EXPECT_EQ(result, IDCANCEL);
  ASSERT_EQ(FilterNames(), (Names{"Neu"}));
  ASSERT_EQ(db.filters[0]->Rows.size(), 1u);
  EXPECT_EQ(db.filters[0]->Rows[0].Value, "x");
  EXPECT_EQ(boxes, (Names{"Soll dieser Eintrag wirklich gel\xF6scht werden?",
                          "Soll dieser Eintrag wirklich gel\xF6scht werden?"}));
}

// Activation selects the first filter whose name begins with the default
// name (case ignored), and then the first that begins with the
// preselected name; without a match the first stays.
TEST_F(FilterPage, SelectionByPrefixAtActivation) {
  AddFilter("Kunden Nord", 1);
  AddFilter("Kunde", 2);
  AddFilter("Lieferanten", 1);
  struct Case {
    const char* defaultName;
    const char* preselected;
    const char* shown;
  };
  for (const Case& c : {Case{"kunde", "", "Kunden Nord"}, Case{"KUNDE", "lief", "Lieferanten"},
                        Case{"Zulu", "", "Kunden Nord"}, Case{"Lief", "xyz", "Lieferanten"}}) {
    db.defaultFilter = c.defaultName;
    preselected = c.preselected;
    Run([&](HWND page) {
      EXPECT_EQ(Selected(page, Page::kNameId), c.shown) << c.defaultName << "/" << c.preselected;
    });
  }
  EXPECT_EQ(FilterNames(), (Names{"Kunden Nord", "Kunde", "Lieferanten"}));
}

// The edits take the longest texts the row and the name keep, no more.
TEST_F(FilterPage, LongTexts) {
  AddFilter("F", 1);
  Run([&](HWND page) {
    EXPECT_EQ(SendMessageA(GetDlgItem(page, Page::kValueId), EM_GETLIMITTEXT, 0, 0), 4095);
    TypeValue(page, std::string(5000, 'v').c_str());
    SetName(page, std::string(1100, 'n').c_str());
    Click(page, Page::kNewFilterId);
  });
  EXPECT_EQ(db.filters[0]->Rows[0].Value.size(), 4095u);
  ASSERT_EQ(db.filters.size(), 2u);
  EXPECT_EQ(db.filters[1]->Name.size(), 1023u);
}

}  // namespace

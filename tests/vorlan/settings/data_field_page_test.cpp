// The data-field page in a running sheet, driven from the responder: the
// naming sequence, renames and captions, types and lists, deleting and
// moving, and what OK and Cancel leave in the database.
#include <gtest/gtest.h>

#include <functional>

#include "platform/user/common_controls.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/settings/data_field_page.h"

namespace {

using Page = TDatenFeldTypDialog;
using Names = std::vector<std::string>;

HWND CurrentPage(HWND sheet) {
  return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
std::string ItemText(HWND dialog, int id) {
  char text[1100] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
bool IsEnabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
Names ComboTexts(HWND dialog, int id) {
  Names texts;
  HWND box = GetDlgItem(dialog, id);
  const int count = static_cast<int>(SendMessageA(box, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[1100] = "";
    SendMessageA(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}
int ComboSelection(HWND dialog, int id) {
  return static_cast<int>(SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
}
std::string ComboSelText(HWND dialog, int id) {
  const int index = ComboSelection(dialog, id);
  if (index < 0) return "<none>";
  return ComboTexts(dialog, id)[static_cast<size_t>(index)];
}
// Selects the entry and tells the page, as a user's choice does.
void Choose(HWND dialog, int id, int index) {
  HWND box = GetDlgItem(dialog, id);
  SendMessageA(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
}
void ChooseText(HWND dialog, int id, const std::string& text) {
  const Names texts = ComboTexts(dialog, id);
  const auto found = std::find(texts.begin(), texts.end(), text);
  ASSERT_NE(found, texts.end()) << text;
  Choose(dialog, id, static_cast<int>(found - texts.begin()));
}

class DataFieldPage : public testing::Test {
 protected:
  TDBFieldInfo* AddField(const char* name, int16_t type = kDataTypeText, const char* caption = "") {
    TDBFieldInfo field;
    field.name = name;
    field.caption = caption;
    field.type.dataType = type;
    return db.InsertField(field, -1);
  }
  Names FieldNames() const {
    Names names;
    for (int i = 0; i < db.GetFieldCount(); ++i) names.push_back(db.GetField(i)->name);
    return names;
  }
  // Runs the page over the database, showing `first` first; script works
  // on the page; then OK (or Cancel). Message boxes are recorded and
  // answered with `answer`.
  int Run(const char* first, const std::function<void(HWND)>& script, bool ok = true) {
    TDBFieldInfo shown;
    shown.name = first;
    TExPropertySheet sheet(nullptr, "Felder");
    sheet.AddPage(new Page(&sheet, &shown, &db));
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

  FakeEnvironment environment;
  TDBManager db;
  Names boxes;
  int answer = IDYES;
};

TEST_F(DataFieldPage, NewFieldsAreNumberedAndOkAppliesThem) {
  AddField("Neues Datenfeld");
  EXPECT_EQ(Run("", [](HWND page) {
              EXPECT_TRUE(IsEnabled(page, Page::kNewId));
              for (int i = 0; i < 3; ++i) Click(page, Page::kNewId);
              EXPECT_EQ(ItemText(page, Page::kNameId), "Neues Datenfeld3");
              EXPECT_EQ(ItemText(page, Page::kCaptionId), "Neues Datenfeld3");
              EXPECT_FALSE(IsEnabled(page, Page::kDownId));
              EXPECT_TRUE(IsEnabled(page, Page::kUpId));
            }),
            IDOK);
  EXPECT_EQ(FieldNames(),
            (Names{"Neues Datenfeld", "Neues Datenfeld1", "Neues Datenfeld2", "Neues Datenfeld3"}));
}

// Abc before Ab: asking for Ab shows Abc. A case-only rename is taken, a
// clash in any case refused with the box; a caption that mirrors the name
// follows the rename, another stays.
TEST_F(DataFieldPage, RenamesAndCaptions) {
  AddField("Abc", kDataTypeText, "ABC");
  AddField("Ab", kDataTypeText, "Gesamt");
  AddField("Betrag", kDataTypeNumber, "BETRAG");
  Run("Ab", [](HWND page) {
    EXPECT_EQ(ComboSelText(page, Page::kFieldListId), "Abc");
    SetDlgItemTextA(page, Page::kNameId, "abc");  // case only: taken
    Choose(page, Page::kFieldListId, 1);
    EXPECT_EQ(ComboTexts(page, Page::kFieldListId), (Names{"abc", "Ab", "Betrag"}));
    SetDlgItemTextA(page, Page::kNameId, "BETRAG");  // clash: refused
    SetDlgItemTextA(page, Page::kCaptionId, "Neu");
    Choose(page, Page::kFieldListId, 2);
    SetDlgItemTextA(page, Page::kNameId, "Summe");
    Choose(page, Page::kFieldListId, 1);
    EXPECT_EQ(ItemText(page, Page::kNameId), "Ab");
    EXPECT_EQ(ItemText(page, Page::kCaptionId), "Neu");
  });
  EXPECT_EQ(boxes, (Names{"Der Feldname existiert bereits!"}));
  EXPECT_EQ(FieldNames(), (Names{"abc", "Ab", "Summe"}));
  EXPECT_EQ(db.GetField(0)->caption, "abc");
  EXPECT_EQ(db.GetField(1)->caption, "Neu");
  EXPECT_EQ(db.GetField(2)->caption, "Summe");
}

// Type 3 has no entry and stays; SQL types 9 and 1 show their first
// entries; switching to "Zahl" enables the number controls.
TEST_F(DataFieldPage, TypesAndTheirControls) {
  AddField("Bild", kDataTypeBinary)->type.sqlDataType = 9;
  AddField("Text")->type.sqlDataType = 1;
  Run("Bild", [](HWND page) {
    EXPECT_EQ(ComboSelection(page, Page::kTypeId), -1);
    EXPECT_EQ(ComboSelection(page, Page::kSqlTypeId), 18);
    EXPECT_EQ(ComboTexts(page, Page::kSqlTypeId).size(), 22u);
    Choose(page, Page::kFieldListId, 1);
    EXPECT_EQ(ComboSelection(page, Page::kSqlTypeId), 1);
    EXPECT_TRUE(IsEnabled(page, Page::kMaxCharsId));
    EXPECT_FALSE(IsEnabled(page, Page::kDecimalsId));
    ChooseText(page, Page::kTypeId, "Zahl");
    for (int id : {Page::kDecimalsId, Page::kCounterId, Page::kMinimumId, Page::kMaximumId})
      EXPECT_TRUE(IsEnabled(page, id)) << id;
    EXPECT_FALSE(IsEnabled(page, Page::kMaxCharsId));
    EXPECT_FALSE(IsEnabled(page, Page::kLinkFieldId));
    // Out-of-range numbers are clamped, not wrapped.
    SetDlgItemTextA(page, Page::kDecimalsId, "99999999999");
    SetDlgItemTextA(page, Page::kMaxCharsId, "99999999999");
  });
  EXPECT_EQ(db.GetField(0)->type.dataType, kDataTypeBinary);
  EXPECT_EQ(db.GetField(0)->type.sqlDataType, 9);
  EXPECT_EQ(db.GetField(1)->type.dataType, kDataTypeNumber);
  EXPECT_EQ(db.GetField(1)->type.decimals, 1000);
  EXPECT_EQ(db.GetField(1)->type.maximumCharacters, INT32_MAX);
}

// A link field whose database cannot be opened keeps its display field.
TEST_F(DataFieldPage, UnreachableLinkKeepsItsDisplayField) {
  TDBFieldInfo* link = AddField("Kunde", kDataTypeLink);
  link->type.linkDatabase = "/nicht/da.dbd";
  link->type.linkDisplayField = "Name";
  Run("Kunde", [](HWND page) {
    EXPECT_TRUE(ComboTexts(page, Page::kLinkFieldId).empty());
    EXPECT_TRUE(IsEnabled(page, Page::kChooseLinkId));
  });
  EXPECT_EQ(db.GetField(0)->type.linkDisplayField, "Name");
}

// Deleting asks; No keeps the field. Deleting the last entry leaves none
// selected and the controls off; moving carries the edits along.
TEST_F(DataFieldPage, DeleteMoveAndCancel) {
  AddField("A");
  AddField("B");
  AddField("C");
  answer = IDNO;
  Run("C", [this](HWND page) {
    Click(page, Page::kDeleteId);
    EXPECT_EQ(ComboTexts(page, Page::kFieldListId).size(), 3u);
    answer = IDYES;
    Click(page, Page::kDeleteId);
    EXPECT_EQ(ComboSelection(page, Page::kFieldListId), -1);
    EXPECT_FALSE(IsEnabled(page, Page::kNameId));
    EXPECT_FALSE(IsEnabled(page, Page::kDeleteId));
    Choose(page, Page::kFieldListId, 1);
    SetDlgItemTextA(page, Page::kNameId, "B2");
    Click(page, Page::kUpId);
    EXPECT_FALSE(IsEnabled(page, Page::kUpId));
  });
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(FieldNames(), (Names{"B2", "A"}));
  // Cancel leaves the database alone.
  EXPECT_EQ(Run("A", [](HWND page) { Click(page, Page::kNewId); }, false), IDCANCEL);
  EXPECT_EQ(FieldNames(), (Names{"B2", "A"}));
}

}  // namespace

// "Ausgabefelder" answered by the responder: the offered fields and the
// default layout, the column lists and their order, the enable rules, and
// what leaving the page stores into the database's layout and the edit
// target.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/vorlan/print/print_settings_fixture.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using Page = TTablePrintDialog;
using Texts = std::vector<std::string>;

// Runs a sheet with the page alone (editTarget may be null); `user` gets
// the sheet and the page, `other` any other modal run.
int RunPage(PrintSettingsFixture& f, const std::string& name, TPrintData* editTarget,
            const std::function<void(HWND sheet, HWND page)>& user,
            const std::function<void(const ModalContext&)>& other = {}) {
  TExPropertySheet sheet(nullptr, "Ausgabe", 0, false, PSH_NOAPPLYNOW);
  sheet.AddPage(new TTablePrintDialog(&sheet, &f.db, name, editTarget));
  // Has to exist before Execute, which runs the modal loop and returns only when the sheet is
  // closed. The sheet is recognised by its caption, so that must match the one given above. A
  // modal window nobody handles is cancelled instead of blocking the test. The `user` callback
  // must end the sheet itself, with OK or Esc.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kPropertySheet && context.caption == "Ausgabe")
      user(context.window, CurrentPage(context.window));
    else if (other) other(context);
    else EndDialog(context.window, IDCANCEL);
  });
  return sheet.Execute();
}

// The title differs from the field name on purpose: a column that kept its stored settings shows
// "Dauer titel", while one rebuilt from the field would not.
TPrintItem Column(const std::string& field) {
  TPrintItem column;
  column.FieldName = field;
  column.Title = field + " titel";
  return column;
}

// The order of `fields` becomes the order of Items, so an index into the page's column list is
// also an index into the stored layout.
void AddLayout(PrintSettingsFixture& f, const std::string& name, const std::vector<std::string>& fields) {
  TPrintData layout;
  layout.Name = name;
  for (const std::string& field : fields) layout.Items.push_back(std::make_unique<TPrintItem>(Column(field)));
  f.Layouts().Append(layout);
}

Texts FieldNames(const TPrintData& layout) {
  Texts names;
  for (const auto& item : layout.Items) names.push_back(item->FieldName);
  return names;
}

TEST(TablePrintPageTest, MissingLayoutGetsEveryOfferedFieldInFieldOrder) {
  PrintSettingsFixture f;
  // No layout is added beforehand, so the page has to fill the columns from the offered fields
  // itself.
  RunPage(f, "Liste", nullptr, [&](HWND sheet, HWND page) {
    EXPECT_EQ(ListTexts(page, Page::kColumnsId), (Texts{"Name", "Betrag", "Bezahlt", "Dauer", "Datum"}));
    EXPECT_TRUE(ListTexts(page, Page::kAvailableId).empty());
    EXPECT_EQ(ItemText(page, Page::kTitleId), "Nachname") << "the caption titles the column";
    EXPECT_EQ(ItemText(page, Page::kLineWidthId), "0,10");
    PressSheet(sheet, PSBTN_OK);
  });
  // Looked up in lower case although the page was opened as "Liste", so the name must be found
  // regardless of case. ASSERT stops here because the next lines dereference the result.
  ASSERT_NE(f.Layout("liste"), nullptr);
  EXPECT_EQ(FieldNames(*f.Layout("Liste")), (Texts{"Name", "Betrag", "Bezahlt", "Dauer", "Datum"}));
  EXPECT_EQ(f.Layout("Liste")->Items[1]->Title, "Betrag");
}

TEST(TablePrintPageTest, ColumnsMoveBetweenTheListsInOrder) {
  PrintSettingsFixture f;
  AddLayout(f, "Liste", {"Dauer", "Geloescht"});
  RunPage(f, "Liste", nullptr, [&](HWND sheet, HWND page) {
    // Offered fields, sorted; the stored ones are taken out; a deleted
    // field's column stays.
    EXPECT_EQ(ListTexts(page, Page::kAvailableId), (Texts{"Betrag", "Bezahlt", "Datum", "Name"}));
    EXPECT_EQ(ListTexts(page, Page::kColumnsId), (Texts{"Dauer", "Geloescht"}));
    // Index 2 of Betrag, Bezahlt, Datum, Name. Dauer is selected at index 0 of the columns, so
    // Datum goes in at index 1.
    SelectListItem(page, Page::kAvailableId, 2);  // Datum after the selected Dauer
    Click(page, Page::kAddId);
    EXPECT_EQ(ListTexts(page, Page::kColumnsId), (Texts{"Dauer", "Datum", "Geloescht"}));
    // The added column is now the selected one, and the moves carry it along: Up gives Datum,
    // Dauer, Geloescht; the first Down gives Dauer, Datum, Geloescht; the second gives Dauer,
    // Geloescht, Datum.
    Click(page, Page::kUpId);
    Click(page, Page::kDownId);
    Click(page, Page::kDownId);
    EXPECT_EQ(ListTexts(page, Page::kColumnsId), (Texts{"Dauer", "Geloescht", "Datum"}));
    SelectListItem(page, Page::kColumnsId, 0);
    Click(page, Page::kAllId);  // behind the selection, in list 124's order
    EXPECT_EQ(ListTexts(page, Page::kColumnsId),
              (Texts{"Dauer", "Betrag", "Bezahlt", "Name", "Geloescht", "Datum"}));
    // The available list has just been emptied, so there is nothing left to add.
    EXPECT_FALSE(IsEnabled(page, Page::kAllId));
    // Index 1 is Betrag. After its removal the selection stays at index 1, where Bezahlt has moved
    // up, so the second click removes Bezahlt without a new selection.
    SelectListItem(page, Page::kColumnsId, 1);
    Click(page, Page::kRemoveId);  // back at the end, not at its sorted place
    Click(page, Page::kRemoveId);
    EXPECT_EQ(ListTexts(page, Page::kAvailableId), (Texts{"Betrag", "Bezahlt"}));
    PressSheet(sheet, PSBTN_OK);
  });
  EXPECT_EQ(FieldNames(*f.Layout("Liste")), (Texts{"Dauer", "Name", "Geloescht", "Datum"}));
  EXPECT_EQ(f.Layout("Liste")->Items[0]->Title, "Dauer titel") << "a stored column keeps its settings";
  // Opens the page again on the stored layout. Two offered fields are unused, Betrag and Bezahlt,
  // and clearing sends back the four stored columns, which makes the 6 expected below.
  RunPage(f, "Liste", nullptr, [&](HWND sheet, HWND page) {
    Click(page, Page::kClearId);
    EXPECT_TRUE(ListTexts(page, Page::kColumnsId).empty());
    EXPECT_EQ(ListTexts(page, Page::kAvailableId).size(), 6u) << "the deleted field's column went back too";
    PressSheet(sheet, PSBTN_OK);
  });
  EXPECT_TRUE(f.Layout("Liste")->Items.empty());
}

TEST(TablePrintPageTest, EnableRulesFollowSelectionTypeAndSizeBoxes) {
  PrintSettingsFixture f;
  AddLayout(f, "Liste", {"Name", "Betrag", "Bezahlt", "Dauer", "Datum", "Geloescht"});
  // Two columns leave their defaults to reach further rules: Betrag has its sum on, which allows
  // subtotals, and Dauer has automatic width off, which rules out a maximum width.
  f.Layout("Liste")->Items[1]->Sum = 1;
  f.Layout("Liste")->Items[3]->AutoWidth = 0;
  // One row for each column, by index, with the states expected once it is selected. Up is off for
  // the first row and Down for the last; Sum depends on the field's type, while Subtotals also
  // needs the sum to be on.
  struct Case {
    int selected;
    bool sum, subtotals, width, maxWidth, up, down;
  };
  const Case cases[] = {
      {0, false, false, false, true, false, true},  // text: no sum
      {1, true, true, true, true, true, true},      // number with its sum checked; width through "Maximale"? no
      {2, true, false, false, true, true, true},    // yes/no
      {3, true, false, true, false, true, true},    // time, width typed by hand
      {4, false, false, false, true, true, true},   // date
      {5, false, false, false, true, true, false},  // deleted field
  };
  RunPage(f, "Liste", nullptr, [&](HWND sheet, HWND page) {
    for (const Case& c : cases) {
      SelectListItem(page, Page::kColumnsId, c.selected);
      EXPECT_EQ(IsEnabled(page, Page::kSumId), c.sum) << c.selected;
      EXPECT_EQ(IsEnabled(page, Page::kSubtotalsId), c.subtotals) << c.selected;
      EXPECT_EQ(IsEnabled(page, Page::kMaxWidthId), c.maxWidth) << c.selected;
      EXPECT_EQ(IsEnabled(page, Page::kUpId), c.up) << c.selected;
      EXPECT_EQ(IsEnabled(page, Page::kDownId), c.down) << c.selected;
      EXPECT_TRUE(IsEnabled(page, Page::kRemoveId));
    }
    // From here the rules are driven by clicks on one column. Name starts with automatic width on
    // and no maximum, so its width box is off until one of the two size boxes changes.
    SelectListItem(page, Page::kColumnsId, 0);
    EXPECT_FALSE(IsEnabled(page, Page::kWidthId));
    Click(page, Page::kMaxWidthId);
    EXPECT_TRUE(IsEnabled(page, Page::kWidthId)) << "a maximum width is typed";
    Click(page, Page::kAutoWidthId);  // off: the width by hand, no maximum
    EXPECT_TRUE(IsEnabled(page, Page::kWidthId));
    EXPECT_FALSE(IsEnabled(page, Page::kMaxWidthId));
    EXPECT_FALSE(IsChecked(page, Page::kMaxWidthId));
    Click(page, Page::kAutoHeightId);
    EXPECT_TRUE(IsEnabled(page, Page::kHeightId));
    SelectListItem(page, Page::kColumnsId, 1);
    // Betrag started with Sum = 1, so this click turns it off and the subtotals box must go off
    // with it.
    Click(page, Page::kSumId);
    EXPECT_FALSE(IsEnabled(page, Page::kSubtotalsId));
    // Nothing selected: the column controls are off and typing changes nothing.
    SelectListItem(page, Page::kColumnsId, -1);
    for (int id : {Page::kTitleId, Page::kAlignmentId, Page::kRemoveId, Page::kUpId, Page::kDownId, Page::kWidthId})
      EXPECT_FALSE(IsEnabled(page, id)) << id;
    // Sets the text directly, which works on a disabled control too. The loop at the end of the
    // test shows that no column picked it up.
    SetItemText(page, Page::kTitleId, "niemand");
    PressSheet(sheet, PSBTN_OK);
  });
  const TPrintData& stored = *f.Layout("Liste");
  EXPECT_EQ(stored.Items[0]->AutoWidth, 0);
  // The click on the maximum box stored 1. Turning automatic width off then unchecked and disabled
  // that box without writing the column, so the box on screen and the stored value may differ
  // here.
  EXPECT_EQ(stored.Items[0]->MaxWidth, 1) << "the maximum keeps its value until its box is clicked";
  EXPECT_EQ(stored.Items[0]->AutoHeight, 0);
  EXPECT_EQ(stored.Items[1]->Sum, 0);
  for (const auto& item : stored.Items) EXPECT_NE(item->Title, "niemand");
}

TEST(TablePrintPageTest, ColumnEditsAndTableSettingsReachBothLayouts) {
  PrintSettingsFixture f;
  AddLayout(f, "Liste", {"Name", "Betrag"});
  f.Layout("Liste")->SortName = "Nach Name";
  // Begins with no columns and a title of its own. After OK it must have both columns, while
  // Title1 shows that the page copies its own settings and does not replace the whole layout.
  TPrintData target;
  target.Name = "Liste";
  target.SortName = "Nach Name";
  target.Title1 = "bleibt";
  RunPage(f, "Liste", &target, [&](HWND sheet, HWND page) {
    EXPECT_TRUE(IsChecked(page, Page::kSortId));
    EXPECT_TRUE(IsChecked(page, Page::kPicturesId));
    SelectListItem(page, Page::kColumnsId, 1);
    EXPECT_EQ(ItemText(page, Page::kWidthId), "40,00");
    SetItemText(page, Page::kTitleId, "Summe");
    SetItemText(page, Page::kHeadingId, "Geld");
    Click(page, Page::kAutoWidthId);
    // Typed with a decimal comma, while the cell space below uses a point. Both must be read, as
    // 25.5 and 1.25.
    SetItemText(page, Page::kWidthId, "25,5");
    SendDlgItemMessageA(page, Page::kAlignmentId, CB_SETCURSEL, 3, 0);  // Rechts
    // CB_SETCURSEL does not make the combo box notify its parent, so the selection change is sent
    // by hand. Without it the page would not learn of the new alignment.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(Page::kAlignmentId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, Page::kAlignmentId)));
    Click(page, Page::kSumId);
    Click(page, Page::kSubtotalsId);
    Click(page, Page::kCenterTitleId);
    SetItemText(page, Page::kLineWidthId, "0,5");
    SetItemText(page, Page::kCellSpaceId, "1.25");
    // The box starts checked and its flag has the opposite sense: unchecking it sets
    // NoPreviewPictures.
    Click(page, Page::kPicturesId);
    Click(page, Page::kFitWidthsId);
    Click(page, Page::kIgnoreTextOnId);
    SetItemText(page, Page::kIgnoreTextId, "n/a");
    Click(page, Page::kSortId);  // unchecked: no sorting
    // Leaves the edited column and comes back. The fields must first show the other column's
    // values and then the edits again, which proves the edits are kept with the column and not
    // just in the controls.
    SelectListItem(page, Page::kColumnsId, 0);
    EXPECT_EQ(SendDlgItemMessageA(page, Page::kAlignmentId, CB_GETCURSEL, 0, 0), 0) << "Standard";
    SelectListItem(page, Page::kColumnsId, 1);
    EXPECT_EQ(ItemText(page, Page::kTitleId), "Summe");
    EXPECT_EQ(SendDlgItemMessageA(page, Page::kAlignmentId, CB_GETCURSEL, 0, 0), 3);
    PressSheet(sheet, PSBTN_OK);
  });
  for (const TPrintData* layout : {f.Layout("Liste"), &target}) {
    ASSERT_EQ(layout->Items.size(), 2u);
    const TPrintItem& c = *layout->Items[1];
    EXPECT_EQ(c.Title, "Summe");
    EXPECT_EQ(c.Heading, "Geld");
    EXPECT_EQ(c.AutoWidth, 0);
    EXPECT_DOUBLE_EQ(c.Width, 25.5);
    EXPECT_EQ(c.Alignment, kPrintAlignRight);
    EXPECT_EQ(c.Sum, 1);
    EXPECT_EQ(c.Subtotals, 1);
    EXPECT_EQ(c.CenterTitle, 1);
    EXPECT_DOUBLE_EQ(layout->LineWidth, 0.5);
    EXPECT_DOUBLE_EQ(layout->CellSpace, 1.25);
    // Compares the whole value, so a flag set by mistake fails as well as a missing one.
    EXPECT_EQ(layout->Flags, TPrintData::NoPreviewPictures | TPrintData::FitWidths | TPrintData::IgnoreTextOn);
    EXPECT_EQ(layout->IgnoreText, "n/a");
    EXPECT_EQ(layout->SortName, "");
  }
  EXPECT_EQ(target.Title1, "bleibt");
}

TEST(TablePrintPageTest, WithoutEditTargetOnlyTheDatabaseLayoutChanges) {
  PrintSettingsFixture f;
  AddLayout(f, "Liste", {"Name"});
  TPrintData other;
  other.Name = "Liste";
  const TPrintData untouched = other;
  RunPage(f, "Liste", nullptr, [&](HWND sheet, HWND page) {
    // Name is already a column, so this adds the other four offered fields and makes the 5
    // expected below.
    Click(page, Page::kAllId);
    PressSheet(sheet, PSBTN_OK);
  });
  EXPECT_EQ(f.Layout("Liste")->Items.size(), 5u);
  EXPECT_TRUE(other.Items.empty());
  EXPECT_EQ(untouched.Items.size(), other.Items.size());
}

TEST(TablePrintPageTest, FontAndColourPicksReachTheEditTargetAtOnceAlsoAfterEsc) {
  PrintSettingsFixture f;
  AddLayout(f, "Liste", {"Name"});
  TPrintData target;
  target.Name = "Liste";
  RunPage(
      f, "Liste", &target,
      [&](HWND sheet, HWND page) {
        SelectListItem(page, Page::kColumnsId, -1);
        // This click and the next each open a dialog of their own, which the second callback
        // answers while the sheet stays open.
        Click(page, Page::kTitleFontId);
        Click(page, Page::kLineColorId);
        SetItemText(page, Page::kLineWidthId, "3");
        // Leaves without OK. The picks made so far must remain, but the line width typed just
        // before must be dropped.
        SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);  // Esc
      },
      [&](const ModalContext& context) {
        // Tells the two common dialogs apart by their controls: cmb3 is the size box of the font
        // dialog. The colour dialog has none, so there the red value is typed instead.
        if (GetDlgItem(context.window, cmb3)) SetDlgItemTextA(context.window, cmb3, "18");
        else SetDlgItemTextA(context.window, COLOR_RED, "200");
        SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
      });
  // Point sizes are held in tenths, so the 18 typed in the font dialog becomes 180.
  EXPECT_EQ(f.Layout("Liste")->ColumnTitleFont.PointSize, 180);
  EXPECT_EQ(target.ColumnTitleFont.PointSize, 180);
  // Only red was typed; green and blue keep the 0 of the previous black.
  EXPECT_EQ(target.LineColor, RGB(200, 0, 0));
  EXPECT_EQ(f.Layout("Liste")->LineColor, RGB(200, 0, 0));
  EXPECT_DOUBLE_EQ(target.LineWidth, 0.1) << "Esc stores nothing else";
}

TEST(TablePrintPageTest, ChosenSortDefinitionGoesToBothLayoutsAndTheCurrentNameComesBack) {
  PrintSettingsFixture f;
  AddLayout(f, "Liste", {"Name"});
  f.Layout("Liste")->SortName = "Alt";
  TDBSettingsSets& sets = *SettingsOf(f.db);
  // A current name that belongs to neither layout, so the last check can tell whether the page put
  // it back.
  sets.ListAndSort.SetCurrentName("Ansicht");
  TPrintData target;
  target.Name = "Liste";
  std::string seen;
  // Runs in place of the sort definition sheet. The page must have made the layout's own sort,
  // "Alt", current before the call; the hook then makes "Nach Betrag" current and returns IDOK, as
  // a user's choice would.
  SortDefinitionSheetHook() = [&](TWindow* parent, TDBManager& database) {
    EXPECT_EQ(&database, &f.db);
    EXPECT_NE(parent, nullptr);
    seen = sets.ListAndSort.GetCurrentName();
    sets.ListAndSort.SetCurrentName("Nach Betrag");
    return IDOK;
  };
  RunPage(f, "Liste", &target, [&](HWND sheet, HWND page) {
    Click(page, Page::kChooseSortId);
    // Already checked before the click because the layout had a sort name, so choosing another one
    // must leave it on.
    EXPECT_TRUE(IsChecked(page, Page::kSortId)) << "the box is not changed";
    PressSheet(sheet, PSBTN_OK);
  });
  // The hook outlives this test and captures its locals by reference, so it has to be cleared
  // before they go out of scope.
  SortDefinitionSheetHook() = nullptr;
  EXPECT_EQ(seen, "Alt");
  EXPECT_EQ(f.Layout("Liste")->SortName, "Nach Betrag");
  EXPECT_EQ(target.SortName, "Nach Betrag");
  EXPECT_STREQ(sets.ListAndSort.GetCurrentName(), "Ansicht");
}

}  // namespace

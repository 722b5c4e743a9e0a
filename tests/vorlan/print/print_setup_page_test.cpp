// "Seite einrichten" in the preview's settings sheet, answered by the
// responder: the controls and the layout fields they show and store.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/vorlan/print/print_settings_fixture.h"

namespace {

using Page = TDruckDialog;

// Runs the preview's settings sheet on layout; `user` acts on the sheet.
int RunSheet(PrintSettingsFixture& f, TPrintData& layout, const std::function<void(HWND sheet)>& user,
             const std::function<void(const ModalContext&)>& other = {}) {
  // The responder has to live until the modal call returns, as it answers the sheet and the
  // dialogs opened from it. Dialogs other than the sheet are cancelled when no handler is given,
  // so the run can't hang on them; user itself has to close the sheet.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kPropertySheet && context.caption == "Druckeinstellungen") user(context.window);
    else if (other) other(context);
    else EndDialog(context.window, IDCANCEL);
  });
  return RunPrintSettingsSheet(nullptr, &f.db, layout.Name, &layout, nullptr);
}

TEST(PrintSetupPageTest, ControlsShowTheLayout) {
  PrintSettingsFixture f;
  TPrintData layout;
  layout.Name = "Standard";
  layout.Title1 = "Lohnsteuer 2007";
  // 7 matches none of the three alignment buttons, so the page shows the group unchecked and OK
  // has to leave the value alone.
  layout.Title2Align = 7;
  layout.PageNumberAlign = kPrintAlignRight;
  layout.ShowDate = 0;
  layout.Landscape = 1;
  layout.LeftMargin = 10;
  // The third decimal is rounded for display: 12.345 appears as 12,35.
  layout.TopMargin = 12.345;
  RunSheet(f, layout, [&](HWND sheet) {
    HWND page = ShowPage(sheet, 1);
    EXPECT_EQ(ItemText(page, Page::kTitle1Id), "Lohnsteuer 2007");
    EXPECT_EQ(ItemText(page, Page::kLeftMarginId), "10,00");
    EXPECT_EQ(ItemText(page, Page::kTopMarginId), "12,35");
    struct Check {
      int id;
      bool checked;
    };
    // Within a group the offsets are 0 for left, 1 for right and 2 for centre; Title1Align was not
    // set and shows its default, centre.
    for (const Check& c : {Check{Page::kShowTitle1Id, true}, Check{Page::kShowDateId, false},
                           Check{Page::kLandscapeId, true}, Check{Page::kSeparatorLinesId, false},
                           Check{Page::kTitle1LeftId + 2, true}, Check{Page::kTitle1LeftId, false},
                           Check{Page::kPageNumberLeftId + 1, true}, Check{Page::kTitle2LeftId, false},
                           Check{Page::kTitle2LeftId + 1, false}, Check{Page::kTitle2LeftId + 2, false}})
      EXPECT_EQ(IsChecked(page, c.id), c.checked) << c.id;
    // Five characters in a margin.
    SetItemText(page, Page::kLeftMarginId, "");
    // The limit is read after a typed character has reached the emptied field.
    SendMessageA(GetDlgItem(page, Page::kLeftMarginId), WM_CHAR, '1', 0);
    EXPECT_EQ(SendMessageA(GetDlgItem(page, Page::kLeftMarginId), EM_GETLIMITTEXT, 0, 0), 5);
    PressSheet(sheet, PSBTN_OK);
  });
  EXPECT_EQ(layout.Title2Align, 7) << "no button of the group was checked";
}

TEST(PrintSetupPageTest, OkStoresTheOpenPage) {
  PrintSettingsFixture f;
  TPrintData layout;
  layout.Name = "Standard";
  struct Margin {
    int id;
    const char* typed;
    // A pointer to member lets one table both fill the fields and check what was stored.
    double TPrintData::*field;
    double stored;
  };
  // Comma and point are both taken as the decimal sign, text without a number gives 0, and 7,126
  // is rounded to 7.13.
  const Margin margins[] = {{Page::kLeftMarginId, "12,5", &TPrintData::LeftMargin, 12.5},
                            {Page::kRightMarginId, "12.5", &TPrintData::RightMargin, 12.5},
                            {Page::kTopMarginId, "abc", &TPrintData::TopMargin, 0.0},
                            {Page::kBottomMarginId, "7,126", &TPrintData::BottomMargin, 7.13}};
  EXPECT_EQ(RunSheet(f, layout,
                     [&](HWND sheet) {
                       HWND page = ShowPage(sheet, 1);
                       for (const Margin& m : margins) SetItemText(page, m.id, m.typed);
                       SetItemText(page, Page::kTitle2Id, "Zweiter Titel");
                       // A click toggles the check box: ShowTitle1 starts on and becomes 0,
                       // SeparatorLines starts off and becomes 1.
                       Click(page, Page::kShowTitle1Id);
                       Click(page, Page::kSeparatorLinesId);
                       Click(page, Page::kTitle2LeftId + 1);
                       Click(page, Page::kDateLeftId + 2);
                       PressSheet(sheet, PSBTN_OK);
                     }),
            IDOK);
  for (const Margin& m : margins) EXPECT_DOUBLE_EQ(layout.*m.field, m.stored) << m.typed;
  EXPECT_EQ(layout.Title2, "Zweiter Titel");
  EXPECT_EQ(layout.ShowTitle1, 0);
  EXPECT_EQ(layout.SeparatorLines, 1);
  EXPECT_EQ(layout.Title2Align, kPrintAlignRight);
  EXPECT_EQ(layout.DateAlign, kPrintAlignCentre);
  // This group was not clicked, so it shows that the radio groups are stored apart.
  EXPECT_EQ(layout.Title1Align, kPrintAlignCentre);
}

TEST(PrintSetupPageTest, EscLeavesTheOpenPageUnstoredButAFontIsStoredAtOnce) {
  PrintSettingsFixture f;
  TPrintData layout;
  layout.Name = "Standard";
  const TPrintData before = layout;
  int fontDialogs = 0;
  RunSheet(
      f, layout,
      [&](HWND sheet) {
        HWND page = ShowPage(sheet, 1);
        SetItemText(page, Page::kLeftMarginId, "33");
        Click(page, Page::kLandscapeId);
        // The font dialog runs inside this click and is closed by the second callback before the
        // click returns.
        Click(page, Page::kTitle1FontId);
        SendMessageA(sheet, WM_COMMAND, IDCANCEL, 0);  // Esc
      },
      [&](const ModalContext& context) {
        ++fontDialogs;
        SetDlgItemTextA(context.window, cmb3, "22");
        SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
      });
  EXPECT_EQ(fontDialogs, 1);
  // PointSize counts tenths of a point, so the typed 22 is stored as 220, and Esc does not undo
  // it.
  EXPECT_EQ(layout.Title1Font.PointSize, 220);
  EXPECT_EQ(layout.LeftMargin, before.LeftMargin);
  EXPECT_EQ(layout.Landscape, before.Landscape);
}

}  // namespace

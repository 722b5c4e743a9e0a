// The print settings dialog through the responder (run under a German
// locale: numbers still show and read with a point).
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/comdlg/comdlg.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "vorlan/dormant/printout/print_info_dialog.h"

namespace {

using D = TBasePrintInfoDialog;

std::string Text(HWND dialog, int id) {
  // Text beyond 127 characters would be cut off; the zeroed buffer gives an empty string when
  // nothing is written.
  char buffer[128] = {};
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return buffer;
}
bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// Sends the parent the notification of a click without touching the button's check state.
void Press(HWND dialog, int id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// The state is set first because the dialog reads it while handling the notification. Other radio
// buttons of the group are not cleared, so callers uncheck them themselves.
void Click(HWND dialog, int id) {
  CheckDlgButton(dialog, id, BST_CHECKED);
  Press(dialog, id);
}
void Uncheck(HWND dialog, int id) {
  CheckDlgButton(dialog, id, BST_UNCHECKED);
  Press(dialog, id);
}

class PrintDialog : public testing::Test {
 protected:
  // The program runs under de_DE.UTF-8, whose decimal character is ",".
  void SetUp() override {
    // The empty name takes the locale from the environment. With a comma as decimal character,
    // number code that follows the locale would show or read different text than these tests
    // expect.
    std::setlocale(LC_ALL, "");
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "de_DE.UTF-8 is not installed";
  }
};

// Execute is modal and returns after the dialog has closed, so the responder is set up beforehand
// and does the work of the user. What it sees is stored in locals and checked afterwards.
TEST_F(PrintDialog, ShowsTheRecordAndOkStoresTheNumbers) {
  TBasePrintOutInfo info;
  info.HeaderText = "Alt";
  info.LeftMargin = 12.345;
  info.HeaderAlignment = 2;
  TPrinter printer;
  // The dialog takes the orientation from DevMode and writes it back there, as the last check
  // shows, so the setup is marked as having one.
  printer.GetSetup().HasDevMode = true;
  printer.GetSetup().DevMode.dmOrientation = DMORIENT_PORTRAIT;
  D dialog(nullptr, info, nullptr, &printer);
  struct {
    std::string left, width, templateName;
    // The start values are the opposite of what is expected, so a responder that never ran makes
    // the checks fail.
    bool fit = false, keep = false, portrait = false, right = false, heightEnabled = true;
  } seen;
  ScopedModalResponder responder([&](const ModalContext& c) {
    HWND w = c.window;
    seen.templateName = c.templateName;
    seen.left = Text(w, D::kLeftMargin);
    seen.width = Text(w, D::kBitmapWidth);
    seen.fit = IsChecked(w, D::kFitBitmap) && !IsChecked(w, D::kExplicitSize);
    seen.keep = IsChecked(w, D::kKeepProportions);
    seen.portrait = IsChecked(w, D::kPortrait) && !IsChecked(w, D::kLandscape);
    // The button at kHeaderLeft + n stands for alignment n, and the record was given 2.
    seen.right = IsChecked(w, D::kHeaderLeft + 2) && !IsChecked(w, D::kHeaderLeft + 1);
    seen.heightEnabled = IsWindowEnabled(GetDlgItem(w, D::kBitmapHeight)) != FALSE;
    SetDlgItemTextA(w, D::kHeaderText, "Lohnsteuertabelle 2007");
    SetDlgItemTextA(w, D::kLeftMargin, "12.5");
    // An empty field reads as 0, and "3." below, with nothing after the point, reads as 3.
    SetDlgItemTextA(w, D::kTopMargin, "");
    SetDlgItemTextA(w, D::kRightMargin, "7.25");
    SetDlgItemTextA(w, D::kBottomMargin, "3.");
    CheckDlgButton(w, D::kHeaderOn, BST_CHECKED);
    CheckDlgButton(w, D::kFooterOn, BST_CHECKED);
    // CheckDlgButton changes one button, so the old choice has to be cleared by hand.
    CheckDlgButton(w, D::kHeaderLeft + 2, BST_UNCHECKED);
    CheckDlgButton(w, D::kHeaderLeft + 0, BST_CHECKED);
    // With none of the three checked there is no new choice to store, and the record keeps its
    // default alignment 1.
    for (int i = 0; i < 3; ++i) CheckDlgButton(w, D::kFooterLeft + i, BST_UNCHECKED);
    Click(w, D::kExplicitSize);
    CheckDlgButton(w, D::kFitBitmap, BST_UNCHECKED);
    // The default record keeps proportions; clearing the box is what removes that flag from the
    // stored value.
    Uncheck(w, D::kKeepProportions);
    SetDlgItemTextA(w, D::kBitmapWidth, "0");
    SetDlgItemTextA(w, D::kBitmapHeight, "33.3");
    CheckDlgButton(w, D::kPortrait, BST_UNCHECKED);
    CheckDlgButton(w, D::kLandscape, BST_CHECKED);
    Press(w, IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(seen.templateName, "IDD_BMP_PRINT");
  EXPECT_EQ(seen.left, "12.35");  // "%.2f", half away from zero, a point
  EXPECT_EQ(seen.width, "100.00");
  EXPECT_TRUE(seen.fit);
  EXPECT_TRUE(seen.keep);
  EXPECT_TRUE(seen.portrait);
  EXPECT_TRUE(seen.right);
  EXPECT_FALSE(seen.heightEnabled);  // fit mode
  EXPECT_EQ(info.HeaderText, "Lohnsteuertabelle 2007");
  EXPECT_DOUBLE_EQ(info.LeftMargin, 12.5);
  EXPECT_EQ(info.TopMargin, 0);
  EXPECT_DOUBLE_EQ(info.RightMargin, 7.25);
  EXPECT_DOUBLE_EQ(info.BottomMargin, 3);
  EXPECT_TRUE(info.HeaderOn);
  EXPECT_TRUE(info.FooterOn);
  EXPECT_EQ(info.HeaderAlignment, 0);
  EXPECT_EQ(info.FooterAlignment, 1);  // none checked: kept
  // The typed 0 is raised to 0.1, so the record does not hold a size of zero.
  EXPECT_DOUBLE_EQ(info.BitmapWidth, 0.1);
  EXPECT_DOUBLE_EQ(info.BitmapHeight, 33.3);
  EXPECT_EQ(info.Flags, TBasePrintOutInfo::kExplicitSize);
  EXPECT_EQ(info.Landscape, 1);
  EXPECT_EQ(printer.GetSetup().DevMode.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST_F(PrintDialog, HiddenBitmapGroupMovesTheButtonsUp) {
  TBasePrintOutInfo info;
  info.Flags |= TBasePrintOutInfo::kHideBitmapControls;
  D dialog(nullptr, info, nullptr, nullptr);
  int hiddenVisible = 0;
  RECT ok{}, cancel{}, client{};
  ScopedModalResponder responder([&](const ModalContext& c) {
    HWND w = c.window;
    // Counts the controls of the group that are still visible; the expected sum is 0.
    for (int id : {D::kFitBitmap, D::kExplicitSize, D::kKeepProportions, D::kBitmapWidth, D::kBitmapHeight,
                   D::kBitmapLabel, D::kBitmapGroup})
      hiddenVisible += IsWindowVisible(GetDlgItem(w, id)) ? 1 : 0;
    GetWindowRect(GetDlgItem(w, IDOK), &ok);
    GetWindowRect(GetDlgItem(w, IDCANCEL), &cancel);
    // Both corners are taken in screen coordinates and converted to the dialog's client area, so
    // that they can be compared with those of the second dialog, which may stand elsewhere.
    POINT a{ok.left, ok.top}, b{cancel.left, cancel.top};
    ScreenToClient(w, &a), ScreenToClient(w, &b);
    // The right-hand side is worked out in full before ok is overwritten, so the width and height
    // still come from the screen rectangle.
    ok = {a.x, a.y, a.x + ok.right - ok.left, a.y + ok.bottom - ok.top};
    // Just the top is converted; the other sides of cancel stay in screen coordinates and are not
    // used.
    cancel.top = b.y;
    GetClientRect(w, &client);
    EndDialog(w, IDCANCEL);
  });
  // The same dialog with its bitmap group, for the group box's place.
  TBasePrintOutInfo shown;
  D full(nullptr, shown, nullptr, nullptr);
  RECT box{}, fullClient{};
  {
    // While it lives, this inner responder answers for the full dialog. Its block ends before
    // dialog.Execute, which leaves the outer one to answer there.
    ScopedModalResponder inner([&](const ModalContext& c) {
      GetWindowRect(GetDlgItem(c.window, D::kBitmapGroup), &box);
      POINT p{box.left, box.top};
      ScreenToClient(c.window, &p);
      box.top = p.y;
      GetClientRect(c.window, &fullClient);
      EndDialog(c.window, IDCANCEL);
    });
    EXPECT_EQ(full.Execute(), IDCANCEL);
  }
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(hiddenVisible, 0);
  // The buttons move to 5 pixels below the place where the group box would have begun.
  EXPECT_EQ(ok.top, box.top + 5);
  EXPECT_EQ(cancel.top, box.top + 5);
  // Shorter by the freed space: the buttons end 10 pixels above the edge.
  EXPECT_EQ(client.bottom, ok.bottom + 10);
  EXPECT_LT(client.bottom, fullClient.bottom);
}

TEST_F(PrintDialog, WidthAndHeightFollowTheBitmapsProportions) {
  TBasePrintOutInfo info;
  info.Flags = TBasePrintOutInfo::kExplicitSize | TBasePrintOutInfo::kKeepProportions;
  // 200 by 100 pixels give the aspect ratio 2 that the derived sizes rest on.
  TDib dib(200, 100, 0);
  D dialog(nullptr, info, &dib, nullptr);
  std::string afterWidth[2], afterHeight[2];
  bool heightEnabled = false;
  ScopedModalResponder responder([&](const ModalContext& c) {
    HWND w = c.window;
    heightEnabled = IsWindowEnabled(GetDlgItem(w, D::kBitmapHeight)) != FALSE;
    SetDlgItemTextA(w, D::kBitmapWidth, "50");
    // Setting the text acts like typing: the other field is recomputed before the call returns, 50
    // / 2 = 25, and the changed field itself is shown with two decimals.
    afterWidth[0] = Text(w, D::kBitmapWidth), afterWidth[1] = Text(w, D::kBitmapHeight);
    SetDlgItemTextA(w, D::kBitmapHeight, "30");
    // The same rule backwards: 30 * 2 = 60. This last edit is what OK stores.
    afterHeight[0] = Text(w, D::kBitmapWidth), afterHeight[1] = Text(w, D::kBitmapHeight);
    Press(w, IDOK);
  });
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_DOUBLE_EQ(dialog.AspectRatio, 2.0);
  EXPECT_TRUE(heightEnabled);
  EXPECT_EQ(afterWidth[0], "50.00");
  EXPECT_EQ(afterWidth[1], "25.00");
  EXPECT_EQ(afterHeight[0], "60.00");
  EXPECT_EQ(afterHeight[1], "30.00");
  EXPECT_DOUBLE_EQ(info.BitmapWidth, 60);
  EXPECT_DOUBLE_EQ(info.BitmapHeight, 30);
}

TEST_F(PrintDialog, WithoutABitmapTheHeightIsDisabledAndNotDerived) {
  TBasePrintOutInfo info;
  // Proportions are asked for, but without a bitmap there is no ratio to apply, so the height
  // stays at the record's 40.
  info.Flags = TBasePrintOutInfo::kExplicitSize | TBasePrintOutInfo::kKeepProportions;
  info.BitmapHeight = 40;
  D dialog(nullptr, info, nullptr, nullptr);
  // Each flag starts at the value that would fail, so the responder has to run for the test to
  // pass.
  bool heightEnabled = true, widthEnabled = false;
  std::string height;
  ScopedModalResponder responder([&](const ModalContext& c) {
    HWND w = c.window;
    heightEnabled = IsWindowEnabled(GetDlgItem(w, D::kBitmapHeight)) != FALSE;
    widthEnabled = IsWindowEnabled(GetDlgItem(w, D::kBitmapWidth)) != FALSE;
    SetDlgItemTextA(w, D::kBitmapWidth, "70");
    height = Text(w, D::kBitmapHeight);
    EndDialog(w, IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_FALSE(heightEnabled);
  EXPECT_TRUE(widthEnabled);
  EXPECT_EQ(height, "40.00");
}

// The font buttons run the font dialog on the working copy: OK stores the
// chosen font, Cancel after choosing one leaves the record as it was.
TEST_F(PrintDialog, AChosenFontReachesTheRecordOnlyWithOk) {
  for (int ending : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(ending == IDOK ? "OK" : "Cancel");
    TBasePrintOutInfo info;
    info.HeaderText = "Bleibt";
    // The whole stream form is compared later, so Cancel must leave the changed title out as well
    // as the font.
    const std::vector<uint8_t> before = info.StreamBytes();
    D dialog(nullptr, info, nullptr, nullptr);
    int fontDialogs = 0, chosenInCopy = 0;
    ScopedModalResponder responder([&](const ModalContext& c) {
      HWND w = c.window;
      // The responder is entered again for the font dialog while Press for the font button is
      // still waiting below; the template name tells the two dialogs apart.
      if (c.templateName != "IDD_BMP_PRINT") {
        ++fontDialogs;
        // A size of 24 points is stored as 240, since PointSize counts tenths of a point.
        SetDlgItemTextA(w, cmb3, "24");
        SendMessageA(GetDlgItem(w, IDOK), BM_CLICK, 0, 0);
        return;
      }
      SetDlgItemTextA(w, D::kHeaderText, "Anders");
      Press(w, D::kHeaderFont);
      // The copy has the new font already, before OK or Cancel decides whether the record gets it.
      chosenInCopy = dialog.WorkingCopy->HeaderFont.PointSize;
      Press(w, ending);
    });
    EXPECT_EQ(dialog.Execute(), ending);
    EXPECT_EQ(fontDialogs, 1);
    EXPECT_EQ(chosenInCopy, 240);
    if (ending == IDCANCEL) {
      EXPECT_EQ(info.StreamBytes(), before);
    } else {
      EXPECT_EQ(info.HeaderText, "Anders");
      EXPECT_EQ(info.HeaderFont.PointSize, 240);
      // The footer font keeps its default of 10 points: the header's button changes the header
      // font alone.
      EXPECT_EQ(info.FooterFont.PointSize, 100);
      EXPECT_EQ(info.HeaderFontObject->GetObject().lfHeight, 24);
    }
  }
}

TEST_F(PrintDialog, ANumberFieldWithOtherCharactersKeepsTheDialogOpen) {
  TBasePrintOutInfo info;
  D dialog(nullptr, info, nullptr, nullptr);
  int boxes = 0;
  bool stillOpen = false;
  ScopedModalResponder responder([&](const ModalContext& c) {
    // The refusal shows a message box, which comes to this same responder and has to be closed
    // here before Press(IDOK) can return.
    if (c.kind == ModalKind::kMessageBox) {
      ++boxes;
      EndDialog(c.window, IDOK);
      return;
    }
    // A comma is the decimal character of the running locale and is refused all the same, because
    // the fields read a point.
    SetDlgItemTextA(c.window, D::kLeftMargin, "1,5");
    Press(c.window, IDOK);
    // The window must both exist and be the current modal one, so a dialog that is merely on its
    // way out does not count as open.
    stillOpen = IsWindow(c.window) && CurrentModalWindow() == c.window;
    // Without this the dialog would stay open and Execute would not return.
    Press(c.window, IDCANCEL);
  });
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(info.LeftMargin, 0);
}

}  // namespace

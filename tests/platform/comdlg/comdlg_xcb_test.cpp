// The common dialogs on a real X server, answered by real keys and clicks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/comdlg/comdlg.h"
#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// Only WM_INITDIALOG gets a nonzero answer, which lets the dialog manager set its default focus;
// any other message returns 0 and so takes the default dialog handling.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Each test hands its keys and clicks to a UserSession before it opens the dialog, because the
// dialog call is modal and does not return until that script has closed it. Finish follows the
// call, and only then are results checked. The fixture supplies the owner window, the records for
// the calls and the check that focus went back to the owner's button.
class RealCommonDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_TEST_DISPLAY();
    folder_ = vorlan_test::MakeTempDir("comdlg");
    vorlan_test::WriteFile(folder_ + "/alt.prn", "x");
    DialogTemplate t;
    t.caption = "Besitzer";
    t.x = 10;
    t.y = 10;
    t.cx = 160;
    t.cy = 60;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.items = {{100, "BUTTON", "Knopf", WS_TABSTOP | WS_VISIBLE, 10, 10, 50, 14, 0}};
    owner_ = CreateDialogIndirectParamA(nullptr, &t, nullptr, OwnerProc, 0);
    ASSERT_NE(owner_, nullptr);
    button_ = GetDlgItem(owner_, 100);
    SetFocus(button_);
    // The button must really hold the focus before a dialog opens, because ExpectOwnerBack later
    // expects it there again and WaitForDialog recognises a dialog as an active window other than
    // owner_.
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetActiveWindow() == owner_ && GetFocus() == button_; }, 15000));
  }
  void TearDown() override {
    // gtest runs TearDown even when SetUp stopped early, and owner_ is then still null.
    if (owner_) DestroyWindow(owner_);
  }
  // The dialog once it is the active window, with its focus in it.
  HWND WaitForDialog() {
    // Stays null when the wait runs out, so callers assert on the result before they send keys.
    // Asking for a focused child as well as an active window keeps the first key from arriving
    // before a control can take it.
    HWND found = nullptr;
    WaitFor([&] {
      HWND a = GetActiveWindow();
      HWND f = GetFocus();
      if (a && a != owner_ && f && IsChild(a, f)) found = a;
      return found != nullptr;
    });
    return found;
  }
  // ChooseFontA's record for Arial over the owner.
  CHOOSEFONTA FontDialog(LOGFONTA* font) {
    *font = LOGFONTA{};
    std::strcpy(font->lfFaceName, "Arial");
    font->lfHeight = -13;
    CHOOSEFONTA c{};
    c.lStructSize = sizeof c;
    c.hwndOwner = owner_;
    c.lpLogFont = font;
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from *font, and the choice is written back
    // there, so the caller's LOGFONTA has to outlive the ChooseFontA call.
    c.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
    return c;
  }
  // ChooseColorA's record over the owner, starting at RGB(1, 2, 3).
  CHOOSECOLORA ColourDialog(COLORREF* custom) {
    // `custom` has to point to 16 colours that outlive the call. CC_RGBINIT makes rgbResult the
    // starting colour, so a channel the user leaves alone comes back as 1, 2 or 3.
    CHOOSECOLORA c{};
    c.lStructSize = sizeof c;
    c.hwndOwner = owner_;
    c.lpCustColors = custom;
    c.rgbResult = RGB(1, 2, 3);
    c.Flags = CC_RGBINIT;
    return c;
  }
  // A modal dialog disables its owner, so being enabled is checked at once. The focus may need
  // more messages to arrive and gets up to 15 seconds of pumping.
  void ExpectOwnerBack() {
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_TRUE(PumpMessagesUntil([&] { return GetFocus() == button_; }, 15000)) << "focus not returned";
  }
  // `buffer` is both input and output: an empty string means no preset name, and the chosen path
  // is written over it. The record also points into folder_, which lives as long as the fixture.
  OPENFILENAMEA FileDialog(char* buffer, DWORD size) {
    OPENFILENAMEA d{};
    d.lStructSize = sizeof d;
    d.hwndOwner = owner_;
    d.lpstrFile = buffer;
    d.nMaxFile = size;
    d.lpstrInitialDir = folder_.c_str();
    // Filters are pairs of description and pattern, each ended by a NUL, with one more NUL after
    // the last pair. nFilterIndex counts the pairs from 1.
    d.lpstrFilter = "Layouts\0*.prn\0\0";
    d.nFilterIndex = 1;
    d.lpstrDefExt = "prn";
    return d;
  }
  std::string folder_;
  HWND owner_ = nullptr;
  HWND button_ = nullptr;
};

TEST_F(RealCommonDialogTest, OpenTakesATypedNameAndEnterOrEsc) {
  for (bool enter : {true, false}) {
    SCOPED_TRACE(enter ? "Enter" : "Esc");
    UserSession user;
    user.Run([&](XUser& x) {
      HWND dialog = WaitForDialog();
      ASSERT_NE(dialog, nullptr);
      // Compares the X server's own focus window with the name field, so the typed keys are known
      // to go there. Window calls from the script pass through OnGuiThread.
      EXPECT_EQ(vorlan_test::FocusedWindow(), OnGuiThread([&] { return GetDlgItem(dialog, edt1); }));
      x.Type("alt.prn");
      x.Key(enter ? "Return" : "Escape");
    });
    char buffer[MAX_PATH] = "";
    OPENFILENAMEA d = FileDialog(buffer, sizeof buffer);
    BOOL chosen = GetOpenFileNameA(&d);
    user.Finish();
    EXPECT_EQ(chosen, enter ? TRUE : FALSE);
    if (enter) {
      EXPECT_EQ(std::string(buffer), folder_ + "/alt.prn");
    }
    ExpectOwnerBack();
  }
}

TEST_F(RealCommonDialogTest, SaveByAClickAddsTheExtension) {
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    // The name has no extension and no such file exists yet; the dialog appends lpstrDefExt, so
    // "neu" becomes "neu.prn" in folder_.
    x.Type("neu");
    x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, IDOK); }));
  });
  char buffer[MAX_PATH] = "";
  OPENFILENAMEA d = FileDialog(buffer, sizeof buffer);
  BOOL chosen = GetSaveFileNameA(&d);
  user.Finish();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(std::string(buffer), folder_ + "/neu.prn");
  ExpectOwnerBack();
}

TEST_F(RealCommonDialogTest, FontStyleByArrowKeyAndSizeByTyping) {
  LOGFONTA font;
  CHOOSEFONTA c = FontDialog(&font);
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    x.Key("Tab");   // to the style list
    x.Key("Down");  // regular -> italic
    x.Key("Tab");   // to the size, its text selected
    x.Type("20");
    x.Key("Return");
  });
  BOOL chosen = ChooseFontA(&c);
  user.Finish();
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(font.lfItalic);
  // iPointSize counts tenths of a point, so the typed 20 comes back as 200.
  EXPECT_EQ(c.iPointSize, 200);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  ExpectOwnerBack();
}

TEST_F(RealCommonDialogTest, ColourFromTypedChannelsOrCancelledByAltF4) {
  COLORREF custom[16] = {};
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Alt+F4");
    // The record is built anew for each pass, so the Alt+F4 pass starts from RGB(1, 2, 3) and not
    // from the colour chosen before it.
    CHOOSECOLORA c = ColourDialog(custom);
    UserSession user;
    user.Run([&](XUser& x) {
      HWND dialog = WaitForDialog();
      ASSERT_NE(dialog, nullptr);
      x.Key("Tab");  // green, its text selected
      x.Type("128");
      if (ok) x.ClickWindow(OnGuiThread([&] { return GetDlgItem(dialog, IDOK); }));
      else x.Key("alt+F4");
    });
    BOOL chosen = ChooseColorA(&c);
    user.Finish();
    EXPECT_EQ(chosen, ok ? TRUE : FALSE);
    if (ok) {
      // Only green was typed; red 1 and blue 3 are the starting values.
      EXPECT_EQ(c.rgbResult, RGB(1, 128, 3));
    }
    ExpectOwnerBack();
  }
}

// The key of a control text's "&x", lower case, as an X key name.
std::string MnemonicKey(HWND dialog, int id) {
  // For "&Grad:" this gives "alt+g". A text without '&', or with '&' as its last character, gives
  // an empty string. The unsigned char cast is needed because tolower is undefined for negative
  // values, which a plain char can hold for letters outside ASCII.
  std::string text = OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(dialog, id)); });
  size_t at = text.find('&');
  if (at == std::string::npos || at + 1 >= text.size()) return "";
  return std::string("alt+") + static_cast<char>(std::tolower(static_cast<unsigned char>(text[at + 1])));
}

// The focus in `control` itself or in its edit field.
bool HasFocusIn(HWND dialog, int id) {
  // A combo box with an edit field gives the focus to that child, so comparing with the control
  // alone would miss it. The result is false when the wait runs out.
  return WaitFor([&] {
    HWND control = GetDlgItem(dialog, id);
    HWND focus = GetFocus();
    return focus && (focus == control || IsChild(control, focus));
  });
}

TEST_F(RealCommonDialogTest, MnemonicsOfTheFontAndColourDialogsMoveTheFocus) {
  LOGFONTA font;
  CHOOSEFONTA f = FontDialog(&font);
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    // The size comes first and the face second, so each key has to move the focus away from where
    // it was.
    x.Key(MnemonicKey(dialog, stc3));  // "&Grad:"
    EXPECT_TRUE(HasFocusIn(dialog, cmb3)) << "size";
    x.Key(MnemonicKey(dialog, stc1));  // "&Schriftart:"
    EXPECT_TRUE(HasFocusIn(dialog, cmb1)) << "face";
    x.Key("Escape");
  });
  // Escape ends this dialog, so its result and font are of no interest; only the focus moves are
  // checked.
  ChooseFontA(&f);
  user.Finish();
  ExpectOwnerBack();

  COLORREF custom[16] = {};
  CHOOSECOLORA c = ColourDialog(custom);
  UserSession colour;
  colour.Run([&](XUser& x) {
    HWND dialog = WaitForDialog();
    ASSERT_NE(dialog, nullptr);
    x.Key("alt+b");  // "&Blau:" / "&Blue:", its field's text selected
    EXPECT_TRUE(HasFocusIn(dialog, COLOR_BLUE));
    x.Type("77");
    x.Key("Return");
  });
  BOOL chosen = ChooseColorA(&c);
  colour.Finish();
  EXPECT_TRUE(chosen);
  // Typing replaced the selected blue 3 with 77, while red and green kept their starting values.
  EXPECT_EQ(c.rgbResult, RGB(1, 2, 77));
  ExpectOwnerBack();
}

}  // namespace

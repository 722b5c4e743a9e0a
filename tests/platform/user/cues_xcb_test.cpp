// Keyboard cues on a real X server, judged by the screen's pixels: every
// kind of control looks different with the focus than without, the default
// button's frame moves to a focused push button, "&x" texts draw an
// underlined x ("&&" one "&", SS_NOPREFIX the text as it stands), and
// Alt+x moves the focus to the control after the text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/user/common_controls.h"
#include "platform/user/user.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::Pixels;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

constexpr int kNameLabel = 20, kNameEdit = 21, kPush = 22, kDefault = 23, kDropDown = 24, kCheck = 25,
              kRadio = 26, kList = 27, kDoubled = 30, kNoPrefix = 31, kPlainName = 33;

DialogTemplate CuesTemplate() {
  DialogTemplate t;
  t.caption = "Merkmale";
  t.cx = 240;
  t.cy = 130;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  const DWORD shown = WS_VISIBLE, stop = WS_TABSTOP | WS_VISIBLE;
  t.items = {
      {kNameLabel, "STATIC", "&Name:", SS_LEFT | shown, 5, 7, 40, 9, 0},
      {kNameEdit, "EDIT", "", WS_BORDER | stop, 50, 5, 80, 12, 0},
      {kPush, "BUTTON", "K&nopf", BS_PUSHBUTTON | stop, 5, 25, 50, 14, 0},
      {kDefault, "BUTTON", "Vorgabe", BS_DEFPUSHBUTTON | stop, 60, 25, 50, 14, 0},
      {kDropDown, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | stop, 5, 45, 80, 60, 0},
      {kCheck, "BUTTON", "Pr\xFC" "fen", BS_AUTOCHECKBOX | stop, 5, 62, 80, 10, 0},
      {kRadio, "BUTTON", "&Wahl", BS_AUTORADIOBUTTON | stop | WS_GROUP, 5, 76, 80, 10, 0},
      {kList, WC_LISTVIEWA, "", LVS_REPORT | LVS_SINGLESEL | WS_BORDER | stop | WS_GROUP, 120, 25, 110, 60, 0},
      {kDoubled, "STATIC", "A&&B", SS_LEFT | shown, 5, 95, 60, 9, 0},
      {kNoPrefix, "STATIC", "A&B", SS_LEFT | SS_NOPREFIX | shown, 70, 95, 60, 9, 0},
      {kPlainName, "STATIC", "Name:", SS_LEFT | shown, 140, 7, 40, 9, 0},
      {IDCANCEL, "BUTTON", "Abbrechen", BS_PUSHBUTTON | stop, 180, 110, 50, 14, 0},
  };
  return t;
}

int g_pushClicks = 0;

INT_PTR CALLBACK CuesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dialog, kDropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("eins"));
    SendDlgItemMessageA(dialog, kDropDown, CB_SETCURSEL, 0, 0);
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>("Spalte");
    column.cx = 100;
    SendDlgItemMessageA(dialog, kList, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<char*>("Zeile");
    SendDlgItemMessageA(dialog, kList, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kPush && HIWORD(wParam) == BN_CLICKED) ++g_pushClicks;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

int Luminance(uint32_t rgb) {
  return static_cast<int>((((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000);
}

class RealCuesTest : public ::testing::Test {
 protected:
  void SetUp() override { VORLAN_REQUIRE_TEST_DISPLAY(); }

  // Runs the dialog with `script` as its user; the script ends it.
  void RunDialog(const std::function<void(XUser&, HWND)>& script) {
    DialogTemplate t = CuesTemplate();
    UserSession user;
    user.Run([&](XUser& x) {
      HWND dialog = vorlan_test::WaitForActiveWindow("Merkmale");
      ASSERT_NE(dialog, nullptr);
      script(x, dialog);
      x.Key("Escape");
    });
    DialogBoxIndirectParamA(nullptr, &t, nullptr, CuesProc, 0);
    user.Finish();
  }
};

TEST_F(RealCuesTest, EveryControlKindShowsTheFocus) {
  RunDialog([](XUser& x, HWND dialog) {
    auto item = [&](int id) { return OnGuiThread([&] { return GetDlgItem(dialog, id); }); };
    auto focus = [&](int id) {
      HWND control = item(id);
      OnGuiThread([&] { SetFocus(control); });
      EXPECT_TRUE(WaitFor([&] { return GetFocus() == control || IsChild(control, GetFocus()); }));
    };
    struct Case {
      const char* kind;
      int id;
    } cases[] = {{"push button", kPush},   {"default push button", kDefault}, {"drop-down list", kDropDown},
                 {"check box", kCheck},    {"radio button", kRadio},          {"list view", kList}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.kind);
      RECT r = OnGuiThread([&] { return vorlan_test::ScreenRectOf(item(c.id)); });
      focus(kNameEdit);
      Pixels unfocused = x.GrabSettled(r);
      focus(c.id);
      Pixels focused = x.GrabChangedFrom(r, unfocused);
      EXPECT_NE(focused.rgb, unfocused.rgb) << "no change when the focus came";
    }

    // The default button's heavier frame: a dark ring at its edge while no
    // other push button has the focus, gone while one has.
    RECT r = OnGuiThread([&] { return vorlan_test::ScreenRectOf(item(kDefault)); });
    focus(kNameEdit);
    Pixels framed = x.GrabSettled(r);
    const int middle = framed.height / 2;
    EXPECT_LT(Luminance(framed.At(0, middle)), 40);
    EXPECT_LT(Luminance(framed.At(framed.width - 1, middle)), 40);
    focus(kPush);
    Pixels plain = x.GrabChangedFrom(r, framed);
    EXPECT_GT(Luminance(plain.At(0, middle)), 40) << "the frame stays while another push button has the focus";
  });
}

TEST_F(RealCuesTest, MnemonicsDrawUnderlinedAndAltMovesTheFocus) {
  RunDialog([](XUser& x, HWND dialog) {
    auto item = [&](int id) { return OnGuiThread([&] { return GetDlgItem(dialog, id); }); };
    auto picture = [&](int id) { return x.GrabSettled(OnGuiThread([&] { return vorlan_test::ScreenRectOf(item(id)); })); };

    // "&Name:" is "Name:" with a line under the N: the two pictures differ
    // in at most three rows, below the letters.
    Pixels marked = picture(kNameLabel);
    Pixels plain = picture(kPlainName);
    ASSERT_EQ(marked.width, plain.width);
    ASSERT_EQ(marked.height, plain.height);
    int first = marked.height, last = -1;
    for (int row = 0; row < marked.height; ++row)
      for (int column = 0; column < marked.width; ++column)
        if (marked.At(column, row) != plain.At(column, row)) first = std::min(first, row), last = std::max(last, row);
    ASSERT_GE(last, 0) << "no underline";
    EXPECT_LE(last - first, 2) << "rows " << first << " to " << last << " differ: the '&' was drawn";
    // "A&&B" shows "A&B", as SS_NOPREFIX shows "A&B" as it stands.
    EXPECT_EQ(picture(kDoubled).rgb, picture(kNoPrefix).rgb);

    // Alt+N: the field after "&Name:" takes the focus; pressed again, the
    // next control with that letter, the button "K&nopf", is clicked.
    OnGuiThread([&] { SetFocus(item(kPush)); });
    ASSERT_TRUE(WaitFor([&] { return GetFocus() == GetDlgItem(dialog, kPush); }));
    g_pushClicks = 0;
    x.Key("alt+n");
    EXPECT_TRUE(WaitFor([&] { return GetFocus() == GetDlgItem(dialog, kNameEdit); })) << "Alt+N";
    EXPECT_EQ(OnGuiThread([] { return g_pushClicks; }), 0);
    x.Key("alt+n");
    EXPECT_TRUE(WaitFor([] { return g_pushClicks == 1; })) << "Alt+N again";
    // Alt+W: the radio button takes the focus and is checked.
    x.Key("alt+w");
    EXPECT_TRUE(WaitFor([&] {
      return GetFocus() == GetDlgItem(dialog, kRadio) && IsDlgButtonChecked(dialog, kRadio) == BST_CHECKED;
    })) << "Alt+W";
  });
}

}  // namespace

// Modal runs on a real X server, answered by real keys and clicks: message
// boxes, template dialogs, property sheets and wizards. Each run disables
// only its owner, takes the focus itself, and gives it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::FocusedWindow;
using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::WaitForActiveWindow;
using vorlan_test::XUser;

// Drives modal windows from two sides at once. The test body makes the blocking call, while a
// callback passed to UserSession::Run beforehand waits for the window to become active, records
// its state and answers it with X keys or clicks. The callback writes into locals captured by
// reference, so Finish comes after the modal call and before those locals are checked. Window
// state is read through OnGuiThread or awaited with WaitFor. The property sheet pages append their
// notifications to g_log, which the tests empty before a run and compare afterwards.
constexpr int kOwnerEdit = 100;
constexpr int kOwnerButton = 101;

// Answers TRUE to WM_INITDIALOG alone, so the dialog manager places the first focus and everything
// else gets the default handling.
INT_PTR CALLBACK OwnerProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The owner: a window with a field that has the focus.
class RealModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORLAN_REQUIRE_TEST_DISPLAY();
    DialogTemplate t;
    t.caption = "Besitzer";
    t.x = 20;
    t.y = 20;
    t.cx = 200;
    t.cy = 80;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    t.items = {{kOwnerEdit, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10, 10, 100, 12, 0},
               {kOwnerButton, "BUTTON", "Knopf", WS_TABSTOP | WS_VISIBLE, 10, 30, 50, 14, 0}};
    owner_ = CreateDialogIndirectParamA(nullptr, &t, nullptr, OwnerProc, 0);
    ASSERT_NE(owner_, nullptr);
    edit_ = GetDlgItem(owner_, kOwnerEdit);
    // The detour over the button makes the next SetFocus a real change of focus, even if the edit
    // field already got it when the dialog was created.
    SetFocus(GetDlgItem(owner_, kOwnerButton));
    SetFocus(edit_);
    // Activation depends on events from the X server, so messages must be pumped until it arrives.
    // If it does not, the assertion keeps the test body from running.
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetActiveWindow() == owner_ && GetFocus() == edit_; }, 15000))
        << "the owner never became active";
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so the owner may not exist yet.
    if (owner_) DestroyWindow(owner_);
  }

  // After a run: the owner is enabled again and its field has the focus.
  void ExpectOwnerBack() {
    // The owner must be enabled as soon as the modal call has returned. The focus may need further
    // X events, so only that check pumps messages.
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_TRUE(PumpMessagesUntil([&] { return GetFocus() == edit_; }, 15000)) << "focus not returned";
  }

  // Destroyed in TearDown; edit_ is its child and goes with it.
  HWND owner_ = nullptr;
  HWND edit_ = nullptr;
};

// One message box run: type holds the MessageBox flags, expected the button id it must return, and
// answer the input that is sent once the box has been found and its state recorded.
struct BoxCase {
  const char* name;
  UINT type;
  int expected;
  std::function<void(XUser&, HWND box)> answer;
};

// The lower-case mnemonic letter of a button ("n" of "&Nein").
std::string MnemonicOf(HWND dialog, int id) {
  std::string text = vorlan_test::TextOf(OnGuiThread([&] { return GetDlgItem(dialog, id); }));
  size_t amp = text.find('&');
  // A caption with no ampersand, or with one as its last character, has no mnemonic and gives an
  // empty string.
  if (amp == std::string::npos || amp + 1 >= text.size()) return "";
  // Taking the letter from the button's own text keeps the cases independent of the language of
  // the captions. The cast to unsigned char matters because tolower is undefined for negative
  // values, which a plain char above 127 can have.
  return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(text[amp + 1]))));
}

TEST_F(RealModalTest, MessageBoxAnswersKeysAndClicks) {
  // The answers are chosen so that the input decides the result. In "click Yes", MB_DEFBUTTON2
  // makes No the default, so IDYES has to come from the click. In "Tab, Space" the focus moves
  // from OK to Cancel before the space bar presses it. A box with only OK has no Cancel button, so
  // Escape there returns IDOK.
  std::vector<BoxCase> cases = {
      {"Enter", MB_OKCANCEL, IDOK, [](XUser& x, HWND) { x.Key("Return"); }},
      {"Esc", MB_OKCANCEL, IDCANCEL, [](XUser& x, HWND) { x.Key("Escape"); }},
      {"Esc on OK only", MB_OK, IDOK, [](XUser& x, HWND) { x.Key("Escape"); }},
      {"Alt+F4", MB_OKCANCEL, IDCANCEL, [](XUser& x, HWND) { x.Key("alt+F4"); }},
      {"Tab, Space", MB_OKCANCEL, IDCANCEL, [](XUser& x, HWND) { x.Key("Tab"); x.Key("space"); }},
      {"Right, Enter", MB_YESNO, IDNO, [](XUser& x, HWND) { x.Key("Right"); x.Key("Return"); }},
      {"second default", MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO, [](XUser& x, HWND) { x.Key("Return"); }},
      // A mnemonic letter without Alt, the focus on a button.
      {"n alone", MB_YESNO, IDNO, [](XUser& x, HWND box) { x.Type(MnemonicOf(box, IDNO)); }},
      {"y alone", MB_YESNOCANCEL | MB_DEFBUTTON2, IDYES, [](XUser& x, HWND box) { x.Type(MnemonicOf(box, IDYES)); }},
      {"click Cancel", MB_OKCANCEL, IDCANCEL,
       [](XUser& x, HWND box) { x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, IDCANCEL); })); }},
      {"click Yes", MB_YESNO | MB_DEFBUTTON2, IDYES,
       [](XUser& x, HWND box) { x.ClickWindow(OnGuiThread([&] { return GetDlgItem(box, IDYES); })); }},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    bool ownerDisabled = false, boxEnabled = false, focusInBox = false;
    UserSession user;
    // The callback has to be in place before MessageBoxA, which does not return until the box is
    // answered.
    user.Run([&](XUser& x) {
      HWND box = WaitForActiveWindow("Frage");
      ASSERT_NE(box, nullptr) << "the box never became active";
      // Being active does not yet mean that a button has the focus. Keys sent before that could
      // miss it, so the answer waits until the focus is inside the box.
      WaitFor([&] { HWND f = GetFocus(); return f && IsChild(box, f); });
      // All three observations are made in one GUI-thread call, before the answer closes the box
      // and the owner is enabled again.
      OnGuiThread([&] {
        ownerDisabled = !IsWindowEnabled(owner_);
        // A Yes/No box has no OK button, so GetDlgItem gives null for IDOK and the Yes button is
        // checked in its place.
        boxEnabled = IsWindowEnabled(box) && IsWindowEnabled(GetDlgItem(box, IDOK) ? GetDlgItem(box, IDOK)
                                                                                   : GetDlgItem(box, IDYES));
        HWND f = GetFocus();
        focusInBox = f && IsChild(box, f);
      });
      c.answer(x, box);
    });
    int answer = MessageBoxA(owner_, "Weiter?", "Frage", c.type);
    user.Finish();
    EXPECT_EQ(answer, c.expected);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(boxEnabled);
    EXPECT_TRUE(focusInBox);
    ExpectOwnerBack();
  }
}

TEST_F(RealModalTest, MessageBoxWithoutCaptionIsTitledWithTheProgram) {
  UserSession user;
  std::string caption;
  user.Run([&](XUser& x) {
    // The title is what is being tested, so the box cannot be looked up by it. The first active
    // window other than the owner that has a title is taken as the box.
    WaitFor([&] {
      HWND a = GetActiveWindow();
      if (a && a != owner_) caption = vorlan_test::TextOf(a);
      return !caption.empty();
    });
    x.Key("Return");
  });
  MessageBoxA(owner_, "Text", nullptr, MB_OK);
  user.Finish();
  // The expected title is the name of the test program, so renaming the program means changing
  // this text too.
  EXPECT_EQ(caption, "platform_user_xcb_test");
}

// A dialog with two fields, OK and Cancel; OK keeps the fields' texts.
struct FieldsResult {
  // Lives on the stack of the test; the dialog reaches it through the pointer passed as the init
  // parameter.
  std::string first, second;
};

// OK and Cancel both copy the two fields before ending the run, which is why a case that ends with
// Escape can still expect the text typed before it. The returned id is the command that ended the
// dialog.
INT_PTR CALLBACK FieldsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Later messages do not carry the init parameter, so the result pointer is kept in the
    // dialog's user slot for WM_COMMAND.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    auto* out = reinterpret_cast<FieldsResult*>(GetWindowLongPtrA(dialog, DWLP_USER));
    // The texts must be read before EndDialog, while the controls are certain to exist.
    out->first = vorlan_test::TextOf(GetDlgItem(dialog, 11));
    out->second = vorlan_test::TextOf(GetDlgItem(dialog, 12));
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

DialogTemplate FieldsTemplate() {
  // The order of the items is the tab order: field 11, field 12, OK, Cancel. The label is no tab
  // stop. Cases that count Tab presses rely on this order.
  DialogTemplate t;
  t.caption = "Felder";
  t.cx = 180;
  t.cy = 70;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.items = {{10, "STATIC", "Name:", SS_LEFT | WS_VISIBLE, 5, 7, 40, 9, 0},
             {11, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_VISIBLE | WS_GROUP, 50, 5, 100, 12, 0},
             {12, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 50, 20, 100, 12, 0},
             {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 40, 45, 50, 14, 0},
             {IDCANCEL, "BUTTON", "&Abbrechen", WS_TABSTOP | WS_VISIBLE, 100, 45, 50, 14, 0}};
  return t;
}

TEST_F(RealModalTest, TemplateDialogTakesTypingTabEnterAndClicks) {
  // One dialog run; fields holds the texts both edits must contain when the dialog ends, whether
  // by OK or by Cancel.
  struct DialogCase {
    const char* name;
    int expected;
    std::function<void(XUser&, HWND)> answer;
    FieldsResult fields;
  };
  // The expected fields show where the focus was for each piece of typing. In "shift+Tab back",
  // Tab leads to field 12, which takes "2", and shift+Tab returns to field 11, which takes "1",
  // giving {"1", "2"}.
  std::vector<DialogCase> cases = {
      {"type, Tab, type, Enter", IDOK,
       [](XUser& x, HWND) { x.Type("Anna"); x.Key("Tab"); x.Type("Berg"); x.Key("Return"); }, {"Anna", "Berg"}},
      {"Esc", IDCANCEL, [](XUser& x, HWND) { x.Type("x"); x.Key("Escape"); }, {"x", ""}},
      {"shift+Tab back", IDOK,
       [](XUser& x, HWND) { x.Key("Tab"); x.Type("2"); x.Key("shift+Tab"); x.Type("1"); x.Key("Return"); },
       {"1", "2"}},
      {"Alt+F4", IDCANCEL, [](XUser& x, HWND) { x.Key("alt+F4"); }, {"", ""}},
      // "a" goes into a field; on the OK button it presses "&Abbrechen".
      {"mnemonic letter", IDCANCEL,
       [](XUser& x, HWND d) {
         x.Type("a");
         x.Key("Tab");
         x.Key("Tab");
         // The two Tabs go from field 11 over field 12 to OK. The second "a" must wait for that
         // focus, since a field that still had it would take the letter as text.
         WaitFor([&] { return GetFocus() == GetDlgItem(d, IDOK); });
         x.Type("a");
       },
       {"a", ""}},
      {"click the second field, click OK", IDOK,
       [](XUser& x, HWND d) {
         // The typing must follow the click rather than the initial focus, so the first field
         // stays empty and the second gets "zwei".
         x.ClickWindow(OnGuiThread([&] { return GetDlgItem(d, 12); }));
         x.Type("zwei");
         x.ClickWindow(OnGuiThread([&] { return GetDlgItem(d, IDOK); }));
       },
       {"", "zwei"}},
  };
  DialogTemplate t = FieldsTemplate();
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND firstFocus = nullptr;
    UserSession user;
    user.Run([&](XUser& x) {
      HWND dialog = WaitForActiveWindow("Felder");
      ASSERT_NE(dialog, nullptr);
      WaitFor([&] { return GetFocus() == GetDlgItem(dialog, 11); });
      // The focus is read again after the wait, so a wait that ran out shows up as a failed check
      // of the first tab stop.
      firstFocus = FocusedWindow();
      EXPECT_EQ(firstFocus, OnGuiThread([&] { return GetDlgItem(dialog, 11); })) << "first tab stop";
      c.answer(x, dialog);
    });
    FieldsResult result;
    // The template can serve every case, and the address of result stays valid because the call
    // returns only after the dialog has ended.
    INT_PTR answer = DialogBoxIndirectParamA(nullptr, &t, owner_, FieldsProc, reinterpret_cast<LPARAM>(&result));
    user.Finish();
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(result.first, c.fields.first);
    EXPECT_EQ(result.second, c.fields.second);
    ExpectOwnerBack();
  }
}

TEST_F(RealModalTest, ClosingFromTheTitleBarIsCancel) {
  if (!vorlan_test::DisplayHasWindowManager()) GTEST_SKIP() << "no title bar without a window manager";
  DialogTemplate t = FieldsTemplate();
  UserSession user;
  user.Run([&](XUser& x) {
    ASSERT_NE(WaitForActiveWindow("Felder"), nullptr);
    RECT frame;
    // The rectangle includes the window manager's decorations, which are not part of the dialog's
    // own window. With a right edge of 400 and a top of 50, the click lands at 388, 60.
    ASSERT_TRUE(x.FrameOf("Felder", &frame));
    // The close button sits at the right end of the title bar.
    x.Click(frame.right - 12, frame.top + 10);
  });
  FieldsResult result;
  INT_PTR answer = DialogBoxIndirectParamA(nullptr, &t, owner_, FieldsProc, reinterpret_cast<LPARAM>(&result));
  user.Finish();
  // The window manager turns the click into a request to close, which must end the dialog like its
  // Cancel button.
  EXPECT_EQ(answer, IDCANCEL);
  ExpectOwnerBack();
}

// What the window manager offers follows the styles: a box or a dialog
// without WS_THICKFRAME cannot be resized or maximised, and minimising
// needs WS_MINIMIZEBOX.
TEST_F(RealModalTest, TheFrameFollowsTheWindowStyles) {
  if (!vorlan_test::DisplayHasWindowManager()) GTEST_SKIP() << "no frame without a window manager";
  // Bits of the Motif decoration hint, worth 32 and 64. A value of 40 would contain the minimise
  // bit, since 40 is 32 plus 8, but not the maximise bit.
  constexpr long kMinimizeDecoration = 1 << 5, kMaximizeDecoration = 1 << 6;
  // Looks up one allowed action by its short name: "RESIZE" is compared as
  // "_NET_WM_ACTION_RESIZE".
  auto has = [](const std::vector<std::string>& actions, const char* name) {
    return std::find(actions.begin(), actions.end(), std::string("_NET_WM_ACTION_") + name) != actions.end();
  };
  struct Case {
    DWORD style;
    bool resize, maximize, minimize;
  };
  const Case cases[] = {
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, false, false, false},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, false, false, true},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    DialogTemplate t = FieldsTemplate();
    // The case's style replaces the template's whole style, so DS_CENTER is gone as well and only
    // the listed bits shape the frame.
    t.style = c.style;
    std::vector<std::string> actions;
    // Stands for a hint that was not read. As a bit mask -1 has every bit set and would look like
    // a frame with both buttons, so it is ruled out before the bits are tested.
    long decorations = -1;
    UserSession user;
    user.Run([&](XUser& x) {
      ASSERT_NE(WaitForActiveWindow("Felder"), nullptr);
      // The window manager publishes the allowed actions in its own time, possibly after the
      // window is active. The loop asks up to 200 times with pauses of 10 ms, about two seconds in
      // all.
      for (int i = 0; i < 200 && actions.empty(); ++i) {
        actions = x.AllowedActions("Felder");
        if (actions.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      decorations = x.MotifDecorations("Felder");
      x.Key("Escape");
    });
    FieldsResult result;
    DialogBoxIndirectParamA(nullptr, &t, owner_, FieldsProc, reinterpret_cast<LPARAM>(&result));
    user.Finish();
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(has(actions, "RESIZE"), c.resize);
    EXPECT_EQ(has(actions, "MAXIMIZE_HORZ"), c.maximize);
    // The minimise button; the window manager may still offer minimising.
    ASSERT_NE(decorations, -1);
    EXPECT_EQ((decorations & kMinimizeDecoration) != 0, c.minimize);
    EXPECT_EQ((decorations & kMaximizeDecoration) != 0, c.maximize);
    EXPECT_TRUE(has(actions, "CLOSE"));
  }
  // A message box: neither.
  std::vector<std::string> actions;
  // The message box brings its own styles, so it is checked apart from the table, with the same
  // wait for the window manager.
  long decorations = -1;
  UserSession user;
  user.Run([&](XUser& x) {
    ASSERT_NE(WaitForActiveWindow("Frage"), nullptr);
    for (int i = 0; i < 200 && actions.empty(); ++i) {
      actions = x.AllowedActions("Frage");
      if (actions.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    decorations = x.MotifDecorations("Frage");
    x.Key("Return");
  });
  MessageBoxA(owner_, "Weiter?", "Frage", MB_OK);
  user.Finish();
  EXPECT_FALSE(has(actions, "RESIZE"));
  EXPECT_FALSE(has(actions, "MAXIMIZE_HORZ"));
  // Neither bit may be set. A hint left at -1 fails here too, because -1 masked with 96 is 96.
  EXPECT_EQ(decorations & (kMinimizeDecoration | kMaximizeDecoration), 0);
}

TEST_F(RealModalTest, OwnerIgnoresInputWhileTheRunLasts) {
  // Beside the owner, so that a click can reach the owner.
  DialogTemplate t = FieldsTemplate();
  // With DS_CENTER the dialog would be centred and the position set below would not count. The
  // owner spans 20 to 220 across, so a dialog at 260 leaves a gap of 40 template units.
  t.style &= ~static_cast<DWORD>(DS_CENTER);
  t.x = 260;
  t.y = 20;
  UserSession user;
  // Starts with a text that the final check does not accept, so the empty string expected there
  // must have been read from the owner's field.
  std::string ownerText = "unverändert";
  user.Run([&](XUser& x) {
    HWND dialog = WaitForActiveWindow("Felder");
    ASSERT_NE(dialog, nullptr);
    RECT dialogRect = OnGuiThread([&] { return vorlan_test::ScreenRectOf(dialog); });
    RECT editRect = OnGuiThread([&] { return vorlan_test::ScreenRectOf(edit_); });
    // If the two overlapped, the click below could hit the dialog and would show nothing about the
    // owner.
    EXPECT_LE(editRect.right, dialogRect.left) << "the dialog covers the owner";
    x.ClickWindow(edit_);
    // The click hands the activation back to the modal window.
    EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == dialog; }));
    // The letters must land in the dialog's first field, although the last click was on the
    // owner's field.
    x.Type("abc");
    ownerText = OnGuiThread([&] { return vorlan_test::TextOf(edit_); });
    EXPECT_EQ(OnGuiThread([&] { return vorlan_test::TextOf(GetDlgItem(dialog, 11)); }), "abc");
    x.Key("Escape");
  });
  FieldsResult result;
  DialogBoxIndirectParamA(nullptr, &t, owner_, FieldsProc, reinterpret_cast<LPARAM>(&result));
  user.Finish();
  EXPECT_EQ(ownerText, "");
  ExpectOwnerBack();
}

// Property sheets and wizards.
std::vector<std::string> g_log;

// Records the notifications a page receives, each with the page's number. Those not listed, such
// as PSN_KILLACTIVE, return FALSE and leave no entry, so the expected logs contain no line for
// leaving a page.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // A property page receives its own page description as the init parameter. The number stored
    // there by Page is kept in the user slot for the log entries.
    SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lParam);
    std::string name = std::to_string(GetWindowLongPtrA(page, DWLP_USER));
    switch (nm->code) {
      case PSN_SETACTIVE: g_log.push_back("active " + name); break;
      case PSN_APPLY: g_log.push_back("apply " + name + " " + vorlan_test::TextOf(GetDlgItem(page, 10))); break;
      case PSN_RESET: g_log.push_back("reset " + name); break;
      case PSN_WIZNEXT: g_log.push_back("next " + name); break;
      case PSN_WIZFINISH: g_log.push_back("finish " + name); break;
      default: return FALSE;
    }
    // Returning TRUE tells the sheet that the result is in DWLP_MSGRESULT, where 0 accepts the
    // step: the values are applied, or the wizard moves on.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}

// Registers the page's template and returns a description that refers to it by number alone, so
// the registration must come before the sheet is run.
PROPSHEETPAGEA Page(int id) {
  DialogTemplate t;
  t.id = id;
  t.caption = "Seite " + std::to_string(id);
  t.cx = 150;
  t.cy = 60;
  t.style = WS_CHILD | DS_CONTROL;
  t.items = {{10, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_VISIBLE, 5, 5, 80, 12, 0}};
  RegisterDialogTemplate(nullptr, t);
  PROPSHEETPAGEA p{};
  p.dwSize = sizeof p;
  p.pszTemplate = MAKEINTRESOURCEA(id);
  p.pfnDlgProc = PageProc;
  p.lParam = id;
  return p;
}

TEST_F(RealModalTest, PropertySheetTakesTypingAndOkOrEsc) {
  PROPSHEETPAGEA pages[] = {Page(601), Page(602)};
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = owner_;
  header.pszCaption = "Einstellungen";
  header.nPages = 2;
  header.ppsp = pages;
  // Both runs use the same header and pages, so the second also shows that a sheet can be opened
  // again after it has been closed.
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Esc");
    g_log.clear();
    UserSession user;
    user.Run([&](XUser& x) {
      HWND sheet = WaitForActiveWindow("Einstellungen");
      ASSERT_NE(sheet, nullptr);
      // The edit field belongs to the page and not to the sheet, so the current page has to be
      // found first.
      x.ClickWindow(OnGuiThread([&] {
        HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        return GetDlgItem(page, 10);
      }));
      x.Type("abc");
      if (ok) x.ClickWindow(OnGuiThread([&] { return GetDlgItem(sheet, IDOK); }));
      else x.Key("Escape");
    });
    INT_PTR result = PropertySheetA(&header);
    user.Finish();
    EXPECT_EQ(result, ok ? 1 : 0);
    ASSERT_FALSE(g_log.empty());
    // Only page 601 is ever shown. A page 602 that also took part in applying would add its own
    // entry at the end and fail this check.
    EXPECT_EQ(g_log.back(), ok ? "apply 601 abc" : "reset 601");
    ExpectOwnerBack();
  }
}

TEST_F(RealModalTest, WizardGoesNextAndFinishesByClicksAndEnter) {
  PROPSHEETPAGEA pages[] = {Page(611), Page(612)};
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD;
  header.hwndParent = owner_;
  header.pszCaption = "Assistent";
  header.nPages = 2;
  header.ppsp = pages;
  g_log.clear();
  UserSession user;
  user.Run([&](XUser& x) {
    // A wizard's title bar names its page.
    HWND sheet = WaitForActiveWindow("Seite 611");
    ASSERT_NE(sheet, nullptr);
    x.Key("Return");  // the default button: Next
    // The button change below must come after the move to the second page, so the test waits for
    // that page's entry in the log.
    ASSERT_TRUE(WaitFor([&] { return !g_log.empty() && g_log.back() == "active 612"; }));
    // The wizard does not put up Finish by itself on the last page; it has to be asked to replace
    // Next.
    OnGuiThread([&] { SendMessageA(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH); });
    HWND finish = OnGuiThread([&] { return GetDlgItem(sheet, 0x3025); });
    // The button is clicked at its place on the screen, so it must be visible and enabled first.
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(finish) && IsWindowEnabled(finish); }));
    // Finish, standing in for Next, is now the default button.
    EXPECT_EQ(OnGuiThread([&] { return SendMessageA(sheet, DM_GETDEFID, 0, 0); }), MAKELONG(0x3025, DC_HASDEFID));
    x.ClickWindow(finish);
  });
  INT_PTR result = PropertySheetA(&header);
  user.Finish();
  EXPECT_EQ(result, 1);
  // The whole order counts: the first page is asked through "next 611" before the second becomes
  // active, and Finish is reported to the second page alone.
  std::vector<std::string> expected = {"active 611", "next 611", "active 612", "finish 612"};
  EXPECT_EQ(g_log, expected);
  ExpectOwnerBack();
}

}  // namespace

// Modal and modeless dialogs from templates, the responder, message boxes,
// the keyboard interface of dialogs, and the grab to PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <string>

#include "platform/user/user.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kEditId = 1002;
constexpr int kCheckId = 1013;

// Serves both the run by id 4711 and the indirect calls that take the template itself. Positions
// and sizes are in dialog units; DialogUnitsFollowTheDialogFont repeats the width 200 and the
// edit's 80 and 8 in its sums, so a change here has to be made there too. The style lacks
// WS_VISIBLE, so a modeless dialog made from it needs ShowWindow.
DialogTemplate SampleTemplate() {
  DialogTemplate t;
  t.id = 4711;
  t.caption = "Beispiel \xE4";
  t.cx = 200;
  t.cy = 100;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.items = {
      {-1, "STATIC", "Bruttolohn:", SS_LEFT | WS_VISIBLE, 10, 10, 60, 8},
      {kEditId, "EDIT", "0", ES_RIGHT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 80, 8, 60, 12},
      {kCheckId, "BUTTON", "Volle Besteuerung", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 10, 30, 100, 10},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 90, 80, 50, 14},
      {IDCANCEL, "BUTTON", "Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 145, 80, 50, 14},
  };
  return t;
}

// Handed to SampleProc as the creation parameter and kept there as a plain pointer, so it must
// outlive the dialog.
struct Recorder {
  std::vector<std::pair<int, int>> commands;  // id, code
  // False records an IDOK without ending the dialog, which lets a test type Enter and still choose
  // the result itself.
  bool endOnOk = true;
};

INT_PTR CALLBACK SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // DWLP_USER is zero until WM_INITDIALOG stores the creation parameter, and stays zero for tests
  // that pass 0. Without a recorder a WM_COMMAND is not written down and IDOK does not end the
  // dialog, while IDCANCEL still does.
  auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (recorder) recorder->commands.push_back({LOWORD(wParam), HIWORD(wParam)});
      if (LOWORD(wParam) == IDOK && recorder && recorder->endOnOk) EndDialog(dialog, IDOK);
      if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

TEST(Dialog, ModalRunIsAnsweredByTheResponder) {
  RegisterDialogTemplate(nullptr, SampleTemplate());
  Recorder recorder;
  std::string seenText;
  ModalContext seen;
  // Plays the user while DialogBoxParamA is still running, so it has to exist before that call. It
  // writes to the locals above by reference; declared after them, it is destroyed before them.
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = context;
    char buffer[64];
    GetDlgItemTextA(context.window, kEditId, buffer, sizeof buffer);
    seenText = buffer;
    SetDlgItemTextA(context.window, kEditId, "12.345,67 \xC4");
    SendDlgItemMessageA(context.window, kCheckId, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(context.window, kCheckId), BST_CHECKED);
    GetDlgItemTextA(context.window, kEditId, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "12.345,67 \xC4");
    // 42 is not the id of a control in the template, so this result cannot be mistaken for a
    // button's.
    EndDialog(context.window, 42);
  });
  INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4711), nullptr, SampleProc,
                                   reinterpret_cast<LPARAM>(&recorder));
  EXPECT_EQ(result, 42);
  EXPECT_EQ(seen.kind, ModalKind::kDialog);
  EXPECT_EQ(seen.templateId, 4711);
  EXPECT_EQ(seen.caption, "Beispiel \xE4");
  EXPECT_EQ(seenText, "0");
  // The copied context outlives the run, but its handle must no longer name a window.
  EXPECT_FALSE(IsWindow(seen.window));
  // The auto check box told its parent about the click.
  EXPECT_NE(std::find(recorder.commands.begin(), recorder.commands.end(), std::make_pair(kCheckId, 0)),
            recorder.commands.end());
}

TEST(Dialog, UnknownTemplateFails) {
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(9999), nullptr, SampleProc, 0), -1);
}

TEST(Dialog, DialogUnitsFollowTheDialogFont) {
  DialogTemplate t = SampleTemplate();
  Recorder recorder;
  HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, SampleProc, reinterpret_cast<LPARAM>(&recorder));
  ASSERT_NE(dialog, nullptr);
  // 4 by 8 dialog units are one base unit in each direction, so mapping this rectangle yields the
  // font's base units in pixels. With 6 and 13, for example, the client area is 200 * 6 / 4 = 300
  // wide and the edit lies at 80 * 6 / 4 = 120 and 8 * 13 / 8 = 13.
  RECT r{0, 0, 4, 8};
  MapDialogRect(dialog, &r);
  // MS Sans Serif 8 maps to Liberation Sans at 11 pixels.
  EXPECT_GE(r.right, 5);
  EXPECT_LE(r.right, 7);
  EXPECT_GE(r.bottom, 12);
  EXPECT_LE(r.bottom, 14);
  RECT client;
  GetClientRect(dialog, &client);
  // The template's width is that of the client area, without the frame.
  EXPECT_EQ(client.right, MulDiv(200, r.right, 4));
  RECT edit;
  GetWindowRect(GetDlgItem(dialog, kEditId), &edit);
  POINT topLeft{edit.left, edit.top};
  // GetWindowRect answers in screen coordinates, while the template places controls relative to
  // the dialog's client area.
  ScreenToClient(dialog, &topLeft);
  EXPECT_EQ(topLeft.x, MulDiv(80, r.right, 4));
  EXPECT_EQ(topLeft.y, MulDiv(8, r.bottom, 8));
  EXPECT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(dialog));
}

// Keys typed into a running dialog: Enter in the edit goes to the default
// button, Esc to IDCANCEL.
TEST(Dialog, EnterAndEscapeFromAnEdit) {
  struct Case {
    UINT key;
    int expectedId;
  } cases[] = {{VK_RETURN, IDOK}, {VK_ESCAPE, IDCANCEL}};
  for (const Case& c : cases) {
    DialogTemplate t = SampleTemplate();
    Recorder recorder;
    // Enter must not end the run by itself: the recorded command shows that IDOK arrived, and the
    // responder then ends the run with 99.
    recorder.endOnOk = false;
    bool typed = false;
    ScopedModalResponder responder([&](const ModalContext& context) {
      HWND edit = GetDlgItem(context.window, kEditId);
      SetFocus(edit);
      SimulateText(edit, "5");
      SimulateKey(edit, c.key);
      // The simulated keys wait in the queue; without this call neither command would have arrived
      // when the next lines look.
      ProcessPendingMessages();
      typed = true;
      // After Esc, SampleProc has already ended the dialog with IDCANCEL and it is no longer
      // visible. Ending it again with 99 would spoil that result.
      if (IsWindowVisible(context.window)) EndDialog(context.window, 99);
    });
    INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, nullptr, SampleProc, reinterpret_cast<LPARAM>(&recorder));
    EXPECT_TRUE(typed);
    auto clicked = std::make_pair(c.expectedId, static_cast<int>(BN_CLICKED));
    EXPECT_NE(std::find(recorder.commands.begin(), recorder.commands.end(), clicked),
              recorder.commands.end()) << c.key;
    EXPECT_EQ(result, c.expectedId == IDCANCEL ? IDCANCEL : 99);
  }
}

// A control whose template lacks WS_VISIBLE stays hidden when its dialog is
// shown, and out of the Tab order, until ShowWindow shows it.
constexpr int kHiddenId = 1020;

// The button without WS_VISIBLE stands between the edit and OK, so the tab stop after the edit
// tells whether it counts: OK while it is hidden, the button itself once it is shown. dialogStyle
// is added to the dialog's own style, as WS_VISIBLE or 0.
DialogTemplate HiddenControlTemplate(DWORD dialogStyle) {
  DialogTemplate t;
  t.id = 4712;
  t.cx = 200;
  t.cy = 100;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | dialogStyle;
  t.items = {
      {kEditId, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10, 10, 60, 12},
      {kHiddenId, "BUTTON", "Verborgen", BS_PUSHBUTTON | WS_TABSTOP, 10, 30, 60, 14},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 90, 80, 50, 14},
  };
  return t;
}

// Needs a dialog that is already shown and whose button is still hidden. It leaves the button
// visible, so it works once for each dialog.
void ExpectHiddenUntilShown(HWND dialog) {
  ASSERT_TRUE(IsWindowVisible(dialog));
  HWND edit = GetDlgItem(dialog, kEditId);
  HWND hidden = GetDlgItem(dialog, kHiddenId);
  ASSERT_NE(hidden, nullptr);
  EXPECT_TRUE(IsWindowVisible(edit));
  EXPECT_FALSE(IsWindowVisible(hidden));
  // IsWindowVisible also depends on the parent; the style bit is the control's own state.
  EXPECT_EQ(GetWindowLongPtrA(hidden, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(GetNextDlgTabItem(dialog, edit, FALSE), GetDlgItem(dialog, IDOK));

  EXPECT_FALSE(ShowWindow(hidden, SW_SHOW));  // it was hidden
  EXPECT_TRUE(IsWindowVisible(hidden));
  EXPECT_NE(GetWindowLongPtrA(hidden, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(GetNextDlgTabItem(dialog, edit, FALSE), hidden);
}

TEST(Dialog, ControlWithoutVisibleStyleStaysHiddenInAModalRun) {
  // Even with no WS_VISIBLE in the dialog's style the modal run has to show the dialog, which the
  // helper asserts first.
  RegisterDialogTemplate(nullptr, HiddenControlTemplate(0));
  bool answered = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ExpectHiddenUntilShown(context.window);
    answered = true;
    EndDialog(context.window, IDOK);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4712), nullptr, SampleProc, 0), IDOK);
  // The checks sit inside the responder, so without this flag a run that never called it could go
  // unnoticed.
  EXPECT_TRUE(answered);
}

TEST(Dialog, ControlWithoutVisibleStyleStaysHiddenInAModelessDialog) {
  // Shown by its WS_VISIBLE style, and shown later by ShowWindow.
  for (DWORD style : {static_cast<DWORD>(WS_VISIBLE), static_cast<DWORD>(0)}) {
    SCOPED_TRACE(style);
    // Both rounds use id 4712, so the second registration has to replace the first; otherwise the
    // dialog would come up visible when style is 0.
    RegisterDialogTemplate(nullptr, HiddenControlTemplate(style));
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(4712), nullptr, SampleProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(IsWindowVisible(dialog), style != 0);
    if (!style) ShowWindow(dialog, SW_SHOW);
    ExpectHiddenUntilShown(dialog);
    DestroyWindow(dialog);
  }
}

// WM_INITDIALOG names the first control with WS_VISIBLE, WS_TABSTOP and no
// WS_DISABLED (an edit without WS_TABSTOP comes before it), though the
// dialog is not shown yet; TRUE gives it the focus,
// FALSE keeps the focus the procedure set.
struct InitFocus {
  HWND initWParam = nullptr;
  bool returnTrue = true;
};

// The creation parameter comes with WM_INITDIALOG, so other messages return before lParam is read
// as a pointer.
INT_PTR CALLBACK InitFocusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* state = reinterpret_cast<InitFocus*>(lParam);
  state->initWParam = reinterpret_cast<HWND>(wParam);
  if (state->returnTrue) return TRUE;
  // OK is not the control that the dialog would choose, so finding the focus there proves that
  // FALSE left it alone.
  SetFocus(GetDlgItem(dialog, IDOK));
  return FALSE;
}

TEST(Dialog, InitialFocusIsTheFirstVisibleEnabledTabStop) {
  DialogTemplate t;
  t.cx = 200;
  t.cy = 100;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  // Each control before kEditId misses one condition or more: the label and edit 1021 have no
  // WS_TABSTOP, the hidden button no WS_VISIBLE, and the check box is disabled. OK meets them all
  // but comes later.
  t.items = {
      {-1, "STATIC", "Lohn:", SS_LEFT | WS_VISIBLE, 10, 10, 60, 8},
      {1021, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_VISIBLE, 80, 10, 60, 12},
      {kHiddenId, "BUTTON", "Verborgen", BS_PUSHBUTTON | WS_TABSTOP, 10, 20, 60, 14},
      {kCheckId, "BUTTON", "Aus", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 10, 40, 60, 10},
      {kEditId, "EDIT", "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10, 55, 60, 12},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 90, 80, 50, 14},
  };
  for (bool returnTrue : {true, false}) {
    SCOPED_TRACE(returnTrue);
    InitFocus state;
    state.returnTrue = returnTrue;
    HWND focus = nullptr, edit = nullptr, ok = nullptr;
    ScopedModalResponder responder([&](const ModalContext& context) {
      // The handles are kept for comparison after the run, when the windows themselves are gone.
      focus = GetFocus();
      edit = GetDlgItem(context.window, kEditId);
      ok = GetDlgItem(context.window, IDOK);
      EXPECT_EQ(state.initWParam, edit);
      EndDialog(context.window, IDOK);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, nullptr, InitFocusProc, reinterpret_cast<LPARAM>(&state)), IDOK);
    // Had the responder not run, focus and edit would both be null and the comparison for TRUE
    // would pass.
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(focus, returnTrue ? edit : ok);
  }
}

TEST(MessageBox, AnsweredByTheResponder) {
  ModalContext seen;
  ScopedModalResponder responder([&](const ModalContext& context) {
    seen = context;
    EXPECT_NE(GetDlgItem(context.window, IDYES), nullptr);
    EXPECT_NE(GetDlgItem(context.window, IDNO), nullptr);
    EXPECT_EQ(GetDlgItem(context.window, IDOK), nullptr);
    char text[128];
    // 0xFFFF is the id of the message text, the same 16 bits as the -1 of a static control.
    GetDlgItemTextA(context.window, 0xFFFF, text, sizeof text);
    EXPECT_STREQ(text, "Bitte geben Sie ein g\xFCltiges Geburtsdatum ein!");
    // No EndDialog here: the click itself has to close the box and become its result.
    SendDlgItemMessageA(context.window, IDNO, BM_CLICK, 0, 0);
  });
  int result = MessageBoxA(nullptr, "Bitte geben Sie ein g\xFCltiges Geburtsdatum ein!", "Tarvenko",
                           MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(result, IDNO);
  EXPECT_EQ(seen.kind, ModalKind::kMessageBox);
  EXPECT_EQ(seen.caption, "Tarvenko");
  EXPECT_EQ(seen.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

TEST(MessageBox, UnattendedReturnsTheDefaultButton) {
  // A null responder leaves nobody to answer, so MessageBoxA must return by itself. With
  // MB_DEFBUTTON2 the second of OK and Cancel is the default, hence IDCANCEL.
  ScopedModalResponder none(nullptr);
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OK), IDOK);
}

TEST(Grab, TemplateDialogToPng) {
  DialogTemplate t = SampleTemplate();
  Recorder recorder;
  HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, SampleProc, reinterpret_cast<LPARAM>(&recorder));
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  std::string path = vorlan_test::ScratchDir() + "/dialog.png";
  ASSERT_TRUE(GrabWindowToPng(dialog, path.c_str()));
  std::string png = vorlan_test::ReadFile(path);
  // Also guards the next line, as substr(1, 3) throws on an empty string.
  ASSERT_GT(png.size(), 100u);
  // A PNG file starts with the byte 0x89, followed by these three letters.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  DestroyWindow(dialog);
}

}  // namespace

namespace {

// Finds a window by its whole title through Qt, so that a test can close the frame as a user
// would. Hidden windows are passed over; null means that no visible one has the title.
QWidget* TopLevelTitled(const char* title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == QString::fromLatin1(title) && w->isVisible()) return w;
  return nullptr;
}

INT_PTR CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The owner of a modal run is disabled, the run's own window and controls
// are not; closing the frame of the disabled owner does nothing, closing
// the run's frame is IDCANCEL; afterwards the owner is enabled again.
TEST(Dialog, ModalRunDisablesOnlyItsOwnerAndItsFrameCloses) {
  DialogTemplate ownerTemplate;
  ownerTemplate.caption = "Besitzer";
  ownerTemplate.cx = 100;
  ownerTemplate.cy = 50;
  ownerTemplate.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  // The owner is modeless and visible from its style, so it exists before the run and must be
  // destroyed by the test afterwards.
  HWND owner = CreateDialogIndirectParamA(nullptr, &ownerTemplate, nullptr, PlainProc, 0);
  ASSERT_NE(owner, nullptr);
  DialogTemplate t = SampleTemplate();
  t.caption = "Modal";
  bool ownerDisabled = false, dialogEnabled = false, ownerStays = false;
  ScopedModalResponder responder([&](const ModalContext& context) {
    ownerDisabled = !IsWindowEnabled(owner);
    dialogEnabled = IsWindowEnabled(context.window) && IsWindowEnabled(GetDlgItem(context.window, IDOK)) &&
                    IsWindowEnabled(GetDlgItem(context.window, kEditId));
    TopLevelTitled("Besitzer")->close();
    // A close request may only be posted, so the queue is emptied before judging that the owner
    // stayed.
    ProcessPendingMessages();
    // GetDialogResult is false as long as nothing has ended the run, so closing the owner must not
    // have ended the modal dialog either.
    ownerStays = IsWindowVisible(owner) && !GetDialogResult(context.window, nullptr);
    TopLevelTitled("Modal")->close();  // the run goes on and takes the posted SC_CLOSE
  });
  Recorder recorder;
  INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, owner, SampleProc, reinterpret_cast<LPARAM>(&recorder));
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(dialogEnabled);
  EXPECT_TRUE(ownerStays);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

}  // namespace

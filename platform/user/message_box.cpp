// MessageBoxA: a dialog made on the fly with the icon, the text (static
// 0xFFFF) and the buttons of the MB_* type, German or English labels by the
// system language; MessageBeep.
#include <QApplication>
#include <QFontMetrics>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/internal.h"

using namespace user_internal;

namespace user_internal {

// Builds a message box as an in-memory dialog template, sized from font metrics, and runs it
// modally until a button ends it. MessageBoxA copies the texts and moves to the GUI thread, where
// RunBox picks the buttons, lays them out, creates the dialog, disables the owner and enters the
// modal loop. BoxProc turns clicks into EndDialog results, reading the BoxState that RunBox keeps
// on its stack. The program title and the label language come from the module path and the locale
// variables.
std::string ProgramTitle() {
  char path[4096];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length that fills the buffer means a cut-off path, so the name is left empty and the
  // fallback title is used.
  std::string name(path, n < sizeof path ? n : 0);
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  // A leading dot is not taken for an extension: "tool.exe" becomes "tool", but ".tool" stays
  // whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? std::string(GermanLabels() ? "Fehler" : "Error") : name;
}

bool GermanLabels() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = getenv(name);
    // The first variable that is set and not empty decides, even against German: LC_ALL=en_US wins
    // over LANG=de_DE.
    if (v && *v) return std::strncmp(v, "de", 2) == 0;
  }
  return false;
}

}  // namespace user_internal

namespace {

struct ButtonSpec {
  int id;
  const char* german;
  const char* english;
};

std::vector<ButtonSpec> ButtonsOf(UINT type) {
  const ButtonSpec ok{IDOK, "OK", "OK"}, cancel{IDCANCEL, "Abbrechen", "Cancel"},
      yes{IDYES, "&Ja", "&Yes"}, no{IDNO, "&Nein", "&No"}, retry{IDRETRY, "&Wiederholen", "&Retry"},
      abort{IDABORT, "&Abbrechen", "&Abort"}, ignore{IDIGNORE, "&Ignorieren", "&Ignore"};
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {ok, cancel};
    case MB_ABORTRETRYIGNORE: return {abort, retry, ignore};
    case MB_YESNOCANCEL: return {yes, no, cancel};
    case MB_YESNO: return {yes, no};
    case MB_RETRYCANCEL: return {retry, cancel};
  }
  // MB_OK and unlisted types get a single OK button, so the list is never empty and buttons[0]
  // exists.
  return {ok};
}

struct BoxState {
  std::vector<ButtonSpec> buttons;
  bool hasCancel = false;
};

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The pointer given to CreateDialogIndirectParamA arrives here as lParam. It stays valid
    // because RunBox destroys the box before its BoxState goes out of scope.
    SetWindowLongPtrA(box, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrA(box, DWLP_USER));
    int id = LOWORD(wParam);
    // A Yes/No box swallows IDCANCEL and stays open, while an OK box turns it into IDOK.
    if (id == IDCANCEL && state && !state->hasCancel) {
      // Esc answers a box without a cancel button only when it has one
      // button (OK).
      if (state->buttons.size() != 1) return TRUE;
      id = state->buttons[0].id;
    }
    EndDialog(box, id);
    return TRUE;
  }
  return FALSE;
}

int DefaultButton(UINT type, const std::vector<ButtonSpec>& buttons) {
  // The default-button bits count in steps of 0x100, so MB_DEFBUTTON2 gives index 1. An index past
  // the last button falls back to the first.
  size_t index = ((type & MB_DEFMASK) >> 8);
  if (index >= buttons.size()) index = 0;
  return buttons[index].id;
}

int RunBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  std::vector<ButtonSpec> buttons = ButtonsOf(type);
  BoxState state{buttons, false};
  for (const ButtonSpec& b : buttons)
    if (b.id == IDCANCEL) state.hasCancel = true;
  bool german = GermanLabels();

  // Lay the box out in dialog units of its font.
  QFontMetrics metrics(gdi_bridge::FontOf(nullptr));
  // Average letter width, rounded to the nearest pixel: 52 letters over 312 pixels give 312 / 26 =
  // 12, then 13 / 2 = 6.
  int baseX = (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
  int baseY = metrics.height();
  QString qtext = ToQString(text);
  QRect bounds = metrics.boundingRect(QRect(0, 0, 400, 10000), Qt::TextWordWrap, qtext);
  // A dialog unit is a quarter of baseX across and an eighth of baseY down. With baseX 6, text 118
  // pixels wide takes 120 * 4 / 6 + 2 = 82 units, the spare units guarding against rounding that
  // would wrap or clip it.
  short textWidth = static_cast<short>(std::max(60, (bounds.width() + 2) * 4 / baseX + 2));
  short textHeight = static_cast<short>(std::max(8, (bounds.height() + 1) * 8 / baseY + 1));
  bool hasIcon = (type & MB_ICONMASK) != 0;
  short left = hasIcon ? 40 : 10;
  short buttonsWidth = static_cast<short>(buttons.size() * 56);
  short width = static_cast<short>(std::max<int>(left + textWidth + 10, buttonsWidth + 20));
  // The icon ends at 30 units, so a one-line text must not pull the buttons up beside it.
  short textBottom = static_cast<short>(std::max<int>(10 + textHeight, hasIcon ? 34 : 0));

  DialogTemplate t;
  t.caption = caption;
  t.cx = width;
  t.cy = static_cast<short>(textBottom + 30);
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  if (hasIcon) {
    int icon = (type & MB_ICONMASK) == MB_ICONHAND ? 32513 : (type & MB_ICONMASK) == MB_ICONQUESTION ? 32514
             : (type & MB_ICONMASK) == MB_ICONEXCLAMATION ? 32515 : 32516;
    t.items.push_back({20, "STATIC", "#" + std::to_string(icon), SS_ICON | WS_VISIBLE, 10, 10, 21, 20, 0});
  }
  t.items.push_back({0xFFFF, "STATIC", text, SS_LEFT | SS_NOPREFIX | WS_VISIBLE, left, 10, textWidth, textHeight, 0});
  int defaultId = DefaultButton(type, buttons);
  // Each button takes 50 units plus a gap of 6, and the 3 splits the spare gap between both sides.
  // In a box 132 wide, two buttons start at 13 and 69, and the last ends at 119, again 13 from the
  // edge.
  short x = static_cast<short>((width - buttonsWidth) / 2 + 3);
  for (const ButtonSpec& b : buttons) {
    DWORD style = WS_VISIBLE | WS_TABSTOP | (b.id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (&b == &buttons.front()) style |= WS_GROUP;
    t.items.push_back({b.id, "BUTTON", german ? b.german : b.english, style, x, static_cast<short>(textBottom + 8), 50, 14, 0});
    x = static_cast<short>(x + 56);
  }

  // A child control may be passed as owner, but it is its top-level window that has to be
  // disabled.
  HWND ownerRoot = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  ModalOwnerScope ownerScope(ownerRoot);
  HWND box = CreateDialogIndirectParamA(nullptr, &t, ownerRoot, BoxProc, reinterpret_cast<LPARAM>(&state));
  // Creation can fail before the owner is disabled, so this early return leaves nothing to
  // restore.
  if (!box) return 0;
  if (Window* w = FindWindowData(box)) w->dialog->modal = true;
  SendMessageA(box, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
  SetFocus(GetDlgItem(box, defaultId));
  ownerScope.Disable();
  ShowWindow(box, SW_SHOWNORMAL);
  SetFocus(GetDlgItem(box, defaultId));
  ModalContext context;
  context.window = box;
  context.kind = ModalKind::kMessageBox;
  context.caption = caption;
  context.text = text;
  context.type = type;
  if (!InvokeModalResponder(context)) EndDialog(box, defaultId);
  RunModalLoop(box, [box] {
    // The window is looked up on each check, because it may be destroyed while the loop runs and a
    // kept pointer would then be stale. In that case the result stays 0.
    Window* d = FindWindowData(box);
    return !d || d->dialog->ended;
  });
  int result = 0;
  if (Window* w = FindWindowData(box)) result = static_cast<int>(w->dialog->result);
  // The owner is restored before the box goes away, since activation cannot return to a window
  // that is still disabled.
  ownerScope.Restore();
  DestroyWindow(box);
  ownerScope.Reactivate();
  return result;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string t = text ? text : "";
  std::string c = caption ? caption : ProgramTitle();
  // A box asked for on a worker thread runs on the GUI thread.
  return OnGuiThread([&] { return RunBox(owner, t, c, type); });
}

int MessageBoxExA(HWND owner, LPCSTR text, LPCSTR caption, UINT type, WORD) {
  return MessageBoxA(owner, text, caption, type);
}

BOOL MessageBeep(UINT) {
  if (QCoreApplication::instance() && QGuiApplication::platformName() != "offscreen") QApplication::beep();
  return TRUE;
}

// Dialogs from templates: creation with dialog units through the dialog
// font, the dialog window procedure, modal and modeless runs, and the
// keyboard interface (IsDialogMessageA: Tab order, Enter to the default
// button, Esc to IDCANCEL).
#include <QApplication>
#include <QFontMetrics>
#include <QWidget>
#include <cstring>

#include "platform/gdi/qt_bridge.h"
#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"
#include "platform/user/owner_draw_list.h"

namespace user_internal {
namespace {

// Templates become windows, and dialogs are then run and steered by keyboard.
// CreateDialogFromTemplate measures the font, creates and places the window, adds the controls and
// only then installs the dialog procedure and sends WM_INITDIALOG. RunModal adds an owner that is
// disabled for the run and a message loop that lasts until EndDialog sets the ended flag.
// DialogWindowProc asks the dialog procedure first and falls back to DialogDefault, and
// IsDialogMessageA turns keys into focus moves and commands. The state shared by these steps is
// the DialogData held by the window.
void BaseUnits(HFONT font, int* x, int* y) {
  QFontMetrics m(gdi_bridge::FontOf(font));
  // The 52 letters are averaged with rounding: a width of 338 gives 338 / 26 = 13 and (13 + 1) / 2
  // = 7 for an average of 6.5.
  int width = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  *x = (width / 26 + 1) / 2;
  *y = m.height();
}

// Four horizontal units make one average character width and eight vertical ones its height. With
// base units 6 and 13, an item of 50x14 becomes 75x23 pixels, as MulDiv rounds 22.75 up.
QRect ToPixels(const DialogData& d, short x, short y, short cx, short cy) {
  return QRect(MulDiv(x, d.baseUnitX, 4), MulDiv(y, d.baseUnitY, 8), MulDiv(cx, d.baseUnitX, 4),
               MulDiv(cy, d.baseUnitY, 8));
}

// Needs w->dialog to be set, which both callers see to.
LRESULT DialogDefault(HWND dialog, Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogData& d = *w->dialog;
  switch (message) {
    case DM_GETDEFID:
      // The high word marks the id as valid. IsDialogMessageA checks it before it uses the low
      // word.
      return MAKELRESULT(d.defaultId, DC_HASDEFID);
    case DM_SETDEFID: {
      HWND old = GetDlgItem(dialog, d.defaultId);
      // The old default button loses its look before the new one gets it. The dialog codes are
      // checked so that only push buttons are restyled and a control of another kind keeps its
      // style bits.
      if (old && (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
        SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      d.defaultId = static_cast<int>(wParam);
      HWND now = GetDlgItem(dialog, d.defaultId);
      if (now && (SendMessageA(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      // Closing becomes a cancel command, so the dialog procedure decides what happens. A dialog
      // without a cancel button still gets the command, while a disabled button blocks it. Passing
      // WM_CLOSE on to DefWindowProcA would destroy the window instead.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_NEXTDLGCTL: {
      // With a nonzero lParam, wParam is the control to focus. Otherwise wParam only gives the
      // direction, nonzero meaning backwards.
      HWND target = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_GETFONT:
      // The dialog's font is kept in its dialog data, not in the window's font field.
      return reinterpret_cast<LRESULT>(d.font);
  }
  return DefWindowProcA(dialog, message, wParam, lParam);
}

// The mnemonic of a control text: the character after a single "&"; 0
// without one ("&&" is a plain "&").
char MnemonicOf(const std::string& text) {
  // Stopping one short of the end means a trailing "&" marks nothing. In "Save && E&xit" the pair
  // is skipped and the result is 'x'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return text[i + 1];
    ++i;
  }
  return 0;
}

bool SameLetter(char a, char b) {
  char x[2] = {a, 0}, y[2] = {b, 0};
  CharUpperA(x);
  CharUpperA(y);
  return x[0] == y[0];
}

// Alt+x in a dialog (or x alone, see IsDialogMessageA): the shown, enabled control whose text carries the
// mnemonic x, looked for from the control after the focus on, so that
// controls with one letter take turns. A static text or group box hands
// the focus to the next tab stop after it; a button is clicked, a check
// box or radio button taking the focus first. False when no control has it.
bool RunMnemonic(HWND dialog, char key) {
  Window* w = FindWindowData(dialog);
  if (!w) return false;
  // A copy, because the messages sent below can run code that changes the child list.
  const std::vector<HWND> children = w->children;
  const size_t count = children.size();
  size_t start = 0;
  if (HWND focus = GetFocus())
    for (size_t i = 0; i < count; ++i)
      if (children[i] == focus || IsChild(children[i], focus)) start = i + 1;
  for (size_t turn = 0; turn < count; ++turn) {
    const size_t i = (start + turn) % count;
    HWND control = children[i];
    Window* cw = FindWindowData(control);
    // Looked up anew in each turn, since a message to an earlier control may have destroyed this
    // one.
    if (!cw || !IsWindowVisible(control) || !IsWindowEnabled(control)) continue;
    const bool isStatic = cw->windowClass && cw->windowClass->name == "STATIC";
    // The class is tested first because SS_NOPREFIX is a style bit of static controls and can mean
    // something else in other classes.
    if (isStatic && (cw->style & SS_NOPREFIX)) continue;
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    // Only statics and buttons have mnemonics. An "&" in the text of an edit field is plain
    // content.
    if (!(code & (DLGC_STATIC | DLGC_BUTTON))) continue;
    const char mnemonic = MnemonicOf(cw->text);
    if (!mnemonic || !SameLetter(mnemonic, key)) continue;
    if (code & DLGC_STATIC) {
      // This search does not wrap. When no usable tab stop follows the label, the outer loop goes
      // on to the next control with the letter.
      for (size_t j = i + 1; j < children.size(); ++j) {
        HWND next = children[j];
        if (!(GetWindowLongPtrA(next, GWL_STYLE) & WS_TABSTOP) || !IsWindowVisible(next) || !IsWindowEnabled(next))
          continue;
        SetFocus(next);
        if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(next, EM_SETSEL, 0, -1);
        return true;
      }
      continue;
    }
    if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) SetFocus(control);
    SendMessageA(control, BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// For these messages the return value of the dialog procedure is itself the answer. For others it
// only says whether the message was handled, and the answer is in msgResult.
bool ReturnsDirectly(UINT message) {
  return message == WM_INITDIALOG || message == WM_QUERYDRAGICON ||
         (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

QWidget* MakeDialogWidget(HWND handle, const CREATESTRUCTA& cs) {
  auto* w = new Hosted<QWidget>();
  w->hwnd = handle;
  // Only a top-level dialog needs window flags. A child dialog, such as a page, stays an embedded
  // widget.
  if (!(cs.style & WS_CHILD)) w->setWindowFlags(FrameFlags(static_cast<DWORD>(cs.style) | WS_POPUP));
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  // The same colour as in the WM_ERASEBKGND default, so areas filled by Qt and by messages match.
  pal.setColor(QPalette::Window, gdi_bridge::ColorOf(GetSysColor(COLOR_BTNFACE)));
  w->setPalette(pal);
  return w;
}

// The first control with WS_TABSTOP and WS_VISIBLE and without WS_DISABLED.
// By style, not on-screen state: WM_INITDIALOG comes before the dialog shows.
HWND FirstTabItem(HWND dialog) {
  Window* w = FindWindowData(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    if (!FindWindowData(c)) continue;
    LONG_PTR style = GetWindowLongPtrA(c, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
  }
  return nullptr;
}

}  // namespace

LRESULT CALLBACK DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(dialog);
  if (!w) return 0;
  // Messages arrive while CreateWindowExA is still running, before CreateDialogFromTemplate can
  // fill in the data.
  if (!w->dialog) w->dialog = std::make_unique<DialogData>();
  DLGPROC proc = w->dialog->proc;
  if (proc) {
    // Cleared so that the answer to an earlier message is not returned for this one. A procedure
    // that sends its own dialog a message must set its result afterwards, since the nested call
    // clears the field too.
    w->dialog->msgResult = 0;
    INT_PTR handled = proc(dialog, message, wParam, lParam);
    // The dialog procedure may have destroyed the window, so the old pointer must not be used
    // again.
    w = FindWindowData(dialog);
    if (!w) return handled;
    if (ReturnsDirectly(message)) {
      // A zero from WM_INITDIALOG is a real answer and is returned. A zero for a colour message
      // means no brush, and the default supplies one.
      if (handled || message == WM_INITDIALOG) return handled;
    } else if (handled) {
      return w->dialog->msgResult;
    }
  }
  return DialogDefault(dialog, w, message, wParam, lParam);
}

LRESULT CALLBACK DefDialogProcForClass(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DialogWindowProc(dialog, message, wParam, lParam);
}

QWidget* MakeDialogClassWidget(HWND handle, const CREATESTRUCTA& cs) { return MakeDialogWidget(handle, cs); }

HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc,
                              LPARAM initParam, bool modal) {
  EnsureApplication();
  // The dialog stays hidden until its controls exist and WM_INITDIALOG has run, so it is not seen
  // half built.
  DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  LOGFONTA lf{};
  // Points become pixels at 96 per inch: 8 points give 10.67, rounded to 11. The minus sign asks
  // for a character height rather than a cell height.
  lf.lfHeight = -MulDiv(t.fontPointSize > 0 ? t.fontPointSize : 8, 96, 72);
  lf.lfWeight = FW_NORMAL;
  // The zeroed structure keeps its last byte, so a name cut at the limit is still terminated.
  std::strncpy(lf.lfFaceName, t.fontName.empty() ? "MS Sans Serif" : t.fontName.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectA(&lf);
  // The window's size depends on the font, so the base units are measured before there is a window
  // to store them in.
  DialogData temp;
  BaseUnits(font, &temp.baseUnitX, &temp.baseUnitY);
  QRect frame = ToPixels(temp, t.x, t.y, t.cx, t.cy);
  HWND owner = parent;
  HWND dialog = CreateWindowExA(t.exStyle, "#32770", t.caption.c_str(), style, frame.x(), frame.y(),
                                frame.width(), frame.height(), owner, nullptr, instance, nullptr);
  if (!dialog) {
    // No dialog exists to hold the font, so it is deleted here.
    DeleteObject(font);
    return nullptr;
  }
  Window* w = FindWindowData(dialog);
  if (!w->dialog) w->dialog = std::make_unique<DialogData>();
  DialogData& d = *w->dialog;
  d.baseUnitX = temp.baseUnitX;
  d.baseUnitY = temp.baseUnitY;
  d.font = font;
  d.templateId = t.id;
  d.templateName = t.name;
  d.modal = modal;
  if (QWidget* qw = w->widget) qw->setFont(gdi_bridge::FontOf(font));
  // A top-level dialog of an owner (modal or not) is placed over it: at
  // the template's position in the owner's client area, or centred when
  // the template says so or gives no position.
  QWidget* ownerWidget = parent && !(style & WS_CHILD) ? WidgetOf(GetAncestor(parent, GA_ROOT)) : nullptr;
  // A modeless dialog without an owner, or a child dialog, keeps the position it was created with
  // unless the template asks for centring.
  if ((t.style & DS_CENTER) || modal || ownerWidget) {
    RECT r;
    GetWindowRect(dialog, &r);
    RECT area;
    if (ownerWidget) {
      // QWidget::geometry() leaves out the window frame, so this is the owner's client area in
      // screen coordinates.
      QRect g = ownerWidget->geometry();
      area = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    } else {
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    // In an area from 100 to 900, a dialog 300 wide starts at 100 + (800 - 300) / 2 = 350.
    int x = area.left + ((area.right - area.left) - (r.right - r.left)) / 2;
    int y = area.top + ((area.bottom - area.top) - (r.bottom - r.top)) / 2;
    if (!(t.style & DS_CENTER) && (t.x || t.y)) {
      // The template's position counts from the owner, or from the screen origin without one. The
      // call below moves negative results to 0, so the caption stays reachable.
      x = (ownerWidget ? area.left : 0) + frame.x();
      y = (ownerWidget ? area.top : 0) + frame.y();
    }
    SetWindowPos(dialog, nullptr, std::max(0, x), std::max(0, y), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  for (const DialogItemTemplate& item : t.items) {
    QRect r = ToPixels(d, item.x, item.y, item.cx, item.cy);
    std::string cls = item.className;
    if (cls == "COMBOBOX") {
      // The template gives the height with the list dropped down.
    }
    HWND control = CreateWindowExA(item.exStyle, cls.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   r.x(), r.y(), r.width(), r.height(), dialog,
                                   reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
    // A control that cannot be created is left out and the dialog goes on without it.
    if (!control) continue;
    // The controls share the dialog's font handle, which must therefore outlive them.
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // The last default push button of the template is the default one;
    // the others keep the style (and look) the template gives them.
    if (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) d.defaultId = item.id;
  }
  w = FindWindowData(dialog);
  // Installed only now, so the dialog procedure is not called for messages from the creation of
  // the window and its controls. Until this line they go to DialogDefault.
  w->dialog->proc = proc;
  MeasureDialogOwnerDrawItems(dialog);
  HWND focus = FirstTabItem(dialog);
  // Called directly, so the plain return value arrives here. TRUE asks for the default focus;
  // FALSE means the procedure has set its own. The first tab stop is looked up again because the
  // procedure may have disabled or hidden controls.
  if (proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), initParam) && FindWindowData(dialog)) {
    if (HWND first = FirstTabItem(dialog)) SetFocus(first);
  }
  // WM_INITDIALOG may have destroyed the dialog, and the caller must not get a dead handle.
  if (!FindWindowData(dialog)) return nullptr;
  // A modal dialog is left hidden for RunModal, which disables the owner before showing it.
  if ((t.style & WS_VISIBLE) && !modal) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

void RunModalLoop(HWND dialog, const std::function<bool()>& ended) {
  MSG msg;
  while (!ended()) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      // WM_QUIT ends the run and goes on to the outer loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // IsDialogMessageA dispatches what it accepts, so going on from here would deliver the message
    // twice.
    if (dialog && IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace user_internal

using namespace user_internal;

namespace {

INT_PTR RunModal(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc, LPARAM init) {
  if (!t || !proc) return -1;
  if (!OnGuiThreadNow()) {
    // A dialog asked for on a worker runs on the GUI thread.
    return OnGuiThread([&] { return RunModal(instance, t, parent, proc, init); });
  }
  HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
  // Created before the dialog, so that it records the focus before the dialog can take it. Its
  // destructor also covers the early return below.
  ModalOwnerScope ownerScope(owner);
  HWND dialog = CreateDialogFromTemplate(instance, *t, owner, proc, init, true);
  if (!dialog) return -1;
  Window* w = FindWindowData(dialog);
  // The procedure may call EndDialog within WM_INITDIALOG. The dialog is then neither shown nor
  // run, and its result is returned straight away.
  if (w && !w->dialog->ended) {
    ownerScope.Disable();
    ShowWindow(dialog, SW_SHOWNORMAL);
    ModalContext context;
    context.window = dialog;
    context.kind = ModalKind::kDialog;
    context.templateId = t->id;
    context.templateName = t->name;
    context.caption = t->caption;
    // When the responder returns false, the dialog is cancelled as if by its cancel button. If the
    // procedure ignores that, EndDialog is forced, because the loop below would otherwise wait for
    // input.
    if (!InvokeModalResponder(context) && FindWindowData(dialog) && !FindWindowData(dialog)->dialog->ended) {
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      if (Window* again = FindWindowData(dialog))
        if (!again->dialog->ended) EndDialog(dialog, IDCANCEL);
    }
    RunModalLoop(dialog, [dialog] {
      Window* d = FindWindowData(dialog);
      return !d || d->dialog->ended;
    });
  }
  // Stays -1 when the dialog was destroyed without leaving a result to read.
  INT_PTR result = -1;
  if (Window* d = FindWindowData(dialog)) result = d->dialog->result;
  // The owner is enabled before the dialog goes, so that activation can return to it. Activation
  // and focus follow once the dialog is destroyed.
  ownerScope.Restore();
  DestroyWindow(dialog);
  ownerScope.Reactivate();
  return result;
}

}  // namespace

ModalOwnerScope::ModalOwnerScope(HWND owner) : owner_(owner ? GetAncestor(owner, GA_ROOT) : nullptr) {
  // Without an owner the active window is only remembered for Reactivate. It is not disabled.
  if (!owner_) previous_ = GetActiveWindow();
  HWND root = owner_ ? owner_ : previous_;
  HWND focus = GetFocus();
  // The focus is kept only when it lies in the window that will be activated again.
  if (root && focus && (focus == root || IsChild(root, focus))) focus_ = focus;
}

ModalOwnerScope::~ModalOwnerScope() { Restore(); }

void ModalOwnerScope::Disable() {
  // An owner already disabled, say by an outer modal run, is left unmarked. Restore then does not
  // enable it while that run still goes on.
  if (disabled_ || !owner_ || !IsWindowEnabled(owner_)) return;
  EnableWindow(owner_, FALSE);
  disabled_ = true;
}

void ModalOwnerScope::Restore() {
  if (!disabled_) return;
  // Cleared first, which makes the later call from the destructor do nothing.
  disabled_ = false;
  if (IsWindow(owner_)) EnableWindow(owner_, TRUE);
}

void ModalOwnerScope::Reactivate() {
  HWND root = owner_;
  if (!root) {
    // Only when the run left nothing active; a disabled window (the owner
    // of a run still going on) is not taken.
    if (GetActiveWindow() || !previous_ || !IsWindow(previous_) || !IsWindowEnabled(previous_)) return;
    root = previous_;
  }
  if (!IsWindow(root) || !IsWindowVisible(root)) return;
  SetActiveWindow(root);
  // Set after the activation, which may itself move the focus.
  if (focus_ && IsWindow(focus_) && IsWindowEnabled(focus_)) SetFocus(focus_);
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  // A null template is handled in RunModal, which returns -1.
  return RunModal(instance, FindDialogTemplate(instance, name), parent, proc, init);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc,
                                LPARAM init) {
  return RunModal(instance, t, parent, proc, init);
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND parent, DLGPROC proc, LPARAM init) {
  return CreateDialogIndirectParamA(instance, FindDialogTemplate(instance, name), parent, proc, init);
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DialogTemplate* t, HWND parent, DLGPROC proc,
                                LPARAM init) {
  if (!t || !proc) return nullptr;
  return OnGuiThread([&] { return CreateDialogFromTemplate(instance, *t, parent, proc, init, false); });
}

// This only marks and hides the dialog. RunModal reads the result and destroys the window, while a
// modeless dialog remains until someone destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = FindWindowData(dialog);
  if (!w || !w->dialog) return FALSE;
  w->dialog->result = result;
  w->dialog->ended = true;
  // A modal loop notices the flag on its next message.
  ShowWindow(dialog, SW_HIDE);
  // Wakes a loop that is blocked in GetMessageA, so that it tests the flag even without further
  // input.
  PostMessageA(dialog, WM_NULL, 0, 0);
  return TRUE;
}

BOOL GetDialogResult(HWND dialog, INT_PTR* result) {
  Window* w = FindWindowData(dialog);
  // FALSE while the dialog is still running, so a result of 0 can be told from none.
  if (!w || !w->dialog || !w->dialog->ended) return FALSE;
  if (result) *result = w->dialog->result;
  return TRUE;
}

int GetDialogTemplateId(HWND dialog) {
  Window* w = FindWindowData(dialog);
  return (w && w->dialog) ? w->dialog->templateId : 0;
}

// Skips the dialog procedure, so a procedure that passes a message on here is not called again for
// it.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(dialog);
  if (!w) return 0;
  if (!w->dialog) w->dialog = std::make_unique<DialogData>();
  return DialogDefault(dialog, w, message, wParam, lParam);
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  Window* w = FindWindowData(dialog);
  if (!w || !w->dialog || !rect) return FALSE;
  // Each edge is converted and rounded separately. With base units 6 and 13, the point 4,8 becomes
  // 6,13.
  rect->left = MulDiv(rect->left, w->dialog->baseUnitX, 4);
  rect->right = MulDiv(rect->right, w->dialog->baseUnitX, 4);
  rect->top = MulDiv(rect->top, w->dialog->baseUnitY, 8);
  rect->bottom = MulDiv(rect->bottom, w->dialog->baseUnitY, 8);
  return TRUE;
}

LONG GetDialogBaseUnits() {
  int x, y;
  BaseUnits(nullptr, &x, &y);
  return MAKELONG(x, y);
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* w = FindWindowData(dialog);
  if (!w) return nullptr;
  std::vector<HWND> stops;
  for (HWND c : w->children)
    if ((GetWindowLongPtrA(c, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c))
      stops.push_back(c);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is no tab stop, or one nested deeper than the direct children, starts from the
  // first stop, or from the last when going backwards.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  size_t i = static_cast<size_t>(it - stops.begin());
  size_t n = stops.size();
  // Adding n before subtracting keeps the unsigned index from wrapping below zero: from stop 0 of
  // 3, backwards gives (0 + 3 - 1) % 3 = 2.
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  Window* w = FindWindowData(dialog);
  if (!w) return nullptr;
  const auto& list = w->children;
  auto it = std::find(list.begin(), list.end(), control);
  if (it == list.end()) return nullptr;
  size_t i = static_cast<size_t>(it - list.begin());
  // A group starts at the nearest control at or before this one with WS_GROUP and ends just before
  // the next such control. Without any, all the children form one group.
  size_t first = i;
  while (first > 0 && !(GetWindowLongPtrA(list[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < list.size() && !(GetWindowLongPtrA(list[last], GWL_STYLE) & WS_GROUP)) ++last;
  size_t n = last - first;
  for (size_t step = 1; step < n; ++step) {
    // For a group of three starting at index 2, going back from its first control gives 2 + (0 + 3
    // - 1) % 3 = 4, its last.
    size_t j = previous ? first + (i - first + n - step) % n : first + (i - first + step) % n;
    if (IsWindowVisible(list[j]) && IsWindowEnabled(list[j])) return list[j];
  }
  // No other member can take the focus, so the control itself is returned.
  return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog) return FALSE;
  // FALSE leaves the message to the caller, which must translate and dispatch it.
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  // Tab and arrow keys move within the innermost dialog (a property page).
  HWND inner = dialog;
  // The walk starts at the parent, and the first window with dialog data wins. Default button and
  // cancel still belong to the outer dialog.
  for (HWND h = msg->hwnd ? GetParent(msg->hwnd) : nullptr; h && h != dialog; h = GetParent(h)) {
    Window* hw = FindWindowData(h);
    if (hw && hw->dialog) {
      inner = h;
      break;
    }
  }
  if (msg->message == WM_KEYDOWN &&
      (msg->wParam == VK_APPS || (msg->wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0))) {
    // The context-menu key and Shift+F10.
    HWND target = msg->hwnd ? msg->hwnd : dialog;
    SendMessageA(target, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(target), static_cast<LPARAM>(static_cast<DWORD>(-1)));
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN) {
    // The control is asked with the key and the message, so it can claim some keys and not others.
    // A claimed key leaves the switch and is dispatched as usual.
    LRESULT code = msg->hwnd ? SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) break;
        if (HWND next = GetNextDlgTabItem(inner, msg->hwnd, GetKeyState(VK_SHIFT) < 0)) {
          SetFocus(next);
          if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(next, EM_SETSEL, 0, -1);
        }
        return TRUE;
      case VK_RETURN: {
        if (code & DLGC_WANTALLKEYS) break;
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          // Enter on a focused push button clicks it: the command goes to
          // the dialog that holds the button (a property page inside a
          // sheet), whose id it is.
          if (IsWindowEnabled(msg->hwnd))
            SendMessageA(inner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(msg->hwnd), BN_CLICKED),
                         reinterpret_cast<LPARAM>(msg->hwnd));
          return TRUE;
        }
        LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
        // Without a valid default id, Enter stands for IDOK. The command is sent even when no such
        // button exists, but a disabled button swallows the key.
        int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        HWND button = GetDlgItem(dialog, id);
        if (!button || IsWindowEnabled(button))
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return TRUE;
      }
      case VK_ESCAPE: {
        if (code & DLGC_WANTALLKEYS) break;
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
          SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return TRUE;
      }
      case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) break;
        // Left and up go backwards, right and down forwards. A radio button reached this way is
        // also clicked, so the choice follows the focus.
        if (HWND next = GetNextDlgGroupItem(inner, msg->hwnd, msg->wParam == VK_LEFT || msg->wParam == VK_UP)) {
          SetFocus(next);
          if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageA(next, BM_CLICK, 0, 0);
        }
        return TRUE;
    }
  }
  // Space and control characters are left out, so space can still press a focused button.
  if ((msg->message == WM_SYSCHAR || msg->message == WM_CHAR) && msg->wParam > ' ') {
    // Alt+x, or x alone when the focused control takes no characters (a
    // button, a check box): the control with that mnemonic.
    const bool plain = msg->message == WM_CHAR;
    // With Alt the code stays 0, so the mnemonic is looked for even when the focused control takes
    // characters.
    const LRESULT code =
        plain && msg->hwnd ? SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    const char key = static_cast<char>(msg->wParam);
    if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) &&
        (RunMnemonic(inner, key) || (inner != dialog && RunMnemonic(dialog, key))))
      return TRUE;
  }
  if (msg->message == WM_CHAR && (msg->wParam == '\r' || msg->wParam == 0x1B || msg->wParam == '\t')) {
    LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    // These characters belong to keys with a dialog meaning, so they are dropped unless the
    // control asks for them.
    if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) return TRUE;
  }
  // From here on the message is delivered, and TRUE tells the caller not to dispatch it again.
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

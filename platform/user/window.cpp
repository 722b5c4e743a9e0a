// Window creation and destruction, window classes, and the window's own
// data (text, styles, ids, subclassing).
#include <QApplication>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <unistd.h>

#include "platform/user/hosted_widget.h"
#include "platform/user/internal.h"

namespace user_internal {
namespace {

// Keeps a table of windows and window classes behind the HWND calls and backs each window with a
// Qt widget. CreateWindowExA finds the class, stores a Window record in the shared State, makes
// the widget and then sends WM_NCCREATE and WM_CREATE through CallProcedure. DestroyWindow takes
// the window, its owned windows and its children apart again on the GUI thread. The other window
// calls mostly start from FindWindowData and read or change that record. Class and registered
// message names go through UpperName first, so they match in any case, and an integer name such as
// 42 becomes "#42".
std::string UpperName(LPCSTR name) {
  if (!name) return {};
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string s = name;
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Used for a class without a widget factory, or when the factory returns null. Frame flags go only
// on windows without WS_CHILD, because a window flag would turn a Qt child into a top-level
// window.
QWidget* MakeGenericWidget(HWND handle, const CREATESTRUCTA& cs, QWidget* parentWidget) {
  auto* w = new Hosted<QWidget>(parentWidget);
  w->hwnd = handle;
  if (!(cs.style & WS_CHILD)) w->setWindowFlags(FrameFlags(static_cast<DWORD>(cs.style)));
  return w;
}

void DestroyRecursive(HWND handle);

}  // namespace

// The class stays owned by state.classes, so the pointer holds only as long as the class stays in
// that table.
WindowClass* FindClass(LPCSTR name) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto it = state.classes.find(UpperName(name));
  return it == state.classes.end() ? nullptr : it->second.get();
}

// Marks the class as standard, which lets RegisterClassA replace it and makes UnregisterClassA
// refuse to remove it. It takes no lock itself.
WindowClass* AddClass(State& state, const std::string& name, WNDPROC proc,
                      std::function<QWidget*(HWND, const CREATESTRUCTA&)> make) {
  auto cls = std::make_unique<WindowClass>();
  cls->name = UpperName(name.c_str());
  cls->proc = proc;
  cls->makeWidget = std::move(make);
  cls->standard = true;
  cls->style = CS_DBLCLKS;
  WindowClass* raw = cls.get();
  state.classes[cls->name] = std::move(cls);
  return raw;
}

// Calls the procedure the record holds now, so a subclass set through GWLP_WNDPROC gets the next
// message. The result is 0 without a procedure, which CreateWindowExA takes as a refused
// WM_NCCREATE.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = FindWindowData(window);
  if (!w || !w->proc) return 0;
  WNDPROC proc = w->proc;
  return proc(window, message, wParam, lParam);
}

namespace {

// WM_DESTROY reaches a window while its children still exist, so its handler can read the controls
// one last time; WM_NCDESTROY follows once they are gone.
void DestroyRecursive(HWND handle) {
  Window* w = FindWindowData(handle);
  if (!w || w->destroying) return;
  w->destroying = false;
  State& state = GetState();
  // Owned top-level windows go first.
  std::vector<HWND> owned;
  {
    // The owned handles are collected first, because each recursive call erases from state.windows
    // and would upset a loop over it.
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (auto& [h, other] : state.windows)
      if (other->owner == handle) owned.push_back(h);
  }
  for (HWND h : owned) DestroyRecursive(h);
  if (state.capture == handle) state.capture = nullptr;
  if (QWidget* qw = w->widget) qw->hide();
  CallProcedure(handle, WM_DESTROY, 0, 0);
  ForgetScrollBars(handle);
  // The WM_DESTROY handler is program code and may have changed the windows, so the record is
  // looked up afresh.
  w = FindWindowData(handle);
  if (!w) return;
  // Works on a copy, since each child removes itself from its parent's list while it is destroyed.
  std::vector<HWND> children = w->children;
  for (HWND c : children) DestroyRecursive(c);
  CallProcedure(handle, WM_NCDESTROY, 0, 0);
  KillTimersOf(handle);
  {
    // Messages still queued for the window go with it.
    ThreadQueue& queue = GuiQueue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    auto& p = queue.posted;
    p.erase(std::remove_if(p.begin(), p.end(), [&](const MSG& m) { return m.hwnd == handle; }), p.end());
  }
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto it = state.windows.find(handle);
  if (it == state.windows.end()) return;
  // The record leaves the map but lives on in this pointer, so lookups of the handle already fail
  // while the rest is taken apart.
  std::unique_ptr<Window> gone = std::move(it->second);
  state.windows.erase(it);
  if (gone->parent) {
    if (Window* p = FindWindowData(gone->parent)) {
      auto& list = p->children;
      list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    }
  }
  if (QWidget* qw = gone->widget) {
    // The widget can outlive the record until Qt deletes it, so its link to the handle is cut
    // here.
    qw->setProperty("vorlan.hwnd", QVariant());
    // Only the top of the destroyed tree is deleted; Qt deletes its children.
    if (!gone->parent || !FindWindowData(gone->parent) || !qw->parentWidget())
      qw->deleteLater();
  }
  if (gone->dialog && gone->dialog->font) DeleteObject(gone->dialog->font);
  gone->control.reset();
  gone->children.clear();
  gone->text.clear();
  gone->destroying = true;
  // The emptied record is kept rather than freed, because callers further up the stack may still
  // hold a pointer to it.
  state.destroyed.push_back(std::move(gone));
}

}  // namespace
}  // namespace user_internal

using namespace user_internal;

// Fails with 0 when the program has already registered the name in any case; a standard class of
// that name is replaced instead.
ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  std::string name = UpperName(wc->lpszClassName);
  auto it = state.classes.find(name);
  if (it != state.classes.end() && !it->second->standard) return 0;  // already registered
  auto cls = std::make_unique<WindowClass>();
  cls->name = name;
  cls->proc = wc->lpfnWndProc;
  cls->style = wc->style;
  cls->windowExtra = wc->cbWndExtra;
  cls->instance = wc->hInstance;
  cls->icon = wc->hIcon;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  state.classes[name] = std::move(cls);
  // Built from the number of classes after the insertion: with 12 in the table it is 0xC00C. The
  // mask keeps it between 0xC000 and 0xFFFF, so it can't be mistaken for the 0 of a failure.
  return static_cast<ATOM>(0xC000 + (state.classes.size() & 0x3FFF));
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  auto it = state.classes.find(UpperName(className));
  if (it == state.classes.end() || it->second->standard) return FALSE;
  // Each window keeps a plain pointer to its class, so a class in use must stay.
  for (auto& [h, w] : state.windows)
    if (w->windowClass == it->second.get()) return FALSE;
  state.classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA out) {
  WindowClass* cls = FindClass(className);
  if (!cls || !out) return FALSE;
  // Clearing first leaves the fields not filled below, such as the menu name, at null.
  std::memset(out, 0, sizeof(*out));
  out->style = cls->style;
  out->lpfnWndProc = cls->proc;
  out->cbWndExtra = cls->windowExtra;
  out->hInstance = cls->instance;
  out->hIcon = cls->icon;
  out->hCursor = cls->cursor;
  out->hbrBackground = cls->background;
  // Hands back the caller's own pointer, not a copy, so it lives only as long as the caller's
  // string.
  out->lpszClassName = className;
  return TRUE;
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
  Window* w = FindWindowData(window);
  if (!w || !buffer || size <= 0) return 0;
  const std::string& name = w->windowClass->name;
  // Leaves room for the terminator: a size of 4 on "BUTTON" gives "BUT" and returns 3.
  int n = std::min<int>(size - 1, static_cast<int>(name.size()));
  std::memcpy(buffer, name.data(), static_cast<size_t>(n));
  buffer[n] = 0;
  return n;
}

// Must run on the GUI thread, since it makes a widget; a call from another thread is repeated
// there. The record is registered before the widget is made, and the widget exists before the
// procedure gets its first message.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menuOrId,
                     HINSTANCE instance, LPVOID param) {
  EnsureApplication();
  if (!OnGuiThreadNow()) {
    std::string cls = IS_INTRESOURCE(className) ? std::string() : std::string(className ? className : "");
    std::string name = windowName ? windowName : "";
    // Keeps a null name apart from an empty one, so lpszName in the CREATESTRUCTA is the same on
    // either thread.
    bool hasName = windowName != nullptr;
    return OnGuiThread([&] {
      return CreateWindowExA(exStyle, IS_INTRESOURCE(className) ? className : cls.c_str(),
                             hasName ? name.c_str() : nullptr, style, x, y, width, height, parent,
                             menuOrId, instance, param);
    });
  }
  WindowClass* cls = FindClass(className);
  if (!cls) return nullptr;
  State& state = GetState();
  Window* parentData = nullptr;
  if (parent) {
    parentData = FindWindowData(parent);
    if (!parentData) return nullptr;
  }
  // A child needs a living parent; other windows may do without one.
  if ((style & WS_CHILD) && !parentData) return nullptr;

  auto data = std::make_unique<Window>();
  HWND handle;
  {
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    handle = reinterpret_cast<HWND>(state.nextHandle);
    state.nextHandle += 4;
  }
  data->handle = handle;
  data->windowClass = cls;
  data->proc = cls->proc;
  data->style = style;
  data->exStyle = exStyle;
  data->instance = instance;
  data->text = windowName ? windowName : "";
  // The extra bytes are held in slots of 8, with one to spare: 0 bytes give 1 slot, 12 give 2 and
  // 16 give 3. A negative count is treated as 0.
  data->extra.assign(static_cast<size_t>(std::max(0, cls->windowExtra) / 8 + 1), 0);
  if (style & WS_CHILD) {
    data->parent = parent;
    // For a child the menu argument carries the control id, which GetDlgItem searches for.
    data->id = reinterpret_cast<LONG_PTR>(menuOrId);
  } else if (parent) {
    // Ownership is between top-level windows, so a control passed as the parent is replaced by the
    // window it sits in.
    data->owner = GetAncestor(parent, GA_ROOT);
  }
  // Defaults are settled before the CREATESTRUCTA is filled, so the procedure sees real numbers
  // and not CW_USEDEFAULT.
  if (x == CW_USEDEFAULT) x = (style & WS_CHILD) ? 0 : 100;
  if (y == CW_USEDEFAULT) y = (style & WS_CHILD) ? 0 : 100;
  if (width == CW_USEDEFAULT) width = 400;
  if (height == CW_USEDEFAULT) height = 300;

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  // An owned window is a Qt window of its own, linked to its owner's when
  // shown: as a Qt child it would be disabled with its owner.
  QWidget* parentWidget = (style & WS_CHILD) ? parentData->widget.data() : nullptr;
  {
    // Registered this early so that the widget factory and the window procedure can already find
    // the window by its handle.
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.windows[handle] = std::move(data);
  }
  Window* w = FindWindowData(handle);
  QWidget* widget = nullptr;
  if (cls->makeWidget) {
    widget = cls->makeWidget(handle, cs);
    // A factory gets no parent widget as an argument, so a child it left elsewhere is moved under
    // its parent here.
    if (widget && parentWidget && widget->parentWidget() != parentWidget && (style & WS_CHILD))
      widget->setParent(parentWidget);
  } else {
    widget = MakeGenericWidget(handle, cs, parentWidget);
    // AttachScrollBars gets only the handle, so the record must know its widget by now.
    w->widget = widget;
    AttachScrollBars(handle, style);
  }
  if (!widget) widget = MakeGenericWidget(handle, cs, parentWidget);
  widget->setProperty("vorlan.hwnd", QVariant::fromValue(reinterpret_cast<quintptr>(handle)));
  w->widget = widget;
  SetWindowGeometry(handle, widget, QRect(x, y, std::max(0, width), std::max(0, height)));
  if (!(style & WS_CHILD)) widget->setWindowTitle(ToQString(w->text));
  // Only a child is disabled in Qt. A disabled top-level window keeps just the style bit, which is
  // also where GetWindowLongPtrA reads it.
  if ((style & WS_DISABLED) && (style & WS_CHILD)) widget->setEnabled(false);
  // Qt shows a child with its parent unless the child was hidden explicitly;
  // a window without WS_VISIBLE stays hidden until ShowWindow shows it.
  if (!(style & WS_VISIBLE)) widget->hide();
  widget->setFont(FontOfWindow(parent));
  WatchWidget(widget, handle);
  if (parentData) {
    // The factory may have run other code since the first lookup, so the parent is looked up
    // again. The child joins the list before WM_NCCREATE, so its procedure can already be found
    // among its siblings.
    Window* p = FindWindowData(parent);
    if (p && (style & WS_CHILD)) p->children.push_back(handle);
  }

  // The procedure can veto the window by returning 0 here or -1 from WM_CREATE; the half-made
  // window is then destroyed like any other, with WM_DESTROY and WM_NCDESTROY.
  if (!CallProcedure(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (CallProcedure(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // The procedure may have destroyed its own window during WM_CREATE.
  if (!FindWindowData(handle)) return nullptr;
  // Shown only after WM_CREATE, so controls made there are in place when the window appears.
  if (style & WS_VISIBLE) {
    LinkToOwner(handle);
    if (QWidget* qw = WidgetOf(handle)) qw->show();
  }
  return handle;
}

BOOL DestroyWindow(HWND window) {
  if (!FindWindowData(window)) return FALSE;
  return OnGuiThread([&]() -> BOOL {
    DestroyRecursive(window);
    return TRUE;
  });
}

BOOL IsWindow(HWND window) { return FindWindowData(window) != nullptr; }

HWND GetParent(HWND window) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;  // Win32: the owner of a popup window
}

// Climbs the parent links, so a grandchild counts too. Owner links don't, and a window is not its
// own child.
BOOL IsChild(HWND parent, HWND window) {
  for (Window* w = FindWindowData(window); w && (w->style & WS_CHILD); w = FindWindowData(w->parent))
    if (w->parent == parent) return TRUE;
  return FALSE;
}

// GA_PARENT gives null for a top-level window, in line with GetDesktopWindow returning null.
// GA_ROOT climbs parents only; GA_ROOTOWNER goes on from there along the owners.
HWND GetAncestor(HWND window, UINT flags) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return (w->style & WS_CHILD) ? w->parent : nullptr;
  HWND h = window;
  while (w && (w->style & WS_CHILD) && w->parent) {
    h = w->parent;
    w = FindWindowData(h);
  }
  if (flags == GA_ROOTOWNER) {
    while (w && w->owner) {
      h = w->owner;
      w = FindWindowData(h);
    }
  }
  return h;
}

// Returns the previous parent or owner. Null can mean a failure or simply that there was none.
HWND SetParent(HWND child, HWND newParent) {
  return OnGuiThread([&]() -> HWND {
    Window* w = FindWindowData(child);
    Window* p = newParent ? FindWindowData(newParent) : nullptr;
    if (!w || (newParent && !p)) return nullptr;
    HWND old = GetParent(child);
    if (Window* op = (w->style & WS_CHILD) ? FindWindowData(w->parent) : nullptr) {
      auto& list = op->children;
      list.erase(std::remove(list.begin(), list.end(), child), list.end());
    }
    QWidget* qw = w->widget;
    if (p && (w->style & WS_CHILD)) {
      w->parent = newParent;
      // The child goes to the end of its new siblings, which is the order GetWindow walks.
      p->children.push_back(child);
      if (qw) {
        // Qt hides a widget it reparents; the child keeps its visibility.
        bool visible = !qw->isHidden();
        qw->setParent(p->widget);
        if (visible) qw->show();
      }
    } else {
      w->owner = newParent;
    }
    return old;
  });
}

// Siblings are ordered as they were added to the parent's list. Top-level windows have no such
// list, so the GW_HWND commands give null for them.
HWND GetWindow(HWND window, UINT command) {
  Window* w = FindWindowData(window);
  if (!w) return nullptr;
  if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (command == GW_OWNER) return w->owner;
  Window* p = (w->style & WS_CHILD) ? FindWindowData(w->parent) : nullptr;
  if (!p) return nullptr;
  const auto& list = p->children;
  auto it = std::find(list.begin(), list.end(), window);
  if (it == list.end()) return nullptr;
  switch (command) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return (it + 1 == list.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetTopWindow(HWND window) { return window ? GetWindow(window, GW_CHILD) : nullptr; }

HWND GetDesktopWindow() { return nullptr; }

// Searches direct children only; of several with the same id, the one added first wins.
HWND GetDlgItem(HWND dialog, int id) {
  Window* w = FindWindowData(dialog);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    Window* cw = FindWindowData(c);
    if (cw && static_cast<int>(cw->id) == id) return c;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND window) {
  Window* w = FindWindowData(window);
  // A window without WS_CHILD has no control id, so it answers 0.
  return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Terminated up front, so the caller reads an empty string if the window doesn't exist.
  buffer[0] = 0;
  return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                                       reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND window) {
  return static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (!IsWindow(window)) return FALSE;
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                        : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  HWND item = GetDlgItem(dialog, id);
  return item ? static_cast<UINT>(GetWindowTextA(item, buffer, size)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextA(item, text) : FALSE;
}

// Accepts blanks, an optional minus sign if isSigned, digits and blanks again. Anything else, or a
// number out of range, returns 0 with *translated FALSE, which is how a caller tells it from a
// real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buffer[64];
  // A length of 0 can mean an empty control or a missing one. Only the missing one returns here;
  // empty text fails at the digit test below.
  if (!GetDlgItemTextA(dialog, id, buffer, sizeof buffer) && !GetDlgItem(dialog, id)) return 0;
  const char* p = buffer;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (isSigned && *p == '-') negative = true, ++p;
  if (*p < '0' || *p > '9') return 0;
  uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    // Checking after each digit stops long input before 64 bits can overflow. The signed limit is
    // one above the largest int, because "-2147483648" is valid; the positive 2147483648 is turned
    // away after the loop.
    if (value > (isSigned ? 0x80000000ull : 0xFFFFFFFFull)) return 0;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  if (isSigned && !negative && value > 0x7FFFFFFFull) return 0;
  if (translated) *translated = TRUE;
  return negative ? static_cast<UINT>(-static_cast<int64_t>(value)) : static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // 0xFFFFFFFF is written as "-1" when signed and as "4294967295" otherwise.
  std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  return SetDlgItemTextA(dialog, id, text.c_str());
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0);
  // The result says whether the button exists, not what state it had.
  return GetDlgItem(dialog, id) != nullptr;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// Ids missing from the range are skipped, and a checkId outside it leaves the whole group
// unchecked.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id)
    if (GetDlgItem(dialog, id))
      SendDlgItemMessageA(dialog, id, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(window));
    case GWLP_ID: return w->id;
    case GWLP_USERDATA: return w->userData;
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWL_STYLE: {
      // Visibility and the disabled state can change in Qt after creation, so both bits are
      // rebuilt here instead of taken from the stored style.
      DWORD style = w->style & ~(WS_VISIBLE | WS_DISABLED);
      if (QWidget* qw = w->widget) {
        if (!qw->isHidden()) style |= WS_VISIBLE;
        // WA_ForceDisabled is set when the child itself was disabled; isEnabled() would also be
        // false for a child whose parent is disabled.
        if ((w->style & WS_CHILD) ? qw->testAttribute(Qt::WA_ForceDisabled) : (w->style & WS_DISABLED) != 0)
          style |= WS_DISABLED;
      }
      return static_cast<LONG_PTR>(style);
    }
  }
  // Dialog slots come before the extra data, since their small non-negative indexes would also fit
  // there.
  if (w->dialog) {
    if (index == DWLP_MSGRESULT) return w->dialog->msgResult;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dialog->proc);
    if (index == DWLP_USER) return w->dialog->user;
  }
  // The index counts bytes and each slot holds 8, so 8 reads the second slot and 12 reads the same
  // one.
  if (index >= 0 && static_cast<size_t>(index / 8) < w->extra.size()) return w->extra[static_cast<size_t>(index / 8)];
  return 0;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
  Window* w = FindWindowData(window);
  if (!w) return 0;
  // Read before any change, so the caller gets the value GetWindowLongPtrA would have reported,
  // with live style bits.
  LONG_PTR old = GetWindowLongPtrA(window, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); return old;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWLP_ID: w->id = value; return old;
    case GWLP_USERDATA: w->userData = value; return old;
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); return old;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); return old;
    case GWL_STYLE: {
      DWORD style = static_cast<DWORD>(value);
      w->style = style;
      if (QWidget* qw = w->widget) {
        OnGuiThread([&] {
          qw->setVisible((style & WS_VISIBLE) != 0);
          if (style & WS_CHILD) qw->setEnabled((style & WS_DISABLED) == 0);
        });
      }
      StyleChanged(window);
      return old;
    }
  }
  if (w->dialog) {
    if (index == DWLP_MSGRESULT) { w->dialog->msgResult = value; return old; }
    if (index == DWLP_DLGPROC) { w->dialog->proc = reinterpret_cast<DLGPROC>(value); return old; }
    if (index == DWLP_USER) { w->dialog->user = value; return old; }
  }
  if (index >= 0 && static_cast<size_t>(index / 8) < w->extra.size())
    w->extra[static_cast<size_t>(index / 8)] = value;
  return old;
}

// Calls the given procedure directly, whatever the window's current one is, so a subclass can pass
// messages on to the procedure it replaced.
LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(window, message, wParam, lParam) : 0;
}

// The same name in any case gets the same id again, so separate parts of the program can agree on
// a message by its name.
UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name || !*name) return 0;
  State& state = GetState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  std::string key = UpperName(name);
  auto it = state.registeredMessages.find(key);
  if (it != state.registeredMessages.end()) return it->second;
  UINT id = state.nextRegistered++;
  state.registeredMessages[key] = id;
  return id;
}

// The process id is written even for an unknown handle; only the returned thread id tells whether
// the window exists.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId) {
  if (processId) *processId = static_cast<DWORD>(getpid());
  return IsWindow(window) ? GetState().guiThread : 0;
}

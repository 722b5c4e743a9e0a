// Real-display test helpers: the test display, calls onto the GUI thread,
// and XTest input on a connection of the user thread's own.
#include "tests/support/x_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>

namespace vorlan_test {
namespace {

// Connects the GUI thread, which owns the windows, with a user thread that sends X input and reads
// the screen. Work for the GUI thread travels as a message to one helper window, so it runs only
// while that thread handles messages. UseTestDisplay comes first: it sets the DISPLAY that later
// connections open and creates the helper. UserSession then runs the script, and two flags let the
// GUI thread keep serving calls until the script's thread is finished.
constexpr UINT kRunMessage = WM_USER + 0x7E1;
HWND g_runner = nullptr;

LRESULT CALLBACK RunnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is the address of the sender's own function object, not a copy. It stays valid because
  // the sender waits in SendMessageA until this returns.
  if (message == kRunMessage) {
    (*reinterpret_cast<const std::function<void()>*>(lParam))();
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

const char* DisplayVariable() {
  // Only the exact value "wm" selects the display with a window manager; unset or anything else
  // selects the bare one.
  const char* kind = getenv("VORLAN_TEST_DISPLAY_KIND");
  return kind && std::strcmp(kind, "wm") == 0 ? "VORLAN_TEST_DISPLAY_WM" : "VORLAN_TEST_DISPLAY";
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

bool TestDisplayRequired() {
  const char* s = getenv("VORLAN_TEST_SERVICES");
  return s && *s == '1';
}

// Goes by the configured display kind and does not ask the X server, so it also answers before a
// connection exists.
bool DisplayHasWindowManager() { return std::strcmp(DisplayVariable(), "VORLAN_TEST_DISPLAY_WM") == 0; }

std::string UseTestDisplay() {
  const char* variable = DisplayVariable();
  const char* display = getenv(variable);
  if (!display || !*display)
    return std::string("no test X display: ") + variable + " is not set (scripts/test starts one)";
  // Xlib wants this before any other call when several threads use it.
  static const Status threads = XInitThreads();
  (void)threads;
  // A trial connection turns an unreachable server into a message for the caller, before the
  // environment is changed or a window made.
  Display* probe = XOpenDisplay(display);
  if (!probe) return std::string("the test X display ") + display + " does not answer";
  XCloseDisplay(probe);
  setenv("DISPLAY", display, 1);
  // The test main sets "offscreen" when the variable is unset; the final 1 overwrites that value.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // The helper is made once per process and belongs to the thread of the first successful call.
  // Later calls reuse it, so they must come from the same GUI thread.
  if (!g_runner) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RunnerProc;
    wc.lpszClassName = "VorlanTestRunner";
    RegisterClassA(&wc);
    g_runner = CreateWindowExA(0, "VorlanTestRunner", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                               nullptr);
  }
  return g_runner ? "" : "cannot make the GUI-thread helper window";
}

void RunOnGuiThread(const std::function<void()>& work) {
  SendMessageA(g_runner, kRunMessage, 0, reinterpret_cast<LPARAM>(&work));
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is tested before the clock, so even a timeout of 0 gives one check, and a
    // change during the last pause still counts. The timeout does not interrupt a round trip that
    // is itself blocked.
    if (OnGuiThread([&] { return condition(); })) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    Pause(20);
  }
}

HWND WaitForActiveWindow(const std::string& caption, int timeoutMs) {
  HWND found = nullptr;
  WaitFor([&] {
    HWND active = GetActiveWindow();
    // The whole caption must match. TextOf holds at most 511 characters, so a longer caption
    // cannot be matched here.
    if (active && IsWindowVisible(active) && TextOf(active) == caption) found = active;
    return found != nullptr;
  }, timeoutMs);
  return found;
}

HWND FocusedWindow() {
  return OnGuiThread([] { return GetFocus(); });
}

std::string TextOf(HWND window) {
  char buffer[512] = "";
  GetWindowTextA(window, buffer, sizeof buffer);
  return buffer;
}

RECT ScreenRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// Keeps Xlib's types and its many macros out of the header that tests include.
struct XUser::Impl {
  Display* display = nullptr;
};

XUser::XUser() : impl_(std::make_unique<Impl>()) {
  // DISPLAY is read at this moment, so UseTestDisplay must have run. A failed open leaves null;
  // callers check Connected first, because the input and screen methods use the pointer unchecked.
  impl_->display = XOpenDisplay(getenv("DISPLAY"));
}

XUser::~XUser() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XUser::Connected() const { return impl_->display != nullptr; }

void XUser::MoveTo(int x, int y) {
  Display* d = impl_->display;
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  // XSync returns once the server has processed the motion; the pause then gives the program time
  // to react to it.
  XSync(d, False);
  Pause(30);
}

void XUser::Click(int x, int y, int button) {
  Display* d = impl_->display;
  MoveTo(x, y);
  // Press and release are synced separately with a pause between them, so the program can handle
  // the press before the release arrives.
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), True, CurrentTime);
  XSync(d, False);
  Pause(20);
  XTestFakeButtonEvent(d, static_cast<unsigned>(button), False, CurrentTime);
  XSync(d, False);
  Pause(60);
}

void XUser::ClickWindow(HWND window, int dx, int dy, int button) {
  RECT r = OnGuiThread([&] { return ScreenRectOf(window); });
  // Each axis falls back to the centre on its own. With left 100 and right 300, dx -1 gives 200
  // and dx 5 gives 105.
  int x = dx < 0 ? (r.left + r.right) / 2 : r.left + dx;
  int y = dy < 0 ? (r.top + r.bottom) / 2 : r.top + dy;
  Click(x, y, button);
}

namespace {

KeySym ModifierSym(const std::string& name) {
  if (name == "shift") return XK_Shift_L;
  if (name == "ctrl") return XK_Control_L;
  if (name == "alt") return XK_Alt_L;
  return NoSymbol;
}

void PressKeycode(Display* d, KeyCode code, bool down) {
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  XSync(d, False);
  Pause(15);
}

}  // namespace

void XUser::Key(const std::string& combo) {
  Display* d = impl_->display;
  std::vector<KeyCode> modifiers;
  std::string rest = combo;
  // Peels modifiers off the front: "ctrl+shift+Tab" leaves "Tab" with two modifiers. An unknown
  // prefix stays in rest, so the key lookup fails and is reported. The plus key itself is written
  // "plus", as in "ctrl+plus".
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;) {
    KeySym m = ModifierSym(rest.substr(0, plus));
    if (m == NoSymbol) break;
    modifiers.push_back(XKeysymToKeycode(d, m));
    rest = rest.substr(plus + 1);
  }
  KeySym sym = XStringToKeysym(rest.c_str());
  // A keycode names a physical key, not its shift level: "A" and "a" press the same key, so a
  // capital needs "shift+a".
  KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
  if (!code) {
    ADD_FAILURE() << "no key for " << combo;
    return;
  }
  // Nothing is pressed until the key is known, so the failure return above leaves no modifier held
  // down. The releases run in reverse order.
  for (KeyCode m : modifiers) PressKeycode(d, m, true);
  PressKeycode(d, code, true);
  PressKeycode(d, code, false);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) PressKeycode(d, *it, false);
  Pause(40);
}

void XUser::Type(const std::string& text) {
  Display* d = impl_->display;
  for (char c : text) {
    char name[2] = {c, 0};
    KeySym sym = NoSymbol;
    // XStringToKeysym knows letters and digits by their own character but punctuation by name,
    // hence this table. A character outside both is reported as a failure and skipped, and the
    // rest of the text is still typed.
    switch (c) {
      case ' ': sym = XK_space; break;
      case '.': sym = XK_period; break;
      case ',': sym = XK_comma; break;
      case '-': sym = XK_minus; break;
      case '/': sym = XK_slash; break;
      case '=': sym = XK_equal; break;
      case ';': sym = XK_semicolon; break;
      case ':': sym = XK_colon; break;
      case '(': sym = XK_parenleft; break;
      case ')': sym = XK_parenright; break;
      case '+': sym = XK_plus; break;
      case '*': sym = XK_asterisk; break;
      case '_': sym = XK_underscore; break;
      default: sym = XStringToKeysym(name);
    }
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) {
      ADD_FAILURE() << "no key for '" << c << "'";
      continue;
    }
    // Compares with the key's unshifted symbol: 'a' matches and needs no shift, while 'A' finds
    // 'a' there and does. This follows the server's keyboard layout instead of assuming one.
    bool shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
    if (shift) PressKeycode(d, shiftCode, true);
    PressKeycode(d, code, true);
    PressKeycode(d, code, false);
    if (shift) PressKeycode(d, shiftCode, false);
  }
  Pause(40);
}

Pixels XUser::Grab(int x, int y, int width, int height) {
  Display* d = impl_->display;
  Pixels out;
  // The rectangle must lie within the screen; otherwise the server reports an error, which by
  // default ends the process. A null image gives an empty Pixels with width 0.
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      out.rgb[static_cast<size_t>(row * width + col)] = static_cast<uint32_t>(XGetPixel(image, col, row) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

Pixels XUser::GrabSettled(const RECT& area) {
  auto grab = [&] { return Grab(area.left, area.top, area.right - area.left, area.bottom - area.top); };
  Pixels last = grab();
  // Up to 200 rounds of 25 ms, about 5 seconds plus the grabs. An area that keeps changing, such
  // as an animation, yields the last picture rather than a failure.
  for (int i = 0; i < 200; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Pixels now = grab();
    if (now.rgb == last.rgb) return now;
    last = now;
  }
  return last;
}

Pixels XUser::GrabChangedFrom(const RECT& area, const Pixels& before) {
  for (int i = 0; i < 400; ++i) {
    Pixels now = Grab(area.left, area.top, area.right - area.left, area.bottom - area.top);
    // The first difference may be a half-painted window, so the result is taken only after the
    // area has settled.
    if (now.rgb != before.rgb) return GrabSettled(area);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return before;
}

namespace {

std::string NameOf(Display* d, Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string name;
  // Only a property of type UTF8_STRING yields data; a window without one has an empty name. The
  // length counts 32-bit units, so 1024 allows 4096 bytes.
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    name.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return name;
}

Window FindByName(Display* d, Window top, const std::string& title) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, top, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  // Searches depth first, testing a window before its descendants, and stops at the first match.
  // An unmapped window cannot match itself, but its children are still visited. Each level frees
  // its own child list.
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && NameOf(d, children[i]) == title)
      found = children[i];
    if (!found) found = FindByName(d, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool XUser::WindowOf(const std::string& title, RECT* rect) {
  Display* d = impl_->display;
  Window w = FindByName(d, DefaultRootWindow(d), title);
  XWindowAttributes a;
  if (!w || !XGetWindowAttributes(d, w, &a)) return false;
  int x = 0, y = 0;
  Window child;
  // Under a window manager a.x and a.y are relative to the frame, so the origin is translated to
  // the root. A window at (4, 24) in a frame at (100, 100) gives (104, 124).
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  *rect = {x, y, x + a.width, y + a.height};
  return true;
}

bool XUser::FrameOf(const std::string& title, RECT* frame) {
  Display* d = impl_->display;
  Window w = FindByName(d, DefaultRootWindow(d), title);
  if (!w) return false;
  // The frame is the ancestor just below the root.
  Window root = DefaultRootWindow(d), current = w;
  // Climbs parent by parent, since a window manager may nest several windows between the frame and
  // the client.
  for (;;) {
    Window r, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, current, &r, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) break;
    current = parent;
  }
  // A window directly below the root has no frame around it. Otherwise current is a child of the
  // root, so its attributes are already screen coordinates and need no translation.
  if (current == w) return false;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, current, &a)) return false;
  *frame = {a.x, a.y, a.x + a.width, a.y + a.height};
  return true;
}

std::vector<std::string> XUser::AllowedActions(const std::string& title) {
  Display* d = impl_->display;
  std::vector<std::string> names;
  Window w = FindByName(d, DefaultRootWindow(d), title);
  if (!w) return names;
  Atom property = XInternAtom(d, "_NET_WM_ALLOWED_ACTIONS", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) != Success ||
      !data)
    return names;
  // Xlib delivers 32-bit property items as C longs, 8 bytes each on 64-bit Linux. Atom has that
  // same size, so the array can be read directly; uint32_t would misread it.
  auto* atoms = reinterpret_cast<Atom*>(data);
  for (unsigned long i = 0; i < count; ++i) {
    if (char* name = XGetAtomName(d, atoms[i])) {
      names.push_back(name);
      XFree(name);
    }
  }
  XFree(data);
  return names;
}

long XUser::MotifDecorations(const std::string& title) {
  Display* d = impl_->display;
  Window w = FindByName(d, DefaultRootWindow(d), title);
  if (!w) return -1;
  Atom property = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long decorations = -1;
  if (XGetWindowProperty(d, w, property, 0, 5, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success && data) {
    auto* values = reinterpret_cast<long*>(data);  // flags, functions, decorations, ...
    // Bit 2 of the flags says whether the decorations field counts. Flags 2 with decorations 0
    // returns 0, a request for no decorations; flags 1 returns -1, no request at all.
    if (count >= 3 && (values[0] & 2)) decorations = values[2];
    XFree(data);
  }
  return decorations;
}

std::string XUser::ClipboardText() {
  Display* d = impl_->display;
  // The selection owner needs a window to send its answer to. This one is never mapped, so it does
  // not disturb focus or the screen.
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom target = XInternAtom(d, "VORLAN_TEST_CLIP", False);
  XConvertSelection(d, clipboard, utf8, target, w, CurrentTime);
  XFlush(d);
  std::string text;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Polls instead of blocking in XNextEvent, so an owner that never answers costs 10 seconds and
  // gives an empty text.
  while (std::chrono::steady_clock::now() < end) {
    XEvent event;
    if (XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
      // None means the conversion was refused or nobody owns the clipboard.
      if (event.xselection.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, target, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success && data) {
          text.assign(reinterpret_cast<char*>(data), count);
          XFree(data);
        }
      }
      break;
    }
    Pause(10);
  }
  XDestroyWindow(d, w);
  XSync(d, False);
  return text;
}

// Covers a test that returns early on a failed assertion: destroying a std::thread that is still
// joinable would terminate the process.
UserSession::~UserSession() { Finish(); }

namespace {
// g_finishing tells the user thread that the GUI thread has reached Finish; g_done tells the GUI
// thread that no more calls will come. Both are shared by the whole process, so only one session
// may run at a time.
std::atomic<bool> g_finishing{false};
std::atomic<bool> g_done{false};
}  // namespace

void UserSession::Run(std::function<void(XUser&)> script) {
  g_finishing = false;
  g_done = false;
  thread_ = std::thread([script = std::move(script)] {
    {
      // The inner block closes the user's X connection before the wait for Finish begins.
      XUser user;
      if (!user.Connected()) ADD_FAILURE() << "the user cannot reach the test display";
      else script(user);
    }
    // A run the script left open is ended, so that a failing test
    // reports instead of hanging.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!g_finishing) {
      // Reaching Finish means the GUI thread has left its modal runs. If that takes over 5 seconds
      // after the script, the current modal window is ended with IDABORT, then another each
      // second, which unwinds nested dialogs one by one.
      if (std::chrono::steady_clock::now() > end) {
        OnGuiThread([] {
          if (HWND open = CurrentModalWindow()) EndDialog(open, IDABORT);
        });
        end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
      Pause(20);
    }
    g_done = true;
  });
}

void UserSession::Finish() {
  // Nothing to wait for when Run was never called or Finish already joined, so the destructor may
  // follow an explicit Finish.
  if (!thread_.joinable()) return;
  g_finishing = true;
  // The script may still call onto this thread while it ends.
  while (!g_done) {
    MSG msg;
    // Peeking lets calls sent by the user thread run here, while PM_NOREMOVE leaves posted
    // messages queued. Joining straight away could deadlock, with the script waiting for this
    // thread and this thread waiting for the script.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    Pause(5);
  }
  thread_.join();
}

std::vector<unsigned long> ScreenCursorImage() {
  std::vector<unsigned long> image;
  Display* d = XOpenDisplay(getenv("DISPLAY"));
  if (!d) return image;
  int event = 0, error = 0;
  if (XFixesQueryExtension(d, &event, &error)) {
    if (XFixesCursorImage* cursor = XFixesGetCursorImage(d)) {
      image.push_back(cursor->width);
      image.push_back(cursor->height);
      // XFixes stores each pixel in an unsigned long, matching the vector's element type. A 24 by
      // 24 cursor gives 2 + 576 = 578 values.
      image.insert(image.end(), cursor->pixels,
                   cursor->pixels + static_cast<size_t>(cursor->width) * cursor->height);
      XFree(cursor);
    }
  }
  XCloseDisplay(d);
  return image;
}

HWND WaitForActiveCaptionPrefix(const std::string& prefix, int timeoutMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        HWND active = GetActiveWindow();
        HWND focus = GetFocus();
        // rfind with position 0 can match only at the start, so "Save" accepts "Save As" but not
        // "Auto Save". Focus on the top-level window itself does not count; it must be on a child.
        if (active && focus && IsChild(active, focus) && TextOf(active).rfind(prefix, 0) == 0) found = active;
        return found != nullptr;
      },
      timeoutMs);
  return found;
}

}  // namespace vorlan_test

// The layer's window class for objects of the class layer, and the map of
// windows to their objects.
#include "platform/owl/window_host.h"

#include <unordered_map>

#include "platform/owl/scroller.h"

namespace {

struct Binding {
  TWindowProcedure* procedure;
  TWindow* object;
};

// The windows with objects and those of the layer's class with their
// procedures. Made with the first window and freed with the last, so that
// nothing of them outlives the windows (the layer may be unloaded with the
// library that loaded it, and its statics with it).
struct Registry {
  std::unordered_map<HWND, TWindow*> objects;
  std::unordered_map<HWND, TWindowProcedure*> procedures;
};
Registry* g_registry = nullptr;

Registry& Windows() {
  if (!g_registry) g_registry = new Registry();
  return *g_registry;
}

void FreeRegistryWhenEmpty() {
  if (g_registry && g_registry->objects.empty() && g_registry->procedures.empty()) {
    delete g_registry;
    g_registry = nullptr;
  }
}

void Forget(HWND window) {
  if (!g_registry) return;
  g_registry->objects.erase(window);
  g_registry->procedures.erase(window);
  FreeRegistryWhenEmpty();
}

TWindowProcedure* ProcedureOf(HWND window) {
  if (!g_registry) return nullptr;
  auto it = g_registry->procedures.find(window);
  return it == g_registry->procedures.end() ? nullptr : it->second;
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* binding = static_cast<Binding*>(cs->lpCreateParams);
    if (binding) {
      binding->object->HWindow = window;
      Windows().objects[window] = binding->object;
      Windows().procedures[window] = binding->procedure;
    }
  }
  TWindowProcedure* procedure = ProcedureOf(window);
  if (!procedure) return DefWindowProcA(window, message, wParam, lParam);
  LRESULT result = procedure->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    if (TWindow* object = WindowObjectOf(window)) object->HWindow = nullptr;
    Forget(window);
  }
  return result;
}

constexpr const char* kHostClass = "OwlWindow";

// The class's procedure lives in this library, so the class goes with it:
// a library loaded again registers it anew instead of finding a procedure
// that is no longer mapped.
struct HostClassRegistration {
  bool registered = false;
  ~HostClassRegistration() {
    if (registered) ::UnregisterClassA(kHostClass, nullptr);
  }
};
HostClassRegistration g_hostClass;

const char* HostClass() {
  if (!g_hostClass.registered) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = HostProcedure;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kHostClass;
    g_hostClass.registered = RegisterClassA(&wc) != 0;
  }
  return kHostClass;
}

}  // namespace

TWindow* WindowObjectOf(HWND window) {
  if (!g_registry) return nullptr;
  auto it = g_registry->objects.find(window);
  return it == g_registry->objects.end() ? nullptr : it->second;
}

void RegisterWindowObject(HWND window, TWindow* object) {
  if (window) Windows().objects[window] = object;
}

void UnregisterWindowObject(HWND window) {
  if (!g_registry) return;
  g_registry->objects.erase(window);
  FreeRegistryWhenEmpty();
}

LRESULT TWindowProcedure::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (self_.DispatchResponse(message, wParam, lParam)) return 0;
  return DefaultProcessing(message, wParam, lParam);
}

LRESULT TWindowProcedure::DefaultProcessing(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = self_.GetHandle();
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (self_.Scroller && !lParam) {
        // The thumb is the unsigned 16-bit high word.
        int thumb = HIWORD(wParam);
        if (message == WM_HSCROLL) self_.Scroller->HScroll(LOWORD(wParam), thumb);
        else self_.Scroller->VScroll(LOWORD(wParam), thumb);
        return 0;
      }
      break;
    case WM_COMMAND: {
      HWND child = reinterpret_cast<HWND>(lParam);
      if (child) {
        TWindow* object = WindowObjectOf(child);
        if (object && object != &self_ && object->DispatchResponse(message, wParam, lParam)) return 0;
      }
      // Commands of gadgets and children go on to the parent (the frame).
      HWND parent = ::GetParent(window);
      if (parent && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        return ::SendMessageA(parent, message, wParam, lParam);
      return 0;
    }
    case WM_CLOSE:
      ::DestroyWindow(window);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wParam, lParam);
}

bool TWindowProcedure::CreateHostedWindow(const char* title, const TWindowAttr& attr, HWND parent) {
  if (self_.IsWindow()) return true;
  Binding binding{this, &self_};
  HWND window = ::CreateWindowExA(attr.ExStyle, HostClass(), title ? title : "", attr.Style, attr.X, attr.Y, attr.W,
                                  attr.H, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(attr.Id)), nullptr,
                                  &binding);
  self_.HWindow = window;
  return window != nullptr;
}

void TWindowProcedure::DestroyHostedWindow() {
  HWND window = self_.GetHandle();
  if (window && ::IsWindow(window)) ::DestroyWindow(window);
  self_.HWindow = nullptr;
}

THostedWindow::THostedWindow(TWindow* parent, const char* title, TModule* module)
    : TWindow(parent, module), TWindowProcedure(static_cast<TWindow&>(*this)) {
  if (title) Title = title;
}

THostedWindow::~THostedWindow() { DestroyHostedWindow(); }

bool THostedWindow::Create() {
  HWND parent = Parent ? Parent->GetHandle() : nullptr;
  if (!CreateHostedWindow(Title.c_str(), Attr, parent)) return false;
  SetupWindow();
  return true;
}

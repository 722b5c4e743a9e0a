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

std::unordered_map<HWND, TWindow*>& Objects() {
  static auto* map = new std::unordered_map<HWND, TWindow*>();
  return *map;
}

std::unordered_map<HWND, TWindowProcedure*>& Procedures() {
  static auto* map = new std::unordered_map<HWND, TWindowProcedure*>();
  return *map;
}

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* binding = static_cast<Binding*>(cs->lpCreateParams);
    if (binding) {
      binding->object->HWindow = window;
      Objects()[window] = binding->object;
      Procedures()[window] = binding->procedure;
    }
  }
  auto it = Procedures().find(window);
  if (it == Procedures().end()) return DefWindowProcA(window, message, wParam, lParam);
  TWindowProcedure* procedure = it->second;
  LRESULT result = procedure->WindowProc(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    auto object = Objects().find(window);
    if (object != Objects().end()) {
      object->second->HWindow = nullptr;
      Objects().erase(object);
    }
    Procedures().erase(window);
  }
  return result;
}

const char* HostClass() {
  static const char* name = [] {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = HostProcedure;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "OwlWindow";
    RegisterClassA(&wc);
    return "OwlWindow";
  }();
  return name;
}

}  // namespace

TWindow* WindowObjectOf(HWND window) {
  auto it = Objects().find(window);
  return it == Objects().end() ? nullptr : it->second;
}

void RegisterWindowObject(HWND window, TWindow* object) {
  if (window) Objects()[window] = object;
}

void UnregisterWindowObject(HWND window) { Objects().erase(window); }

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

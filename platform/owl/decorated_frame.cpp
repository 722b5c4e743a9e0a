// The decorated frame: layout of decorations and client, and its modal run.
#include "platform/owl/decorated_frame.h"

TDecoratedFrame::TDecoratedFrame(TWindow* parent, const char* title, THostedWindow* client, TModule* module)
    : TFrameWindow(parent, title, nullptr, module), TWindowProcedure(static_cast<TWindow&>(*this)), client_(client) {
  // These are only stored defaults; Create reads Attr, so a caller can change them until then.
  Attr.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  Attr.W = 640;
  Attr.H = 480;
}

TDecoratedFrame::~TDecoratedFrame() {
  // The window goes first, while the decoration objects attached to it still exist.
  DestroyHostedWindow();
  for (auto& [decoration, location] : decorations_) delete decoration;
  // The client is not ours and may outlive the frame.
  if (client_ && client_->Parent == this) client_->Parent = nullptr;
}

// The destructor deletes each decoration, so it must come from new and be inserted once. Before
// the frame has a window it is only recorded, and Create makes it later.
void TDecoratedFrame::Insert(TGadgetWindow& decoration, TLocation location) {
  decoration.Parent = this;
  decorations_.push_back({&decoration, location});
  if (GetHandle()) {
    decoration.Create();
    Layout();
  }
}

bool TDecoratedFrame::Create() {
  HWND owner = Parent ? Parent->GetHandle() : nullptr;
  if (!CreateHostedWindow(Title.c_str(), Attr, owner)) return false;
  for (auto& [decoration, location] : decorations_) decoration->Create();
  if (client_) {
    client_->Parent = this;
    client_->Create();
  }
  SetupWindow();
  // Runs last, when the decorations and the client have their windows; Layout skips those without
  // a handle.
  Layout();
  return true;
}

void TDecoratedFrame::Layout() {
  if (!GetHandle()) return;
  RECT client{};
  GetClientRect(client);
  int top = client.top, bottom = client.bottom;
  // Insertion order decides the stacking: top decorations grow downwards, the others upwards from
  // the bottom edge. In a client area 480 high, a bar of 30 and a status line of 20 leave the
  // client window at y 30 with height 430.
  for (auto& [decoration, location] : decorations_) {
    if (!decoration->GetHandle()) continue;
    int height = decoration->DesiredHeight();
    if (location == Top) {
      decoration->SetWindowPos(nullptr, 0, top, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
      top += height;
    } else {
      bottom -= height;
      decoration->SetWindowPos(nullptr, 0, bottom, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (client_ && client_->GetHandle())
    client_->SetWindowPos(nullptr, 0, top, client.right, std::max(0, bottom - top), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TDecoratedFrame::SetHintText(const char* hint) {
  for (auto& [decoration, location] : decorations_)
    if (auto* bar = dynamic_cast<TMessageBar*>(decoration); bar && location == Bottom) bar->SetHintText(hint);
}

bool TDecoratedFrame::PreProcessMsg(MSG&) { return false; }

LRESULT TDecoratedFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) {
    Layout();
    return 0;
  }
  // The frame passes the focus on, so keyboard input reaches the client window.
  if (message == WM_SETFOCUS && client_ && client_->GetHandle()) {
    ::SetFocus(*client_);
    return 0;
  }
  return TWindowProcedure::WindowProc(message, wParam, lParam);
}

int TDecoratedFrame::Execute() {
  HWND owner = Parent && Parent->GetHandle() ? ::GetAncestor(Parent->GetHandle(), GA_ROOT) : nullptr;
  ModalOwnerScope ownerScope(owner);
  if (!Create()) return -1;
  // The owner is disabled only after Create succeeded, so the early return above leaves it usable.
  ownerScope.Disable();
  ModalContext context;
  context.window = GetHandle();
  context.kind = ModalKind::kWindow;
  context.caption = Title;
  // When the responder returns false, the window is destroyed here and the loop below never
  // starts.
  if (!InvokeModalResponder(context) && IsWindow()) ::DestroyWindow(GetHandle());
  MSG msg;
  // Tested before each message, so a handler that destroys the window ends the run without a quit
  // message.
  while (IsWindow()) {
    if (!::GetMessageA(&msg, nullptr, 0, 0)) {
      // WM_QUIT ends the run and goes on to the outer loop.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (PreProcessMsg(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  // After WM_QUIT the window may still exist, so it is taken down here before the owner gets its
  // input back.
  DestroyHostedWindow();
  ownerScope.Restore();
  ownerScope.Reactivate();
  return 0;
}

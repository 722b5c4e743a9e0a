// TModule, TApplication, TWindow and the control classes.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/owl/owl.h"
#include "platform/owl/scroller.h"

namespace {

// Neither pointer owns its object. The application registers itself on construction, and the
// latest one made wins.
TModule* g_library_module = nullptr;
TApplication* g_application = nullptr;

}  // namespace

TModule::TModule(const char* name, HINSTANCE instance)
    : name_(name ? name : ""), instance_(instance) {}

int TModule::LoadString(UINT id, char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  // Leaves an empty string in the buffer if the resource does not exist.
  buffer[0] = '\0';
  return ::LoadStringA(instance_, id, buffer, size);
}

std::string TModule::LoadString(UINT id) const {
  // Text beyond 4095 characters is cut off.
  std::vector<char> buffer(4096);
  int length = LoadString(id, buffer.data(), static_cast<int>(buffer.size()));
  return length > 0 ? std::string(buffer.data(), static_cast<size_t>(length)) : std::string();
}

TModule* GetLibraryModule() { return g_library_module; }
void SetLibraryModule(TModule* module) { g_library_module = module; }

TApplication::TApplication(const char* name, HINSTANCE instance) : TModule(name, instance) {
  g_application = this;
}

TApplication::~TApplication() {
  // A newer application that has registered since stays registered.
  if (g_application == this) g_application = nullptr;
}

// Hands back the previous window without deleting it.
TWindow* TApplication::SetMainWindow(TWindow* window) {
  TWindow* previous = mainWindow_;
  mainWindow_ = window;
  return previous;
}

TApplication* GetApplicationObject() { return g_application; }

TWindow::TWindow(HWND handle, TModule* module) : HWindow(handle), Module(module) {}

// Records the parent but does not join its child list; TControl does that itself.
TWindow::TWindow(TWindow* parent, TModule* module) : Parent(parent), Module(module) {}

// Children are detached, not deleted: their Parent is cleared so that their own destructors do not
// reach into this object later. Leaving the parent's list keeps it free of dangling pointers.
TWindow::~TWindow() {
  delete Scroller;
  for (TWindow* child : children_) child->Parent = nullptr;
  if (Parent) Parent->RemoveChild(this);
}

void TWindow::RemoveChild(TWindow* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void TWindow::SetupWindow() {
  for (TWindow* child : children_) child->SetupWindow();
}

std::string TWindow::GetWindowText() const {
  int length = GetWindowTextLength();
  if (length <= 0) return "";
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  int got = GetWindowText(buffer.data(), length + 1);
  // Uses the count actually copied, since the text may have become shorter after its length was
  // asked.
  return std::string(buffer.data(), static_cast<size_t>(std::max(got, 0)));
}

// The title is kept even without a window; TDialog applies it in SetupWindow.
void TWindow::SetCaption(const char* caption) {
  Title = caption ? caption : "";
  if (HWindow) ::SetWindowTextA(HWindow, Title.c_str());
}

void TWindow::Destroy(int) {
  // The handle may be stale, for instance when the system destroyed the window along with its
  // parent.
  if (HWindow && ::IsWindow(HWindow)) ::DestroyWindow(HWindow);
  HWindow = nullptr;
}

bool TWindow::DispatchResponse(UINT, WPARAM, LPARAM) { return false; }

// Walks the table up to the entry with a null handler and runs only the first match. For
// WM_COMMAND the control id must match too, and a notifyCode of 0xFFFFFFFF accepts any
// notification. The result says that a handler ran, not what it did.
bool TWindow::DispatchFromTable(const TResponseTableEntry* entries, UINT message, WPARAM wParam,
                                LPARAM lParam) {
  for (const TResponseTableEntry* entry = entries; entry->handler; ++entry) {
    if (entry->message != message) continue;
    if (message == WM_COMMAND) {
      if (entry->id != LOWORD(wParam)) continue;
      if (entry->notifyCode != 0xFFFFFFFFu && entry->notifyCode != HIWORD(wParam)) continue;
    }
    entry->handler(this, wParam, lParam);
    return true;
  }
  return false;
}

// Binds at once if the parent's window exists; otherwise the parent's SetupWindow does it later.
TControl::TControl(TWindow* parent, int resourceId, TModule* module)
    : TWindow(parent, module), id_(resourceId) {
  if (parent) {
    parent->AddChild(this);
    if (parent->HWindow) Bind();
  }
}

TControl::~TControl() = default;

void TControl::Bind() {
  if (Parent && Parent->HWindow) HWindow = ::GetDlgItem(Parent->HWindow, id_);
}

void TControl::SetupWindow() {
  Bind();
  TWindow::SetupWindow();
}

TEdit::~TEdit() { delete validator_; }

void TEdit::SetupWindow() {
  TStatic::SetupWindow();
  // A TextLimit of 21 passes 20 on. This follows the base call because that binds the edit's
  // window handle.
  if (TextLimit > 0) LimitText(static_cast<int>(TextLimit) - 1);
}

// Takes ownership of the validator. Setting the same one again keeps it alive, and null removes
// the check.
void TEdit::SetValidator(TValidator* validator) {
  if (validator_ != validator) delete validator_;
  validator_ = validator;
}

// Without a validator any text is valid.
bool TEdit::IsValid(bool reportError) {
  if (!validator_) return true;
  std::string text = GetWindowText();
  if (validator_->IsValid(text.c_str())) return true;
  if (reportError) validator_->Error(this);
  return false;
}

// Changes only the state bits in mask, so a state of 0 clears them. Index -1 applies the change to
// all items.
bool TListWindow::SetItemState(int index, UINT state, UINT mask) {
  LVITEMA item{};
  item.stateMask = mask;
  item.state = state;
  return SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item)) != 0;
}

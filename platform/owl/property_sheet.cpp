// TPropertySheet and TPropertyPage over PropertySheetA: the sheet hands the
// layer one page handle per page object and binds its window through the
// header's callback (or the first page made, whichever comes first); the
// pages' dialog procedure turns PSN_* notifications into the virtuals.
#include "platform/owl/property_sheet.h"

#include <algorithm>

namespace {

// The sheet whose PropertySheetA call is starting on this thread.
thread_local TPropertySheet* g_starting = nullptr;

}  // namespace

TPropertyPage::TPropertyPage(TPropertySheet* sheet, TResId resId, const char* title,
                             TModule* module)
    : TDialog(sheet, resId, module),
      sheet_(sheet),
      template_(resId),
      pageTitle_(title ? title : ""),
      hasTitle_(title != nullptr) {
  // A named template is copied, so the page does not depend on the caller's string, and template_
  // goes null to tell CreatePageHandle to use the copy. A numeric id stays in template_ as an
  // integer pointer.
  if (resId.IsString()) {
    templateName_ = static_cast<LPCSTR>(resId);
    template_ = nullptr;
  }
}

TPropertyPage::~TPropertyPage() = default;

void TPropertyPage::CancelToClose() {
  // A page can have its window before the sheet is bound, so its parent window serves as the
  // fallback. With neither window the call does nothing.
  HWND sheet = sheet_ && sheet_->HWindow ? sheet_->HWindow : (HWindow ? ::GetParent(HWindow) : nullptr);
  if (sheet) ::SendMessageA(sheet, PSM_CANCELTOCLOSE, 0, 0);
}

HPROPSHEETPAGE TPropertyPage::CreatePageHandle() {
  PROPSHEETPAGEA description{};
  description.dwSize = sizeof description;
  description.dwFlags = hasTitle_ ? PSP_USETITLE : PSP_DEFAULT;
  description.hInstance = Module ? Module->GetHandle() : nullptr;
  description.pszTemplate = template_ ? template_ : templateName_.c_str();
  description.pszTitle = hasTitle_ ? pageTitle_.c_str() : nullptr;
  description.pfnDlgProc = PageProcedure;
  // The object travels in lParam to WM_INITDIALOG, where PageProcedure ties it to the window.
  description.lParam = reinterpret_cast<LPARAM>(this);
  return ::CreatePropertySheetPageA(&description);
}

INT_PTR CALLBACK TPropertyPage::PageProcedure(HWND page, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
  // The first message that names the object: lParam is the page description made in
  // CreatePageHandle. Messages before it find no user data and return FALSE below.
  if (message == WM_INITDIALOG) {
    auto* description = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
    auto* self = reinterpret_cast<TPropertyPage*>(description->lParam);
    ::SetWindowLongPtrA(page, GWLP_USERDATA, description->lParam);
    self->HWindow = page;
    // The first page may be made before SheetCallback runs. Binding its parent here, ahead of the
    // page's SetupWindow, lets that override already use the sheet's window, for instance through
    // AddPage.
    if (self->sheet_ && !self->sheet_->HWindow) self->sheet_->Attach(::GetParent(page));
    self->SetupWindow();
    return TRUE;
  }
  auto* self = reinterpret_cast<TPropertyPage*>(::GetWindowLongPtrA(page, GWLP_USERDATA));
  if (!self || self->HWindow != page) return FALSE;
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    LRESULT result = 0;
    bool handled = true;
    switch (header->code) {
      case PSN_SETACTIVE: result = self->SetActive(); break;
      // The sense flips here: KillActive returns true to let the page go, while the notification
      // wants TRUE to hold it.
      case PSN_KILLACTIVE: result = self->KillActive() ? FALSE : TRUE; break;
      case PSN_APPLY: result = self->Apply(); break;
      case PSN_RESET: self->Reset(); break;
      case PSN_HELP: self->Help(); break;
      default: handled = false;
    }
    // A dialog procedure's return value only says that the message was handled; the answer itself
    // goes into DWLP_MSGRESULT. Reset and Help leave it 0.
    if (handled) {
      ::SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
      return TRUE;
    }
  }
  if (self->DispatchResponse(message, wParam, lParam)) return TRUE;
  if (message == WM_DESTROY) {
    self->CleanupWindow();
    self->HWindow = nullptr;
    ::SetWindowLongPtrA(page, GWLP_USERDATA, 0);
  }
  return FALSE;
}

TPropertySheet::TPropertySheet(TWindow* parent, const char* title, unsigned startPage,
                               bool isWizard, DWORD flags, TModule* module)
    : TWindow(parent, module), Flags(flags | (isWizard ? PSH_WIZARD : 0)), StartPage(startPage) {
  Title = title ? title : "";
  // Two fallbacks when the base class leaves Module null: the library's module, then the
  // application object. Execute takes the header's instance from it.
  if (!Module) Module = GetLibraryModule();
  if (!Module) Module = GetApplicationObject();
}

TPropertySheet::~TPropertySheet() {
  // Pages go first, while the sheet they point to still exists.
  pages_.clear();
}

void TPropertySheet::AddPage(TPropertyPage* page) {
  if (!page) return;
  // Ownership passes here, so a page must come from new and be added only once.
  pages_.emplace_back(page);
  // Before the sheet runs the page is only stored, and Execute makes its handle. A running sheet
  // needs the handle now.
  if (HWindow) {
    page->handle_ = page->CreatePageHandle();
    ::SendMessageA(HWindow, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page->handle_));
  }
}

void TPropertySheet::RemovePage(TPropertyPage* page) {
  // The search compares pointers, so null or a page of another sheet is left alone and not
  // deleted.
  auto it = std::find_if(pages_.begin(), pages_.end(), [page](const auto& p) { return p.get() == page; });
  if (it == pages_.end()) return;
  // The layer must drop the page before the erase below deletes the object, because PageProcedure
  // still uses it while the page's window is being destroyed.
  if (HWindow && page->handle_)
    ::SendMessageA(HWindow, PSM_REMOVEPAGE, 0, reinterpret_cast<LPARAM>(page->handle_));
  page->handle_ = nullptr;
  pages_.erase(it);
}

TPropertyPage* TPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)].get() : nullptr;
}

bool TPropertySheet::SelectPage(int index) {
  return HWindow && ::SendMessageA(HWindow, PSM_SETCURSEL, static_cast<WPARAM>(index), 0) != 0;
}

void TPropertySheet::SetupWindow() { TWindow::SetupWindow(); }

void TPropertySheet::Attach(HWND window) {
  // The callback and the first page both call this for the same window. Subclassing twice would
  // store SheetProcedure as its own previous procedure, and forwarding would never end.
  if (!window || HWindow == window) return;
  HWindow = window;
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previousProcedure_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SheetProcedure)));
}

int CALLBACK TPropertySheet::SheetCallback(HWND window, UINT message, LPARAM) {
  TPropertySheet* self = g_starting;
  // Other callback messages are ignored. g_starting is cleared on use, so the binding happens once
  // for each start.
  if (message != PSCB_INITIALIZED || !self) return 0;
  g_starting = nullptr;
  self->Attach(window);
  // setUp_ is reset by Execute, so SetupWindow runs once per run and not once per object.
  if (!self->setUp_) {
    self->setUp_ = true;
    self->SetupWindow();
  }
  // A start page beyond the pages given at creation (one that SetupWindow
  // added) is shown now.
  HWND tab = reinterpret_cast<HWND>(::SendMessageA(window, PSM_GETTABCONTROL, 0, 0));
  if (tab) {
    auto count = static_cast<unsigned>(::SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    auto current = static_cast<unsigned>(::SendMessageA(tab, TCM_GETCURSEL, 0, 0));
    // With one page at creation, two added by SetupWindow and StartPage 2, count is 3 and current
    // 0, so page 2 is selected. A current of -1 turns into a huge unsigned value and also differs.
    if (self->StartPage < count && self->StartPage != current) self->SelectPage(static_cast<int>(self->StartPage));
  }
  return 0;
}

LRESULT CALLBACK TPropertySheet::SheetProcedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
  auto* self = reinterpret_cast<TPropertySheet*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || self->HWindow != window) return ::DefWindowProcA(window, message, wParam, lParam);
  // Copied before dispatch, so the final call does not read the object after a handler has run.
  WNDPROC previous = self->previousProcedure_;
  // The last message of the window: IsRunning turns false and the page handles, owned by the
  // layer's sheet, are dropped. The message still goes on to the previous procedure.
  if (message == WM_NCDESTROY) {
    self->HWindow = nullptr;
    for (auto& page : self->pages_) page->handle_ = nullptr;
  } else if (self->DispatchResponse(message, wParam, lParam)) {
    return 0;
  }
  return ::CallWindowProcA(previous, window, message, wParam, lParam);
}

int TPropertySheet::Execute() {
  if (HWindow) return -1;
  std::vector<HPROPSHEETPAGE> handles;
  for (auto& page : pages_) {
    page->handle_ = page->CreatePageHandle();
    handles.push_back(page->handle_);
  }
  PROPSHEETHEADERA header{};
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE would make the layer read page structures instead of the handle array, and
  // PSH_MODELESS would make the call return before the sheet is closed. The callback flag is
  // needed for SheetCallback to be called.
  header.dwFlags = (Flags & ~static_cast<DWORD>(PSH_PROPSHEETPAGE | PSH_MODELESS)) | PSH_USECALLBACK;
  header.hwndParent = Parent ? Parent->HWindow : nullptr;
  header.hInstance = Module ? Module->GetHandle() : nullptr;
  header.pszCaption = Title.c_str();
  header.nPages = static_cast<UINT>(handles.size());
  header.nStartPage = StartPage;
  header.phpage = handles.data();
  header.pfnCallback = SheetCallback;
  // Saved and restored, so a sheet run while another is starting does not lose the outer one's
  // binding.
  TPropertySheet* outer = g_starting;
  g_starting = this;
  setUp_ = false;
  INT_PTR result = ::PropertySheetA(&header);
  g_starting = outer;
  // Cleared here as well, so the sheet can be executed again whichever way the call ended.
  HWindow = nullptr;
  for (auto& page : pages_) {
    page->handle_ = nullptr;
    page->HWindow = nullptr;
  }
  if (result < 0) return -1;
  return result > 0 ? IDOK : IDCANCEL;
}

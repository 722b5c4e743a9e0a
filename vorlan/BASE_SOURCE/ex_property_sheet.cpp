// TExPropertySheet: set-up (centring, no context help, Cancel hidden, the
// extra page) and the reply to the application's activation.
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"

#include <algorithm>

#include "vorlan/BASE_SOURCE/common_utils.h"

// Adjusts a property sheet once its window exists, and restores order when the application is
// activated. HideCancel and ExtraPage are read during set-up, so they must be set before that. The
// page handle is owned by this object until set-up hands it to the sheet.
DEFINE_RESPONSE_TABLE1(TExPropertySheet, TPropertySheet)
  EV_MESSAGE(WM_ACTIVATEAPP, EvActivateApp),
END_RESPONSE_TABLE;

TExPropertySheet::TExPropertySheet(TWindow* parent, const char* title, unsigned startPage,
                                   bool isWizard, DWORD flags, TModule* module)
    : TPropertySheet(parent, title, startPage, isWizard, flags, module),
      HideCancel(false),
      ExtraPage(nullptr) {}

TExPropertySheet::~TExPropertySheet() {
  // A host page the sheet never took.
  if (ExtraPage) ::DestroyPropertySheetPage(ExtraPage);
}

void TExPropertySheet::SetupWindow() {
  TPropertySheet::SetupWindow();
  // A null parent means centring on the screen, not on the owner.
  CenterWindowOnParent(this, nullptr);
  // A sheet larger than the screen keeps its caption on the screen.
  RECT own;
  GetWindowRect(own);
  if (own.left < 0 || own.top < 0)
    SetWindowPos(nullptr, std::max<LONG>(own.left, 0), std::max<LONG>(own.top, 0), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::SetWindowLongPtrA(HWindow, GWL_STYLE, GetStyle() & ~static_cast<LONG_PTR>(DS_CONTEXTHELP));
  ::SetWindowLongPtrA(HWindow, GWL_EXSTYLE,
                      ::GetWindowLongPtrA(HWindow, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CONTEXTHELP));
  // Windows caches the frame, so SWP_FRAMECHANGED is needed for the changed styles to show.
  SetWindowPos(nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (HideCancel) {
    HWND cancel = GetDlgItem(IDCANCEL);
    HWND ok = GetDlgItem(IDOK);
    // Cancel is hidden only if OK exists to take its place.
    if (cancel && ok) {
      RECT place;
      ::GetWindowRect(cancel, &place);
      // A child window is placed in its parent's client coordinates, so the screen position is
      // converted first.
      POINT corner{place.left, place.top};
      ::ScreenToClient(HWindow, &corner);
      ::ShowWindow(cancel, SW_HIDE);
      ::SetWindowPos(ok, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  if (ExtraPage) {
    HPROPSHEETPAGE page = ExtraPage;
    // Cleared before the hand-over so that the destructor won't destroy a page the sheet now owns.
    ExtraPage = nullptr;
    SendMessage(PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page));
  }
}

void TExPropertySheet::EvActivateApp(WPARAM active, LPARAM) {
  if (!active) return;
  // Read before the main window is raised, since raising it can move the focus.
  HWND focus = ::GetFocus();
  if (TApplication* application = GetApplicationObject())
    if (TWindow* main = application->GetMainWindow())
      if (main->HWindow) main->BringWindowToTop();
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
}

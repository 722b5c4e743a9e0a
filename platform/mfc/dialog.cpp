// CDialog: modal runs with the framework's own loop (PreTranslateMessage,
// the test responder) and modeless dialogs.
#include "platform/mfc/data_exchange.h"
#include "platform/mfc/mfc.h"

namespace {

// Ties CDialog objects to native dialog windows. DoModal and Create both hand the object over as
// the creation parameter, and the dialog procedure attaches it on WM_INITDIALOG, so OnInitDialog
// already has a window to fill. UpdateData carries values both ways through DoDataExchange, out to
// the controls at start and back on OK. EndDialog records a result, which DoModal's loop polls for
// and returns after destroying the window.
INT_PTR CALLBACK AfxDlgProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = reinterpret_cast<CDialog*>(lParam);
  if (!dialog) return TRUE;
  dialog->SubclassWindow(window);
  return dialog->OnInitDialog();
}

LPCSTR TemplateName(const CDialog& d) {
  // The numeric ID is packed into a pointer here, so the result is not always a readable string.
  return d.m_lpszTemplateName ? d.m_lpszTemplateName : MAKEINTRESOURCEA(d.m_nIDHelp);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    // The stop test comes after the handler call, so the stop window is still asked. A non-child
    // window ends the walk too, since GetParent would go on to its owner.
    if (h == stop || !(::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

INT_PTR CDialog::DoModal() {
  HINSTANCE instance = AfxGetResourceHandle();
  const DialogTemplate* t = FindDialogTemplate(instance, TemplateName(*this));
  if (!t) return -1;
  CWnd* main = AfxGetMainWnd();
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : (main && main != this ? main->m_hWnd : nullptr);
  // An owner must be a top-level window, so a child given as parent is replaced by its root.
  HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  ModalOwnerScope ownerScope(owner);
  HWND dialog = ::CreateDialogIndirectParamA(instance, t, owner, AfxDlgProc, reinterpret_cast<LPARAM>(this));
  if (!dialog) return -1;
  INT_PTR result = -1;
  // OnInitDialog runs during creation and may already have ended the dialog; it is then never
  // shown.
  if (!::GetDialogResult(dialog, &result)) {
    ownerScope.Disable();
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    ModalContext context;
    context.window = dialog;
    context.kind = ModalKind::kDialog;
    context.templateId = t->id;
    context.templateName = t->name;
    context.caption = t->caption;
    if (!InvokeModalResponder(context) && ::IsWindow(dialog) && !::GetDialogResult(dialog, nullptr)) {
      ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      // An OnCancel override may decline to close, so the result is forced to keep the loop from
      // waiting.
      if (!::GetDialogResult(dialog, nullptr)) ::EndDialog(dialog, IDCANCEL);
    }
    MSG msg;
    while (::IsWindow(dialog) && !::GetDialogResult(dialog, nullptr)) {
      // WM_QUIT is posted again so that the outer message loop ends as well.
      if (!::GetMessageA(&msg, nullptr, 0, 0)) {
        ::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      PumpTranslateAndDispatch(&msg, [dialog](MSG* m) { return WalkPreTranslateTree(dialog, m); });
    }
    ::GetDialogResult(dialog, &result);
    // The owner comes back before the dialog is destroyed, or activation could pass to another
    // program's window.
    ownerScope.Restore();
  }
  ::DestroyWindow(dialog);
  ownerScope.Reactivate();
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDHelp = templateId;
  m_pParentWnd = parent;
  HWND dialog = ::CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(templateId),
                                     parent ? parent->m_hWnd : nullptr, AfxDlgProc, reinterpret_cast<LPARAM>(this));
  return dialog != nullptr;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const AfxDataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // Failed validation leaves the dialog open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

namespace mfc_internal {
bool InUnpumpedWalk();
}  // namespace mfc_internal

// A child dialog (a property page) met in the walk for input that a window
// layer loop delivered: that loop gave the message to IsDialogMessageA of
// its top-level window already, so doing it again here would translate the
// key twice (every typed character twice).
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (mfc_internal::InUnpumpedWalk() && (::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & WS_CHILD)) return FALSE;
  bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
               (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
  return input && ::IsDialogMessageA(m_hWnd, msg);
}


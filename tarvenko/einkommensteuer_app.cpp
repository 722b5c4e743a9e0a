// The application object: one modal dialog.
#include "tarvenko/einkommensteuer_app.h"

#include "tarvenko/einkommensteuer_dlg.h"

// InitInstance runs the whole program inside DoModal; the dialog is a local object, so m_pMainWnd
// is cleared before it goes out of scope.
CEinkommensteuerApp::CEinkommensteuerApp() = default;

BOOL CEinkommensteuerApp::InitInstance() {
  AfxEnableControlContainer();
  Enable3dControls();
  CEinkommensteuerDlg dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

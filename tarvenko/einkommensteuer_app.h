// CEinkommensteuerApp: the calculator's application object. It runs the
// main dialog modally and ends when the dialog closes.
#pragma once

#include "platform/mfc/mfc.h"

class CEinkommensteuerApp : public CWinApp {
 public:
  CEinkommensteuerApp();
  // Runs CEinkommensteuerDlg as the main window; returns FALSE so that the
  // program ends when the dialog closes.
  BOOL InitInstance() override;
};

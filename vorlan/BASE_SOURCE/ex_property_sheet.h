// TExPropertySheet: the property sheet of the library's settings dialogs.
// Centred on the screen, without the context-help button; it can hide its
// Cancel button (OK then takes Cancel's place) and take one extra page, a
// raw page handle of the host's, added after the pages given before it ran.
// UI thread.
#pragma once

#include "platform/owl/property_sheet.h"

class TExPropertySheet : public TPropertySheet {
 public:
  TExPropertySheet(TWindow* parent, const char* title, unsigned startPage = 0,
                   bool isWizard = false, DWORD flags = PSH_DEFAULT, TModule* module = nullptr);
  ~TExPropertySheet() override;

  void SetupWindow() override;
  // WM_ACTIVATEAPP: when the application is activated, the main window
  // comes to the top and the focus goes back where it was.
  void EvActivateApp(WPARAM active, LPARAM threadId);

  // Set before Execute.
  bool HideCancel;
  HPROPSHEETPAGE ExtraPage;  // the sheet takes it over when it is set up

  DECLARE_RESPONSE_TABLE(TExPropertySheet);
};

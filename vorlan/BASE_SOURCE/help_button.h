// THelpButton: a push button that opens its help file at its context id
// when clicked (the module's default help file when its own name is
// empty). No caller builds one. UI thread.
#pragma once

#include <string>

#include "platform/owl/owl.h"

class THelpButton : public TButton {
 public:
  THelpButton(TWindow* parent, int resourceId, int helpContext, const char* helpFile = "",
              TModule* module = nullptr);

  void SetupWindow() override;
  // Opens the help (ShowHelp); called for the button's own click.
  void ShowContextHelp();

  int GetHelpContext() const { return HelpContext; }
  const std::string& GetHelpFile() const { return HelpFile; }

 private:
  static LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  int HelpContext;
  std::string HelpFile;
  WNDPROC Previous = nullptr;
};

// The engine's own password prompt: TInputDialogPWD over the application's
// main window, with the product caption. Installed as the askPassword
// stand-in; tests and the fuzz target put their own answer in its place.
#include <cstring>

#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/password_dialog.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/environment.h"

bool AskDatabasePassword(TDBManager&, std::string& password) {
  char buffer[32] = {};
  TApplication* application = GetApplicationObject();
  TWindow* parent = application != nullptr ? application->GetMainWindow() : nullptr;
  const std::string caption = EngineProductCaption();
  const char* prompt = dbengine::EngineEnvironment().IsGermanSystemLanguage()
                           ? "Bitte geben Sie das Paßwort ein:"
                           : "Please enter the password:";
  TInputDialogPWD dialog(parent, caption.c_str(), prompt, buffer, sizeof buffer);
  const bool ok = dialog.Execute() == IDOK;
  buffer[sizeof buffer - 1] = '\0';
  if (ok) password.assign(buffer, strnlen(buffer, sizeof buffer - 1));
  // The entry does not stay in memory longer than needed.
  std::memset(buffer, 0, sizeof buffer);
  return ok;
}

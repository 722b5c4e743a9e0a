// The built-in module "hhctrl.ocx" with its one export "HtmlHelpA".
#include <mutex>

#include "platform/help/help.h"

void RegisterHtmlHelpModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const BuiltinProcedure procedures[] = {{"HtmlHelpA", AsFarProc(&HtmlHelpA)}};
    RegisterBuiltinModule("hhctrl.ocx", procedures, 1);
  });
}

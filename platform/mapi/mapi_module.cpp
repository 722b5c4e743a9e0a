// The built-in module "MAPI32.DLL": the layer's entry points by name.
#include <mutex>

#include "platform/mapi/mapi.h"

// Registers five MAPI functions under their exported names as the built-in module MAPI32.DLL. The
// once_flag makes repeated or concurrent calls harmless: the first registers, later ones return
// without effect.
void RegisterMapiModule() {
  static std::once_flag once;
  std::call_once(once, [] {
    static const BuiltinProcedure procedures[] = {
        {"MAPILogon", AsFarProc(&MAPILogon)},
        {"MAPILogoff", AsFarProc(&MAPILogoff)},
        {"MAPISendMail", AsFarProc(&MAPISendMail)},
        {"MAPIResolveName", AsFarProc(&MAPIResolveName)},
        {"MAPIFreeBuffer", AsFarProc(&MAPIFreeBuffer)},
    };
    RegisterBuiltinModule("MAPI32.DLL", procedures, sizeof procedures / sizeof procedures[0]);
  });
}

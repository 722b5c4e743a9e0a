// Stand-ins of what has not been built yet.
#include "kelmora/seams.h"

#include "platform/user/user.h"

namespace kelmora {

int RunBatchImport(const CString&) { return 0; }

}  // namespace kelmora

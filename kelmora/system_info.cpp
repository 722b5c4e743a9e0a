// TSystemInfo.
#include "kelmora/system_info.h"

#include "kelmora/utilities.h"
#include "platform/kernel/kernel.h"

// Reads both values once; the separator is cut to its first character, and an empty setting leaves
// it empty.
TSystemInfo::TSystemInfo() {
  char folder[MAX_PATH] = {};
  GetModuleFolder(folder);
  programFolder_ = folder;
  char decimal[8] = {};
  ::GetProfileStringA("intl", "sDecimal", ",", decimal, sizeof decimal);
  decimalSeparator_ = CString(decimal, decimal[0] ? 1 : 0);
}

// System information and MulDiv.
#include "platform/kernel/system.h"

#include <climits>
#include <cstdlib>

#include "platform/kernel/config_file.h"
#include "platform/kernel/path_internal.h"

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const long long product = static_cast<long long>(number) * numerator;
  long long quotient = product / denominator;
  const long long remainder = product % denominator;
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(denominator))) {
    quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  }
  if (quotient > INT_MAX || quotient < INT_MIN) return -1;
  return static_cast<int>(quotient);
}

std::string WindowsFolderPath() {
  return kernel_internal::AnsiFromNative(kernel_internal::NativeWindowsFolder());
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return kernel_internal::CopyToBuffer(WindowsFolderPath(), buffer, size);
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

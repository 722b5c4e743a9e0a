// The caller's form of any name on disk leads back to exactly that name,
// and a caller's name that needs no escape keeps its form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  std::string native(reinterpret_cast<const char*>(data), size);
  for (char& c : native) {
    if (c == '\0') c = '|';  // a name on disk holds no NUL
  }
  const std::string ansi = AnsiPathFromNative(native);
  if (NativePathFromAnsi(ansi) != native) abort();
  if (ansi.find('\\') != std::string::npos) abort();
  // The same bytes as a caller's text: without "|" and "\" it comes back.
  std::string caller = native;
  for (char& c : caller) {
    if (c == '|' || c == '\\') c = '_';
  }
  if (AnsiPathFromNative(NativePathFromAnsi(caller)) != caller) abort();
  return 0;
}

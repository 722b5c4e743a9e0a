// NativeFileName: the layer's own path conversion, for callers that make
// POSIX calls themselves.
#include "platform/kernel/file.h"
#include "platform/kernel/path_internal.h"

std::string NativeFileName(LPCSTR path) { return kernel_internal::NativePath(path); }

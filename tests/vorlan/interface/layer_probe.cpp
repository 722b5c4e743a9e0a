// A loadable library that uses the platform layer, for the test that the
// layer is one copy shared by a program and the libraries it loads.
#include "platform/kernel/kernel.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT DWORD probe_GetLastError() { return GetLastError(); }
PROBE_EXPORT void probe_SetLastError(DWORD code) { SetLastError(code); }
PROBE_EXPORT HANDLE probe_OpenFile(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}
PROBE_EXPORT int probe_ReadByte(HANDLE file) {
  char byte = 0;
  DWORD read = 0;
  if (!ReadFile(file, &byte, 1, &read, nullptr) || read != 1) return -1;
  return static_cast<unsigned char>(byte);
}
PROBE_EXPORT HGLOBAL probe_GlobalAlloc(char first) {
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, 16);
  if (char* p = static_cast<char*>(GlobalLock(memory))) {
    p[0] = first;
    GlobalUnlock(memory);
  }
  return memory;
}
PROBE_EXPORT int probe_GlobalFirstByte(HGLOBAL memory) {
  const char* p = static_cast<const char*>(GlobalLock(memory));
  if (!p) return -1;
  const int first = static_cast<unsigned char>(p[0]);
  GlobalUnlock(memory);
  return first;
}
PROBE_EXPORT DWORD probe_GetTickCount() { return GetTickCount(); }

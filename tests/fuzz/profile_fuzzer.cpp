// Reads an arbitrary profile and an arbitrary registry file, then writes
// one key into each: every read gives an answer, the file after the write
// still holds what was written, nothing crashes.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"

namespace {

// Feeds the same bytes to the profile calls as an ini file and then to the registry calls as the
// registry file, and after each checks that a new entry can be read back. Both files lie in this
// scratch folder, made once per process, which XDG_CONFIG_HOME also names. WindowsFolderPath has
// to run before the registry file is written, since opening a file does not create its folder.
std::string scratch;

void WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) abort();
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = getenv("TMPDIR");
  scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/profile-fuzz-XXXXXX";
  if (!mkdtemp(scratch.data())) abort();
  setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  // An empty name means the initializer has not run yet in this process.
  if (scratch.empty()) LLVMFuzzerInitialize(nullptr, nullptr);
  const std::string profile = scratch + "/fuzz.ini";
  WriteWhole(profile, data, size);
  char buffer[1024];
  GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, profile.c_str());
  // Every section the file names, and every key of the first one.
  std::string first;
  // Names are each ended by a NUL and the list by one more: "a\0bc\0\0" steps 2, then 3, and stops
  // at the empty string.
  for (const char* section = buffer; *section; section += std::strlen(section) + 1) {
    if (first.empty()) first = section;
    char keys[1024];
    GetPrivateProfileStringA(section, nullptr, "", keys, sizeof keys, profile.c_str());
    char lines[1024];
    GetPrivateProfileSectionA(section, lines, sizeof lines, profile.c_str());
  }
  if (!first.empty()) GetPrivateProfileIntA(first.c_str(), "k", 0, profile.c_str());
  if (!WritePrivateProfileStringA(" fuzz ", " key ", "value\r", profile.c_str())) abort();
  char value[16];
  // The key was written with blanks around both names but is looked up without them; a length of 0
  // means it was not found.
  if (GetPrivateProfileStringA("fuzz", "key", "", value, sizeof value, profile.c_str()) == 0) abort();

  WindowsFolderPath();  // makes the folder of the registry file
  WriteWhole(scratch + "/vorlan/registry.reg", data, size);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char name[256];
    for (DWORD i = 0; i < 64; ++i) {
      // Both sizes are overwritten by the call, so they are set again for each value.
      DWORD length = sizeof name;
      DWORD type = 0;
      BYTE bytes[256];
      DWORD bytes_size = sizeof bytes;
      if (RegEnumValueA(key, i, name, &length, nullptr, &type, bytes, &bytes_size) == ERROR_NO_MORE_ITEMS) break;
    }
    RegCloseKey(key);
  }
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Fuzz", &key) != ERROR_SUCCESS) abort();
  // sizeof counts the closing NUL, 12 bytes here, so the value read back can be compared with
  // strcmp.
  const char text[] = "line\r\nbreak";
  if (RegSetValueExA(key, "name\n", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text) != ERROR_SUCCESS) {
    abort();
  }
  char back[32];
  DWORD back_size = sizeof back;
  if (RegQueryValueExA(key, "name\n", nullptr, nullptr, reinterpret_cast<BYTE*>(back), &back_size) != ERROR_SUCCESS ||
      std::strcmp(back, text) != 0) {
    abort();
  }
  RegCloseKey(key);
  return 0;
}

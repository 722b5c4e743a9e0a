// System information and MulDiv.
#include "platform/kernel/system.h"

#include <errno.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel/config_file.h"
#include "platform/kernel/error.h"
#include "platform/kernel/text.h"
#include "platform/kernel/path_internal.h"

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // Two 32-bit factors give at most 2^62 in size, so the product cannot overflow here.
  const long long product = static_cast<long long>(number) * numerator;
  long long quotient = product / denominator;
  const long long remainder = product % denominator;
  // Division truncates toward zero; doubling the remainder tests for a half without fractions. 7 *
  // 1 / 2 gives quotient 3, remainder 1, and 2 >= 2 rounds it to 4.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(denominator))) {
    // The sign comes from the operands because the quotient may already be 0: -1 * 1 / 2 gives 0
    // with remainder -1 and must become -1.
    quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  }
  // The range is tested after rounding, which can itself push the result out. A caller cannot tell
  // this -1 from a true result of -1.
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

namespace {

struct LocaleId {
  const char* language;
  const char* territory;  // null: the language's default
  LANGID id;
};

// Each language keeps one row with a null territory, which serves both a bare language and an
// unlisted country. Without it, LanguageIdOf would answer 1033 for them.
constexpr LocaleId kLocales[] = {
    {"de", "DE", 1031}, {"de", "CH", 2055}, {"de", "AT", 3079}, {"de", "LU", 4103}, {"de", "LI", 5127},
    {"de", nullptr, 1031}, {"en", "US", 1033}, {"en", "GB", 2057}, {"en", "AU", 3081}, {"en", "CA", 4105},
    {"en", "IE", 6153}, {"en", nullptr, 1033}, {"fr", "FR", 1036}, {"fr", "BE", 2060}, {"fr", "CA", 3084},
    {"fr", "CH", 4108}, {"fr", "LU", 5132}, {"fr", nullptr, 1036}, {"nl", "NL", 1043}, {"nl", "BE", 2067},
    {"nl", nullptr, 1043}, {"it", "IT", 1040}, {"it", "CH", 2064}, {"it", nullptr, 1040},
    {"es", "ES", 3082}, {"es", nullptr, 3082}, {"pt", "BR", 1046}, {"pt", "PT", 2070}, {"pt", nullptr, 2070},
    {"da", nullptr, 1030}, {"sv", nullptr, 1053}, {"nb", nullptr, 1044}, {"fi", nullptr, 1035},
    {"pl", nullptr, 1045}, {"cs", nullptr, 1029}, {"hu", nullptr, 1038}, {"tr", nullptr, 1055},
    {"ru", nullptr, 1049}, {"ja", nullptr, 1041}, {"zh", "CN", 2052}, {"zh", "TW", 1028}, {"zh", nullptr, 2052},
};

// Cuts off encoding and modifier, then splits at the underscore: "de_BE.UTF-8" becomes "de" and
// "BE", matches no territory and gets the "de" default, 1031. The comparison is case-sensitive.
LANGID LanguageIdOf(const char* value) {
  const std::string locale = value;
  const size_t end = locale.find_first_of(".@");
  const std::string head = locale.substr(0, end);
  const size_t underscore = head.find('_');
  const std::string language = head.substr(0, underscore);
  const std::string territory = underscore == std::string::npos ? std::string() : head.substr(underscore + 1);
  const LocaleId* fallback = nullptr;
  for (const LocaleId& entry : kLocales) {
    if (language != entry.language) continue;
    if (entry.territory && territory == entry.territory) return entry.id;
    // Only remembered, not returned, so an exact territory further down the table still wins.
    if (!entry.territory) fallback = &entry;
  }
  return fallback ? fallback->id : 1033;
}

}  // namespace

LANGID GetUserDefaultLangID() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = getenv(name);
    // An empty variable counts as unset and the next one is tried.
    if (value && *value) break;
  }
  if (!value || !*value) return 1033;
  // The id of the last locale name this thread looked up: the name is
  // compared, so a changed environment is followed at once.
  thread_local std::string lastName;
  // 0 marks an empty cache; LanguageIdOf never returns it.
  thread_local LANGID lastId = 0;
  if (lastId != 0 && lastName == value) return lastId;
  const LANGID id = LanguageIdOf(value);
  lastName = value;
  lastId = id;
  return id;
}

LANGID GetSystemDefaultLangID() { return GetUserDefaultLangID(); }
LCID GetUserDefaultLCID() { return MAKELCID(GetUserDefaultLangID(), SORT_DEFAULT); }
LCID GetSystemDefaultLCID() { return GetUserDefaultLCID(); }

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  // Clears all but the size field, so the extended fields not set below read as 0.
  std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwBuildNumber = 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::strcpy(info->szCSDVersion, "Service Pack 3");
  // The longer record starts with the same fields. Its tail may be written only when the caller's
  // size says it is there.
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* extended = reinterpret_cast<LPOSVERSIONINFOEXA>(info);
    extended->wServicePackMajor = 3;
    extended->wProductType = VER_NT_WORKSTATION;
  }
  return TRUE;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  char host[256] = {};
  // One byte less than the array is offered, so the last byte stays NUL even if the host name is
  // cut.
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
  std::string name = kernel_internal::AnsiFromNative(host);
  name = name.substr(0, name.find('.'));
  // Equal is still too small, because the NUL needs a place: "pc1" needs 4.
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string name;
  struct passwd entry;
  struct passwd* found = nullptr;
  char scratch[4096];
  // A user without an entry gives 0 with a null result, so both are tested. The entry's strings
  // lie in scratch, hence the copy into name. If USER is missing too, the name stays empty and the
  // call still succeeds.
  if (getpwuid_r(geteuid(), &entry, scratch, sizeof scratch, &found) == 0 && found) {
    name = found->pw_name;
  } else if (const char* user = getenv("USER")) {
    name = user;
  }
  name = kernel_internal::AnsiFromNative(name);
  if (!buffer || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

namespace {

// One argument quoted so that the Win32 command-line rules give it back.
std::string QuoteArgument(const std::string& argument) {
  // An empty argument has to be written as "" or it would vanish from the line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    // Backslashes are held back until the next character is known, since they are special only in
    // front of a quote.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1: the doubled run stands for itself and the extra
    // one escapes the quote. One becomes three.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

LPSTR GetCommandLineA() {
  // Built once, on the first call, even when several threads arrive together. The string is never
  // freed, and all callers share the same writable text.
  static std::string* line = [] {
    auto* text = new std::string;
    std::string contents;
    DWORD error = 0;
    kernel_internal::ReadWholeFile("/proc/self/cmdline", contents, &error);
    size_t start = 0;
    while (start < contents.size()) {
      // Each argument ends with a NUL, so two in a row mean an empty argument. A last one without
      // a NUL runs to the end of the contents.
      size_t end = contents.find('\0', start);
      if (end == std::string::npos) end = contents.size();
      if (!text->empty()) *text += ' ';
      *text += QuoteArgument(kernel_internal::AnsiFromNative(contents.substr(start, end - start)));
      start = end + 1;
    }
    return text;
  }();
  return line->data();
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  const char* value = name ? getenv(Utf8FromAnsi(name).c_str()) : nullptr;
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return kernel_internal::CopyToBuffer(AnsiFromUtf8(value), buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!name || !*name || std::strchr(name, '=')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string key = Utf8FromAnsi(name);
  // An existing value is replaced. Removing a variable that does not exist also succeeds.
  const int result = value ? setenv(key.c_str(), Utf8FromAnsi(value).c_str(), 1) : unsetenv(key.c_str());
  if (result != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Random bytes for GUIDs, drawn from the kernel a block at a time per
// thread instead of one system call per GUID. A forked child starts a new
// block, so parent and child never hand out the same bytes.
std::atomic<unsigned> g_fork_generation{0};

// Bytes from `used` on are still unspent. A new block starts as fully used, so the first take
// fills it.
struct RandomBlock {
  unsigned char bytes[4096];
  size_t used = sizeof bytes;
  unsigned generation = 0;
};

// Runs in the child after a fork. It takes no lock, which another thread might have held at the
// moment of the fork.
void CountFork() { g_fork_generation.fetch_add(1, std::memory_order_relaxed); }

bool FillRandom(unsigned char* bytes, size_t count) {
  size_t got = 0;
  while (got < count) {
    // The call may be interrupted or deliver fewer bytes than asked, so the loop goes on until the
    // buffer is full.
    const ssize_t n = getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool TakeRandom(unsigned char* out, size_t count) {
  // Registered before the first block is filled, so no filled block can pass through a fork
  // uncounted. If registering fails, every call draws a fresh block.
  static const bool registered = pthread_atfork(nullptr, nullptr, CountFork) == 0;
  thread_local std::unique_ptr<RandomBlock> block;
  if (!block) block = std::make_unique<RandomBlock>();
  const unsigned generation = g_fork_generation.load(std::memory_order_relaxed);
  // A child inherits a copy of the block marked with the old generation, say 0, while its counter
  // is now 1; the mismatch discards the copy.
  if (!registered || block->generation != generation) {
    block->used = sizeof block->bytes;
    block->generation = generation;
  }
  // A rest that is too short is dropped. `count` must not exceed the block's 4096 bytes; at 16 per
  // GUID one block serves 256. After a failed fill `used` is unchanged, so the next call tries
  // again.
  if (sizeof block->bytes - block->used < count) {
    if (!FillRandom(block->bytes, sizeof block->bytes)) return false;
    block->used = 0;
  }
  std::memcpy(out, block->bytes + block->used, count);
  // Bytes once handed out are never handed out again.
  std::memset(block->bytes + block->used, 0, count);
  block->used += count;
  return true;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  unsigned char bytes[16];
  if (!TakeRandom(bytes, sizeof bytes)) return E_FAIL;
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  // Shifts make the first byte the highest on any byte order, so the version digit set in bytes[6]
  // becomes the top digit of Data3.
  guid->Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid->Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return S_OK;
}

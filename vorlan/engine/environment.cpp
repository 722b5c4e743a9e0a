// The default environment: the kernel's clock (with its test clock) and
// GUIDs, and the foundation's system information for the regional
// separators and the system language.
#include "vorlan/engine/environment.h"

#include <string>

#include "platform/kernel/kernel_time.h"
#include "platform/kernel/system.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace dbengine {

namespace {

const TEngineEnvironment* g_installed = nullptr;

// The library's system information, gathered once on first use.
const TSystemInfo& LibrarySystemInfo() {
  static const TSystemInfo info;
  return info;
}

}  // namespace

TEngineEnvironment::~TEngineEnvironment() = default;

SYSTEMTIME TEngineEnvironment::GetLocalTime() const {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now;
}

GUID TEngineEnvironment::NewGuid() const {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) guid = GUID{};
  return guid;
}

DWORD TEngineEnvironment::GetTickCount() const { return ::GetTickCount(); }

char TEngineEnvironment::GetDateSeparator() const { return LibrarySystemInfo().GetDateSeparator(); }
char TEngineEnvironment::GetTimeSeparator() const { return LibrarySystemInfo().GetTimeSeparator(); }
char TEngineEnvironment::GetDecimalSeparator() const {
  return LibrarySystemInfo().GetDecimalSeparator();
}

bool TEngineEnvironment::IsGermanSystemLanguage() const { return ::IsGermanSystemLanguage(); }

const TEngineEnvironment& EngineEnvironment() {
  // Built first, so that it outlives whatever reaches the environment
  // (the pool closes its databases at exit).
  LibrarySystemInfo();
  static const TEngineEnvironment defaultEnvironment;
  return g_installed != nullptr ? *g_installed : defaultEnvironment;
}

void SetEngineEnvironment(const TEngineEnvironment* environment) { g_installed = environment; }

namespace {

// Hexadecimal digits of value, most significant first.
char* PutHex(char* at, unsigned value, int digits, const char* alphabet) {
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = alphabet[value & 0xF];
    value >>= 4;
  }
  return at + digits;
}

}  // namespace

std::string MakeGuidText() {
  const GUID guid = EngineEnvironment().NewGuid();
  bool allZero = guid.Data1 == 0 && guid.Data2 == 0 && guid.Data3 == 0;
  for (uint8_t byte : guid.Data4) allZero = allZero && byte == 0;
  if (allZero) return std::string();
  // The stored form: upper-case digits, except the third group's.
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  char text[36];
  char* at = PutHex(text, guid.Data1, 8, kUpper);
  *at++ = '-';
  at = PutHex(at, guid.Data2, 4, kUpper);
  *at++ = '-';
  at = PutHex(at, guid.Data3, 4, kLower);
  *at++ = '-';
  at = PutHex(at, guid.Data4[0], 2, kUpper);
  at = PutHex(at, guid.Data4[1], 2, kUpper);
  *at++ = '-';
  for (int i = 2; i < 8; ++i) at = PutHex(at, guid.Data4[i], 2, kUpper);
  return std::string(text, static_cast<size_t>(at - text));
}

}  // namespace dbengine

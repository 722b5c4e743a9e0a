// The default environment: the kernel's clock (with its test clock),
// random GUIDs, the separators' defaults of the regional settings and the
// language from the locale variables.
#include "vorlan/engine/environment.h"

#include <sys/random.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel_time.h"

namespace dbengine {

namespace {

const TEngineEnvironment* g_installed = nullptr;

}  // namespace

TEngineEnvironment::~TEngineEnvironment() = default;

SYSTEMTIME TEngineEnvironment::GetLocalTime() const {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now;
}

GUID TEngineEnvironment::NewGuid() const {
  GUID guid{};
  uint8_t bytes[16];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return guid;
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant
  guid.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  guid.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid.Data4, bytes + 8, 8);
  return guid;
}

DWORD TEngineEnvironment::GetTickCount() const { return ::GetTickCount(); }

char TEngineEnvironment::GetDateSeparator() const { return '.'; }
char TEngineEnvironment::GetTimeSeparator() const { return ','; }
char TEngineEnvironment::GetDecimalSeparator() const { return ','; }

bool TEngineEnvironment::IsGermanSystemLanguage() const {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // German of Germany, Switzerland, Austria, Luxembourg, Liechtenstein.
    for (const char* german : {"de_DE", "de_CH", "de_AT", "de_LU", "de_LI"}) {
      if (std::strncmp(value, german, 5) == 0) return true;
    }
    return std::strcmp(value, "de") == 0 || std::strncmp(value, "de.", 3) == 0;
  }
  return false;
}

const TEngineEnvironment& EngineEnvironment() {
  static const TEngineEnvironment defaultEnvironment;
  return g_installed != nullptr ? *g_installed : defaultEnvironment;
}

void SetEngineEnvironment(const TEngineEnvironment* environment) { g_installed = environment; }

std::string MakeGuidText() {
  const GUID guid = EngineEnvironment().NewGuid();
  bool allZero = guid.Data1 == 0 && guid.Data2 == 0 && guid.Data3 == 0;
  for (uint8_t byte : guid.Data4) allZero = allZero && byte == 0;
  if (allZero) return std::string();
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

}  // namespace dbengine

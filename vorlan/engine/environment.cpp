// The default environment: the kernel's clock (with its test clock) and
// GUIDs, and the foundation's system information for the regional
// separators and the system language.
#include "vorlan/engine/environment.h"

#include <cstdio>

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

// What the engine takes from its surroundings: the local time, new GUIDs,
// the tick count, the regional separators and the system language. Tests
// replace it so that nothing depends on the machine or the wall clock.
#pragma once

#include <string>

#include "platform/kernel/win_types.h"

namespace dbengine {

class TEngineEnvironment {
 public:
  virtual ~TEngineEnvironment();
  // The current local time.
  virtual SYSTEMTIME GetLocalTime() const;
  // A new GUID; all zero when none can be made.
  virtual GUID NewGuid() const;
  // Milliseconds since some start, wrapping at 2^32.
  virtual DWORD GetTickCount() const;
  // The separators of the regional settings (WIN.INI [intl] sDate, sTime,
  // sDecimal; defaults ".", ",", ","), one character each, read once from
  // the library's system information.
  virtual char GetDateSeparator() const;
  virtual char GetTimeSeparator() const;
  virtual char GetDecimalSeparator() const;
  // True when the system's default language is one of the five German
  // ones (asked on every call).
  virtual bool IsGermanSystemLanguage() const;
};

// The environment in use. Never null. Not thread-safe (one caller thread).
const TEngineEnvironment& EngineEnvironment();

// Replaces the environment; null restores the default. The caller keeps
// ownership and keeps the object alive while it is installed.
void SetEngineEnvironment(const TEngineEnvironment* environment);

// The GUID text "%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X" of a new
// GUID of the environment; empty when the GUID comes back all zero.
std::string MakeGuidText();

}  // namespace dbengine

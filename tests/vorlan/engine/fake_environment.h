// A fixed environment for the engine tests: a set clock, counting GUIDs,
// settable separators and language. Installed for the lifetime of the
// object.
#pragma once

#include "vorlan/engine/environment.h"

class FakeEnvironment : public dbengine::TEngineEnvironment {
 public:
  FakeEnvironment() { dbengine::SetEngineEnvironment(this); }
  ~FakeEnvironment() override { dbengine::SetEngineEnvironment(nullptr); }

  SYSTEMTIME GetLocalTime() const override { return now; }
  GUID NewGuid() const override {
    GUID guid{};
    guid.Data1 = ++guidCounter;
    guid.Data3 = 0xabcd;
    return guid;
  }
  DWORD GetTickCount() const override { return 4711; }
  char GetDateSeparator() const override { return dateSeparator; }
  char GetTimeSeparator() const override { return timeSeparator; }
  char GetDecimalSeparator() const override { return decimalSeparator; }
  bool IsGermanSystemLanguage() const override { return german; }

  SYSTEMTIME now{2007, 3, 6, 9, 14, 30, 15, 250};  // 9.3.2007 14:30:15.250
  mutable uint32_t guidCounter = 0;
  char dateSeparator = '.';
  char timeSeparator = ':';
  char decimalSeparator = ',';
  bool german = true;
};

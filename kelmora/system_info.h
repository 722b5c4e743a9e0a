// TSystemInfo: what the exchange library needs of the host's system
// information, taken when the object is made.
#pragma once

#include "platform/mfc/mfc_string.h"

class TSystemInfo {
 public:
  TSystemInfo();
  // The folder of the running host program, with a trailing separator.
  const CString& ProgramFolder() const { return programFolder_; }
  // WIN.INI [intl] sDecimal, at most one character (default ",").
  const CString& DecimalSeparator() const { return decimalSeparator_; }

 private:
  CString programFolder_;
  CString decimalSeparator_;
};

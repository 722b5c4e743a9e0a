// The installed ODBC drivers and the mapping of a definition's driver name
// onto one of them.
#pragma once

#include <vector>

#include "platform/mfc/mfc_string.h"

class CSQLDriverList {
 public:
  // The descriptions of the installed drivers, in the driver manager's
  // order; empty when there are none or ODBC fails.
  CSQLDriverList();
  virtual ~CSQLDriverList() = default;
  std::vector<CString> m_Drivers;
};

// Replaces a driver name that is not installed by its other-language form
// or by the first installed driver of the same file mask. True when the
// name was replaced.
bool MapDriverName(CString& name);

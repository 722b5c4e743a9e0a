// CSQLDriverList and MapDriverName.
#include "kelmora/drivers.h"

#include "kelmora/utilities.h"
#include "platform/mfc/mfc_database.h"

// Fits a driver name to the installed ODBC drivers by falling back in steps: the name as it
// stands, its German or English form, then a shared file mask.
CSQLDriverList::CSQLDriverList() : m_Drivers(AfxInstalledDrivers()) {}

bool MapDriverName(CString& name) {
  CSQLDriverList list;
  auto installed = [&](const CString& candidate) {
    for (const CString& driver : list.m_Drivers)
      if (driver.CompareNoCase(candidate) == 0) return true;
    return false;
  };
  if (installed(name)) return false;
  CString candidate = name;
  // "Microsoft Access Driver (*.mdb)" becomes "Microsoft Access-Treiber (*.mdb)", and the other
  // way round.
  if (candidate.Find("Driver") >= 0) candidate.Replace(" Driver", "-Treiber");
  else if (candidate.Find("Treiber") >= 0) candidate.Replace("-Treiber", " Driver");
  if (installed(candidate)) {
    // The match ignored case, so the caller is given the installed spelling.
    for (const CString& driver : list.m_Drivers)
      if (driver.CompareNoCase(candidate) == 0) candidate = driver;
    name = candidate;
    return true;
  }
  static const char* const kMasks[] = {"*.txt", "*.mdb", "*.dbf", "*.xls", "*.db "};
  for (const CString& driver : list.m_Drivers) {
    for (const char* mask : kMasks) {
      // The blank in "*.db " keeps it from matching "*.dbf".
      if (ContainsNoCase(driver, mask) && ContainsNoCase(name, mask)) {
        name = driver;
        return true;
      }
    }
  }
  return false;
}

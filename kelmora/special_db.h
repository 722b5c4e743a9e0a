// CSpecialDB: the exchange library's connection to a data source, and the
// one function that quotes names for its statements.
#pragma once

#include "platform/mfc/mfc_database.h"

class CSpecialDB : public CDatabase {
 public:
  CSpecialDB() = default;
  ~CSpecialDB() override;
  // Binds the staged values of a row while m_bBindParameters is raised.
  void BindParameters(HSTMT statement) override;

  // A table or column name for a statement: each part of "[owner].[name]",
  // "[name]" or a bare name quoted with the driver's identifier quote
  // character, inner quote characters doubled. Throws CDBException for an
  // empty part, or a name that needs quoting on a driver without quotes.
  CString QuoteName(const CString& name) const;

  bool m_bBindParameters = false;
};

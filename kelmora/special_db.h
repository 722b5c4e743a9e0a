// CSpecialDB: the exchange library's connection to a data source, and the
// one function that quotes names for its statements.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/mfc_database.h"
#include "platform/mfc/odbc_text.h"

// One value bound to a statement marker.
struct CBoundValue {
  enum Kind { Text, Timestamp, Double, Integer };
  Kind m_Kind = Text;
  mfc_odbc::WideString m_Text;
  SQL_TIMESTAMP_STRUCT m_Timestamp{};
  double m_Double = 0;
  SQLINTEGER m_Integer = 0;
  // Characters of the Windows-1252 text (decides VARCHAR or LONGVARCHAR).
  size_t m_AnsiLength = 0;
  SQLLEN m_Indicator = 0;
};

class CSpecialDB : public CDatabase {
 public:
  CSpecialDB() = default;
  ~CSpecialDB() override;
  void Close() override;
  // Binds m_Parameters to the markers while m_bBindParameters is raised.
  void BindParameters(HSTMT statement) override;

  // A table or column name for a statement: each part of "[owner].[name]",
  // "[name]" or a bare name quoted with the driver's identifier quote
  // character, inner quote characters doubled. Throws CDBException for an
  // empty part, or a name that needs quoting on a driver without quotes.
  CString QuoteName(const CString& name) const;

  // Runs a statement with m_Parameters bound. A statement equal to the last
  // one reuses its prepared handle. The handle stays with the connection
  // (a SELECT's rows are fetched from it) until the next statement or
  // CloseStatement. Throws CDBException.
  HSTMT ExecutePrepared(const CString& sql);
  // Closes the cursor of the last statement; the handle stays prepared.
  void CloseStatement();

  // The type names of the driver (SQLGetTypeInfo), in its order, with
  // their SQL type codes; read once per connection.
  const std::vector<std::pair<CString, int>>& TypeNames();

  bool m_bBindParameters = false;
  // Stable storage: the driver reads the buffers at execution.
  std::deque<CBoundValue> m_Parameters;

 private:
  HSTMT m_hPrepared = nullptr;
  CString m_strPrepared;
  // Markers bound on the prepared handle by the last run, and how.
  size_t m_boundCount = 0;
  struct Binding {
    SQLPOINTER data = nullptr;
    SQLSMALLINT cType = 0;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
    bool operator==(const Binding&) const = default;
  };
  std::vector<Binding> m_Bindings;
  bool m_bTypeNamesRead = false;
  std::vector<std::pair<CString, int>> m_TypeNames;
};

// A MySQL name in backticks, inner backticks doubled: "`db`.`table`" is
// made of two of them.
CString MySqlQuotedName(const CString& name);

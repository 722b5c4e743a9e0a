// CSpecialDB.
#include "kelmora/special_db.h"

#include <cctype>
#include <vector>

// Keeps one prepared statement per connection, so that a repeated statement is neither prepared
// again nor bound again where nothing changed. ExecutePrepared picks the kept handle or prepares a
// new one, and BindParameters ties the values of m_Parameters to its markers. Rows are fetched
// from that handle until CloseStatement or the next run. QuoteName makes names fit for a statement
// and throws on one it cannot quote. The destructor swallows what Close throws, since an exception
// must not leave a destructor.
CSpecialDB::~CSpecialDB() {
  try {
    Close();
  } catch (...) {
  }
}

// The statement handle goes before the connection it belongs to. Text, bindings and type names
// describe that connection too, so a reopened one starts without them.
void CSpecialDB::Close() {
  if (m_hPrepared) {
    SQLFreeHandle(SQL_HANDLE_STMT, m_hPrepared);
    m_hPrepared = nullptr;
  }
  m_strPrepared.Empty();
  m_boundCount = 0;
  m_Bindings.clear();
  m_bTypeNamesRead = false;
  m_TypeNames.clear();
  CDatabase::Close();
}

void CSpecialDB::BindParameters(HSTMT statement) {
  if (!m_bBindParameters) return;
  // On the prepared handle a marker whose binding is the same as at the
  // last run (same buffer, types and size) keeps it: only the value in
  // the buffer changed.
  const bool prepared = statement == m_hPrepared;
  // A run on another handle wipes the record as well, so the next prepared run finds no match and
  // binds its markers anew.
  if (!prepared || m_Bindings.size() != m_Parameters.size()) m_Bindings.assign(m_Parameters.size(), Binding{});
  SQLUSMALLINT marker = 1;
  for (CBoundValue& value : m_Parameters) {
    Binding binding;
    SQLLEN bufferLength = 0;
    switch (value.m_Kind) {
      case CBoundValue::Text: {
        const SQLLEN bytes = static_cast<SQLLEN>(value.m_Text.size() * sizeof(SQLWCHAR));
        value.m_Indicator = bytes;
        // An empty text still needs a buffer the driver may read.
        static SQLWCHAR empty[1] = {0};
        // The ANSI length picks the SQL type: 255 characters go as VARCHAR, 256 as LONGVARCHAR.
        // The column size is at least 1, because drivers may reject 0.
        binding = {value.m_Text.empty() ? static_cast<SQLPOINTER>(empty) : value.m_Text.data(), SQL_C_WCHAR,
                   static_cast<SQLSMALLINT>(value.m_AnsiLength < 256 ? SQL_VARCHAR : SQL_LONGVARCHAR),
                   value.m_AnsiLength > 0 ? value.m_AnsiLength : 1};
        bufferLength = bytes;
        break;
      }
      case CBoundValue::Timestamp:
        value.m_Indicator = sizeof(value.m_Timestamp);
        binding = {&value.m_Timestamp, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23};
        bufferLength = sizeof(value.m_Timestamp);
        break;
      case CBoundValue::Double:
        value.m_Indicator = 0;
        binding = {&value.m_Double, SQL_C_DOUBLE, SQL_DOUBLE, 15};
        break;
      case CBoundValue::Integer:
        value.m_Indicator = 0;
        binding = {&value.m_Integer, SQL_C_SLONG, SQL_INTEGER, 10};
        break;
    }
    binding.indicator = &value.m_Indicator;
    binding.bufferLength = bufferLength;
    Binding& last = m_Bindings[marker - 1u];
    if (!prepared || !(last == binding)) {
      // Cleared before the call, so a failed bind leaves no record claiming that the marker is
      // bound.
      last = Binding{};
      const SQLRETURN rc = SQLBindParameter(statement, marker, SQL_PARAM_INPUT, binding.cType, binding.sqlType,
                                            binding.size, 0, binding.data, bufferLength, binding.indicator);
      if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, this, statement);
      if (prepared) last = binding;
    }
    ++marker;
  }
}

HSTMT CSpecialDB::ExecutePrepared(const CString& sql) {
  if (!m_hdbc) AfxThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE, "Die Datenbank ist nicht geöffnet.");
  SQLRETURN rc;
  if (m_hPrepared && m_strPrepared == sql) {
    // An open cursor from the last run would make the next SQLExecute fail.
    SQLFreeStmt(m_hPrepared, SQL_CLOSE);
    // The same text has the same markers: binding all of them anew replaces
    // every old binding, so only a run without bound values resets them.
    if (!m_bBindParameters || m_Parameters.size() != m_boundCount) {
      SQLFreeStmt(m_hPrepared, SQL_RESET_PARAMS);
      m_Bindings.clear();
    }
  } else {
    if (m_hPrepared) SQLFreeHandle(SQL_HANDLE_STMT, m_hPrepared);
    // Handle and text are forgotten before the new statement is made. If a step below throws, the
    // next call prepares afresh instead of using a freed handle.
    m_hPrepared = nullptr;
    m_strPrepared.Empty();
    HSTMT statement = nullptr;
    rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &statement);
    if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, this, nullptr);
    OnSetOptions(statement);
    mfc_odbc::WideString wide = mfc_odbc::WideFromAnsi(sql.str());
    rc = SQLPrepareW(statement, wide.data(), static_cast<SQLINTEGER>(wide.size()));
    if (!SQL_SUCCEEDED(rc)) {
      try {
        // The exception is built from the statement's diagnostics, so the handle is freed only
        // after the throw.
        AfxThrowDBException(rc, this, statement);
      } catch (...) {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        throw;
      }
    }
    m_hPrepared = statement;
    m_strPrepared = sql;
    m_Bindings.clear();
  }
  // Stays 0 while binding runs: after a throw half way, the next run with values sees a different
  // count and resets the markers.
  m_boundCount = 0;
  BindParameters(m_hPrepared);
  m_boundCount = m_bBindParameters ? m_Parameters.size() : 0;
  do {
    rc = SQLExecute(m_hPrepared);
  } while (rc == SQL_STILL_EXECUTING);
  // SQL_NO_DATA is no error here: an UPDATE or DELETE that touched no row returns it.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) AfxThrowDBException(rc, this, m_hPrepared);
  return m_hPrepared;
}

void CSpecialDB::CloseStatement() {
  if (m_hPrepared) SQLFreeStmt(m_hPrepared, SQL_CLOSE);
}

const std::vector<std::pair<CString, int>>& CSpecialDB::TypeNames() {
  if (m_bTypeNamesRead || !m_hdbc) return m_TypeNames;
  // Raised before the query, so a failed read is not repeated and its list stays as it is until
  // Close.
  m_bTypeNamesRead = true;
  HSTMT statement = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &statement))) return m_TypeNames;
  if (SQL_SUCCEEDED(SQLGetTypeInfoW(statement, SQL_ALL_TYPES))) {
    while (SQL_SUCCEEDED(SQLFetch(statement))) {
      SQLWCHAR name[130] = {0};
      SQLLEN length = 0;
      SQLSMALLINT type = 0;
      SQLLEN typeLength = 0;
      // A negative length means a NULL name, and that row is skipped. Column 1 is read before
      // column 2 because many drivers allow SQLGetData only in ascending order.
      if (!SQL_SUCCEEDED(SQLGetData(statement, 1, SQL_C_WCHAR, name, sizeof(name), &length)) || length < 0) continue;
      if (!SQL_SUCCEEDED(SQLGetData(statement, 2, SQL_C_SSHORT, &type, 0, &typeLength))) continue;
      m_TypeNames.emplace_back(CString(mfc_odbc::AnsiFromWideZ(name, sizeof(name) / sizeof(name[0]))), type);
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return m_TypeNames;
}

// Splits first, then quotes each part. With the quote character ", the text [dbo].[a]]b] becomes
// "dbo"."a]b". A text that does not start with a bracket is one part, so a dot in it stays inside
// the quotes.
CString CSpecialDB::QuoteName(const CString& name) const {
  std::vector<std::string> parts;
  const std::string text = name.str();
  if (!text.empty() && text[0] == '[') {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] != '[') AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Name: " + text).c_str());
      // "]]" inside brackets is one "]".
      std::string part;
      size_t j = i + 1;
      for (; j < text.size(); ++j) {
        if (text[j] == ']') {
          if (j + 1 < text.size() && text[j + 1] == ']') {
            part.push_back(']');
            ++j;
            continue;
          }
          break;
        }
        part.push_back(text[j]);
      }
      if (j >= text.size()) AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Name: " + text).c_str());
      parts.push_back(part);
      i = j + 1;
      if (i < text.size()) {
        if (text[i] != '.') AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Ungültiger Name: " + text).c_str());
        ++i;
      }
    }
  } else {
    parts.push_back(text);
  }
  const char quote = m_chIDQuoteChar;
  std::string result;
  for (const std::string& part : parts) {
    if (part.empty()) AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Leerer Name in einer Anweisung.");
    if (!result.empty()) result.push_back('.');
    // A blank is ODBC's answer for a driver without identifier quotes. Names then go in bare, so
    // only letters, digits, underscores and bytes from 0x80 up pass.
    if (quote == ' ' || quote == '\0') {
      for (unsigned char c : part)
        if (!(std::isalnum(c) || c == '_' || c >= 0x80))
          AfxThrowDBException(AFX_SQL_ERROR_REFUSED, ("Der Name \"" + part + "\" kann nicht verwendet werden.").c_str());
      result += part;
      continue;
    }
    // Only the closing character can end the name early, so only it is doubled: with brackets that
    // is ], while [ stays single.
    const char close = quote == '[' ? ']' : quote;
    result.push_back(quote);
    for (char c : part) {
      result.push_back(c);
      if (c == close) result.push_back(c);
    }
    result.push_back(close);
  }
  return CString(result);
}

CString MySqlQuotedName(const CString& name) {
  CString quoted = name;
  quoted.Replace("`", "``");
  return "`" + quoted + "`";
}

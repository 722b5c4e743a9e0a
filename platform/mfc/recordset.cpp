// CRecordset with text field exchange, single-row and bulk, over the W
// functions; CDBVariant.
#include <algorithm>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc_database.h"
#include "platform/mfc/odbc_text.h"

using mfc_odbc::AnsiFromWide;
using mfc_odbc::AnsiFromWideZ;
using mfc_odbc::WideFromAnsi;
using mfc_odbc::WideString;

// Runs one SELECT over ODBC and delivers its rows either into bound text variables or field by
// field as variants. Open checks the SQL text, executes it and calls OpenExecuted, which runs the
// field exchange to bind columns and then fetches the first row or rowset; MoveNext fetches the
// following ones. The driver writes UTF-16 into the buffers of BoundColumn, and after a successful
// fetch ConvertBoundColumns turns them into Windows-1252 in the caller's variables. The statement
// handle holds raw pointers into these buffers and into members of the recordset, so Close frees
// the handle before the buffers.
struct CRecordset::BoundColumn {
  bool bulk = false;
  CString* single = nullptr;
  // For bulk columns these point at the caller's own pointer variables, which are read again at
  // each conversion.
  LPSTR* values = nullptr;
  long** lengths = nullptr;
  int maxLength = 0;  // characters, with the terminator
  // The buffer the driver writes to: maxLength units per row, rows one after another. It must not
  // be resized while bound.
  std::vector<SQLWCHAR> wide;
  std::vector<SQLLEN> indicators;
  // Set only when the recordset allocated the bulk buffers itself; with caller-supplied buffers
  // both stay null.
  std::unique_ptr<char[]> ownValues;
  std::unique_ptr<long[]> ownLengths;
};

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string TrimmedSql(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsSpace(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The word must be given in capitals, as only the text is raised to upper case. The character
// after it must end the word: "select*" matches SELECT, but "SELECTED" does not and can still pass
// as a table name.
bool StartsWithWord(const std::string& text, const char* word) {
  size_t n = std::strlen(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (AnsiToUpper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(word[i])) return false;
  return text.size() == n || !(std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '_');
}

// True when `sql` is one statement: no ";" outside quotes, brackets and
// comments, but one at the very end.
bool IsSingleStatement(std::string& sql) {
  // Holds the character that closes the current quoted part, or 0 outside one. A doubled quote, as
  // in 'it''s', closes and reopens at once, so it needs no case of its own.
  char quote = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') quote = c;
    else if (c == '[') quote = ']';
    else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') return false;
    else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') return false;
    else if (c == ';') {
      if (!TrimmedSql(sql.substr(i + 1)).empty()) return false;
      // The closing ";" is cut off because Open may append WHERE and ORDER BY. "SELECT a FROM t; "
      // becomes "SELECT a FROM t", while "SELECT a; SELECT b" is refused above.
      sql.resize(i);
      return true;
    }
  }
  return quote == 0;
}

// A bare table name ("name", "[owner].[name]"): no blank outside brackets
// or quotes.
bool IsTableName(const std::string& text) {
  // Inside brackets or quotes any character passes, so "[My Table]" is a name and "My Table" is
  // not. An unclosed bracket or quote fails at the end.
  char quote = 0;
  for (char c : text) {
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '[') quote = ']';
    else if (c == '"' || c == '`') quote = c;
    else if (IsSpace(c) || c == ';' || c == '(' || c == ')' || c == ',' || c == '\'' || c == '-') return false;
  }
  return quote == 0 && !text.empty();
}

[[noreturn]] void ThrowNotOpen() { AfxThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE, "Die Abfrage ist nicht geöffnet."); }

}  // namespace

// m_dwType alone decides which pointer is deleted, so it must name a pointer type only while that
// pointer is live. Resetting it to DBVT_NULL makes a second Clear harmless.
void CDBVariant::Clear() {
  switch (m_dwType) {
    case DBVT_DATE: delete m_pdate; break;
    case DBVT_STRING: delete m_pstring; break;
    case DBVT_BINARY: delete m_pbinary; break;
    default: break;
  }
  m_dwType = DBVT_NULL;
  m_dblVal = 0;
}

CRecordset::CRecordset(CDatabase* database) : m_pDatabase(database) {}

CRecordset::~CRecordset() {
  // An exception that left the destructor would end the program, so it is dropped here.
  try {
    CRecordset::Close();
  } catch (...) {
  }
}

// Zero counts as one row. Open gives the size to the driver and RFX_Text_Bulk sizes its buffers by
// it, so set it before Open and leave it alone while the recordset is open.
void CRecordset::SetRowsetSize(DWORD rows) { rowsetSize_ = rows ? rows : 1; }

BOOL CRecordset::CanUpdate() const {
  return IsOpen() && m_pDatabase && m_pDatabase->CanUpdate() && !(m_dwOptions & readOnly);
}

void CRecordset::AllocStatement() {
  // An existing statement is kept, so OnSetOptions runs once for each handle allocated here.
  if (m_hstmt) return;
  if (!m_pDatabase || !m_pDatabase->IsOpen())
    AfxThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE, "Die Datenbank ist nicht geöffnet.");
  SQLHSTMT statement = nullptr;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_pDatabase->m_hdbc, &statement);
  if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, nullptr);
  m_hstmt = statement;
  m_pDatabase->OnSetOptions(m_hstmt);
}

BOOL CRecordset::Open(UINT openType, LPCTSTR sql, DWORD options) {
  // Closing first drops the bindings and buffers of an earlier query. The SQL text is checked
  // before a new statement is allocated, so a refused text leaves the recordset closed.
  Close();
  executeDiagnostics_.clear();
  fieldInfos_.clear();
  m_nOpenType = openType == AFX_DB_USE_DEFAULT_TYPE ? static_cast<UINT>(snapshot) : openType;
  m_dwOptions = options;
  bulk_ = (options & useMultiRowFetch) != 0;
  // A null or empty argument falls back to GetDefaultSQL.
  std::string text = TrimmedSql(sql && *sql ? sql : GetDefaultSQL().str());
  if (StartsWithWord(text, "SELECT")) {
    if (!IsSingleStatement(text))
      AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Es ist nur eine einzelne SELECT-Anweisung erlaubt.");
  } else if (IsTableName(text)) {
    text = "SELECT * FROM " + text;
  } else {
    AfxThrowDBException(AFX_SQL_ERROR_REFUSED, "Es ist nur eine einzelne SELECT-Anweisung erlaubt.");
  }
  // The clauses are simply appended, so with a filter set the text must not have a WHERE of its
  // own, and likewise with a sort and ORDER BY.
  if (!m_strFilter.IsEmpty()) text += " WHERE " + m_strFilter.str();
  if (!m_strSort.IsEmpty()) text += " ORDER BY " + m_strSort.str();

  try {
    AllocStatement();
    SQLULEN cursor = SQL_CURSOR_STATIC;
    switch (m_nOpenType) {
      case forwardOnly: cursor = SQL_CURSOR_FORWARD_ONLY; break;
      case dynamic: cursor = SQL_CURSOR_DYNAMIC; break;
      case dynaset: cursor = SQL_CURSOR_KEYSET_DRIVEN; break;
      default: break;
    }
    // Drivers may choose another cursor or concurrency: that is fine here.
    SQLSetStmtAttrW(m_hstmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), 0);
    if (options & readOnly)
      SQLSetStmtAttrW(m_hstmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    DWORD rows = bulk_ ? rowsetSize_ : 1;
    // Sized before its address is given to the driver below; resizing it later would leave the
    // statement with a stale pointer.
    rowStatus_.assign(rows, 0);
    if (bulk_) {
      // Column-wise binding matches BoundColumn, where the values and the indicators are separate
      // arrays with one entry per row.
      SQLSetStmtAttrW(m_hstmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
      SQLRETURN rc = SQLSetStmtAttrW(m_hstmt, SQL_ATTR_ROW_ARRAY_SIZE,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0);
      // Unlike the cursor type, a refused rowset size is an error, because the bulk buffers and
      // the row count build on it.
      if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
    }
    SQLSetStmtAttrW(m_hstmt, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetchedDriver_, 0);
    SQLSetStmtAttrW(m_hstmt, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0);

    WideString wide = WideFromAnsi(text);
    SQLRETURN rc;
    // A driver working asynchronously is asked again with the same arguments until it has
    // finished.
    do {
      rc = SQLExecDirectW(m_hstmt, wide.data(), static_cast<SQLINTEGER>(wide.size()));
    } while (rc == SQL_STILL_EXECUTING);
    // SQL_NO_DATA is not a failure here; any other unsuccessful code is thrown with the
    // statement's diagnostics, before the handler below frees the statement.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
    if (rc == SQL_SUCCESS_WITH_INFO) KeepExecuteDiagnostics();

    OpenExecuted(m_nOpenType, options);
  } catch (...) {
    Close();
    throw;
  }
  return TRUE;
}

void CRecordset::KeepExecuteDiagnostics() {
  // ODBC counts diagnostic records from 1. The loop ends at the first record that cannot be read
  // or when the list is full.
  for (SQLSMALLINT record = 1; executeDiagnostics_.size() < kMaximumExecuteDiagnostics; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[1024];
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, m_hstmt, record, state, &native, message,
                                      static_cast<SQLSMALLINT>(std::size(message)), &length)))
      break;
    std::string text = AnsiFromWideZ(message, std::size(message));
    // Strips the bracketed source names that drivers put in front, so "[A][B]Text" becomes "Text".
    // A "[" without a "]" is left in place.
    while (!text.empty() && text[0] == '[') {
      const size_t close = text.find(']');
      if (close == std::string::npos) break;
      text.erase(0, close + 1);
    }
    CDBDiagnostic diagnostic;
    diagnostic.m_strState = CString(AnsiFromWideZ(state, 6));
    diagnostic.m_nNative = static_cast<long>(native);
    diagnostic.m_strMessage = CString(text);
    executeDiagnostics_.push_back(diagnostic);
  }
}

// Needs a statement that has already been executed. Buffers are allocated before binding, since
// the bind pass looks for them, and both passes come before the first fetch. On return the
// recordset stands on the first row or rowset; an empty result sets bof_ and eof_ together.
void CRecordset::OpenExecuted(UINT openType, DWORD options) {
  fieldInfos_.clear();
  m_nOpenType = openType;
  m_dwOptions = options;
  bulk_ = (options & useMultiRowFetch) != 0;
  if (bulk_ && !(options & userAllocMultiRowBuffers)) RunFieldExchange(CFieldExchange::AllocMultiRowBuffer);
  RunFieldExchange(CFieldExchange::BindFieldToColumn);
  bof_ = false;
  eof_ = false;
  recordCount_ = 0;
  if (FetchNext() == SQL_NO_DATA) {
    eof_ = bof_ = true;
  } else {
    recordCount_ = bulk_ ? static_cast<long>(rowsFetched_) : 1;
  }
}

void CRecordset::RunFieldExchange(UINT operation) {
  // A new exchange object for each pass restarts the field count, so the same field gets the same
  // column number in the allocating and the binding pass.
  CFieldExchange fx;
  fx.m_nOperation = operation;
  fx.m_prs = this;
  if (bulk_) DoBulkFieldExchange(&fx);
  else DoFieldExchange(&fx);
}

RETCODE CRecordset::FetchNext() {
  if (!m_hstmt) ThrowNotOpen();
  // The driver writes this count through the pointer set in Open; clearing it keeps an old count
  // from being taken for a new one.
  rowsFetchedDriver_ = 0;
  SQLRETURN rc;
  do {
    rc = bulk_ ? SQLFetchScroll(m_hstmt, SQL_FETCH_NEXT, 0) : SQLFetch(m_hstmt);
  } while (rc == SQL_STILL_EXECUTING);
  if (rc == SQL_NO_DATA) {
    rowsFetched_ = 0;
    return rc;
  }
  if (bulk_) {
    // In bulk mode the return code is judged by CheckRowsetError, which also treats a bad row
    // inside a successful rowset as an error.
    CheckRowsetError(rc);
  } else if (!SQL_SUCCEEDED(rc)) {
    AfxThrowDBException(rc, m_pDatabase, m_hstmt);
  }
  rowsFetched_ = bulk_ ? static_cast<DWORD>(rowsFetchedDriver_) : 1;
  // The row count must be set before this call, as bulk conversion goes over exactly that many
  // rows.
  ConvertBoundColumns();
  return rc;
}

void CRecordset::CheckRowsetError(RETCODE retCode) {
  if (retCode == SQL_SUCCESS || retCode == SQL_NO_DATA) return;
  if (retCode == SQL_SUCCESS_WITH_INFO) {
    CDBException e(retCode);
    e.BuildErrorString(m_pDatabase, m_hstmt);
    // State 01S01 reports an error in one or more rows even though the fetch as a whole succeeded.
    // Other information, such as cut-off text, is let through.
    if (e.m_strStateNativeOrigin.Find("State:01S01") >= 0) AfxThrowDBException(AFX_SQL_ERROR_ROW_FETCH, nullptr);
    return;
  }
  AfxThrowDBException(retCode, m_pDatabase, m_hstmt);
}

void CRecordset::ConvertBoundColumns() {
  for (auto& column : columns_) {
    const size_t capacity = static_cast<size_t>(column->maxLength);
    const DWORD rows = column->bulk ? rowsFetched_ : 1;
    for (DWORD row = 0; row < rows; ++row) {
      const SQLWCHAR* wide = column->wide.data() + row * capacity;
      SQLLEN indicator = column->indicators[row];
      std::string text;
      if (indicator != SQL_NULL_DATA) {
        // The indicator counts bytes, and one unit is kept for the terminator. With two-byte units
        // and a capacity of 8, an indicator of 10 gives 5 units, while 40 would give 20 and is cut
        // to 7. An unknown total means the buffer was filled.
        size_t units = indicator == SQL_NO_TOTAL || indicator < 0 ? capacity - 1
                                                                 : std::min(static_cast<size_t>(indicator) / sizeof(SQLWCHAR), capacity - 1);
        text = AnsiFromWide(wide, units);
      }
      // A NULL arrives as empty text in both modes; only bulk mode also reports it, through
      // SQL_NULL_DATA in the length array.
      if (column->bulk) {
        char* target = *column->values + row * capacity;
        size_t n = std::min(text.size(), capacity - 1);
        std::memcpy(target, text.data(), n);
        target[n] = '\0';
        (*column->lengths)[row] = indicator == SQL_NULL_DATA ? SQL_NULL_DATA : static_cast<long>(n);
      } else {
        *column->single = CString(text);
      }
    }
  }
}

void RFX_Text(CFieldExchange* fx, LPCTSTR, CString& value, int maxLength, int, short) {
  CRecordset* rs = fx->m_prs;
  if (fx->m_nOperation != CFieldExchange::BindFieldToColumn) return;
  auto column = std::make_unique<CRecordset::BoundColumn>();
  column->single = &value;
  // At least one character and the terminator must fit.
  column->maxLength = std::max(maxLength, 2);
  column->wide.assign(static_cast<size_t>(column->maxLength), 0);
  column->indicators.assign(1, SQL_NULL_DATA);
  // Columns are numbered by the order of the RFX calls, not by field name, so that order must
  // match the select list.
  SQLUSMALLINT number = static_cast<SQLUSMALLINT>(++fx->m_nFields);
  SQLRETURN rc = SQLBindCol(rs->m_hstmt, number, SQL_C_WCHAR, column->wide.data(),
                            static_cast<SQLLEN>(column->wide.size() * sizeof(SQLWCHAR)), column->indicators.data());
  if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, rs->m_pDatabase, rs->m_hstmt);
  rs->columns_.push_back(std::move(column));
}

// Called once per field in each pass. The allocating pass creates the column record and hands its
// buffers to the caller; the binding pass finds that record by position and binds it. When the
// caller allocates the buffers, only the binding pass runs and it creates a record without buffers
// of its own.
void RFX_Text_Bulk(CFieldExchange* fx, LPCTSTR, LPSTR* values, long** lengths, int maxLength) {
  CRecordset* rs = fx->m_prs;
  const size_t rows = rs->rowsetSize_;
  const size_t capacity = static_cast<size_t>(std::max(maxLength, 2));
  if (fx->m_nOperation == CFieldExchange::AllocMultiRowBuffer) {
    // The recordset owns these; BindFieldToColumn finds them again.
    auto column = std::make_unique<CRecordset::BoundColumn>();
    // The caller's pointers refer to memory held by the column record, so they are valid only
    // until Close.
    column->ownValues = std::make_unique<char[]>(rows * capacity);
    column->ownLengths = std::make_unique<long[]>(rows);
    *values = column->ownValues.get();
    *lengths = column->ownLengths.get();
    column->values = values;
    column->lengths = lengths;
    column->maxLength = static_cast<int>(capacity);
    column->bulk = true;
    rs->columns_.push_back(std::move(column));
    return;
  }
  if (fx->m_nOperation != CFieldExchange::BindFieldToColumn) return;
  SQLUSMALLINT number = static_cast<SQLUSMALLINT>(++fx->m_nFields);
  CRecordset::BoundColumn* column = nullptr;
  // The number starts at 1 and the list at 0. Comparing the values pointer confirms that the
  // record belongs to this field.
  if (number <= rs->columns_.size() && rs->columns_[number - 1]->values == values) {
    column = rs->columns_[number - 1].get();
  } else {
    if (!*values || !*lengths) AfxThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE, "Keine Puffer für den Datenabruf.");
    auto own = std::make_unique<CRecordset::BoundColumn>();
    own->values = values;
    own->lengths = lengths;
    own->maxLength = static_cast<int>(capacity);
    own->bulk = true;
    column = own.get();
    rs->columns_.push_back(std::move(own));
  }
  // Allocated in full before binding: 100 rows of capacity 20 take 2000 units, with row 3 starting
  // at unit 60.
  column->wide.assign(rows * capacity, 0);
  column->indicators.assign(rows, SQL_NULL_DATA);
  SQLRETURN rc = SQLBindCol(rs->m_hstmt, number, SQL_C_WCHAR, column->wide.data(),
                            static_cast<SQLLEN>(capacity * sizeof(SQLWCHAR)), column->indicators.data());
  if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, rs->m_pDatabase, rs->m_hstmt);
}

void CRecordset::FreeBulkBuffers() { columns_.clear(); }

void CRecordset::Close() {
  if (m_hstmt) {
    // The handle goes first, because the driver still holds pointers into the column buffers freed
    // next. executeDiagnostics_ is left alone, so the messages can be read after Close until the
    // next Open.
    SQLFreeHandle(SQL_HANDLE_STMT, m_hstmt);
    m_hstmt = nullptr;
  }
  FreeBulkBuffers();
  fieldInfos_.clear();
  eof_ = bof_ = true;
  recordCount_ = 0;
  rowsFetched_ = 0;
}

void CRecordset::MoveNext() {
  if (!m_hstmt) ThrowNotOpen();
  if (eof_) AfxThrowDBException(AFX_SQL_ERROR_NO_CURRENT_RECORD, "Kein aktueller Datensatz.");
  bof_ = false;
  if (FetchNext() == SQL_NO_DATA) {
    eof_ = true;
    return;
  }
  // Counts the rows reached so far, not the size of the result. With a rowset of 100 and 250 rows,
  // the count goes 100, 200, 250, and the next call sets eof_.
  recordCount_ += bulk_ ? static_cast<long>(rowsFetched_) : 1;
}

short CRecordset::GetODBCFieldCount() {
  if (!m_hstmt) ThrowNotOpen();
  SQLSMALLINT count = 0;
  SQLRETURN rc = SQLNumResultCols(m_hstmt, &count);
  if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
  return count;
}

void CRecordset::GetODBCFieldInfo(short index, CODBCFieldInfo& info) { info = DescribedColumn(index); }

// Takes an index from 0, while ODBC counts columns from 1. The returned reference is good until
// the cache is cleared by Open, OpenExecuted or Close; entries are held by pointer, so growing the
// list does not move them.
const CODBCFieldInfo& CRecordset::DescribedColumn(short index) {
  if (!m_hstmt) ThrowNotOpen();
  // A result's columns stay as described: each is asked once.
  const size_t slot = static_cast<size_t>(index);
  if (index >= 0 && slot < fieldInfos_.size() && fieldInfos_[slot]) return *fieldInfos_[slot];
  CODBCFieldInfo info;
  SQLWCHAR name[512] = {};
  SQLSMALLINT nameLength = 0, type = 0, scale = 0, nullable = 0;
  SQLULEN size = 0;
  SQLRETURN rc = SQLDescribeColW(m_hstmt, static_cast<SQLUSMALLINT>(index + 1), name,
                                 static_cast<SQLSMALLINT>(std::size(name)), &nameLength, &type, &size, &scale, &nullable);
  if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
  info.m_strName = CString(AnsiFromWideZ(name, std::size(name)));
  info.m_nSQLType = mfc_odbc::LegacySqlType(type);
  info.m_nPrecision = static_cast<unsigned long>(size);
  info.m_nScale = scale;
  info.m_nNullability = nullable;
  // An index outside the cached range goes to one shared slot, which the next such call
  // overwrites. This keeps a stray index from growing the cache.
  if (index < 0 || index >= 4096) {
    scratchInfo_ = info;
    return scratchInfo_;
  }
  if (fieldInfos_.size() <= slot) fieldInfos_.resize(slot + 1);
  fieldInfos_[slot] = std::make_unique<CODBCFieldInfo>(info);
  return *fieldInfos_[slot];
}

void CRecordset::GetFieldValue(short index, CDBVariant& value, short fieldType) {
  // Cleared first, so a NULL field or a thrown error leaves the variant as DBVT_NULL.
  value.Clear();
  if (!m_hstmt) ThrowNotOpen();
  if (eof_) AfxThrowDBException(AFX_SQL_ERROR_NO_CURRENT_RECORD, "Kein aktueller Datensatz.");
  const CODBCFieldInfo& info = DescribedColumn(index);
  SQLUSMALLINT column = static_cast<SQLUSMALLINT>(index + 1);
  short cType = fieldType;
  // The type -1 asks for the default. The switch can use the older date codes because
  // DescribedColumn has already passed the type through LegacySqlType.
  if (cType == -1) {
    // MFC's default C type of each SQL type.
    switch (info.m_nSQLType) {
      case SQL_BIT: cType = SQL_C_BIT; break;
      case SQL_TINYINT: cType = SQL_C_UTINYINT; break;
      case SQL_SMALLINT: cType = SQL_C_SSHORT; break;
      case SQL_INTEGER: cType = SQL_C_SLONG; break;
      case SQL_REAL: cType = SQL_C_FLOAT; break;
      case SQL_FLOAT: case SQL_DOUBLE: cType = SQL_C_DOUBLE; break;
      case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP: cType = SQL_C_TIMESTAMP; break;
      case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: cType = SQL_C_BINARY; break;
      default: cType = SQL_C_CHAR; break;
    }
  }
  SQLLEN indicator = 0;
  // Reads a value of fixed size and returns false for NULL, so the cases below set a type only
  // when there is a value.
  auto fixed = [&](SQLSMALLINT type, void* target, SQLLEN size) {
    SQLRETURN rc = SQLGetData(m_hstmt, column, type, target, size, &indicator);
    if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
    return indicator != SQL_NULL_DATA;
  };
  switch (cType) {
    case SQL_C_BIT: {
      unsigned char bit = 0;
      if (fixed(SQL_C_BIT, &bit, sizeof bit)) { value.m_dwType = DBVT_BOOL; value.m_boolVal = bit != 0; }
      return;
    }
    case SQL_C_UTINYINT: {
      unsigned char v = 0;
      if (fixed(SQL_C_UTINYINT, &v, sizeof v)) { value.m_dwType = DBVT_UCHAR; value.m_chVal = v; }
      return;
    }
    case SQL_C_SSHORT: {
      short v = 0;
      if (fixed(SQL_C_SSHORT, &v, sizeof v)) { value.m_dwType = DBVT_SHORT; value.m_iVal = v; }
      return;
    }
    case SQL_C_SLONG: {
      SQLINTEGER v = 0;
      if (fixed(SQL_C_SLONG, &v, sizeof v)) { value.m_dwType = DBVT_LONG; value.m_lVal = v; }
      return;
    }
    case SQL_C_FLOAT: {
      float v = 0;
      if (fixed(SQL_C_FLOAT, &v, sizeof v)) { value.m_dwType = DBVT_SINGLE; value.m_fltVal = v; }
      return;
    }
    case SQL_C_DOUBLE: {
      double v = 0;
      if (fixed(SQL_C_DOUBLE, &v, sizeof v)) { value.m_dwType = DBVT_DOUBLE; value.m_dblVal = v; }
      return;
    }
    case SQL_C_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT v{};
      if (fixed(SQL_C_TIMESTAMP, &v, sizeof v)) {
        value.m_pdate = new TIMESTAMP_STRUCT_MFC{v.year, v.month, v.day, v.hour, v.minute, v.second, v.fraction};
        value.m_dwType = DBVT_DATE;
      }
      return;
    }
    case SQL_C_BINARY: {
      // Held locally until complete, so an error halfway through frees the data and leaves the
      // variant untouched.
      auto binary = std::make_unique<CLongBinary>();
      unsigned char chunk[4096];
      for (;;) {
        SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_BINARY, chunk, sizeof chunk, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
        if (indicator == SQL_NULL_DATA) return;
        // The indicator gives the bytes left before this call, which can exceed the chunk. For
        // 10000 bytes it reads 10000, 5904 and 1808, and the pieces are 4096, 4096 and 1808.
        size_t got = indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof chunk) ? sizeof chunk
                                                                                               : static_cast<size_t>(indicator);
        binary->m_data.insert(binary->m_data.end(), chunk, chunk + got);
        if (rc == SQL_SUCCESS) break;
      }
      binary->m_dwDataLength = binary->m_data.size();
      value.m_pbinary = binary.release();
      value.m_dwType = DBVT_BINARY;
      return;
    }
    default: {
      // Text in pieces, as long as the driver has more.
      WideString text;
      SQLWCHAR chunk[2048];
      for (;;) {
        SQLRETURN rc = SQLGetData(m_hstmt, column, SQL_C_WCHAR, chunk, sizeof chunk, &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
        if (indicator == SQL_NULL_DATA) return;
        // The driver ends each piece with a terminator, so a full chunk carries 2047 units. A text
        // of 5000 units comes as 2047, 2047 and 906.
        size_t units = std::size(chunk) - 1;
        if (indicator != SQL_NO_TOTAL && static_cast<size_t>(indicator) / sizeof(SQLWCHAR) < units)
          units = static_cast<size_t>(indicator) / sizeof(SQLWCHAR);
        text.append(chunk, units);
        if (rc == SQL_SUCCESS) break;
      }
      // Converted only once joined, since a surrogate pair split between two chunks would
      // otherwise be seen as two lone halves. The type is set after the allocation, so Clear
      // cannot meet a type without its pointer.
      value.m_pstring = new CString(AnsiFromWide(text));
      value.m_dwType = DBVT_STRING;
      return;
    }
  }
}

void CRecordset::GetFieldValue(short index, CString& value) {
  CDBVariant variant;
  GetFieldValue(index, variant, SQL_C_CHAR);
  // A NULL field gives an empty string here; callers who must tell the two apart need the variant
  // form.
  value = variant.m_dwType == DBVT_STRING ? std::move(*variant.m_pstring) : CString();
}

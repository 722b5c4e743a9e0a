// CBulkRecordsetMod, CDynamicBulkSet and CTables.
#include "kelmora/recordsets.h"

#include "platform/mfc/odbc_includes.h"
#include "platform/mfc/odbc_text.h"

// Runs the operation through SQLSetPos, then judges it by the row status array and not by the
// return code alone: a row counts as changed only when its status equals the expected one.
bool CBulkRecordsetMod::SetPosition(int row, int operation, int lock, unsigned short status) {
  if (!m_hstmt) return false;
  SQLRETURN rc;
  // An asynchronous statement reports SQL_STILL_EXECUTING until it is done, so the same call is
  // repeated.
  do {
    rc = SQLSetPos(m_hstmt, static_cast<SQLSETPOSIROW>(row), static_cast<SQLUSMALLINT>(operation),
                   static_cast<SQLUSMALLINT>(lock));
  } while (rc == SQL_STILL_EXECUTING);
  if (!SQL_SUCCEEDED(rc)) return false;
  const unsigned short* statuses = GetRowStatusArray();
  const DWORD rows = GetRowsFetched();
  // Row 0 addresses the whole rowset, so one row with another status makes the result false.
  if (row == 0) {
    for (DWORD i = 0; i < rows; ++i)
      if (statuses[i] != status) return false;
    return true;
  }
  // Rows count from 1 and the status array from 0. A row beyond the fetched ones gives false and
  // its status is not read.
  return static_cast<DWORD>(row) <= rows && statuses[row - 1] == status;
}

bool CBulkRecordsetMod::UpdateRow(int row, int lock) { return SetPosition(row, SQL_UPDATE, lock, SQL_ROW_UPDATED); }
bool CBulkRecordsetMod::AddRow(int row, int lock) { return SetPosition(row, SQL_ADD, lock, SQL_ROW_ADDED); }
bool CBulkRecordsetMod::DeleteRow(int row, int lock) { return SetPosition(row, SQL_DELETE, lock, SQL_ROW_DELETED); }

CDynamicBulkSet::~CDynamicBulkSet() {
  try {
    CDynamicBulkSet::Close();
  } catch (...) {
  }
}

void CDynamicBulkSet::Close() {
  // The base class closes first, because the arrays below hold the buffer pointers that
  // DoBulkFieldExchange hands to the framework. They may go only when the recordset is done with
  // them.
  CBulkRecordsetMod::Close();
  m_Values.reset();
  m_Lengths.reset();
  bufferLengths_.clear();
  m_nBoundColumns = 0;
}

// Size 10 gives 64, 100 gives 100, and 256 or more gives 64000.
int CDynamicBulkSet::BufferLength(unsigned long columnSize) {
  if (columnSize >= 256) return 64000;
  if (columnSize < 64) return 64;
  return static_cast<int>(columnSize);
}

void CDynamicBulkSet::DoBulkFieldExchange(CFieldExchange* fx) {
  // The column count is known only once the statement is open, so the arrays are made on the first
  // allocation pass. Close resets m_Values, which lets the next Open size them anew.
  if (fx->m_nOperation == CFieldExchange::AllocMultiRowBuffer && !m_Values) {
    const short columns = GetODBCFieldCount();
    m_nBoundColumns = columns;
    // The framework expects m_nFields to equal the number of bulk RFX calls made in the loop
    // below.
    m_nFields = static_cast<UINT>(columns);
    m_Values = std::make_unique<LPSTR[]>(static_cast<size_t>(columns));
    m_Lengths = std::make_unique<long*[]>(static_cast<size_t>(columns));
    bufferLengths_.assign(static_cast<size_t>(columns), 64);
    for (short i = 0; i < columns; ++i) {
      CODBCFieldInfo info;
      GetODBCFieldInfo(i, info);
      bufferLengths_[static_cast<size_t>(i)] = BufferLength(info.m_nPrecision);
    }
  }
  for (int i = 0; i < m_nBoundColumns; ++i)
    RFX_Text_Bulk(fx, "Dummy", &m_Values[static_cast<size_t>(i)], &m_Lengths[static_cast<size_t>(i)],
                  bufferLengths_[static_cast<size_t>(i)]);
}

void CDynamicBulkSet::CheckRowsetError(RETCODE retCode) {
  if (retCode == SQL_SUCCESS || retCode == SQL_NO_DATA) return;
  if (retCode == SQL_SUCCESS_WITH_INFO) {
    // This exception object only collects the driver's diagnostics for the test below; it is not
    // thrown itself.
    CDBException e(retCode);
    e.BuildErrorString(m_pDatabase, m_hstmt);
    // An error in a row counts only when the text was not merely cut.
    if (e.m_strStateNativeOrigin.Find("State:01S01") >= 0 && e.m_strStateNativeOrigin.Find("State:01004") < 0) {
      e.Empty();
      AfxThrowDBException(AFX_SQL_ERROR_ROW_FETCH, nullptr);
    }
    return;
  }
  AfxThrowDBException(retCode, m_pDatabase, m_hstmt);
}

CTables::~CTables() {
  try {
    Close();
  } catch (...) {
  }
}

void CTables::DoFieldExchange(CFieldExchange* fx) {
  RFX_Text(fx, "TABLE_QUALIFIER", m_strTableQualifier, 256);
  RFX_Text(fx, "TABLE_OWNER", m_strTableOwner, 256);
  RFX_Text(fx, "TABLE_NAME", m_strTableName, 256);
  RFX_Text(fx, "TABLE_TYPE", m_strTableType, 256);
  RFX_Text(fx, "REMARKS", m_strRemarks, 256);
}

// Runs the catalogue query on a statement of its own and then opens the recordset over that result
// instead of over an SQL text.
int CTables::Open(LPCTSTR qualifier, LPCTSTR owner, LPCTSTR name, LPCTSTR tableType, UINT openType) {
  Close();
  if (!m_pDatabase || !m_pDatabase->IsOpen()) return 0;
  SQLUSMALLINT supported = SQL_FALSE;
  if (!SQL_SUCCEEDED(SQLGetFunctions(m_pDatabase->m_hdbc, SQL_API_SQLTABLES, &supported)) || !supported) return 0;
  try {
    AllocStatement();
    using mfc_odbc::WideFromAnsi;
    auto wide = [](LPCTSTR text) { return text ? WideFromAnsi(text) : mfc_odbc::WideString(); };
    mfc_odbc::WideString q = wide(qualifier), o = wide(owner), n = wide(name), t = wide(tableType);
    // A null argument must reach the driver as a null pointer, meaning no restriction; an empty
    // string would be a search value of its own.
    auto pointer = [](LPCTSTR text, mfc_odbc::WideString& w) { return text ? w.data() : nullptr; };
    auto length = [](LPCTSTR text) { return static_cast<SQLSMALLINT>(text ? SQL_NTS : 0); };
    // SQL_NTS lengths need a terminator. It is appended before data() is taken in the call, since
    // growing the string can move its buffer.
    q.push_back(0);
    o.push_back(0);
    n.push_back(0);
    t.push_back(0);
    SQLRETURN rc;
    do {
      rc = SQLTablesW(m_hstmt, pointer(qualifier, q), length(qualifier), pointer(owner, o), length(owner),
                      pointer(name, n), length(name), pointer(tableType, t), length(tableType));
    } while (rc == SQL_STILL_EXECUTING);
    if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, m_pDatabase, m_hstmt);
    OpenExecuted(openType, readOnly);
  } catch (...) {
    // Gives back the statement allocated above before the exception goes on to the caller.
    Close();
    throw;
  }
  return 1;
}

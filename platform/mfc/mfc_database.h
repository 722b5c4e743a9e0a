// MFC's database classes over unixODBC: CDatabase, CRecordset with field
// exchange (RFX_Text, RFX_Text_Bulk), CDBVariant, CODBCFieldInfo and
// CDBException.
//
// Texts are Windows-1252 on this side; the classes call ODBC's W functions
// and convert to and from UTF-16, so a driver that stores UTF-8 gets valid
// text. SQL types are reported as MFC 4.2 saw them: 9/10/11 for date, time
// and timestamp, 1/12/-1 for the wide text types.
//
// Connections: OpenEx takes a connect string of KEY=value pairs, a value
// optionally in braces. FILEDSN names a file data source whose [ODBC]
// section it reads itself (keys of the string win). A DRIVER must be one
// that SQLDrivers lists (never a library path). Where DBQ is given and
// DATABASE is not, DATABASE gets the same value (drivers differ in which
// they read). A value holding ";", "{" or "}" is refused. The connect
// string kept (GetConnect) has no PWD.
//
// Errors throw CDBException by value. One thread per object.
#pragma once

#include <memory>
#include <vector>

#include "platform/mfc/mfc_file.h"
#include "platform/mfc/mfc_string.h"

typedef void* HENV;
typedef void* HDBC;
typedef void* HSTMT;
typedef short RETCODE;

// MFC's error codes of the database classes.
#define AFX_SQL_ERROR 1000
#define AFX_SQL_ERROR_CONNECT_FAIL (AFX_SQL_ERROR + 1)
#define AFX_SQL_ERROR_RECORDSET_FORWARD_ONLY (AFX_SQL_ERROR + 2)
#define AFX_SQL_ERROR_EMPTY_COLUMN_LIST (AFX_SQL_ERROR + 3)
#define AFX_SQL_ERROR_FIELD_SCHEMA_MISMATCH (AFX_SQL_ERROR + 4)
#define AFX_SQL_ERROR_ILLEGAL_MODE (AFX_SQL_ERROR + 5)
#define AFX_SQL_ERROR_NO_CURRENT_RECORD (AFX_SQL_ERROR + 11)
#define AFX_SQL_ERROR_RECORDSET_READONLY (AFX_SQL_ERROR + 13)
#define AFX_SQL_ERROR_SQL_NO_TOTAL (AFX_SQL_ERROR + 14)
#define AFX_SQL_ERROR_DATA_TRUNCATED (AFX_SQL_ERROR + 16)
#define AFX_SQL_ERROR_ROW_FETCH (AFX_SQL_ERROR + 22)
// Not MFC's: a statement or connect string that the layer refuses.
#define AFX_SQL_ERROR_REFUSED (AFX_SQL_ERROR + 90)
#define AFX_SQL_ERROR_DRIVER_NOT_LISTED (AFX_SQL_ERROR + 91)

#define AFX_DB_USE_DEFAULT_TYPE (0xFFFFFFFF)

class CDatabase;
class CRecordset;

class CDBException : public CException {
 public:
  explicit CDBException(RETCODE retCode = 0) : m_nRetCode(retCode) {}
  // Collects the diagnostic records of the handles: m_strError gets the
  // messages, m_strStateNativeOrigin one "State:%s,Native:%ld,Origin:%s"
  // line per record.
  void BuildErrorString(CDatabase* database, HSTMT statement, BOOL trace = TRUE);
  void BuildErrorString(HDBC connection, HSTMT statement);
  CString GetErrorText() const override { return m_strError; }
  void Empty() {
    m_strError.Empty();
    m_strStateNativeOrigin.Empty();
  }

  RETCODE m_nRetCode;
  CString m_strError;
  CString m_strStateNativeOrigin;
};

// Throws a CDBException: for an ODBC return code with the handles'
// diagnostics, or for one of the AFX_SQL_ERROR codes with its text.
[[noreturn]] void AfxThrowDBException(RETCODE retCode, CDatabase* database, HSTMT statement);
[[noreturn]] void AfxThrowDBException(RETCODE code, LPCTSTR text);

// The shared ODBC 3 environment of the process.
HENV AfxGetHENV();

// The drivers that SQLDrivers lists, in its order.
std::vector<CString> AfxInstalledDrivers();

class CDatabase : public CObject {
 public:
  enum DbOpenOptions {
    openExclusive = 0x0001, openReadOnly = 0x0002, useCursorLib = 0x0004,
    noOdbcDialog = 0x0008, forceOdbcDialog = 0x0010
  };
  CDatabase();
  ~CDatabase() override;
  CDatabase(const CDatabase&) = delete;
  CDatabase& operator=(const CDatabase&) = delete;

  // Connects (see the header comment). TRUE connected; throws CDBException
  // when the driver or the layer refuses.
  virtual BOOL OpenEx(LPCTSTR connect, DWORD options = 0);
  virtual BOOL Open(LPCTSTR dsn, BOOL exclusive = FALSE, BOOL readOnly = FALSE,
                    LPCTSTR connect = "ODBC;", BOOL useCursorLib = TRUE);
  virtual void Close();
  BOOL IsOpen() const { return m_hdbc != nullptr; }
  BOOL CanUpdate() const { return IsOpen() && m_bUpdatable; }
  BOOL CanTransact() const { return IsOpen() && m_bTransactions; }
  CString GetDatabaseName() const;
  // The connect string of the connection, without PWD.
  const CString& GetConnect() const { return m_strConnect; }

  // Runs one statement; BindParameters is called with its handle first.
  void ExecuteSQL(LPCTSTR sql);
  BOOL BeginTrans();
  BOOL CommitTrans();
  BOOL Rollback();

  // Called for every statement ExecuteSQL runs, before it runs.
  virtual void BindParameters(HSTMT statement);
  // Called for every new statement handle of the connection.
  virtual void OnSetOptions(HSTMT statement);

  HDBC m_hdbc = nullptr;
  BOOL m_bUpdatable = FALSE;
  BOOL m_bTransactions = FALSE;
  // The driver's identifier quote character; ' ' when it has none.
  char m_chIDQuoteChar = '"';
  DWORD m_dwQueryTimeout = 15;

 protected:
  CString m_strConnect;
};

struct CODBCFieldInfo {
  CString m_strName;
  short m_nSQLType = 0;
  unsigned long m_nPrecision = 0;
  short m_nScale = 0;
  short m_nNullability = 0;
};

struct TIMESTAMP_STRUCT_MFC {
  short year;
  unsigned short month, day, hour, minute, second;
  unsigned int fraction;
};

class CLongBinary : public CObject {
 public:
  std::vector<unsigned char> m_data;
  ULONG_PTR m_dwDataLength = 0;
};

#define DBVT_NULL 0
#define DBVT_BOOL 1
#define DBVT_UCHAR 2
#define DBVT_SHORT 3
#define DBVT_LONG 4
#define DBVT_SINGLE 5
#define DBVT_DOUBLE 6
#define DBVT_DATE 7
#define DBVT_STRING 8
#define DBVT_BINARY 9

class CDBVariant {
 public:
  CDBVariant() = default;
  ~CDBVariant() { Clear(); }
  CDBVariant(const CDBVariant&) = delete;
  CDBVariant& operator=(const CDBVariant&) = delete;
  void Clear();

  DWORD m_dwType = DBVT_NULL;
  union {
    BOOL m_boolVal;
    unsigned char m_chVal;
    short m_iVal;
    LONG m_lVal;
    float m_fltVal;
    double m_dblVal;
    TIMESTAMP_STRUCT_MFC* m_pdate;
    CString* m_pstring;
    CLongBinary* m_pbinary;
  };
};

class CFieldExchange {
 public:
  enum RFX_Operation {
    BindParam, RebindParam, BindFieldToColumn, BindFieldForUpdate, UnbindFieldForUpdate,
    Fixup, MarkForAddNew, MarkForUpdate, Name, NameValue, Value, SetFieldNull,
    StoreField, LoadField, AllocCache, AllocMultiRowBuffer, DeleteMultiRowBuffer
  };
  UINT m_nOperation = BindFieldToColumn;
  CRecordset* m_prs = nullptr;
  UINT m_nFields = 0;
};

// Binds the next result column as text of at most maxLength - 1 characters.
void RFX_Text(CFieldExchange* fx, LPCTSTR name, CString& value, int maxLength = 255,
              int columnType = 12, short scale = 0);
// Binds the next result column in bulk: *values gets rowset-size buffers of
// maxLength characters each (zero-terminated), *lengths their lengths
// (SQL_NULL_DATA -1 for NULL). Allocated and freed by the recordset unless
// it was opened with userAllocMultiRowBuffers.
void RFX_Text_Bulk(CFieldExchange* fx, LPCTSTR name, LPSTR* values, long** lengths, int maxLength);

// A diagnostic record that a driver left with a successful execution.
struct CDBDiagnostic {
  CString m_strState;
  long m_nNative = 0;
  CString m_strMessage;  // without the "[vendor][component]" origin
};

class CRecordset : public CObject {
 public:
  enum OpenType { dynaset = 0, snapshot = 1, forwardOnly = 2, dynamic = 3 };
  enum OpenOptions {
    none = 0x0, readOnly = 0x0004, appendOnly = 0x0008, skipDeletedRecords = 0x0010,
    noDirtyFieldCheck = 0x0020, useBookmarks = 0x0100, useMultiRowFetch = 0x0200,
    userAllocMultiRowBuffers = 0x0400, useExtendedFetch = 0x0800, executeDirect = 0x2000,
    optimizeBulkAdd = 0x4000, firstBulkAdd = 0x8000
  };

  explicit CRecordset(CDatabase* database = nullptr);
  ~CRecordset() override;
  CRecordset(const CRecordset&) = delete;
  CRecordset& operator=(const CRecordset&) = delete;

  // Runs one SELECT (a bare table name selects all of it), binds the
  // columns of the field exchange and fetches the first row or rowset.
  // Any other statement is refused. Throws CDBException.
  virtual BOOL Open(UINT openType = AFX_DB_USE_DEFAULT_TYPE, LPCTSTR sql = nullptr, DWORD options = none);
  virtual void Close();
  BOOL IsOpen() const { return m_hstmt != nullptr; }
  BOOL IsEOF() const { return eof_; }
  BOOL IsBOF() const { return bof_; }
  BOOL CanUpdate() const;
  // Next row, or next rowset with multi-row fetch.
  void MoveNext();
  // Rows seen so far: 0 or 1 right after Open.
  long GetRecordCount() const { return recordCount_; }
  void SetRowsetSize(DWORD rows);
  DWORD GetRowsetSize() const { return rowsetSize_; }
  DWORD GetRowsFetched() const { return rowsFetched_; }
  // Status of each row of the rowset (SQL_ROW_SUCCESS …).
  const unsigned short* GetRowStatusArray() const { return rowStatus_.data(); }

  // The warnings of the last Open's execution (SQL_SUCCESS_WITH_INFO), at
  // most kMaximumExecuteDiagnostics of them, in the driver's order.
  const std::vector<CDBDiagnostic>& GetExecuteDiagnostics() const { return executeDiagnostics_; }
  static constexpr size_t kMaximumExecuteDiagnostics = 2000;

  short GetODBCFieldCount();
  void GetODBCFieldInfo(short index, CODBCFieldInfo& info);
  // The value of a column of the current row by MFC's default C types.
  void GetFieldValue(short index, CDBVariant& value, short fieldType = -1);
  void GetFieldValue(short index, CString& value);

  virtual void DoFieldExchange(CFieldExchange*) {}
  virtual void DoBulkFieldExchange(CFieldExchange*) {}
  virtual CString GetDefaultConnect() { return "ODBC;"; }
  virtual CString GetDefaultSQL() { return CString(); }
  // Examines the return code of a multi-row fetch: 01S01 (error in a row)
  // throws AFX_SQL_ERROR_ROW_FETCH, other information passes, any other
  // failure throws.
  virtual void CheckRowsetError(RETCODE retCode);

  CDatabase* m_pDatabase;
  HSTMT m_hstmt = nullptr;
  UINT m_nFields = 0;
  UINT m_nParams = 0;
  CString m_strFilter;
  CString m_strSort;

 protected:
  UINT m_nOpenType = snapshot;
  DWORD m_dwOptions = none;
  // Runs the fetch and the conversions of the bound columns.
  RETCODE FetchNext();
  // For a statement that a subclass executed itself (a catalogue call):
  // binds the field exchange and fetches the first row.
  void OpenExecuted(UINT openType, DWORD options);
  void AllocStatement();

 private:
  friend void RFX_Text(CFieldExchange*, LPCTSTR, CString&, int, int, short);
  friend void RFX_Text_Bulk(CFieldExchange*, LPCTSTR, LPSTR*, long**, int);
  struct BoundColumn;
  void RunFieldExchange(UINT operation);
  void ConvertBoundColumns();
  void FreeBulkBuffers();
  void KeepExecuteDiagnostics();
  // The cached description of a column (described on first use).
  const CODBCFieldInfo& DescribedColumn(short index);

  std::vector<std::unique_ptr<BoundColumn>> columns_;
  std::vector<CDBDiagnostic> executeDiagnostics_;
  // The described columns of the open result, filled as they are asked for.
  std::vector<std::unique_ptr<CODBCFieldInfo>> fieldInfos_;
  CODBCFieldInfo scratchInfo_;
  bool eof_ = true, bof_ = true;
  long recordCount_ = 0;
  DWORD rowsetSize_ = 25;
  DWORD rowsFetched_ = 0;
  std::vector<unsigned short> rowStatus_;
  unsigned long rowsFetchedDriver_ = 0;
  bool bulk_ = false;
  bool ownDatabase_ = false;
};

// CDatabase and CDBException over unixODBC's W functions.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc_database.h"
#include "platform/mfc/odbc_text.h"

using mfc_odbc::AnsiFromWide;
using mfc_odbc::AnsiFromWideZ;
using mfc_odbc::WideFromAnsi;
using mfc_odbc::WideString;

namespace {

// Opens ODBC connections from MFC-style connect strings, runs SQL on them and turns driver
// diagnostics into CDBException. OpenEx splits the string into pairs, merges in a file data
// source, checks the result and joins it again for the driver manager. The other CDatabase members
// work on m_hdbc, which is null while the database is closed. Text goes to the W functions through
// WideFromAnsi and comes back through AnsiFromWideZ. The connections share the one environment of
// AfxGetHENV.
struct ConnectPair {
  std::string key;  // upper case
  std::string value;
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(AnsiToUpper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool HasConnectSpecial(const std::string& value) { return value.find_first_of(";{}") != std::string::npos; }

// Throws, so the parsing code needs no error path after a call.
[[noreturn]] void Refuse(const std::string& text) { AfxThrowDBException(AFX_SQL_ERROR_REFUSED, text.c_str()); }

// KEY=value;KEY={value};… A braced value may hold ";" (driver names do),
// never a brace. "ODBC;" at the start, as MFC writes it, is dropped.
std::vector<ConnectPair> ParseConnect(const std::string& text) {
  std::vector<ConnectPair> pairs;
  size_t i = 0;
  if (text.compare(0, 5, "ODBC;") == 0) i = 5;
  while (i < text.size()) {
    size_t equals = text.find('=', i);
    size_t semicolon = text.find(';', i);
    // A piece without "=" is accepted only when blank, so ";;" and a trailing ";" do no harm.
    if (semicolon != std::string::npos && (equals == std::string::npos || semicolon < equals)) {
      if (!Trimmed(text.substr(i, semicolon - i)).empty()) Refuse("Ungültige Verbindungsangabe: " + text.substr(i, semicolon - i));
      i = semicolon + 1;
      continue;
    }
    if (equals == std::string::npos) {
      if (!Trimmed(text.substr(i)).empty()) Refuse("Ungültige Verbindungsangabe");
      break;
    }
    ConnectPair pair;
    pair.key = Upper(Trimmed(text.substr(i, equals - i)));
    size_t j = equals + 1;
    while (j < text.size() && text[j] == ' ') ++j;
    // Takes everything up to the first "}". In "DRIVER={A;B};UID=me" the brace opens at 7 and
    // closes at 11, so the value is "A;B" and the next key starts at 13. A doubled "}}" is not an
    // escape: the second brace is refused as text after the value.
    if (j < text.size() && text[j] == '{') {
      size_t close = text.find('}', j + 1);
      if (close == std::string::npos) Refuse("Ungültige Verbindungsangabe bei " + pair.key);
      pair.value = text.substr(j + 1, close - j - 1);
      if (pair.value.find('{') != std::string::npos) Refuse("Ungültige Verbindungsangabe bei " + pair.key);
      j = close + 1;
      while (j < text.size() && text[j] == ' ') ++j;
      if (j < text.size() && text[j] != ';') Refuse("Ungültige Verbindungsangabe bei " + pair.key);
      i = j + 1;
    } else {
      size_t end = text.find(';', j);
      if (end == std::string::npos) end = text.size();
      // Blanks before an unbraced value were skipped, those behind it stay part of it: "PWD=a ;"
      // gives "a" and a blank.
      pair.value = text.substr(j, end - j);
      if (pair.value.find_first_of("{}") != std::string::npos) Refuse("Ungültige Verbindungsangabe bei " + pair.key);
      i = end + 1;
    }
    if (pair.key.empty()) Refuse("Ungültige Verbindungsangabe");
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// With duplicate keys the first one counts. The pointer looks into the vector and is invalid once
// the vector grows or is replaced.
const ConnectPair* FindPair(const std::vector<ConnectPair>& pairs, const std::string& key) {
  for (const auto& pair : pairs)
    if (pair.key == key) return &pair;
  return nullptr;
}

// The keys of a file data source's [ODBC] section.
std::vector<ConnectPair> ReadFileDsn(const std::string& path) {
  // Reading a section of a missing file gives the same empty result as an empty section, so the
  // file is tested first.
  if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
    Refuse("Die Dateidatenquelle " + path + " wurde nicht gefunden");
  std::string buffer(1 << 16, '\0');
  DWORD n = ::GetPrivateProfileSectionA("ODBC", buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
  std::vector<ConnectPair> pairs;
  size_t i = 0;
  while (i < n) {
    // The section arrives as "KEY=value" lines, each ended by a null character; n counts the
    // characters used in the buffer.
    size_t end = buffer.find('\0', i);
    if (end == std::string::npos || end > n) end = n;
    std::string line = buffer.substr(i, end - i);
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
      ConnectPair pair{Upper(Trimmed(line.substr(0, equals))), Trimmed(line.substr(equals + 1))};
      // OpenEx puts the braces around the driver name itself, so those of the file are removed
      // here to avoid doubling them.
      if (pair.value.size() >= 2 && pair.value.front() == '{' && pair.value.back() == '}')
        pair.value = pair.value.substr(1, pair.value.size() - 2);
      if (!pair.key.empty()) pairs.push_back(std::move(pair));
    }
    i = end + 1;
  }
  return pairs;
}

bool SameNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

void CollectDiagnostics(SQLSMALLINT type, SQLHANDLE handle, CDBException& e) {
  // ODBC numbers its diagnostic records from 1. The loop ends at the first one that cannot be
  // read, after 49 at the latest.
  for (SQLSMALLINT record = 1; record < 50; ++record) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLWCHAR message[2048];
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &native, message,
                                  static_cast<SQLSMALLINT>(std::size(message)), &length);
    if (!SQL_SUCCEEDED(rc)) break;
    std::string text = AnsiFromWideZ(message, std::size(message));
    std::string origin;
    // The leading "[vendor][component]" groups name the origin.
    while (!text.empty() && text[0] == '[') {
      size_t close = text.find(']');
      if (close == std::string::npos) break;
      origin += text.substr(0, close + 1);
      text.erase(0, close + 1);
    }
    CString line;
    line.Format("State:%s,Native:%ld,Origin:%s\n", AnsiFromWideZ(state, 6).c_str(), static_cast<long>(native),
                origin.c_str());
    e.m_strStateNativeOrigin += line;
    e.m_strError += CString(text) + "\n";
  }
}

}  // namespace

void CDBException::BuildErrorString(HDBC connection, HSTMT statement) {
  Empty();
  // Asks the most specific handle first. The connection is asked only if the statement gave no
  // text, as when allocating a statement failed, and the environment only if there is neither.
  if (statement) CollectDiagnostics(SQL_HANDLE_STMT, statement, *this);
  if (m_strError.IsEmpty() && connection) CollectDiagnostics(SQL_HANDLE_DBC, connection, *this);
  if (m_strError.IsEmpty() && !connection && !statement) CollectDiagnostics(SQL_HANDLE_ENV, AfxGetHENV(), *this);
}

void CDBException::BuildErrorString(CDatabase* database, HSTMT statement, BOOL) {
  BuildErrorString(database ? database->m_hdbc : nullptr, statement);
}

void AfxThrowDBException(RETCODE retCode, CDatabase* database, HSTMT statement) {
  CDBException e(retCode);
  // Reads the diagnostics while the handles still exist; in ExecuteSQL the statement is freed as
  // soon as the exception leaves. The exception is thrown as an object, not as a pointer, so
  // handlers have to catch it by reference.
  e.BuildErrorString(database, statement);
  if (e.m_strError.IsEmpty()) e.m_strError.Format("ODBC-Fehler %d\n", static_cast<int>(retCode));
  throw e;
}

void AfxThrowDBException(RETCODE code, LPCTSTR text) {
  CDBException e(code);
  e.m_strError = text ? text : "";
  if (code == AFX_SQL_ERROR_ROW_FETCH && e.m_strError.IsEmpty())
    e.m_strError = "Fehler beim Abrufen einer Datenzeile";
  throw e;
}

HENV AfxGetHENV() {
  // The static is initialised once, even with several threads. A failure is kept as well: later
  // calls then return null without another try.
  static HENV environment = [] {
    SQLHENV env = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return static_cast<HENV>(nullptr);
    // The ODBC version has to be set before a connection can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return static_cast<HENV>(env);
  }();
  return environment;
}

std::vector<CString> AfxInstalledDrivers() {
  std::vector<CString> drivers;
  HENV env = AfxGetHENV();
  if (!env) return drivers;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLWCHAR name[1024];
    SQLSMALLINT length = 0;
    SQLSMALLINT attributeLength = 0;
    SQLRETURN rc = SQLDriversW(env, direction, name, static_cast<SQLSMALLINT>(std::size(name)), &length, nullptr, 0,
                               &attributeLength);
    if (!SQL_SUCCEEDED(rc)) break;
    // Set before the length test, because its "continue" would otherwise fetch the first driver
    // again without end.
    direction = SQL_FETCH_NEXT;
    // A cut name would name another driver: left out.
    if (length >= static_cast<SQLSMALLINT>(std::size(name))) continue;
    drivers.push_back(CString(AnsiFromWideZ(name, std::size(name))));
  }
  return drivers;
}

CDatabase::CDatabase() = default;

CDatabase::~CDatabase() {
  // An exception that leaves a destructor would end the program.
  try {
    Close();
  } catch (...) {
  }
}

BOOL CDatabase::Open(LPCTSTR dsn, BOOL exclusive, BOOL readOnly, LPCTSTR connect, BOOL useCursorLib) {
  std::string text = connect ? connect : "";
  // A ";" is added only where needed: "UID=me" and the source "Shop" give "UID=me;DSN=Shop", while
  // an empty string gives just "DSN=Shop".
  if (dsn && *dsn) text += std::string(text.empty() || text.back() == ';' ? "" : ";") + "DSN=" + dsn;
  DWORD options = noOdbcDialog;
  if (exclusive) options |= openExclusive;
  if (readOnly) options |= openReadOnly;
  if (useCursorLib) options |= CDatabase::useCursorLib;
  return OpenEx(text.c_str(), options);
}

// Closes the current connection first, so after a failed call the database is closed and not still
// on the old source. Bad strings and failed connections throw; FALSE is returned only when the
// driver manager answers SQL_NO_DATA.
BOOL CDatabase::OpenEx(LPCTSTR connect, DWORD options) {
  Close();
  std::vector<ConnectPair> pairs = ParseConnect(connect ? connect : "");
  // A file data source: its keys join those of the string, which win.
  if (const ConnectPair* file = FindPair(pairs, "FILEDSN")) {
    // Copied, because the pair it comes from disappears when pairs is replaced below.
    std::string path = file->value;
    std::vector<ConnectPair> merged;
    for (const auto& pair : pairs)
      if (pair.key != "FILEDSN") merged.push_back(pair);
    for (auto& pair : ReadFileDsn(path))
      if (!FindPair(merged, pair.key)) merged.push_back(std::move(pair));
    pairs = std::move(merged);
  }
  const ConnectPair* driver = FindPair(pairs, "DRIVER");
  if (driver) {
    // unixODBC also accepts the path of a driver library as DRIVER. Here only a name from the
    // installed list passes, compared without regard to case.
    std::vector<CString> installed = AfxInstalledDrivers();
    bool listed = std::any_of(installed.begin(), installed.end(),
                              [&](const CString& name) { return SameNoCase(name.str(), driver->value); });
    if (!listed || driver->value.find_first_of("{}") != std::string::npos)
      AfxThrowDBException(AFX_SQL_ERROR_DRIVER_NOT_LISTED,
                          ("Der ODBC-Treiber \"" + driver->value + "\" ist nicht installiert.").c_str());
  }
  // These values are written without braces below, where a ";" would begin a new key. So
  // "PWD={a;b}" parses but is refused here.
  for (const auto& pair : pairs)
    if (pair.key != "DRIVER" && HasConnectSpecial(pair.value))
      Refuse("Ungültiges Zeichen in der Verbindungsangabe " + pair.key);
  // Drivers differ in the key they read for the database, so a DBQ value is also passed as
  // DATABASE unless that key is given.
  if (const ConnectPair* dbq = FindPair(pairs, "DBQ"); dbq && !FindPair(pairs, "DATABASE"))
    pairs.push_back({"DATABASE", dbq->value});

  std::string full, kept;
  for (const auto& pair : pairs) {
    // ODBC uses whichever of DSN and DRIVER comes first, so an empty DSN must not stand beside a
    // driver. After the push_back above, driver may point to freed memory and can only be tested
    // for null.
    if (pair.key == "DSN" && driver && (pair.value.empty() || pair.value == "''")) continue;
    std::string item = pair.key + "=" + (pair.key == "DRIVER" ? "{" + pair.value + "}" : pair.value) + ";";
    full += item;
    // full goes to the driver manager; kept, without PWD, later becomes m_strConnect.
    if (pair.key != "PWD") kept += item;
  }

  SQLHDBC dbc = nullptr;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, AfxGetHENV(), &dbc))) AfxThrowDBException(SQL_ERROR, nullptr, nullptr);
  // The access mode and the login timeout of 15 seconds are set before connecting, since the
  // timeout has no effect afterwards.
  if (options & openReadOnly)
    SQLSetConnectAttrW(dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0);
  SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
  WideString wide = WideFromAnsi(full);
  SQLWCHAR out[2048];
  SQLSMALLINT outLength = 0;
  // Lengths count characters here, not bytes. SQL_DRIVER_NOPROMPT makes incomplete data an error
  // instead of opening a dialog.
  SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wide.data(), static_cast<SQLSMALLINT>(wide.size()), out,
                                   static_cast<SQLSMALLINT>(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
  // The connect string held the password: overwrite the copies.
  std::fill(wide.begin(), wide.end(), SQLWCHAR(0));
  std::fill(std::begin(out), std::end(out), SQLWCHAR(0));
  std::fill(full.begin(), full.end(), '\0');
  if (rc == SQL_NO_DATA) {
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return FALSE;
  }
  if (!SQL_SUCCEEDED(rc)) {
    // The diagnostics belong to the connection handle, so they are read before it is freed.
    CDBException e(rc);
    e.BuildErrorString(dbc, nullptr);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (e.m_strError.IsEmpty()) e.m_strError = "Die Verbindung zur Datenquelle ist fehlgeschlagen.\n";
    throw e;
  }
  // The member is set only after success, so earlier exits free just the local handle.
  m_hdbc = dbc;
  m_strConnect = CString("ODBC;") + CString(kept);

  SQLWCHAR info[64] = {};
  SQLSMALLINT infoLength = 0;
  bool readOnlySource = false;
  // SQLGetInfoW takes the buffer size in bytes, hence sizeof and not the number of characters.
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DATA_SOURCE_READ_ONLY, info, sizeof info, &infoLength)))
    readOnlySource = info[0] == 'Y';
  m_bUpdatable = !(options & openReadOnly) && !readOnlySource;
  // Clears the "Y" or "N" of the previous answer, so that it cannot be taken for a quote
  // character.
  std::fill(std::begin(info), std::end(info), SQLWCHAR(0));
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_IDENTIFIER_QUOTE_CHAR, info, sizeof info, &infoLength)))
    m_chIDQuoteChar = info[0] && info[0] < 128 ? static_cast<char>(info[0]) : ' ';
  SQLUSMALLINT transactions = SQL_TC_NONE;
  if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_TXN_CAPABLE, &transactions, sizeof transactions, nullptr)))
    m_bTransactions = transactions != SQL_TC_NONE;
  return TRUE;
}

void CDatabase::Close() {
  if (!m_hdbc) return;
  SQLHDBC dbc = m_hdbc;
  // Cleared before the handle goes, so a second Close returns at once and no member uses the old
  // handle.
  m_hdbc = nullptr;
  m_strConnect.Empty();
  // SQLDisconnect fails while a transaction is open, so this has to come first. Work that was not
  // committed is lost.
  SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

CString CDatabase::GetDatabaseName() const {
  if (!m_hdbc) return CString();
  SQLWCHAR name[512] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetInfoW(m_hdbc, SQL_DATABASE_NAME, name, sizeof name, &length))) return CString();
  return CString(AnsiFromWideZ(name, std::size(name)));
}

// Binds nothing. ExecuteSQL calls it on the new statement just before the SQL runs.
void CDatabase::BindParameters(HSTMT) {}

void CDatabase::OnSetOptions(HSTMT statement) {
  // -1 leaves the driver's own timeout in place; 0 is passed on and means waiting without limit.
  if (m_dwQueryTimeout != static_cast<DWORD>(-1))
    SQLSetStmtAttrW(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(m_dwQueryTimeout)), 0);
}

void CDatabase::ExecuteSQL(LPCTSTR sql) {
  if (!m_hdbc) AfxThrowDBException(AFX_SQL_ERROR_ILLEGAL_MODE, "Die Datenbank ist nicht geöffnet.");
  SQLHSTMT statement = nullptr;
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, m_hdbc, &statement);
  if (!SQL_SUCCEEDED(rc)) AfxThrowDBException(rc, this, nullptr);
  // Frees the statement on every way out, also when OnSetOptions, BindParameters or the error
  // below throws.
  struct FreeStatement {
    SQLHSTMT h;
    ~FreeStatement() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
  } guard{statement};
  OnSetOptions(statement);
  BindParameters(statement);
  WideString wide = WideFromAnsi(sql ? sql : "");
  // A statement in asynchronous mode is polled by repeating the same call until it gives a final
  // result.
  do {
    rc = SQLExecDirectW(statement, wide.data(), static_cast<SQLINTEGER>(wide.size()));
  } while (rc == SQL_STILL_EXECUTING);
  // SQL_NO_DATA is no error: an UPDATE or DELETE that matched no row returns it.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) AfxThrowDBException(rc, this, statement);
}

BOOL CDatabase::BeginTrans() {
  if (!m_hdbc || !m_bTransactions) return FALSE;
  // Nothing is sent as a "begin": with autocommit off, the next statement opens the transaction,
  // which lasts until CommitTrans, Rollback or Close.
  return SQL_SUCCEEDED(SQLSetConnectAttrW(m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
}

static BOOL EndTransaction(HDBC dbc, SQLSMALLINT how) {
  if (!dbc) return FALSE;
  // Comes before autocommit is switched on again, because that switch commits whatever is still
  // open and would turn a rollback into a commit. The result reports the commit or rollback alone.
  BOOL ok = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc, how));
  SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  return ok;
}

BOOL CDatabase::CommitTrans() { return EndTransaction(m_hdbc, SQL_COMMIT); }

// Also ends the manual mode that BeginTrans started, so later statements commit one by one again.
BOOL CDatabase::Rollback() { return EndTransaction(m_hdbc, SQL_ROLLBACK); }

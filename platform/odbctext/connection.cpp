// A connection of the text driver: the folder of the text files, read from
// the connection string (or a data source), and the in-memory database the
// files are loaded into, which only our own loading may change.
#include <odbcinst.h>
#include <sys/stat.h>

#include "platform/odbctext/ansi_text.h"
#include "platform/odbctext/driver.h"
#include "platform/odbctext/text_values.h"

namespace odbctext {
namespace {

// Opens and closes a connection to a folder of text files. Connect parses the connection string,
// adds missing keys from odbc.ini, checks the folder, then opens an in-memory SQLite database and
// locks it down. Authorize runs while SQLite compiles a statement and permits changes only while
// the connection's loading flag is set. Disconnect, also run by the destructor, releases the
// statements before the database.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// "KEY=value;KEY={value};..." as upper-case keys and their values.
std::map<std::string, std::string> ParseConnectionString(std::string_view text) {
  std::map<std::string, std::string> attributes;
  size_t i = 0;
  while (i < text.size()) {
    const size_t equals = text.find('=', i);
    if (equals == std::string_view::npos) break;
    const std::string key = Upper(TrimSpaces(text.substr(i, equals - i)));
    size_t j = equals + 1;
    std::string value;
    // A value in braces may contain semicolons: DBQ={a;b};X=1 gives a;b. Without a closing brace
    // the rest of the string is the value. Text between the brace and the next semicolon is
    // dropped.
    if (j < text.size() && text[j] == '{') {
      const size_t close = text.find('}', j + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      value = std::string(text.substr(j + 1, end - j - 1));
      j = end == text.size() ? end : end + 1;
      const size_t semicolon = text.find(';', j);
      j = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
    } else {
      const size_t semicolon = text.find(';', j);
      const size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
      value = TrimSpaces(text.substr(j, end - j));
      j = end == text.size() ? end : end + 1;
    }
    // The first occurrence of a key wins.
    if (!key.empty() && !attributes.count(key)) attributes[key] = value;
    i = j;
  }
  return attributes;
}

// Only our own loading may write; a statement may read and call functions.
int Authorize(void* data, int action, const char*, const char*, const char*, const char*) {
  auto* connection = static_cast<Connection*>(data);
  if (connection->loading) return SQLITE_OK;
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    default:
      // Records that this rule, not a syntax error, made the statement fail to compile.
      connection->refused = true;
      return SQLITE_DENY;
  }
}

}  // namespace

Connection::~Connection() { Disconnect(); }

SQLRETURN Connection::Connect(std::string_view connection_string) {
  std::map<std::string, std::string> attributes = ParseConnectionString(connection_string);
  // A data source of odbc.ini supplies the keys the string leaves out.
  if (attributes.count("DSN") && !attributes["DSN"].empty()) {
    for (const char* key : {"DBQ", "DEFAULTDIR", "EXTENSIONS", "COLNAMEHEADER"}) {
      // A key in the connection string takes precedence over the data source.
      if (attributes.count(key)) continue;
      char value[1024] = "";
      SQLGetPrivateProfileString(attributes["DSN"].c_str(), key, "", value, sizeof value, "odbc.ini");
      if (value[0]) attributes[key] = value;
    }
  }
  // DEFAULTDIR counts only when DBQ is absent.
  std::string dbq = attributes.count("DBQ") ? attributes["DBQ"] : attributes["DEFAULTDIR"];
  for (char& c : dbq) {
    if (c == '\\') c = '/';
  }
  while (dbq.size() > 1 && dbq.back() == '/') dbq.pop_back();
  if (dbq.empty()) return diag.Error("08001", "Kein Verzeichnis der Textdateien angegeben (DBQ).");
  struct stat info {};
  if (stat(dbq.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return diag.Error("08001", "Das Verzeichnis \"" + Windows1252FromUtf8(dbq) + "\" gibt es nicht.");
  }
  folder = dbq;

  extensions.clear();
  const std::string list = attributes.count("EXTENSIONS") ? attributes["EXTENSIONS"] : "txt,csv,tab,asc";
  size_t start = 0;
  // Runs once for each comma-separated part. Both *.TXT and .txt end up as txt, and empty parts
  // are skipped.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string extension = TrimSpaces(std::string_view(list).substr(start, comma - start));
    if (extension.starts_with("*.")) extension.erase(0, 2);
    if (extension.starts_with(".")) extension.erase(0, 1);
    if (!extension.empty()) extensions.push_back(LowerAscii(extension));
    start = comma + 1;
  }
  if (attributes.count("COLNAMEHEADER")) {
    const std::string header = Upper(attributes["COLNAMEHEADER"]);
    column_name_header = header == "TRUE" || header == "1" || header == "YES";
  }

  if (sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // SQLite usually returns a handle even when opening fails, and it must still be closed.
    sqlite3_close(database);
    database = nullptr;
    return diag.Error("HY001", "Die Datenbank im Speicher kann nicht angelegt werden.");
  }
  // With no attached databases permitted, ATTACH cannot reach files on disk.
  sqlite3_limit(database, SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_db_config(database, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // SQLite keeps this pointer, so the connection must not move while the database is open.
  sqlite3_set_authorizer(database, Authorize, this);
  connected = true;
  return SQL_SUCCESS;
}

void Connection::Disconnect() {
  // Prepared statements refer to the database, so they are released before it is closed.
  for (Statement* statement : statements) statement->Unprepare();
  tables.clear();
  // The v2 close also copes with statements still open, by delaying the release until the last one
  // is finalized.
  if (database) sqlite3_close_v2(database);
  database = nullptr;
  connected = false;
}

SQLSMALLINT Connection::AppType(SQLSMALLINT sql_type) const {
  // ODBC 2 used other codes for dates and times: SQL_TYPE_TIMESTAMP, 93, becomes SQL_TIMESTAMP,
  // 11.
  if (environment && environment->odbc_version == SQL_OV_ODBC2) {
    switch (sql_type) {
      case SQL_TYPE_DATE: return SQL_DATE;
      case SQL_TYPE_TIME: return SQL_TIME;
      case SQL_TYPE_TIMESTAMP: return SQL_TIMESTAMP;
      default: break;
    }
  }
  return sql_type;
}

}  // namespace odbctext

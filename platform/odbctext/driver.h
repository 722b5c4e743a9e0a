// Internal: the handles of the text driver and the services its ODBC
// entry points share. Text inside the driver is UTF-8 (SQLite's own form);
// the reader's Windows-1252 turns into UTF-8 as a file is loaded, and the
// W entry points convert to and from UTF-16.
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sqlucode.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace odbctext {

// --- Diagnostics ---

struct DiagRecord {
  std::string state;    // five characters
  SQLINTEGER native = 0;
  std::string message;  // UTF-8
};

struct Diagnostics {
  std::vector<DiagRecord> records;
  SQLRETURN last_return = SQL_SUCCESS;
  void Clear() { records.clear(), last_return = SQL_SUCCESS; }
  // Adds a record. message is Windows-1252 (the driver's own texts), or
  // UTF-8 for the *Utf8 forms (SQLite's). Error returns SQL_ERROR.
  SQLRETURN Error(const char* state, std::string_view message, SQLINTEGER native = 0);
  SQLRETURN ErrorUtf8(const char* state, std::string_view message, SQLINTEGER native = 0);
  void Warn(const char* state, std::string_view message, SQLINTEGER native = 0);
  bool HasWarnings() const { return !records.empty(); }
};

// --- Values and result sets ---

enum class CellKind { kNull, kInteger, kReal, kText };

struct Cell {
  CellKind kind = CellKind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;  // UTF-8; valid until the row changes
};

struct ColumnInfo {
  std::string name;  // UTF-8
  SQLSMALLINT sql_type = SQL_VARCHAR;  // as ODBC 3 names it
  SQLULEN size = 255;
  SQLSMALLINT digits = 0;
  std::string table;  // UTF-8, may be empty
  bool nullable = true;
};

// A result: the columns and a cursor over the rows.
class ResultSet {
 public:
  virtual ~ResultSet() = default;
  std::vector<ColumnInfo> columns;
  // Moves to the next row; false at the end or on an error (error() then
  // holds SQLite's message).
  virtual bool Step() = 0;
  // Back to before the first row.
  virtual void Rewind() = 0;
  // A value of the current row, column from 0.
  virtual Cell Get(size_t column) = 0;
  virtual std::string error() const { return {}; }
};

// Rows held in memory (the catalogue functions).
class StaticResult : public ResultSet {
 public:
  struct Value {
    CellKind kind = CellKind::kNull;
    int64_t integer = 0;
    std::string text;
  };
  std::vector<std::vector<Value>> rows;
  bool Step() override { return ++row_ <= rows.size() && row_ > 0; }
  void Rewind() override { row_ = 0; }
  Cell Get(size_t column) override;

 private:
  size_t row_ = 0;
};

// --- Handles ---

struct Environment {
  Diagnostics diag;
  SQLINTEGER odbc_version = SQL_OV_ODBC3;
};

struct Statement;

// A table loaded from a text file.
struct LoadedTable {
  std::vector<ColumnInfo> columns;
};

struct Connection {
  Environment* environment = nullptr;
  Diagnostics diag;
  bool connected = false;
  std::string folder;                   // native path, no trailing "/"
  std::vector<std::string> extensions;  // lower case, no dot; "*" for all
  bool column_name_header = true;       // COLNAMEHEADER of the connection
  sqlite3* database = nullptr;
  std::map<std::string, LoadedTable> tables;  // by name, as in the statements
  std::set<Statement*> statements;
  bool loading = false;  // our own statements may write
  bool refused = false;  // the authoriser refused an operation
  SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
  SQLUINTEGER login_timeout = 0;

  ~Connection();
  SQLRETURN Connect(std::string_view connection_string);
  void Disconnect();
  // The ODBC 2 or 3 code of a SQL type for this connection's application.
  SQLSMALLINT AppType(SQLSMALLINT sql_type) const;
  // Loads the file named table into the database; warnings go to diag.
  // False (with an error in diag) when there is no such file or it cannot
  // be read.
  bool LoadTable(const std::string& table, Diagnostics* diag);
  // The files SQLTables lists, sorted by name.
  std::vector<std::string> ListTableFiles() const;
};

struct Binding {
  SQLSMALLINT c_type = 0;
  SQLPOINTER target = nullptr;
  SQLLEN length = 0;
  SQLLEN* indicator = nullptr;
};

struct Parameter {
  SQLSMALLINT c_type = 0;
  SQLSMALLINT sql_type = 0;
  SQLPOINTER value = nullptr;
  SQLLEN length = 0;
  SQLLEN* indicator = nullptr;
};

struct Statement {
  Connection* connection = nullptr;
  Diagnostics diag;
  sqlite3_stmt* prepared = nullptr;
  std::unique_ptr<ResultSet> result;
  bool executed = false;
  int64_t position = 0;   // current row, from 1; 0 before the first
  int64_t rowset_rows = 0;  // rows of the last rowset
  bool after_end = false;
  std::vector<Binding> bindings;  // by column number - 1
  std::map<SQLUSMALLINT, Parameter> parameters;
  std::vector<size_t> getdata_offsets;  // bytes already returned per column
  // Attributes.
  SQLULEN row_array_size = 1;
  SQLULEN row_bind_type = SQL_BIND_BY_COLUMN;
  SQLULEN* row_bind_offset = nullptr;
  SQLUSMALLINT* row_status = nullptr;
  SQLULEN* rows_fetched = nullptr;
  SQLULEN cursor_type = SQL_CURSOR_FORWARD_ONLY;
  SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
  SQLULEN max_rows = 0;
  SQLULEN query_timeout = 0;
  SQLULEN cursor_scrollable = SQL_NONSCROLLABLE;

  ~Statement();
  void CloseCursor();
  void Unprepare();
  // Prepares one SELECT, loading the text files it names.
  SQLRETURN Prepare(const std::string& sql);
  SQLRETURN Execute();
  SQLRETURN Fetch(SQLSMALLINT orientation, SQLLEN offset);
  SQLRETURN GetData(SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target, SQLLEN length,
                    SQLLEN* indicator);
  SQLRETURN SetResult(std::unique_ptr<ResultSet> result);
};

// --- Services ---

// UTF-16 (SQLWCHAR) and UTF-8.
std::string Utf8FromWide(const SQLWCHAR* text, SQLINTEGER length);  // length SQL_NTS or units
std::u16string WideFromUtf8(std::string_view text);

// Copies a UTF-8 text into a caller's buffer: narrow (UTF-8) or wide
// (UTF-16), with the buffer size in bytes or characters as the ODBC
// function defines it, terminated when there is room; the full length
// (same unit) goes to *length. SQL_SUCCESS_WITH_INFO (01004 in diag) when
// cut.
enum class Unit { kBytes, kCharacters };
SQLRETURN CopyOutWide(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_size, Unit unit,
                      SQLLEN* length, Diagnostics* diag);
SQLRETURN CopyOutNarrow(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_size,
                        SQLLEN* length, Diagnostics* diag);

// Writes one value into an application buffer of a C type. offset, when
// given, counts the bytes of a character or binary value already returned
// by earlier SQLGetData calls and advances. Errors and warnings go to diag.
SQLRETURN WriteCell(const Cell& cell, const ColumnInfo& column, SQLSMALLINT c_type, SQLPOINTER target,
                    SQLLEN length, SQLLEN* indicator, size_t* offset, Diagnostics* diag);

// The parameter's value as a cell (text is kept in storage).
bool ReadParameter(const Parameter& parameter, std::string* storage, Cell* cell, Diagnostics* diag);

// Case-insensitive (ASCII) equality.
bool EqualsNoCase(std::string_view a, std::string_view b);

// A SQL LIKE pattern ('%', '_', escape '\\') matched without case.
bool MatchesPattern(std::string_view text, std::string_view pattern);

// Results of the catalogue functions.
std::unique_ptr<ResultSet> TablesResult(Connection* connection, const std::string& table_pattern,
                                        const std::string& type_list);
std::unique_ptr<ResultSet> ColumnsResult(Connection* connection, const std::string& table_pattern,
                                         const std::string& column_pattern, Diagnostics* diag);
std::unique_ptr<ResultSet> TypeInfoResult(Connection* connection, SQLSMALLINT sql_type);

// SQLGetInfo: a string answer (true, *text) or a number (false, *number, *size).
enum class InfoKind { kText, kNumber16, kNumber32, kUnknown };
InfoKind LookupInfo(Connection* connection, SQLUSMALLINT type, std::string* text, SQLUINTEGER* number);

}  // namespace odbctext

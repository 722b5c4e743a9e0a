// Reading: the tables of a database, a query's columns and rows, and the
// values of a kept result.
#include <cstdlib>
#include <cstring>

#include "pentavel/connection.h"
#include "pentavel/pentavel_api.h"

using namespace pentavel;

namespace {

// Answers a host's read requests: table names, a query's columns and row count, and single values
// of a kept result. MySQLSelectInfo checks the query by preparing it, then runs it as text in a
// read-only transaction. It either streams the rows just to count them or stores them and enters
// connection and result in the handle table. MySQLGetFieldValue later looks such a result up by id
// and hands out a heap copy, which goes back through MySQLDeleteFieldValue.
constexpr unsigned kBinaryCharset = 63;

// The ODBC SQL type code of a result column.
int16_t OdbcType(const MYSQL_FIELD& field) {
  // The server uses the same type for text and bytes, so the character set decides: a BLOB-typed
  // column gives -4 when binary and -1 when it holds text.
  const bool binary = field.charsetnr == kBinaryCharset;
  switch (field.type) {
    case MYSQL_TYPE_TINY: return -6;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR: return 5;
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24: return 4;
    case MYSQL_TYPE_LONGLONG: return -5;
    case MYSQL_TYPE_FLOAT: return 7;
    case MYSQL_TYPE_DOUBLE: return 8;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return 3;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return 9;
    case MYSQL_TYPE_TIME: return 10;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return 11;
    // The length of a BIT column counts bits: BIT(1) is reported as -7, BIT(8) as -2.
    case MYSQL_TYPE_BIT: return field.length == 1 ? -7 : -2;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET: return binary ? -2 : 1;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING: return binary ? -3 : 12;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return binary ? -4 : -1;
    default: return binary ? -4 : -1;
  }
}

// A BIT wider than one bit counts as binary here, which is why KeepResult excludes BIT columns
// itself.
bool IsBinary(const MYSQL_FIELD& field) {
  const int16_t type = OdbcType(field);
  return type == -2 || type == -3 || type == -4;
}

// Runs a query that must return rows in a read-only transaction, the
// statement checked by preparing it first: one statement, and one that
// returns a result. True with the query's result pending.
bool StartReadOnlyQuery(MYSQL* mysql, const char* statement, std::string& error) {
  if (!statement || !*statement) return false;
  const size_t length = std::strlen(statement);
  // Preparing executes nothing, so an UPDATE, which has no result fields, is turned away before
  // any transaction starts.
  MYSQL_STMT* check = mysql_stmt_init(mysql);
  if (!check) return false;
  const bool prepared = mysql_stmt_prepare(check, statement, length) == 0;
  const bool returnsRows = prepared && mysql_stmt_field_count(check) > 0;
  if (!prepared) error = StatementError(check);
  mysql_stmt_close(check);
  if (!returnsRows) return false;
  if (!RunPlain(mysql, "START TRANSACTION READ ONLY", error)) return false;
  if (mysql_real_query(mysql, statement, length) != 0) {
    error = ServerError(mysql);
    RunPlain(mysql, "ROLLBACK", error);
    return false;
  }
  // The transaction is still open here. The caller has to read or store the result before it can
  // send COMMIT on this connection.
  return true;
}

// The names point into the result, so the callback has to copy one it wants to keep.
void ReportColumns(MYSQL_RES* result, PentavelColumnCallback columns) {
  if (!columns) return;
  const unsigned count = mysql_num_fields(result);
  MYSQL_FIELD* fields = mysql_fetch_fields(result);
  for (unsigned i = 0; i < count; ++i) columns(OdbcType(fields[i]), fields[i].name);
}

// The kept form of a stored result: row pointers and lengths by index.
std::shared_ptr<Result> KeepResult(MYSQL_RES* stored) {
  auto kept = std::make_shared<Result>();
  // Ownership passes here: the destructor of Result frees `stored`, so callers must not free it
  // after this call.
  kept->result = stored;
  kept->columns = mysql_num_fields(stored);
  MYSQL_FIELD* fields = mysql_fetch_fields(stored);
  for (unsigned i = 0; i < kept->columns; ++i) {
    // A BIT stays out of `binary`, as its value is to be read as a number and not blanked.
    kept->binary.push_back(IsBinary(fields[i]) && fields[i].type != MYSQL_TYPE_BIT ? 1 : 0);
    kept->bits.push_back(fields[i].type == MYSQL_TYPE_BIT ? 1 : 0);
  }
  const uint64_t rows = mysql_num_rows(stored);
  kept->rows.reserve(rows);
  kept->lengths.reserve(rows * kept->columns);
  // The row pointers stay valid as long as the stored result. The lengths array describes just the
  // current row, so it is copied before the next fetch.
  while (MYSQL_ROW row = mysql_fetch_row(stored)) {
    kept->rows.push_back(row);
    const unsigned long* lengths = mysql_fetch_lengths(stored);
    kept->lengths.insert(kept->lengths.end(), lengths, lengths + kept->columns);
  }
  return kept;
}

// Uses malloc to match the free in MySQLDeleteFieldValue. Returns null when memory runs out.
char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// A BIT value (big-endian bytes) as its number.
char* BitText(const char* bytes, size_t length) {
  // Each byte shifts the earlier ones up: 0x01 0x02 gives 1 * 256 + 2 = 258. Eight bytes fill the
  // number, and its at most 20 digits fit the buffer.
  uint64_t number = 0;
  for (size_t i = 0; i < length && i < 8; ++i)
    number = (number << 8) | static_cast<unsigned char>(bytes[i]);
  char buffer[24];
  const int written = std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(number));
  return CopyText(buffer, static_cast<size_t>(written));
}

}  // namespace

extern "C" PENTAVEL_API int MySQLListTable(const char* host, const char* database,
                                           const char* user, const char* password,
                                           PentavelTableCallback callback) {
  return Guarded([&] {
    if (!database || !*database) return 0;
    std::string error;
    MYSQL* mysql = Connect(host, database, user, password, error);
    if (!mysql) return 0;
    // The wrapper takes the handle at once, so its destructor runs on each return below. This
    // connection never enters the handle table.
    Connection connection(mysql);
    if (!RunPlain(mysql, "SHOW TABLES", error)) return 0;
    MYSQL_RES* result = mysql_store_result(mysql);
    if (!result) return 0;
    while (MYSQL_ROW row = mysql_fetch_row(result))
      if (callback && row[0]) callback(row[0]);
    mysql_free_result(result);
    return 1;
  });
}

extern "C" PENTAVEL_API int MySQLSelectInfo(const char* host, const char* database,
                                            const char* statement, const char* user,
                                            const char* password, int* rows,
                                            PentavelColumnCallback columns, int keep,
                                            int32_t* connection, int32_t* result) {
  return Guarded([&] {
    // Cleared first, so ids left by a failed call read as none.
    if (rows) *rows = 0;
    if (connection) *connection = 0;
    if (result) *result = 0;
    std::string error;
    MYSQL* mysql = Connect(host, database, user, password, error);
    if (!mysql) return 0;
    auto owner = std::make_shared<Connection>(mysql);
    if (!StartReadOnlyQuery(mysql, statement, error)) return 0;
    if (keep != 0) {
      // Storing pulls all rows to the client, which leaves the connection free for COMMIT while
      // the rows are still unread.
      MYSQL_RES* stored = mysql_store_result(mysql);
      if (!stored || !RunPlain(mysql, "COMMIT", error)) {
        if (stored) mysql_free_result(stored);
        return 0;
      }
      std::shared_ptr<Result> kept = KeepResult(stored);
      ReportColumns(stored, columns);
      if (rows) *rows = static_cast<int>(kept->rows.size());
      const int32_t connectionId = AddConnection(owner);
      if (connectionId == 0) return 0;
      // Set before the result enters the table, since the id ties it to the connection whose
      // removal ends it.
      kept->connection = connectionId;
      const int32_t resultId = AddResult(kept);
      if (resultId == 0) {
        // Takes the connection out again, so the table does not keep one whose id the caller never
        // received.
        RemoveConnection(connectionId);
        return 0;
      }
      if (connection) *connection = connectionId;
      if (result) *result = resultId;
      return 1;
    }
    // Counted while streaming; nothing is kept.
    MYSQL_RES* streamed = mysql_use_result(mysql);
    if (!streamed) return 0;
    ReportColumns(streamed, columns);
    int count = 0;
    while (mysql_fetch_row(streamed)) ++count;
    // A null row means either the end or a broken transfer, and only the error number tells them
    // apart. The result is then freed before COMMIT, which cannot be sent while it is open.
    const bool complete = mysql_errno(mysql) == 0;
    mysql_free_result(streamed);
    if (!complete || !RunPlain(mysql, "COMMIT", error)) return 0;
    if (rows) *rows = count;
    return 1;
  });
}

extern "C" PENTAVEL_API int MySQLGetFieldValue(int32_t result, int row, int column,
                                               char** value) {
  return Guarded([&] {
    if (!value) return 0;
    *value = nullptr;
    // The copy is made under the table's lock, so another thread cannot remove the result in the
    // middle of it.
    return WithResult(result, [&](Result& kept) {
      // Negative indexes are refused before the casts, which would make them large unsigned
      // numbers.
      if (row < 0 || column < 0 || static_cast<size_t>(row) >= kept.rows.size() ||
          static_cast<unsigned>(column) >= kept.columns)
        return false;
      const char* text = kept.rows[row][column];
      if (!text) return true;  // NULL
      // Lengths lie row after row: with 3 columns, row 2, column 1 is at 2 * 3 + 1 = 7.
      const size_t length = kept.lengths[static_cast<size_t>(row) * kept.columns + column];
      if (kept.bits[column]) {
        *value = BitText(text, length);
      } else {
        *value = kept.binary[column] ? CopyText("", 0) : CopyText(text, length);
      }
      // SQL NULL has already returned as a success, so a null here means the allocation failed.
      return *value != nullptr;
    }) ? 1 : 0;
  });
}

extern "C" PENTAVEL_API int MySQLDeleteFieldValue(char* value) {
  // The memory came from this library's malloc, so it is released here and not by the host's own
  // allocator.
  std::free(value);
  return 1;
}

extern "C" PENTAVEL_API int MySQLDeleteCon(int32_t connection) {
  return Guarded([&] { return RemoveConnection(connection) ? 1 : 0; });
}

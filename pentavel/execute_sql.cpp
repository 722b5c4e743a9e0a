// The pass-through of a host's statement, and the exports that only
// answer what this library offers.
#include <cstring>

#include "pentavel/connection.h"
#include "pentavel/pentavel_api.h"

using namespace pentavel;

// Runs one SQL statement that a host hands over as text and reports rows, counts and an error
// through a record. The export finds the connection by id, takes its mutex and calls Run, which
// prepares the statement, binds the parameters as strings, executes it and passes each row through
// RowBuffers to the host's callback. The metadata must outlive the row loop, because the column
// names point into it. The record arrives as a plain integer address, so its layout is checked at
// compile time. The remaining exports answer with constants.
static_assert(sizeof(PentavelSqlResult) == 1056, "the result record is pinned");
static_assert(offsetof(PentavelSqlResult, insertId) == 8, "the result record is pinned");
static_assert(offsetof(PentavelSqlResult, rowCount) == 16, "the result record is pinned");
static_assert(offsetof(PentavelSqlResult, columnCount) == 24, "the result record is pinned");
static_assert(offsetof(PentavelSqlResult, error) == 32, "the result record is pinned");

namespace {

// The columns of a result, fetched as texts into buffers that grow when a
// value does not fit.
class RowBuffers {
 public:
  // The outer vectors get their final size before Point stores addresses of their elements, so
  // they must not be resized later. Each buffer starts with at least 64 bytes: a max_length of 10
  // gives 64, one of 200 gives 201.
  RowBuffers(MYSQL_STMT* statement, MYSQL_RES* metadata) : statement_(statement) {
    const unsigned count = mysql_num_fields(metadata);
    MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
    binds_.resize(count);
    buffers_.resize(count);
    lengths_.resize(count);
    nulls_.resize(count);
    errors_.resize(count);
    values_.resize(count);
    for (unsigned i = 0; i < count; ++i) {
      names_.push_back(fields[i].name);
      buffers_[i].resize(std::max<size_t>(fields[i].max_length, 63) + 1);
      Point(i);
    }
  }
  MYSQL_BIND* binds() { return binds_.data(); }
  unsigned count() const { return static_cast<unsigned>(binds_.size()); }
  const char* const* names() const { return names_.data(); }

  // The values of the row just fetched (`status` of mysql_stmt_fetch).
  bool Collect(int status) {
    bool grown = false;
    for (unsigned i = 0; i < count(); ++i) {
      if (nulls_[i]) {
        values_[i] = nullptr;
        continue;
      }
      // Only a value that did not fit is fetched again. With a 64-byte buffer, 63 bytes pass as
      // they are, while 100 grow it to 101 and the column is read anew from offset 0. The larger
      // buffer stays for later rows.
      if (status == MYSQL_DATA_TRUNCATED && lengths_[i] + 1 > buffers_[i].size()) {
        buffers_[i].resize(lengths_[i] + 1);
        Point(i);
        grown = true;
        if (mysql_stmt_fetch_column(statement_, &binds_[i], i, 0) != 0) return false;
      }
      buffers_[i][lengths_[i]] = '\0';
      values_[i] = buffers_[i].data();
    }
    // The statement keeps its own copy of the bindings.
    return !grown || mysql_stmt_bind_result(statement_, binds_.data()) == 0;
  }
  const char* const* values() const { return values_.data(); }

 private:
  // Needed again after each growth, because resizing can move the data the binding points at. One
  // byte is withheld from the client so that Collect has room for the terminator.
  void Point(unsigned i) {
    MYSQL_BIND& bind = binds_[i];
    std::memset(&bind, 0, sizeof bind);
    bind.buffer_type = MYSQL_TYPE_STRING;
    bind.buffer = buffers_[i].data();
    bind.buffer_length = buffers_[i].size() - 1;
    bind.length = &lengths_[i];
    bind.is_null = &nulls_[i];
    bind.error = &errors_[i];
  }

  MYSQL_STMT* statement_;
  std::vector<MYSQL_BIND> binds_;
  std::vector<std::vector<char>> buffers_;
  std::vector<unsigned long> lengths_;
  std::vector<my_bool> nulls_;
  std::vector<my_bool> errors_;
  std::vector<const char*> names_;
  std::vector<const char*> values_;
};

// Closes the statement on each return after its creation. Error texts are copied out before that,
// since they belong to the statement.
struct StatementCloser {
  MYSQL_STMT* statement;
  ~StatementCloser() { mysql_stmt_close(statement); }
};

bool Run(Connection& connection, const char* text, const char* const* parameters, intptr_t count,
         PentavelRowCallback callback, intptr_t user, PentavelSqlResult& result,
         std::string& error) {
  if (!text || !*text) {
    error = "Keine SQL-Anweisung angegeben!";
    return false;
  }
  MYSQL_STMT* statement = mysql_stmt_init(connection.mysql());
  if (!statement) {
    error = ServerError(connection.mysql());
    return false;
  }
  StatementCloser closer{statement};
  if (mysql_stmt_prepare(statement, text, std::strlen(text)) != 0) {
    error = StatementError(statement);
    return false;
  }
  const unsigned long markers = mysql_stmt_param_count(statement);
  // The sign is tested before the cast, which would turn -1 into a huge number. A null array
  // passes when the statement has no markers.
  if (count < 0 || static_cast<unsigned long>(count) != markers || (markers > 0 && !parameters)) {
    error = "Die Anzahl der Parameter passt nicht zur Anweisung!";
    return false;
  }
  // Sized once, up front: the bindings hold pointers to elements of `lengths` and `nulls`, which
  // must stay in place until the execute has read them.
  std::vector<MYSQL_BIND> binds(markers);
  std::vector<unsigned long> lengths(markers);
  std::vector<my_bool> nulls(markers);
  for (unsigned long i = 0; i < markers; ++i) {
    MYSQL_BIND& bind = binds[i];
    std::memset(&bind, 0, sizeof bind);
    // A null pointer becomes SQL NULL, while an empty string is sent as a value of length 0.
    if (!parameters[i]) {
      nulls[i] = 1;
      bind.buffer_type = MYSQL_TYPE_NULL;
      bind.is_null = &nulls[i];
    } else {
      lengths[i] = std::strlen(parameters[i]);
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = const_cast<char*>(parameters[i]);
      bind.buffer_length = lengths[i];
      bind.length = &lengths[i];
    }
  }
  if ((markers > 0 && mysql_stmt_bind_param(statement, binds.data()) != 0) ||
      mysql_stmt_execute(statement) != 0) {
    error = StatementError(statement);
    return false;
  }
  result.affectedRows = static_cast<int64_t>(mysql_stmt_affected_rows(statement));
  result.insertId = static_cast<int64_t>(mysql_stmt_insert_id(statement));
  MYSQL_RES* metadata = mysql_stmt_result_metadata(statement);
  if (metadata) {
    // Has to be set before the store, which then computes the max_length that RowBuffers sizes its
    // buffers by.
    const my_bool updateMaxLength = 1;
    mysql_stmt_attr_set(statement, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
    if (mysql_stmt_store_result(statement) != 0) {
      error = StatementError(statement);
      mysql_free_result(metadata);
      return false;
    }
    RowBuffers row(statement, metadata);
    result.columnCount = static_cast<int32_t>(row.count());
    // Before the store, the client has no changed-row count for a statement that returns rows, so
    // the value taken above is replaced.
    result.affectedRows = 0;
    bool ok = mysql_stmt_bind_result(statement, row.binds()) == 0;
    while (ok) {
      const int status = mysql_stmt_fetch(statement);
      if (status == MYSQL_NO_DATA) break;
      // Status 1 is a failed fetch. MYSQL_DATA_TRUNCATED still carries a row, which Collect
      // completes.
      if (status == 1 || !row.Collect(status)) {
        ok = false;
        break;
      }
      // Counted before the callback answers, so a stop at the third row leaves 3. Stopping early
      // is still a success.
      ++result.rowCount;
      if (callback && callback(user, static_cast<int>(row.count()), row.values(), row.names()) == 0)
        break;
    }
    if (!ok) error = StatementError(statement);
    mysql_stmt_free_result(statement);
    mysql_free_result(metadata);
    if (!ok) return false;
  }
  const std::string warning = FirstWarning(connection.mysql());
  WriteText(result.error, sizeof result.error, warning);
  return true;
}

}  // namespace

extern "C" PENTAVEL_API int MySQLExecuteSQL(int32_t link, intptr_t statement, intptr_t parameters,
                                            intptr_t count, intptr_t callback, intptr_t user,
                                            intptr_t resultRecord) {
  return Guarded([&] {
    PentavelSqlResult local;
    PentavelSqlResult* result =
        resultRecord ? reinterpret_cast<PentavelSqlResult*>(resultRecord) : &local;
    // Cleared before the lookup, so a failure there leaves zero counts beside its text.
    std::memset(result, 0, sizeof *result);
    std::shared_ptr<Connection> connection = FindConnection(link);
    if (!connection) {
      WriteText(result->error, sizeof result->error, kNotOpen);
      return 0;
    }
    // Held through the callbacks too, so a callback must not run a statement on the same
    // connection. Declared after the shared pointer, the lock is released before that pointer lets
    // go of the connection.
    std::lock_guard<std::mutex> lock(connection->mutex());
    std::string error;
    const bool ok = Run(*connection, reinterpret_cast<const char*>(statement),
                        reinterpret_cast<const char* const*>(parameters), count,
                        reinterpret_cast<PentavelRowCallback>(callback), user, *result, error);
    if (!ok) WriteText(result->error, sizeof result->error, error);
    return ok ? 1 : 0;
  });
}

extern "C" PENTAVEL_API int CheckMySQLAvail(void) { return 1; }
extern "C" PENTAVEL_API int MySQLShutDownServer(void) { return 0; }
extern "C" PENTAVEL_API int MySQLStartServer(void) { return 0; }
extern "C" PENTAVEL_API int MySQLGetDataDir(char* buffer, int size) {
  // A size of 0 leaves no room even for the terminator, so nothing is written.
  if (buffer && size > 0) buffer[0] = '\0';
  return 0;
}

// Writing rows of a linked table: new rows, changed values and deletions,
// each through a prepared statement with bound values.
#include <cstdio>
#include <cstring>

#include "pentavel/connection.h"
#include "pentavel/pentavel_api.h"
#include "pentavel/stored_time.h"

using namespace pentavel;

namespace {

// Builds INSERT, UPDATE and DELETE statements for single rows and runs them as prepared statements
// cached on the connection. A new or changed row arrives as a series of calls with one field each:
// the values gather in the connection's newRow or updateRow until the call with last set takes
// them out and runs the statement. Call holds the connection's mutex during one exported call and
// gives it up between the calls of a series. Update and delete first lock and count the rows of
// the key, and go on when there is exactly one. The answer is 1 or 0, with error or warning text
// in the caller's buffer.
constexpr const char* kNotFound = "Der Datensatz wurde nicht gefunden!";
constexpr const char* kNotUnique = "Die Datensatzidentität ist nicht eindeutig!";

bool IsTimeType(const std::string& type) {
  return type == "datetime" || type == "date" || type == "time";
}

// Checks one staged value: a date or time must parse.
bool CheckValue(const StagedValue& staged, std::string& error) {
  // The quoted name is thrown away here; what counts is whether the field can be quoted. The
  // statement builders later quote the same names without looking at the result, which relies on
  // this check.
  std::string quoted;
  if (!QuoteIdentifier(staged.field.c_str(), quoted)) {
    error = "Ungültiger Feldname: \"" + staged.field + "\"";
    return false;
  }
  MYSQL_TIME time;
  // An empty value is not parsed, because Bindings writes it as NULL.
  if (!staged.value.empty() && IsTimeType(staged.type) &&
      !ParseStoredTime(staged.value, staged.type, time)) {
    error = "Ungültiger Wert \"" + staged.value + "\" für das Feld " + staged.field;
    return false;
  }
  return true;
}

// The bound values of one statement: staged values, then an optional key.
class Bindings {
 public:
  // The binds point into times_, lengths_, nulls_ and key_, so the vectors get their full size
  // here and must not grow afterwards, and a copy of this object would point into the original.
  // Text values are not copied either: the vector passed in must live unchanged until the
  // statement has run.
  explicit Bindings(const std::vector<StagedValue>& values, const int* key = nullptr)
      : binds_(values.size() + (key ? 1 : 0)),
        times_(values.size()),
        lengths_(values.size()),
        nulls_(values.size()) {
    for (size_t i = 0; i < values.size(); ++i) {
      MYSQL_BIND& bind = binds_[i];
      // Fields not set below must be zero, since the client library reads the whole structure.
      std::memset(&bind, 0, sizeof bind);
      const StagedValue& staged = values[i];
      // Empty means NULL for every column type, text included, so an empty string cannot be
      // written as such.
      if (staged.value.empty()) {
        nulls_[i] = 1;
        bind.buffer_type = MYSQL_TYPE_NULL;
        bind.is_null = &nulls_[i];
      } else if (IsTimeType(staged.type)) {
        // The result can be ignored because CheckValue parsed the same text with the same type
        // when the value was staged.
        ParseStoredTime(staged.value, staged.type, times_[i]);
        bind.buffer_type = staged.type == "date"   ? MYSQL_TYPE_DATE
                           : staged.type == "time" ? MYSQL_TYPE_TIME
                                                   : MYSQL_TYPE_DATETIME;
        bind.buffer = &times_[i];
        bind.buffer_length = sizeof(MYSQL_TIME);
      } else {
        lengths_[i] = staged.value.size();
        bind.buffer_type = MYSQL_TYPE_STRING;
        // The cast is needed because buffer is a pointer to non-const; the client library just
        // reads parameter buffers.
        bind.buffer = const_cast<char*>(staged.value.data());
        bind.buffer_length = staged.value.size();
        bind.length = &lengths_[i];
      }
    }
    // The key takes the extra last slot, matching a "?" that follows those of the values. With two
    // values and a key, binds 0 and 1 are the values and bind 2 is the key.
    if (key) {
      MYSQL_BIND& bind = binds_.back();
      std::memset(&bind, 0, sizeof bind);
      key_ = *key;
      bind.buffer_type = MYSQL_TYPE_LONG;
      bind.buffer = &key_;
    }
  }
  // Null tells Execute that the statement has no parameters and needs no binding, as in the MAX
  // query of MySQLNewRec.
  MYSQL_BIND* data() { return binds_.empty() ? nullptr : binds_.data(); }

 private:
  std::vector<MYSQL_BIND> binds_;
  std::vector<MYSQL_TIME> times_;
  std::vector<unsigned long> lengths_;
  std::vector<my_bool> nulls_;
  int key_ = 0;
};

// Runs a cached prepared statement with its values; on failure the error
// text is set and the statement forgotten.
bool Execute(Connection& connection, const std::string& text, Bindings& bindings,
             std::string& error, MYSQL_STMT** used = nullptr) {
  // The SQL text is the cache key. Values are bound and not part of it, so rows with the same
  // table and the same fields in the same order share one statement.
  MYSQL_STMT* statement = connection.Statement(text, error);
  if (!statement) return false;
  if ((bindings.data() && mysql_stmt_bind_param(statement, bindings.data()) != 0) ||
      mysql_stmt_execute(statement) != 0) {
    // The error is read from the statement first, as the handle must not be used once it is
    // dropped.
    error = StatementError(statement);
    connection.DropStatement(text);
    return false;
  }
  if (used) *used = statement;
  return true;
}

// Runs a cached query that answers one integer (COUNT, MAX); false on a
// failure, `number` -1 for NULL.
bool QueryNumber(Connection& connection, const std::string& text, Bindings& bindings,
                 long long& number, std::string& error) {
  MYSQL_STMT* statement = nullptr;
  if (!Execute(connection, text, bindings, error, &statement)) return false;
  MYSQL_BIND bind;
  std::memset(&bind, 0, sizeof bind);
  my_bool isNull = 0;
  long long value = 0;
  bind.buffer_type = MYSQL_TYPE_LONGLONG;
  bind.buffer = &value;
  bind.is_null = &isNull;
  // Success needs a first row. An aggregate without GROUP BY gives one even for an empty table:
  // COUNT answers 0 and MAX answers NULL.
  bool ok = mysql_stmt_bind_result(statement, &bind) == 0 && mysql_stmt_fetch(statement) == 0;
  if (!ok) error = StatementError(statement);
  // Reads on to the end of the result. It is not buffered, and until it is used up or freed the
  // connection takes no other command, such as the UPDATE that follows a count.
  while (ok && mysql_stmt_fetch(statement) == 0) {
  }
  mysql_stmt_free_result(statement);
  // This is set after a failed read too, so callers must look at the return value before using
  // number.
  number = isNull ? -1 : value;
  return ok;
}

// Counts the rows of a key inside the open transaction, locking them, and
// sets the error when there is not exactly one.
bool ExactlyOneRow(Connection& connection, const std::string& table, const std::string& key,
                   int keyValue, std::string& error) {
  Bindings keyOnly({}, &keyValue);
  long long count = 0;
  // With row locks held until COMMIT or ROLLBACK, the count still holds when the change runs. In
  // autocommit the locks would end with this query, so call this inside InTransaction. Table and
  // key go into the text as they are and must already be quoted.
  if (!QueryNumber(connection, "SELECT COUNT(*) FROM " + table + " WHERE " + key + " = ? FOR UPDATE",
                   keyOnly, count, error))
    return false;
  if (count == 1) return true;
  // A count of 0 gives kNotFound, 2 or more gives kNotUnique.
  error = count == 0 ? kNotFound : kNotUnique;
  return false;
}

// Runs `change` in a transaction that ends in COMMIT when it succeeds and
// in ROLLBACK otherwise. The first warning of the change is kept.
template <class Change>
bool InTransaction(Connection& connection, std::string& error, std::string& warning,
                   Change change) {
  if (!RunPlain(connection.mysql(), "START TRANSACTION", error)) return false;
  // The change has to set error itself when it returns false; nothing is added here.
  if (!change()) {
    // A failure of the ROLLBACK goes into a separate string so that it does not replace the error
    // that caused it.
    std::string ignored;
    RunPlain(connection.mysql(), "ROLLBACK", ignored);
    return false;
  }
  // Warnings are asked for before COMMIT because the server keeps them for the latest statement
  // and COMMIT would replace them.
  if (warning.empty()) warning = FirstWarning(connection.mysql());
  return RunPlain(connection.mysql(), "COMMIT", error);
}

// The connection of a call, locked, or the answer to give without one.
struct Call {
  // Must stay declared before lock. Members are destroyed in reverse order, so the mutex is
  // released before this reference goes, which may be the last one to the connection that owns the
  // mutex.
  std::shared_ptr<Connection> connection;
  std::unique_lock<std::mutex> lock;
  explicit Call(int32_t link) : connection(FindConnection(link)) {
    // For an unknown link both members stay empty, and callers must test connection first.
    if (connection) lock = std::unique_lock<std::mutex>(connection->mutex());
  }
};

// Stages one value of a series; false when the series is refused.
bool Stage(StagedRow& row, int first, const char* type, const char* value, const char* field,
           std::string& error) {
  // A new series drops whatever an unfinished one left behind.
  if (first != 0) row.Clear();
  // Null pointers become empty strings, so a null value is written as NULL.
  StagedValue staged{field ? field : "", type ? type : "", value ? value : ""};
  if (!CheckValue(staged, error)) {
    row.failed = true;
    return false;
  }
  row.values.push_back(std::move(staged));
  // After one refused value the whole series stays refused: later good values still return false
  // here, but with error left empty, which StageSeries relies on.
  return !row.failed;
}

// Turns an outcome into the exported answer. A success may also put a warning into the buffer, so
// callers must go by the return value and not by whether there is text. A success without a
// warning leaves the buffer untouched.
int Finish(bool ok, const std::string& error, const std::string& warning, char* buffer,
           int size) {
  if (!ok) {
    WriteText(buffer, size, error);
    return 0;
  }
  if (!warning.empty()) WriteText(buffer, size, warning);
  return 1;
}

// Stages one value of a series. Answers 1 while the series goes on, 0
// with the error written when it is refused, and -1 at its last call with
// the row's values and the quoted table and key column in hand.
int StageSeries(StagedRow& row, const char* database, const char* table, const char* keyColumn,
                const char* type, const char* value, const char* field, int first, int last,
                char* errorText, int errorSize, std::vector<StagedValue>& values,
                std::string& target, std::string& key) {
  std::string error;
  if (!Stage(row, first, type, value, field, error)) {
    // A refused series ends at its last call as well, so its values do not linger on the
    // connection.
    if (last != 0) row.Clear();
    // An empty error means that an earlier call of the series was refused and has already reported
    // its reason.
    return Finish(false, error.empty() ? "Der Datensatz ist unvollständig!" : error, "",
                  errorText, errorSize);
  }
  if (last == 0) return 1;
  // The row is emptied before the names are checked, so a bad table or key name ends the series
  // too. Names passed in the earlier calls are not looked at.
  values = std::move(row.values);
  row.Clear();
  if (!QualifiedTable(database, table, target) || !QuoteIdentifier(keyColumn, key))
    return Finish(false, "Ungültiger Tabellen- oder Spaltenname!", "", errorText, errorSize);
  return -1;
}

}  // namespace

// Takes one field of a new row per call and inserts the row at the last one. newKey may be null
// and is written just on success of that last call.
extern "C" PENTAVEL_API int MySQLNewRec(int32_t link, const char* database, const char* table,
                                        const char* keyColumn, const char* type,
                                        const char* value, const char* field, int first,
                                        int last, char* errorText, int errorSize, int* newKey) {
  return Guarded([&] {
    Call call(link);
    if (!call.connection) return Finish(false, kNotOpen, "", errorText, errorSize);
    Connection& connection = *call.connection;
    std::string error, warning, target, key;
    std::vector<StagedValue> values;
    const int staged = StageSeries(connection.newRow, database, table, keyColumn, type, value,
                                   field, first, last, errorText, errorSize, values, target, key);
    // 0 and 1 are finished answers for the caller; -1 means the row is complete and the INSERT
    // follows.
    if (staged >= 0) return staged;
    std::string text = "INSERT INTO " + target + " (";
    std::string markers;
    // Columns and markers are built in the order of values, the order in which Bindings fills its
    // slots. Fields a and b give "(a, b) VALUES (?, ?)", apart from quoting.
    for (size_t i = 0; i < values.size(); ++i) {
      std::string column;
      QuoteIdentifier(values[i].field.c_str(), column);
      text += (i ? ", " : "") + column;
      markers += i ? ", ?" : "?";
    }
    text += ") VALUES (" + markers + ")";
    // One INSERT in autocommit: the row is written whole or not at all.
    long long made = 0;
    Bindings bindings(values);
    MYSQL_STMT* statement = nullptr;
    bool ok = Execute(connection, text, bindings, error, &statement);
    if (ok) {
      made = static_cast<long long>(mysql_stmt_insert_id(statement));
      // Taken before the MAX query below, which would replace the server's warnings.
      warning = FirstWarning(connection.mysql());
      // The insert id is 0 when the INSERT generated no AUTO_INCREMENT value; the highest key in
      // the table is reported instead.
      if (made == 0) {
        Bindings none({});
        ok = QueryNumber(connection, "SELECT MAX(" + key + ") FROM " + target, none, made, error);
      }
    }
    if (ok && newKey) *newKey = static_cast<int>(made);
    return Finish(ok, error, warning, errorText, errorSize);
  });
}

// Works like MySQLNewRec but gathers in updateRow, so a series for a new row and one for a change
// can be under way on the same connection without mixing.
extern "C" PENTAVEL_API int MySQLUpdateRec(int32_t link, const char* database, const char* table,
                                           const char* keyColumn, int key, const char* type,
                                           const char* value, const char* field, int first,
                                           int last, char* errorText, int errorSize) {
  return Guarded([&] {
    Call call(link);
    if (!call.connection) return Finish(false, kNotOpen, "", errorText, errorSize);
    Connection& connection = *call.connection;
    std::string error, warning, target, keyName;
    std::vector<StagedValue> values;
    const int staged = StageSeries(connection.updateRow, database, table, keyColumn, type, value,
                                   field, first, last, errorText, errorSize, values, target,
                                   keyName);
    if (staged >= 0) return staged;
    std::string text = "UPDATE " + target + " SET ";
    for (size_t i = 0; i < values.size(); ++i) {
      std::string column;
      QuoteIdentifier(values[i].field.c_str(), column);
      text += (i ? ", " : "") + column + " = ?";
    }
    // The key marker comes last because Bindings puts the key behind the values: "SET a = ?, b = ?
    // WHERE id = ?" takes a, b, then the key.
    text += " WHERE " + keyName + " = ?";
    const bool ok = InTransaction(connection, error, warning, [&] {
      // An UPDATE that matches no row is no error to the server, so a missing row has to be found
      // by this count. It runs in the same transaction to keep its locks.
      if (!ExactlyOneRow(connection, target, keyName, key, error)) return false;
      Bindings bindings(values, &key);
      return Execute(connection, text, bindings, error);
    });
    return Finish(ok, error, warning, errorText, errorSize);
  });
}

// Needs no staging: one call checks the names, then locks, counts and deletes. Names are checked
// before the transaction opens, so a refusal there needs no ROLLBACK.
extern "C" PENTAVEL_API int MySQLDelRec(int32_t link, const char* database, const char* table,
                                        const char* keyColumn, int key, char* errorText,
                                        int errorSize) {
  return Guarded([&] {
    Call call(link);
    if (!call.connection) return Finish(false, kNotOpen, "", errorText, errorSize);
    Connection& connection = *call.connection;
    std::string target, keyName, error, warning;
    if (!QualifiedTable(database, table, target) || !QuoteIdentifier(keyColumn, keyName))
      return Finish(false, "Ungültiger Tabellen- oder Spaltenname!", "", errorText, errorSize);
    const bool ok = InTransaction(connection, error, warning, [&] {
      // Without this count, a key shared by several rows would delete all of them, and a missing
      // row would pass as a success.
      if (!ExactlyOneRow(connection, target, keyName, key, error)) return false;
      Bindings keyOnly({}, &key);
      return Execute(connection, "DELETE FROM " + target + " WHERE " + keyName + " = ?", keyOnly,
                     error);
    });
    return Finish(ok, error, warning, errorText, errorSize);
  });
}

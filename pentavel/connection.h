// The MySQL access library's inside: connections and results in one handle
// table, connecting, and the small helpers every export uses.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pentavel {

constexpr const char* kNotOpen = "Die Verbindung ist nicht geöffnet!";

// One value staged for a row that the last call of a series writes.
struct StagedValue {
  std::string field;
  std::string type;
  std::string value;
};

// The values of a row being built by MySQLNewRec or MySQLUpdateRec.
struct StagedRow {
  std::vector<StagedValue> values;
  bool failed = false;  // an earlier call of the series was refused
  void Clear() {
    values.clear();
    failed = false;
  }
};

// A server connection with its prepared statements, kept by shape.
class Connection {
 public:
  explicit Connection(MYSQL* mysql) : mysql_(mysql) {}
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  MYSQL* mysql() const { return mysql_; }
  std::mutex& mutex() { return mutex_; }

  // The statement prepared for `text`, prepared now when it is new; null
  // with the server's error in `error`.
  MYSQL_STMT* Statement(const std::string& text, std::string& error);
  // Forgets a statement after a failure, so the next use prepares it anew.
  void DropStatement(const std::string& text);

  StagedRow newRow;
  StagedRow updateRow;

 private:
  MYSQL* mysql_;
  std::mutex mutex_;
  std::map<std::string, MYSQL_STMT*> statements_;
};

// A whole result, kept for access by row and column in O(1).
struct Result {
  int32_t connection = 0;
  MYSQL_RES* result = nullptr;
  unsigned columns = 0;
  std::vector<MYSQL_ROW> rows;
  std::vector<unsigned long> lengths;  // rows × columns
  std::vector<uint8_t> binary;         // per column: its values read as ""
  std::vector<uint8_t> bits;           // per column: a BIT, read as a number
  ~Result() {
    if (result) mysql_free_result(result);
  }
};

// Enters a connection and returns its id (0 when the ids ran out).
int32_t AddConnection(std::shared_ptr<Connection> connection);
int32_t AddResult(std::shared_ptr<Result> result);
std::shared_ptr<Connection> FindConnection(int32_t id);
// Runs `visit` on the result of `id` under the table's lock; false for an
// unknown id.
template <class Visit>
bool WithResult(int32_t id, Visit visit);
// Removes a connection and every result it made; false for an unknown id.
bool RemoveConnection(int32_t id);

// Opens a connection: host as given (empty: the local socket), latin1, no
// option files, no LOCAL INFILE, no multi-statements, no reconnect, found
// rows as affected rows. Null with the error text in `error`.
MYSQL* Connect(const char* host, const char* database, const char* user, const char* password,
               std::string& error);

// "MySQL-Fehler <code>: <text>" of the connection's or statement's last
// error.
std::string ServerError(MYSQL* mysql);
std::string StatementError(MYSQL_STMT* statement);
// The first warning of the last statement, "" when there is none.
std::string FirstWarning(MYSQL* mysql);
// Runs a statement without values or result (transaction control).
bool RunPlain(MYSQL* mysql, const char* text, std::string& error);

// Copies `text` into the caller's buffer, cut and terminated.
void WriteText(char* buffer, int size, const std::string& text);

// An identifier in backticks (inner backticks doubled); false for a null
// or empty one or one over 64 characters.
bool QuoteIdentifier(const char* name, std::string& quoted);
// `database`.`table`, or `table` when no database is named.
bool QualifiedTable(const char* database, const char* table, std::string& quoted);

// Runs `body` and turns an exception into the answer 0.
template <class Body>
int Guarded(Body body) {
  try {
    return body();
  } catch (...) {
    return 0;
  }
}

// --- the handle table ---

struct HandleTable {
  std::mutex mutex;
  int32_t next = 1;
  std::map<int32_t, std::shared_ptr<Connection>> connections;
  std::map<int32_t, std::shared_ptr<Result>> results;
};
HandleTable& Handles();

template <class Visit>
bool WithResult(int32_t id, Visit visit) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.results.find(id);
  if (found == table.results.end()) return false;
  return visit(*found->second);
}

}  // namespace pentavel

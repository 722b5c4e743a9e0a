// Connections, the handle table and the shared helpers of the MySQL access
// library.
#include "pentavel/connection.h"

#include <cstdio>
#include <cstring>

namespace pentavel {

namespace {

// Opens MySQL links and keeps them, together with their results, under integer ids in one table
// guarded by a mutex. Lookups hand out shared pointers, so a connection removed from the table
// lives on until the last call using it returns. Each Connection owns its link and a cache of
// prepared statements keyed by their SQL text. The other helpers turn server errors and warnings
// into text and quote names for use in SQL.
constexpr size_t kIdentifierLimit = 64;

void InitialiseClientLibrary() {
  static std::once_flag once;
  // mysql_library_init is not thread-safe; call_once makes threads that connect at the same time
  // wait for the first to finish it.
  std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

}  // namespace

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

Connection::~Connection() {
  // Closed before the link, while the server can still be told to release them.
  for (auto& entry : statements_) mysql_stmt_close(entry.second);
  mysql_close(mysql_);
}

// Returns the cached statement for exactly this text or prepares a new one. The cache keeps
// ownership: the caller must not close the pointer, which is valid until DropStatement, a cache
// flush or the end of the connection. On failure it returns null with error set, and nothing is
// cached.
MYSQL_STMT* Connection::Statement(const std::string& text, std::string& error) {
  auto found = statements_.find(text);
  if (found != statements_.end()) return found->second;
  MYSQL_STMT* statement = mysql_stmt_init(mysql_);
  if (!statement) {
    error = ServerError(mysql_);
    return nullptr;
  }
  if (mysql_stmt_prepare(statement, text.data(), text.size()) != 0) {
    // The message is read from the statement, so this must come before the close.
    error = StatementError(statement);
    mysql_stmt_close(statement);
    return nullptr;
  }
  // A handful of table shapes per link; a long session with many of them
  // starts the cache afresh.
  if (statements_.size() >= 256) {
    // Every statement handed out earlier becomes invalid here, so a caller must not hold one
    // across a call with a new text. The statement just prepared is not yet in the map and
    // survives.
    for (auto& entry : statements_) mysql_stmt_close(entry.second);
    statements_.clear();
  }
  statements_.emplace(text, statement);
  return statement;
}

// The next Statement call with this text prepares it afresh; an unknown text is ignored.
void Connection::DropStatement(const std::string& text) {
  auto found = statements_.find(text);
  if (found == statements_.end()) return;
  mysql_stmt_close(found->second);
  statements_.erase(found);
}

namespace {

// Enters an object into one of the table's maps under a new id.
template <class Object>
int32_t Add(std::map<int32_t, std::shared_ptr<Object>> HandleTable::*map,
            std::shared_ptr<Object> object) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Ids count up and are not reused, and connections and results share the counter, so an id never
  // stands for both. At the limit 0 is returned and the object is not entered, which keeps next
  // from overflowing.
  if (table.next == INT32_MAX) return 0;
  const int32_t id = table.next++;
  (table.*map).emplace(id, std::move(object));
  return id;
}

}  // namespace

int32_t AddConnection(std::shared_ptr<Connection> connection) {
  return Add(&HandleTable::connections, std::move(connection));
}

int32_t AddResult(std::shared_ptr<Result> result) {
  return Add(&HandleTable::results, std::move(result));
}

std::shared_ptr<Connection> FindConnection(int32_t id) {
  HandleTable& table = Handles();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto found = table.connections.find(id);
  // The pointer is copied under the lock, so the caller's share keeps the connection alive even if
  // it is removed right afterwards.
  return found == table.connections.end() ? nullptr : found->second;
}

bool RemoveConnection(int32_t id) {
  // Both are declared outside the locked block so that their destructors, which may talk to the
  // server, run after the mutex is released. The results, declared last, are let go first.
  std::shared_ptr<Connection> connection;
  std::vector<std::shared_ptr<Result>> results;
  {
    HandleTable& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.connections.find(id);
    if (found == table.connections.end()) return false;
    connection = std::move(found->second);
    table.connections.erase(found);
    // Results name their connection by id, so those of the removed one are taken out in the same
    // locked step. Moving the pointer out before the erase delays the release; erase returns the
    // next valid position.
    for (auto it = table.results.begin(); it != table.results.end();) {
      if (it->second->connection == id) {
        results.push_back(std::move(it->second));
        it = table.results.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Closed outside the table's lock; a call still running on the
  // connection holds it until it returns.
  return true;
}

MYSQL* Connect(const char* host, const char* database, const char* user, const char* password,
               std::string& error) {
  InitialiseClientLibrary();
  MYSQL* mysql = mysql_init(nullptr);
  if (!mysql) {
    error = "MySQL-Fehler 0: out of memory";
    return nullptr;
  }
  const unsigned int localInfile = 0;
  // A silent reconnect would start a new session in which the cached prepared statements no longer
  // exist.
  const my_bool reconnect = 0;
  // The options must be set between mysql_init and mysql_real_connect to apply to this link.
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "latin1");
  mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);
  mysql_options(mysql, MYSQL_OPT_RECONNECT, &reconnect);
  // "localhost" reaches the Unix socket (MYSQL_UNIX_PORT or the built-in
  // one); a password is always passed, so MYSQL_PWD is never read.
  const char* server = host && *host ? host : "localhost";
  const char* schema = database && *database ? database : nullptr;
  // CLIENT_FOUND_ROWS makes an UPDATE report the rows it matched, not those it changed: setting 3
  // rows to the values they already have gives 3, not 0.
  if (!mysql_real_connect(mysql, server, user ? user : "", password ? password : "", schema, 0,
                          nullptr, CLIENT_FOUND_ROWS)) {
    error = ServerError(mysql);
    mysql_close(mysql);
    return nullptr;
  }
  return mysql;
}

namespace {

std::string FormatError(unsigned code, const char* text) {
  char buffer[1024];
  // Longer messages are cut to 1023 characters.
  std::snprintf(buffer, sizeof buffer, "MySQL-Fehler %u: %s", code, text ? text : "");
  return buffer;
}

}  // namespace

std::string ServerError(MYSQL* mysql) { return FormatError(mysql_errno(mysql), mysql_error(mysql)); }

std::string StatementError(MYSQL_STMT* statement) {
  return FormatError(mysql_stmt_errno(statement), mysql_stmt_error(statement));
}

// Must run straight after the statement in question and with no result set still pending, since it
// sends a query of its own on the same link. It returns an empty text when there is no warning or
// a step fails.
std::string FirstWarning(MYSQL* mysql) {
  if (mysql_warning_count(mysql) == 0) return std::string();
  if (mysql_real_query(mysql, "SHOW WARNINGS LIMIT 1", 21) != 0) return std::string();
  MYSQL_RES* result = mysql_store_result(mysql);
  if (!result) return std::string();
  std::string text;
  MYSQL_ROW row = mysql_fetch_row(result);
  // The columns are level, code and message; the text uses the last two.
  if (row && mysql_num_fields(result) >= 3) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, "MySQL-Warnung %s: %s", row[1] ? row[1] : "",
                  row[2] ? row[2] : "");
    text = buffer;
  }
  mysql_free_result(result);
  return text;
}

bool RunPlain(MYSQL* mysql, const char* text, std::string& error) {
  if (mysql_real_query(mysql, text, std::strlen(text)) == 0) return true;
  error = ServerError(mysql);
  return false;
}

void WriteText(char* buffer, int size, const std::string& text) {
  if (!buffer || size <= 0) return;
  // size includes the terminator: with size 4, "abcdef" arrives as "abc".
  const size_t length = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
}

bool QuoteIdentifier(const char* name, std::string& quoted) {
  if (!name || !*name) return false;
  const size_t length = std::strlen(name);
  // The length is counted in bytes before any doubling of backticks. The checks come before the
  // first write, so quoted is unchanged when the name is refused.
  if (length > kIdentifierLimit) return false;
  quoted.assign(1, '`');
  for (size_t i = 0; i < length; ++i) {
    quoted += name[i];
    // A backtick inside the name is doubled so that it does not end the quoting: a`b becomes
    // `a``b`.
    if (name[i] == '`') quoted += '`';
  }
  quoted += '`';
  return true;
}

bool QualifiedTable(const char* database, const char* table, std::string& quoted) {
  // The table goes into a local first, so a refused table or database name leaves quoted as it
  // was. Without a database the bare table name is left to the link's default schema; shop and
  // items give `shop`.`items`.
  std::string tableName;
  if (!QuoteIdentifier(table, tableName)) return false;
  if (!database || !*database) {
    quoted = tableName;
    return true;
  }
  if (!QuoteIdentifier(database, quoted)) return false;
  quoted += '.';
  quoted += tableName;
  return true;
}

}  // namespace pentavel

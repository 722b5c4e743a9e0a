// The private MariaDB server of the test run, reached as its administrator.
#include "tests/support/mysql_server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace vorlan_test {

namespace {

// Gives a test its own database and user on a private MariaDB server and drops both afterwards.
// The constructor takes the socket and the administrator's name from the environment, connects,
// checks which server answered and then creates everything; a step that fails leaves its reason in
// why_ and admin_ null. A non-null admin_ therefore means ready, and Run, Query and the destructor
// do no work without it. RandomHex yields only hex digits, so names and password can stand in SQL
// text without escaping.
std::string RandomHex(size_t bytes) {
  std::ifstream random("/dev/urandom", std::ios::binary);
  std::string text;
  for (size_t i = 0; i < bytes; ++i) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(random.get()));
    text += buffer;
  }
  return text;
}

}  // namespace

bool TestMySQL::Required() {
  const char* services = std::getenv("VORLAN_TEST_SERVICES");
  return services && std::strcmp(services, "1") == 0;
}

TestMySQL::TestMySQL() {
  const char* socket = std::getenv("VORLAN_TEST_MYSQL_SOCKET");
  const char* admin = std::getenv("VORLAN_TEST_MYSQL_ADMIN");
  // An empty variable counts as unset.
  if (!socket || !*socket || !admin || !*admin) {
    why_ = "no private MariaDB server (VORLAN_TEST_MYSQL_SOCKET; scripts/test starts one)";
    return;
  }
  socket_ = socket;
  // The library under test connects to "localhost", which is this socket.
  setenv("MYSQL_UNIX_PORT", socket, 1);
  MYSQL* mysql = mysql_init(nullptr);
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(mysql, "localhost", admin, "", nullptr, 0, socket, 0)) {
    why_ = std::string("the private MariaDB server does not answer: ") + mysql_error(mysql);
    // admin_ is not set yet, so the destructor would not close this handle.
    mysql_close(mysql);
    return;
  }
  // Set before the check because Query works on admin_; the failing paths below close the
  // connection and set it back to null.
  admin_ = mysql;
  // Never another server: the one on our socket, without TCP.
  auto check = Query("SELECT @@socket, @@skip_networking");
  // Query gives no rows on an error, so the size test also covers a failed query and must come
  // before the access to check[0].
  if (check.size() != 1 || !check[0][0] || *check[0][0] != socket_ || !check[0][1] ||
      *check[0][1] != "1") {
    why_ = "the server on " + socket_ + " is not the private test server";
    mysql_close(admin_);
    admin_ = nullptr;
    return;
  }
  // Six bytes give 12 digits, so each name has 15 characters, and database and user share the
  // suffix.
  const std::string suffix = RandomHex(6);
  database_ = "vt_" + suffix;
  user_ = "vu_" + suffix;
  password_ = RandomHex(16);
  // The order matters: the grant names both the database and the user, and the first failure stops
  // the chain.
  if (!Run("CREATE DATABASE `" + database_ + "` CHARACTER SET latin1") ||
      !Run("CREATE USER '" + user_ + "'@'localhost' IDENTIFIED BY '" + password_ + "'") ||
      !Run("GRANT ALL ON `" + database_ + "`.* TO '" + user_ + "'@'localhost'") ||
      mysql_select_db(admin_, database_.c_str()) != 0) {
    why_ = "cannot make the test database: " + error_;
    mysql_close(admin_);
    admin_ = nullptr;
  }
}

TestMySQL::~TestMySQL() {
  if (!admin_) return;
  Run("DROP DATABASE IF EXISTS `" + database_ + "`");
  Run("DROP USER IF EXISTS '" + user_ + "'@'localhost'");
  mysql_close(admin_);
}

bool TestMySQL::Run(const std::string& statement) {
  if (!admin_) return false;
  if (mysql_real_query(admin_, statement.data(), statement.size()) != 0) {
    error_ = mysql_error(admin_);
    return false;
  }
  // A result must be taken off the connection before the next statement can run; statements such
  // as CREATE have none.
  if (MYSQL_RES* result = mysql_store_result(admin_)) mysql_free_result(result);
  return true;
}

std::vector<std::vector<std::optional<std::string>>> TestMySQL::Query(const std::string& statement) {
  std::vector<std::vector<std::optional<std::string>>> rows;
  if (!admin_ || mysql_real_query(admin_, statement.data(), statement.size()) != 0) {
    if (admin_) error_ = mysql_error(admin_);
    return rows;
  }
  MYSQL_RES* result = mysql_store_result(admin_);
  if (!result) return rows;
  const unsigned columns = mysql_num_fields(result);
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    // The lengths belong to the row just fetched. They keep values with zero bytes whole, which a
    // plain C string would cut.
    const unsigned long* lengths = mysql_fetch_lengths(result);
    std::vector<std::optional<std::string>> values;
    for (unsigned i = 0; i < columns; ++i) {
      if (row[i]) values.emplace_back(std::string(row[i], lengths[i]));
      else values.emplace_back(std::nullopt);
    }
    rows.push_back(std::move(values));
  }
  mysql_free_result(result);
  return rows;
}

}  // namespace vorlan_test

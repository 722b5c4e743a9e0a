// The private MariaDB server of the test run (scripts/services), and a
// database with its own user on it for one test.
#pragma once

#include <mysql.h>

#include <optional>
#include <string>
#include <vector>

namespace vorlan_test {

// A database and a user with a random password, made on the private
// server for one test and dropped again. The user may do anything with
// the database and nothing else.
class TestMySQL {
 public:
  // Connects as the server's administrator over the socket that
  // VORLAN_TEST_MYSQL_SOCKET names and checks that it is that server (its
  // socket, no TCP). ready() is false with why() when there is none.
  TestMySQL();
  ~TestMySQL();
  TestMySQL(const TestMySQL&) = delete;
  TestMySQL& operator=(const TestMySQL&) = delete;

  bool ready() const { return admin_ != nullptr; }
  const std::string& why() const { return why_; }
  // Whether a missing server is a failure (inside scripts/test).
  static bool Required();

  const std::string& database() const { return database_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& socket() const { return socket_; }

  // Runs a statement as administrator (UTF-8) in the test's database;
  // false with the error in lastError().
  bool Run(const std::string& statement);
  // The rows of a query (UTF-8), null for NULL.
  std::vector<std::vector<std::optional<std::string>>> Query(const std::string& statement);
  const std::string& lastError() const { return error_; }

 private:
  MYSQL* admin_ = nullptr;
  std::string why_, database_, user_, password_, socket_, error_;
};

}  // namespace vorlan_test

// Skips the test (or fails it inside scripts/test) without the server.
#define VORLAN_REQUIRE_MYSQL(server)                                      \
  do {                                                                   \
    if (!(server).ready()) {                                             \
      if (vorlan_test::TestMySQL::Required()) FAIL() << (server).why();  \
      GTEST_SKIP() << (server).why();                                    \
    }                                                                    \
  } while (0)

// Reading a kept result value by value, and writing new rows field by
// field, beside the same work done with the bare client library, in the
// same run on the same server.
//   scripts/services' server must run: VORLAN_TEST_MYSQL_SOCKET and
//   VORLAN_TEST_MYSQL_ADMIN name it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pentavel/pentavel_api.h"
#include "tests/support/mysql_server.h"

namespace {

// Compares value-by-value access through the pentavel functions with direct use of the MySQL
// client library. main() fills table r for the two read benchmarks and creates an empty table w
// for the two write benchmarks, which clear it before each pass with the timer paused. The
// counterparts imitate the shape of the other side's work, with one heap copy per value read and
// one executed insert per row written.
constexpr int kReadRows = 100000;
constexpr int kWriteRows = 10000;
constexpr int kColumns = 5;

// Points to a local of main(), set before the benchmarks run and valid until they are done.
vorlan_test::TestMySQL* g_server = nullptr;

// Opens a new connection that the caller must close. The character set is chosen before
// connecting, since it is part of the connection setup. A failure prints the reason and ends the
// process.
MYSQL* Client() {
  MYSQL* mysql = mysql_init(nullptr);
  mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "latin1");
  if (!mysql_real_connect(mysql, "localhost", g_server->user().c_str(),
                          g_server->password().c_str(), g_server->database().c_str(), 0, nullptr,
                          CLIENT_FOUND_ROWS)) {
    std::fprintf(stderr, "%s\n", mysql_error(mysql));
    std::exit(1);
  }
  return mysql;
}

void PentavelKeptRead(benchmark::State& state) {
  for (auto _ : state) {
    // Connecting and selecting are part of the timed work, as they are in the counterpart.
    int rows = 0;
    int32_t link = 0, result = 0;
    if (!MySQLSelectInfo("", g_server->database().c_str(), "SELECT * FROM r",
                         g_server->user().c_str(), g_server->password().c_str(), &rows, nullptr, 1,
                         &link, &result))
      state.SkipWithError("MySQLSelectInfo failed");
    size_t bytes = 0;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        char* value = nullptr;
        MySQLGetFieldValue(result, row, column, &value);
        bytes += value ? std::strlen(value) : 0;
        // Gives back each value right after use, so no more than one is held at a time. It is also
        // called when the value is null.
        MySQLDeleteFieldValue(value);
      }
    }
    benchmark::DoNotOptimize(bytes);
    MySQLDeleteCon(link);
  }
  state.SetItemsProcessed(state.iterations() * kReadRows * kColumns);
}

void ClientStoredRead(benchmark::State& state) {
  for (auto _ : state) {
    MYSQL* mysql = Client();
    mysql_query(mysql, "START TRANSACTION READ ONLY");
    mysql_query(mysql, "SELECT * FROM r");
    // Fetches the complete result to the client. Only then can COMMIT be sent, as the connection
    // accepts no new command while rows are pending.
    MYSQL_RES* result = mysql_store_result(mysql);
    mysql_query(mysql, "COMMIT");
    size_t bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
      // The lengths belong to the row just fetched and have to be read again for the next.
      const unsigned long* lengths = mysql_fetch_lengths(result);
      for (int column = 0; column < kColumns; ++column) {
        if (!row[column]) continue;
        // One extra byte takes the terminator that the client library puts after each value:
        // "12.34" needs six bytes.
        char* copy = static_cast<char*>(std::malloc(lengths[column] + 1));
        std::memcpy(copy, row[column], lengths[column] + 1);
        bytes += std::strlen(copy);
        std::free(copy);
      }
    }
    benchmark::DoNotOptimize(bytes);
    mysql_free_result(result);
    mysql_close(mysql);
  }
  state.SetItemsProcessed(state.iterations() * kReadRows * kColumns);
}

const char* const kFields[kColumns] = {"name", "city", "amount", "note", "code"};

// Row 7, column 1 gives "city7", so texts differ between rows and columns.
std::string FieldValue(int row, int column) {
  return std::string(kFields[column]) + std::to_string(row);
}

void PentavelNewRows(benchmark::State& state) {
  int rows = 0;
  int32_t link = 0, result = 0;
  // The query serves only to obtain a link for the writes; its result is not read.
  MySQLSelectInfo("", g_server->database().c_str(), "SELECT 1", g_server->user().c_str(),
                  g_server->password().c_str(), &rows, nullptr, 1, &link, &result);
  char error[1024];
  const char* db = g_server->database().c_str();
  for (auto _ : state) {
    state.PauseTiming();
    // Empties the table and restarts its automatic ids, so each pass begins from the same state.
    g_server->Run("TRUNCATE TABLE w");
    state.ResumeTiming();
    for (int row = 0; row < kWriteRows; ++row) {
      // Starts at -1 for each row and is handed by address to all five calls, which lets them
      // share one key. The two flags mark the first column and the last.
      int key = -1;
      for (int column = 0; column < kColumns; ++column) {
        const std::string value = FieldValue(row, column);
        if (!MySQLNewRec(link, db, "w", "id", "text", value.c_str(), kFields[column],
                         column == 0, column == kColumns - 1, error, sizeof error, &key))
          state.SkipWithError(error);
      }
    }
  }
  MySQLDeleteCon(link);
  state.SetItemsProcessed(state.iterations() * kWriteRows);
}

void ClientPreparedInsert(benchmark::State& state) {
  MYSQL* mysql = Client();
  MYSQL_STMT* statement = mysql_stmt_init(mysql);
  const char* text =
      "INSERT INTO w (`name`, `city`, `amount`, `note`, `code`) VALUES (?, ?, ?, ?, ?)";
  // Prepared once ahead of the loop, so the timing covers binding and executing.
  mysql_stmt_prepare(statement, text, std::strlen(text));
  for (auto _ : state) {
    state.PauseTiming();
    g_server->Run("TRUNCATE TABLE w");
    state.ResumeTiming();
    for (int row = 0; row < kWriteRows; ++row) {
      std::string values[kColumns];
      MYSQL_BIND binds[kColumns];
      unsigned long lengths[kColumns];
      // Members not set below have to be zero, because the library reads them as well.
      std::memset(binds, 0, sizeof binds);
      for (int column = 0; column < kColumns; ++column) {
        values[column] = FieldValue(row, column);
        lengths[column] = values[column].size();
        binds[column].buffer_type = MYSQL_TYPE_STRING;
        // Only the address is kept, so `values` and `lengths` must stay unchanged until the
        // statement has been executed.
        binds[column].buffer = values[column].data();
        binds[column].buffer_length = lengths[column];
        binds[column].length = &lengths[column];
      }
      mysql_stmt_bind_param(statement, binds);
      if (mysql_stmt_execute(statement) != 0) state.SkipWithError(mysql_stmt_error(statement));
      // Asks for the new row's id, the counterpart of the key in PentavelNewRows.
      benchmark::DoNotOptimize(mysql_stmt_insert_id(statement));
    }
  }
  mysql_stmt_close(statement);
  mysql_close(mysql);
  state.SetItemsProcessed(state.iterations() * kWriteRows);
}

BENCHMARK(PentavelKeptRead)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientStoredRead)->Unit(benchmark::kMillisecond);
BENCHMARK(PentavelNewRows)->Unit(benchmark::kMillisecond);
BENCHMARK(ClientPreparedInsert)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  vorlan_test::TestMySQL server;
  if (!server.ready()) {
    std::fprintf(stderr, "%s\n", server.why().c_str());
    return 1;
  }
  g_server = &server;
  // 100,000 rows of five columns (number, two texts, date, decimal).
  if (!server.Run("CREATE TABLE r (id INT PRIMARY KEY, name VARCHAR(30), city VARCHAR(30),"
                  " day DATE, amount DECIMAL(12,2))") ||
      !server.Run("INSERT INTO r SELECT seq, CONCAT('Name ', seq), CONCAT('Stadt ', seq % 977),"
                  " '2004-02-29' + INTERVAL (seq % 3000) DAY, seq / 100 FROM seq_1_to_" +
                  std::to_string(kReadRows)) ||
      !server.Run("CREATE TABLE w (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(30),"
                  " city VARCHAR(30), amount VARCHAR(30), note VARCHAR(30), code VARCHAR(30))")) {
    std::fprintf(stderr, "%s\n", server.lastError().c_str());
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

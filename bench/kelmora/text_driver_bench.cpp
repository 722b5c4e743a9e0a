// SELECT * of a 1,000,000-row, 5-column CSV file through the text driver
// (unixODBC, typed columns from schema.ini), against SQLite alone: a
// prepared INSERT of the same rows into an in-memory table and a SELECT of
// them. Run both in one process and compare the medians.
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sqlucode.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Compares typed reading of a CSV through raw ODBC calls with loading and reading the same rows in
// SQLite. Data() generates the rows once and writes them in two notations: German-style dates and
// decimal commas in the CSV, ISO dates and doubles in memory for SQLite. schema.ini tells the
// driver how to turn the CSV text back into typed values. Both benchmarks add up some of what they
// read and check the row count, so neither can skip the work unnoticed.
constexpr int kRows = 1000000;

// Holds the values in the form SQLite receives them; the CSV spells amount and date differently.
struct Row {
  int id;
  std::string name;
  std::string city;
  double amount;
  std::string date;
};

struct Fixture {
  std::string folder;
  std::vector<Row> rows;
};

const Fixture& Data() {
  static const Fixture fixture = [] {
    Fixture f;
    const char* tmp = getenv("TMPDIR");
    f.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/text-bench-XXXXXX";
    if (!mkdtemp(f.folder.data())) abort();
    // The static copy lets the exit handler, which cannot capture anything, find the folder.
    static const std::string folder = f.folder;
    atexit([] { std::filesystem::remove_all(folder); });
    // Stays open until the lambda returns. Its destructor then writes the last buffered rows, so
    // the file is complete before a caller sees the fixture.
    std::ofstream csv(f.folder + "/big.csv");
    csv << "id;name;city;amount;date\n";
    f.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
      Row row{i, "Name " + std::to_string(i % 9973), "Stadt " + std::to_string(i % 101),
              (i % 100000) / 100.0, ""};
      char date[32];
      // Row 30 gets "2005-07-03 00:00:00" here and "3.7.2005" in the CSV. Days stop at 28, so
      // every combination is a real date.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", 2000 + i % 25, 1 + i % 12, 1 + i % 28);
      row.date = date;
      char amount[32];
      // Remainders are padded to two digits: row 12305 is written as "123,05", which matches the
      // 123.05 kept in memory.
      std::snprintf(amount, sizeof amount, "%d,%02d", (i % 100000) / 100, (i % 100000) % 100);
      csv << row.id << ';' << row.name << ';' << row.city << ';' << amount << ';' << (1 + i % 28) << '.'
          << (1 + i % 12) << '.' << (2000 + i % 25) << '\n';
      f.rows.push_back(std::move(row));
    }
    // The section name must equal the CSV's file name. The delimiter, decimal symbol and column
    // order have to follow the lines written above, or the typed columns would not parse as
    // intended.
    std::ofstream(f.folder + "/schema.ini")
        << "[big.csv]\nColNameHeader=True\nFormat=Delimited(;)\nDecimalSymbol=,\n"
           "Col1=id Integer\nCol2=name Char\nCol3=city Char\nCol4=amount Float\nCol5=date Date\n";
    std::ofstream(f.folder + "/odbcinst.ini")
        << "[Microsoft Text-Treiber (*.txt; *.csv)]\nDriver=" << ODBCTEXT_DRIVER_PATH << "\n";
    std::ofstream(f.folder + "/odbc.ini");
    setenv("ODBCSYSINI", f.folder.c_str(), 1);
    setenv("ODBCINI", (f.folder + "/odbc.ini").c_str(), 1);
    return f;
  }();
  return fixture;
}

// Widens each char to one UTF-16 unit without decoding, so the input has to be ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void BM_TextDriverSelectAll(benchmark::State& state) {
  const Fixture& data = Data();
  for (auto _ : state) {
    // The handles are created anew in each pass, which puts connecting and disconnecting into the
    // measured time.
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // Must precede the connection handle, which cannot be allocated until the version is known.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::u16string connect = Wide("DRIVER={Microsoft Text-Treiber (*.txt; *.csv)};DBQ=" + data.folder + ";");
    if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(connect.data()), SQL_NTS,
                                         nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
      state.SkipWithError("connect failed");
      break;
    }
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLINTEGER id = 0;
    SQLWCHAR name[64], city[64];
    double amount = 0;
    SQL_TIMESTAMP_STRUCT date{};
    SQLLEN lengths[5];
    SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &lengths[0]);
    // Buffer sizes are given in bytes even for wide text, so sizeof is right here and the element
    // count of 64 would not be.
    SQLBindCol(stmt, 2, SQL_C_WCHAR, name, sizeof name, &lengths[1]);
    SQLBindCol(stmt, 3, SQL_C_WCHAR, city, sizeof city, &lengths[2]);
    SQLBindCol(stmt, 4, SQL_C_DOUBLE, &amount, 0, &lengths[3]);
    SQLBindCol(stmt, 5, SQL_C_TYPE_TIMESTAMP, &date, sizeof date, &lengths[4]);
    std::u16string sql = Wide("SELECT * FROM [big.csv]");
    // SQL_SUCCESS_WITH_INFO also counts as failure, so a query that the driver only warns about
    // does not yield a figure.
    if (SQLExecDirectW(stmt, reinterpret_cast<SQLWCHAR*>(sql.data()), SQL_NTS) != SQL_SUCCESS) {
      state.SkipWithError("select failed or warned");
      break;
    }
    int64_t rows = 0;
    double sum = 0;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
      ++rows;
      // Uses the number columns and the day so that the fetched values matter: row 30 adds 0.3 +
      // 30 + 3.
      sum += amount + id + date.day;
    }
    if (rows != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sum);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteInsertAndSelect(benchmark::State& state) {
  const Fixture& data = Data();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE big (id INTEGER, name VARCHAR, city VARCHAR, amount DOUBLE, date TIMESTAMP)",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO big VALUES (?,?,?,?,?)", -1, &insert, nullptr);
    for (const Row& row : data.rows) {
      // Resetting at the top has no effect on the first row and readies the statement for each
      // later one; finalize takes care of the last.
      sqlite3_reset(insert);
      sqlite3_bind_int(insert, 1, row.id);
      sqlite3_bind_text(insert, 2, row.name.data(), static_cast<int>(row.name.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, row.city.data(), static_cast<int>(row.city.size()), SQLITE_STATIC);
      sqlite3_bind_double(insert, 4, row.amount);
      sqlite3_bind_text(insert, 5, row.date.data(), static_cast<int>(row.date.size()), SQLITE_STATIC);
      sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM big", -1, &select, nullptr);
    int64_t rows = 0;
    double sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      ++rows;
      sum += sqlite3_column_double(select, 3) + sqlite3_column_int(select, 0);
      // Requests the text columns one by one, as the driver side has them delivered into buffers.
      // DoNotOptimize keeps the otherwise unused calls.
      benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(select, 2));
      benchmark::DoNotOptimize(sqlite3_column_text(select, 4));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (rows != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// Five repetitions of one pass each give the library enough samples to report a median.
BENCHMARK(BM_TextDriverSelectAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SqliteInsertAndSelect)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();

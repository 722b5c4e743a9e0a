// The exchange engines on 100,000 five-column records, each against SQLite
// alone in the same run: RunExport of an export exchange file into a new
// SQLite table (through the SQLite ODBC driver) against a prepared INSERT
// of the same rows in one transaction, and RunImport of that table into an
// import exchange file against a SELECT of the same rows.
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "kelmora/seams.h"
#include "platform/mfc/odbc_includes.h"

namespace {

// Times bulk writes and reads of one generated record set through the engines, through the ODBC
// driver and through SQLite itself. Data() builds the records on first use, both in memory and as
// a binary exchange file, and points the ODBC driver manager at a private configuration, so it has
// to run before the first connection is made. The write benchmarks each fill a fresh database
// file; the read benchmarks share one database that ImportSource() produces by an untimed export.
// The engines take their input from global state, which is reset and refilled before each run
// while the timer is paused.
constexpr int kRecords = 100000;

struct Record {
  std::string name, city, amount, date;
  int number;
};

// Appends the lowest `bytes` bytes of v, least significant first: 100000 (0x186A0) in four bytes
// becomes A0 86 01 00, and 5 in two bytes becomes 05 00. Higher bytes are dropped silently.
// `bytes` must not exceed 4, as a shift by 32 or more is undefined for uint32_t.
void PutInt(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
// Writes a four-byte length in bytes and then the text without a terminator, so "Nr" takes six
// bytes: 02 00 00 00 and the two letters.
void PutText(std::string& out, const std::string& text) {
  PutInt(out, static_cast<uint32_t>(text.size()), 4);
  out += text;
}

// `exchange` is the path of the finished export file, while `source` is only a path until
// ImportSource() creates the database there.
struct Fixture {
  std::string folder, exchange, source;
  std::vector<Record> records;
};

const char* kColumns[] = {"Name", "Stadt", "Betrag", "Datum", "Nr"};
// Runs parallel to kColumns: entry c is the type number written to the file header for column c,
// so both arrays must keep the same order and length.
const int kTypes[] = {12, 12, 8, 11, 4};

const Fixture& Data() {
  // The lambda runs once, on the first call, and later calls return the same object. Callers can
  // therefore keep references into it and bind its strings without copying.
  static const Fixture fixture = [] {
    Fixture f;
    const char* tmp = getenv("TMPDIR");
    f.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/exchange-bench-XXXXXX";
    // mkdtemp replaces the six X characters in place, so the folder name is final only from here
    // on and must not be copied earlier.
    if (!mkdtemp(f.folder.data())) abort();
    // atexit takes a plain function pointer, which rules out a lambda with captures; a static can
    // be read without one. It is constructed before the handler is registered, so it is destroyed
    // only after the handler has run.
    static const std::string folder = f.folder;
    atexit([] { std::filesystem::remove_all(folder); });
    // The SQLite ODBC driver in a private odbcinst.ini.
    std::ofstream(f.folder + "/odbcinst.ini")
        << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
    std::ofstream(f.folder + "/odbc.ini") << "";
    // unixODBC looks for the file named by ODBCINSTINI inside the ODBCSYSINI folder, and takes
    // user data sources from ODBCINI. Pointing all three here keeps the machine's own ODBC setup
    // out of the measurement.
    setenv("ODBCSYSINI", f.folder.c_str(), 1);
    setenv("ODBCINSTINI", "odbcinst.ini", 1);
    setenv("ODBCINI", (f.folder + "/odbc.ini").c_str(), 1);
    f.records.reserve(kRecords);
    std::string bytes;
    // The file starts with the record count in four bytes and the column count in two, followed by
    // the column descriptions and then the values row by row.
    PutInt(bytes, kRecords, 4);
    PutInt(bytes, 5, 2);
    for (int c = 0; c < 5; ++c) {
      // A column description holds the name twice, the type in two bytes and a four-byte number.
      PutText(bytes, kColumns[c]);
      PutText(bytes, kColumns[c]);
      PutInt(bytes, static_cast<uint32_t>(kTypes[c]), 2);
      PutInt(bytes, 40, 4);
    }
    for (int i = 0; i < kRecords; ++i) {
      // Amount is built from whole and remainder parts: i = 12345 gives "123.45". The remainder is
      // not padded, so i = 12305 gives "123.5". The modulo values make names and cities repeat,
      // with 9973 and 101 distinct ones.
      Record r{"Name " + std::to_string(i % 9973), "Stadt " + std::to_string(i % 101),
               std::to_string(i % 100000 / 100) + "." + std::to_string(i % 100), "", i};
      // Day and month cycle independently, and the day stays within 1 to 28, so it exists in
      // whichever month it meets: i = 40 gives "13.5.2005.10.30.0.0".
      r.date = std::to_string(1 + i % 28) + "." + std::to_string(1 + i % 12) + ".2005.10.30.0.0";
      std::string number = std::to_string(i);
      for (const std::string* value : std::initializer_list<const std::string*>{&r.name, &r.city, &r.amount, &r.date, &number}) {
        // Values are stored twice in a row, just as the column names are in the header.
        PutText(bytes, *value);
        PutText(bytes, *value);
      }
      f.records.push_back(r);
    }
    f.exchange = f.folder + "/export.xch";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before anyone can read it. Binary mode keeps the length bytes unchanged.
    std::ofstream(f.exchange, std::ios::binary) << bytes;
    f.source = f.folder + "/quelle.db";
    return f;
  }();
  return fixture;
}

// Prepares the globals for one RunExport into an empty database at `target`. The old connection is
// closed first, because the file it may refer to is deleted further down. Callers must not count
// this in their timing, and a failed connection ends the process.
void UseExport(const std::string& target) {
  CGlobalInfo& g = GlobalInfo();
  g.CloseDatabase();
  g.Reset();
  CallContext() = KelmoraCallContext();
  ImportMode() = false;
  g.m_IsServer = true;
  g.m_TableName = "t";
  g.m_ExchangeFilePath = Data().exchange.c_str();
  g.m_FieldConnections.clear();
  for (const char* column : kColumns) {
    cConnectListInfo c;
    // Both names are set to the same text, so a column keeps its name on the way from the file
    // into the table.
    c.m_Name = c.m_RealName = column;
    g.m_FieldConnections.push_back(c);
  }
  // A missing file is no error here; remove then just returns false, which is the case on the
  // first run.
  std::filesystem::remove(target);
  if (!g.m_Database.OpenEx(("DRIVER={SQLite3};Database=" + target).c_str(), CDatabase::noOdbcDialog)) abort();
}

void BM_RunExportIntoSqlite(benchmark::State& state) {
  const std::string target = Data().folder + "/ziel.db";
  for (auto _ : state) {
    state.PauseTiming();
    UseExport(target);
    state.ResumeTiming();
    if (!kelmora::RunExport()) state.SkipWithError("RunExport failed");
    // Closing is inside the timed part, so work the driver puts off until disconnect counts
    // towards the export. Opening the connection is not, as UseExport() does it while the timer is
    // paused.
    GlobalInfo().CloseDatabase();
  }
  // Turns the measured time into records per second, which makes the figures comparable between
  // the benchmarks.
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RunExportIntoSqlite)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_SqliteInsert(benchmark::State& state) {
  const std::string target = Data().folder + "/sqlite.db";
  const auto& records = Data().records;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    sqlite3* db = nullptr;
    sqlite3_open(target.c_str(), &db);
    // BEGIN comes before the table is created, so the DDL and all inserts form one transaction.
    // Without it SQLite would commit after every single row.
    sqlite3_exec(db,
                 "BEGIN; DROP TABLE IF EXISTS t; CREATE TABLE t (Name VARCHAR(255), Stadt VARCHAR(255), "
                 "Betrag DOUBLE, Datum TIMESTAMP, Nr INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (const Record& r : records) {
      // SQLITE_STATIC tells SQLite not to copy the text. That holds because the records live in
      // the static fixture and outlast the statement.
      sqlite3_bind_text(insert, 1, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, r.city.data(), static_cast<int>(r.city.size()), SQLITE_STATIC);
      // The amount is parsed inside the timed loop, so the conversion from text to a number is
      // part of the cost.
      sqlite3_bind_double(insert, 3, std::strtod(r.amount.c_str(), nullptr));
      sqlite3_bind_text(insert, 4, r.date.data(), static_cast<int>(r.date.size()), SQLITE_STATIC);
      sqlite3_bind_int(insert, 5, r.number);
      sqlite3_step(insert);
      // A stepped statement has to be reset before new values can be bound for the next record.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The SQLite ODBC driver alone: the same rows through a prepared INSERT
// with bound text parameters in one transaction, as a floor for RunExport.
void BM_OdbcDriverInsert(benchmark::State& state) {
  const std::string target = Data().folder + "/driver.db";
  const auto& records = Data().records;
  SQLHENV env = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The version must be set before a connection handle is allocated; the driver manager refuses
  // the allocation otherwise.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string connect = "DRIVER={SQLite3};Database=" + target;
    SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0, nullptr,
                     SQL_DRIVER_NOPROMPT);
    // With autocommit off, the table creation and the inserts collect in one transaction until
    // SQLEndTran commits them.
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    SQLHSTMT statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    SQLExecDirect(statement,
                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                      "CREATE TABLE t (Name VARCHAR(255), Stadt VARCHAR(255), Betrag DOUBLE, Datum TIMESTAMP, "
                      "Nr INTEGER)")),
                  SQL_NTS);
    SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO t VALUES (?, ?, ?, ?, ?)")),
               SQL_NTS);
    SQLLEN lengths[5];
    for (const Record& r : records) {
      // Declared outside the column loop because SQLBindParameter stores only the address; the
      // text has to be alive when SQLExecute reads it.
      const std::string number = std::to_string(r.number);
      const std::string* values[] = {&r.name, &r.city, &r.amount, &r.date, &number};
      for (SQLUSMALLINT c = 0; c < 5; ++c) {
        lengths[c] = static_cast<SQLLEN>(values[c]->size());
        // Binding is repeated for each record, since the values sit at different addresses each
        // time. Parameters count from 1, hence c + 1, and the driver reads the text length from
        // lengths[c] on execution.
        SQLBindParameter(statement, c + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 255, 0,
                         const_cast<char*>(values[c]->data()), lengths[c], &lengths[c]);
      }
      SQLExecute(statement);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    // The commit has to come before SQLDisconnect, which fails while a transaction is still open.
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OdbcDriverInsert)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The source table of the import: the export's result.
const std::string& ImportSource() {
  // Runs one export on the first call, whichever benchmark makes it, and later calls only return
  // the path. Benchmarks call it ahead of their loop, so the export is not timed.
  static const std::string source = [] {
    const std::string path = Data().source;
    UseExport(path);
    if (!kelmora::RunExport()) abort();
    GlobalInfo().CloseDatabase();
    return path;
  }();
  return source;
}

void BM_RunImportFromSqlite(benchmark::State& state) {
  const std::string& source = ImportSource();
  for (auto _ : state) {
    state.PauseTiming();
    CGlobalInfo& g = GlobalInfo();
    // RunImport's connection is left open at the end of a pass and closed here in the next one,
    // with the timer paused. The import timing thus covers neither connecting nor disconnecting.
    g.CloseDatabase();
    g.Reset();
    CallContext() = KelmoraCallContext();
    OverrideStatement().Empty();
    ImportMode() = true;
    g.m_TableName = "t";
    g.m_SqlStatement = "SELECT * FROM t";
    g.m_ExchangeFilePath = (Data().folder + "/import.xch").c_str();
    g.m_SourceFields.assign(std::begin(kColumns), std::end(kColumns));
    g.m_FieldConnections.clear();
    for (const char* column : kColumns) {
      cConnectListInfo c;
      // The import fills m_ConnectName, whereas the export setup fills m_Name and m_RealName.
      c.m_ConnectName = column;
      g.m_FieldConnections.push_back(c);
    }
    if (!g.m_Database.OpenEx(("DRIVER={SQLite3};Database=" + source).c_str(), CDatabase::noOdbcDialog)) abort();
    state.ResumeTiming();
    if (!kelmora::RunImport()) state.SkipWithError("RunImport failed");
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RunImportFromSqlite)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_SqliteSelect(benchmark::State& state) {
  const std::string& source = ImportSource();
  for (auto _ : state) {
    // Opening, preparing and closing are inside the timed part here, unlike in the import
    // benchmark.
    sqlite3* db = nullptr;
    sqlite3_open(source.c_str(), &db);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr);
    // Sums the length of each value plus one for each that is not NULL. Asking for the text makes
    // SQLite convert the number columns too, so the loop does real work per value.
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
      for (int c = 0; c < 5; ++c) bytes += static_cast<size_t>(sqlite3_column_bytes(select, c)) +
                                           (sqlite3_column_text(select, c) ? 1 : 0);
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(select);
    sqlite3_close(db);
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SqliteSelect)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

// The SQLite ODBC driver alone: the same SELECT, each value fetched as
// text with SQLGetData, as a floor for RunImport.
void BM_OdbcDriverSelect(benchmark::State& state) {
  const std::string& source = ImportSource();
  SQLHENV env = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLHDBC dbc = nullptr;
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string connect = "DRIVER={SQLite3};Database=" + source;
  // One connection serves all passes, so only the statement is timed. After SkipWithError the loop
  // body does not run, and control goes straight to the cleanup below.
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, nullptr, 0,
                                      nullptr, SQL_DRIVER_NOPROMPT)))
    state.SkipWithError("no connection");
  for (auto _ : state) {
    SQLHSTMT statement = nullptr;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement);
    SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT * FROM t")), SQL_NTS);
    size_t bytes = 0;
    // Holds up to 511 characters and the terminator. `length` reports the value's size, or a
    // negative number for NULL, which the test for length > 0 leaves out of the sum.
    char value[512];
    SQLLEN length = 0;
    while (SQL_SUCCEEDED(SQLFetch(statement)))
      for (SQLUSMALLINT c = 1; c <= 5; ++c)
        if (SQL_SUCCEEDED(SQLGetData(statement, c, SQL_C_CHAR, value, sizeof value, &length)) && length > 0)
          bytes += static_cast<size_t>(length);
    benchmark::DoNotOptimize(bytes);
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
  }
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OdbcDriverSelect)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already chosen in the environment; otherwise Qt runs without a
  // display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The export of 100,000 records (four fields, three category levels, tree
// columns) into a counting stand-in of the exchange library, beside the
// text export of the same database; the import of that tree from a
// caller's exchange file, beside building it through the exports.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/exchange_files.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

// All four benchmarks start from the tree of BuildTree, directly or through ImportFileOfTree. 10 x
// 10 x 10 gives 1,000 lowest categories, so 100,000 records put 100 in each.
constexpr int kTop = 10, kMid = 10, kLow = 10, kRecords = 100000;

// The fake counts the bytes it is handed; only the import fixture keeps them.
bool g_keepExport = false;
std::string g_lastExport;
// Overwritten by each export, not summed, so the counter shows the size of one export.
int64_t g_exportedBytes = 0;

// Replaces two entries of the shared library table and leaves them in place. The fake export hands
// its results back through the globals above.
void InstallFake() {
  ExternalLibraries().LoadKelmora = [] { return true; };
  ExternalLibraries().ODBC_EXPORT_VRL =
      [](const char*, const char* path, const char*, void (*)(char*), int, int, const char* const*,
         const char* const*, int (*)(const char*, const char*, int, int)) {
        // Asking for the size avoids reading the file, which keeps the fake's share of the
        // measured time small. A path that can't be examined returns 0 and leaves the globals as
        // they were.
        struct stat status {};
        if (stat(path, &status) != 0) return 0;
        g_exportedBytes = static_cast<int64_t>(status.st_size);
        if (g_keepExport) {
          std::ifstream in(path, std::ios::binary);
          g_lastExport.assign(std::istreambuf_iterator<char>(in), {});
        }
        return 1;
      };
}

FieldDescription Field(const char* name, int16_t type) {
  FieldDescription d{};
  d.dataType = type;
  d.maxChars = -1;
  d.decimals = 2;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.dateFormat = "%d.%m.%Y";
  d.name = name;
  return d;
}

VORLAN_DB BuildTree() {
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 3, 0, 1);
  const char* names[] = {"Name", "Ort", "Betrag", "Menge"};
  const int16_t types[] = {0, 0, 1, 1};
  for (int f = 0; f < 4; ++f) {
    FieldDescription d = Field(names[f], types[f]);
    VORLAN_AddField(db, &d, -1, 1);
  }
  // Only the ids of the lowest level are kept, so no record lands in an upper category.
  std::vector<int> lows;
  for (int a = 0; a < kTop; ++a) {
    const int top = VORLAN_AddCategory(db, -1, ("Bereich " + std::to_string(a)).c_str());
    for (int b = 0; b < kMid; ++b) {
      const int mid = VORLAN_AddCategory(db, top, ("Gruppe " + std::to_string(b)).c_str());
      for (int c = 0; c < kLow; ++c)
        lows.push_back(VORLAN_AddCategory(db, mid, ("Teil " + std::to_string(c)).c_str()));
    }
  }
  // Record 1234 goes to lows[234], which is Bereich 2, Gruppe 3, Teil 4. Its Betrag is also 234,
  // so the 100 records of a category share one Betrag.
  for (int r = 0; r < kRecords; ++r) {
    const int entry =
        VORLAN_AddRecord(db, lows[static_cast<size_t>(r) % lows.size()],
                         ("Satz " + std::to_string(r)).c_str(), 0, nullptr, -1, 1, nullptr);
    VORLAN_SetData(db, 0, ("Name " + std::to_string(r)).c_str(), entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 1, "Stadt", entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 2, std::to_string(r % 1000).c_str(), entry, 0, nullptr, nullptr);
    VORLAN_SetData(db, 3, "3", entry, 0, nullptr, nullptr);
  }
  return db;
}

void BM_ExportToExchangeLibrary(benchmark::State& state) {
  InstallFake();
  VORLAN_DB db = BuildTree();
  for (auto _ : state) {
    benchmark::DoNotOptimize(VORLAN_Export(db, nullptr, nullptr, nullptr, 0, 0x800, 0, nullptr, 0,
                                           nullptr, nullptr, nullptr));
  }
  state.counters["bytes"] = static_cast<double>(g_exportedBytes);
  VORLAN_CloseAllDBs();
}
BENCHMARK(BM_ExportToExchangeLibrary)->Unit(benchmark::kMillisecond);

void BM_ExportTextBeside(benchmark::State& state) {
  VORLAN_DB db = BuildTree();
  char path[] = "/tmp/exchange_benchXXXXXX";
  // mkstemp fills in the X's of the array and creates the file. Only the name is needed, so the
  // descriptor is closed at once.
  close(mkstemp(path));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DatabasePool().Find(db)->ExportText(path, false, '"', ';'));
  }
  unlink(path);
  VORLAN_CloseAllDBs();
}
BENCHMARK(BM_ExportTextBeside)->Unit(benchmark::kMillisecond);

// The exported tree as a caller's import file (type 0).
std::string ImportFileOfTree() {
  InstallFake();
  // Must be set before the export, because the fake looks at it during the call.
  g_keepExport = true;
  VORLAN_DB db = BuildTree();
  VORLAN_Export(db, nullptr, nullptr, nullptr, 0, 0x800, 0, nullptr, 0, nullptr, nullptr, nullptr);
  VORLAN_CloseAllDBs();
  g_keepExport = false;
  const std::string& e = g_lastExport;
  size_t at = 0;
  // Copies n bytes from the read position and moves past them. memcpy is used because numbers that
  // follow strings of varying length may be unaligned.
  auto fixed = [&](void* v, size_t n) {
    std::memcpy(v, e.data() + at, n);
    at += n;
  };
  // A string is a 4-byte length and then its bytes, so one of 5 bytes moves the position by 9.
  auto text = [&] {
    int32_t n = 0;
    fixed(&n, 4);
    std::string s = e.substr(at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    return s;
  };
  TImportExchangeFile f;
  fixed(&f.recordCount, 4);
  int16_t columns = 0;
  fixed(&columns, 2);
  for (int c = 0; c < columns; ++c) {
    TImportColumn column;
    column.name = text();
    // The second string of a column isn't used, but it must be read to reach the type behind it.
    // The width below is skipped the same way.
    text();
    fixed(&column.sqlType, 2);
    int32_t width;
    fixed(&width, 4);
    f.columns.push_back(column);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (column.name.rfind("CATEGORY_", 0) == 0) ++f.categoryColumnCount;
  }
  // Widened before multiplying, so the cell count isn't limited to 32 bits. Each cell is followed
  // by a second string, which is read and dropped.
  for (int64_t i = 0; i < int64_t{f.recordCount} * columns; ++i) {
    f.cells.push_back(text());
    text();
  }
  f.largestId = f.recordCount + 10;
  char path[] = "/tmp/exchange_benchXXXXXX";
  close(mkstemp(path));
  TFileEx out;
  out.Open(path, FILEEX_WRITE | FILEEX_TRUNCATE);
  WriteImportExchangeFile(out, f);
  // Closed before the file is read back through its name.
  out.Close();
  std::ifstream in(path, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  unlink(path);
  return bytes;
}

void BM_ImportFromExchangeFile(benchmark::State& state) {
  const std::string bytes = ImportFileOfTree();
  char path[] = "/tmp/exchange_benchXXXXXX";
  close(mkstemp(path));
  for (auto _ : state) {
    state.PauseTiming();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // import opens it. Each round gets a fresh file and an empty database, both untimed.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 3, 0, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(VORLAN_Import(db, path, nullptr, nullptr, nullptr, nullptr, 0x100000,
                                           nullptr, nullptr, 0, nullptr, nullptr, nullptr));
    state.PauseTiming();
    VORLAN_CloseAllDBs();
    state.ResumeTiming();
  }
  unlink(path);
}
BENCHMARK(BM_ImportFromExchangeFile)->Unit(benchmark::kMillisecond);

// Opening the database is part of BuildTree and so is timed here, while the import benchmark opens
// its database with the clock stopped.
void BM_BuildThroughExportsBeside(benchmark::State& state) {
  for (auto _ : state) {
    VORLAN_DB db = BuildTree();
    benchmark::DoNotOptimize(db);
    state.PauseTiming();
    VORLAN_CloseAllDBs();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildThroughExportsBeside)->Unit(benchmark::kMillisecond);

}  // namespace

// Text export of a million entries beside writing the same bytes from one
// buffer, and the engine's time per external call of a closing
// synchronisation beside a bare std::function call.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/external_libraries.h"

namespace {

// Builds a tree of categories with records under the deepest ones, then exports it as text or
// closes it as a linked database. The million-entry tree is made once and shared by the export and
// the plain write, which use the same scratch path. The closing benchmark builds a smaller tree
// and swaps counting functions into the shared library table, which it restores at the end. The
// last benchmark gives the price of one such call without the engine.
std::string Scratch(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

// Fields are numbered by the order of these calls: Build relies on Name being 1, Betrag 2 and
// Datum 3 when it sets values.
void AddField(TDBManager& db, const char* name, int16_t type) {
  TDBFieldInfo field;
  field.name = name;
  field.type.dataType = type;
  db.InsertField(field, -1);
}

// Four fields; categories on three levels (10 x 10 x 10); the records
// spread over the deepest ones up to `entries` entries in all.
std::unique_ptr<TDBManager> Build(int entries) {
  auto db = std::make_unique<TDBManager>(3);
  db->identityColumn = "ID";
  AddField(*db, "ID", kDataTypeNumber);
  AddField(*db, "Name", kDataTypeText);
  AddField(*db, "Betrag", kDataTypeNumber);
  AddField(*db, "Datum", kDataTypeDate);
  std::vector<int32_t> leaves;
  int32_t next = 0;
  // Makes a category with a record and an entry of its own. The counter serves as the next id and
  // as the number of entries so far, so it must rise by one for each category.
  auto category = [&](int32_t parent, const std::string& name) {
    auto info = std::make_unique<TDBCategoryInfo>();
    info->categoryId = next;
    info->parentCategoryId = parent;
    info->name = name;
    db->RegisterCategory(info);
    TDBRecordData* record = db->NewRecord(name.c_str());
    db->NewEntry(next, record->recordId, true, -1, -1);
    return next++;
  };
  // Ids run depth first: K0 is 0, its U0 is 1 and the T categories under that are 2 to 11, so the
  // next U is 12. One top category uses 1 + 10 * 11 = 111 ids, and K1 is 111.
  for (int a = 0; a < 10; ++a) {
    const int32_t top = category(-2, "K" + std::to_string(a));
    for (int b = 0; b < 10; ++b) {
      const int32_t middle = category(top, "U" + std::to_string(b));
      for (int c = 0; c < 10; ++c) leaves.push_back(category(middle, "T" + std::to_string(c)));
    }
  }
  // The 1,110 categories count as entries: a million leaves 998,890 records. A total below 1,110
  // adds no records and the tree stays at 1,110 entries.
  const int records = entries - next;
  for (int i = 0; i < records; ++i) {
    TDBRecordData* record = db->NewRecord("Datensatz");
    record->SetValue(1, ("Name " + std::to_string(i)).c_str());
    record->SetValue(2, "1234.50");
    record->SetValue(3, "24.12.2005.0.0.0.0");
    // Deals the records out in turn over the 1,000 deepest categories: record 1000 goes to the
    // first one again.
    db->NewEntry(leaves[static_cast<size_t>(i) % leaves.size()], record->recordId, false, -1, -1);
  }
  // The views receive the finished tree in one call instead of entry by entry.
  std::vector<TDBCategoryData*> all = db->EntryIndex().GetAll();
  db->AddEntriesToViews(all, false);
  db->RefreshViews();
  return db;
}

TDBManager& Million() {
  static std::unique_ptr<TDBManager> db = Build(1000000);
  return *db;
}

void BM_ExportTextMillion(benchmark::State& state) {
  TDBManager& db = Million();
  const std::string path = Scratch("vorlan_link_bench.txt");
  for (auto _ : state) {
    if (!db.ExportText(path, false, '"', ';')) state.SkipWithError("export failed");
  }
  int fd = open(path.c_str(), O_RDONLY);
  state.counters["bytes"] = static_cast<double>(lseek(fd, 0, SEEK_END));
  close(fd);
}
BENCHMARK(BM_ExportTextMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same bytes from one buffer: write and fsync.
void BM_WriteSameBytes(benchmark::State& state) {
  TDBManager& db = Million();
  const std::string path = Scratch("vorlan_link_bench.txt");
  // Exports for itself, so it does not depend on BM_ExportTextMillion having run first.
  db.ExportText(path, false, '"', ';');
  std::string bytes;
  {
    int fd = open(path.c_str(), O_RDONLY);
    bytes.resize(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    // Reads from offset 0 by its own argument; the seek for the size has left the file position at
    // the end.
    pread(fd, bytes.data(), bytes.size(), 0);
    close(fd);
  }
  const std::string copy = Scratch("vorlan_link_bench_copy.txt");
  for (auto _ : state) {
    int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t done = 0;
    // One write may take fewer bytes than asked, so it goes on from where the last one stopped. An
    // error or a zero result ends the loop instead of repeating it forever.
    while (done < bytes.size()) {
      const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Makes the pass wait until the system has handed the data to the device, not just to its
    // cache.
    fsync(fd);
    close(fd);
  }
  unlink(copy.c_str());
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A closing synchronisation of 100,000 linked entries against libraries
// that only count; the time per external call.
void BM_SynchronisationPerCall(benchmark::State& state) {
  long calls = 0;
  TDBExternalLibraries& l = ExternalLibraries();
  // The counting functions below refer to the local counter, so the table must get its old
  // functions back before this function returns.
  const TDBExternalLibraries saved = l;
  l.LoadKelmora = [] { return true; };
  l.ODBC_EXEC_UPDATE = [&](int32_t, const char*, const char*, int, const char*, const char*,
                           const char*, int, int, char*, int) { return ++calls, 1; };
  l.ODBC_EXEC_GETVALUE = [&](int32_t, const char*, const char*, const char*, int, char**) {
    return ++calls, 1;
  };
  l.ODBC_EXEC_ADDFIELD = [&](int32_t, const char*, const char*, int, int, char*, int) {
    return ++calls, 1;
  };
  l.ODBC_EXEC_DELETEFIELD = [&](int32_t, const char*, const char*, char*, int) {
    return ++calls, 1;
  };
  l.ODBC_CLOSE_DBHANDLE = [&](int32_t) { return ++calls, 1; };
  std::unique_ptr<TDBManager> db = Build(100000);
  // Gives each entry a row id of its own, equal to its entry id, as a linked entry would have.
  for (TDBCategoryData* entry : db->EntryIndex().GetAll()) entry->externalRowId = entry->entryId;
  db->autoSave = 0;
  for (auto _ : state) {
    // Closing forgets the link; the data stay for the next round.
    db->externalLink = 1;
    db->modified = 1;
    db->Close();
  }
  state.counters["calls"] = static_cast<double>(calls) / static_cast<double>(state.iterations());
  // A rate is the count per second; inverted it is seconds per call. With 500,000 calls in 10 ms
  // it is 20 ns, printed as 20n.
  state.counters["ns_per_call"] = benchmark::Counter(
      static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  l = saved;
}
BENCHMARK(BM_SynchronisationPerCall)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_NoOpFunctionCall(benchmark::State& state) {
  long calls = 0;
  // Has the same parameters as ODBC_EXEC_UPDATE above, so the cost of passing them is included
  // alike.
  std::function<int(int32_t, const char*, const char*, int, const char*, const char*, const char*,
                    int, int, char*, int)>
      call = [&](int32_t, const char*, const char*, int, const char*, const char*, const char*, int,
                 int, char*, int) { return ++calls, 1; };
  char error[1024] = {};
  for (auto _ : state) {
    benchmark::DoNotOptimize(call(1, "T", "ID", 5, "text", "v", "F", 1, 1, error, 1024));
  }
  // Uses the counter after the loop, so the compiler cannot drop the increments.
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_NoOpFunctionCall);

}  // namespace

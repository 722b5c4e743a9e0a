// Listing and sorting a large tree: the recursive child list of the root
// (100,000 records in 10,000 categories) and the flat sort of 100,000
// records by a number field, through the loaded database library and on
// the engine directly in the same run; std::sort of the same numbers
// beside the sort.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/embedded_settings.h"

namespace {

constexpr int kCategories = 10000;
constexpr int kPerCategory = 10;
constexpr int kFlatRecords = 100000;

// The same numbers on every side: a fixed linear congruential sequence.
std::vector<long> Numbers(int count) {
  std::vector<long> out;
  out.reserve(static_cast<size_t>(count));
  unsigned long state = 12345;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245UL + 12345UL;
    out.push_back(static_cast<long>((state >> 8) % 1000000));
  }
  return out;
}

FieldDescription NumberField(const char* name) {
  FieldDescription d{};
  d.dataType = 1;
  d.maxChars = -1;
  d.mayBeEmpty = 1;
  d.duplicatesAllowed = 1;
  d.name = name;
  return d;
}

struct TLibrary {
  void* handle = dlopen(VORLAN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F Get(const char* name) {
    return reinterpret_cast<F>(dlsym(handle, name));
  }
  ~TLibrary() {
    if (handle) dlclose(handle);
  }
  decltype(&VORLAN_OpenDB) openDB = Get<decltype(&VORLAN_OpenDB)>("VORLAN_OpenDB");
  decltype(&VORLAN_CloseDB) closeDB = Get<decltype(&VORLAN_CloseDB)>("VORLAN_CloseDB");
  decltype(&VORLAN_AddField) addField = Get<decltype(&VORLAN_AddField)>("VORLAN_AddField");
  decltype(&VORLAN_AddCategory) addCategory =
      Get<decltype(&VORLAN_AddCategory)>("VORLAN_AddCategory");
  decltype(&VORLAN_AddRecord) addRecord = Get<decltype(&VORLAN_AddRecord)>("VORLAN_AddRecord");
  decltype(&VORLAN_SetData) setData = Get<decltype(&VORLAN_SetData)>("VORLAN_SetData");
  decltype(&VORLAN_GetCategoryChildList) childList =
      Get<decltype(&VORLAN_GetCategoryChildList)>("VORLAN_GetCategoryChildList");
  decltype(&VORLAN_GetCategoryDeleteChildList) deleteList =
      Get<decltype(&VORLAN_GetCategoryDeleteChildList)>("VORLAN_GetCategoryDeleteChildList");
  decltype(&VORLAN_SetListSortTopInfo) setSortTop =
      Get<decltype(&VORLAN_SetListSortTopInfo)>("VORLAN_SetListSortTopInfo");
  decltype(&VORLAN_Save) save = Get<decltype(&VORLAN_Save)>("VORLAN_Save");
  decltype(&VORLAN_SortFlat) sortFlat = Get<decltype(&VORLAN_SortFlat)>("VORLAN_SortFlat");
};

TLibrary& Library() {
  static TLibrary library;
  return library;
}

// A database file built through the library: categories of records, or
// records at the top level; field 0 holds the numbers, the sort
// definition "Zahl" sorts by them. Both sides open the same file, so
// both work on a freshly read database.
class TDatabaseFiles {
 public:
  TDatabaseFiles() {
    char pattern[] = "/tmp/tree_bench_XXXXXX";
    if (mkdtemp(pattern)) folder_ = pattern;
  }
  ~TDatabaseFiles() {
    if (!keep_) {
      for (bool withCategories : {true, false}) std::remove(Path(withCategories).c_str());
      if (!folder_.empty()) rmdir(folder_.c_str());
    }
  }
  std::string Path(bool withCategories) const {
    return folder_ + (withCategories ? "/tree.dbd" : "/flat.dbd");
  }
  void Get(bool withCategories) { Build(withCategories); }
  // In the process that only writes the files: leave them to the reader.
  void Keep() { keep_ = true; }

 private:
  void Build(bool withCategories) {
    const std::string path = Path(withCategories);
    TLibrary& lib = Library();
    VORLAN_DB db = lib.openDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    FieldDescription field = NumberField("Zahl");
    lib.addField(db, &field, -1, 1);
    const std::vector<long> numbers = Numbers(kFlatRecords);
    char text[32];
    int category = -2;
    for (int i = 0; i < kFlatRecords; ++i) {
      if (withCategories && i % kPerCategory == 0) category = lib.addCategory(db, -1, "K");
      const int id = lib.addRecord(db, category, "r", 0, nullptr, -1, 1, nullptr);
      std::snprintf(text, sizeof text, "%ld", numbers[static_cast<size_t>(i)]);
      lib.setData(db, 0, text, id, 0, nullptr, nullptr);
    }
    lib.setSortTop(db, "Zahl", 0, 1, 0);
    lib.save(db, path.c_str());
    lib.closeDB(db);
  }

  std::string folder_;
  bool keep_ = false;
};

TDatabaseFiles& Files() {
  static TDatabaseFiles files;
  return files;
}

// Both sides of a pair read the same file into the same heap history: the
// files are written by a child process (so their building leaves no freed
// blocks behind here), then all four databases are opened one after the
// other before the first benchmark runs and stay open to the end.
struct TOpenDatabases {
  TOpenDatabases() {
    Files();  // the folder is made here, the child writes into it
    const pid_t child = fork();
    if (child == 0) {
      Files().Get(true);
      Files().Get(false);
      Files().Keep();
      std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    InstallSettingsHooks();
    for (bool withCategories : {true, false}) {
      const std::string path = Files().Path(withCategories);
      library[withCategories] = Library().openDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 1, 0);
      engine[withCategories] = std::make_unique<TDBManager>(1);
      engine[withCategories]->Open(path.c_str(), false, true, false);
    }
  }
  ~TOpenDatabases() {
    for (VORLAN_DB db : library) Library().closeDB(db);
  }
  VORLAN_DB library[2] = {};
  std::unique_ptr<TDBManager> engine[2];
};

TOpenDatabases& Databases() {
  static TOpenDatabases databases;
  return databases;
}

VORLAN_DB LibraryDatabase(bool withCategories) { return Databases().library[withCategories]; }

TDBManager* EngineDatabase(bool withCategories) {
  return Databases().engine[withCategories].get();
}

// The recursive child list of the root through the library; its count.
int LibraryChildList(TLibrary& lib, VORLAN_DB db) {
  int count = 0;
  int* ids = nullptr;
  lib.childList(db, -2, 0, 0, 1, 0, &count, &ids, 3, nullptr, 0);
  benchmark::DoNotOptimize(ids);
  lib.deleteList(ids);
  return count;
}

// The engine call behind it and what the export hands out: the ids in a
// new array; their count.
size_t EngineChildList(TDBManager* db) {
  std::vector<TDBCategoryData*> entries;
  db->CollectEntries(&db->GetView(0)->root, entries, 3, true, false, nullptr, false);
  int* ids = new int[entries.size() + 1];
  for (size_t i = 0; i < entries.size(); ++i) ids[i] = entries[i]->entryId;
  benchmark::DoNotOptimize(ids);
  delete[] ids;
  return entries.size();
}

void BM_ChildListThroughLibrary(benchmark::State& state) {
  TLibrary& lib = Library();
  if (!lib.handle) return state.SkipWithError("libvorlan.so not loaded");
  VORLAN_DB db = LibraryDatabase(true);
  for (auto _ : state) {
    if (LibraryChildList(lib, db) != kCategories + kFlatRecords)
      return state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_ChildListThroughLibrary)->Unit(benchmark::kMillisecond);

void BM_CollectEntriesOnEngine(benchmark::State& state) {
  TDBManager* db = EngineDatabase(true);
  for (auto _ : state) {
    if (EngineChildList(db) != kCategories + kFlatRecords) return state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_CollectEntriesOnEngine)->Unit(benchmark::kMillisecond);

// The same two calls in turns, each iteration one of each: both see the
// same machine load and caches, whatever else runs. The counters are the
// sums of each side's CPU time and their ratio.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_ChildListAgainstCollectEntriesInTurns(benchmark::State& state) {
  TLibrary& lib = Library();
  if (!lib.handle) return state.SkipWithError("libvorlan.so not loaded");
  VORLAN_DB db = LibraryDatabase(true);
  TDBManager* engine = EngineDatabase(true);
  double librarySeconds = 0, engineSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    const int count = LibraryChildList(lib, db);
    const double middle = ThreadSeconds();
    const size_t collected = EngineChildList(engine);
    const double end = ThreadSeconds();
    librarySeconds += middle - start;
    engineSeconds += end - middle;
    if (count != kCategories + kFlatRecords || collected != static_cast<size_t>(count))
      return state.SkipWithError("wrong count");
  }
  state.counters["library_ms"] = librarySeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["engine_ms"] = engineSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = engineSeconds > 0 ? librarySeconds / engineSeconds : 0;
}
BENCHMARK(BM_ChildListAgainstCollectEntriesInTurns)->Unit(benchmark::kMillisecond);

void BM_SortFlatThroughLibrary(benchmark::State& state) {
  TLibrary& lib = Library();
  if (!lib.handle) return state.SkipWithError("libvorlan.so not loaded");
  VORLAN_DB db = LibraryDatabase(false);
  for (auto _ : state) {
    int count = 0;
    int* ids = nullptr;
    lib.sortFlat(db, "Zahl", &count, &ids);
    benchmark::DoNotOptimize(ids);
    lib.deleteList(ids);
    if (count != kFlatRecords) return state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_SortFlatThroughLibrary)->Unit(benchmark::kMillisecond);

void BM_GetSortedEntriesOnEngine(benchmark::State& state) {
  TDBManager* db = EngineDatabase(false);
  for (auto _ : state) {
    int count = 0;
    int* ids = nullptr;
    db->GetSortedEntries("Zahl", &count, &ids);
    benchmark::DoNotOptimize(ids);
    delete[] ids;
    if (count != kFlatRecords) return state.SkipWithError("wrong count");
  }
}
BENCHMARK(BM_GetSortedEntriesOnEngine)->Unit(benchmark::kMillisecond);

void BM_StdSortOfTheNumbers(benchmark::State& state) {
  const std::vector<long> numbers = Numbers(kFlatRecords);
  for (auto _ : state) {
    std::vector<long> copy = numbers;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StdSortOfTheNumbers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return peer_ratio::MainWithPairs(
      argc, argv,
      {{"BM_ChildListThroughLibrary", "BM_CollectEntriesOnEngine", false, "<= 1.1x"},
       {"BM_SortFlatThroughLibrary", "BM_GetSortedEntriesOnEngine", false, "-"}});
}

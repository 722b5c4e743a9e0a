// 10^6 random get/change/release of 64-byte records: the paged record file
// against SQLite updating by rowid in one transaction (journal in memory,
// synchronous off). 20,000 records all cached; 100,000 records with a
// tenth cached, SQLite given the same cache bytes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>

#include "vorlan/dormant/numbers/paged_record_file.h"

namespace {

constexpr int kRecordSize = 64;
constexpr int kOperations = 1000000;

// mkstemp replaces the six X's in place and creates the file, which reserves the name. Only the
// name is needed, so the descriptor is closed. An empty TMPDIR counts as unset.
std::string ScratchName(const char* stem) {
  const char* tmp = getenv("TMPDIR");
  std::string name = std::string((tmp && *tmp) ? tmp : "/tmp") + "/" + stem + "-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd >= 0) close(fd);
  return name;
}

// Room for the cached records with their block headers. When every record is to be cached, 65,536
// bytes are added on top; with a tenth cached nothing is added.
int32_t CacheBytes(int records, int cached) {
  return cached * (kRecordSize + PagedRecordFile::kBlockHeader) + (records == cached ? 1 << 16 : 0);
}

void PagedFile(benchmark::State& state, int records, int cached) {
  const std::string path = ScratchName("paged");
  PagedRecordFile file(kRecordSize, CacheBytes(records, cached), 64, 0);
  if (!file.Open(path.c_str(), 2)) {
    state.SkipWithError("open failed");
    return;
  }
  for (int i = 0; i < records; ++i) {
    int32_t n;
    file.ReleaseRecord(file.NewRecord(&n), 1);
  }
  std::mt19937 rng(7);
  for (auto _ : state) {
    for (int op = 0; op < kOperations; ++op) {
      // Record numbers start at 1, so the remainder 0 to records - 1 is moved up by one. Seed 7 is
      // also used for SQLite, which therefore visits the same records in the same order.
      const int32_t r = static_cast<int32_t>(rng() % static_cast<uint32_t>(records)) + 1;
      auto* p = static_cast<uint8_t*>(file.GetRecord(r));
      // The change is made in place in the cached record, so the pointer is used only between
      // GetRecord and ReleaseRecord. Operation 130 flips the lowest bit of byte 130 % 64 = 2.
      p[op % kRecordSize] ^= 1;
      file.ReleaseRecord(p, 1);
    }
  }
  file.Close();
  unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * kOperations);
}

void Sqlite(benchmark::State& state, int records, int cached) {
  const std::string path = ScratchName("sqlite");
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);
  // A negative cache_size is a size in KiB rather than a number of pages, hence the division by
  // 1024.
  const std::string cache = "PRAGMA cache_size=-" + std::to_string(CacheBytes(records, cached) / 1024) + ";";
  sqlite3_exec(db, cache.c_str(), nullptr, nullptr, nullptr);
  // BEGIN opens the one transaction that covers the inserts and all the updates. Without it each
  // statement would commit by itself. Rows inserted into the empty table get the rowids 1, 2, 3
  // and so on, which the updates rely on.
  sqlite3_exec(db, "CREATE TABLE r(data BLOB NOT NULL); BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO r(data) VALUES(?)", -1, &insert, nullptr);
  uint8_t bytes[kRecordSize] = {};
  for (int i = 0; i < records; ++i) {
    sqlite3_bind_blob(insert, 1, bytes, kRecordSize, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "UPDATE r SET data=? WHERE rowid=?", -1, &update, nullptr);
  std::mt19937 rng(7);
  for (auto _ : state) {
    for (int op = 0; op < kOperations; ++op) {
      const int64_t r = static_cast<int64_t>(rng() % static_cast<uint32_t>(records)) + 1;
      bytes[op % kRecordSize] ^= 1;
      // SQLITE_STATIC makes SQLite use the buffer without copying it, so the bytes must stay
      // unchanged until the step is done.
      sqlite3_bind_blob(update, 1, bytes, kRecordSize, SQLITE_STATIC);
      sqlite3_bind_int64(update, 2, r);
      sqlite3_step(update);
      // A statement must be reset before new values can be bound to it.
      sqlite3_reset(update);
    }
  }
  sqlite3_finalize(update);
  // The commit comes after the timed loop, as Close does for the paged file, so neither is in the
  // figures.
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * kOperations);
}

void BM_PagedFile20000AllCached(benchmark::State& s) { PagedFile(s, 20000, 20000); }
void BM_Sqlite20000AllCached(benchmark::State& s) { Sqlite(s, 20000, 20000); }
void BM_PagedFile100000TenthCached(benchmark::State& s) { PagedFile(s, 100000, 10000); }
void BM_Sqlite100000TenthCached(benchmark::State& s) { Sqlite(s, 100000, 10000); }
// One pass is already 1,000,000 operations, so a single iteration is enough to time.
BENCHMARK(BM_PagedFile20000AllCached)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite20000AllCached)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagedFile100000TenthCached)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite100000TenthCached)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

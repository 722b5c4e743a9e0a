// PagedRecordFile: the file byte for byte, the cache's rules, damaged
// files, and a random run against a model with reopening.
#include "vorlan/dormant/numbers/paged_record_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using vorlan_test::ReadFile;
using vorlan_test::WriteFile;

// The shift is done on the unsigned value, so negative numbers give their two's complement bytes:
// -9 becomes F7 FF FF FF.
std::string Le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}
// Builds the expected 16-byte file header: the record size in 2 bytes, 2 zero bytes, the head of
// the free chain and the two user values.
std::string Header(int16_t size, int32_t head, int32_t a = 0, int32_t b = 0) {
  std::string s;
  s += static_cast<char>(size & 0xFF);
  s += static_cast<char>((size >> 8) & 0xFF);
  s += std::string(2, '\0');
  return s + Le32(head) + Le32(a) + Le32(b);
}
// A record whose first 4 bytes hold a number, padded with zeros to the full size. For a free
// record that number is the link to the next free one, and 0 ends the chain.
std::string Record(int32_t first, size_t size = 32, const std::string& rest = "") {
  std::string s = Le32(first) + rest;
  s.resize(size, '\0');
  return s;
}

// Each test gets a fixture, and so a directory, of its own. The path is built from dir, so dir has
// to be declared first.
class PagedFile : public ::testing::Test {
 protected:
  std::string dir = vorlan_test::MakeTempDir();
  std::string path = dir + "/records.dat";
};

TEST_F(PagedFile, NewFileIsTheHeaderAlone) {
  // The arguments are the record size, the cache limit in bytes, how many records the file grows
  // by at once, and whether changes are written through.
  PagedRecordFile file(32, 100000, 1, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 2));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), Header(32, 0));
}

TEST_F(PagedFile, GrowthBatchesAndTheFreeChain) {
  {
    PagedRecordFile file(32, 100000, 1, 0);
    ASSERT_TRUE(file.Open(path.c_str(), 2));
    int32_t n = -1;
    void* p = file.NewRecord(&n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(n, 1);
    // Without write-through the bytes may still sit in the stdio buffer; this pushes them out so
    // that ReadFile sees them.
    fflush(nullptr);
    EXPECT_EQ(ReadFile(path).size(), 16u + 32u);
    ASSERT_TRUE(file.Close());
  }
  ASSERT_TRUE(std::remove(path.c_str()) == 0);
  // With a growth of 4, a new record on an empty chain adds four to the file, hands out the last
  // and chains the other three.
  PagedRecordFile file(32, 100000, 4, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 1));
  std::vector<int32_t> numbers;
  for (int i = 0; i < 5; ++i) {
    int32_t n = 0;
    void* p = file.NewRecord(&n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(p), 32), std::string(32, '\0'));
    numbers.push_back(n);
    if (i == 0) {
      fflush(nullptr);
      // The batch: 1 to 4 on disk, the chain 3 -> 2 -> 1 -> 0.
      EXPECT_EQ(file.FreeChainHead(), 3);
    }
    std::memcpy(p, "data", 4);
    ASSERT_TRUE(file.ReleaseRecord(p, 1));
  }
  // The first batch is used up from 4 down to 1. The fifth call adds records 5 to 8 and hands out
  // 8.
  EXPECT_EQ(numbers, (std::vector<int32_t>{4, 3, 2, 1, 8}));
  void* two = file.GetRecord(2);
  ASSERT_NE(two, nullptr);
  ASSERT_TRUE(file.DeleteRecord(two));
  ASSERT_TRUE(file.Close());
  // The second batch left 7 -> 6 -> 5 -> 0; record 2 now heads the chain.
  const std::string data = Record(0x61746164);
  // Record 2 links to 7, the head before the deletion, and the chain goes on through 6 and 5.
  // Records 1, 3, 4 and 8 keep their data.
  EXPECT_EQ(ReadFile(path), Header(32, 2) + data + Record(7) + data + data + Record(0) + Record(5) +
                                Record(6) + data);
  ASSERT_TRUE(file.Open(path.c_str(), 0));
  int32_t n = 0;
  void* p = file.NewRecord(&n);
  ASSERT_NE(p, nullptr);
  // The record deleted last is the first to be reused.
  EXPECT_EQ(n, 2);
  EXPECT_EQ(std::string(static_cast<char*>(p), 32), std::string(32, '\0'));
  // Given back unchanged, the new record still loses its chain link on disk.
  ASSERT_TRUE(file.ReleaseRecord(p, 0));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path).substr(16 + 32, 32), std::string(32, '\0'));
  // The head is at offset 4 of the header and has moved on to the next record in the chain.
  EXPECT_EQ(ReadFile(path).substr(4, 4), Le32(7));
}

TEST_F(PagedFile, CheckoutRulesAndForeignPointers) {
  PagedRecordFile file(16, 100000, 1, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 2));
  int32_t n;
  void* p = file.NewRecord(&n);
  EXPECT_TRUE(file.IsValidRecord(p));
  EXPECT_EQ(file.RecordNumber(p), 1);
  EXPECT_EQ(file.GetRecord(1), nullptr);  // checked out already
  EXPECT_TRUE(file.ReleaseRecord(p, 0));
  // A record can be released or deleted only while it is checked out, so the second release and
  // the deletion both fail.
  EXPECT_FALSE(file.ReleaseRecord(p, 0));
  EXPECT_FALSE(file.DeleteRecord(p));
  // Records are numbered from 1, and the file has just one.
  EXPECT_EQ(file.GetRecord(0), nullptr);
  EXPECT_EQ(file.GetRecord(-3), nullptr);
  EXPECT_EQ(file.GetRecord(2), nullptr);
  // The record was still cached, so the same block comes back at the same address.
  EXPECT_EQ(file.GetRecord(1), p);
  EXPECT_EQ(file.FindCached(1)->Data(), p);
  char foreign[64] = {};
  // Points into the middle of an array, with zero bytes where the block header of a real record
  // would be. Each call has to notice that the pointer is not one of its own.
  void* inside = foreign + 48;
  EXPECT_FALSE(file.IsValidRecord(inside));
  EXPECT_FALSE(file.ReleaseRecord(inside, 1));
  EXPECT_FALSE(file.DeleteRecord(inside));
  EXPECT_EQ(file.RecordNumber(inside), 0);
  // MarkDirty returns nothing to check; the point is that it leaves the foreign memory alone.
  file.MarkDirty(inside);
  EXPECT_FALSE(file.IsValidRecord(nullptr));
  EXPECT_TRUE(file.ReleaseRecord(p, 0));
  EXPECT_TRUE(file.Close());
  // Closing gives up the cached blocks, so the old pointer may be tested but no longer read
  // through.
  EXPECT_FALSE(file.IsValidRecord(p));
}

TEST_F(PagedFile, CacheLimitZeroWritesAndFreesAtOnce) {
  PagedRecordFile file(8, 0, 1, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 2));
  int32_t n;
  void* p = file.NewRecord(&n);
  std::memcpy(p, "ABCDEFGH", 8);
  // With no room in the cache the release itself has to write the record before its block is
  // freed.
  ASSERT_TRUE(file.ReleaseRecord(p, 1));
  EXPECT_EQ(file.BytesInUse(), 0u);
  EXPECT_EQ(file.FindCached(1), nullptr);
  fflush(nullptr);
  EXPECT_EQ(ReadFile(path).substr(16), "ABCDEFGH");
  ASSERT_TRUE(file.Close());
}

TEST_F(PagedFile, UserValuesAndWriteThrough) {
  PagedRecordFile through(8, 1000, 1, 5);
  ASSERT_TRUE(through.Open(path.c_str(), 2));
  ASSERT_TRUE(through.SetUserValues(7, -9));
  // Read without fflush: with write-through on, the header must already have reached the file.
  EXPECT_EQ(ReadFile(path), Header(8, 0, 7, -9));  // at once
  int32_t a, b;
  through.GetUserValues(&a, &b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -9);
  ASSERT_TRUE(through.Close());

  PagedRecordFile buffered(8, 1000, 1, 0);
  ASSERT_TRUE(buffered.Open(path.c_str(), 0));
  ASSERT_TRUE(buffered.SetUserValues(7, -9));  // the stored values: nothing changes
  ASSERT_TRUE(buffered.SetUserValues(1, 2));
  fflush(nullptr);
  // New user values wait in memory until Flush, even when the stdio buffers are emptied.
  EXPECT_EQ(ReadFile(path), Header(8, 0, 7, -9));
  ASSERT_TRUE(buffered.Flush());
  fflush(nullptr);
  EXPECT_EQ(ReadFile(path), Header(8, 0, 1, 2));
  ASSERT_TRUE(buffered.Close());
}

TEST_F(PagedFile, OpenModesAndDamagedFiles) {
  PagedRecordFile file(32, 1000, 1, 0);
  EXPECT_FALSE(file.Open(path.c_str(), 0));  // missing
  // Mode 3 reads only and needs an existing file, and mode 4 is no valid mode. Mode 1 creates the
  // file if it is missing.
  EXPECT_FALSE(file.Open(path.c_str(), 3));
  EXPECT_FALSE(file.Open(path.c_str(), 4));
  ASSERT_TRUE(file.Open(path.c_str(), 1));  // creates
  EXPECT_FALSE(file.Open(path.c_str(), 0));  // already open
  ASSERT_TRUE(file.Close());
  PagedRecordFile other(16, 1000, 1, 0);
  // The record size stored in the header must match the one given to the constructor, or every
  // record offset would be wrong.
  EXPECT_FALSE(other.Open(path.c_str(), 0));  // another record size
  PagedRecordFile zero(0, 1000, 1, 0);
  EXPECT_FALSE(zero.Open(path.c_str(), 2));
  PagedRecordFile negative(-8, 1000, 1, 0);
  EXPECT_FALSE(negative.Open(path.c_str(), 1));
  PagedRecordFile tooSmall(3, 1000, 1, 0);  // no room for the chain link
  EXPECT_FALSE(tooSmall.Open(path.c_str(), 2));
  // 4 bytes is the smallest record, just enough for the chain link.
  PagedRecordFile smallest(4, 1000, 1, 0);
  EXPECT_TRUE(smallest.Open((path + "4").c_str(), 2));

  struct Damage {
    const char* what;
    std::string bytes;
    bool opens;
  };
  // A bad header stops the file from opening. A bad free chain does not, because the records can
  // still be read; it only stops new ones from being handed out.
  const Damage cases[] = {
      {"truncated header", Header(32, 0).substr(0, 10), false},
      {"size 0 in the file", Header(0, 0), false},
      {"chain head beyond the file", Header(32, 3) + Record(0), true},
      {"negative chain head", Header(32, -1) + Record(0), true},
      {"record linking to itself", Header(32, 1) + Record(1), true},
      {"link beyond the file", Header(32, 1) + Record(9), true},
      {"partial record only", Header(32, 1) + std::string(10, '\0'), true},
  };
  for (const Damage& d : cases) {
    ASSERT_TRUE(WriteFile(path, d.bytes));
    PagedRecordFile damaged(32, 1000, 1, 0);
    ASSERT_EQ(damaged.Open(path.c_str(), 0), d.opens) << d.what;
    if (!d.opens) continue;
    // Starts at 7 so that the check below proves the failing call has set it to 0.
    int32_t n = 7;
    EXPECT_EQ(damaged.NewRecord(&n), nullptr) << d.what;
    EXPECT_EQ(n, 0);
    // What was there stays readable.
    if (d.bytes.size() >= 48) {
      EXPECT_NE(damaged.GetRecord(1), nullptr) << d.what;
    }
    damaged.ReleaseAll();
    EXPECT_TRUE(damaged.Close());
  }
  // Read-only: every write fails and says so.
  ASSERT_TRUE(WriteFile(path, Header(32, 0) + Record(5)));
  // With a cache limit of 0 the release must write at once, so the failure shows there and not
  // later at the close.
  PagedRecordFile readOnly(32, 0, 1, 0);
  ASSERT_TRUE(readOnly.Open(path.c_str(), 3));
  int32_t n;
  EXPECT_EQ(readOnly.NewRecord(&n), nullptr);
  void* p = readOnly.GetRecord(1);
  ASSERT_NE(p, nullptr);
  // The deletion fails before the chain link replaces the first bytes of the record.
  EXPECT_FALSE(readOnly.DeleteRecord(p));  // the record keeps its bytes
  EXPECT_EQ(std::string(static_cast<char*>(p), 4), Le32(5));
  EXPECT_FALSE(readOnly.ReleaseRecord(p, 1));  // stays checked out and changed
  EXPECT_FALSE(readOnly.ReleaseAll());
  EXPECT_FALSE(readOnly.Close());
  EXPECT_EQ(ReadFile(path), Header(32, 0) + Record(5));

  // A trim that cannot write back keeps the limit and the change.
  PagedRecordFile cached(32, 100000, 1, 0);
  ASSERT_TRUE(cached.Open(path.c_str(), 3));
  p = cached.GetRecord(1);
  // Here the cache has room, so the release succeeds and the write is put off. It fails only when
  // the smaller limit forces it.
  ASSERT_TRUE(cached.ReleaseRecord(p, 1));
  EXPECT_FALSE(cached.SetCacheLimit(0));
  EXPECT_FALSE(cached.TrimCache(-5));
  ASSERT_NE(cached.FindCached(1), nullptr);
  // The record stays cached and marked as changed; dropping it would lose the change without a
  // word.
  EXPECT_EQ(cached.FindCached(1)->Changed, 1);
  EXPECT_FALSE(cached.Flush());
  EXPECT_FALSE(cached.Close());
}

TEST_F(PagedFile, WriteThroughWritesOnRelease) {
  PagedRecordFile file(8, 100000, 1, 1);
  ASSERT_TRUE(file.Open(path.c_str(), 2));
  int32_t n;
  void* p = file.NewRecord(&n);
  std::memcpy(p, "ABCDEFGH", 8);
  ASSERT_TRUE(file.ReleaseRecord(p, 1));
  EXPECT_NE(file.FindCached(1), nullptr);  // still cached, but on disk
  // Read without fflush, as write-through empties the buffer too.
  EXPECT_EQ(ReadFile(path), Header(8, 0) + "ABCDEFGH");
  p = file.GetRecord(1);
  ASSERT_TRUE(file.DeleteRecord(p));
  // Deletion is written at once as well: the header now points to record 1, whose link is 0 and
  // whose other bytes are cleared.
  EXPECT_EQ(ReadFile(path), Header(8, 1) + std::string(8, '\0'));
  ASSERT_TRUE(file.Close());
}

TEST_F(PagedFile, ChainLoopNeverHandsOutARecordTwice) {
  // Record 1 links to 2 and 2 links back to 1.
  ASSERT_TRUE(WriteFile(path, Header(32, 1) + Record(2) + Record(1)));
  // A limit of 0 keeps nothing cached between the calls, so a record already handed out has to be
  // recognised without the help of the cache.
  PagedRecordFile file(32, 0, 1, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 0));
  int32_t n;
  void* p = file.NewRecord(&n);
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(file.ReleaseRecord(p, 0));
  p = file.NewRecord(&n);
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(file.ReleaseRecord(p, 0));
  // Following the link in record 2 would give out record 1 again while it is in use, so the call
  // must fail.
  EXPECT_EQ(file.NewRecord(&n), nullptr);
  EXPECT_TRUE(file.Close());
}

TEST_F(PagedFile, PartialLastRecordIsOverwrittenInPlace) {
  // 27 bytes are the header, one whole record and 3 bytes over. Only whole records count, so the
  // next number is 2 and its record starts at 24, on top of the "xyz".
  ASSERT_TRUE(WriteFile(path, Header(8, 0) + std::string(8, 'a') + "xyz"));
  PagedRecordFile file(8, 1000, 1, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 0));
  int32_t n;
  void* p = file.NewRecord(&n);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 2);
  std::memcpy(p, "BBBBBBBB", 8);
  ASSERT_TRUE(file.ReleaseRecord(p, 1));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), Header(8, 0) + std::string(8, 'a') + "BBBBBBBB");
}

// A random run against a map of live records; every step checks what a
// caller can see, every reopen checks the file's free chain.
void RandomRun(const std::string& path, int32_t limit, int16_t growth, int16_t through, uint32_t seed) {
  constexpr int16_t kSize = 24;
  std::mt19937 rng(seed);
  // Holds the expected bytes of each live record, whether checked out or not.
  std::map<int32_t, std::string> model;
  PagedRecordFile file(kSize, limit, growth, through);
  ASSERT_TRUE(file.Open(path.c_str(), 2));
  std::map<int32_t, void*> out;  // checked out now
  auto bytes = [&](void* p) { return std::string(static_cast<char*>(p), kSize); };
  for (int step = 0; step < 3000; ++step) {
    // Out of 100 steps about 20 create, 35 fetch, 30 release, 7 delete, and the rest flush, trim
    // or reopen. When there is nothing to fetch, release or delete, the step falls through to the
    // flush.
    const int op = static_cast<int>(rng() % 100);
    if (op < 20) {
      int32_t n;
      void* p = file.NewRecord(&n);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(model.count(n), 0u) << "record given out twice";
      ASSERT_EQ(bytes(p), std::string(kSize, '\0'));
      model[n] = bytes(p);
      out[n] = p;
    } else if (op < 55 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, static_cast<long>(rng() % model.size()));
      // A record that is already out cannot be fetched a second time, so the step is skipped.
      if (out.count(it->first)) continue;
      void* p = file.GetRecord(it->first);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(bytes(p), it->second) << it->first;
      out[it->first] = p;
    } else if (op < 85 && !out.empty()) {
      auto it = out.begin();
      std::advance(it, static_cast<long>(rng() % out.size()));
      // Bytes change only right before a release that reports it. Records still out therefore
      // always match the model, which lets the reopening release them with 0.
      const bool change = rng() & 1;
      if (change) {
        for (int i = 0; i < kSize; ++i) static_cast<char*>(it->second)[i] = static_cast<char>(rng());
        model[it->first] = bytes(it->second);
      }
      ASSERT_TRUE(file.ReleaseRecord(it->second, change ? 1 : 0));
      out.erase(it);
    } else if (op < 92 && !out.empty()) {
      auto it = out.begin();
      ASSERT_TRUE(file.DeleteRecord(it->second));
      model.erase(it->first);
      out.erase(it);
    } else if (op < 94) {
      ASSERT_TRUE(file.Flush());
    } else if (op < 96) {
      // Limits of 0, 200, 400 or 600 bytes force the cache to shrink and write back; then the
      // run's own limit returns.
      ASSERT_TRUE(file.SetCacheLimit(static_cast<int32_t>(rng() % 4) * 200));
      ASSERT_TRUE(file.SetCacheLimit(limit));
    } else {
      // Changed records still out are lost with ReleaseAll: put them back.
      for (auto& [n, p] : out) ASSERT_TRUE(file.ReleaseRecord(p, 0));
      out.clear();
      ASSERT_TRUE(file.Close());
      const std::string disk = ReadFile(path);
      // Counts the records behind the 16-byte header.
      const int32_t count = static_cast<int32_t>((disk.size() - 16) / kSize);
      std::set<int32_t> chain;
      // Two bytes of the link are enough: 3000 steps that add at most 5 records each stay below
      // 65536.
      for (int32_t r = static_cast<int32_t>(static_cast<uint8_t>(disk[4]) | static_cast<uint8_t>(disk[5]) << 8); r != 0;) {
        // Inserting into the set fails on a repeated record, so a loop in the chain ends the test
        // instead of running forever.
        ASSERT_TRUE(r >= 1 && r <= count && chain.insert(r).second);
        const std::string rec = disk.substr(16 + static_cast<size_t>(r - 1) * kSize, kSize);
        // Apart from its link a free record must be all zeros.
        ASSERT_EQ(rec.substr(4), std::string(kSize - 4, '\0'));
        r = static_cast<int32_t>(static_cast<uint8_t>(rec[0]) | static_cast<uint8_t>(rec[1]) << 8);
      }
      // Each record is either free or live; one that is neither would be lost space in the file.
      ASSERT_EQ(chain.size() + model.size(), static_cast<size_t>(count));
      for (const auto& [n, b] : model) {
        ASSERT_EQ(chain.count(n), 0u);
        ASSERT_EQ(disk.substr(16 + static_cast<size_t>(n - 1) * kSize, kSize), b);
      }
      ASSERT_TRUE(file.Open(path.c_str(), 0));
    }
  }
  for (auto& [n, p] : out) ASSERT_TRUE(file.ReleaseRecord(p, 0));
  ASSERT_TRUE(file.Close());
}

TEST_F(PagedFile, RandomRunAgainstAModel) {
  // The limits stand for no cache at all, room for about three blocks, and plenty of room.
  const int32_t block = 24 + PagedRecordFile::kBlockHeader;
  uint32_t seed = 1;
  for (int32_t limit : {0, 3 * block, 1 << 20}) {
    for (int16_t through : {0, 1}) {
      for (int16_t growth : {1, 5}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << " through " << through << " growth " << growth);
        // Every run has its own seed, 1 to 12, and so can be repeated exactly. All runs share one
        // path, and opening with mode 2 starts the file afresh.
        RandomRun(path, limit, growth, through, seed++);
      }
    }
  }
}

TEST_F(PagedFile, BudgetCountsTheRealBlockHeader) {
  // The record's data follows the header in the same block, so the header size must be a multiple
  // of the strictest alignment for the data to be aligned.
  EXPECT_EQ(PagedRecordFile::kBlockHeader % static_cast<int32_t>(alignof(std::max_align_t)), 0);
  EXPECT_GT(PagedRecordFile::kBlockHeader, 24);
  {
    // The 32-bit figure of 24 bytes would not hold a second block.
    PagedRecordFile small(32, 2 * 32 + 24, 1, 0);
    ASSERT_TRUE(small.Open(path.c_str(), 2));
    int32_t n;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(small.ReleaseRecord(small.NewRecord(&n), 1));
    // BytesInUse counts record data without headers, so 32 means that one block is left.
    EXPECT_EQ(small.BytesInUse(), 32u);
    ASSERT_TRUE(small.Close());
  }
  PagedRecordFile file(32, 2 * 32 + PagedRecordFile::kBlockHeader, 1, 0);
  ASSERT_TRUE(file.Open(path.c_str(), 2));
  int32_t n;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(file.ReleaseRecord(file.NewRecord(&n), 1));
  // Two blocks fit the budget; the third reused the least recently released.
  EXPECT_EQ(file.BytesInUse(), 2u * 32u);
  EXPECT_EQ(file.FindCached(1), nullptr);
  EXPECT_NE(file.FindCached(2), nullptr);
  // Reading record 1 back needs a block again, and record 2 is now the one released longest ago,
  // so it has to go.
  void* p = file.GetRecord(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(file.FindCached(2), nullptr);
  ASSERT_TRUE(file.ReleaseRecord(p, 0));
  ASSERT_TRUE(file.Close());
}

}  // namespace

// The access tree against std::multiset, and the memory-budget cache with
// a recording subclass.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/kernel_time.h"
#include "tests/support/test_support.h"
#include "vorlan/dormant/animation/cache_interface.h"

namespace {

// ---- access tree ---------------------------------------------------------------------

// Checks fill, subtree counts and order; returns the node's element count.
int32_t CheckNode(TCacheAccessTree& tree, BT_BLOCK* block, bool root, std::vector<TCacheAccessInfo>& out) {
  auto* node = tree.NodeOf(block);
  EXPECT_LE(node->KeyCount, 64);
  // A node other than the root must stay at least half full; the root may go down to a single key.
  EXPECT_GE(node->KeyCount, root ? 1 : 32);
  int32_t total = node->KeyCount;
  // Runs one past the last key because an inner node has one more child than keys. Visiting child
  // j before element j yields the elements in sorted order.
  for (int j = 0; j <= node->KeyCount; ++j) {
    if (!node->IsLeaf()) {
      const int32_t below = CheckNode(tree, node->Children[j].Block, false, out);
      EXPECT_EQ(below, node->Children[j].Count);
      total += below;
    }
    if (j < node->KeyCount) out.push_back(node->Elements[j]);
  }
  return total;
}

void ExpectSame(TCacheAccessTree& tree, const std::multiset<TCacheAccessInfo>& model) {
  ASSERT_EQ(tree.GetCount(), static_cast<int32_t>(model.size()));
  std::vector<TCacheAccessInfo> inOrder;
  if (tree.GetRoot() != nullptr) {
    EXPECT_EQ(CheckNode(tree, tree.GetRoot(), true, inOrder), tree.GetCount());
  }
  // The four-iterator form of std::equal also fails when the lengths differ. An empty tree has no
  // root, so the list then stays empty like the model.
  ASSERT_TRUE(std::equal(inOrder.begin(), inOrder.end(), model.begin(), model.end()));
}

// The small ranges allow 50 * 4 * 40 * 2 = 16000 different records, so ties and exact duplicates
// turn up. Item is used as a bare address and is not read through.
TCacheAccessInfo Record(std::mt19937& rng, std::vector<char>& items) {
  TCacheAccessInfo r;
  r.LastAccess = rng() % 50;
  r.Count = static_cast<double>(rng() % 4);
  r.Item = &items[rng() % items.size()];
  r.Resident = static_cast<uint8_t>(rng() % 2);
  return r;
}

TEST(CacheAccessTree, RandomisedAgainstMultiset) {
  std::mt19937 rng(11);
  std::vector<char> items(40);
  TCacheAccessTree tree;
  std::multiset<TCacheAccessInfo> model;
  for (int step = 0; step < 40000; ++step) {
    // Half of the steps insert, three in ten remove by key, one in ten reads and rewrites a
    // position, and one in ten removes the last element. Below 100 elements every step inserts, so
    // the later branches never meet an empty model.
    const int op = static_cast<int>(rng() % 10);
    if (op < 5 || model.size() < 100) {
      const TCacheAccessInfo r = Record(rng, items);
      int32_t position = -1;
      ASSERT_TRUE(tree.Insert(r, 0, &position));
      // Mode 0 puts it before the equal ones.
      EXPECT_EQ(position, std::distance(model.begin(), model.lower_bound(r)));
      model.insert(r);
    } else if (op < 8) {
      const TCacheAccessInfo r = Record(rng, items);
      TCacheAccessInfo removed;
      const bool there = model.count(r) != 0;
      EXPECT_EQ(tree.RemoveKey(r, 0, &removed), there);
      if (there) {
        EXPECT_TRUE(removed == r);
        model.erase(model.find(r));
      }
    } else if (op < 9) {
      const int32_t at = static_cast<int32_t>(rng() % model.size());
      TCacheAccessInfo got;
      ASSERT_TRUE(tree.GetAt(at, &got));
      EXPECT_TRUE(got == *std::next(model.begin(), at));
      // Writing back the record just read must not disturb the order, so the model needs no
      // change.
      ASSERT_TRUE(tree.ReplaceAt(at, &got));
    } else {
      TCacheAccessInfo removed;
      // Position -1 stands for the last element.
      ASSERT_TRUE(tree.RemoveAt(-1, &removed));
      EXPECT_TRUE(removed == *model.rbegin());
      model.erase(std::prev(model.end()));
    }
    // A full check walks the whole tree, so it runs on about every thousandth step.
    if (step % 997 == 0) ExpectSame(tree, model);
  }
  ExpectSame(tree, model);
  // Draining from the front makes the tree shrink all the way; at the end the root must be null
  // and the pool must hold no used bytes.
  while (!model.empty()) {
    ASSERT_TRUE(tree.RemoveKey(*model.begin(), 0));
    model.erase(model.begin());
    if (model.size() % 50 == 0) ExpectSame(tree, model);
  }
  EXPECT_EQ(tree.GetRoot(), nullptr);
  EXPECT_EQ(tree.GetPool().GetUsedBytes(), 0);
  EXPECT_FALSE(tree.RemoveAt(-1));
  EXPECT_FALSE(tree.ReplaceAt(0));
}

TEST(CacheAccessTree, OrderAndMisplacedReplacement) {
  char a, b;
  TCacheAccessInfo old, recent, resident;
  old.LastAccess = 5;
  old.Item = &a;
  recent.LastAccess = (1ull << 31) + 5;  // after 24.8 days: still later
  recent.Item = &a;
  resident = recent;
  // The latest time of the three, yet it must sort first: Resident is compared before LastAccess.
  resident.LastAccess = 1ull << 40;
  resident.Resident = 1;
  EXPECT_TRUE(old < recent);
  EXPECT_TRUE(resident < old);
  TCacheAccessInfo byItem = old;
  byItem.Item = &b;
  // The address decides between otherwise equal records. The order of two locals in memory is not
  // fixed, so the expected result is computed.
  EXPECT_EQ(old < byItem, reinterpret_cast<uintptr_t>(&a) < reinterpret_cast<uintptr_t>(&b));

  TCacheAccessTree tree;
  ASSERT_TRUE(tree.Insert(old, 0));
  ASSERT_TRUE(tree.Insert(recent, 0));
  ASSERT_TRUE(tree.ReplaceAt(0, &resident));  // belongs at 0 anyway
  EXPECT_TRUE(tree.Find(resident, 0));
  // A key that belongs before position 0 stays at 1, where a lookup misses it.
  TCacheAccessInfo earlier = old;
  earlier.LastAccess = 1;
  earlier.Resident = 1;
  ASSERT_TRUE(tree.ReplaceAt(1, &earlier));
  TCacheAccessInfo got;
  ASSERT_TRUE(tree.GetAt(1, &got));
  EXPECT_TRUE(got == earlier);
  EXPECT_FALSE(tree.Find(earlier, 0));
  EXPECT_FALSE(tree.ReplaceAt(2, &earlier));
  EXPECT_TRUE(tree.ReplaceAt(1));
}

// ---- the cache -------------------------------------------------------------------------

struct TItem {
  // Size is what the cache is told the item costs; it has nothing to do with the length of Data,
  // so budgets can be tested without large buffers.
  int Id;
  uint32_t Size;
  std::string Data;
};

class TRecordingCache : public TCacheInterface {
 public:
  using TCacheInterface::TCacheInterface;
  std::vector<std::string> Log;
  bool FailSave = false;

  // Releases nothing and always succeeds; the log entry is the whole effect. The "final" suffix
  // tells removal for good from eviction.
  bool FreeItem(void* item, int32_t, bool final) override {
    Log.push_back("free " + Id(item) + (final ? " final" : ""));
    return true;
  }
  bool CreateItem(void* item, TCacheInfo& info, int32_t) override {
    Log.push_back("create " + Id(item));
    info.Size = static_cast<TItem*>(item)->Size;
    return true;
  }
  // Without readOnly it reads what SaveItem wrote: a 4-byte length, then that many bytes. The
  // length is checked against 0 and 1000 before the buffer is sized from it. With readOnly the
  // file is left unread and a fixed text stands in for its content.
  bool LoadItem(TFile& file, void* item, TCacheInfo& info, bool readOnly) override {
    auto* it = static_cast<TItem*>(item);
    Log.push_back("load " + Id(item) + (readOnly ? " source" : " swap"));
    if (!readOnly) {
      int32_t n = 0;
      if (file.Read(&n, 4) != 4 || n < 0 || n > 1000) return false;
      it->Data.assign(static_cast<size_t>(n), '\0');
      if (file.Read(it->Data.data(), n) != n) return false;
    } else {
      it->Data = "from source";
    }
    info.Size = it->Size;
    return true;
  }
  bool SaveItem(TFile& swap, void* item) override {
    auto* it = static_cast<TItem*>(item);
    Log.push_back("save " + Id(item));
    const int32_t n = static_cast<int32_t>(it->Data.size());
    // With FailSave set the chain stops before the first write, so a refused save puts no bytes in
    // the swap file.
    return !FailSave && swap.Write(&n, 4) && swap.Write(it->Data.data(), n);
  }
  // The flag makes a later Free save the item before releasing it.
  void MarkChanged(int32_t position) { Items[static_cast<size_t>(position)].Changed = 1; }
  int32_t PositionOf(void* item) const { return FindPosition(item); }
  static std::string Id(void* item) { return std::to_string(static_cast<TItem*>(item)->Id); }
};

// Runs on a frozen clock with six items of 10,000,000 each. Three of them fit the cache's budget
// and a fourth pushes one out, which the eviction tests rely on.
class Cache : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME utc{};
    utc.wYear = 2026;
    utc.wMonth = 1;
    utc.wDay = 2;
    SetTestClock(utc, TestClockMode::Frozen, 1000);
    for (int i = 0; i < 6; ++i) items.push_back(TItem{i, 10000000, "data " + std::to_string(i)});
  }
  void TearDown() override { ClearTestClock(); }
  void AddAll(TCacheInterface& cache, int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(cache.Add(0, &items[static_cast<size_t>(i)], false, -1));
  }
  // The clock moves 10 on before each selection so that access times differ and the eviction order
  // is definite. The pointer check needs position and item index to agree, so this helper does not
  // suit a cache with an item inserted in the middle.
  void Select(TCacheInterface& cache, int position, uint8_t* freed = nullptr) {
    AdvanceTestClock(10);
    ASSERT_EQ(cache.Select(position, freed), &items[static_cast<size_t>(position)]);
  }
  // The cache is given addresses into this vector, so it must not grow once items have been added.
  std::vector<TItem> items;
};

TEST_F(Cache, EvictsTheLeastRecentlyUsedUntilWithinBudget) {
  TRecordingCache cache(nullptr, "test");
  AddAll(cache, 5);
  // 9 is neither result, so reading 0 or 1 afterwards shows that the flag was set.
  uint8_t freed = 9;
  for (int i : {0, 1, 2}) Select(cache, i, &freed);
  EXPECT_EQ(freed, 0);
  Select(cache, 0);  // now 1 is the oldest
  cache.Log.clear();
  Select(cache, 3, &freed);
  EXPECT_EQ(freed, 1);
  // The new item is created before the old one is freed, so the total stands at 40,000,000 for a
  // moment before it drops back to 30,000,000.
  EXPECT_EQ(cache.Log, (std::vector<std::string>{"create 3", "free 1"}));
  EXPECT_EQ(cache.GetCurrentSize(), 30000000u);
  EXPECT_EQ(cache.GetInfo(1).Size, 0u);
  // Resident records sort first, by age, so position 0 holds the next candidate for eviction: item
  // 2, followed by 0 and 3.
  TCacheAccessInfo first;
  ASSERT_TRUE(cache.GetAccessTree().GetAt(0, &first));
  EXPECT_EQ(first.Item, &items[2]);
  EXPECT_EQ(cache.Select(5), nullptr);
  EXPECT_EQ(cache.Select(-1), nullptr);
  EXPECT_FALSE(cache.Free(7, false, true));
  // Two selections count twice.
  Select(cache, 2);
  Select(cache, 2);
  // One selection in the loop at the start plus the two here.
  EXPECT_EQ(cache.GetInfo(2).Access.Count, 3.0);
  // Flushing while the subclass still exists lets the callbacks reach its overrides; virtual calls
  // made from a base destructor would not.
  cache.Flush();
}

TEST_F(Cache, SingleAndSelectedItemsAreKept) {
  // Larger than the whole budget by itself.
  items[0].Size = 100000000;
  TRecordingCache one(nullptr, "one");
  AddAll(one, 1);
  uint8_t freed = 9;
  Select(one, 0, &freed);
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(one.GetCurrentSize(), 100000000u);
  one.Flush();

  TRecordingCache two(nullptr, "two");
  AddAll(two, 2);
  Select(two, 1);
  Select(two, 0, &freed);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(two.GetInfo(0).Size, 100000000u);  // over budget, but just selected
  EXPECT_EQ(two.GetInfo(1).Size, 0u);
  two.Flush();
}

TEST_F(Cache, AccessTimesPastTwentyFourDaysStayInOrder) {
  TRecordingCache cache(nullptr, "ticks");
  AddAll(cache, 4);
  Select(cache, 0);
  // Item 0 was used before the jump and is the oldest. If times were compared as signed 32-bit
  // values, the later ones would look negative and item 1 would be evicted instead.
  AdvanceTestClock(0x80000000u);  // the tick count passes 2^31 ms
  Select(cache, 1);
  Select(cache, 2);
  cache.Log.clear();
  Select(cache, 3);
  EXPECT_EQ(cache.Log, (std::vector<std::string>{"create 3", "free 0"}));
  cache.Flush();
}

TEST_F(Cache, AddInsideShiftsTheIndex) {
  TRecordingCache cache(nullptr, "index");
  AddAll(cache, 5);
  TItem extra{9, 5, "x"};
  ASSERT_TRUE(cache.Add(5, &extra, false, 2));
  // The first argument of Add is the size charged at once. AddAll passes 0, so the 5 of the extra
  // item is the whole total.
  EXPECT_EQ(cache.GetCurrentSize(), 5u);
  EXPECT_EQ(cache.PositionOf(&extra), 2);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(cache.PositionOf(&items[static_cast<size_t>(i)]), i + 1);
  EXPECT_EQ(cache.PositionOf(&items[1]), 1);
  EXPECT_EQ(cache.Select(3), &items[2]);
  cache.Flush();
}

TEST_F(Cache, ChangedDataGoesToTheSwapFileAndComesBackFromIt) {
  const std::string sourcePath = vorlan_test::MakeTempDir() + "/source";
  ASSERT_TRUE(vorlan_test::WriteFile(sourcePath, "source"));
  TFile source(sourcePath.c_str());
  TRecordingCache cache(&source, "swap");
  AddAll(cache, 4);
  Select(cache, 0);
  items[0].Data = "changed zero";
  cache.MarkChanged(0);
  Select(cache, 1);
  Select(cache, 2);
  cache.Log.clear();
  Select(cache, 3);
  // Item 3 is unchanged and comes from the source file. Item 0 was marked, so it must be saved
  // before it is freed.
  EXPECT_EQ(cache.Log, (std::vector<std::string>{"load 3 source", "save 0", "free 0"}));
  const std::string swapName = cache.GetSwapName();
  ASSERT_FALSE(swapName.empty());
  EXPECT_EQ(swapName.substr(swapName.rfind('/') + 1, 3), "tmp");
  const std::string swapBytes = vorlan_test::ReadFile(swapName);
  // The length is given explicitly because the last byte is zero and would otherwise end the
  // string early.
  EXPECT_EQ(swapBytes.substr(0, 4), std::string("\x6B\xC6\x34\x00", 4));
  // The first record follows the 4-byte file header. An item that was never saved has position 0,
  // as the failure test below shows.
  EXPECT_EQ(cache.GetInfo(0).SwapPosition, 4);
  // Emptied so that the text found after the next selection can have come from the swap file
  // alone.
  items[0].Data.clear();
  cache.Log.clear();
  Select(cache, 0);  // the saved copy wins over the source
  EXPECT_EQ(cache.Log, (std::vector<std::string>{"load 0 swap", "free 1"}));
  EXPECT_EQ(items[0].Data, "changed zero");
  // Saving again appends; the newest copy is the reachable one.
  items[0].Data = "second";
  cache.MarkChanged(0);
  ASSERT_TRUE(cache.Free(0, false, true));
  // The file held 4 header bytes, a 4-byte length and the 12 characters of "changed zero", so the
  // second record starts at 20.
  EXPECT_EQ(cache.GetInfo(0).SwapPosition, static_cast<int32_t>(swapBytes.size()));
  cache.Log.clear();
  cache.Flush();
  // Flush makes a final call for the four items whether or not they are resident, and saves none
  // of them.
  EXPECT_EQ(cache.Log.size(), 4u);
  for (const std::string& line : cache.Log) EXPECT_NE(line.find("final"), std::string::npos) << line;
  // Flushing cuts the swap file back to its header.
  EXPECT_EQ(vorlan_test::ReadFile(swapName), std::string("\x6B\xC6\x34\x00", 4));
  EXPECT_EQ(cache.GetCount(), 0);
  EXPECT_EQ(cache.GetAccessTree().GetCount(), 0);
}

TEST_F(Cache, UnsavableDataStaysResident) {
  {
    TRecordingCache cache(nullptr, "fail");
    AddAll(cache, 1);
    Select(cache, 0);
    cache.MarkChanged(0);
    cache.FailSave = true;
    EXPECT_FALSE(cache.Free(0, false, true));
    // A failed save must leave size, changed flag and swap position as they were; that is why the
    // second attempt below can succeed.
    EXPECT_EQ(cache.GetInfo(0).Size, items[0].Size);
    EXPECT_EQ(cache.GetInfo(0).Changed, 1);
    EXPECT_EQ(cache.GetInfo(0).SwapPosition, 0);
    cache.FailSave = false;
    EXPECT_TRUE(cache.Free(0, false, true));
    cache.Flush();
  }
  // No swap file can be made: Free fails and keeps the data.
  const char* old = getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved = old == nullptr ? "" : old;
  setenv("TMPDIR", (vorlan_test::ScratchDir() + "/missing").c_str(), 1);
  TRecordingCache cache(nullptr, "nofile");
  AddAll(cache, 1);
  Select(cache, 0);
  cache.MarkChanged(0);
  cache.Log.clear();
  EXPECT_FALSE(cache.Free(0, false, true));
  setenv("TMPDIR", saved.c_str(), 1);
  // The swap file is made before SaveItem is called, so without a file no callback runs.
  EXPECT_TRUE(cache.Log.empty());
  EXPECT_EQ(cache.GetInfo(0).Size, items[0].Size);
  EXPECT_TRUE(cache.GetSwapName().empty());
  cache.Flush();
}

TEST_F(Cache, DestructorRemovesTheSwapFile) {
  std::string swapName;
  {
    TRecordingCache cache(nullptr, "gone");
    AddAll(cache, 1);
    Select(cache, 0);
    cache.MarkChanged(0);
    ASSERT_TRUE(cache.Free(0, false, true));
    // Kept outside the block because the name is needed after the cache is gone.
    swapName = cache.GetSwapName();
    EXPECT_FALSE(vorlan_test::ReadFile(swapName).empty());
  }
  EXPECT_NE(access(swapName.c_str(), F_OK), 0);
}

}  // namespace

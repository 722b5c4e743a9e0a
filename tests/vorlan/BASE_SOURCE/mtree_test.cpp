// MTREE: the edge cases of the order-statistic tree and a randomised
// differential test against a sorted std::vector, with the node fill and
// the subtree counts checked after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "vorlan/BASE_SOURCE/mtree.h"

namespace {

// A 20-byte element ordered by key only; serial tells equal keys apart.
struct Elem {
  int32_t Key;
  int32_t Serial;
  char Pad[12];
};
static_assert(sizeof(Elem) == 20);

// The tree sees nothing but Key, so elements with equal keys are duplicates to it and Serial shows
// which of them an operation picked.
struct ByKey {
  static bool Equal(const Elem& k, const Elem& e) { return k.Key == e.Key; }
  static bool Less(const Elem& k, const Elem& e) { return k.Key < e.Key; }
};

using Tree = MTREE<Elem, ByKey>;

Elem Make(int32_t key, int32_t serial = 0) { return Elem{key, serial, {}}; }

// Walks the whole tree and checks the B-tree shape and every count; appends
// the elements in order. Returns the subtree's element count.
int32_t CheckNode(Tree& tree, BT_BLOCK* block, bool isRoot, int depth, int& leafDepth,
                  int32_t& nodes, std::vector<Elem>& out) {
  Tree::Node* node = tree.NodeOf(block);
  // The node must belong to this tree's own pool.
  EXPECT_TRUE(tree.GetPool().IsValid(node));
  ++nodes;
  const int n = node->KeyCount;
  EXPECT_LE(n, 64);
  // Nodes hold 32 to 64 elements. The root may go down to 1 but not to 0, because an empty tree
  // has no root at all.
  EXPECT_GE(n, isRoot ? 1 : 32);
  if (node->IsLeaf()) {
    // The caller passes -1, the first leaf reached sets the depth, and the leaves after it must
    // match.
    if (leafDepth < 0) leafDepth = depth;
    EXPECT_EQ(depth, leafDepth) << "leaves at different depths";
    // A node with n elements has n + 1 child slots, and in a leaf they are all null.
    for (int j = 0; j <= n; ++j) EXPECT_EQ(node->Children[j].Block, nullptr);
    out.insert(out.end(), node->Elements, node->Elements + n);
    return n;
  }
  // Starts with the node's own elements; the subtrees are added below.
  int32_t total = n;
  for (int j = 0; j <= n; ++j) {
    EXPECT_NE(node->Children[j].Block, nullptr);
    // The expectation above has already reported the missing child; skipping it keeps the walk
    // from following a null pointer.
    if (node->Children[j].Block == nullptr) continue;
    const int32_t c = CheckNode(tree, node->Children[j].Block, false, depth + 1, leafDepth, nodes, out);
    EXPECT_EQ(node->Children[j].Count, c) << "subtree count at depth " << depth;
    total += c;
    // Element j belongs between child j and child j + 1. The last child has no element after it,
    // hence the test.
    if (j < n) out.push_back(node->Elements[j]);
  }
  return total;
}

// Greatest number of levels seen by ExpectSameAsModel, kept across calls so that the randomised
// test can prove it reached three.
int gMaxHeight = 0;

// Compares content, order and bookkeeping with the model. The ASSERTs return from this function
// only, so a caller that loops has to check for failures itself.
void ExpectSameAsModel(Tree& tree, const std::vector<Elem>& model) {
  ASSERT_EQ(tree.GetCount(), static_cast<int32_t>(model.size()));
  std::vector<Elem> seen;
  int32_t nodes = 0;
  if (tree.GetRoot() != nullptr) {
    int leafDepth = -1;
    EXPECT_EQ(CheckNode(tree, tree.GetRoot(), true, 0, leafDepth, nodes, seen), tree.GetCount());
    gMaxHeight = std::max(gMaxHeight, leafDepth + 1);
  }
  // Each node takes one pool block, so a block leaked by a merge or freed too early changes this
  // sum.
  EXPECT_EQ(tree.GetPool().GetUsedBytes(), nodes * tree.GetPool().GetBlockSize());
  // The pool keeps its own copy of root and count, which must follow every change of the tree.
  EXPECT_EQ(tree.GetPool().GetSavedRoot(), tree.GetRoot());
  EXPECT_EQ(tree.GetPool().GetSavedCount(), tree.GetCount());
  ASSERT_EQ(seen.size(), model.size());
  for (size_t i = 0; i < model.size(); ++i) {
    ASSERT_EQ(seen[i].Key, model[i].Key) << i;
    ASSERT_EQ(seen[i].Serial, model[i].Serial) << i;
  }
}

// Index of the element Find(key, direction) names in the model, or -1.
int ModelFind(const std::vector<Elem>& model, int32_t key, int direction) {
  auto lessKey = [](const Elem& e, int32_t k) { return e.Key < k; };
  auto keyLess = [](int32_t k, const Elem& e) { return k < e.Key; };
  // lo is the first element not below the key and hi the first above it, so equal keys fill lo to
  // hi - 1. With keys 1, 5, 5, 9, key 5 gives lo 1 and hi 3: direction -1 names index 1, direction
  // 1 index 2, direction 3 index 3 and direction -3 index 0. Key 6 gives 3 for both: direction 2
  // names index 3 and direction -2 index 2.
  const int lo = static_cast<int>(std::lower_bound(model.begin(), model.end(), key, lessKey) - model.begin());
  const int hi = static_cast<int>(std::upper_bound(model.begin(), model.end(), key, keyLess) - model.begin());
  const int size = static_cast<int>(model.size());
  const bool found = lo < hi;
  switch (direction) {
    case 0:
    case -1: return found ? lo : -1;
    case 1: return found ? hi - 1 : -1;
    case 2: return found ? hi - 1 : (hi < size ? hi : -1);
    // When no smaller element exists lo is 0, and lo - 1 is already the -1 that means not found.
    case -2: return found ? lo : lo - 1;
    case 3: return hi < size ? hi : -1;
    case -3: return lo - 1;
  }
  return -1;
}

TEST(MTree, EqualKeysKeepInsertionOrderByDirection) {
  Tree before, after;
  for (int i = 0; i < 100; ++i) {
    int32_t pos = -1;
    ASSERT_TRUE(before.Insert(Make(5, i), 0, &pos));
    // Direction 0 puts a new element ahead of its equals, so it lands at 0 each time. Direction 1
    // puts it behind them, at the current count.
    EXPECT_EQ(pos, 0);
    ASSERT_TRUE(after.Insert(Make(5, i), 1, &pos));
    EXPECT_EQ(pos, i);
  }
  for (int i = 0; i < 100; ++i) {
    Elem e{};
    ASSERT_TRUE(before.GetAt(i, &e));
    EXPECT_EQ(e.Serial, 99 - i);
    ASSERT_TRUE(after.GetAt(i, &e));
    EXPECT_EQ(e.Serial, i);
  }
}

TEST(MTree, SixtyFifthInsertSplitsTheLeaf) {
  Tree tree;
  for (int i = 0; i < 65; ++i) ASSERT_TRUE(tree.Insert(Make(i * 2), 0));
  Tree::Node* root = tree.NodeOf(tree.GetRoot());
  ASSERT_EQ(root->KeyCount, 1);
  // The 65 elements are divided into 32, the median and 32. The median has index 32 and therefore
  // key 64.
  EXPECT_EQ(root->Elements[0].Key, 64);  // the median
  EXPECT_EQ(root->Children[0].Count, 32);
  EXPECT_EQ(root->Children[1].Count, 32);
  for (int i = 0; i < 65; ++i) {
    Elem e{};
    ASSERT_TRUE(tree.GetAt(i, &e));
    EXPECT_EQ(e.Key, i * 2);
  }
  EXPECT_FALSE(tree.GetAt(65));
  EXPECT_FALSE(tree.GetAt(-1));
}

TEST(MTree, RemovalsDownToEmptyAndRemoveAtLast) {
  Tree tree;
  std::vector<Elem> model;
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(tree.Insert(Make(i), 1));
    model.push_back(Make(i));
  }
  Elem e{};
  // Position -1 stands for the last element here, whereas GetAt refuses -1. On an empty tree the
  // call fails.
  ASSERT_TRUE(tree.RemoveAt(-1, &e));
  EXPECT_EQ(e.Key, 2999);
  model.pop_back();
  ExpectSameAsModel(tree, model);
  while (tree.GetCount() > 0) ASSERT_TRUE(tree.RemoveAt(tree.GetCount() / 2));
  EXPECT_EQ(tree.GetRoot(), nullptr);
  // Removing the last element gives the root's block back as well.
  EXPECT_EQ(tree.GetPool().GetUsedBytes(), 0);
  EXPECT_FALSE(tree.RemoveAt(-1));
  EXPECT_FALSE(tree.Find(Make(1), 0));
  // Usable again after emptying, and after Clear.
  ASSERT_TRUE(tree.Insert(Make(1)));
  tree.Clear();
  EXPECT_EQ(tree.GetCount(), 0);
  ASSERT_TRUE(tree.Insert(Make(2)));
  EXPECT_EQ(tree.GetCount(), 1);
}

TEST(MTree, NodesAreSizedFromTheElement) {
  struct Big {
    int64_t Key;
    char Payload[200];
    bool operator==(const Big& o) const { return Key == o.Key; }
    bool operator<(const Big& o) const { return Key < o.Key; }
  };
  // No comparison class is given, so the tree falls back on the element's own == and < operators.
  MTREE<Big> tree;
  EXPECT_GE(tree.GetPool().GetBlockSize(), static_cast<int32_t>(64 * sizeof(Big)));
  // Keys go in from 500 down to 1, so position 0 must hold the one inserted last.
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(tree.Insert(Big{500 - i, {}}));
  Big b{};
  ASSERT_TRUE(tree.GetAt(0, &b));
  EXPECT_EQ(b.Key, 1);
  // Node payloads are aligned for any type.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(tree.NodeOf(tree.GetRoot())) % alignof(std::max_align_t), 0u);
}

TEST(MTree, RandomisedAgainstSortedVector) {
  // The seed is fixed, so a failing step can be reproduced.
  std::mt19937 rng(20261221);
  Tree tree;
  std::vector<Elem> model;
  int32_t serial = 0;
  // Phases: grow to a three-level tree, churn, then shrink to empty.
  const struct { int steps; int insertPercent; int keyRange; } phases[] = {
      {9000, 95, 400}, {4000, 50, 400}, {3000, 55, 1000000}, {7000, 25, 1000000}};
  for (const auto& phase : phases) {
    for (int step = 0; step < phase.steps; ++step) {
      const int op = static_cast<int>(rng() % 100);
      const int32_t key = static_cast<int32_t>(rng() % static_cast<uint32_t>(phase.keyRange));
      // An empty model forces an insert, since the other branches take a remainder by
      // model.size().
      if (op < phase.insertPercent || model.empty()) {
        // Yields -1, 0 or 1. The first two insert ahead of equal keys, as lower_bound does, and 1
        // inserts behind them, as upper_bound does.
        const int direction = static_cast<int>(rng() % 3) - 1;
        const Elem e = Make(key, serial++);
        auto at = direction <= 0
                      ? std::lower_bound(model.begin(), model.end(), e,
                                         [](const Elem& a, const Elem& b) { return a.Key < b.Key; })
                      : std::upper_bound(model.begin(), model.end(), e,
                                         [](const Elem& a, const Elem& b) { return a.Key < b.Key; });
        int32_t pos = -1;
        ASSERT_TRUE(tree.Insert(e, direction, &pos));
        EXPECT_EQ(pos, at - model.begin());
        model.insert(at, e);
      } else if (op % 3 == 0) {
        const int32_t pos = static_cast<int32_t>(rng() % model.size());
        Elem got{};
        ASSERT_TRUE(tree.RemoveAt(pos, &got));
        EXPECT_EQ(got.Serial, model[static_cast<size_t>(pos)].Serial);
        model.erase(model.begin() + pos);
      } else {
        const int direction = static_cast<int>(rng() % 7) - 3;
        // Odd values of op probe a key that is present, even ones a random key that may be
        // missing, so both outcomes of Find are exercised.
        const int32_t probe = op % 2 ? model[rng() % model.size()].Key : key;
        const int want = ModelFind(model, probe, direction);
        Elem got{};
        int32_t pos = -1;
        const bool found = tree.Find(Make(probe), direction, &got, &pos);
        ASSERT_EQ(found, want >= 0) << "find " << probe << " dir " << direction;
        if (!found) continue;
        // Direction 0 may return any of several equal elements, so the index can differ from the
        // model's. It is enough that the key matches and that position and element belong
        // together.
        if (direction == 0) {
          EXPECT_EQ(got.Key, probe);
          EXPECT_EQ(model[static_cast<size_t>(pos)].Serial, got.Serial);
        } else {
          EXPECT_EQ(pos, want);
          EXPECT_EQ(got.Serial, model[static_cast<size_t>(want)].Serial);
        }
        Elem removed{};
        int32_t removedPos = -1;
        // The tree has not changed since Find, so Remove with the same arguments must pick the
        // same element.
        ASSERT_TRUE(tree.Remove(Make(probe), direction, &removed, &removedPos));
        EXPECT_EQ(removedPos, pos);
        EXPECT_EQ(removed.Serial, got.Serial);
        model.erase(model.begin() + removedPos);
      }
      ExpectSameAsModel(tree, model);
      // Stops at the first mismatch; once tree and model differ, each further step would only
      // report consequences.
      if (HasFatalFailure() || HasNonfatalFailure()) return;
      const int32_t probe = static_cast<int32_t>(model.empty() ? 0 : rng() % model.size());
      Elem at{};
      // On an empty tree the probe is 0, and GetAt must refuse it.
      ASSERT_EQ(tree.GetAt(probe, &at), !model.empty());
      if (!model.empty()) {
        EXPECT_EQ(at.Serial, model[static_cast<size_t>(probe)].Serial);
      }
    }
  }
  EXPECT_GE(gMaxHeight, 3);
  while (!model.empty()) {
    ASSERT_TRUE(tree.RemoveAt(0));
    model.erase(model.begin());
    ExpectSameAsModel(tree, model);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
  EXPECT_EQ(tree.GetRoot(), nullptr);
}

TEST(MTree, SetAtOverwritesInPlace) {
  Tree tree;
  for (int i = 0; i < 200; ++i) tree.Insert(Make(i));
  // The new element has the key of the old one, so the order of the tree still holds.
  ASSERT_TRUE(tree.SetAt(150, Make(150, 77)));
  Elem e{};
  ASSERT_TRUE(tree.GetAt(150, &e));
  EXPECT_EQ(e.Serial, 77);
  EXPECT_FALSE(tree.SetAt(200, Make(0)));
}

}  // namespace

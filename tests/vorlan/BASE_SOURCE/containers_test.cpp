// Checked array, linked list, hash table and the header functions.
#include <gtest/gtest.h>

#include "vorlan/BASE_SOURCE/hashtable.h"

TEST(HeaderFunctions, RoundToIntAndPrimes) {
  // The results match adding 0.5 and cutting toward zero: -2.6 becomes -2.1 and then -2. Negative
  // values are thus not rounded to the nearest integer, and 1e20 is held at the largest int32_t.
  const struct { float x; int32_t want; } rounds[] = {
      {2.5f, 3}, {-2.5f, -2}, {-2.6f, -2}, {-0.4f, 0}, {0.5f, 1}, {-1.7f, -1}, {1e20f, INT32_MAX}};
  for (const auto& r : rounds) EXPECT_EQ(RoundToInt(r.x), r.want) << r.x;

  // NextPrime gives the smallest odd prime not below n, so 2 gives 3, a prime such as 3331 gives
  // itself, and 63 passes 65 to reach 67.
  const struct { int32_t n; int32_t next; } primes[] = {
      {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 5}, {63, 67}, {100, 101},
      {3331, 3331}, {65929, 65929}, {250799, 250799}, {-7, 3}};
  for (const auto& p : primes) EXPECT_EQ(NextPrime(p.n), p.next) << p.n;
  EXPECT_FALSE(IsPrime(1));
  EXPECT_FALSE(IsPrime(9));
  EXPECT_FALSE(IsPrime(-3));
  EXPECT_TRUE(IsPrime(2147483647));
}

TEST(HeaderFunctions, HashStringWrapsIn32Bits) {
  EXPECT_EQ(HashString("", 7), 0);
  // The value fits h = 37 * h + c: 97, then 3687, then 136518, which the modulus leaves unchanged.
  EXPECT_EQ(HashString("abc", 1000000), 136518);
  // 0xE4 counts as -28: h = -28.
  EXPECT_EQ(HashString("\xE4", 100), 72);
  // A long text wraps around without overflow; the result stays in range.
  const std::string longText(1000, 'z');
  const int32_t h = HashString(longText.c_str(), 67);
  EXPECT_GE(h, 0);
  EXPECT_LT(h, 67);
  EXPECT_EQ(HashString("abc", 0), 0);
  // ModAbs takes the remainder of the magnitude, so -7 gives 2 and not 3. HashString instead
  // shifts a negative value into range, as -28 + 100 = 72 above. INT32_MIN has no positive
  // counterpart in 32 bits; its magnitude 2147483648 leaves 8.
  EXPECT_EQ(ModAbs(-7, 5), 2);
  EXPECT_EQ(ModAbs(INT32_MIN, 10), 8);
  EXPECT_TRUE(TestFlags(6, 2));
  EXPECT_FALSE(TestFlags(4, 2));
}

TEST(CheckedArray, GrowsOnWriteAndThrowsOutside) {
  TCheckedArray<int> fixed(3, 0);
  // A growth step of 0 keeps the size fixed, so a write just past the end throws.
  EXPECT_THROW(fixed[3] = 1, ArrayIndexOutOfBounds);
  EXPECT_THROW(fixed[-1] = 1, ArrayIndexOutOfBounds);

  TCheckedArray<int> growing(3, 5);
  growing[0] = 7;
  // Index 3 is one past the end, so the array grows by one step, 3 + 5 = 8, and keeps its
  // elements.
  growing[3] = 9;
  EXPECT_EQ(growing.GetCount(), 8);
  EXPECT_EQ(growing[0], 7);
  // Still outside after one growth step.
  EXPECT_THROW(growing[100] = 1, ArrayIndexOutOfBounds);
  // The growth from 8 to 13 stays although the access threw.
  EXPECT_EQ(growing.GetCount(), 13);

  const TCheckedArray<int>& reading = growing;
  // Reading through a const reference does not grow the array.
  EXPECT_THROW((void)reading[13], ArrayIndexOutOfBounds);
  EXPECT_EQ(reading.GetCount(), 13);

  TCheckedArray<int> target(1, 2);
  // Assignment takes over the elements and the count, but the target keeps its own growth step.
  target = growing;
  EXPECT_EQ(target.GetCount(), 13);
  EXPECT_EQ(target.GetGrowthStep(), 2);
  target.Resize(2);
  EXPECT_EQ(target[0], 7);
  EXPECT_EQ(target.GetCount(), 2);
}

TEST(LinkedList, FindRemoveCopyAndIterator) {
  TLinkedList<int> list;
  EXPECT_TRUE(list.IsEmpty());
  list.InsertAfter(list.GetHead(), 3);
  list.InsertAfter(list.GetHead(), 2);
  list.InsertAfter(list.First(), 5);  // 2 5 3
  // A null position inserts nothing.
  list.InsertAfter(nullptr, 9);
  std::vector<int> seen;
  for (int v : list) seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int>{2, 5, 3}));
  EXPECT_TRUE(list.Remove(5));
  EXPECT_FALSE(list.Remove(5));
  TLinkedList<int> copy(list);
  // Self-assignment must not empty the list before copying from it.
  copy = copy;
  EXPECT_NE(copy.Find(3), nullptr);
  copy.Clear();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_FALSE(list.IsEmpty());

  auto it = list.begin();
  ++it;
  ++it;
  EXPECT_TRUE(it.AtEnd());
  EXPECT_THROW(++it, BadIterator);
  EXPECT_THROW((void)*it, BadIterator);
}

TEST(HashTable, BucketsLookupAndOrder) {
  int a = 0, b = 0, c = 0;
  // Find returns this value for an unknown id, so it must differ from real entries.
  const TPtrId notFound(reinterpret_cast<void*>(-1), 0xFFFFFFFF);
  EXPECT_EQ(THashTable(notFound, 63).GetBucketCount(), 67);
  EXPECT_EQ(THashTable(notFound, 2).GetBucketCount(), 3);

  THashTable table(notFound, 2);  // 3 buckets
  table.Add(TPtrId(&a, 1));
  // 4 mod 3 and 1 mod 3 are both 1.
  table.Add(TPtrId(&b, 4));  // same bucket as 1, goes in front
  table.Add(TPtrId(&c, 1));  // id present: ignored
  // The top bit is set, so the bucket must come from the unsigned value: 2147483649 mod 3 is 0.
  table.Add(TPtrId(&c, 0x80000001u));
  EXPECT_EQ(table.GetCount(), 3);
  EXPECT_EQ(table.Find(TPtrId(nullptr, 1)).Ptr, &a);
  EXPECT_EQ(table.Find(TPtrId(nullptr, 0x80000001u)).Ptr, &c);
  EXPECT_EQ(table.Find(TPtrId(nullptr, 2)).Ptr, notFound.Ptr);
  EXPECT_FALSE(table.Remove(TPtrId(nullptr, 2)));
  EXPECT_EQ(table.GetCount(), 3);

  TPtrIdArray all(0, 1000);
  ASSERT_EQ(table.GetAll(all), 3);
  // 0x80000001 mod 3 == 0; then bucket 1 newest first.
  EXPECT_EQ(all[0].Id, 0x80000001u);
  EXPECT_EQ(all[1].Id, 4u);
  EXPECT_EQ(all[2].Id, 1u);

  EXPECT_TRUE(table.Remove(TPtrId(nullptr, 4)));
  EXPECT_EQ(table.GetCount(), 2);
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.Find(TPtrId(nullptr, 1)).Id, 0xFFFFFFFFu);
}

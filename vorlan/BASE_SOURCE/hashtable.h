// THashTable: the chained hash table of {pointer, id} pairs through which a
// database finds its items by id. Not thread-safe; one owner.
#pragma once

#include <cstdint>

#include "vorlan/BASE_SOURCE/LinkedList.h"
#include "vorlan/BASE_SOURCE/basefunc.h"
#include "vorlan/BASE_SOURCE/vector.h"

// A pointer to an object with its id. Pairs compare and hash by id only.
struct TPtrId {
  void* Ptr = nullptr;
  uint32_t Id = 0;

  TPtrId() = default;
  TPtrId(void* ptr, uint32_t id) : Ptr(ptr), Id(id) {}
  bool operator==(const TPtrId& other) const { return Id == other.Id; }
  bool operator<(const TPtrId& other) const { return Id < other.Id; }
  // The bucket of this pair among n buckets: id mod n.
  uint32_t Hash(uint32_t n) const { return n == 0 ? 0 : Id % n; }
};

using TPtrIdArray = TCheckedArray<TPtrId>;

class THashTable {
 public:
  // NextPrime(requestedSize) empty buckets; Find answers defaultValue for a
  // missing id.
  THashTable(const TPtrId& defaultValue, int32_t requestedSize);

  // Stores pair at the front of its bucket unless its id is present (then
  // the stored pair stays as it is).
  void Add(const TPtrId& pair);
  // Removes the stored pair with pair's id; false when there is none.
  bool Remove(const TPtrId& pair);
  // The stored pair with pair's id, else the default value. The reference
  // stays valid until that pair is removed or the table cleared.
  const TPtrId& Find(const TPtrId& pair) const;
  // Empties every bucket.
  void Clear();
  // Copies every pair into out from index 0, bucket by bucket and each
  // bucket from the front, growing out by its growth step; returns the count.
  // Throws ArrayIndexOutOfBounds when out cannot grow enough.
  int32_t GetAll(TPtrIdArray& out) const;

  int32_t GetCount() const { return Count; }
  int32_t GetBucketCount() const { return Buckets.GetCount(); }

 private:
  const TLinkedList<TPtrId>& Bucket(const TPtrId& pair) const;

  TCheckedArray<TLinkedList<TPtrId>> Buckets;
  TPtrId DefaultValue;
  int32_t Count = 0;
};

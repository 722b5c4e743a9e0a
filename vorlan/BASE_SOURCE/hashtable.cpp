// The {pointer, id} hash table: buckets of linked lists, newest pair first.
#include "vorlan/BASE_SOURCE/hashtable.h"

// Stores pairs by id in a number of buckets fixed at construction. Add, Remove and Find first let
// Bucket pick the list by remainder, then search that list alone: with 7 buckets, ids 3 and 10
// share bucket 3. Count is kept in step by Add, Remove and Clear.
THashTable::THashTable(const TPtrId& defaultValue, int32_t requestedSize)
    : Buckets(NextPrime(requestedSize), 1), DefaultValue(defaultValue) {}

const TLinkedList<TPtrId>& THashTable::Bucket(const TPtrId& pair) const {
  const auto& buckets = Buckets;  // reading access: never grows
  return buckets[static_cast<int32_t>(pair.Hash(static_cast<uint32_t>(buckets.GetCount())))];
}

void THashTable::Add(const TPtrId& pair) {
  // The cast is valid because Buckets is not const in this non-const method; Bucket is const only
  // to serve Find too.
  auto& bucket = const_cast<TLinkedList<TPtrId>&>(Bucket(pair));
  if (bucket.Find(pair) != nullptr) return;
  bucket.InsertAfter(bucket.GetHead(), pair);
  ++Count;
}

bool THashTable::Remove(const TPtrId& pair) {
  auto& bucket = const_cast<TLinkedList<TPtrId>&>(Bucket(pair));
  if (!bucket.Remove(pair)) return false;
  --Count;
  return true;
}

const TPtrId& THashTable::Find(const TPtrId& pair) const {
  auto* node = Bucket(pair).Find(pair);
  return node != nullptr ? node->Value : DefaultValue;
}

void THashTable::Clear() {
  for (int32_t i = 0; i < Buckets.GetCount(); ++i) Buckets[i].Clear();
  Count = 0;
}

int32_t THashTable::GetAll(TPtrIdArray& out) const {
  int32_t n = 0;
  const auto& buckets = Buckets;
  for (int32_t i = 0; i < buckets.GetCount(); ++i) {
    for (const TPtrId& pair : buckets[i]) out[n++] = pair;
  }
  return n;
}

// The identity index: finds a data record by its identifier text. Built on
// demand and not kept up to date; never stored.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TDBManager;

struct TIdentityItem {
  int32_t recordId = -1;
  TDBManager* database = nullptr;
  const char* keyText = nullptr;  // set in a probe item only

  // The key text when set; else the identifier of the record, "" when the
  // record no longer exists.
  const char* GetKey() const;
};

// The 32-bit wrapping sum of k * 6293815^k * c_k over the key's characters
// (signed bytes), k from 1; 0 for the empty key.
uint32_t IdentityKeyHash(const char* key);

class TIdentityIndex {
 public:
  // bucketCount is used as it is (at least 1).
  explicit TIdentityIndex(int bucketCount);

  // Deletes every item, then adds one per data record of database, in the
  // record index's listing order.
  void Build(TDBManager& database);
  // The record id of the first item whose key equals text (case-sensitive),
  // or -1.
  int32_t Find(TDBManager& database, const char* text) const;
  // Deletes every item.
  void Clear();
  int Count() const;

 private:
  std::vector<std::vector<std::unique_ptr<TIdentityItem>>> buckets_;
};

// An index from 32-bit ids to owned items: a chained hash table with a
// prime bucket count. Its listing order (buckets in order, each bucket
// newest first) is the order in which the database stores its items.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "vorlan/BASE_SOURCE/basefunc.h"

namespace dbengine {

template <class Item>
class TDBIdIndex {
 public:
  // requestedBuckets is raised to the next prime.
  explicit TDBIdIndex(int requestedBuckets)
      : buckets_(static_cast<size_t>(NextPrime(requestedBuckets))) {}

  // Adds item under id and takes it. When id is already listed, nothing is
  // added, item stays with the caller and the result is false.
  bool Add(int32_t id, std::unique_ptr<Item>& item) {
    Bucket& bucket = BucketOf(id);
    for (auto& slot : bucket) {
      if (slot.first == id) return false;
    }
    bucket.emplace_back(id, std::move(item));
    ++count_;
    return true;
  }

  // The item listed under id, or null.
  Item* Find(int32_t id) const {
    const Bucket& bucket = BucketOf(id);
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
      if (it->first == id) return it->second.get();
    }
    return nullptr;
  }

  // Takes the item listed under id out of the index and hands it over;
  // null when id is not listed.
  std::unique_ptr<Item> Remove(int32_t id) {
    Bucket& bucket = BucketOf(id);
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
      if (it->first == id) {
        std::unique_ptr<Item> item = std::move(it->second);
        bucket.erase(it);
        --count_;
        return item;
      }
    }
    return nullptr;
  }

  // Deletes every item.
  void Clear() {
    for (Bucket& bucket : buckets_) bucket.clear();
    count_ = 0;
  }

  int Count() const { return count_; }
  int BucketCount() const { return static_cast<int>(buckets_.size()); }

  // Every item in listing order.
  std::vector<Item*> GetAll() const {
    std::vector<Item*> items;
    items.reserve(static_cast<size_t>(count_));
    for (const Bucket& bucket : buckets_) {
      for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) items.push_back(it->second.get());
    }
    return items;
  }

 private:
  using Bucket = std::vector<std::pair<int32_t, std::unique_ptr<Item>>>;

  Bucket& BucketOf(int32_t id) { return buckets_[static_cast<uint32_t>(id) % buckets_.size()]; }
  const Bucket& BucketOf(int32_t id) const {
    return buckets_[static_cast<uint32_t>(id) % buckets_.size()];
  }

  std::vector<Bucket> buckets_;
  int count_ = 0;
};

}  // namespace dbengine

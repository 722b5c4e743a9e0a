// An index from 32-bit ids to owned items: a chained hash table with a
// prime bucket count. Its listing order (buckets in order, each bucket
// newest first) is the order in which the database stores its items.
#pragma once

#include <algorithm>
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
    Item* added = item.get();
    bucket.emplace_back(id, std::move(item));
    ++count_;
    PutFlat(id, added);
    return true;
  }

  // The item listed under id, or null.
  Item* Find(int32_t id) const {
    if (id >= 0 && static_cast<size_t>(id) < flat_.size()) {
      if (Item* item = flat_[static_cast<size_t>(id)]) return item;
    }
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
        if (id >= 0 && static_cast<size_t>(id) < flat_.size()) flat_[static_cast<size_t>(id)] = nullptr;
        return item;
      }
    }
    return nullptr;
  }

  // Deletes every item.
  void Clear() {
    for (Bucket& bucket : buckets_) bucket.clear();
    count_ = 0;
    flat_.clear();
    expected_ = 0;
  }

  // A loader about to add this many items: their ids are kept in the flat
  // table even when they come highest first.
  void ExpectCount(int expected) { expected_ = std::max(expected_, expected); }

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

  // Ids are handed out by counters, so most lie below a small multiple of
  // the count: those are also kept in a flat table, where finding one is a
  // single load. An id outside it (or a gap) is looked up in its bucket.
  void PutFlat(int32_t id, Item* item) {
    if (id < 0) return;
    const size_t at = static_cast<size_t>(id);
    if (at >= flat_.size()) {
      if (at > 2 * static_cast<size_t>(std::max(count_, expected_)) + 4096) return;
      flat_.resize(at + 1, nullptr);
    }
    flat_[at] = item;
  }

  std::vector<Bucket> buckets_;
  int count_ = 0;
  int expected_ = 0;
  std::vector<Item*> flat_;
};

}  // namespace dbengine

// Identity index over the records' identifier texts.
#include "vorlan/engine/identity.h"

#include <cstring>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/text_compare.h"

// Maps identifier texts to record ids through hash buckets whose items hold a record id, not the
// text. Build and Find hash with IdentityKeyHash and compare through GetKey, which reads the
// record's present identifier. The bucket, however, is the one chosen at Build, so an identifier
// changed since then needs another Build before Find can rely on it.
const char* TIdentityItem::GetKey() const {
  if (keyText != nullptr) return keyText;
  const TDBRecordData* record = database != nullptr ? database->GetRecord(recordId) : nullptr;
  return record != nullptr ? record->identifier.c_str() : "";
}

uint32_t IdentityKeyHash(const char* key) {
  constexpr uint32_t kMultiplier = 6293815u;
  uint32_t sum = 0;
  uint32_t power = 1;
  uint32_t k = 0;
  for (const char* p = key != nullptr ? key : ""; *p != '\0'; ++p) {
    ++k;
    power *= kMultiplier;
    // Going through signed char makes bytes from 0x80 up negative whatever the platform's plain
    // char is: 0xE9 counts as -23, wrapped to 32 bits.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    // For "A" the sum is 1 * 6293815 * 65 = 409097975.
    sum += k * power * c;
  }
  return sum;
}

TIdentityIndex::TIdentityIndex(int bucketCount)
    : buckets_(static_cast<size_t>(bucketCount > 0 ? bucketCount : 1)) {}

void TIdentityIndex::Build(TDBManager& database) {
  Clear();
  for (TDBRecordData* record : database.RecordIndex().GetAll()) {
    auto item = std::make_unique<TIdentityItem>();
    item->recordId = record->recordId;
    item->database = &database;
    const uint32_t hash = IdentityKeyHash(item->GetKey());
    buckets_[hash % buckets_.size()].push_back(std::move(item));
  }
}

int32_t TIdentityIndex::Find(TDBManager& database, const char* text) const {
  TIdentityItem probe;
  probe.database = &database;
  probe.keyText = text != nullptr ? text : "";
  const auto& bucket = buckets_[IdentityKeyHash(probe.keyText) % buckets_.size()];
  for (const auto& item : bucket) {
    if (dbengine::CompareTextExact(item->GetKey(), probe.keyText) == 0) return item->recordId;
  }
  return -1;
}

void TIdentityIndex::Clear() {
  for (auto& bucket : buckets_) bucket.clear();
}

int TIdentityIndex::Count() const {
  size_t count = 0;
  for (const auto& bucket : buckets_) count += bucket.size();
  return static_cast<int>(count);
}

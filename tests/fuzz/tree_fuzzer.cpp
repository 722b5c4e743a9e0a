// Builds the views of a tree that arbitrary bytes describe, as a damaged
// file hands it over (category parents in cycles or missing, any child
// positions, second category entries, records of missing categories), then
// numbers, sorts, moves and rebuilds it: no step may crash, hang or place an
// entry twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vorlan/engine/engine.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
    return static_cast<int32_t>(value);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  Reader in{data, size};
  TDBManager db(0);
  const int categories = in.Byte() % 64;
  for (int i = 0; i < categories; ++i) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = i;
    const uint8_t parent = in.Byte();
    category->parentCategoryId = parent >= 250 ? in.Int() : static_cast<int32_t>(parent % 70) - 2;
    category->expanded = in.Byte() & 1;
    category->name = std::string(1, static_cast<char>('a' + in.Byte() % 26));
    db.RegisterCategory(category);
  }
  std::vector<TDBCategoryData*> entries;
  while (in.at < in.size && entries.size() < 512) {
    const uint8_t kind = in.Byte();
    const int32_t category =
        (kind & 0x40) != 0 ? in.Int() : static_cast<int32_t>(in.Byte() % 70) - 2;
    const int32_t position =
        (kind & 0x20) != 0 ? in.Int() : static_cast<int32_t>(in.Byte() % 8) - 1;
    if ((kind & 1) != 0) {
      entries.push_back(db.NewEntry(category, -1, true, position, -1));
    } else {
      TDBRecordData* record = db.NewRecord("r");
      if (record == nullptr) continue;
      record->title = std::string(1, static_cast<char>('a' + kind % 26));
      entries.push_back(db.NewEntry(category, record->recordId, false, position, -1));
    }
  }
  db.AddEntriesToViews(entries, (data[0] & 0x80) != 0);
  db.CreateView("v", 1 + data[0] % 3);
  db.RefreshViews();
  std::vector<TDBCategoryData*> all;
  db.CollectAllEntries(all);
  if (all.size() > static_cast<size_t>(db.EntryIndex().Count())) abort();
  TListAndSortDisplayFieldInfoData definition;
  definition.SortCategories = data[0] & 1;
  definition.Columns.emplace_back();
  db.SortTree(definition);
  for (size_t i = 0; i + 1 < all.size() && i < 16; i += 2) {
    db.MoveEntry(all[i]->node, all[i + 1]->node, 1 + static_cast<int>(i % 2), nullptr, false);
  }
  db.RebuildViews();
  all.clear();
  db.CollectAllEntries(all);
  if (all.size() > static_cast<size_t>(db.EntryIndex().Count())) abort();
  return 0;
}

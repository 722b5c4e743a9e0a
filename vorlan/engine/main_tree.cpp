// The main tree through the category records: a record sits in the
// category of its entry, a category under its parent category.
#include "vorlan/engine/main_tree.h"

#include <algorithm>

#include "vorlan/engine/dbmanager.h"

namespace dbengine {

TMainTree::TMainTree(TDBManager& database) : database_(database) {
  std::vector<TDBCategoryData*> all;
  database.Views().CollectAllEntries(all);
  entries_.reserve(all.size());
  for (TDBCategoryData* entry : all) {
    if (entry->temporary != 0) continue;
    entries_.push_back(entry);
    if (entry->isCategory != 0) categoryEntries_.emplace(entry->categoryId, entry);
  }
  for (const TDBCategoryData* entry : entries_) {
    const int level = static_cast<int>(Path(entry).size()) - 1;
    depth_ = std::max(depth_, level);
  }
}

std::vector<const TDBCategoryData*> TMainTree::Path(const TDBCategoryData* entry) const {
  std::vector<const TDBCategoryData*> path;
  if (entry == nullptr) return path;
  path.push_back(entry);
  int32_t category = entry->categoryId;
  if (entry->isCategory != 0) {
    const TDBCategoryInfo* info = database_.GetCategoryInfo(category);
    category = info != nullptr ? info->parentCategoryId : -2;
  }
  // A broken chain (a cycle) stops after as many steps as there are
  // categories.
  size_t steps = categoryEntries_.size();
  while (category >= 0 && steps-- > 0) {
    const auto found = categoryEntries_.find(category);
    if (found == categoryEntries_.end()) break;
    path.push_back(found->second);
    const TDBCategoryInfo* info = database_.GetCategoryInfo(category);
    category = info != nullptr ? info->parentCategoryId : -2;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace dbengine

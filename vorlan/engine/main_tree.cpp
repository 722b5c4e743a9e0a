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
    if (entry->isCategory == 0) continue;
    const TDBCategoryInfo* info = database.GetCategoryInfo(entry->categoryId);
    categories_.emplace(entry->categoryId,
                        TCategoryPlace{entry, info != nullptr ? info->parentCategoryId : -2, -1,
                                       database.GetEntryText(entry, false)});
  }
  for (const TDBCategoryData* entry : entries_) {
    int level = CategoryLevel(entry->categoryId);
    if (entry->isCategory == 0) ++level;
    depth_ = std::max(depth_, level);
  }
}

int TMainTree::CategoryLevel(int32_t category) {
  if (category < 0) return -1;
  const auto found = categories_.find(category);
  if (found == categories_.end()) return -1;
  if (found->second.level >= 0) return found->second.level;
  // Up to the first category whose level is known; a cycle stops after as
  // many steps as there are categories.
  std::vector<TCategoryPlace*> chain{&found->second};
  int level = -1;
  while (chain.size() <= categories_.size()) {
    const auto parent = categories_.find(chain.back()->parent);
    if (chain.back()->parent < 0 || parent == categories_.end()) break;
    if (parent->second.level >= 0) {
      level = parent->second.level;
      break;
    }
    chain.push_back(&parent->second);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->level = ++level;
  return found->second.level;
}

const char* TMainTree::Text(const TDBCategoryData* entry) const {
  if (entry != nullptr && entry->isCategory != 0) {
    const auto found = categories_.find(entry->categoryId);
    if (found != categories_.end() && found->second.entry == entry) return found->second.text;
  }
  return database_.GetEntryText(entry, false);
}

std::vector<const TDBCategoryData*> TMainTree::Path(const TDBCategoryData* entry) const {
  std::vector<const TDBCategoryData*> path;
  if (entry == nullptr) return path;
  path.reserve(static_cast<size_t>(depth_) + 1);
  path.push_back(entry);
  int32_t category = entry->categoryId;
  if (entry->isCategory != 0) {
    const auto self = categories_.find(category);
    category = self != categories_.end() ? self->second.parent : -2;
  }
  size_t steps = categories_.size();
  while (category >= 0 && steps-- > 0) {
    const auto found = categories_.find(category);
    if (found == categories_.end()) break;
    path.push_back(found->second.entry);
    category = found->second.parent;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace dbengine

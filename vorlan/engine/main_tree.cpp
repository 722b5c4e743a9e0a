// The main tree through the main view's nodes.
#include "vorlan/engine/main_tree.h"

#include <algorithm>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/views.h"

namespace dbengine {

TMainTree::TMainTree(TDBManager& database) : database_(database) {
  TDBNodeManagerItem* main = database.GetView(0);
  if (main == nullptr) return;
  database.CollectEntries(&main->root, entries_, 3, true, false, nullptr, false);
  for (const TDBCategoryData* entry : entries_)
    if (entry->node != nullptr) depth_ = std::max(depth_, entry->node->level);
}

std::vector<const TDBCategoryData*> TMainTree::Path(const TDBCategoryData* entry) const {
  std::vector<const TDBCategoryData*> path;
  if (entry == nullptr || entry->node == nullptr) return path;
  TDBNode** nodes = nullptr;
  const int count = database_.GetNodePath(entry->entryId, nodes);
  path.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TDBCategoryData* onPath = database_.GetEntry(nodes[i]->entryId);
    if (onPath != nullptr) path.push_back(onPath);
  }
  delete[] nodes;
  return path;
}

const char* TMainTree::Text(const TDBCategoryData* entry) const {
  return database_.GetEntryText(entry, false);
}

}  // namespace dbengine

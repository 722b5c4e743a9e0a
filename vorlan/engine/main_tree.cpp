// The main tree through the main view's nodes.
#include "vorlan/engine/main_tree.h"

#include <algorithm>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/views.h"

namespace dbengine {

// Takes a snapshot of the main view in the constructor: the entries, the largest node level and
// the category texts keyed by node. PathTexts then climbs from an entry's node through its parents
// and uses those texts, asking the database for a node that is not in the map. Later changes to
// the tree are not picked up, so the object suits one pass over an unchanged tree.
TMainTree::TMainTree(TDBManager& database) : database_(database) {
  TDBNodeManagerItem* main = database.GetView(0);
  if (main == nullptr) return;
  database.CollectEntries(&main->root, entries_, 3, true, false, nullptr, false);
  for (const TDBCategoryData* entry : entries_) {
    if (entry->node == nullptr) continue;
    depth_ = std::max(depth_, entry->node->level);
    if (entry->isCategory != 0) categoryTexts_.emplace(entry->node, database.GetEntryText(entry, false));
  }
}

// The node path of GetNodePath, walked without its array: the parents up
// to the main root.
void TMainTree::PathTexts(const TDBCategoryData* entry, std::vector<const char*>& out) const {
  out.clear();
  if (entry == nullptr || entry->node == nullptr) return;
  const TDBNode* root = &database_.GetView(0)->root;
  out.push_back(database_.GetEntryText(entry, false));
  for (const TDBNode* up = entry->node->parent; up != nullptr && up != root; up = up->parent) {
    const auto found = categoryTexts_.find(up);
    if (found != categoryTexts_.end()) {
      out.push_back(found->second);
    } else {
      out.push_back(database_.GetEntryText(database_.GetEntry(up->entryId), false));
    }
  }
  // The climb collects the entry first, so C, B, A becomes A, B, C.
  std::reverse(out.begin(), out.end());
}

const std::string* TMainTree::Value(const TDBRecordData* record, const TDBFieldInfo* field) {
  if (record == nullptr || field == nullptr) return nullptr;
  const int position = field->valuePosition;
  // A record may hold fewer values than the field's position requires; that gives null.
  if (position < 0 || static_cast<size_t>(position) >= record->values.size()) return nullptr;
  return &record->values[static_cast<size_t>(position)];
}

}  // namespace dbengine

// The main view's tree as the text export and the closing synchronisation
// read it: the entries in tree order (temporary ones left out), each
// entry's node path from its top-level ancestor down to itself, and the
// depth limit D (the largest level).
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "vorlan/engine/items.h"

class TDBManager;
class TDBFieldInfo;
class TDBNode;

namespace dbengine {

class TMainTree {
 public:
  explicit TMainTree(TDBManager& database);
  const std::vector<TDBCategoryData*>& Entries() const { return entries_; }
  // The largest level of the entries' main-view nodes (levels below 0, and
  // entries without a node, count 0).
  int Depth() const { return depth_; }
  // The display texts (GetEntryText) of the entry's path, top-level
  // ancestor first; empty without a node. The texts live as long as the
  // items.
  void PathTexts(const TDBCategoryData* entry, std::vector<const char*>& out) const;
  // The stored value of a field in the entry's record, or null.
  static const std::string* Value(const TDBRecordData* record, const TDBFieldInfo* field);

 private:
  TDBManager& database_;
  std::vector<TDBCategoryData*> entries_;
  // The text of every category node (ancestors are categories).
  std::unordered_map<const TDBNode*, const char*> categoryTexts_;
  int depth_ = 0;
};

}  // namespace dbengine

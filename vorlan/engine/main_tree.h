// The main view's tree as the text export and the closing synchronisation
// read it: the entries in tree order (temporary ones left out), each
// entry's node path from its top-level ancestor down to itself, and the
// depth limit D (the largest level).
#pragma once

#include <vector>

#include "vorlan/engine/items.h"

class TDBManager;

namespace dbengine {

class TMainTree {
 public:
  explicit TMainTree(TDBManager& database);
  const std::vector<TDBCategoryData*>& Entries() const { return entries_; }
  // The entries of the entry's main-view node path, top-level ancestor
  // first, the entry itself last; empty without a node.
  std::vector<const TDBCategoryData*> Path(const TDBCategoryData* entry) const;
  // The largest level of the entries' main-view nodes (levels below 0, and
  // entries without a node, count 0).
  int Depth() const { return depth_; }
  // GetEntryText of an entry on a path.
  const char* Text(const TDBCategoryData* entry) const;

 private:
  TDBManager& database_;
  std::vector<TDBCategoryData*> entries_;
  int depth_ = 0;
};

}  // namespace dbengine

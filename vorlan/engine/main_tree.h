// The main view's tree as the text export and the closing synchronisation
// read it: the entries in tree order (temporary ones left out), each
// entry's path from its top-level ancestor down to itself, and the depth
// limit D (the largest level).
#pragma once

#include <unordered_map>
#include <vector>

#include "vorlan/engine/items.h"

class TDBManager;

namespace dbengine {

class TMainTree {
 public:
  explicit TMainTree(TDBManager& database);
  const std::vector<TDBCategoryData*>& Entries() const { return entries_; }
  // Top-level ancestor first, the entry itself last; empty when the entry
  // has no place in the tree.
  std::vector<const TDBCategoryData*> Path(const TDBCategoryData* entry) const;
  // The largest level of the entries (levels below 0 count 0).
  int Depth() const { return depth_; }
  // GetEntryText of an entry on a path (categories looked up once).
  const char* Text(const TDBCategoryData* entry) const;

 private:
  struct TCategoryPlace {
    const TDBCategoryData* entry;
    int32_t parent;
    int level;  // -1 until known
    const char* text;
  };
  // The level of a category's entry; -1 outside the tree.
  int CategoryLevel(int32_t category);

  TDBManager& database_;
  std::vector<TDBCategoryData*> entries_;
  std::unordered_map<int32_t, TCategoryPlace> categories_;
  int depth_ = 0;
};

}  // namespace dbengine

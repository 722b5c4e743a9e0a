// Helpers of the tree, view and sort exports.
#pragma once

#include <vector>

#include "vorlan/interface/interface.h"

namespace vorlan_interface {

// kind 1 categories, 2 records, 3 both.
bool KindMatches(int kind, bool isCategory);
// True when entry is ancestor or lies below its node in the main view.
bool IsInSubtree(TDBManager& database, EntryId ancestor, EntryId entry);
// A new[] array of the ids and a closing 0, given back with
// VORLAN_GetCategoryDeleteChildList.
int* NewIdArray(const std::vector<EntryId>& ids);
// Steps from start until an entry of the kind (or start itself) is
// reached; -1 when none, also after as many rounds as there are entries.
EntryId SeekFind(TDBManager& database, EntryId start, int steps, bool wrap, bool treeOrder,
                 int kind);

}  // namespace vorlan_interface

// The database's sorts: in the tree (the order goes into the entries' child
// positions and the views are rebuilt), as a flat list of records, over a
// given array of ids, and the entry-sort dialog. A sort does not mark the
// database modified.
#include <algorithm>

#include "platform/user/user.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/host_window.h"
#include "vorlan/engine/sort.h"
#include "vorlan/engine/views.h"

namespace {

// The node of a definition's start entry in the main view.
TDBNode* StartNode(TDBManager& database, EntryId start) {
  return database.GetNode(database.GetEntry(start), 0);
}

}  // namespace

// out is written only when the definition is found.
bool TDBManager::FindListAndSortDefinition(const char* name, int kind,
                                           TListAndSortDisplayFieldInfoData& out) const {
  if (name == nullptr) return false;
  const TListAndSortDisplayFieldInfoData* found =
      settings_->GetListAndSortEntry(settings_->FindListAndSortEntry(name, kind));
  if (found == nullptr) return false;
  out = *found;
  return true;
}

// Sorts one level. The kept children go in front in their old order, the keyed ones follow in
// sorted order, and null slots are dropped.
void TDBManager::SortChildren(TDBNode* node, TListAndSortDisplayFieldInfoData& definition) {
  if (node == nullptr || node->children == nullptr || node->children->empty()) return;
  std::vector<TDBNode*>& slots = *node->children;
  // Text mode decides which kind is sorted. Given categories C2, C1 and records R2, R1, it yields
  // R2, R1 and then the sorted categories; without it C2, C1 lead and the records are sorted
  // behind them.
  const bool textMode = definition.SortCategories != 0 && !definition.Columns.empty();
  std::vector<TDBNode*> kept;
  std::vector<TDBNode*> keyed;
  std::vector<EntryId> ids;
  int64_t empty = 0;
  for (TDBNode* child : slots) {
    if (child == nullptr) {
      ++empty;
      continue;
    }
    if ((textMode && child->isCategory == 0) || (!textMode && child->isCategory != 0)) {
      kept.push_back(child);
    } else {
      // keyed and ids grow together, so an index into one is valid for the other.
      keyed.push_back(child);
      ids.push_back(child->entryId);
    }
  }
  if (node->view != nullptr) node->view->emptySlots -= empty;
  const std::vector<uint32_t> order = SortEntryOrder(*this, definition, ids);
  slots.clear();
  slots.insert(slots.end(), kept.begin(), kept.end());
  // The order holds indexes, not entry ids: {2, 0, 1} puts keyed[2] first.
  for (uint32_t index : order) slots.push_back(keyed[index]);
  node->RelinkChildren();
}

// Uses its own stack, so a deep tree does not use up the call stack. The children of node itself
// are sorted whatever Recursive says.
void TDBManager::SortSubtree(TDBNode* node, TListAndSortDisplayFieldInfoData& definition) {
  if (node == nullptr) return;
  std::vector<TDBNode*> pending{node};
  while (!pending.empty()) {
    TDBNode* current = pending.back();
    pending.pop_back();
    if (current->children == nullptr || current->children->empty()) continue;
    SortChildren(current, definition);
    if (definition.Recursive == 0) continue;
    // Collected after the sort, because SortChildren rewrites the slots. The order in which nodes
    // are taken does not matter, as each sort touches only one node's children.
    for (TDBNode* child : *current->children) {
      if (child != nullptr && child->children != nullptr) pending.push_back(child);
    }
  }
}

// Writes each child's slot number into its entry. The nodes are discarded when the views are
// rebuilt, so the new order has to be kept in the entries. The walk covers the whole subtree even
// after a sort of one level.
void TDBManager::StorePositions(TDBNode* node) {
  if (node == nullptr) return;
  std::vector<TDBNode*> pending{node};
  while (!pending.empty()) {
    TDBNode* current = pending.back();
    pending.pop_back();
    if (current->children == nullptr) continue;
    std::vector<TDBNode*>& slots = *current->children;
    // Gaps go before the numbering, or the positions would have holes: A, null, B becomes A, B
    // with positions 0 and 1.
    const auto end = std::remove(slots.begin(), slots.end(), nullptr);
    if (end != slots.end()) {
      if (current->view != nullptr) current->view->emptySlots -= slots.end() - end;
      slots.erase(end, slots.end());
      current->RelinkChildren();
    }
    for (size_t i = 0; i < slots.size(); ++i) {
      if (TDBCategoryData* entry = GetEntry(slots[i]->entryId)) {
        entry->childPosition = static_cast<int32_t>(i);
      }
      if (slots[i]->children != nullptr) pending.push_back(slots[i]);
    }
  }
}

// Returns 1 when there is no column to sort by, and 0 when the start entry has no node. The steps
// must keep their order: sort the nodes, store the positions, then rebuild, after which node is no
// longer valid.
int TDBManager::SortTree(const TListAndSortDisplayFieldInfoData& definition) {
  if (definition.Columns.empty()) return 1;
  TDBNode* node = StartNode(*this, definition.StartEntry);
  if (node == nullptr) return 0;
  // The columns are resolved in a copy, so the caller's definition stays as it was.
  TListAndSortDisplayFieldInfoData resolved = definition;
  ResolveSortColumns(*this, resolved);
  SortSubtree(node, resolved);
  StorePositions(node);
  RebuildViews();
  return 1;
}

int TDBManager::SortTree(const char* name) {
  TListAndSortDisplayFieldInfoData definition;
  if (!FindListAndSortDefinition(name, 1, definition)) return 0;
  return SortTree(definition);
}

// Leaves the tree as it is and hands out a new array, which the caller frees with delete[]. A
// result of 1 does not prove that *count and *ids were written: without columns they are left
// alone, so set them beforehand. Ids are given only if count is asked for too.
int TDBManager::GetSortedEntries(const TListAndSortDisplayFieldInfoData& definition, int* count,
                                 int** ids) {
  if (definition.Columns.empty()) return 1;
  TDBNode* node = StartNode(*this, definition.StartEntry);
  if (node == nullptr) return 0;
  TListAndSortDisplayFieldInfoData resolved = definition;
  ResolveSortColumns(*this, resolved);
  std::vector<TDBCategoryData*> records;
  CollectEntries(node, records, 2, true, false, nullptr, false);
  std::vector<EntryId> offered;
  offered.reserve(records.size());
  for (const TDBCategoryData* entry : records) offered.push_back(entry->entryId);
  const std::vector<EntryId> sorted = SortEntryIds(*this, resolved, offered);
  if (count != nullptr) {
    *count = static_cast<int>(sorted.size());
    if (ids != nullptr) {
      // One element more than *count, for the closing 0: three ids take an array of four. An empty
      // result still gets an array.
      int* array = new int[sorted.size() + 1];
      std::copy(sorted.begin(), sorted.end(), array);
      array[sorted.size()] = 0;
      *ids = array;
    }
  }
  return 1;
}

int TDBManager::GetSortedEntries(const char* name, int* count, int** ids) {
  TListAndSortDisplayFieldInfoData definition;
  if (!FindListAndSortDefinition(name, 1, definition)) return 0;
  return GetSortedEntries(definition, count, ids);
}

// Sorts in place. The copy back relies on SortEntryIds returning no more ids than it was given.
void TDBManager::SortIds(const TListAndSortDisplayFieldInfoData& definition, int count, int* ids) {
  if (definition.Columns.empty() || count <= 1 || ids == nullptr) return;
  TListAndSortDisplayFieldInfoData resolved = definition;
  ResolveSortColumns(*this, resolved);
  const std::vector<EntryId> offered(ids, ids + count);
  const std::vector<EntryId> sorted = SortEntryIds(*this, resolved, offered);
  std::copy(sorted.begin(), sorted.end(), ids);
}

int TDBManager::RunSortDialog(EntryId startEntry) {
  uint8_t* choices = SortDialogChoices();
  THostWindowScope host(GetActiveWindow());
  const auto& run = EngineHooks().runSortDialog;
  // Without a hook the dialog counts as cancelled, and nothing is sorted.
  const int result = run ? run(host.GetHandle(), choices, true) : IDCANCEL;
  if (result != IDOK) return 0;
  TListAndSortDisplayFieldInfoData definition;
  definition.Kind = 0;
  definition.SortCategories = 1;
  // A nonzero choices[2] replaces startEntry by the root and also forces recursion, whatever
  // choices[4] holds.
  definition.StartEntry = choices[2] != 0 ? kEntryRoot : startEntry;
  definition.Recursive = (choices[4] != 0 || choices[2] != 0) ? 1 : 0;
  TListSortAndDisplayFieldInfo column;
  column.Ascending = choices[0];
  column.PunctuationAsSymbol = choices[5];
  column.FieldIndex = -1;
  // The column is needed even though it names no field by index, because SortTree returns at once
  // when Columns is empty.
  definition.Columns.push_back(column);
  return SortTree(definition);
}

// Tree and navigation exports: an entry's shape and state, the entries
// below an entry, ancestry, the cursor walk, moving entries and changing an
// entry's text and expanded state.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/interface/interface.h"
#include "vorlan/interface/tree_access.h"
#include "vorlan/query/query_cache.h"

using namespace vorlan_interface;

namespace vorlan_interface {

// Kind 1 accepts categories, 2 records and 3 both; any other number matches nothing.
bool KindMatches(int kind, bool isCategory) {
  return kind == 3 || (kind == 1 && isCategory) || (kind == 2 && !isCategory);
}

// Climbs the parent links in view 0 from entry until it meets the ancestor's node. An entry
// belongs to its own subtree, and an id without a node belongs to none. The move functions rely on
// this to keep an entry from landing below itself.
bool IsInSubtree(TDBManager& database, EntryId ancestor, EntryId entry) {
  TDBNode* top = database.GetNode(database.GetEntry(ancestor), 0);
  if (!top) return false;
  if (entry == ancestor) return true;
  for (TDBNode* up = database.GetNode(database.GetEntry(entry), 0); up; up = up->parent) {
    if (up == top) return true;
  }
  return false;
}

// Builds the array handed to the host, who returns it through VORLAN_GetCategoryDeleteChildList.
// One extra slot holds a closing 0. Since 0 is also a valid entry id, the count and not the 0
// marks the end. An empty list still gives an array.
int* NewIdArray(const std::vector<EntryId>& ids) {
  int* array = new int32_t[ids.size() + 1];
  std::copy(ids.begin(), ids.end(), array);
  array[ids.size()] = 0;
  return array;
}

// Repeats the whole stride until an entry of the kind turns up: with steps 3 it tests the entries
// 3, 6 and 9 places away, not the ones between.
EntryId SeekFind(TDBManager& database, EntryId start, int steps, bool wrap, bool treeOrder,
                 int kind) {
  // A backward step passes only through expanded nodes, so an entry of the
  // kind may never come round again: the walk ends after as many steps as
  // the tree has entries.
  const int64_t limit = int64_t{database.EntryIndex().Count()} + 1;
  EntryId found = database.StepEntry(start, steps, wrap, treeOrder);
  for (int64_t round = 0; found != kEntryNone; ++round) {
    TDBCategoryData* entry = database.GetEntry(found);
    // Coming back to the start ends the walk even if the start is of the wrong kind. Callers that
    // need a different entry have to compare the result with start.
    if (found == start || kind == 3 || (entry && KindMatches(kind, entry->isCategory != 0)))
      return found;
    if (round >= limit) return kEntryNone;
    found = database.StepEntry(found, steps, wrap, treeOrder);
  }
  return kEntryNone;
}

}  // namespace vorlan_interface

namespace {

// Copies text into a host buffer of size bytes (0: unbounded).
void CopyText(char* out, int size, const char* text) {
  if (size < 0) return;
  const size_t length = std::strlen(text);
  if (size == 0) {
    std::memcpy(out, text, length + 1);
    return;
  }
  // One byte is kept for the terminator: size 4 turns "Record" into "Rec", and size 1 gives an
  // empty string.
  const size_t copied = std::min(length, static_cast<size_t>(size - 1));
  std::memcpy(out, text, copied);
  out[copied] = '\0';
}

// A node carries three running numbers, and the kind of the view picks the one that counts there;
// kinds other than 1 and 2 use the overall number.
int SequenceOf(const TDBNode& node, int viewKind) {
  return viewKind == 1 ? node.categoryNumber : viewKind == 2 ? node.recordNumber : node.overallNumber;
}

}  // namespace

// The pointers set in the block select what is delivered. Level, sequence and child count need a
// node in the chosen view; the other values are delivered without one. They are filled in order,
// so those before a failing one are already written.
VORLAN_EXPORT int VORLAN_GetCategoryInfo(VORLAN_DB db, EntryId entryId, CategoryInfoBlock* block) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    TDBCategoryData* entry = database->GetEntry(entryId);
    if (!entry) {
      SetCode(5);
      return 0;
    }
    if (!block) {
      SetCode(11);
      return 0;
    }
    TDBNodeManagerItem* view = database->GetView(block->viewIndex);
    TDBNode* node = view ? database->GetNode(entry, block->viewIndex) : nullptr;
    if (block->isCategory) *block->isCategory = entry->isCategory ? 1 : 0;
    if (block->text) CopyText(block->text, block->textSize, database->GetEntryText(entry, false));
    // Without a node the entry counts as collapsed, and the call goes on.
    if (block->expanded) *block->expanded = node ? node->expanded : 0;
    // A top-level entry reports kEntryNone, not the root's id.
    if (block->parent) {
      const EntryId parent = ParentOf(*database, *entry);
      *block->parent = parent == kEntryRoot ? kEntryNone : parent;
    }
    // Ends the call at the first value that needs the missing node: that output becomes 0, and
    // later ones stay untouched.
    auto noNode = [&](int32_t* out) {
      *out = 0;
      SetCode(12);
      return 0;
    };
    if (block->level) {
      if (!node) return noNode(block->level);
      *block->level = node->level;
    }
    if (block->sequence) {
      if (!node) return noNode(block->sequence);
      *block->sequence = SequenceOf(*node, view->kind);
    }
    if (block->childCount) {
      if (!node) return noNode(block->childCount);
      *block->childCount = node->CountVisibleChildren(block->zeroForCollapsed != 0);
    }
    return 1;
  });
}

// Collects the ids below an entry, optionally filtered by a query. With a null count it only tells
// whether the entry exists, and with null ids it delivers just the number. The outputs are written
// only on success, and the array must go back through VORLAN_GetCategoryDeleteChildList.
VORLAN_EXPORT int VORLAN_GetCategoryChildList(VORLAN_DB db, EntryId entryId, int viewIndex,
                                              int reverse, int recursive, int stopAtCollapsed,
                                              int* count, int** ids, int kind, const char* query,
                                              int includeEntry) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    const EntryId resolved = ResolveEntryId(*database, entryId);
    SetCode(0);
    TDBCategoryData* entry = database->GetEntry(resolved);
    if (!entry) {
      SetCode(5);
      return 0;
    }
    if (!count) return 1;
    TDBNodeManagerItem* view = database->GetView(viewIndex);
    TDBNode* node = view ? database->GetNode(entry, viewIndex) : nullptr;
    if (!node) {
      SetCode(12);
      return 0;
    }
    // -1 means the kind of the view itself.
    if (kind == -1) kind = view->kind;
    std::vector<EntryId> found;
    database->CollectEntryIds(node, found, kind, recursive != 0, stopAtCollapsed != 0,
                              includeEntry != 0);
    if (!query || query[0] == '\0') {
      // Without a filter the ids go straight into the array handed out.
      const size_t n = found.size();
      if (ids) {
        int* array = new int32_t[n + 1];
        if (reverse) {
          std::reverse_copy(found.begin(), found.end(), array);
        } else {
          std::copy(found.begin(), found.end(), array);
        }
        // The same closing 0 as in NewIdArray.
        array[n] = 0;
        *ids = array;
      }
      *count = static_cast<int>(n);
      return 1;
    }
    {  // filtered
      // The query may write values and so call out to the host: it runs
      // over the ids taken first, each looked up again.
      auto filter = std::make_unique<QX_QueryCache>(database, query, false);
      std::vector<EntryId> passed;
      for (EntryId id : found) {
        // The database is looked up before every test, because the previous one may have let the
        // host close it.
        if (filter->compileError || !Find(db)) break;
        if (database->GetEntry(id) && filter->Matches(id)) passed.push_back(id);
      }
      // The error belongs to the filter, so it has to be read before the filter is destroyed.
      const bool failed = filter->compileError != nullptr;
      filter.reset();
      if (failed) {
        SetCode(13);
        return 0;
      }
      // A callback may have closed the database meanwhile.
      database = Find(db);
      if (!database) {
        SetCode(1);
        return 0;
      }
      // An entry that passed early may have been deleted while later ones were tested, so the
      // matches are checked once more before they are handed out.
      found.clear();
      for (EntryId id : passed)
        if (database->GetEntry(id)) found.push_back(id);
      SetCode(0);
    }
    if (reverse) std::reverse(found.begin(), found.end());
    if (ids) *ids = NewIdArray(found);
    *count = static_cast<int>(found.size());
    return 1;
  });
}

// Counterpart to the new[] behind VORLAN_GetCategoryChildList, so that memory is freed by the
// module that allocated it. Null is allowed.
VORLAN_EXPORT void VORLAN_GetCategoryDeleteChildList(int* ids) {
  const TExportLock lock;
  delete[] ids;
}

// Uses Find instead of Enter and reports through its result alone: -1 for the handle, -3 for the
// view, -2 for a start entry without a node there, 1 on success. kEntryNone starts at the root of
// the view.
VORLAN_EXPORT int VORLAN_BuildCategoryTree(VORLAN_DB db, intptr_t parentItem,
                                           CategoryTreeCallback callback, intptr_t userData,
                                           int viewIndex, EntryId start) {
  return Guarded(-1, false, 0, [&] {
    TDBManager* database = Find(db);
    if (!database) return -1;
    TDBNodeManagerItem* view = database->GetView(viewIndex);
    if (!view) return -3;
    TDBNode* node = start == kEntryNone ? &view->root
                                        : database->GetNode(database->GetEntry(start), viewIndex);
    if (!node) return -2;
    database->BuildCategoryTree(node, parentItem, callback, userData, view->kind);
    return 1;
  });
}

VORLAN_EXPORT int VORLAN_IsChildOf(VORLAN_DB db, EntryId ancestor, EntryId entry) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    // Tested separately so that an unknown ancestor gives code 5. An unknown entry just gives 0,
    // and an entry counts as its own child.
    if (!database->GetNode(database->GetEntry(ancestor), 0)) {
      SetCode(5);
      return 0;
    }
    return IsInSubtree(*database, ancestor, entry) ? 1 : 0;
  });
}

// Finds an entry by stepping from start and, unless peek is set, makes it the cursor after asking
// the host. Steps 0 selects start itself, without testing the kind.
VORLAN_EXPORT int VORLAN_Seek(VORLAN_DB db, EntryId start, int steps, int wrap, int treeOrder,
                              int peek, int* categoryEntry, int kind, int noEvent2) {
  return Guarded(-1, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return -1;
    start = ResolveEntryId(*database, start);
    SetCode(0);
    EntryId found = start;
    if (steps != 0) {
      // A negative start has no place to step from. The sign of steps then picks the first
      // top-level or the last entry; neither the number of steps nor the kind matters in that
      // case.
      if (start >= 0) {
        found = SeekFind(*database, start, steps, wrap != 0, treeOrder != 0, kind);
      } else {
        found = ResolveEntryId(*database, steps > 0 ? kEntryFirstTopLevel : kEntryLast);
      }
    }
    if (found == kEntryNone || !database->GetEntry(found)) {
      SetCode(5);
      return -1;
    }
    // Peeking ends here: no event is sent and the cursor does not move.
    if (peek) {
      if (categoryEntry) *categoryEntry = GetEntryCategoryId(*database, found, nullptr);
      return found;
    }
    const bool accepted = Notify(db, database->cursor, kEventCursorMoving);
    database = Find(db);
    if (!database) {
      SetCode(1);
      return -1;
    }
    // On refusal the result is the current cursor, a valid looking id, so callers have to check
    // for code 8.
    if (!accepted) {
      SetCode(8);
      return database->cursor;
    }
    database->cursor = found;
    if (categoryEntry) *categoryEntry = GetEntryCategoryId(*database, found, nullptr);
    if (!noEvent2) {
      Notify(db, found, kEventCursorMoved);
      database = Find(db);
      if (!database) {
        SetCode(1);
        return -1;
      }
    }
    // Read again after the event, since the callback may have moved the cursor away from found.
    return database->cursor;
  });
}

namespace {

// Where a stepping move places the entry.
enum class Placement { kNone, kBeside, kNormal, kTopEnd, kTopStart };

// The entry of the kind nearest to from (itself included) going by step,
// without wrap; -1 when none.
EntryId NearestOfKind(TDBManager& database, EntryId from, int step, int kind) {
  // The starting entry is tested before the first step. The limit ends the walk after about as
  // many steps as there are entries.
  const int64_t limit = int64_t{database.EntryIndex().Count()} + 1;
  for (int64_t round = 0; from != kEntryNone && round <= limit; ++round) {
    TDBCategoryData* entry = database.GetEntry(from);
    if (entry && KindMatches(kind, entry->isCategory != 0)) return from;
    from = database.StepEntry(from, step, false, true);
  }
  return kEntryNone;
}

// The target of a move one step down (-7) or up (-8); kNone when nothing
// moves.
Placement StepTarget(TDBManager& database, TDBCategoryData& entry, EntryId direction, int kind,
                     EntryId& target) {
  const int step = direction == kEntryNextSibling ? 1 : -1;
  EntryId first = ResolveEntryId(database, kEntryFirstTopLevel);
  EntryId last = GetLastEntryId(database);
  // For a single kind the ends are those of that kind: if a record is listed before the first
  // category, that category still counts as first.
  if (kind == 1 || kind == 2) {
    first = NearestOfKind(database, first, 1, kind);
    last = NearestOfKind(database, last, -1, kind);
    if (first == kEntryNone || last == kEntryNone) return Placement::kNone;
  }
  const int64_t limit = int64_t{database.EntryIndex().Count()} + 1;
  EntryId found = entry.entryId;
  for (int64_t round = 0;; ++round) {
    // Entries inside the moved subtree are passed over, because an entry cannot move below itself.
    // Stepping wraps, so arriving back at the entry means there is nowhere to go.
    found = SeekFind(database, found, step, true, true, kind);
    if (found == kEntryNone || found == entry.entryId || round > limit) return Placement::kNone;
    if (!IsInSubtree(database, entry.entryId, found)) break;
  }
  // Going up from the first position wraps round to the end of the top level.
  if (step < 0 && entry.entryId == first) {
    target = kEntryRoot;
    return Placement::kTopEnd;
  }
  if (step > 0 && entry.entryId == last) {
    target = kEntryRoot;
    // Going down from the last position, a nested entry first leaves its parent for the end of the
    // top level; one already there wraps to the start.
    return ParentOf(database, entry) == kEntryRoot ? Placement::kTopStart : Placement::kTopEnd;
  }
  target = found;
  TDBNode* node = database.GetNode(&entry, 0);
  TDBNode* parent = node ? node->parent : nullptr;
  if (step < 0) {
    TDBNode* targetNode = database.GetNode(database.GetEntry(found), 0);
    // The entry above a first child is its parent. Placing the child before the parent moves it
    // out one level, where a normal move would put it back inside.
    if (targetNode && parent == targetNode && targetNode->GetFirstChild() == node)
      return Placement::kBeside;
  } else if (parent && parent->GetLastChild() == node) {
    // A last child leaves its parent by going before the next entry, even if that entry is a
    // category.
    return Placement::kBeside;
  }
  return Placement::kNormal;
}

}  // namespace

// Moves an entry one step (-7 down, -8 up) or to a given target. kind matters only for steps. A
// return of 0 without a code means that there was nothing to move or the move is not possible.
VORLAN_EXPORT int VORLAN_MoveChild(VORLAN_DB db, EntryId entryId, EntryId targetId, int kind) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    if (entryId == kEntryNone) {
      SetCode(5);
      return 0;
    }
    Placement placement = Placement::kNormal;
    if (targetId == kEntryNextSibling || targetId == kEntryPreviousSibling) {
      TDBCategoryData* entry = database->GetEntry(entryId);
      if (!entry || !database->GetNode(entry, 0)) {
        SetCode(5);
        return 0;
      }
      // targetId goes in by value as the direction and comes back by reference as the target
      // entry.
      placement = StepTarget(*database, *entry, targetId, kind, targetId);
      if (placement == Placement::kNone) return 0;
    } else {
      targetId = ResolveEntryId(*database, targetId);
      SetCode(0);
      if (targetId == kEntryNone) {
        SetCode(5);
        return 0;
      }
    }
    if (entryId == targetId || entryId < 0) return 0;
    TDBCategoryData* entry = database->GetEntry(entryId);
    TDBCategoryData* target = database->GetEntry(targetId);
    TDBNode* node = entry ? database->GetNode(entry, 0) : nullptr;
    TDBNode* targetNode = target ? database->GetNode(target, 0) : nullptr;
    if (!node || !targetNode || (targetId >= 0 && !target)) {
      SetCode(5);
      return 0;
    }
    // Moving an entry below itself would cut its branch off from the tree.
    if (IsInSubtree(*database, entryId, targetId)) return 0;
    if (!node->parent || !node->parent->FindChild(entryId, nullptr)) {
      SetCode(5);
      return 0;
    }
    // A record cannot hold children, so the entry goes before it. A category takes the entry in,
    // unless the step asked for a place beside it.
    const bool beside =
        targetId >= 0 && (placement == Placement::kBeside || target->isCategory == 0);
    int result;
    if (beside) {
      // Before the target, at the slot it had before the entry left.
      result = database->MoveEntry(node, targetNode, 2, nullptr, false);
    } else {
      // -1 appends at the end and 0 inserts at the front, so a category receives the entry as its
      // first child.
      int position = placement == Placement::kTopEnd ? -1 : 0;
      result = database->MoveEntry(node, targetId == kEntryRoot ? nullptr : targetNode, 1,
                                   &position, false);
    }
    if (result != 1) {
      if (result == -3) return 0;
      SetCode(5);
      return 0;
    }
    database->RefreshViews();
    database->cursor = entryId;
    database->modified = 1;
    Notify(db, entryId, kEventListChanged);
    Notify(db, entryId, kEventCursorMoved);
    return 1;
  });
}

// Handles text, expanded state and parent in this order, each only when its pointer is set. A
// failure returns at once; parts already done stay done, and no event is sent from here.
VORLAN_EXPORT int VORLAN_SetCategoryInfo(VORLAN_DB db, EntryId entryId, const char* text,
                                         const int* expanded, const int* newParent,
                                         const int* position, int moveMode, int* newPosition,
                                         int checkOnly, int viewIndex) {
  return Guarded(0, true, 21, [&] {
    TDBManager* database = Enter(db);
    if (!database) return 0;
    entryId = ResolveEntryId(*database, entryId);
    SetCode(0);
    TDBCategoryData* entry = database->GetEntry(entryId);
    if (!entry) {
      SetCode(5);
      return 0;
    }
    bool moved = false;
    if (text) database->SetEntryText(entryId, text, true);
    if (expanded) {
      TDBNodeManagerItem* view = database->GetView(viewIndex);
      if (!view) {
        SetCode(12);
        return 0;
      }
      TDBNode* node = database->GetNode(entry, viewIndex);
      TDBCategoryInfo* category =
          entry->isCategory ? database->GetCategoryInfo(entry->categoryId) : nullptr;
      // Only categories and the root of the view have an expanded state; a record entry ends with
      // code 10.
      if (!node || (!category && node != &view->root)) {
        SetCode(10);
        return 0;
      }
      node->expanded = *expanded != 0 ? 1 : 0;
      if (category) category->expanded = node->expanded;
      // The nodes are renumbered and their levels updated before any event goes out, so callbacks
      // read current values.
      NumberTree(&view->root);
      view->root.UpdateLevels();
    }
    if (newParent) {
      TDBNode* node = database->GetNode(entry, 0);
      if (!node) {
        SetCode(10);
        return 0;
      }
      TDBNode* target = database->GetNode(database->GetEntry(*newParent), 0);
      // at goes in as the wanted position, -1 when none is given, and is read back after the move
      // for newPosition.
      int at = position ? *position : -1;
      if (database->MoveEntry(node, target, moveMode, &at, checkOnly != 0) != 1) {
        SetCode(19);
        return 0;
      }
      if (newPosition) *newPosition = at;
      // A mere check moves nothing, so it sends no list event.
      moved = checkOnly == 0;
    }
    database->modified = 1;
    // The events come after all changes, and neither the entry nor the database is touched
    // afterwards, so a callback may close the database.
    if (text) Notify(db, entryId, kEventValueChanged, -8);
    if (expanded) Notify(db, entryId, kEventExpandedChanged);
    if (moved) Notify(db, entryId, kEventListChanged);
    return 1;
  });
}

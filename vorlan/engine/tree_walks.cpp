// Walks over the node trees: finding an entry's node, collecting entries,
// reporting the tree to a host, searching by value, keeping child positions
// in step and moving entries. Every walk keeps its own stack.
#include <algorithm>
#include <utility>

#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/text_compare.h"
#include "vorlan/engine/views.h"

namespace {

// Finds, collects, numbers and moves nodes in several views, each with its own tree over the same
// entries. View 0 is the main one: an entry points straight to its node there, childPosition
// records its order, and its outcome decides whether an insertion or move counts as done. Changes
// take a node out of its parent's slots, insert it elsewhere, link the siblings and number again.
// Slots can be null; walks skip them and SyncPositions removes them. Sibling links, slots and
// numbers must change together, or later lookups disagree.
bool IsRootEntry(const TDBCategoryData* entry) {
  return entry->isCategory != 0 && entry->categoryId == kEntryRoot && entry->entryId < 0;
}

// Kind 1 takes categories, 2 records and 3 both; other values match nothing.
bool KindMatches(int kind, bool isCategory) {
  return kind == 3 || (kind == 1 && isCategory) || (kind == 2 && !isCategory);
}

// Kind 2 looks through collapsed nodes, because the categories themselves are not listed and their
// state must not hide records.
bool ShowsBelow(const TDBNode* node, int kind) { return node->expanded != 0 || kind == 2; }

// A node's slot under its parent, -1 when the parent does not hold it.
int SlotOf(const TDBNode* parent, const TDBNode* node) {
  if (parent == nullptr || parent->children == nullptr) return -1;
  const std::vector<TDBNode*>& slots = *parent->children;
  const auto it = std::find(slots.begin(), slots.end(), node);
  return it != slots.end() ? static_cast<int>(it - slots.begin()) : -1;
}

// Takes the slot out and links the nodes on either side of it.
void EraseSlot(TDBNode* parent, int slot) {
  std::vector<TDBNode*>& slots = *parent->children;
  TDBNode* node = slots[static_cast<size_t>(slot)];
  slots.erase(slots.begin() + slot);
  // A null slot has no neighbours to join, so removing it is enough. For a real node the links are
  // joined around it and then cleared; its parent pointer is left as it was.
  if (node == nullptr) return;
  if (node->previousSibling != nullptr) node->previousSibling->nextSibling = node->nextSibling;
  if (node->nextSibling != nullptr) node->nextSibling->previousSibling = node->previousSibling;
  node->previousSibling = nullptr;
  node->nextSibling = nullptr;
}

// Numbers again after a node left at slot of parent: from the node now in
// that slot (or the one before it) when the shortcut applies, else the
// whole tree.
// What a walk does after visiting a node.
enum class TWalkStep { kOver, kInto, kStop };

// Visits the nodes below start in tree order, start itself left out; the
// visitor's answer says whether to go below the node or to end the walk.
template <class Visit>
void WalkBelow(TDBNode* start, Visit&& visit) {
  // Each stack element holds a node and the next slot to look at, so depth costs heap memory and
  // not call stack.
  std::vector<std::pair<TDBNode*, size_t>> stack;
  stack.emplace_back(start, 0);
  while (!stack.empty()) {
    TDBNode* current = stack.back().first;
    size_t& slot = stack.back().second;
    if (current->children == nullptr || slot >= current->children->size()) {
      stack.pop_back();
      continue;
    }
    // The slot moves on before the visit. Pushing the child below can reallocate the stack, after
    // which current stays valid but the slot reference does not.
    TDBNode* child = (*current->children)[slot++];
    if (child == nullptr) continue;
    const TWalkStep next = visit(child);
    if (next == TWalkStep::kStop) return;
    if (next == TWalkStep::kInto && child->children != nullptr) stack.emplace_back(child, 0);
  }
}

// Expects the slot to be erased already. The start is the node now at slot, else the nearest one
// before it, else the parent unless that is the root. When none is found, or RenumberFrom returns
// true, the whole tree is numbered.
void RenumberAfterRemoval(TDBNode* parent, int slot) {
  TDBNode* near = parent->GetChildFrom(slot, 0);
  if (near == nullptr && slot > 0) {
    for (int i = slot - 1; i >= 0 && near == nullptr; --i)
      near = (*parent->children)[static_cast<size_t>(i)];
  }
  if (near == nullptr && parent->parent != nullptr) near = parent;
  if (near == nullptr || near->RenumberFrom(false)) NumberTree(parent->GetRoot());
}

}  // namespace

// The main view's node comes straight from the entry, other views have to be searched. Gives null
// for a null entry, an unknown view or an entry with no node in that view.
TDBNode* TDBManager::GetNode(const TDBCategoryData* entry, int viewIndex) {
  if (entry == nullptr) return nullptr;
  TDBNodeManagerItem* view = GetView(viewIndex);
  if (view == nullptr) return nullptr;
  // The root entry is answered first, as each view holds its root as a member and not as a child
  // to be found.
  if (IsRootEntry(entry)) return &view->root;
  if (viewIndex == 0) return entry->node;
  TDBNode* category = view->FindCategoryNode(entry->categoryId);
  if (entry->isCategory != 0) return category;
  // Top-level records and records without a category record hang below
  // the root.
  TDBNode* holder = category != nullptr ? category : &view->root;
  TDBNode* node = holder->FindChild(entry->entryId, nullptr);
  // A record whose category has a node may still sit directly below the root, so that is tried
  // second.
  if (node == nullptr && category != nullptr) node = view->root.FindChild(entry->entryId, nullptr);
  return node;
}

TDBNode* TDBManager::GetParentNode(TDBNode* node) {
  return node != nullptr ? node->parent : nullptr;
}

namespace {

// The walk of CollectEntries: hands each entry taken to take.
template <class Take>
void ForEachCollected(TDBManager& database, TDBNode* node, int kind, bool recursive,
                      bool stopAtCollapsed, QX_QueryCache* query, bool includeStart, Take&& take) {
  if (node == nullptr) return;
  // A collapsed start ends the walk before includeStart is looked at, so not even the start itself
  // is handed out.
  if (stopAtCollapsed && !ShowsBelow(node, kind)) return;
  const auto& matches = EngineHooks().queryMatches;
  auto consider = [&](const TDBNode* candidate) {
    // Negative ids belong to nodes such as the root, which stand for no listed entry.
    if (candidate->entryId < 0) return;
    TDBCategoryData* entry = database.GetEntry(candidate->entryId);
    if (entry == nullptr || entry->temporary != 0) return;
    if (!KindMatches(kind, entry->isCategory != 0)) return;
    // The query filters only when a match hook is installed; without one, entries pass as if no
    // query had been given.
    if (query != nullptr && matches && !matches(*query, database, *entry)) return;
    take(entry);
  };
  if (includeStart) consider(node);
  WalkBelow(node, [&](TDBNode* child) {
    consider(child);
    // Going deeper does not depend on whether the child was taken, so records are found below
    // categories that the kind leaves out.
    return recursive && (!stopAtCollapsed || ShowsBelow(child, kind)) ? TWalkStep::kInto
                                                                      : TWalkStep::kOver;
  });
}

}  // namespace

// Appends to out without clearing it, so several calls can gather into one list. The pointers are
// the database's own entries.
void TDBManager::CollectEntries(TDBNode* node, std::vector<TDBCategoryData*>& out, int kind,
                                bool recursive, bool stopAtCollapsed, QX_QueryCache* query,
                                bool includeStart) {
  ForEachCollected(*this, node, kind, recursive, stopAtCollapsed, query, includeStart,
                   [&](TDBCategoryData* entry) { out.push_back(entry); });
}

void TDBManager::CollectEntryIds(TDBNode* node, std::vector<EntryId>& out, int kind,
                                 bool recursive, bool stopAtCollapsed, bool includeStart) {
  ForEachCollected(*this, node, kind, recursive, stopAtCollapsed, nullptr, includeStart,
                   [&](const TDBCategoryData* entry) { out.push_back(entry->entryId); });
}

void TDBManager::CollectAllEntries(std::vector<TDBCategoryData*>& out) {
  TDBNodeManagerItem* main = GetView(0);
  // Every entry in tree order, temporary ones too.
  WalkBelow(&main->root, [&](TDBNode* child) {
    if (TDBCategoryData* entry = GetEntry(child->entryId)) out.push_back(entry);
    return TWalkStep::kInto;
  });
}

// Works in two passes: the first records ids, levels and numbers while the tree is stable, the
// second calls the host and touches no nodes. Each callback result becomes the parent item for the
// entries reported below it.
void TDBManager::BuildCategoryTree(TDBNode* node, intptr_t parentItem,
                                   CategoryTreeCallback callback, intptr_t userData, int kind) {
  if (node == nullptr || callback == nullptr) return;
  if (!ShowsBelow(node, kind)) return;
  // The shown entries are taken first and reported afterwards: the host's
  // callback may delete or move entries, which frees or moves nodes.
  struct Shown {
    EntryId entry;
    int level;
    int sequence;
    int64_t parent;  // index of the reported ancestor, -1 the start
  };
  std::vector<Shown> shown;
  struct Frame {
    TDBNode* node;
    size_t slot;
    int64_t parent;
  };
  std::vector<Frame> stack{{node, 0, -1}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.node->children == nullptr || frame.slot >= frame.node->children->size()) {
      stack.pop_back();
      continue;
    }
    TDBNode* child = (*frame.node->children)[frame.slot++];
    if (child == nullptr) continue;
    // An entry that is not reported passes its own parent on. With kind 2, a record inside two
    // nested categories still gets -1, the start, since neither category is reported.
    int64_t parent = frame.parent;
    const TDBCategoryData* entry = GetEntry(child->entryId);
    const bool category = child->isCategory != 0;
    if (KindMatches(kind, category) && entry != nullptr && entry->temporary == 0) {
      // The number matches what is listed: among categories, among records or among both.
      const int sequence = kind == 1   ? child->categoryNumber
                           : kind == 2 ? child->recordNumber
                                       : child->overallNumber;
      parent = static_cast<int64_t>(shown.size());
      shown.push_back({child->entryId, child->level, sequence, frame.parent});
    }
    // The frame reference is not used after this push, which may move the stack's elements.
    if (child->children != nullptr && ShowsBelow(child, kind)) stack.push_back({child, 0, parent});
  }
  std::vector<intptr_t> items(shown.size(), parentItem);
  for (size_t i = 0; i < shown.size(); ++i) {
    const Shown& one = shown[i];
    // Ancestors are recorded before their descendants, so the parent's item is already known at
    // this point.
    const intptr_t parentOfItem = one.parent < 0 ? parentItem : items[static_cast<size_t>(one.parent)];
    // If a callback has meanwhile deleted the entry, it is skipped and its recorded descendants
    // are offered under its parent's item instead.
    items[i] = parentOfItem;
    if (GetEntry(one.entry) == nullptr) continue;
    items[i] = callback(parentOfItem, one.entry, one.level, one.sequence, userData);
  }
}

// Returns the first match in tree order, -1 when there is none, -2 for an unknown field and -3 for
// a null text. Passing the last hit as skip leaves out just that entry; the walk still starts at
// the top.
EntryId TDBManager::FindEntriesByValue(int fieldIndex, const char* text, bool raw,
                                       bool withCategories, EntryId skip) {
  const TDBFieldInfo* field = GetField(fieldIndex);
  if (field == nullptr) return -2;
  if (text == nullptr) return -3;
  std::string wanted = text;
  // Exactly one side is converted: the wanted text here when raw is off, or each stored value
  // below when raw is on.
  if (!raw) field->type.ConvertToStorage(text, wanted, false, nullptr);
  std::string converted;
  EntryId found = -1;
  WalkBelow(&GetView(0)->root, [&](TDBNode* child) {
    const TDBCategoryData* entry = GetEntry(child->entryId);
    // A negative skip leaves out nothing. Entries that fail these tests are still walked into, so
    // a skipped category does not hide its contents.
    if (entry != nullptr && (skip < 0 || child->entryId != skip) &&
        (child->isCategory == 0 || withCategories) && entry->temporary == 0) {
      if (const std::string* stored = GetFieldValue(child->entryId, field)) {
        const char* value = stored->c_str();
        if (raw) {
          field->type.ConvertToStorage(value, converted, false, nullptr);
          value = converted.c_str();
        }
        if (dbengine::CompareTextExact(value, wanted.c_str()) == 0) {
          found = child->entryId;
          return TWalkStep::kStop;
        }
      }
    }
    return TWalkStep::kInto;
  });
  return found;
}

// Closes the gaps in each child list below node and, in the main view, writes the resulting index
// to the entries. Slots A, null, B become A at 0 and B at 1.
void TDBManager::SyncPositions(TDBNode* node) {
  if (node == nullptr) return;
  // The stored order is the main view's: only its walk writes positions.
  const bool writes = node->view == GetView(0);
  // Nodes come off the stack in no particular tree order, which is harmless because a position
  // depends only on the node's own child list.
  std::vector<TDBNode*> stack{node};
  while (!stack.empty()) {
    TDBNode* current = stack.back();
    stack.pop_back();
    if (current->children == nullptr) continue;
    std::vector<TDBNode*>& slots = *current->children;
    const auto end = std::remove(slots.begin(), slots.end(), nullptr);
    // The view's count of empty slots has to drop by the nulls removed here, and it must be taken
    // before erase invalidates the iterators.
    if (current->view != nullptr) current->view->emptySlots -= slots.end() - end;
    slots.erase(end, slots.end());
    for (size_t i = 0; i < slots.size(); ++i) {
      if (writes) {
        if (TDBCategoryData* entry = GetEntry(slots[i]->entryId)) {
          entry->childPosition = static_cast<int32_t>(i);
        }
      }
      if (slots[i]->children != nullptr) stack.push_back(slots[i]);
    }
  }
}

// Takes node out of the tree below parent, at whatever depth, and numbers again. Nothing happens
// when it is not found there. The node is not freed.
void TDBManager::RemoveNode(TDBNode* parent, TDBNode* node) {
  if (parent == nullptr || node == nullptr) return;
  // The node's own parent is where it sits, when that lies below parent.
  TDBNode* holder = node->parent;
  bool below = false;
  // Climbing from the node is cheaper than searching downwards and also proves that it belongs
  // under parent.
  for (TDBNode* up = holder; up != nullptr; up = up->parent) {
    if (up == parent) {
      below = true;
      break;
    }
  }
  int slot = below ? SlotOf(holder, node) : -1;
  // Reached when the parent pointer leads elsewhere or its holder has no slot for the node; the
  // slots below parent are then searched directly.
  if (slot < 0) {
    holder = nullptr;
    std::vector<TDBNode*> stack{parent};
    while (!stack.empty() && holder == nullptr) {
      TDBNode* current = stack.back();
      stack.pop_back();
      if (current->children == nullptr) continue;
      for (TDBNode* child : *current->children) {
        if (child == node) {
          holder = current;
          break;
        }
        if (child != nullptr && child->children != nullptr) stack.push_back(child);
      }
    }
    if (holder == nullptr) return;
    slot = SlotOf(holder, node);
  }
  // The slot goes first, since the numbering starts from the node that has moved into its place.
  EraseSlot(holder, slot);
  RenumberAfterRemoval(holder, slot);
}

int TDBManager::RefreshViews() {
  const int count = GetViewCount();
  for (int i = 0; i < count; ++i) {
    TDBNodeManagerItem* view = GetView(i);
    // Closing the gaps comes first, so that numbers and levels are worked out on child lists
    // without nulls.
    SyncPositions(&view->root);
    NumberTree(&view->root);
    view->root.UpdateLevels();
  }
  return count;
}

// Places the entry's node under the parent in each view that has both nodes. Returns the slot in
// the main view, or -1 when nothing was placed there; other views do not affect the result. A
// negative parent means the root.
int TDBManager::InsertIntoViews(EntryId parent, EntryId entry, int position, bool update) {
  const TDBCategoryData* parentEntry = GetEntry(parent < 0 ? kEntryRoot : parent);
  const TDBCategoryData* item = GetEntry(entry);
  int result = -1;
  for (int i = 0; i < GetViewCount(); ++i) {
    TDBNode* parentNode = GetNode(parentEntry, i);
    TDBNode* node = GetNode(item, i);
    // A node not yet hung in a tree cannot be found by searching the view, so the view's detached
    // nodes are asked for it.
    if ((node == nullptr || node->parent == nullptr) && item != nullptr) {
      if (TDBNode* detached = GetView(i)->TakeDetached(item->entryId)) node = detached;
    }
    if (parentNode == nullptr || node == nullptr) continue;
    const int slot = parentNode->InsertChild(node, position, update);
    // Siblings can be linked only after the insertion, when the final slot is known.
    if (slot >= 0) parentNode->LinkSiblings(node, slot);
    if (i == 0) result = slot;
  }
  return result;
}

void TDBManager::RenumberViews(EntryId entry) {
  const TDBCategoryData* item = GetEntry(entry < 0 ? kEntryRoot : entry);
  for (int i = 0; i < GetViewCount(); ++i) {
    TDBNode* node = GetNode(item, i);
    if (node == nullptr) continue;
    // Numbers run through the whole tree, so they restart at the root; levels change only from
    // this node down.
    NumberTree(node->GetRoot());
    node->UpdateLevels();
  }
}

// Moves an entry in all views, returning 1 when done, 0 for missing nodes or entries and a
// negative code for a refused or failed move. Mode 2 puts it at the target's slot under the
// target's parent; other modes put it below the target. A null target means the root. On success
// position receives the main view's slot.
int TDBManager::MoveEntry(TDBNode* node, TDBNode* target, int mode, int* position, bool checkOnly) {
  if (node == nullptr) return 0;
  TDBCategoryData* entry = GetEntry(node->entryId);
  TDBCategoryData* targetEntry = target != nullptr ? GetEntry(target->entryId) : nullptr;
  if (entry == nullptr || (target != nullptr && targetEntry == nullptr)) return 0;
  if (mode == 1 && target != nullptr && target->isCategory == 0) return -2;
  if (targetEntry == entry) return -3;
  if (target != nullptr) {
    // An entry must not land below itself, which would cut a loop off from the tree. Both sides
    // are taken from the main view, because node and target may belong to another one with
    // different pointers.
    for (TDBNode* up = GetNode(targetEntry, 0); up != nullptr; up = up->parent) {
      if (up == entry->node) return -3;
    }
  }
  int32_t newCategory = -1;
  int slotWanted = position != nullptr ? *position : -1;
  if (target != nullptr) {
    if (mode == 2) {
      TDBNode* parent = target->parent;
      // The root has no parent and so no place beside it.
      if (parent == nullptr) return -5;
      newCategory = parent->categoryId;
      slotWanted = SlotOf(parent, target);
      target = parent;
      targetEntry = GetEntry(target->entryId < 0 ? kEntryRoot : target->entryId);
    } else {
      newCategory = target->categoryId;
    }
  }
  if (node->parent == nullptr) return -5;
  if (SlotOf(node->parent, node) < 0) return -6;
  TDBNodeManagerItem* main = GetView(0);
  if (target == nullptr) {
    target = &main->root;
    targetEntry = GetEntry(kEntryRoot);
  }
  // The tests above change nothing, so a caller can ask in advance whether the move is allowed;
  // position keeps its value.
  if (checkOnly) return 1;

  // Where the entry sits in every view, so a failed insertion can put it
  // back everywhere.
  struct Place {
    TDBNode* node;
    TDBNode* parent;
    int slot;
  };
  // Collected before the detaching, because GetNode finds nodes in the other views by searching
  // their trees and would miss them afterwards.
  std::vector<Place> places;
  for (int i = 0; i < GetViewCount(); ++i) {
    TDBNode* viewNode = GetNode(entry, i);
    TDBNode* parent = viewNode != nullptr ? viewNode->parent : nullptr;
    places.push_back({viewNode, parent, parent != nullptr ? SlotOf(parent, viewNode) : -1});
  }
  DetachFromViews(entry->entryId);
  int mainSlot = -1;
  bool failed = false;
  for (int i = 0; i < GetViewCount(); ++i) {
    TDBNode* parentNode = GetNode(targetEntry, i);
    TDBNode* viewNode = places[static_cast<size_t>(i)].node;
    if (parentNode == nullptr || viewNode == nullptr) {
      // Only the main view can make the move fail; a view lacking either node is passed over.
      if (i == 0) failed = true;
      continue;
    }
    const int slot = parentNode->InsertChild(viewNode, slotWanted, true);
    if (slot >= 0) parentNode->LinkSiblings(viewNode, slot);
    if (i == 0) {
      mainSlot = slot;
      failed = slot < 0;
    }
  }
  if (failed) {
    for (size_t i = 0; i < places.size(); ++i) {
      const Place& place = places[i];
      if (place.node == nullptr || place.parent == nullptr) continue;
      // A view where the insertion already worked has to give the node up again before it returns
      // to its old parent.
      if (place.node->parent != nullptr) RemoveNode(place.node->parent, place.node);
      const int slot = place.parent->InsertChild(place.node, place.slot, false);
      if (slot >= 0) place.parent->LinkSiblings(place.node, slot);
    }
    // The slots have changed twice by now, so each view is numbered from its root before the
    // failure is reported.
    for (int i = 0; i < GetViewCount(); ++i) NumberTree(&GetView(i)->root);
    return -7;
  }
  if (position != nullptr) *position = mainSlot;
  entry->childPosition = mainSlot;
  // The entry that follows has been pushed along by one, so its stored position is corrected as
  // well.
  if (TDBNode* next = target->GetChildFrom(mainSlot, 1)) {
    if (TDBCategoryData* nextEntry = GetEntry(next->entryId))
      nextEntry->childPosition = mainSlot + 1;
  }
  if (entry->isCategory != 0) {
    if (TDBCategoryInfo* category = GetCategoryInfo(entry->categoryId)) {
      // A category keeps its own id and records the new parent in its category data. A record
      // instead carries the id of the category holding it.
      category->parentCategoryId = newCategory;
    }
  } else {
    entry->categoryId = newCategory;
    for (const Place& place : places) {
      // The nodes repeat the record's category id, so they change along with the entry; GetNode
      // uses the entry's id to find the holder in other views.
      if (place.node != nullptr) place.node->categoryId = newCategory;
    }
  }
  // Numbering waits until the ids are updated, as GetNode relies on them. It starts from the new
  // parent, whose subtree also gets its levels set again.
  RenumberViews(targetEntry->entryId < 0 ? kEntryRoot : targetEntry->entryId);
  return 1;
}

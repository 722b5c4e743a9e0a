// Nodes and views: inserting children, sibling links, levels, numbering and
// building a view from tree entries.
#include "vorlan/engine/views.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_set>
#include <utility>

#include "vorlan/engine/dbmanager.h"

namespace {

// A child position that would pad more empty slots than the view may hold
// counts as -1 (a damaged file or a host may give 2,000,000,000).
bool MayPad(const TDBNodeManagerItem* view, int64_t needed) {
  if (view == nullptr) return needed <= 64;
  const int64_t bound = view->database.EntryIndex().Count();
  return view->emptySlots + needed <= bound;
}

// Numbers one node from the counters, as numbering does for each child.
void NumberOne(TDBNode* node, TDBNumberCounters& counters) {
  if (node->isCategory != 0) {
    node->categoryNumber = ++counters.category;
    node->overallNumber = ++counters.overall;
    node->recordNumber = counters.record;
  } else {
    node->recordNumber = ++counters.record;
    node->overallNumber = ++counters.overall;
    node->categoryNumber = counters.category;
  }
}

bool NumbersBelow(const TDBNode* node) {
  return node->expanded != 0 || (node->view != nullptr && node->view->kind == 2);
}

}  // namespace

TDBNode& TDBNode::operator=(const TDBNode& source) {
  if (this == &source) return *this;
  entryId = source.entryId;
  categoryId = source.categoryId;
  parent = source.parent;
  level = source.level;
  recordNumber = source.recordNumber;
  categoryNumber = source.categoryNumber;
  overallNumber = source.overallNumber;
  expanded = source.expanded;
  view = source.view;
  nextSibling = source.nextSibling;
  previousSibling = source.previousSibling;
  isCategory = source.isCategory;
  if (children == nullptr) children = std::make_unique<std::vector<TDBNode*>>();
  children->clear();
  if (source.children != nullptr) *children = *source.children;
  return *this;
}

int TDBNode::InsertChild(TDBNode* child, int position, bool update) {
  if (child == nullptr || child == this) return -1;
  if (children == nullptr) {
    if (isCategory == 0) return -1;
    children = std::make_unique<std::vector<TDBNode*>>();
    children->reserve(6);
  }
  std::vector<TDBNode*>& slots = *children;
  child->parent = this;
  child->level = level + 1;
  if (update) child->UpdateLevels();
  const bool isRoot = parent == nullptr;
  if (position >= 0 && static_cast<size_t>(position) > slots.size() &&
      !MayPad(view, static_cast<int64_t>(position) - static_cast<int64_t>(slots.size()))) {
    position = -1;
  }
  if (position < 0) {
    slots.push_back(child);
    if (update && child->RenumberFrom(isRoot)) NumberTree(child->GetRoot());
    return static_cast<int>(slots.size()) - 1;
  }
  const size_t slot = static_cast<size_t>(position);
  if (slot >= slots.size()) {
    const size_t padding = slot + 1 - slots.size();
    if (view != nullptr) view->emptySlots += static_cast<int64_t>(padding);
    slots.resize(slot + 1, nullptr);
  }
  if (slots[slot] != nullptr) {
    slots.insert(slots.begin() + static_cast<std::ptrdiff_t>(slot), child);
  } else {
    slots[slot] = child;
    if (view != nullptr) --view->emptySlots;
  }
  if (update && child->RenumberFrom(isRoot && slot + 1 == slots.size())) {
    NumberTree(child->GetRoot());
  }
  return position;
}

void TDBNode::LinkSiblings(TDBNode* child, int position) {
  if (position < 0 || child == nullptr || children == nullptr) return;
  std::vector<TDBNode*>& slots = *children;
  child->nextSibling = nullptr;
  child->previousSibling = nullptr;
  for (int i = std::min(position, static_cast<int>(slots.size())) - 1; i >= 0; --i) {
    if (slots[static_cast<size_t>(i)] != nullptr) {
      slots[static_cast<size_t>(i)]->nextSibling = child;
      child->previousSibling = slots[static_cast<size_t>(i)];
      break;
    }
  }
  for (size_t i = static_cast<size_t>(position) + 1; i < slots.size(); ++i) {
    if (slots[i] != nullptr) {
      slots[i]->previousSibling = child;
      child->nextSibling = slots[i];
      break;
    }
  }
}

void TDBNode::RelinkChildren() {
  if (children == nullptr) return;
  TDBNode* previous = nullptr;
  for (TDBNode* child : *children) {
    if (child == nullptr) continue;
    child->previousSibling = previous;
    child->nextSibling = nullptr;
    if (previous != nullptr) previous->nextSibling = child;
    previous = child;
  }
}

bool TDBNode::RenumberFrom(bool lastSlotHint) {
  TDBNode* ancestor = GetTopLevelAncestor();
  if (ancestor == nullptr) return true;
  TDBNode* top = ancestor->parent;
  if (top->children == nullptr || top->children->size() < 2) return true;
  std::vector<TDBNode*>& slots = *top->children;
  int found = -1;
  if (lastSlotHint) {
    if (slots.back() == ancestor) found = static_cast<int>(slots.size()) - 1;
  }
  if (found < 0) {
    for (size_t i = 1; i < slots.size(); ++i) {
      if (slots[i] == ancestor) {
        found = static_cast<int>(i);
        break;
      }
    }
  }
  if (found < 1 || slots[static_cast<size_t>(found) - 1] == nullptr) return true;
  TDBNode* before = slots[static_cast<size_t>(found) - 1];
  TDBNumberCounters counters{before->recordNumber, before->categoryNumber, before->overallNumber};
  before->Number(counters);
  for (size_t i = static_cast<size_t>(found); i < slots.size(); ++i) {
    TDBNode* node = slots[i];
    if (node == nullptr) continue;
    NumberOne(node, counters);
    node->Number(counters);
  }
  return false;
}

void TDBNode::Number(TDBNumberCounters& counters) {
  if (!NumbersBelow(this)) return;
  // Pre-order with an explicit stack of (node, next slot).
  std::vector<std::pair<TDBNode*, size_t>> stack;
  stack.emplace_back(this, 0);
  while (!stack.empty()) {
    TDBNode* node = stack.back().first;
    size_t& slot = stack.back().second;
    if (node->children == nullptr || slot >= node->children->size()) {
      stack.pop_back();
      continue;
    }
    std::vector<TDBNode*>& slots = *node->children;
    TDBNode* child = slots[slot];
    if (child == nullptr) {
      ++slot;
      continue;
    }
    if (child->removed != 0) {
      slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(slot));
      continue;
    }
    ++slot;
    NumberOne(child, counters);
    if (child->children != nullptr && NumbersBelow(child)) stack.emplace_back(child, 0);
  }
}

void NumberTree(TDBNode* root) {
  if (root == nullptr) return;
  TDBNumberCounters counters;
  root->Number(counters);
}

int TDBNode::UpdateLevels() {
  const int count = GetChildCount();
  std::vector<TDBNode*> stack{this};
  while (!stack.empty()) {
    TDBNode* node = stack.back();
    stack.pop_back();
    if (node->children == nullptr) continue;
    for (TDBNode* child : *node->children) {
      if (child == nullptr) continue;
      child->level = node->level + 1;
      if (child->children != nullptr) stack.push_back(child);
    }
  }
  return count;
}

int TDBNode::CountVisibleChildren(bool respectCollapsed) const {
  const int viewKind = view != nullptr ? view->kind : 3;
  if (respectCollapsed && expanded == 0 && viewKind != 2) return 0;
  if (children == nullptr) return 0;
  int count = 0;
  for (const TDBNode* child : *children) {
    if (child == nullptr) continue;
    if (viewKind == 3 || (viewKind == 1 && child->isCategory != 0) ||
        (viewKind == 2 && child->isCategory == 0)) {
      ++count;
    }
  }
  return count;
}

int TDBNode::GetChildCount() const {
  return children != nullptr ? static_cast<int>(children->size()) : 0;
}

TDBNode* TDBNode::GetFirstChild() const {
  if (children == nullptr) return nullptr;
  for (TDBNode* child : *children) {
    if (child != nullptr) return child;
  }
  return nullptr;
}

TDBNode* TDBNode::GetLastChild() const {
  if (children == nullptr) return nullptr;
  for (auto it = children->rbegin(); it != children->rend(); ++it) {
    if (*it != nullptr) return *it;
  }
  return nullptr;
}

TDBNode* TDBNode::FindChild(EntryId entry, int* position) const {
  if (children == nullptr) return nullptr;
  for (size_t i = 0; i < children->size(); ++i) {
    TDBNode* child = (*children)[i];
    if (child != nullptr && child->entryId == entry) {
      if (position != nullptr) *position = static_cast<int>(i);
      return child;
    }
  }
  return nullptr;
}

TDBNode* TDBNode::GetChildFrom(int position, int offset) const {
  if (children == nullptr) return nullptr;
  const int64_t start = static_cast<int64_t>(position) + (offset < 0 ? -int64_t{offset} : offset);
  if (start < 0) return nullptr;
  for (size_t i = static_cast<size_t>(start); i < children->size(); ++i) {
    if ((*children)[i] != nullptr) return (*children)[i];
  }
  return nullptr;
}

TDBNode* TDBNode::GetRoot() {
  TDBNode* node = this;
  while (node->parent != nullptr) node = node->parent;
  return node;
}

TDBNode* TDBNode::GetTopLevelAncestor() {
  if (parent == nullptr) return nullptr;
  TDBNode* node = this;
  while (node->parent != nullptr && node->parent->parent != nullptr) node = node->parent;
  return node;
}

TDBNode* TDBNode::GetLastDescendant(bool expandedOnly) {
  TDBNode* node = this;
  for (;;) {
    if (expandedOnly && node->expanded == 0) return node;
    TDBNode* last = node->GetLastChild();
    if (last == nullptr) return node;
    node = last;
  }
}

TDBNode* TDBNode::GetNext(TDBNode* node, bool treeOrder, bool wrap) {
  if (node == nullptr) return nullptr;
  if (!treeOrder) {
    if (node->nextSibling != nullptr) return node->nextSibling;
    return wrap && node->parent != nullptr ? node->parent->GetFirstChild() : nullptr;
  }
  if (node->isCategory != 0) {
    TDBNode* first = node->GetFirstChild();
    if (first != nullptr) return first;
  }
  for (TDBNode* up = node; up != nullptr; up = up->parent) {
    if (up->nextSibling != nullptr) return up->nextSibling;
  }
  return wrap ? node->GetRoot()->GetFirstChild() : nullptr;
}

TDBNode* TDBNode::GetPrevious(TDBNode* node, bool treeOrder, bool wrap) {
  if (node == nullptr) return nullptr;
  TDBNode* parentNode = node->parent;
  const bool parentIsRoot = parentNode == nullptr || parentNode->parent == nullptr;
  if (!treeOrder) {
    if (node->previousSibling != nullptr) return node->previousSibling;
    if (!parentIsRoot) return parentNode;
    return wrap && parentNode != nullptr ? parentNode->GetLastChild() : nullptr;
  }
  if (node->previousSibling != nullptr) return node->previousSibling->GetLastDescendant(true);
  if (!parentIsRoot) return parentNode;
  if (!wrap) return nullptr;
  TDBNode* root = node->GetRoot();
  TDBNode* last = root->GetLastChild();
  return last != nullptr ? last->GetLastDescendant(true) : nullptr;
}

// --- views ---

TDBNodeManagerItem::TDBNodeManagerItem(TDBManager& owner, const std::string& viewName, int viewKind)
    : name(viewName), kind(viewKind), database(owner) {
  root.entryId = kEntryRoot;
  root.categoryId = -2;
  root.isCategory = 1;
  root.level = -1;
  root.view = this;
  root.children = std::make_unique<std::vector<TDBNode*>>();
}

TDBNode* TDBNodeManagerItem::FindCategoryNode(int32_t categoryId) const {
  if (categoryId >= 0 && static_cast<size_t>(categoryId) < denseIndex_.size()) {
    return denseIndex_[static_cast<size_t>(categoryId)];
  }
  if (categoryIndex_.empty()) return nullptr;
  const auto it = categoryIndex_.find(categoryId);
  return it != categoryIndex_.end() ? it->second : nullptr;
}

void TDBNodeManagerItem::AddCategoryNode(TDBNode* node) {
  const int32_t id = node->categoryId;
  if (id < 0) return;
  // Ids of a sound database are dense; a damaged one may hold any id.
  const size_t bound = 4 * static_cast<size_t>(database.CategoryIndex().Count()) + 4096;
  if (static_cast<size_t>(id) < bound) {
    if (denseIndex_.size() <= static_cast<size_t>(id)) {
      denseIndex_.resize(std::max(static_cast<size_t>(id) + 1, denseIndex_.size() * 2), nullptr);
    }
    if (denseIndex_[static_cast<size_t>(id)] == nullptr)
      denseIndex_[static_cast<size_t>(id)] = node;
    return;
  }
  if (FindCategoryNode(id) == nullptr) categoryIndex_.emplace(id, node);
}

TDBNode* TDBNodeManagerItem::TakeDetached(EntryId entry) {
  const auto it = detached_.find(entry);
  if (it == detached_.end()) return nullptr;
  TDBNode* node = it->second;
  detached_.erase(it);
  return node->parent == nullptr ? node : nullptr;
}

void TDBNodeManagerItem::ClearNodes(bool keepStorage) {
  root.children->clear();
  detached_.clear();
  std::fill(denseIndex_.begin(), denseIndex_.end(), nullptr);
  categoryIndex_.clear();
  used_ = 0;
  emptySlots = 0;
  if (!keepStorage) {
    denseIndex_.clear();
    chunks_.clear();
  }
}

TDBNode* TDBNodeManagerItem::MakeNode(const TDBCategoryData& entry, const TDBNode* categoryNode) {
  if (used_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<TDBNode[]>(kChunk));
  TDBNode& node = chunks_[used_ / kChunk][used_ % kChunk];
  ++used_;
  // A record under its category's node takes the category's id and
  // expanded byte from that node, which copied them from the same record.
  const TDBCategoryInfo* category =
      categoryNode != nullptr ? nullptr : database.GetCategoryInfo(entry.categoryId);
  // A reused node keeps the memory of its children vector only.
  node.parent = nullptr;
  node.nextSibling = nullptr;
  node.previousSibling = nullptr;
  node.level = -1;
  node.recordNumber = -1;
  node.categoryNumber = -1;
  node.overallNumber = -1;
  node.removed = 0;
  node.entryId = entry.entryId;
  if (categoryNode != nullptr) {
    node.categoryId = categoryNode->categoryId;
    node.expanded = categoryNode->expanded;
  } else {
    node.categoryId = category != nullptr ? category->categoryId : -1;
    node.expanded = category != nullptr ? category->expanded : 0;
  }
  node.isCategory = entry.isCategory;
  node.view = this;
  if (node.isCategory != 0) {
    if (node.children == nullptr) {
      node.children = std::make_unique<std::vector<TDBNode*>>();
    } else {
      node.children->clear();
    }
  } else {
    node.children.reset();
  }
  return &node;
}

void TDBNodeManagerItem::PlaceNode(TDBNode* parent, TDBNode* node, TDBCategoryData& entry,
                                   bool update, int viewIndex) {
  const int slot = parent->InsertChild(node, entry.childPosition, update);
  if (slot >= 0) parent->LinkSiblings(node, slot);
  if (viewIndex == 0) entry.node = node;
  if (node->isCategory != 0) AddCategoryNode(node);
}

// Passes over the list until it is empty, an entry that waits for its
// parent staying for the next pass. Instead of rescanning, an entry that
// waits is looked at again only at the first visit after the node it waits
// for appears (its own category's or its parent's), which is where a pass
// would first find it changed. So the result is that of the passes (who
// waits, which slot each entry gets) and the work is linear however deep
// the out-of-order parents go.
void TDBNodeManagerItem::InsertEntries(std::vector<TDBCategoryData*>& entries, bool update,
                                       int viewIndex) {
  std::vector<TDBCategoryData*> list;
  list.swap(entries);
  const size_t count = list.size();
  // Category entries in the list whose category record exists, per id: the
  // test "another entry is a category entry for that id" without a scan.
  // Small ids count in a table, others in a map.
  // (A short list, as one new entry gives, uses the map alone.)
  const size_t dense =
      count < 1024 ? 0 : 4 * static_cast<size_t>(database.CategoryIndex().Count()) + 4096;
  std::vector<int32_t> listedDense;
  std::unordered_map<int32_t, int> listedOther;
  std::vector<uint8_t> counted(count, 0);
  auto slot = [&](int32_t categoryId) -> int32_t& {
    if (categoryId >= 0 && static_cast<size_t>(categoryId) < dense) {
      if (listedDense.size() <= static_cast<size_t>(categoryId)) {
        listedDense.resize(static_cast<size_t>(categoryId) + 1, 0);
      }
      return listedDense[static_cast<size_t>(categoryId)];
    }
    return listedOther[categoryId];
  };
  for (size_t i = 0; i < count; ++i) {
    const TDBCategoryData* entry = list[i];
    if (entry != nullptr && entry->isCategory != 0 &&
        database.GetCategoryInfo(entry->categoryId) != nullptr) {
      counted[i] = 1;
      ++slot(entry->categoryId);
    }
  }
  auto listed = [&](int32_t categoryId) -> int {
    if (categoryId >= 0 && static_cast<size_t>(categoryId) < listedDense.size()) {
      return listedDense[static_cast<size_t>(categoryId)];
    }
    if (listedOther.empty()) return 0;
    const auto it = listedOther.find(categoryId);
    return it != listedOther.end() ? it->second : 0;
  };
  std::vector<uint8_t> dealt(count, 0);
  std::vector<uint8_t> queued(count, 0);
  // Entries waiting for the node of a category id.
  std::unordered_map<int32_t, std::vector<uint32_t>> waiters;
  std::vector<uint32_t> current(count);
  for (size_t i = 0; i < count; ++i) current[i] = static_cast<uint32_t>(i);
  std::vector<uint32_t> next;
  std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> samePass;
  size_t remaining = count;
  // Where the first waiting category is looked for when a cycle is broken.
  std::vector<uint32_t> categories;
  for (size_t i = 0; i < count; ++i) {
    if (list[i] != nullptr && list[i]->isCategory != 0)
      categories.push_back(static_cast<uint32_t>(i));
  }
  size_t categoryCursor = 0;
  size_t anyCursor = 0;

  // Places entry i's node (or none); wakes the entries that wait for the
  // node of a category that now has one. Wakes at indexes after `visit`
  // come later in this pass, the others in the next.
  auto deal = [&](uint32_t i, TDBNode* parent, TDBNode* found, uint64_t visit) {
    TDBCategoryData* entry = list[i];
    dealt[i] = 1;
    --remaining;
    if (counted[i] != 0) --slot(entry->categoryId);
    if (parent == nullptr) return;
    TDBNode* node = MakeNode(*entry, entry->isCategory == 0 && parent == found ? found : nullptr);
    PlaceNode(parent, node, *entry, update, viewIndex);
    if (node->isCategory == 0 || node->categoryId < 0) return;
    const auto it = waiters.find(node->categoryId);
    if (it == waiters.end()) return;
    for (uint32_t w : it->second) {
      if (dealt[w] != 0 || queued[w] != 0) continue;
      queued[w] = 1;
      if (w > visit) {
        samePass.push(w);
      } else {
        next.push_back(w);
      }
    }
    waiters.erase(it);
  };

  while (remaining > 0) {
    size_t cursor = 0;
    while (cursor < current.size() || !samePass.empty()) {
      uint32_t i;
      if (!samePass.empty() && (cursor >= current.size() || samePass.top() < current[cursor])) {
        i = samePass.top();
        samePass.pop();
      } else {
        i = current[cursor++];
      }
      queued[i] = 0;
      TDBCategoryData* entry = list[i];
      if (dealt[i] != 0) continue;
      if (entry == nullptr) {
        dealt[i] = 1;
        --remaining;
        continue;
      }
      TDBNode* parent = nullptr;
      bool waits = false;
      int32_t parentId = -1;
      TDBNode* found = FindCategoryNode(entry->categoryId);
      if (found != nullptr) {
        if (entry->isCategory == 0) parent = found;  // a second category entry gets no node
      } else if (entry->isCategory != 0) {
        const TDBCategoryInfo* category = database.GetCategoryInfo(entry->categoryId);
        parentId = category != nullptr ? category->parentCategoryId : -1;
        if (parentId == -1) {
          parent = &root;
        } else if (TDBNode* parentNode = FindCategoryNode(parentId)) {
          parent = parentNode;
        } else {
          const int others = listed(parentId) - (parentId == entry->categoryId && counted[i] != 0);
          if (others > 0 && database.GetCategoryInfo(parentId) != nullptr) {
            waits = true;
          } else {
            parent = &root;
          }
        }
      } else if (listed(entry->categoryId) > 0) {
        waits = true;
      } else {
        parent = &root;
      }
      if (waits) {
        // A category also stops waiting when its own category gets a node.
        waiters[entry->categoryId].push_back(i);
        if (entry->isCategory != 0 && parentId != entry->categoryId) waiters[parentId].push_back(i);
        continue;
      }
      deal(i, parent, found, i);
    }
    if (remaining == 0) break;
    if (next.empty()) {
      // A pass would place nothing: the parents form a cycle. The first
      // waiting category goes under the root and the rest follow from there.
      while (categoryCursor < categories.size() && dealt[categories[categoryCursor]] != 0) {
        ++categoryCursor;
      }
      while (anyCursor < count && dealt[anyCursor] != 0) ++anyCursor;
      const uint32_t first = categoryCursor < categories.size() ? categories[categoryCursor]
                                                                : static_cast<uint32_t>(anyCursor);
      deal(first, &root, nullptr, UINT64_MAX);
    }
    std::sort(next.begin(), next.end());
    current.swap(next);
    next.clear();
  }
}

// --- the view set ---

TDBNodeViewSet::TDBNodeViewSet(TDBManager& database) : database_(database) {
  views_.push_back(std::make_unique<TDBNodeManagerItem>(database, std::string(), 3));
}

void TDBNodeViewSet::ClearNodes() {
  // Entries must not keep pointers to nodes that are about to go.
  for (TDBCategoryData* entry : database_.EntryIndex().GetAll()) entry->node = nullptr;
  for (auto& view : views_) view->ClearNodes();
}

void TDBNodeViewSet::CollectAllEntries(std::vector<TDBCategoryData*>& out) {
  database_.CollectAllEntries(out);
}

void TDBNodeViewSet::SetRootsExpanded(bool expanded) {
  for (auto& view : views_) view->root.expanded = expanded ? 1 : 0;
}

TDBNodeManagerItem* TDBNodeViewSet::GetView(int index) {
  if (index < 0 || static_cast<size_t>(index) >= views_.size()) return nullptr;
  return views_[static_cast<size_t>(index)].get();
}

int TDBNodeViewSet::AppendView(std::unique_ptr<TDBNodeManagerItem> view) {
  views_.push_back(std::move(view));
  return static_cast<int>(views_.size()) - 1;
}

// In the entry index's listing order, as a rebuild inserts them: that is
// the order in which a save writes the entries, so which of two category
// entries for one category gets the node (and with it every child
// position) comes out the same when the saved file is loaded again.
void TDBNodeViewSet::InsertLoadedEntries(const std::vector<TDBCategoryData*>& entries) {
  const std::unordered_set<const TDBCategoryData*> loaded(entries.begin(), entries.end());
  std::vector<TDBCategoryData*> list;
  list.reserve(entries.size() + 1);
  for (TDBCategoryData* entry : database_.EntryIndex().GetAll()) {
    if (loaded.count(entry) != 0) list.push_back(entry);
  }
  database_.AddEntriesToViews(list, false);
}

void TDBNodeViewSet::Refresh() { database_.RefreshViews(); }

bool TDBNodeViewSet::HasMainViewNode(int32_t categoryId) const {
  return views_[0]->FindCategoryNode(categoryId) != nullptr;
}

int32_t TDBNodeViewSet::FirstRootChild() const {
  const TDBNode* first = views_[0]->root.GetFirstChild();
  return first != nullptr ? first->entryId : kEntryNone;
}

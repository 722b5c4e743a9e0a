// The database's views: making named views, inserting entries, rebuilding,
// detaching entries, node paths and stepping through the main view.
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/text_compare.h"
#include "vorlan/engine/views.h"

namespace {

// Builds and refreshes the node trees over the entries, one per view, with view 0 as the main one.
// Creating a view fills a new tree from entries_; rebuilding empties the trees and fills them
// again; detaching takes an entry's node out of the views that hold it. CreateView and
// RebuildViews number the nodes and set their levels after filling. Paths and steps are read from
// the main view.
void NumberAndLevel(TDBNodeManagerItem* view) {
  NumberTree(&view->root);
  view->root.UpdateLevels();
}

}  // namespace

TDBNodeManagerItem* TDBManager::GetView(int index) { return views_->GetView(index); }

// Without a name only the main view's kind is set, and 0 is returned. A name already in use gives
// that view's index and leaves its kind alone.
int TDBManager::CreateView(const char* name, int kind) {
  TDBNodeManagerItem* main = GetView(0);
  if (name == nullptr || name[0] == '\0') {
    const int old = main->kind;
    main->kind = kind;
    if (old != kind) {
      main->root.UpdateLevels();
      NumberTree(&main->root);
    }
    return 0;
  }
  for (int i = 0; i < GetViewCount(); ++i) {
    TDBNodeManagerItem* view = GetView(i);
    if (dbengine::CompareTextNoCase(view->name.c_str(), name) == 0) {
      NumberAndLevel(view);
      return i;
    }
  }
  auto view = std::make_unique<TDBNodeManagerItem>(*this, name, kind);
  view->root.expanded = main->root.expanded;
  // Taken before AppendView is given the unique_ptr.
  TDBNodeManagerItem* added = view.get();
  const int index = views_->AppendView(std::move(view));
  std::vector<TDBCategoryData*> entries = entries_.GetAll();
  added->InsertEntries(entries, false, index);
  NumberAndLevel(added);
  return index;
}

// Uses up the list: entries is empty on return. Numbering the nodes is left to the caller.
void TDBManager::AddEntriesToViews(std::vector<TDBCategoryData*>& entries, bool update) {
  for (int i = 0; i < GetViewCount(); ++i) {
    // A copy for each view, so that whatever InsertEntries does to its list cannot affect the next
    // view.
    std::vector<TDBCategoryData*> copy;
    copy.reserve(entries.size() + 1);
    copy.assign(entries.begin(), entries.end());
    GetView(i)->InsertEntries(copy, update, i);
  }
  entries.clear();
}

void TDBManager::RebuildViews() {
  std::vector<TDBCategoryData*> entries = entries_.GetAll();
  // No entry keeps a pointer to a node that goes; the nodes' memory is
  // reused by the build.
  for (TDBCategoryData* entry : entries) entry->node = nullptr;
  for (int i = 0; i < GetViewCount(); ++i) GetView(i)->ClearNodes(true);
  AddEntriesToViews(entries, false);
  for (int i = 0; i < GetViewCount(); ++i) NumberAndLevel(GetView(i));
}

// The result speaks for the main view only; removal from other views alone gives false. A second
// call for the same id finds no parent and removes nothing.
bool TDBManager::DetachFromViews(EntryId id) {
  if (id < 0) return false;
  const TDBCategoryData* entry = GetEntry(id);
  if (entry == nullptr) return false;
  bool main = false;
  for (int i = 0; i < GetViewCount(); ++i) {
    TDBNode* node = GetNode(entry, i);
    if (node == nullptr || node->parent == nullptr) continue;
    RemoveNode(node->parent, node);
    node->parent = nullptr;
    GetView(i)->NoteDetached(node);
    if (i == 0) main = true;
  }
  return main;
}

// The caller frees out with delete[]. The view's root is not part of the path.
int TDBManager::GetNodePath(EntryId id, TDBNode**& out) {
  out = nullptr;
  const TDBCategoryData* entry = GetEntry(id);
  TDBNode* node = entry != nullptr ? entry->node : nullptr;
  if (node == nullptr) return 0;
  const TDBNode* root = &GetView(0)->root;
  int depth = 0;
  for (TDBNode* up = node; up != nullptr && up != root; up = up->parent) ++depth;
  out = new TDBNode*[static_cast<size_t>(depth)];
  int index = depth;
  // Filled from the back because the walk goes upward: at depth 3, out[2] is the node itself and
  // out[0] its topmost ancestor below the root.
  for (TDBNode* up = node; up != nullptr && up != root; up = up->parent) out[--index] = up;
  return depth;
}

EntryId TDBManager::StepEntry(EntryId id, int steps, bool wrap, bool treeOrder) {
  const TDBCategoryData* entry = GetEntry(id);
  if (entry == nullptr) return -1;
  if (steps == 0) return id;
  TDBNode* node = GetNode(entry, 0);
  // Widened before the negation, since the negative of the smallest int does not fit an int.
  const int64_t count = steps < 0 ? -int64_t{steps} : steps;
  for (int64_t i = 0; i < count && node != nullptr; ++i) {
    node = steps > 0 ? TDBNode::GetNext(node, treeOrder, wrap)
                     : TDBNode::GetPrevious(node, treeOrder, wrap);
  }
  return node != nullptr ? node->entryId : -1;
}

// Views of a database: trees of nodes, one node per tree entry, under a
// root node of entry id -2. View 0 is the main view; every tree entry points
// to its node there. Every walk here is iterative, so a tree as deep as it
// is long costs no stack. Caller's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vorlan/engine/items.h"
#include "vorlan/engine/seams.h"

class TDBManager;
class TDBNodeManagerItem;

// The three sequence counters of numbering: read and advanced.
struct TDBNumberCounters {
  int32_t record = -1;
  int32_t category = -1;
  int32_t overall = -1;
};

class TDBNode {
 public:
  TDBNode() = default;
  TDBNode(const TDBNode&) = delete;
  // Copies entry id, category id, parent, level, the sequence numbers,
  // expanded, view, sibling links and the category flag; the children
  // vector (which must exist) receives the source's child pointers.
  TDBNode& operator=(const TDBNode& source);

  std::unique_ptr<std::vector<TDBNode*>> children;  // slots; null until needed
  TDBNode* parent = nullptr;
  TDBNode* nextSibling = nullptr;
  TDBNode* previousSibling = nullptr;
  TDBNodeManagerItem* view = nullptr;
  EntryId entryId = kEntryNone;
  int32_t categoryId = -1;  // own category, the record's category, or -1
  uint8_t isCategory = 0;
  uint8_t expanded = 0;
  int32_t level = -1;
  int32_t recordNumber = -1;
  int32_t categoryNumber = -1;
  int32_t overallNumber = -1;
  uint8_t removed = 0;

  // Places child at slot position (-1 appends; an occupied slot shifts the
  // rest right; a position past the end pads with empty slots, unless the
  // view would then hold more empty slots than the database has entries:
  // then it appends). The slot used, or -1 when refused (null child, the
  // node itself, a record node). With update, levels and numbering follow.
  int InsertChild(TDBNode* child, int position, bool update);
  // Links the child at slot position with its nearest non-empty neighbours.
  void LinkSiblings(TDBNode* child, int position);
  // Renumbers after this node was inserted, from the top-level subtree in
  // front of its top-level ancestor; true when that shortcut does not apply
  // (the caller numbers the whole tree).
  bool RenumberFrom(bool lastSlotHint);
  // Numbers the subtree below this node in pre-order; stops below nodes
  // that are not expanded unless the view's kind is 2. Children with the
  // removed flag leave the children vector.
  void Number(TDBNumberCounters& counters);
  // Levels below this node; returns the number of its child slots.
  int UpdateLevels();
  int CountVisibleChildren(bool respectCollapsed) const;
  int GetChildCount() const;
  TDBNode* GetFirstChild() const;
  TDBNode* GetLastChild() const;
  TDBNode* FindChild(EntryId entry, int* position) const;
  // The first non-empty child at a slot at or after position + |offset|.
  TDBNode* GetChildFrom(int position, int offset) const;
  TDBNode* GetRoot();
  // The ancestor (or this node) whose parent is the root; null for a root.
  TDBNode* GetTopLevelAncestor();
  // Takes the last child again and again; with expandedOnly it does not
  // enter collapsed nodes.
  TDBNode* GetLastDescendant(bool expandedOnly);
  // Sets the sibling links of every child from the slots.
  void RelinkChildren();

  static TDBNode* GetNext(TDBNode* node, bool treeOrder, bool wrap);
  static TDBNode* GetPrevious(TDBNode* node, bool treeOrder, bool wrap);
};

// Number a whole tree from its root with fresh counters.
void NumberTree(TDBNode* root);

// One view.
class TDBNodeManagerItem {
 public:
  TDBNodeManagerItem(TDBManager& database, const std::string& name, int kind);
  TDBNodeManagerItem(const TDBNodeManagerItem&) = delete;
  TDBNodeManagerItem& operator=(const TDBNodeManagerItem&) = delete;

  int32_t rootId = -2;
  std::string name;
  int32_t kind = 3;
  TDBNode root;
  TDBManager& database;
  // Empty child slots in the view (bounded by the database's entry count).
  int64_t emptySlots = 0;

  // Builds nodes for the entries in passes (an entry whose parent category
  // is still waiting in the list waits too) and empties the list. A pass
  // that places nothing puts the first waiting entry under the root, so
  // category parents that form a cycle still end.
  void InsertEntries(std::vector<TDBCategoryData*>& entries, bool update, int viewIndex);
  // The view's node of a category id, or null.
  TDBNode* FindCategoryNode(int32_t categoryId) const;
  void AddCategoryNode(TDBNode* node);
  // Detaches the root's children, empties the index and deletes the nodes.
  // With keepStorage the nodes' memory stays for the next build (a rebuild).
  void ClearNodes(bool keepStorage = false);
  int GetNodeCount() const { return static_cast<int>(used_); }
  // Nodes taken out of the tree (by entry id), so that putting an entry
  // back finds its node in every view, not only the main view's through
  // the entry.
  void NoteDetached(TDBNode* node) { detached_[node->entryId] = node; }
  TDBNode* TakeDetached(EntryId entry);

 private:
  static constexpr size_t kChunk = 4096;

  TDBNode* MakeNode(const TDBCategoryData& entry, const TDBNode* categoryNode);
  void PlaceNode(TDBNode* parent, TDBNode* node, TDBCategoryData& entry, bool update,
                 int viewIndex);

  // Category nodes by id: small ids in a table, others in a map.
  std::vector<TDBNode*> denseIndex_;
  std::unordered_map<int32_t, TDBNode*> categoryIndex_;
  // Owns every node but the root, in chunks that a rebuild reuses.
  std::unordered_map<EntryId, TDBNode*> detached_;
  std::vector<std::unique_ptr<TDBNode[]>> chunks_;
  size_t used_ = 0;
};

// The views of a database, as the engine builds them.
class TDBNodeViewSet : public TDBViewSet {
 public:
  explicit TDBNodeViewSet(TDBManager& database);
  int GetViewCount() const override { return static_cast<int>(views_.size()); }
  void ClearNodes() override;
  void CollectAllEntries(std::vector<TDBCategoryData*>& out) override;
  bool IsMainRootExpanded() const override { return views_[0]->root.expanded != 0; }
  void SetRootsExpanded(bool expanded) override;
  TDBNodeManagerItem* GetView(int index) override;
  int AppendView(std::unique_ptr<TDBNodeManagerItem> view) override;
  // After a load: the entries into every view (AddEntriesToViews, no
  // updates), then RefreshViews.
  void InsertLoadedEntries(const std::vector<TDBCategoryData*>& entries) override;
  void Refresh() override;
  bool HasMainViewNode(int32_t categoryId) const override;
  int32_t FirstRootChild() const override;

 private:
  TDBManager& database_;
  std::vector<std::unique_ptr<TDBNodeManagerItem>> views_;
};

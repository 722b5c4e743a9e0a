// Tree walks on one fixture: next and previous, collecting, reporting the
// tree to a host, searching by value, moves; and a chain of nested
// categories as deep as it is long.
#include <algorithm>
#include <deque>

#include "tree_fixture.h"

namespace {

// A(a1, S(s1)), r, B collapsed (b1); root expanded.
class TreeWalksTest : public TreeFixture {
 protected:
  // MoveEntryTable calls this once more for each row after clearing the database, so it has to
  // build the same tree from scratch and set all seven entry pointers anew.
  void SetUp() override {
    TDBFieldInfo field;
    field.name = "Ort";
    db.InsertField(field, -1);
    // Numbers are given below expanded nodes, so a collapsed root would leave the sequences
    // expected in the reporting test at -1.
    db.GetView(0)->root.expanded = 1;
    A = Category("A");
    a1 = Record("a1", A->categoryId);
    S = Category("S", A->categoryId);
    s1 = Record("s1", S->categoryId);
    r = Record("r");
    // The last argument, 0, leaves B collapsed. This is what makes b1 differ from the other
    // records in the collecting, numbering and last-descendant tests.
    B = Category("B", -2, -1, 0);
    b1 = Record("b1", B->categoryId);
    Insert({A, a1, S, s1, r, B, b1});
    // The view is created after the insertion and takes over the existing entries, so tests can
    // compare Tree(1) with Tree(0).
    db.CreateView("Zweite", 3);
    db.GetView(1)->root.expanded = 1;
  }
  TDBCategoryData* Entry(TDBNode* node) { return node ? db.GetEntry(node->entryId) : nullptr; }
  // A null node reads as "-", so the step table can write "no such node" as text.
  std::string Name(TDBNode* node) { return node ? db.GetEntryText(node->entryId, false) : "-"; }

 public:
  // The pointers change with each SetUp, so a table that outlives one run must hold pointers to
  // these members, not their values.
  TDBCategoryData *A, *a1, *S, *s1, *r, *B, *b1;
};

// In tree order the walk goes through children, collapsed ones included: B is followed by b1, and
// r is preceded by s1, the last descendant of its previous sibling. Without tree order, next stays
// among siblings (S has none after it), while previous falls back to the parent: a1 gives A, but A
// gives nothing, since its parent is the root.
TEST_F(TreeWalksTest, NextAndPrevious) {
  EXPECT_EQ(Tree(), "A(a1,S(s1)),r,B(b1)");
  struct Step {
    TDBCategoryData* from;
    bool next, treeOrder, wrap;
    const char* to;
  };
  // Wrapping depends on direction and order. Forward from b1 in tree order it reaches A, and
  // backward from A it reaches B, not b1, because B is collapsed. Among siblings, S wraps forward
  // to a1 and so stays within A.
  const std::vector<Step> steps = {
      {A, true, true, false, "a1"},   {a1, true, true, false, "S"},  {s1, true, true, false, "r"},
      {B, true, true, false, "b1"},   {b1, true, true, false, "-"},  {b1, true, true, true, "A"},
      {a1, false, true, false, "A"},  {A, false, true, false, "-"},  {A, false, true, true, "B"},
      {r, false, true, false, "s1"},  {b1, false, true, false, "B"}, {S, false, true, false, "a1"},
      {a1, true, false, false, "S"},  {S, true, false, false, "-"},  {S, true, false, true, "a1"},
      {a1, false, false, false, "A"}, {A, false, false, false, "-"}, {A, false, false, true, "B"},
  };
  for (const Step& s : steps) {
    TDBNode* node = Node(s.from);
    TDBNode* reached = s.next ? TDBNode::GetNext(node, s.treeOrder, s.wrap)
                              : TDBNode::GetPrevious(node, s.treeOrder, s.wrap);
    EXPECT_EQ(Name(reached), s.to) << Name(node) << (s.next ? " next" : " previous") << " tree "
                                   << s.treeOrder << " wrap " << s.wrap;
  }
  EXPECT_EQ(Name(Node(A)->GetLastDescendant(false)), "s1");
  // With true the descent stops at a collapsed node, so B is its own last descendant; with false
  // it goes on to b1.
  EXPECT_EQ(Name(Node(B)->GetLastDescendant(true)), "B");
  EXPECT_EQ(Name(Node(B)->GetLastDescendant(false)), "b1");
}

// Kind 1 takes categories, 2 records and 3 both. Stopping at collapsed nodes hides b1 for kind 3
// but not for kind 2: from the root, kind 2 still gives a1,s1,r,b1, while kind 3 ends at B.
TEST_F(TreeWalksTest, CollectEntries) {
  TDBNode* root = &db.GetView(0)->root;
  struct Case {
    TDBNode* start;
    int kind;
    bool recursive, stopAtCollapsed, includeStart;
    const char* names;
  };
  const std::vector<Case> cases = {
      {Node(A), 3, true, false, true, "A,a1,S,s1"},
      {Node(A), 1, true, false, false, "S"},
      {Node(A), 2, false, false, false, "a1"},
      {Node(B), 2, true, true, false, "b1"},
      {Node(B), 3, true, true, false, ""},
      {Node(B), 3, true, false, true, "B,b1"},
      {root, 2, true, true, false, "a1,s1,r,b1"},
      {root, 1, true, true, false, "A,S,B"},
      {root, 3, true, true, false, "A,a1,S,s1,r,B"},
      {root, 3, true, false, true, "A,a1,S,s1,r,B,b1"},
      {root, 3, false, false, false, "A,r,B"},
  };
  for (const Case& c : cases) {
    std::vector<TDBCategoryData*> out;
    db.CollectEntries(c.start, out, c.kind, c.recursive, c.stopAtCollapsed, nullptr,
                      c.includeStart);
    EXPECT_EQ(Names(out), c.names) << Name(c.start) << " kind " << c.kind;
  }
  // The record's own flag is cleared so that the flag on the entry alone decides. CollectEntries
  // then leaves s1 out, while CollectAllEntries still returns it.
  db.GetRecord(s1->recordId)->temporary = 0;
  s1->temporary = 1;
  std::vector<TDBCategoryData*> out;
  db.CollectEntries(Node(A), out, 2, true, false, nullptr, false);
  EXPECT_EQ(Names(out), "a1");
  out.clear();
  db.CollectAllEntries(out);
  EXPECT_EQ(Names(out), "A,a1,S,s1,r,B,b1");
}

// The host's items are pointers to its own records.
struct HostItem {
  const HostItem* parent;
  EntryId entry;
  int level;
  int sequence;
};
// A deque keeps the addresses of its elements when more are pushed at the end. Report hands out
// such addresses as items, so a vector, which moves its elements when it grows, would leave the
// parent pointers dangling.
struct Host {
  std::deque<HostItem> items;
};

// The returned value comes back as parentItem for the entries reported below this one. That is how
// the host links its own records without knowing the nodes.
intptr_t Report(intptr_t parentItem, EntryId entry, int level, int sequence, intptr_t userData) {
  Host* host = reinterpret_cast<Host*>(userData);
  host->items.push_back({reinterpret_cast<const HostItem*>(parentItem), entry, level, sequence});
  return reinterpret_cast<intptr_t>(&host->items.back());
}

TEST_F(TreeWalksTest, BuildCategoryTreeHandsTheHostsValuesThrough) {
  // Its address is the start value given to BuildCategoryTree, so an item whose parent is &top was
  // reported directly under the start.
  const HostItem top{nullptr, -2, -1, -1};
  struct Case {
    int kind;
    const char* names;
    const char* parents;  // the entry whose item is each one's parent, "top" for the start
    const char* sequences;
  };
  // With kind 2 no category is reported, so the start value passes down unchanged and all four
  // records have "top" as parent. b1 is reported there, but with sequence -1, since it lies below
  // the collapsed B; kind 3 leaves it out.
  const std::vector<Case> cases = {
      {3, "A,a1,S,s1,r,B", "top,A,A,S,top,top", "0,1,2,3,4,5"},
      {1, "A,S,B", "top,A,top", "0,1,2"},
      {2, "a1,s1,r,b1", "top,top,top,top", "0,1,2,-1"},
  };
  for (const Case& c : cases) {
    Host host;
    db.BuildCategoryTree(&db.GetView(0)->root, reinterpret_cast<intptr_t>(&top), Report,
                         reinterpret_cast<intptr_t>(&host), c.kind);
    std::string names, parents, sequences;
    for (const HostItem& item : host.items) {
      auto add = [](std::string& text, const std::string& part) {
        if (!text.empty()) text += ",";
        text += part;
      };
      add(names, db.GetEntryText(item.entry, false));
      add(parents, item.parent == &top ? "top" : db.GetEntryText(item.parent->entry, false));
      add(sequences, std::to_string(item.sequence));
      EXPECT_EQ(item.level, Node(db.GetEntry(item.entry))->level);
    }
    EXPECT_EQ(names, c.names) << c.kind;
    EXPECT_EQ(parents, c.parents) << c.kind;
    EXPECT_EQ(sequences, c.sequences) << c.kind;
  }
}

TEST_F(TreeWalksTest, FindEntriesByValueComparesCaseSensitively) {
  // SetValue takes the field's value position, while the search takes the field's index, here 0.
  const int position = db.GetField(0)->valuePosition;
  db.GetRecord(s1->recordId)->SetValue(position, "Bonn");
  db.GetRecord(b1->recordId)->SetValue(position, "Bonn");
  EXPECT_EQ(db.FindEntriesByValue(0, "Bonn", false, false, -1), s1->entryId);
  // With the third argument true the search goes on after the given entry: s1 was the first match,
  // so b1 is next, although its category is collapsed.
  EXPECT_EQ(db.FindEntriesByValue(0, "Bonn", true, false, s1->entryId), b1->entryId);
  EXPECT_EQ(db.FindEntriesByValue(0, "bonn", false, false, -1), -1);
  // The results for bad input differ from "not found" (-1): a field index that does not exist
  // gives -2, a null value -3.
  EXPECT_EQ(db.FindEntriesByValue(5, "Bonn", false, false, -1), -2);
  EXPECT_EQ(db.FindEntriesByValue(0, nullptr, false, false, -1), -3);
}

TEST_F(TreeWalksTest, GetNodeInOtherViewsFindsTopLevelAndOrphanRecords) {
  // Category 4711 does not exist, so the record is placed under the root while its entry still
  // names that category. A lookup that went by the entry's category alone would miss it.
  TDBCategoryData* lost = Record("lost", 4711);
  std::vector<TDBCategoryData*> one{lost};
  db.AddEntriesToViews(one, true);
  for (TDBCategoryData* entry : {A, a1, r, b1, lost}) {
    TDBNode* node = Node(entry, 1);
    // Stops the test before the node is dereferenced below.
    ASSERT_NE(node, nullptr) << db.GetEntryText(entry, false);
    EXPECT_EQ(node->entryId, entry->entryId);
    EXPECT_EQ(node->view, db.GetView(1));
  }
  EXPECT_EQ(Node(db.GetEntry(kEntryRoot), 1), &db.GetView(1)->root);
}

// Mode 1 moves into the target, or to the top level when there is none; mode 2 moves to the slot
// just before the target. The result is 1 for a move that is allowed, -2 for a record as the
// container, and -3 for a target that is the entry itself or lies below it.
struct MoveCase {
  const char* name;
  int mode;
  bool checkOnly;
  int result;
  const char* tree;
};

TEST_F(TreeWalksTest, MoveEntryTable) {
  struct Move {
    MoveCase c;
    // Pointers to members, because the entries are made again for each row; plain entry pointers
    // stored here would refer to the cleared ones.
    TDBCategoryData* TreeWalksTest::*entry;
    TDBCategoryData* TreeWalksTest::*target;  // null: no target
  };
  const char* unchanged = "A(a1,S(s1)),r,B(b1)";
  const std::vector<Move> moves = {
      {{"into a record", 1, false, -2, unchanged}, &TreeWalksTest::S, &TreeWalksTest::a1},
      {{"into its own sub-category", 1, false, -3, unchanged},
       &TreeWalksTest::A,
       &TreeWalksTest::S},
      {{"onto itself", 2, false, -3, unchanged}, &TreeWalksTest::A, &TreeWalksTest::A},
      {{"check only", 2, true, 1, unchanged}, &TreeWalksTest::r, &TreeWalksTest::a1},
      {{"beside a target", 2, false, 1, "A(r,a1,S(s1)),B(b1)"},
       &TreeWalksTest::r,
       &TreeWalksTest::a1},
      {{"into a category", 1, false, 1, "A(a1,S),r,B(b1,s1)"},
       &TreeWalksTest::s1,
       &TreeWalksTest::B},
      {{"to the top level", 1, false, 1, "A(a1,S(s1)),r,B,b1"}, &TreeWalksTest::b1, nullptr},
      {{"a category beside a top-level node", 2, false, 1, "S(s1),A(a1),r,B(b1)"},
       &TreeWalksTest::S,
       &TreeWalksTest::A},
  };
  for (const Move& m : moves) {
    // Each row starts from a fresh tree, so the result of one move cannot carry over into the
    // next. The first pass also drops the tree made by the framework's own SetUp call.
    TearDown();
    db.Clear(false, false);
    db.RebuildViews();
    SetUp();
    TDBCategoryData* entry = this->*m.entry;
    TDBCategoryData* target = m.target ? this->*m.target : nullptr;
    int position = -1;
    EXPECT_EQ(db.MoveEntry(Node(entry), target ? Node(target) : nullptr, m.c.mode, &position,
                           m.c.checkOnly),
              m.c.result)
        << m.c.name;
    EXPECT_EQ(Tree(), m.c.tree) << m.c.name;
    EXPECT_EQ(Tree(1), m.c.tree) << m.c.name;
    ExpectLinksConsistent();
    // A refused or merely checked move leaves the tree as it was, so there is no new position to
    // compare.
    if (m.c.result == 1 && !m.c.checkOnly) {
      EXPECT_EQ(entry->childPosition, position) << m.c.name;
      // The moved entry stays where the positions say after a rebuild.
      db.SyncPositions(&db.GetView(0)->root);
      // The rebuild makes the tree from the stored child positions, so this fails if the move
      // changed the nodes but not the positions.
      db.RebuildViews();
      EXPECT_EQ(Tree(), m.c.tree) << m.c.name << " rebuilt";
    }
  }
  EXPECT_EQ(db.MoveEntry(nullptr, nullptr, 1, nullptr, false), 0);
}

TEST_F(TreeWalksTest, MovedEntryTakesItsNewCategoryAndFollowsItsTarget) {
  // Starts as -1 and receives the slot taken. r goes to slot 0 of A, so a1 shifts from 0 to 1.
  int position = -1;
  ASSERT_EQ(db.MoveEntry(Node(r), Node(a1), 2, &position, false), 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(r->categoryId, A->categoryId);
  EXPECT_EQ(Node(r)->categoryId, A->categoryId);
  EXPECT_EQ(a1->childPosition, 1);
  ASSERT_EQ(db.MoveEntry(Node(S), nullptr, 1, &position, false), 1);
  // A category moved to the top gets parent -1, although SetUp made the top-level ones with -2;
  // both stand for the top level.
  EXPECT_EQ(db.GetCategoryInfo(S->categoryId)->parentCategoryId, -1);
  // A node that was taken out of the tree has no parent.
  db.DetachFromViews(b1->entryId);
  EXPECT_EQ(db.MoveEntry(Node(b1), Node(A), 1, nullptr, false), -5);
}

TEST_F(TreeWalksTest, FailedInsertionPutsTheNodeBackInEveryView) {
  // The target's entry lost its main-view node: the insertion fails there.
  TDBNode* target = Node(S, 1);
  S->node = nullptr;
  EXPECT_EQ(db.MoveEntry(Node(r), target, 1, nullptr, false), -7);
  // Restores the pointer cleared above by looking S up among A's children; the node itself stayed
  // in the tree.
  S->node = Node(A)->FindChild(S->entryId, nullptr);
  EXPECT_EQ(Tree(), "A(a1,S(s1)),r,B(b1)");
  EXPECT_EQ(Tree(1), "A(a1,S(s1)),r,B(b1)");
  ExpectLinksConsistent();
}

TEST(DeepTreeTest, ChainOfNestedCategoriesBuildsWalksAndSorts) {
  FakeEnvironment environment;
  TDBManager db(2);
  // Deep enough that a walk with one call frame per level would be likely to exhaust the stack.
  constexpr int kDepth = 200000;
  db.GetView(0)->root.expanded = 1;
  int32_t parent = -2;
  std::vector<TDBCategoryData*> entries;
  for (int i = 0; i < kDepth; ++i) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = i;
    category->parentCategoryId = parent;
    category->name = i % 2 ? "b" : "a";
    category->expanded = 1;
    db.RegisterCategory(category);
    entries.push_back(db.NewEntry(i, -1, true, -1, -1));
    parent = i;
  }
  TDBFieldInfo field;
  field.name = "Ort";
  db.InsertField(field, -1);
  TDBRecordData* record = db.NewRecord("unten");
  record->SetValue(0, "x");
  TDBCategoryData* bottom = db.NewEntry(parent, record->recordId, false, -1, -1);
  entries.push_back(bottom);
  db.AddEntriesToViews(entries, false);
  // The result is the number of views, here just the main one.
  EXPECT_EQ(db.RefreshViews(), 1);
  // The categories take levels 0 to kDepth - 1, so the record below the last one is at kDepth.
  // With all nodes expanded, its overall number is the same.
  EXPECT_EQ(bottom->node->level, kDepth);
  EXPECT_EQ(bottom->node->overallNumber, kDepth);
  std::vector<TDBCategoryData*> all;
  db.CollectAllEntries(all);
  EXPECT_EQ(all.size(), static_cast<size_t>(kDepth + 1));
  TDBNode** path = nullptr;
  EXPECT_EQ(db.GetNodePath(bottom->entryId, path), kDepth + 1);
  // GetNodePath allocates the array and the caller frees it.
  delete[] path;
  // One step past the last entry wraps to the topmost category, whose entry id is 0.
  EXPECT_EQ(db.StepEntry(bottom->entryId, 1, true, true), 0);
  EXPECT_EQ(db.FindEntriesByValue(0, "x", false, true, -1), bottom->entryId);
  int reported = 0;
  db.BuildCategoryTree(
      &db.GetView(0)->root, 0,
      [](intptr_t item, EntryId, int, int, intptr_t count) {
        ++*reinterpret_cast<int*>(count);
        return item;
      },
      reinterpret_cast<intptr_t>(&reported), 3);
  EXPECT_EQ(reported, kDepth + 1);
  // Moving the top into its own bottom is refused after a walk up the chain.
  EXPECT_EQ(db.MoveEntry(entries[0]->node, entries[kDepth - 1]->node, 1, nullptr, false), -3);
  TListAndSortDisplayFieldInfoData definition;
  definition.SortCategories = 1;
  definition.Columns.emplace_back();
  EXPECT_EQ(db.SortTree(definition), 1);
  EXPECT_EQ(bottom->node->level, kDepth);
  EXPECT_EQ(db.CreateView("Zweite", 3), 1);
  EXPECT_EQ(db.GetNode(bottom, 1)->level, kDepth);
  db.RebuildViews();
  EXPECT_EQ(bottom->node->level, kDepth);
}

}  // namespace

namespace {

TEST_F(TreeWalksTest, InsertIntoViewsAndQueriedCollection) {
  // r must be out of the views first; it is then put into slot 1 of A, between a1 and S.
  ASSERT_TRUE(db.DetachFromViews(r->entryId));
  EXPECT_EQ(db.InsertIntoViews(A->entryId, r->entryId, 1, true), 1);
  EXPECT_EQ(Tree(), "A(a1,r,S(s1)),B(b1)");
  EXPECT_EQ(Tree(1), "A(a1,r,S(s1)),B(b1)");
  EXPECT_EQ(Node(S)->overallNumber, 3);  // numbering followed the insertion
  EXPECT_EQ(db.InsertIntoViews(A->entryId, 4711, 0, true), -1);
  // A query decides which entries are taken (the query component's hook).
  auto saved = EngineHooks().queryMatches;
  EngineHooks().queryMatches = [](QX_QueryCache&, TDBManager& d, const TDBCategoryData& e) {
    return d.GetEntryText(&e, false)[0] == 's';
  };
  std::vector<TDBCategoryData*> out;
  // The pointer just has to be non-null for the hook to be asked; the lambda ignores it. The
  // comparison is case-sensitive, so s1 matches and S does not.
  db.CollectEntries(&db.GetView(0)->root, out, 3, true, false,
                    reinterpret_cast<QX_QueryCache*>(&out), false);
  EngineHooks().queryMatches = saved;
  EXPECT_EQ(Names(out), "s1");
}

}  // namespace

namespace {

// Every category listed before its parent: the passes would take one pass
// per level; the insertion still ends in one linear run.
TEST(DeepTreeTest, ChainListedDeepestFirstBuildsInLinearTime) {
  FakeEnvironment environment;
  TDBManager db(2);
  constexpr int kDepth = 200000;
  std::vector<TDBCategoryData*> entries;
  for (int i = 0; i < kDepth; ++i) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = i;
    category->parentCategoryId = i == 0 ? -2 : i - 1;
    category->name = "k";
    db.RegisterCategory(category);
    entries.push_back(db.NewEntry(i, -1, true, -1, -1));
  }
  std::reverse(entries.begin(), entries.end());
  TDBCategoryData* deepest = entries.front();
  db.AddEntriesToViews(entries, false);
  db.RefreshViews();
  ASSERT_NE(deepest->node, nullptr);
  EXPECT_EQ(deepest->node->level, kDepth - 1);
  // A single child of the root shows that no category was placed at the top for lack of its
  // parent.
  EXPECT_EQ(db.GetView(0)->root.GetChildCount(), 1);
}

}  // namespace

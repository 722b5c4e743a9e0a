// Views: building from entry lists, child slots, numbering, named views,
// rebuilding and detaching.
#include <array>
#include <functional>
#include <algorithm>
#include <random>
#include <map>
#include <set>

#include "tree_fixture.h"

namespace {

// Builds small and random trees through the fixture and compares the result with expected text,
// numbers and links. Entries are made first and enter the views on insertion; numbering,
// refreshing, sorting, moving and rebuilding then work on the nodes. For insertion order there is
// a plain model: PassOrder works out the order in which a list is dealt with, and inserting one by
// one in that order must give the same tree as inserting the whole list. Loops over several rounds
// call Clear first, since all rounds share one database.
class ViewsTest : public TreeFixture {};

struct InsertCase {
  const char* name;
  // Makes the entries and returns them in the order they are inserted.
  std::function<std::vector<TDBCategoryData*>(ViewsTest&)> make;
  const char* tree;
};

TEST_F(ViewsTest, InsertEntriesPlacesEveryListAsThePassesDo) {
  const std::vector<InsertCase> cases = {
      {"subcategory before its parent",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         TDBCategoryData* b = t.Category("B", a->categoryId);
         // B is listed first but waits, because its parent is still to come in the list.
         return std::vector<TDBCategoryData*>{b, a};
       },
       "A(B)"},
      {"record before its category, record of a missing category",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         TDBCategoryData* r = t.Record("r", a->categoryId);
         // No category 99 exists, so this record has nothing to wait for and goes to the top at
         // once. r waits for A, which is placed after "lost"; hence "lost,A(r)" and not
         // "A(r),lost".
         TDBCategoryData* lost = t.Record("lost", 99);
         return std::vector<TDBCategoryData*>{r, lost, a};
       },
       "lost,A(r)"},
      {"second category entry gets no node",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         // Names the same category id as a, which already has its node by then.
         TDBCategoryData* again = t.db.NewEntry(a->categoryId, -1, true, -1, -1);
         return std::vector<TDBCategoryData*>{a, again, t.Record("r", a->categoryId)};
       },
       "A(r)"},
      {"slot 3 under a parent with one child",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         // x takes slot 0 and y asks for slot 3, so slots 1 and 2 stay empty.
         return std::vector<TDBCategoryData*>{a, t.Record("x", a->categoryId),
                                              t.Record("y", a->categoryId, 3)};
       },
       "A(x,_,_,y)"},
      {"occupied slot shifts its occupant right",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         // x and y fill slots 0 and 1; z then asks for 0 and pushes both one to the right.
         return std::vector<TDBCategoryData*>{a, t.Record("x", a->categoryId, 0),
                                              t.Record("y", a->categoryId, 1),
                                              t.Record("z", a->categoryId, 0)};
       },
       "A(z,x,y)"},
      {"huge position counts as the end",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         // Taken literally, this position would need two billion slots. x lands in slot 0 and y is
         // appended after it.
         return std::vector<TDBCategoryData*>{a, t.Record("x", a->categoryId, 2000000000),
                                              t.Record("y", a->categoryId)};
       },
       "A(x,y)"},
      {"parent -1 is the top level",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A", -1);
         return std::vector<TDBCategoryData*>{t.Record("r"), a};
       },
       "r,A"},
      {"parents in a cycle: the first waiting category goes to the top",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         TDBCategoryData* b = t.Category("B", a->categoryId);
         TDBCategoryData* r = t.Record("r", b->categoryId);
         // A can be registered only before B exists, so the cycle is closed afterwards. In the
         // list r, A, B nothing can be placed; A is the first category, goes to the top, and B and
         // r then follow below it.
         t.db.GetCategoryInfo(a->categoryId)->parentCategoryId = b->categoryId;
         return std::vector<TDBCategoryData*>{r, a, b};
       },
       "A(B(r))"},
      {"a category that is its own parent",
       [](ViewsTest& t) {
         TDBCategoryData* a = t.Category("A");
         // A must not wait for itself, or neither it nor its record would be placed.
         t.db.GetCategoryInfo(a->categoryId)->parentCategoryId = a->categoryId;
         return std::vector<TDBCategoryData*>{a, t.Record("r", a->categoryId)};
       },
       "A(r)"},
  };
  for (const InsertCase& c : cases) {
    ViewsTest* t = this;
    t->db.Clear(false, false);
    std::vector<TDBCategoryData*> list = c.make(*t);
    const size_t count = list.size();
    Insert(list);
    EXPECT_EQ(Tree(), c.tree) << c.name;
    // An upper bound and not an equality: the second entry of a category is in the list but gets
    // no node.
    EXPECT_EQ(db.GetView(0)->GetNodeCount() <= static_cast<int>(count), true) << c.name;
    ExpectLinksConsistent();
  }
}

TEST_F(ViewsTest, NodesCarryCategoryIdsAndEmptySlotsAreSkippedByLinks) {
  TDBCategoryData* a = Category("A");
  TDBCategoryData* x = Record("x", a->categoryId);
  // Slot 3 leaves slots 1 and 2 empty between x and y, yet the two must be linked directly.
  TDBCategoryData* y = Record("y", a->categoryId, 3);
  TDBCategoryData* top = Record("top");
  TDBCategoryData* lost = Record("lost", 77);
  Insert({a, x, y, top, lost});
  EXPECT_EQ(Node(x)->nextSibling, Node(y));
  EXPECT_EQ(Node(y)->previousSibling, Node(x));
  EXPECT_EQ(Node(x)->categoryId, a->categoryId);
  EXPECT_EQ(Node(top)->categoryId, -1);
  // The node tells where the entry was placed, not what the entry names: category 77 is missing,
  // so the node carries -1 like any top-level one.
  EXPECT_EQ(Node(lost)->categoryId, -1);
  EXPECT_EQ(Node(top)->parent, &db.GetView(0)->root);
  EXPECT_EQ(Node(a)->level, 0);
  EXPECT_EQ(Node(y)->level, 1);
}

TEST_F(ViewsTest, NumberingGivesThePreOrderSequences) {
  // Must be set before Insert, which does the numbering; below a collapsed root the numbers would
  // stay -1.
  db.GetView(0)->root.expanded = 1;
  TDBCategoryData* a = Category("A");
  TDBCategoryData* r1 = Record("r1", a->categoryId);
  TDBCategoryData* r2 = Record("r2", a->categoryId);
  TDBCategoryData* b = Category("B");
  TDBCategoryData* r3 = Record("r3", b->categoryId);
  Insert({a, r1, r2, b, r3});
  struct Expected {
    TDBCategoryData* entry;
    int category, overall, record;
  };
  // Each node carries the running count of all three sequences, also the one it does not belong
  // to. r1 and r2 have category number 0 from A, and B has record number 1 from r2 before it. A
  // comes before any record, so its record number is -1.
  for (const Expected& e : std::vector<Expected>{
           {a, 0, 0, -1}, {r1, 0, 1, 0}, {r2, 0, 2, 1}, {b, 1, 3, 1}, {r3, 1, 4, 2}}) {
    const TDBNode* node = Node(e.entry);
    EXPECT_EQ(node->categoryNumber, e.category) << db.GetEntryText(e.entry, false);
    EXPECT_EQ(node->overallNumber, e.overall) << db.GetEntryText(e.entry, false);
    EXPECT_EQ(node->recordNumber, e.record) << db.GetEntryText(e.entry, false);
  }
  // Counts the root's direct children, A and B; the records below them do not add to it.
  EXPECT_EQ(db.GetView(0)->root.CountVisibleChildren(true), 2);
}

TEST_F(ViewsTest, CollapsedRootStopsNumberingExceptInARecordsView) {
  TDBCategoryData* a = Category("A");
  TDBCategoryData* r = Record("r", a->categoryId);
  Insert({a, r});
  // The root is left collapsed. CreateView returns the index of the view, used below to pick the
  // node in that view.
  const int categories = db.CreateView("Kategorien", 1);
  const int records = db.CreateView("Daten", 2);
  EXPECT_EQ(Node(a)->overallNumber, -1);
  EXPECT_EQ(Node(a, categories)->overallNumber, -1);
  EXPECT_EQ(Node(r, records)->recordNumber, 0);
  EXPECT_EQ(Node(a, records)->categoryNumber, 0);
  EXPECT_EQ(db.GetView(records)->root.CountVisibleChildren(true), 0);  // only a category on top
  EXPECT_EQ(db.GetView(categories)->root.CountVisibleChildren(false), 1);
}

// View 0 is the main view, so the first named one gets index 1. Finding an existing name returns
// its index and leaves its kind alone: "ANSICHT" asks for kind 1, yet view 1 keeps 3.
TEST_F(ViewsTest, CreateViewFindsNamesIgnoringCaseAndSetsTheMainKind) {
  EXPECT_EQ(db.CreateView("Ansicht", 3), 1);
  EXPECT_EQ(db.GetView(1)->root.GetChildCount(), 0);
  EXPECT_EQ(db.CreateView("ANSICHT", 1), 1);
  EXPECT_EQ(db.GetView(1)->kind, 3);
  // Single-byte characters outside ASCII, so comparing case for a to z alone would create a fourth
  // view here.
  EXPECT_EQ(db.CreateView("\xC4rger", 3), 2);  // "Ärger"
  EXPECT_EQ(db.CreateView("\xE4rger", 3), 2);  // "ärger"
  EXPECT_EQ(db.GetViewCount(), 3);
  // A null name means the main view, and here the kind is taken over.
  EXPECT_EQ(db.CreateView(nullptr, 2), 0);
  EXPECT_EQ(db.GetView(0)->kind, 2);
  EXPECT_EQ(db.CreateView("", 2), 0);
  EXPECT_EQ(db.GetViewCount(), 3);
}

// Inserting one entry at a time with update keeps the numbers that a full
// numbering gives, while the root is expanded.
TEST_F(ViewsTest, IncrementalRenumberingEqualsFullNumbering) {
  // A fixed seed, so that a failing round and step can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    db.Clear(false, false);
    // Set again in each round, after Clear.
    db.GetView(0)->root.expanded = 1;
    std::vector<TDBCategoryData*> categories;
    for (int i = 0; i < 60; ++i) {
      // The first entry is a category, so later ones have a parent to choose from; after that
      // about one in three is.
      const bool category = categories.empty() || random() % 3 == 0;
      const int32_t parent = categories.empty() || random() % 4 == 0
                                 ? -2
                                 : categories[random() % categories.size()]->categoryId;
      // A third of the entries ask for slot 0 to 3, which shifts siblings or leaves empty slots;
      // the others are appended.
      const int32_t position = random() % 3 == 0 ? static_cast<int32_t>(random() % 4) : -1;
      TDBCategoryData* entry =
          category ? Category("c", parent, position, static_cast<uint8_t>(random() % 5 != 0))
                   : Record("r", parent, position);
      if (category) categories.push_back(entry);
      std::vector<TDBCategoryData*> one{entry};
      // With true the call updates the numbers itself; Insert is not used because it would number
      // the whole tree.
      db.AddEntriesToViews(one, true);
      // Every node's numbers, then a full numbering to compare with.
      std::vector<TDBCategoryData*> all;
      db.CollectAllEntries(all);
      // The numbers are copied because NumberTree writes into the same nodes; comparing afterwards
      // without a copy would compare the nodes with themselves.
      std::vector<std::array<int, 4>> incremental;
      for (TDBCategoryData* e : all) {
        incremental.push_back({e->node->recordNumber, e->node->categoryNumber,
                               e->node->overallNumber, e->node->level});
      }
      NumberTree(&db.GetView(0)->root);
      db.GetView(0)->root.UpdateLevels();
      for (size_t k = 0; k < all.size(); ++k) {
        const TDBNode* n = all[k]->node;
        // Stops at the first difference, since later insertions build on these numbers and would
        // only repeat the error.
        ASSERT_EQ(incremental[k], (std::array<int, 4>{n->recordNumber, n->categoryNumber,
                                                      n->overallNumber, n->level}))
            << "round " << round << " step " << i << " entry " << k;
      }
    }
  }
}

TEST_F(ViewsTest, RebuildKeepsPositionsAndClearsStaleNodePointers) {
  TDBCategoryData* a = Category("A");
  TDBCategoryData* again = db.NewEntry(a->categoryId, -1, true, -1, -1);
  // x asks for slot 1 while A is still empty, so slot 0 stays free until y takes it.
  TDBCategoryData* x = Record("x", a->categoryId, 1);
  TDBCategoryData* y = Record("y", a->categoryId, 0);
  Insert({a, again, x, y});
  EXPECT_EQ(Tree(), "A(y,x)");
  again->node = Node(a);  // a stale pointer, as a host may leave it
  db.RebuildViews();
  EXPECT_EQ(again->node, nullptr);
  EXPECT_EQ(Tree(), "A(y,x)");
  // With true as first argument the view loses its nodes as well.
  db.Clear(true, false);
  EXPECT_EQ(db.GetView(0)->GetNodeCount(), 0);
  EXPECT_EQ(Tree(), "");
}

TEST_F(ViewsTest, DetachNodePathAndStepping) {
  TDBCategoryData* a = Category("A");
  TDBCategoryData* b = Category("B", a->categoryId);
  TDBCategoryData* r = Record("r", b->categoryId);
  TDBCategoryData* s = Record("s");
  Insert({a, b, r, s});
  db.CreateView("Zweite", 3);
  TDBNode** path = nullptr;
  // The path runs from the top-level node down to the entry and leaves out the root: A, B, r makes
  // 3.
  ASSERT_EQ(db.GetNodePath(r->entryId, path), 3);
  EXPECT_EQ(path[0], Node(a));
  EXPECT_EQ(path[2], Node(r));
  delete[] path;
  // An unknown entry gives 0 and resets the pointer, which still held the freed address.
  EXPECT_EQ(db.GetNodePath(4711, path), 0);
  EXPECT_EQ(path, nullptr);
  // Steps are counted in tree order: two from A pass B and reach r. The third argument allows
  // wrapping; without it, a step past the end gives -1.
  EXPECT_EQ(db.StepEntry(a->entryId, 2, false, true), r->entryId);
  EXPECT_EQ(db.StepEntry(s->entryId, -1, false, true), r->entryId);
  EXPECT_EQ(db.StepEntry(s->entryId, 1, false, true), -1);
  EXPECT_EQ(db.StepEntry(s->entryId, 1, true, true), a->entryId);
  EXPECT_EQ(db.StepEntry(4711, 0, false, true), -1);
  // Taking B out takes its whole subtree with it, so r is gone from both views too.
  EXPECT_EQ(db.DetachFromViews(b->entryId), true);
  EXPECT_EQ(Tree(), "A,s");
  EXPECT_EQ(Tree(1), "A,s");
  // A step of 0 still finds r, since the entry exists although it is in no view; the unknown id
  // above gives -1.
  EXPECT_EQ(db.StepEntry(r->entryId, 0, false, true), r->entryId);
  EXPECT_EQ(db.DetachFromViews(-1), false);
  ExpectLinksConsistent();
}

}  // namespace

namespace {

// The stored order is the main view's, whatever order another view shows.
TEST_F(ViewsTest, RefreshWritesChildPositionsFromTheMainViewOnly) {
  TDBCategoryData* a = Category("A");
  TDBCategoryData* x = Record("x", a->categoryId, 2);
  TDBCategoryData* y = Record("y", a->categoryId, 0);
  Insert({a, x, y});
  db.CreateView("Zweite", 3);
  EXPECT_EQ(Tree(), "A(y,_,x)");
  std::vector<TDBNode*>& second = *Node(a, 1)->children;
  // Puts the second view into an order that differs from the main one, so the positions written by
  // the refresh show which view they came from.
  std::swap(second.front(), second.back());
  // Swapping slots leaves the sibling links in the old order, so they have to be rebuilt from the
  // slots.
  Node(a, 1)->RelinkChildren();
  // The refresh closes the empty slot, so x moves from 2 to 1; the result is the number of views.
  EXPECT_EQ(db.RefreshViews(), 2);
  EXPECT_EQ(Tree(), "A(y,x)");
  EXPECT_EQ(y->childPosition, 0);
  EXPECT_EQ(x->childPosition, 1);
  EXPECT_EQ(db.GetView(0)->emptySlots, 0);
  ExpectLinksConsistent();
}

}  // namespace

namespace {

// Damaged trees (parents in cycles or missing, second category entries,
// huge and negative positions) build, sort, move and rebuild with every
// entry placed at most once per view and consistent links.
TEST_F(ViewsTest, DamagedTreesStayConsistentThroughEveryOperation) {
  std::mt19937 random(4242);
  for (int round = 0; round < 40; ++round) {
    db.Clear(false, false);
    const int categories = 1 + static_cast<int>(random() % 20);
    std::vector<TDBCategoryData*> entries;
    for (int i = 0; i < categories; ++i) {
      const int32_t parent = static_cast<int32_t>(random() % (categories + 3)) - 3;
      const int32_t positions[] = {-1, 0, 1, 5, 2000000000, -7};
      entries.push_back(
          Category("k", parent, positions[random() % 6], static_cast<uint8_t>(random() % 2)));
    }
    // Category() hands out consecutive ids, so first + i is the id of the i-th category. The ids
    // are taken from the entry because they need not start at 0 after Clear.
    const int first = entries.front()->categoryId;
    for (int i = 0; i < categories; ++i) {
      // Parents name any category, cycles included.
      db.GetCategoryInfo(first + i)->parentCategoryId =
          first + static_cast<int32_t>(random() % categories);
      if (random() % 4 == 0) db.GetCategoryInfo(first + i)->parentCategoryId = -2;
    }
    for (int i = 0; i < 30; ++i) {
      const int32_t category =
          random() % 5 == 0 ? 9999 : first + static_cast<int32_t>(random() % categories);
      const int32_t positions[] = {-1, 0, 3, 1000000, 2000000000};
      entries.push_back(Record("r", category, positions[random() % 5]));
    }
    // Shares the first category's id, so two entries compete for one node.
    entries.push_back(db.NewEntry(first, -1, true, -1, -1));  // a second category entry
    std::shuffle(entries.begin(), entries.end(), random);
    Insert(entries);
    db.CreateView("Zweite", static_cast<int>(1 + random() % 3));
    auto check = [&](const char* step) {
      ExpectLinksConsistent();
      for (int v = 0; v < db.GetViewCount(); ++v) {
        std::vector<std::pair<TDBNode*, size_t>> stack{{&db.GetView(v)->root, 0}};
        std::set<EntryId> seen;
        while (!stack.empty()) {
          // These are references into the stack's last element. The slot is advanced and the child
          // read before emplace_back, which may move the elements and leave both references
          // invalid.
          auto& [node, slot] = stack.back();
          if (node->children == nullptr || slot >= node->children->size()) {
            stack.pop_back();
            continue;
          }
          TDBNode* child = (*node->children)[slot++];
          if (child == nullptr) continue;
          // insert reports false for an id met before, so an entry placed twice in one view fails
          // here.
          EXPECT_TRUE(seen.insert(child->entryId).second) << step << " round " << round;
          stack.emplace_back(child, 0);
        }
        // Keeps huge positions from turning into huge child lists: the number of empty slots is
        // bounded by the number of entries.
        EXPECT_LE(db.GetView(v)->emptySlots, db.EntryIndex().Count()) << step;
      }
      std::vector<TDBCategoryData*> all;
      db.CollectAllEntries(all);
      // The index also holds the root's entry, which is not collected, hence one less. Entries
      // without a node, such as the second category entry, are still expected in the list.
      EXPECT_EQ(all.size(), static_cast<size_t>(db.EntryIndex().Count() - 1))
          << step << " " << round;
    };
    check("built");
    db.RefreshViews();
    check("refreshed");
    TListAndSortDisplayFieldInfoData definition;
    definition.SortCategories = static_cast<uint8_t>(random() % 2);
    definition.Columns.emplace_back();
    EXPECT_EQ(db.SortTree(definition), 1);
    check("sorted");
    for (int m = 0; m < 10; ++m) {
      TDBCategoryData* entry = entries[random() % entries.size()];
      TDBCategoryData* target = entries[random() % entries.size()];
      // The result is ignored because many of these moves are refused. Either node may be null: a
      // null entry moves nothing, and a null target means the top level in mode 1.
      db.MoveEntry(Node(entry), Node(target), static_cast<int>(1 + random() % 2), nullptr, false);
    }
    check("moved");
    db.RebuildViews();
    check("rebuilt");
  }
}

}  // namespace

namespace {

// The passes as they read: every pass visits the remaining list in order.
// Gives the order in which entries are dealt with; a node is made under its
// parent's node when that exists at the time, else under the root.
std::vector<TDBCategoryData*> PassOrder(TDBManager& db, std::vector<TDBCategoryData*> list) {
  // hasNode holds the category ids dealt with so far; listed counts, per id, the category entries
  // still to come. An entry waits only for something that is still listed.
  std::set<int32_t> hasNode;
  std::map<int32_t, int> listed;
  // A category entry without a registered category cannot be waited for.
  auto counts = [&](const TDBCategoryData* e) {
    return e->isCategory != 0 && db.GetCategoryInfo(e->categoryId) != nullptr;
  };
  for (const TDBCategoryData* e : list) {
    if (counts(e)) ++listed[e->categoryId];
  }
  std::vector<TDBCategoryData*> order;
  auto deal = [&](TDBCategoryData* e) {
    order.push_back(e);
    if (counts(e)) {
      --listed[e->categoryId];
      hasNode.insert(e->categoryId);
    }
  };
  while (!list.empty()) {
    std::vector<TDBCategoryData*> waiting;
    size_t placed = 0;
    for (TDBCategoryData* e : list) {
      bool waits = false;
      // Once the category has its node, a record can go into it and a further category entry has
      // nothing to wait for.
      if (hasNode.count(e->categoryId) == 0) {
        if (e->isCategory != 0) {
          const TDBCategoryInfo* c = db.GetCategoryInfo(e->categoryId);
          const int32_t parent = c != nullptr ? c->parentCategoryId : -1;
          if (parent != -1 && hasNode.count(parent) == 0) {
            // A category that is its own parent is listed under that parent's id, so it is
            // subtracted. For the sole entry of such a category others is 1 - 1 = 0, and it does
            // not wait.
            const int others = listed[parent] - (parent == e->categoryId && counts(e));
            waits = others > 0 && db.GetCategoryInfo(parent) != nullptr;
          }
        } else {
          waits = listed[e->categoryId] > 0;
        }
      }
      if (waits) {
        waiting.push_back(e);
      } else {
        ++placed;
        // Dealt with at once, not at the end of the pass, so entries further down the same list
        // already find this category. For r, A, s with both records in A, the first pass deals
        // with A and s, and the second with r.
        deal(e);
      }
    }
    // Nothing moved in this pass, so the rest waits in a cycle. Releasing one category breaks it
    // and makes the list shorter each time, which ends the loop.
    if (placed == 0 && !waiting.empty()) {
      size_t first = 0;
      while (first + 1 < waiting.size() && waiting[first]->isCategory == 0) ++first;
      deal(waiting[first]);
      waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(first));
    }
    list.swap(waiting);
  }
  return order;
}

// A damaged random tree, the same for the same seed.
std::vector<TDBCategoryData*> MakeTree(ViewsTest& t, uint32_t seed) {
  std::mt19937 random(seed);
  const int categories = 1 + static_cast<int>(random() % 40);
  std::vector<TDBCategoryData*> entries;
  for (int i = 0; i < categories; ++i) {
    const int32_t positions[] = {-1, -1, 0, 1, 3};
    entries.push_back(t.Category(("k" + std::to_string(i)).c_str(), -2, positions[random() % 5]));
  }
  const int32_t first = entries.front()->categoryId;
  for (int i = 0; i < categories; ++i) {
    const uint32_t pick = random() % 6;
    t.db.GetCategoryInfo(first + i)->parentCategoryId =
        pick == 0 ? -2 : (pick == 1 ? -1 : first + static_cast<int32_t>(random() % categories));
  }
  for (int i = 0; i < 60; ++i) {
    const int32_t category =
        random() % 6 == 0 ? 999 : first + static_cast<int32_t>(random() % categories);
    entries.push_back(t.Record(("r" + std::to_string(i)).c_str(), category,
                               random() % 4 == 0 ? static_cast<int32_t>(random() % 4) : -1));
  }
  for (int i = 0; i < 3; ++i) {
    entries.push_back(
        t.db.NewEntry(first + static_cast<int32_t>(random() % categories), -1, true, -1, -1));
  }
  std::shuffle(entries.begin(), entries.end(), random);
  return entries;
}

TEST_F(ViewsTest, InsertionGivesThePassesResultOnDamagedLists) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    db.Clear(false, false);
    std::vector<TDBCategoryData*> entries = MakeTree(*this, seed);
    // Worked out before anything is inserted; it reads the list and the registered categories, not
    // the nodes.
    const std::vector<TDBCategoryData*> order = PassOrder(db, entries);
    // The expected tree: the entries one by one in the passes' order.
    for (TDBCategoryData* entry : order) {
      std::vector<TDBCategoryData*> one{entry};
      // A list of one has nothing to wait for, so the entry goes under its category's or parent's
      // node if that exists by now, else under the root.
      db.AddEntriesToViews(one, false);
    }
    const std::string expected = Tree();
    db.RebuildViews();  // clears the nodes
    db.GetView(0)->ClearNodes();
    // The nodes are gone after ClearNodes, so the pointers to them must be reset before the same
    // entries are inserted again.
    for (TDBCategoryData* entry : entries) entry->node = nullptr;
    std::vector<TDBCategoryData*> list = entries;
    db.AddEntriesToViews(list, false);
    // The seed in the message is enough to build the failing tree again.
    ASSERT_EQ(Tree(), expected) << "seed " << seed;
  }
}

}  // namespace

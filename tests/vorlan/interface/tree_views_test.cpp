// The tree, navigation, view, sort and list-column exports called
// in-process on small trees.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/support/field_description.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/sort.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/settings/embedded_settings.h"

namespace {

using vorlan_test::Field;

// Registers itself as the host's notification callback for as long as it lives and records what
// arrives. Its own address is the user value, so it must stay where it was built. The destructor
// clears the registration, so nothing is sent to a dead object. Tests create it after building
// their tree, to keep the building out of the record.
struct TEvents {
  struct Event {
    // Plain copies of the values, so they can be read after the callback has returned and its info
    // is gone.
    int event, entry, value1, value3;
  };
  std::vector<Event> events;
  std::function<int(TNotificationInfo*)> answer;
  // Records the event before asking answer, so events that get refused, or whose handler deletes
  // an entry, are in the list too. Without an answer function the reply is 1.
  static int Callback(intptr_t user, TNotificationInfo* info) {
    auto* self = reinterpret_cast<TEvents*>(user);
    self->events.push_back({info->event, info->entry, info->value1, info->value3});
    return self->answer ? self->answer(info) : 1;
  }
  TEvents() { VORLAN_SetNotification(&TEvents::Callback, reinterpret_cast<intptr_t>(this)); }
  ~TEvents() { VORLAN_SetNotification(nullptr, 0); }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const Event& e : events) out.push_back(e.event);
    return out;
  }
};

// Takes over a list from the library: copies it, checks the 0 that follows the last id, and
// releases it. The caller must not touch ids afterwards. An empty list still needs its closing 0,
// so ids may not be null even when count is 0.
std::vector<int> TakeIds(int count, int* ids) {
  std::vector<int> out(ids, ids + count);
  EXPECT_EQ(ids[count], 0);
  VORLAN_GetCategoryDeleteChildList(ids);
  return out;
}

class TreeTest : public ::testing::Test {
 public:
  // The order of the two AddField calls fixes the indexes the tests use: Name is field 0 and Zahl
  // is field 1. Fields added by a test itself start at 2.
  void SetUp() override {
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    FieldDescription name = Field("Name");
    FieldDescription number = Field("Zahl", 1);
    ASSERT_EQ(VORLAN_AddField(db, &name, -1, 1), 1);
    ASSERT_EQ(VORLAN_AddField(db, &number, -1, 1), 1);
  }
  // Closes every open database, not just db, so a test may call SetUp repeatedly and still leave
  // none behind.
  void TearDown() override { VORLAN_CloseAllDBs(); }

  // Category A (records a1, a2, expanded) and record B; with collapsed,
  // category C holding c1 after B.
  void BuildTree(bool withCollapsed = false) {
    A = VORLAN_AddCategory(db, -1, "A");
    a1 = VORLAN_AddRecord(db, A, "a1", 0, nullptr, -1, 1, nullptr);
    a2 = VORLAN_AddRecord(db, A, "a2", 0, nullptr, -1, 1, nullptr);
    B = VORLAN_AddRecord(db, -2, "B", 0, nullptr, -1, 1, nullptr);
    ASSERT_GE(B, 0);
    const int on = 1;
    // Stepping passes over the children of a collapsed category, so the root and A are expanded
    // explicitly; the expected results of the move and seek tests depend on it.
    ASSERT_EQ(VORLAN_SetCategoryInfo(db, -2, nullptr, &on, nullptr, nullptr, 0, nullptr, 0, 0), 1);
    ASSERT_EQ(VORLAN_SetCategoryInfo(db, A, nullptr, &on, nullptr, nullptr, 0, nullptr, 0, 0), 1);
    if (withCollapsed) {
      C = VORLAN_AddCategory(db, -1, "C");
      // The last entry added, which makes it the cursor. The cursor case in ChildList expects
      // exactly this entry.
      c1 = VORLAN_AddRecord(db, C, "c1", 0, nullptr, -1, 1, nullptr);
      const int off = 0;
      ASSERT_EQ(VORLAN_SetCategoryInfo(db, C, nullptr, &off, nullptr, nullptr, 0, nullptr, 0, 0), 1);
    }
  }

  // Gives "?" when the entry cannot be read, so a bad id shows up in a Shape comparison. Names are
  // cut to 63 characters plus the terminator.
  std::string Text(int entry) {
    char text[64] = "";
    CategoryInfoBlock block{};
    block.text = text;
    block.textSize = sizeof text;
    return VORLAN_GetCategoryInfo(db, entry, &block) == 1 ? text : "?";
  }

  // A failed call gives {-99}, which keeps it apart from an entry that simply has no children.
  std::vector<int> Children(int entry, bool recursive = false) {
    int count = 0;
    int* ids = nullptr;
    if (VORLAN_GetCategoryChildList(db, entry, 0, 0, recursive, 0, &count, &ids, 3, nullptr, 0) != 1)
      return {-99};
    return TakeIds(count, ids);
  }

  // The main view as text: "A[a1 a2] B".
  std::string Shape(int parent = -2) {
    // Lists one level and recurses into each category by its id. The list is asked not to stop at
    // collapsed categories, so their children are shown as well, as in "A[a2] C[c1]" with C
    // collapsed. A category without children prints as "Alpha[]".
    std::string out;
    for (int id : Children(parent)) {
      if (!out.empty()) out += ' ';
      out += Text(id);
      int isCategory = 0;
      CategoryInfoBlock block{};
      block.isCategory = &isCategory;
      VORLAN_GetCategoryInfo(db, id, &block);
      if (isCategory) out += "[" + Shape(id) + "]";
    }
    return out;
  }

  // A top-level entry has the parent -1, although calls that take a start or target name the root
  // as -2. The result -99 means the entry could not be read.
  int ParentOf(int entry) {
    int parent = -99;
    CategoryInfoBlock block{};
    block.parent = &parent;
    VORLAN_GetCategoryInfo(db, entry, &block);
    return parent;
  }

  // Start -4 stands for the cursor. Zero steps with the peek argument set read it without moving
  // it or sending a notification, so this may be called in the middle of an event check.
  int Cursor() { return VORLAN_Seek(db, -4, 0, 0, 0, 1, nullptr, 3, 0); }

  // The engine object behind the handle, for state such as the modified mark that the tests read
  // or reset directly.
  TDBManager& Database() { return *DatabasePool().Find(db); }

  VORLAN_DB db = nullptr;
  // Entries BuildTree has not added stay at -1; C and c1 do so unless it is asked for the
  // collapsed category.
  int A = -1, a1 = -1, a2 = -1, B = -1, C = -1, c1 = -1;
};

TEST_F(TreeTest, MoveChild) {
  struct Case {
    const char* name;
    // Functions rather than ids, because each round builds a new tree and the ids are known only
    // after BuildTree has run.
    std::function<int(TreeTest&)> entry, target;
    // Which entries count as steps: 1 categories, 2 records, 3 both.
    int kind;
    int result;
    const char* shape;
  };
  auto id = [](int TreeTest::*member) { return [member](TreeTest& t) { return t.*member; }; };
  auto fixed = [](int value) { return [value](TreeTest&) { return value; }; };
  // Target -8 is a step up and -7 a step down in tree order, wrapping at the ends. Up from B the
  // entry before is a2, so B lands before it inside A. Down from a1 the next is its sibling a2, so
  // a1 lands after it; down from a2 the next is B, one level out, so a2 lands before it. Up from
  // a1 the entry before is A itself, so a1 leaves the category.
  const std::vector<Case> cases = {
      {"B up into A before a2", id(&TreeTest::B), fixed(-8), 3, 1, "A[a1 B a2]"},
      {"a2 down out of A before B", id(&TreeTest::a2), fixed(-7), 3, 1, "A[a1] a2 B"},
      {"first entry up to the end", id(&TreeTest::A), fixed(-8), 3, 1, "B A[a1 a2]"},
      {"last top-level entry down to the start", id(&TreeTest::B), fixed(-7), 3, 1, "B A[a1 a2]"},
      {"a1 down past a2", id(&TreeTest::a1), fixed(-7), 3, 1, "A[a2 a1] B"},
      {"first child up before its category", id(&TreeTest::a1), fixed(-8), 3, 1, "a1 A[a2] B"},
      {"a2 up over a record", id(&TreeTest::a2), fixed(-8), 2, 1, "A[a2 a1] B"},
      {"onto a category: its first child", id(&TreeTest::a2), id(&TreeTest::A), 3, 1, "A[a2 a1] B"},
      {"onto a record: before it", id(&TreeTest::a1), id(&TreeTest::B), 3, 1, "A[a2] a1 B"},
      {"onto the root: first at the top", id(&TreeTest::a2), fixed(-2), 3, 1, "a2 A[a1] B"},
      {"into its own subtree", id(&TreeTest::A), id(&TreeTest::a1), 3, 0, "A[a1 a2] B"},
      {"onto itself", id(&TreeTest::B), id(&TreeTest::B), 3, 0, "A[a1 a2] B"},
      {"the only category up by categories", id(&TreeTest::A), fixed(-8), 1, 0, "A[a1 a2] B"},
  };
  for (const Case& c : cases) {
    // The fixture has already opened a database before the loop; this opens another and replaces
    // db. The first TearDown in the loop closes both.
    SetUp();
    BuildTree();
    ASSERT_EQ(Shape(), "A[a1 a2] B");
    const int entry = c.entry(*this);
    TEvents events;
    EXPECT_EQ(VORLAN_MoveChild(db, entry, c.target(*this), c.kind), c.result) << c.name;
    // A move that is refused for its place returns 0 without an error code, so the code is 0 in
    // both outcomes.
    EXPECT_EQ(VORLAN_GetLastError(), 0) << c.name;
    EXPECT_EQ(Shape(), c.shape) << c.name;
    if (c.result == 1) {
      // A successful move sends exactly two notifications for the moved entry, 9 and then 2, and
      // makes it the cursor. A refused one sends none.
      ASSERT_EQ(events.events.size(), 2u) << c.name;
      EXPECT_EQ(events.events[0].event, 9);
      EXPECT_EQ(events.events[1].event, 2);
      for (const auto& e : events.events) {
        EXPECT_EQ(e.entry, entry);
        EXPECT_EQ(e.value1, -10);
        EXPECT_EQ(e.value3, 0);
      }
      EXPECT_EQ(Cursor(), entry);
    } else {
      EXPECT_TRUE(events.events.empty()) << c.name;
    }
    TearDown();
  }
}

TEST_F(TreeTest, MovedEntriesTakeTheirNewParent) {
  BuildTree();
  ASSERT_EQ(VORLAN_MoveChild(db, B, -8, 3), 1);
  EXPECT_EQ(ParentOf(B), A);
  EXPECT_EQ(VORLAN_IsChildOf(db, A, B), 1);
  ASSERT_EQ(VORLAN_MoveChild(db, a1, -2, 3), 1);
  // The target was the root, -2, but the parent reads back as -1.
  EXPECT_EQ(ParentOf(a1), -1);
  // An unknown entry and an unknown target both fail with code 5, unlike the refused moves above
  // that leave the code at 0.
  EXPECT_EQ(VORLAN_MoveChild(db, 9999, A, 3), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  EXPECT_EQ(VORLAN_MoveChild(db, B, 9999, 3), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
}

TEST_F(TreeTest, MoveStepsEndWhereNoEntryOfTheKindComesRound) {
  // A collapsed category C with s: stepping back from C finds C again and
  // again, never a record outside its own subtree.
  C = VORLAN_AddCategory(db, -1, "C");
  const int s = VORLAN_AddRecord(db, C, "s", 0, nullptr, -1, 1, nullptr);
  const int on = 1, off = 0;
  ASSERT_EQ(VORLAN_SetCategoryInfo(db, -2, nullptr, &on, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  ASSERT_EQ(VORLAN_SetCategoryInfo(db, C, nullptr, &off, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  // The same dead end is reported in two ways: the move returns 0 and leaves code 0, while Seek
  // returns -1 with code 5. Both have to end although wrapping is allowed and s is the only
  // record.
  EXPECT_EQ(VORLAN_MoveChild(db, s, -8, 2), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_EQ(VORLAN_Seek(db, s, -1, 1, 1, 0, nullptr, 2, 0), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  EXPECT_EQ(VORLAN_Seek(db, s, -1, 1, 1, 1, nullptr, 2, 0), -1);
}

TEST_F(TreeTest, ChildList) {
  BuildTree(true);
  // View indexes start at 1 for created views, with 0 for the main view. This one is made with
  // kind 1, so the case that passes kind -1 takes the kind from the view and lists only the
  // categories A and C.
  const int view = VORLAN_CreateView(db, "Kategorien", 1);
  ASSERT_EQ(view, 1);
  struct Case {
    const char* name;
    // In the order of the export's arguments, apart from count, ids and query. With stop set, a
    // collapsed category is listed but not entered; include adds the start entry, first in tree
    // order and last in reverse, as in {a2, a1, A}.
    int entry, view, reverse, recursive, stop, kind, include;
    std::vector<int> ids;
  };
  const std::vector<Case> cases = {
      {"A reverse recursive", A, 0, 1, 1, 0, 3, 0, {a2, a1}},
      {"with the start", A, 0, 1, 1, 0, 3, 1, {a2, a1, A}},
      {"start first in tree order", A, 0, 0, 0, 0, 3, 1, {A, a1, a2}},
      {"the whole tree", -2, 0, 0, 1, 0, 3, 0, {A, a1, a2, B, C, c1}},
      {"top level", -2, 0, 0, 0, 0, 3, 0, {A, B, C}},
      {"categories", -2, 0, 0, 1, 0, 1, 0, {A, C}},
      {"records", -2, 0, 0, 1, 0, 2, 0, {a1, a2, B, c1}},
      {"stop at collapsed", -2, 0, 0, 1, 1, 3, 0, {A, a1, a2, B, C}},
      {"collapsed start", C, 0, 0, 1, 1, 3, 0, {}},
      {"the view's kind", -2, view, 0, 1, 0, -1, 0, {A, C}},
      {"the cursor", -4, 0, 0, 0, 0, 3, 1, {c1}},
  };
  for (const Case& c : cases) {
    int count = -1;
    int* ids = nullptr;
    ASSERT_EQ(VORLAN_GetCategoryChildList(db, c.entry, c.view, c.reverse, c.recursive, c.stop,
                                          &count, &ids, c.kind, nullptr, c.include),
              1)
        << c.name;
    EXPECT_EQ(VORLAN_GetLastError(), 0);
    // Also checks the closing 0 of the empty list that the collapsed start gives, and releases
    // each list before the next case.
    EXPECT_EQ(TakeIds(count, ids), c.ids) << c.name;
  }
  // Failures hand out nothing.
  int count = 77;
  // A marker, not a list: ids points at count, and both must come through the failing calls
  // unchanged. It must never be released.
  int* ids = &count;
  EXPECT_EQ(VORLAN_GetCategoryChildList(db, A, 5, 0, 1, 0, &count, &ids, 3, nullptr, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 12);
  EXPECT_EQ(VORLAN_GetCategoryChildList(db, 9999, 0, 0, 1, 0, &count, &ids, 3, nullptr, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  // A query that cannot be parsed gives code 13, whereas the unknown view above gives 12 and the
  // unknown entry 5.
  EXPECT_EQ(VORLAN_GetCategoryChildList(db, A, 0, 0, 1, 0, &count, &ids, 3, "Name = (((", 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 13);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(ids, &count);
  // Without a count only the entry is checked.
  EXPECT_EQ(VORLAN_GetCategoryChildList(db, A, 5, 0, 1, 0, nullptr, nullptr, 3, nullptr, 0), 1);
  // A null list may be released as well.
  VORLAN_GetCategoryDeleteChildList(nullptr);
}

TEST_F(TreeTest, ChildListByQuery) {
  BuildTree();
  // Put between quotes as it stands, this value would end the string early and add "or 1", which
  // holds for every entry. The third record holds just "x", so a value cut at its quote would find
  // B instead of a2.
  const char* tricky = "x\" or 1 or \"";
  ASSERT_EQ(VORLAN_SetData(db, 0, "Meier", a1, 0, nullptr, nullptr), 1);
  ASSERT_EQ(VORLAN_SetData(db, 0, tricky, a2, 0, nullptr, nullptr), 1);
  ASSERT_EQ(VORLAN_SetData(db, 0, "x", B, 0, nullptr, nullptr), 1);
  for (const auto& [value, expected] :
       std::vector<std::pair<const char*, std::vector<int>>>{{"Meier", {a1}}, {tricky, {a2}}}) {
    const char* query = VORLAN_GetInternalParseString(db, 0, value, 0);
    ASSERT_NE(query, nullptr) << value;
    // Copied at once, so that the query does not depend on how long the library keeps the returned
    // string.
    const std::string text = query;
    int count = 0;
    int* ids = nullptr;
    ASSERT_EQ(VORLAN_GetCategoryChildList(db, -2, 0, 0, 1, 0, &count, &ids, 3, text.c_str(), 0), 1)
        << text;
    EXPECT_EQ(TakeIds(count, ids), expected) << text;
  }
}

// A query that writes values calls the host back; a callback that deletes
// entries still being walked leaves them out.
TEST_F(TreeTest, ChildListByAWritingQueryWhoseCallbackDeletes) {
  BuildTree();
  TEvents events;
  events.answer = [&](TNotificationInfo* info) {
    // Event 8 reports the value the query has just written to a1. Deleting a1 here removes the
    // very entry the walk is standing on.
    if (info->event == 8 && info->entry == a1) VORLAN_DeleteRecord(db, a1, 0, 0, nullptr, 1);
    return 1;
  };
  int count = 0;
  int* ids = nullptr;
  // Writes 7 to Zahl and ends with 1, which accepts the record. Kind 2 walks a1, a2 and B; a1 is
  // gone once its own write has been reported, so {a2, B} is left.
  const char* query = "\\eval{Zahl|=|0}; zahl := 7; 1;";
  ASSERT_EQ(VORLAN_GetCategoryChildList(db, -2, 0, 0, 1, 0, &count, &ids, 2, query, 0), 1)
      << VORLAN_GetLastError();
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_EQ(TakeIds(count, ids), (std::vector<int>{a2, B}));
  // B comes after the deleted a1, so its 7 shows that the walk went on to the end.
  EXPECT_STREQ(VORLAN_GetData(db, 1, B, 1, 0), "7");
  EXPECT_EQ(Shape(), "A[a2] B");
}

// A query without end ends with code 13 and changes nothing.
TEST_F(TreeTest, ChildListByAnEndlessQueryEndsWithCode13) {
  BuildTree();
  const std::string before = Shape();
  int count = -1;
  int* ids = nullptr;
  // The loop never ends by itself; the library has to break it off. The caller sees the same code
  // as for a query that cannot be parsed, and gets no list.
  EXPECT_EQ(VORLAN_GetCategoryChildList(db, -2, 0, 0, 1, 0, &count, &ids, 2, "while 1 do 1; 1", 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 13);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(Shape(), before);
}

TEST_F(TreeTest, Seek) {
  BuildTree(true);
  struct Case {
    const char* name;
    int start, steps, wrap, kind;
    int found;
  };
  // The tree order is A, a1, a2, B, C, c1. Two steps from A pass a1 and reach a2. One step back
  // from A with wrap reaches C, since c1 lies below a collapsed category. Start -1 is outside the
  // tree: forward gives A, backward gives c1 even though C is collapsed. Zero steps return the
  // start whatever the kind, here a record with kind 1.
  const std::vector<Case> cases = {
      {"next category from a record", a1, 1, 0, 1, C},
      {"next category with wrap", c1, 1, 1, 1, A},
      {"no next category without wrap", c1, 1, 0, 1, -1},
      {"steps 0", a2, 0, 0, 1, a2},
      {"two steps", A, 2, 0, 3, a2},
      {"back from a record to a record", B, -1, 0, 2, a2},
      {"back with wrap over the collapsed category", A, -1, 1, 3, C},
      {"the first top-level entry", -1, 1, 0, 3, A},
      {"the last entry", -1, -1, 0, 3, c1},
      {"unknown start", 9999, 1, 0, 3, -1},
  };
  for (const Case& c : cases) {
    int category = -99;
    // These calls only peek, so the cases do not affect each other through the cursor.
    EXPECT_EQ(VORLAN_Seek(db, c.start, c.steps, c.wrap, 1, 1, &category, c.kind, 0), c.found)
        << c.name;
    EXPECT_EQ(VORLAN_GetLastError(), c.found == -1 ? 5 : 0) << c.name;
    if (c.found >= 0) {
      int isCategory = 0;
      CategoryInfoBlock block{};
      block.isCategory = &isCategory;
      VORLAN_GetCategoryInfo(db, c.found, &block);
      // The category of the found entry is the entry itself if it is one, otherwise its parent: a2
      // gives A, C gives C. A record at the top level would give -2, where ParentOf says -1.
      EXPECT_EQ(category, isCategory ? c.found : ParentOf(c.found) == -1 ? -2 : ParentOf(c.found))
          << c.name;
    }
  }
  // Peeking moves nothing and sends nothing.
  TEvents events;
  // Puts the cursor on A, away from c1 where building left it. The events of this move are dropped
  // so that the next check starts empty.
  VORLAN_Seek(db, A, 0, 0, 0, 0, nullptr, 3, 1);
  events.events.clear();
  EXPECT_EQ(VORLAN_Seek(db, A, 1, 0, 1, 1, nullptr, 3, 0), a1);
  EXPECT_EQ(Cursor(), A);
  EXPECT_TRUE(events.events.empty());
  // A move: 1 for the old cursor, then 2 for the new one.
  EXPECT_EQ(VORLAN_Seek(db, A, 1, 0, 1, 0, nullptr, 3, 0), a1);
  ASSERT_EQ(events.Codes(), (std::vector<int>{1, 2}));
  EXPECT_EQ(events.events[0].entry, A);
  EXPECT_EQ(events.events[1].entry, a1);
  events.events.clear();
  // With the last argument set, the cursor still moves from a1 to a2, but only event 1 is sent and
  // the 2 is left out.
  EXPECT_EQ(VORLAN_Seek(db, -4, 1, 0, 1, 0, nullptr, 3, 1), a2);
  EXPECT_EQ(events.Codes(), (std::vector<int>{1}));
  // Refused: code 8, the cursor stays.
  events.answer = [](TNotificationInfo* info) { return info->event == 1 ? 0x100 : 1; };
  EXPECT_EQ(VORLAN_Seek(db, a2, 1, 0, 1, 0, nullptr, 3, 0), a2);
  EXPECT_EQ(VORLAN_GetLastError(), 8);
  EXPECT_EQ(Cursor(), a2);
}

TEST_F(TreeTest, CategoryInfo) {
  const int k = VORLAN_AddCategory(db, -1, "Kirchensteuer");
  const int r = VORLAN_AddRecord(db, k, "r", 0, nullptr, -1, 1, nullptr);
  const int sub = VORLAN_AddCategory(db, k, "Unter");
  const int on = 1;
  ASSERT_EQ(VORLAN_SetCategoryInfo(db, k, nullptr, &on, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  char text[16];
  // Filled with x so that a missing terminator would show. A size of 4 leaves room for three
  // letters and the terminator, hence "Kir".
  std::memset(text, 'x', sizeof text);
  int isCategory = -1, expanded = -1, parent = -1, level = -1, sequence = -1, children = -1;
  // The block holds pointers to these locals, so every later call with it writes to the same
  // variables, and each check reads the latest call's results.
  CategoryInfoBlock block{0, 0, &isCategory, text, 4, &expanded, &parent, &level, &sequence, &children};
  ASSERT_EQ(VORLAN_GetCategoryInfo(db, k, &block), 1);
  EXPECT_STREQ(text, "Kir");
  EXPECT_EQ(isCategory, 1);
  EXPECT_EQ(expanded, 1);
  EXPECT_EQ(parent, -1);
  EXPECT_EQ(level, 0);
  // Counts r and sub, the direct children.
  EXPECT_EQ(children, 2);
  // Size 0 does not mean an empty buffer: the text is still written.
  block.textSize = 0;
  ASSERT_EQ(VORLAN_GetCategoryInfo(db, r, &block), 1);
  EXPECT_STREQ(text, "r");
  EXPECT_EQ(isCategory, 0);
  EXPECT_EQ(parent, k);
  EXPECT_EQ(level, 1);
  // Collapsed: no children shown when asked so.
  const int off = 0;
  ASSERT_EQ(VORLAN_SetCategoryInfo(db, k, nullptr, &off, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  block.zeroForCollapsed = 1;
  ASSERT_EQ(VORLAN_GetCategoryInfo(db, k, &block), 1);
  EXPECT_EQ(expanded, 0);
  EXPECT_EQ(children, 0);
  // A view that does not exist: what comes before the level is written.
  block.viewIndex = 7;
  // Marked with -99 to see what the failing call writes. The parent arrives as k, while the level
  // becomes 0 and not the 1 that an entry directly below k has.
  parent = level = -99;
  EXPECT_EQ(VORLAN_GetCategoryInfo(db, sub, &block), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 12);
  EXPECT_EQ(parent, k);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(VORLAN_GetCategoryInfo(db, 9999, &block), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  EXPECT_EQ(VORLAN_GetCategoryInfo(db, -4, &block), 0);  // taken as it is
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  EXPECT_EQ(VORLAN_GetItemCount(db), 2);
}

TEST_F(TreeTest, IsChildOf) {
  BuildTree();
  // The first id is the ancestor and the second the entry looked for; an entry counts as its own
  // child. A plain no returns 0 with code 0, an unknown ancestor also returns 0 but with code 5,
  // so only the code separates them.
  EXPECT_EQ(VORLAN_IsChildOf(db, A, A), 1);
  EXPECT_EQ(VORLAN_IsChildOf(db, A, a2), 1);
  EXPECT_EQ(VORLAN_IsChildOf(db, a1, A), 0);
  EXPECT_EQ(VORLAN_IsChildOf(db, A, B), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_EQ(VORLAN_IsChildOf(db, -2, a1), 1);
  EXPECT_EQ(VORLAN_IsChildOf(db, 9999, a1), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
}

TEST_F(TreeTest, SetCategoryInfo) {
  BuildTree();
  TEvents events;
  ASSERT_EQ(VORLAN_SetCategoryInfo(db, A, "Neu", nullptr, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  EXPECT_EQ(Text(A), "Neu");
  ASSERT_EQ(events.events.size(), 1u);
  // A changed text is reported as event 8 with value1 -8, while a changed expanded state sends
  // event 10.
  EXPECT_EQ(events.events[0].event, 8);
  EXPECT_EQ(events.events[0].value1, -8);
  events.events.clear();
  // Expanded state: categories and the root only.
  const int off = 0;
  ASSERT_EQ(VORLAN_SetCategoryInfo(db, A, nullptr, &off, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  EXPECT_EQ(events.Codes(), (std::vector<int>{10}));
  // Read from the engine directly, since this is the state the export is meant to change.
  EXPECT_EQ(Database().GetCategoryInfo(Database().GetEntry(A)->categoryId)->expanded, 0);
  // B is a record and has no expanded state, which gives code 10. On A the same request with the
  // unknown view 4 gives code 12.
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, B, nullptr, &off, nullptr, nullptr, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 10);
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, A, nullptr, &off, nullptr, nullptr, 0, nullptr, 0, 4), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 12);
  const int on = 1;
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, -2, nullptr, &on, nullptr, nullptr, 0, nullptr, 0, 0), 1);
  events.events.clear();
  // Moves, checked first.
  int position = 0, placed = -9;
  // The argument before the last asks for a check only. Both targets are a1, a record inside A, so
  // neither A nor B can go there, and both fail with code 19.
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, A, nullptr, nullptr, &a1, nullptr, 2, &placed, 1, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 19);
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, B, nullptr, nullptr, &a1, nullptr, 1, &placed, 1, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 19);
  // The check passes, yet the tree keeps its shape and nothing is sent. The same call with the
  // flag at 0 then makes the move.
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, B, nullptr, nullptr, &A, &position, 1, &placed, 1, 0), 1);
  EXPECT_EQ(Shape(), "Neu[a1 a2] B");
  EXPECT_TRUE(events.events.empty());
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, B, nullptr, nullptr, &A, &position, 1, &placed, 0, 0), 1);
  // The position B was given inside A: 0, before a1 and a2.
  EXPECT_EQ(placed, 0);
  EXPECT_EQ(Shape(), "Neu[B a1 a2]");
  EXPECT_EQ(events.Codes(), (std::vector<int>{9}));
  // A parent of -1 moves the entry to the top level. Without a position a2 goes behind the
  // existing entry there.
  const int none = -1;
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, a2, nullptr, nullptr, &none, nullptr, 1, nullptr, 0, 0), 1);
  EXPECT_EQ(Shape(), "Neu[B a1] a2");
  EXPECT_EQ(VORLAN_SetCategoryInfo(db, 9999, "x", nullptr, nullptr, nullptr, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
}

// The host's own items: each call appends one and returns its index.
struct THostTree {
  struct Item {
    intptr_t parent;
    int entry, level;
  };
  std::vector<Item> items;
  std::function<void(int entry)> onEntry;
  // Returns 1000 plus the item's index as the host's handle. The library passes it back as the
  // parent of the entries below, so the first item's children arrive with parent 1000.
  static intptr_t Callback(intptr_t parent, EntryId entry, int level, int, intptr_t user) {
    auto* self = reinterpret_cast<THostTree*>(user);
    self->items.push_back({parent, entry, level});
    // Called after the item is stored, so an entry that deletes itself here still counts as
    // reported.
    if (self->onEntry) self->onEntry(entry);
    return 1000 + static_cast<intptr_t>(self->items.size()) - 1;
  }
};

TEST_F(TreeTest, BuildCategoryTree) {
  BuildTree(true);
  THostTree host;
  VORLAN_HasMember(db, 9999);  // code 5, which the export leaves
  // The 7 is the host's own root item, which every top-level entry gets as its parent. Start -1
  // walks the whole tree.
  ASSERT_EQ(VORLAN_BuildCategoryTree(db, 7, &THostTree::Callback, reinterpret_cast<intptr_t>(&host),
                                     0, -1),
            1);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  ASSERT_EQ(host.items.size(), 5u);  // c1 sits below the collapsed C
  const std::vector<int> entries = {A, a1, a2, B, C};
  const std::vector<intptr_t> parents = {7, 1000, 1000, 7, 7};
  for (size_t i = 0; i < host.items.size(); ++i) {
    EXPECT_EQ(host.items[i].entry, entries[i]);
    EXPECT_EQ(host.items[i].parent, parents[i]);
  }
  EXPECT_EQ(host.items[1].level, 1);
  host.items.clear();
  ASSERT_EQ(VORLAN_BuildCategoryTree(db, 0, &THostTree::Callback, reinterpret_cast<intptr_t>(&host),
                                     0, A),
            1);
  // A start entry is not reported itself, only a1 and a2 below it.
  EXPECT_EQ(host.items.size(), 2u);
  // The user value is 0 here, so these calls have to fail before reaching the callback, which
  // would use it as an object. The results tell the cause: -3 the view, -2 the start entry, -1 the
  // database. None of them changes the code 5 set above.
  EXPECT_EQ(VORLAN_BuildCategoryTree(db, 0, &THostTree::Callback, 0, 3, -1), -3);
  EXPECT_EQ(VORLAN_BuildCategoryTree(db, 0, &THostTree::Callback, 0, 0, 9999), -2);
  EXPECT_EQ(VORLAN_BuildCategoryTree(nullptr, 0, &THostTree::Callback, 0, 0, -1), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
}

TEST_F(TreeTest, BuildCategoryTreeWithACallbackThatDeletes) {
  BuildTree(true);
  THostTree host;
  host.onEntry = [&](int entry) {
    // The first deletion removes the entry being reported, the second one that the walk has yet to
    // reach. The walk must therefore neither step on from a deleted entry nor report from a list
    // it made beforehand.
    if (entry == a1) VORLAN_DeleteRecord(db, a1, 0, 0, nullptr, 1);
    if (entry == a2) VORLAN_DeleteRecord(db, B, 0, 0, nullptr, 1);
  };
  ASSERT_EQ(VORLAN_BuildCategoryTree(db, 0, &THostTree::Callback, reinterpret_cast<intptr_t>(&host),
                                     0, -1),
            1);
  // a2 comes after the deleted a1; the deleted B is not reported.
  std::vector<int> reported;
  for (const auto& item : host.items) reported.push_back(item.entry);
  EXPECT_EQ(reported, (std::vector<int>{A, a1, a2, C}));
  EXPECT_EQ(Shape(), "A[a2] C[c1]");
}

// --- views, sorting, columns ---

class ViewsTest : public TreeTest {
 protected:
  // The database's live definitions, not a copy, so a test can change an entry in place and the
  // next export call works with it.
  TListAndSortDisplayFieldInfoMananger& Definitions() { return SettingsOf(Database())->ListAndSort; }
  // The columns of a sort definition, kind 1, in order of precedence, with " desc" after the
  // descending ones. A missing definition gives "?", which differs from one without columns.
  std::vector<std::string> Columns(const char* name) {
    std::vector<std::string> out;
    const auto* def = Definitions().EntryAtPosition(Definitions().FindEntry(name, 1));
    if (!def) return {"?"};
    for (const auto& column : def->Columns)
      out.push_back(column.FieldName + (column.Ascending ? "" : " desc"));
    return out;
  }
};

TEST_F(ViewsTest, CreateView) {
  EXPECT_EQ(VORLAN_CreateView(db, "Kategorien", 1), 1);
  // View names are compared without regard to case, so this finds the first view and returns its
  // index. The count of 2 is the main view and this one.
  EXPECT_EQ(VORLAN_CreateView(db, "KATEGORIEN", 3), 1);
  EXPECT_EQ(Database().GetViewCount(), 2);
  // Without a name the call addresses the main view: it returns 0 and sets that view's kind to 2.
  EXPECT_EQ(VORLAN_CreateView(db, nullptr, 2), 0);
  EXPECT_EQ(Database().GetView(0)->kind, 2);
  EXPECT_EQ(VORLAN_CreateView(nullptr, "x", 1), -1);
}

TEST_F(ViewsTest, SortByANumberField) {
  std::vector<int> records;
  // Compared as text, these would sort as 10, 2, 9. The expected 2, 9, 10 shows that they are
  // compared as numbers.
  for (const char* value : {"10", "9", "2"}) {
    records.push_back(VORLAN_AddRecord(db, -2, value, 0, nullptr, -1, 1, nullptr));
    ASSERT_EQ(VORLAN_SetData(db, 1, value, records.back(), 0, nullptr, nullptr), 1);
  }
  ASSERT_EQ(VORLAN_SetListSortTopInfo(db, "Nach Zahl", 1, 1, 0), 1);
  int count = 0;
  int* ids = nullptr;
  ASSERT_EQ(VORLAN_SortFlat(db, "nach zahl", &count, &ids), 1);
  EXPECT_EQ(TakeIds(count, ids), (std::vector<int>{records[2], records[1], records[0]}));
  EXPECT_EQ(Shape(), "10 9 2");  // the flat list leaves the tree
  // Sets code 5 beforehand. SortFlat reports the unknown name by -2 and leaves that code, while
  // Sort returns 0 and sets code 11.
  VORLAN_HasMember(db, 9999);
  EXPECT_EQ(VORLAN_SortFlat(db, "Unbekannt", &count, &ids), -2);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  EXPECT_EQ(VORLAN_Sort(db, "Unbekannt"), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  // In the tree, descending; the sort does not mark the database.
  ASSERT_EQ(VORLAN_SetListSortTopInfo(db, "Nach Zahl", 1, 0, 1), 1);
  // Adding records and changing the definition may have set the mark, so it is reset right before
  // the sort that must leave it alone.
  Database().modified = 0;
  TEvents events;
  ASSERT_EQ(VORLAN_Sort(db, "Nach Zahl"), 1);
  EXPECT_EQ(Shape(), "10 9 2");
  EXPECT_EQ(Database().modified, 0);
  EXPECT_TRUE(events.events.empty());
  ASSERT_EQ(VORLAN_SetListSortTopInfo(db, "Nach Zahl", 1, 1, 1), 1);
  // With NotifyControls set, the sort sends a single event 9 with value1 0 and value3 1. Without
  // it, as in the sort above, nothing is sent.
  Definitions().EntryAtPosition(Definitions().FindEntry("Nach Zahl", 1))->NotifyControls = 1;
  ASSERT_EQ(VORLAN_Sort(db, "Nach Zahl"), 1);
  EXPECT_EQ(Shape(), "2 9 10");
  ASSERT_EQ(events.events.size(), 1u);
  EXPECT_EQ(events.events[0].event, 9);
  EXPECT_EQ(events.events[0].value1, 0);
  EXPECT_EQ(events.events[0].value3, 1);
  // A definition without columns lists the records as they stand.
  Definitions().EntryAtPosition(Definitions().FindEntry("Nach Zahl", 1))->Columns.clear();
  ASSERT_EQ(VORLAN_SortFlat(db, "Nach Zahl", &count, &ids), 1);
  EXPECT_EQ(TakeIds(count, ids), (std::vector<int>{records[2], records[1], records[0]}));
}

TEST_F(ViewsTest, SortCategories) {
  const int zeta = VORLAN_AddCategory(db, -1, "Zeta");
  const int r2 = VORLAN_AddRecord(db, -2, "r2", 0, nullptr, -1, 1, nullptr);
  const int alpha = VORLAN_AddCategory(db, -1, "Alpha");
  VORLAN_AddRecord(db, -2, "r1", 0, nullptr, -1, 1, nullptr);
  VORLAN_AddCategory(db, zeta, "z2");
  VORLAN_AddCategory(db, zeta, "z1");
  ASSERT_GE(r2 + alpha, 0);
  ASSERT_EQ(Shape(), "Zeta[z2[] z1[]] r2 Alpha[] r1");
  // Records go before the categories and keep their order, r2 before r1; only the categories are
  // sorted. The third argument is 0, so z2 and z1 below Zeta stay as they are. The next call
  // passes 1 and sorts them too.
  ASSERT_EQ(VORLAN_SortCategories(db, 1, 0, 0, -2, 0, 0), 1);
  EXPECT_EQ(Shape(), "r2 r1 Alpha[] Zeta[z2[] z1[]]");
  ASSERT_EQ(VORLAN_SortCategories(db, 1, 1, 0, -2, 0, 0), 1);
  EXPECT_EQ(Shape(), "r2 r1 Alpha[] Zeta[z1[] z2[]]");
  // The dialog, answered descending for the whole database.
  ScopedModalResponder responder([](const ModalContext& context) {
    SendMessageA(GetDlgItem(context.window, 102), BM_CLICK, 0, 0);
    ProcessPendingMessages();
    SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    ProcessPendingMessages();
  });
  // The arguments ask for ascending order from zeta, but the dialog's answer counts instead: the
  // top level is sorted too, and descending.
  ASSERT_EQ(VORLAN_SortCategories(db, 1, 0, 0, zeta, 1, 0), 1);
  EXPECT_EQ(Shape(), "r2 r1 Zeta[z2[] z1[]] Alpha[]");
  EXPECT_EQ(VORLAN_SortCategories(nullptr, 1, 0, 0, -2, 0, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

TEST_F(ViewsTest, SortTopColumn) {
  FieldDescription ort = Field("Ort");
  FieldDescription plz = Field("Plz");
  ASSERT_EQ(VORLAN_AddField(db, &ort, -1, 1), 1);
  ASSERT_EQ(VORLAN_AddField(db, &plz, -1, 1), 1);
  // With the fixture's fields, Ort is field 2 and Plz field 3. Each call puts its field in front
  // and keeps the other columns behind it, so Ort and then Name gives "Name", "Ort". A field that
  // is already a column is moved, not doubled, and takes the new direction.
  ASSERT_EQ(VORLAN_SetListSortTopInfo(db, "Adressen", 2, 1, 0), 1);
  ASSERT_EQ(VORLAN_SetListSortTopInfo(db, "Adressen", 0, 1, 1), 1);
  ASSERT_EQ(Columns("Adressen"), (std::vector<std::string>{"Name", "Ort"}));
  EXPECT_EQ(VORLAN_SetListSortTopInfo(db, "Adressen", 2, 0, 1), 1);
  EXPECT_EQ(Columns("Adressen"), (std::vector<std::string>{"Ort desc", "Name"}));
  EXPECT_EQ(VORLAN_SetListSortTopInfo(db, "adressen", 3, 1, 1), 1);
  EXPECT_EQ(Columns("Adressen"), (std::vector<std::string>{"Plz", "Ort desc", "Name"}));
  int field = -9, ascending = -9;
  ASSERT_EQ(VORLAN_GetListSortTopInfo(db, "Adressen", &field, &ascending), 1);
  EXPECT_EQ(field, 3);
  EXPECT_EQ(ascending, 1);
  // A name with trailing blanks is kept without them, and found again.
  EXPECT_EQ(VORLAN_SetListSortTopInfo(db, "Liste  ", 0, 1, 0), 1);
  ASSERT_GE(Definitions().FindEntry("Liste", 1), 0);
  EXPECT_EQ(Definitions().EntryAtPosition(Definitions().FindEntry("Liste", 1))->Name, "Liste");
  EXPECT_EQ(Columns("Liste"), (std::vector<std::string>{"Name"}));
  EXPECT_EQ(VORLAN_SetListSortTopInfo(db, "Liste", 2, 1, 1), 1);
  EXPECT_EQ(VORLAN_SetListSortTopInfo(db, "Liste  ", 0, 0, 0), 1);
  EXPECT_EQ(Columns("Liste"), (std::vector<std::string>{"Name desc", "Ort"}));
  // Adressen and Liste. The refused calls below must not leave a half-made definition, so the
  // count is checked again after them.
  EXPECT_EQ(Definitions().CountOfKind(1), 2);
  struct Case {
    const char* name;
    int field, mustExist, result;
  };
  // A blank or null name gives -2, and so does an unknown name that must exist. A field outside
  // the table gives -3 even when a new definition would be allowed.
  for (const Case& c : std::vector<Case>{{"   ", 0, 0, -2},
                                         {nullptr, 0, 0, -2},
                                         {"Neu", 0, 1, -2},
                                         {"Neu", 9, 0, -3},
                                         {"Neu", -1, 0, -3}}) {
    EXPECT_EQ(VORLAN_SetListSortTopInfo(db, c.name, c.field, 1, c.mustExist), c.result);
  }
  EXPECT_EQ(VORLAN_SetListSortTopInfo(nullptr, "Neu", 0, 1, 0), -1);
  EXPECT_EQ(Definitions().CountOfKind(1), 2);
  // Without columns: the values of a new column.
  TListAndSortDisplayFieldInfoData empty;
  empty.Name = "Leer";
  empty.Kind = 1;
  Definitions().AppendEntry(empty);
  ASSERT_EQ(VORLAN_GetListSortTopInfo(db, "Leer", &field, &ascending), 1);
  EXPECT_EQ(field, -1);
  EXPECT_EQ(ascending, 1);
  EXPECT_EQ(VORLAN_GetListSortTopInfo(db, "Fehlt", &field, &ascending), -2);
  EXPECT_EQ(VORLAN_GetListSortTopInfo(db, nullptr, &field, &ascending), -2);
}

TEST_F(ViewsTest, ListColumns) {
  FieldDescription yes = Field("Ja", 2);
  FieldDescription date = Field("Datum", 5);
  FieldDescription locked = Field("Fest");
  locked.readOnly = 1;
  locked.caption = "Gesperrt";
  for (FieldDescription* d : {&yes, &date, &locked}) ASSERT_EQ(VORLAN_AddField(db, d, -1, 1), 1);
  // By field: the alignment of the value class, the width untouched.
  struct Case {
    int field;
    int alignment, readOnly;
    const char* caption;
  };
  for (const Case& c : std::vector<Case>{
           {0, 0, 0, "Name"}, {1, 1, 0, "Zahl"}, {2, 2, 0, "Ja"}, {3, 2, 0, "Datum"},
           {4, 0, 1, "Gesperrt"}}) {
    ColumnInfo info{};
    // Marker values: without a list view there is no width to report, so 777 and the 0x5a byte
    // must come back unchanged.
    info.width = 777;
    info.notWritten[0] = 0x5a;
    ASSERT_EQ(VORLAN_GetListDisplayFieldInfo(db, nullptr, c.field, &info), 1) << c.field;
    EXPECT_EQ(info.alignment, c.alignment) << c.field;
    EXPECT_EQ(info.readOnly, c.readOnly) << c.field;
    EXPECT_STREQ(info.caption, c.caption) << c.field;
    EXPECT_EQ(info.fieldIndex, c.field);
    EXPECT_EQ(info.width, 777);
    EXPECT_EQ(info.notWritten[0], 0x5a);
  }
  ColumnInfo info{};
  // The fields are numbered 0 to 4, so 5 is the first one that does not exist. With no list named,
  // the size is the number of fields.
  EXPECT_EQ(VORLAN_GetListDisplayFieldInfo(db, nullptr, 5, &info), -5);
  EXPECT_EQ(VORLAN_GetListDisplayFieldSize(db, nullptr), 5);
  // A list view: its own alignment, caption, width and read-only state.
  TListAndSortDisplayFieldInfoData list;
  list.Name = "Spalten";
  list.Kind = 0;
  // One object is reused for all four columns, so what is not set again carries over: width 50
  // stays throughout, and the caption "Wer" is kept by the later columns. A change here affects
  // every column pushed after it.
  TListSortAndDisplayFieldInfo column;
  column.FieldName = "Zahl";
  column.Width = 50;
  list.Columns.push_back(column);
  column.FieldName = "name";
  column.Caption = "Wer";
  column.Alignment = 2;
  column.ReadOnly = 1;
  list.Columns.push_back(column);
  column.FieldName = "Fest";
  column.Alignment = 0;
  column.ReadOnly = 0;
  list.Columns.push_back(column);
  // No field has this name. It still counts as a column, which is why the size is 4.
  column.FieldName = "Weg";
  list.Columns.push_back(column);
  Definitions().AppendEntry(list);
  EXPECT_EQ(VORLAN_GetListDisplayFieldSize(db, "SPALTEN"), 4);
  EXPECT_EQ(VORLAN_GetListDisplayFieldSize(db, "Fehlt"), -2);
  ASSERT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Spalten", 0, &info), 1);
  // The column sets no alignment, so the one for number fields applies. The next column sets 2,
  // which overrides the 0 of a text field.
  EXPECT_EQ(info.alignment, 1);
  EXPECT_STREQ(info.caption, "Zahl");
  EXPECT_EQ(info.width, 50);
  EXPECT_EQ(info.fieldIndex, 1);
  ASSERT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Spalten", 1, &info), 1);
  EXPECT_EQ(info.alignment, 2);
  EXPECT_STREQ(info.caption, "Wer");
  // The name is returned as the column spells it, while the index 0 is found without regard to
  // case.
  EXPECT_STREQ(info.fieldName, "name");
  EXPECT_EQ(info.readOnly, 1);
  EXPECT_EQ(info.fieldIndex, 0);
  ASSERT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Spalten", 2, &info), 1);
  EXPECT_EQ(info.readOnly, 1);  // the field's own
  // Column 3 exists but its field does not, which gives -5. Column 4 is past the end of the list
  // and gives -3.
  EXPECT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Spalten", 3, &info), -5);
  EXPECT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Spalten", 4, &info), -3);
  EXPECT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Fehlt", 0, &info), -2);
  EXPECT_EQ(VORLAN_GetListDisplayFieldInfo(nullptr, "Spalten", 0, &info), -1);
  // Widths.
  Database().modified = 0;
  ASSERT_EQ(VORLAN_SetListDisplayFieldInfoColWidth(db, "Spalten", 0, 120), 1);
  EXPECT_EQ(Database().modified, 1);
  ASSERT_EQ(VORLAN_GetListDisplayFieldInfo(db, "Spalten", 0, &info), 1);
  EXPECT_EQ(info.width, 120);
  EXPECT_EQ(VORLAN_SetListDisplayFieldInfoColWidth(db, "Spalten", 3, 1), -5);
  EXPECT_EQ(VORLAN_SetListDisplayFieldInfoColWidth(db, "Spalten", -1, 1), -3);
  // Setting a width needs a named list. A null name, which the reading export takes as the plain
  // fields, is refused here with -2.
  EXPECT_EQ(VORLAN_SetListDisplayFieldInfoColWidth(db, nullptr, 0, 1), -2);
  EXPECT_EQ(VORLAN_SetListDisplayFieldInfoColWidth(nullptr, "Spalten", 0, 1), -1);
}

// With a bad handle every export fails; only the two sorts set a code.
TEST_F(ViewsTest, BadHandles) {
  // Not null, but no database was opened under it, so the exports have to look the handle up
  // rather than just test for null.
  VORLAN_DB bad = reinterpret_cast<VORLAN_DB>(static_cast<uintptr_t>(0x7fff0000));
  int count = 0;
  int* ids = nullptr;
  ColumnInfo info{};
  CategoryInfoBlock block{};
  struct Case {
    const char* name;
    std::function<int()> call;
    // The expected result and the code after the call. A code of 1 means the export reported the
    // bad handle; 5 means it left the earlier code alone. The exports that fail with 0 set the
    // code, those that fail with -1 leave it, except Seek, which returns -1 and sets it.
    int failure, code;
  };
  const std::vector<Case> cases = {
      {"GetCategoryInfo", [&] { return VORLAN_GetCategoryInfo(bad, 0, &block); }, 0, 1},
      {"GetCategoryChildList", [&] { return VORLAN_GetCategoryChildList(bad, -2, 0, 0, 1, 0, &count, &ids, 3, nullptr, 0); }, 0, 1},
      {"BuildCategoryTree", [&] { return VORLAN_BuildCategoryTree(bad, 0, nullptr, 0, 0, -1); }, -1, 5},
      {"IsChildOf", [&] { return VORLAN_IsChildOf(bad, -2, 0); }, 0, 1},
      {"MoveChild", [&] { return VORLAN_MoveChild(bad, 0, -2, 3); }, 0, 1},
      {"SetCategoryInfo", [&] { return VORLAN_SetCategoryInfo(bad, 0, "x", nullptr, nullptr, nullptr, 0, nullptr, 0, 0); }, 0, 1},
      {"Seek", [&] { return VORLAN_Seek(bad, -2, 1, 0, 1, 1, nullptr, 3, 0); }, -1, 1},
      {"CreateView", [&] { return VORLAN_CreateView(bad, "v", 1); }, -1, 5},
      {"SortFlat", [&] { return VORLAN_SortFlat(bad, "s", &count, &ids); }, -1, 5},
      {"Sort", [&] { return VORLAN_Sort(bad, "s"); }, 0, 1},
      {"SortCategories", [&] { return VORLAN_SortCategories(bad, 1, 1, 0, -2, 0, 0); }, 0, 1},
      {"GetListDisplayFieldSize", [&] { return VORLAN_GetListDisplayFieldSize(bad, nullptr); }, -1, 5},
      {"GetListDisplayFieldInfo", [&] { return VORLAN_GetListDisplayFieldInfo(bad, nullptr, 0, &info); }, -1, 5},
      {"SetListSortTopInfo", [&] { return VORLAN_SetListSortTopInfo(bad, "s", 0, 1, 0); }, -1, 5},
      {"GetListSortTopInfo", [&] { return VORLAN_GetListSortTopInfo(bad, "s", nullptr, nullptr); }, -1, 5},
      {"SetListDisplayFieldInfoColWidth", [&] { return VORLAN_SetListDisplayFieldInfoColWidth(bad, "s", 0, 1); }, -1, 5},
      {"GetItemCount", [&] { return VORLAN_GetItemCount(bad); }, -1, 5},
  };
  for (const Case& c : cases) {
    // Repeated before each call, so that a code set by one case cannot pass for the result of the
    // next.
    VORLAN_HasMember(db, 9999);  // code 5
    EXPECT_EQ(c.call(), c.failure) << c.name;
    EXPECT_EQ(VORLAN_GetLastError(), c.code) << c.name;
  }
}

}  // namespace

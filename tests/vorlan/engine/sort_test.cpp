// Sorting: the order of keys (columns, directions, collation, ties), the
// three sorts, sorting the tree and keeping its order, and the order-
// statistic tree as the reference order.
#include <random>

#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "tree_fixture.h"
#include "vorlan/BASE_SOURCE/mtree.h"

namespace {

// Tests build in two steps: Item, or Record and Category from the base, makes the entries that are
// gathered in made, and InsertMade then puts them into the views in that order. The same order is
// the offer order that decides how ties come out. Sorted and Tree return names as one string to
// compare.
class SortTest : public TreeFixture {
 protected:
  void SetUp() override {
    // The order of these calls fixes the field indexes: Item writes through fields 0 and 1, and
    // the date test through field 2.
    AddField("Name", kDataTypeText);
    AddField("Zahl", kDataTypeNumber);
    AddField("Datum", kDataTypeDate);
    AddField("Binaer", kDataTypeBinary);
    db.GetView(0)->root.expanded = 1;
  }
  void AddField(const char* name, int16_t type) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = type;
    db.InsertField(field, -1);
  }
  // A top-level record with a name and a number (stored form).
  TDBCategoryData* Item(const char* title, const char* name, const char* number = "0",
                        int32_t category = -2) {
    TDBCategoryData* entry = Record(title, category);
    TDBRecordData* record = db.GetRecord(entry->recordId);
    record->SetValue(db.GetField(0)->valuePosition, name);
    record->SetValue(db.GetField(1)->valuePosition, number);
    made.push_back(entry);
    return entry;
  }
  // Each pair is a field name and its direction, true for ascending. The first column leads, and
  // later ones only break its ties.
  static TListAndSortDisplayFieldInfoData By(std::vector<std::pair<const char*, bool>> columns,
                                             bool stringSort = false) {
    TListAndSortDisplayFieldInfoData definition;
    definition.Kind = 1;
    for (const auto& [name, ascending] : columns) {
      TListSortAndDisplayFieldInfo column;
      column.FieldName = name;
      column.Ascending = ascending ? 1 : 0;
      column.PunctuationAsSymbol = stringSort ? 1 : 0;
      definition.Columns.push_back(column);
    }
    return definition;
  }
  // The records below the root in sorted order.
  std::string Sorted(const TListAndSortDisplayFieldInfoData& definition) {
    // Needs a definition with at least one column. Without columns GetSortedEntries succeeds but
    // leaves count at -1 and ids null, which is no valid range for the vector.
    int count = -1;
    int* ids = nullptr;
    EXPECT_EQ(db.GetSortedEntries(definition, &count, &ids), 1);
    std::vector<EntryId> list(ids, ids + count);
    delete[] ids;
    return Names(list);
  }
  void InsertMade() { Insert(made); }

  std::vector<TDBCategoryData*> made;
};

// In the first list hyphen and case weigh less than the letters, so coop, co-op and Coop stay
// together ahead of cop, lower case before upper. An umlaut weighs more than case: both plain
// spellings of Apfel precede both umlaut ones. With stringSort the hyphen counts as a character
// ahead of the letters, which puts co-op before coop.
TEST_F(SortTest, CollationOfBothStringSorts) {
  struct Case {
    std::vector<const char*> texts;
    bool stringSort;
    const char* order;
  };
  const std::vector<Case> cases = {
      {{"cop", "Coop", "co-op", "coop"}, false, "coop,co-op,Coop,cop"},
      {{"Bach", "\xC4pfel", "\xE4pfel", "Apfel", "apfel"},
       false,
       "apfel,Apfel,\xE4pfel,\xC4pfel,Bach"},
      {{"coop", "co-op"}, true, "co-op,coop"},
  };
  for (const Case& c : cases) {
    // The fields must outlast this Clear, since Item looks up fields 0 and 1 right after it. made
    // is emptied as well, or the entries of the previous case would be offered again.
    db.Clear(true, false);
    made.clear();
    for (const char* text : c.texts) Item(text, text);
    InsertMade();
    EXPECT_EQ(Sorted(By({{"Name", true}}, c.stringSort)), c.order) << c.stringSort;
    // Descending is the exact reverse when no two texts are equal.
    const std::string descending = Sorted(By({{"Name", false}}, c.stringSort));
    std::vector<std::string> parts = dbengine::SplitText(c.order, ',');
    std::string expected;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      if (!expected.empty()) expected += ",";
      expected += *it;
    }
    EXPECT_EQ(descending, expected) << c.stringSort;
  }
}

// Numbers compare by value, so 9 comes before 10, which as texts would be the other way round. The
// empty number lands between -1.5 and 2, where zero would be. With two columns, the descending
// name gives the groups y, x, b, and the number then orders each group.
TEST_F(SortTest, ColumnEdgeCases) {
  Item("n10", "x", "10");
  Item("n9", "x", "9");
  Item("nMinus", "y", "-1.5");
  TDBCategoryData* none = Item("none", "y", "");
  Item("n2", "b", "2");
  InsertMade();
  EXPECT_EQ(Sorted(By({{"Zahl", true}})), "nMinus,none,n2,n9,n10");
  EXPECT_EQ(Sorted(By({{"Zahl", false}})), "n10,n9,n2,none,nMinus");
  // Two columns: name descending, then number ascending.
  EXPECT_EQ(Sorted(By({{"Name", false}, {"Zahl", true}})), "nMinus,none,n9,n10,n2");
  // Unknown and binary columns play no part: ties come out last offered
  // first.
  EXPECT_EQ(Sorted(By({{"Fehlt", true}})), "n2,none,nMinus,n9,n10");
  // The binary column is passed over and the number decides alone; zahl finds the field although
  // it is spelled Zahl.
  EXPECT_EQ(Sorted(By({{"Binaer", true}, {"zahl", true}})), "nMinus,none,n2,n9,n10");
  (void)none;
}

// x is offered before y and both hold the same name, so y comes out first. The direction does not
// turn ties round: ascending gives a,y,x and descending y,x,a.
TEST_F(SortTest, EqualKeysComeOutInReverseOfferOrder) {
  Item("x", "gleich");
  Item("y", "gleich");
  Item("a", "anders");
  InsertMade();
  EXPECT_EQ(Sorted(By({{"Name", true}})), "a,y,x");
  std::vector<int> ids = {made[0]->entryId, made[1]->entryId, made[2]->entryId};
  db.SortIds(By({{"Name", false}}), 3, ids.data());
  EXPECT_EQ(Names(std::vector<EntryId>(ids.begin(), ids.end())), "y,x,a");
  std::vector<int> one = {made[0]->entryId};
  db.SortIds(By({{"Name", false}}), 1, one.data());
  EXPECT_EQ(one[0], made[0]->entryId);
}

// Stored dates start with day, month and year. Compared as text, 1.1.2007 would come first; as
// dates, June 2006 precedes December 2006, and January 2007 comes last.
TEST_F(SortTest, DatesCompareAsDates) {
  for (const char* date : {"31.12.2006.0.0.0.0", "1.1.2007.0.0.0.0", "15.6.2006.0.0.0.0"}) {
    TDBCategoryData* entry = Item(date, "");
    db.GetRecord(entry->recordId)->SetValue(db.GetField(2)->valuePosition, date);
  }
  InsertMade();
  EXPECT_EQ(Sorted(By({{"Datum", true}})), "15.6.2006.0.0.0.0,31.12.2006.0.0.0.0,1.1.2007.0.0.0.0");
}

TEST_F(SortTest, SortedEntriesStartAndOutputs) {
  TDBCategoryData* k = Category("K");
  TDBCategoryData* inside = Item("inside", "b", "1", k->categoryId);
  Item("outside", "a");
  made.push_back(k);
  InsertMade();
  TListAndSortDisplayFieldInfoData definition = By({{"Name", true}});
  // StartEntry takes the id of an entry, not of a category, and limits the result to what lies
  // below it, so outside is missing.
  definition.StartEntry = k->entryId;
  EXPECT_EQ(Sorted(definition), "inside");
  definition.StartEntry = inside->entryId;  // a record has no children
  int count = -1;
  int* ids = nullptr;
  EXPECT_EQ(db.GetSortedEntries(definition, &count, &ids), 1);
  EXPECT_EQ(count, 0);
  ASSERT_NE(ids, nullptr);
  delete[] ids;
  definition.StartEntry = 4711;
  EXPECT_EQ(db.GetSortedEntries(definition, &count, &ids), 0);
  EXPECT_EQ(db.SortTree(definition), 0);
  // Without columns nothing is touched.
  TListAndSortDisplayFieldInfoData empty;
  empty.SortCategories = 1;
  // Marker values: the call reports success, yet count is still 7 and ids null afterwards. A
  // caller therefore has to set both before the call.
  count = 7;
  ids = nullptr;
  EXPECT_EQ(db.GetSortedEntries(empty, &count, &ids), 1);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(db.SortTree(empty), 1);
  EXPECT_EQ(db.GetSortedEntries("unbekannt", &count, &ids), 0);
  EXPECT_EQ(db.SortTree("unbekannt"), 0);
}

TEST_F(SortTest, TreeSortKeepsCategoriesFirstAndSurvivesRebuilds) {
  TDBCategoryData* a = Category("A");
  TDBCategoryData* b = Category("B");
  made.push_back(Record("r2"));
  made.push_back(a);
  made.push_back(Record("r1"));
  made.push_back(b);
  made.push_back(Record("zz", a->categoryId));
  made.push_back(Record("aa", a->categoryId));
  InsertMade();
  EXPECT_EQ(Tree(), "r2,A(zz,aa),r1,B");
  // Cleared so that the check further down can show that sorting does not mark the database as
  // changed.
  db.modified = 0;
  TListAndSortDisplayFieldInfoData byTitle;
  byTitle.SortCategories = 0;
  byTitle.Recursive = 0;
  byTitle.Columns.emplace_back();  // no field: every key equal
  // The categories move to the front and keep their order A, B, while the tied records turn round
  // from r2, r1 to r1, r2. Recursive is 0, so zz and aa inside A stay as they are.
  EXPECT_EQ(db.SortTree(byTitle), 1);
  EXPECT_EQ(Tree(), "A(zz,aa),B,r1,r2");
  // Text mode sorts the categories by their texts; records stay behind.
  db.GetCategoryInfo(a->categoryId)->displayText = "Zeta";
  TListAndSortDisplayFieldInfoData texts;
  texts.SortCategories = 1;
  texts.Columns.emplace_back();
  EXPECT_EQ(db.SortTree(texts), 1);
  EXPECT_EQ(Tree(), "r1,r2,B,Zeta(zz,aa)");
  EXPECT_EQ(db.modified, 0);
  // The order has to belong to the database and not just to the sorted view: it must survive a
  // rebuild and also show in a view created later.
  db.RebuildViews();
  EXPECT_EQ(Tree(), "r1,r2,B,Zeta(zz,aa)");
  EXPECT_EQ(db.CreateView("Zweite", 3), 1);
  EXPECT_EQ(Tree(1), "r1,r2,B,Zeta(zz,aa)");
  ExpectLinksConsistent();
  // The order travels with the file.
  TMemFile file(1 << 12);
  ASSERT_TRUE(db.Write(file));
  file.SeekToBegin();
  TDBManager loaded;
  ASSERT_TRUE(loaded.Load(file));
  std::vector<TDBCategoryData*> all;
  loaded.CollectAllEntries(all);
  std::string order;
  for (const TDBCategoryData* entry : all) {
    if (!order.empty()) order += ",";
    order += loaded.GetEntryText(entry, false);
  }
  EXPECT_EQ(order, "r1,r2,B,Zeta,zz,aa");
}

TEST_F(SortTest, RecursiveSortOrdersEveryLevel) {
  TDBCategoryData* k = Category("K");
  made.push_back(k);
  Item("k2", "2", "0", k->categoryId);
  Item("k1", "1", "0", k->categoryId);
  Item("t2", "2");
  Item("t1", "1");
  InsertMade();
  TListAndSortDisplayFieldInfoData definition = By({{"Name", true}});
  // Without Recursive only the top level changes, t2 and t1 swapping places while K keeps k2, k1.
  // The second sort goes down into K as well.
  definition.Recursive = 0;
  ASSERT_EQ(db.SortTree(definition), 1);
  EXPECT_EQ(Tree(), "K(k2,k1),t1,t2");
  definition.Recursive = 1;
  ASSERT_EQ(db.SortTree(definition), 1);
  EXPECT_EQ(Tree(), "K(k1,k2),t1,t2");
}

// The container's order: keys inserted one by one into the order-statistic
// tree with the two callbacks.
struct KeyOrder {
  static bool Equal(const SortKey& key, const SortKey& element) {
    return SortKeyEqual(key, element) != 0;
  }
  static bool Less(const SortKey& key, const SortKey& element) {
    return SortKeyLess(key, element) != 0;
  }
};

// Checks SortIds and GetSortedEntries against a plain reference, the same keys inserted one at a
// time into the tree. The fixed seed gives every run the same data. Seven names times seven
// numbers make at most 49 different pairs for 400 records, so ties are certain and their order is
// tested too.
TEST_F(SortTest, OrderEqualsTheOrderStatisticTreeOnRandomKeysWithTies) {
  std::mt19937 random(99);
  const char* names[] = {"a", "B", "b", "co-op", "coop", "\xE4", ""};
  for (int i = 0; i < 400; ++i) {
    const std::string number = std::to_string(static_cast<int>(random() % 7) - 3) + ".5";
    Item("r", names[random() % 7], number.c_str());
  }
  InsertMade();
  std::vector<TListAndSortDisplayFieldInfoData> definitions = {
      By({{"Zahl", true}}),
      By({{"Name", false}, {"Zahl", true}}, true),
      By({{"Zahl", false}, {"Name", true}}),
      By({{"Binaer", true}, {"Name", true}}),
      By({{"Fehlt", true}}),
  };
  TListAndSortDisplayFieldInfoData textMode = By({{"Name", false}});
  textMode.SortCategories = 1;
  for (TDBCategoryData* entry : made) {
    db.GetRecord(entry->recordId)->title = names[random() % 7];
  }
  definitions.push_back(textMode);
  for (TListAndSortDisplayFieldInfoData& definition : definitions) {
    // PrepareSortKey is called directly below, so the field names must be resolved first. The loop
    // variable is a reference, and both sorts further down get the same resolved definition.
    ResolveSortColumns(db, definition);
    TSortNumberStore numbers;
    MTREE<SortKey, KeyOrder> tree;
    std::vector<int> ids;
    for (TDBCategoryData* entry : made) {
      SortKey key{&definition, &db, nullptr, entry->entryId, nullptr};
      db.PrepareSortKey(key, numbers);
      ASSERT_TRUE(tree.Insert(key, 0));
      ids.push_back(entry->entryId);
    }
    std::vector<int> expected;
    for (int32_t i = 0; i < tree.GetCount(); ++i) {
      SortKey key{};
      tree.GetAt(i, &key);
      expected.push_back(key.entryId);
    }
    db.SortIds(definition, static_cast<int>(ids.size()), ids.data());
    EXPECT_EQ(ids, expected);
    int count = 0;
    int* sorted = nullptr;
    // Here the database gathers the entries itself. It has to offer them in the order they were
    // inserted, or the ties would not match the tree's.
    ASSERT_EQ(db.GetSortedEntries(definition, &count, &sorted), 1);
    EXPECT_EQ(std::vector<int>(sorted, sorted + count), expected);
    delete[] sorted;
  }
}

// A link column's display text may start another sort (a prompt's message
// loop lets the host call in): each sort keeps its own numbers.
TEST_F(SortTest, SortStartedDuringAnotherKeepsBothOrders) {
  TDBFieldInfo link;
  link.name = "Verweis";
  link.type.dataType = kDataTypeLink;
  db.InsertField(link, -1);
  Item("b", "x", "2");
  Item("a", "x", "1");
  Item("c", "y", "3");
  InsertMade();
  auto saved = EngineHooks().displayLinkValue;
  std::string inner;
  EngineHooks().displayLinkValue = [&](const TDBFieldInfo&, const std::string&, TDBManager& d) {
    // The inner sort uses only Zahl, so it does not touch the link column and cannot start this
    // hook again.
    inner = Sorted(By({{"Zahl", false}}));
    (void)d;
    return std::string("same");
  };
  EXPECT_EQ(Sorted(By({{"Zahl", true}, {"Verweis", true}})), "a,b,c");
  // Zahl alone settles the outer order, yet inner is filled: the link text is fetched even when an
  // earlier column already decides.
  EXPECT_EQ(inner, "c,b,a");
  EngineHooks().displayLinkValue = [&](const TDBFieldInfo&, const std::string&,
                                       TDBManager&) -> std::string {
    throw std::runtime_error("gone");
  };
  EXPECT_THROW(Sorted(By({{"Zahl", true}, {"Verweis", true}})), std::runtime_error);
  // The hooks outlive the test, and one that captures its locals by reference must not stay
  // installed.
  EngineHooks().displayLinkValue = saved;
}

TEST_F(SortTest, SortDialogRunsThroughItsHookAndRemembersChoices) {
  uint8_t* choices = SortDialogChoices();
  EXPECT_EQ(std::vector<uint8_t>(choices, choices + 6), (std::vector<uint8_t>{1, 1, 1, 0, 0, 0}));
  TDBCategoryData* k = Category("K");
  made.push_back(k);
  made.push_back(Category("a", k->categoryId));
  made.push_back(Category("b", k->categoryId));
  made.push_back(Category("Z"));
  InsertMade();
  auto saved = EngineHooks().runSortDialog;
  bool given = false;
  EngineHooks().runSortDialog = [&](HWND, uint8_t*, bool entryGiven) {
    given = entryGiven;
    return IDCANCEL;
  };
  EXPECT_EQ(db.RunSortDialog(k->entryId), 0);
  EXPECT_TRUE(given);
  EXPECT_EQ(Tree(), "K(a,b),Z");
  // Descending, children of K only.
  EngineHooks().runSortDialog = [&](HWND, uint8_t* c, bool) {
    // Byte 0 is the direction, with 0 for descending. Byte 3 limits the sort to the children of
    // the given entry, so K still stands before Z.
    c[0] = 0;
    c[2] = 0;
    c[3] = 1;
    return IDOK;
  };
  EXPECT_EQ(db.RunSortDialog(k->entryId), 1);
  EXPECT_EQ(Tree(), "K(b,a),Z");
  // Ascending, the whole database with its subgroups.
  EngineHooks().runSortDialog = [&](HWND, uint8_t* c, bool) {
    // With byte 3 off the sort starts at the top, and byte 2 takes in the subgroups, so a and b
    // below K change places again.
    c[0] = 1;
    c[2] = 1;
    c[3] = 0;
    return IDOK;
  };
  EXPECT_EQ(db.RunSortDialog(k->entryId), 1);
  EXPECT_EQ(Tree(), "K(a,b),Z");
  EXPECT_EQ(choices[0], 1);
  EngineHooks().runSortDialog = saved;
  // The choices are shared with other tests, so the defaults go back in.
  const uint8_t defaults[6] = {1, 1, 1, 0, 0, 0};
  std::copy(defaults, defaults + 6, choices);
}

}  // namespace

namespace {

// The database's definitions, as the settings component keeps them.
class OneDefinition : public TDBEmbeddedSettings {
 public:
  void Clear() override {}
  int FindListAndSortEntry(const char* name, int kind) const override {
    return kind == definition.Kind &&
                   dbengine::CompareTextNoCase(name, definition.Name.c_str()) == 0
               ? 0
               : -1;
  }
  const TListAndSortDisplayFieldInfoData* GetListAndSortEntry(int index) const override {
    return index == 0 ? &definition : nullptr;
  }
  TListAndSortDisplayFieldInfoData definition;
};

TEST(SortByNameTest, NamedSortDefinitionsComeFromTheSettings) {
  FakeEnvironment environment;
  auto saved = EngineHooks().makeSettings;
  OneDefinition* settings = nullptr;
  // The manager asks for its settings while it is being built, so the hook has to be in place
  // before db is declared and can be taken out right after. The raw pointer lets the test fill in
  // the definition later; it is valid only while the settings object handed out here lives.
  EngineHooks().makeSettings = [&](TDBManager&) -> std::unique_ptr<TDBEmbeddedSettings> {
    auto made = std::make_unique<OneDefinition>();
    settings = made.get();
    return made;
  };
  TDBManager db;
  EngineHooks().makeSettings = saved;
  settings->definition.Name = "Nach Titel";
  settings->definition.Kind = 1;
  settings->definition.SortCategories = 1;
  settings->definition.Columns.emplace_back();
  settings->definition.Columns[0].Ascending = 0;
  db.GetView(0)->root.expanded = 1;
  std::vector<TDBCategoryData*> entries;
  for (const char* title : {"b", "c", "a"}) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = db.nextCategoryId++;
    category->name = title;
    // The id is read before the owning pointer goes to RegisterCategory, because it is needed
    // again afterwards for the entry.
    const int32_t id = category->categoryId;
    db.RegisterCategory(category);
    entries.push_back(db.NewEntry(id, -1, true, -1, -1));
  }
  db.AddEntriesToViews(entries, false);
  // The name differs in case from the stored one and is still found, and the descending column
  // turns b, c, a into c, b, a.
  EXPECT_EQ(db.SortTree("nach titel"), 1);
  std::vector<TDBCategoryData*> all;
  db.CollectAllEntries(all);
  std::string order;
  for (const TDBCategoryData* entry : all) order += db.GetEntryText(entry, false);
  EXPECT_EQ(order, "cba");
  // The sort worked on a copy: the stored definition keeps its columns unresolved.
  EXPECT_EQ(settings->definition.Columns[0].FieldIndex, -1);
  settings->definition.Kind = 0;  // a list view is no sort definition
  EXPECT_EQ(db.SortTree("Nach Titel"), 0);
}

}  // namespace

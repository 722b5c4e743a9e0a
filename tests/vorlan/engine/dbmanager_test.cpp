// The database object: defaults, id rules, lookups, field deletion, marks
// and emptying.
#include <gtest/gtest.h>

#include "fake_environment.h"
#include "vorlan/engine/dbmanager.h"

namespace {

// Helpers that fill a database through its public calls. The environment is declared first, so it
// exists before the database is built and is still there while the database is destroyed.
class DBManagerTest : public ::testing::Test {
 protected:
  TDBFieldInfo* AddField(const char* name, int16_t type = kDataTypeText) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = type;
    // The position -1 appends the field. The returned pointer leads to the field kept by the
    // database, so tests may change its value position through it.
    return db.InsertField(field, -1);
  }
  TDBCategoryData* AddCategory(const char* name, const char* displayText = "") {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = db.nextCategoryId++;
    category->name = name;
    category->displayText = displayText;
    // The id is read before registering, because a successful registration takes the object over
    // and leaves the pointer empty.
    const int32_t id = category->categoryId;
    EXPECT_TRUE(db.RegisterCategory(category));
    // An entry is a separate object that refers to the category by id; -1 stands for no record,
    // and the last -1 lets the database choose the entry id.
    return db.NewEntry(id, -1, true, -1, -1);
  }
  TDBCategoryData* AddRecord(const char* title) {
    TDBRecordData* record = db.NewRecord(title);
    // The category id -2 is the one the root entry carries, so the record is entered without a
    // category of its own.
    return db.NewEntry(-2, record->recordId, false, -1, -1);
  }

  FakeEnvironment environment;
  TDBManager db;
};

TEST_F(DBManagerTest, NewDatabaseDefaults) {
  EXPECT_EQ(db.version, 14);
  EXPECT_EQ(db.cursor, -2);
  EXPECT_EQ(db.nextCategoryId, 0);
  EXPECT_EQ(db.nextRecordId, 0);
  EXPECT_EQ(db.nextEntryId, 0);
  EXPECT_EQ(db.Views().GetViewCount(), 1);
  EXPECT_EQ(db.identifier, "00000001-0000-abcd-0000-000000000000");
  EXPECT_EQ(db.fileTimeTick, 4711u);
  EXPECT_EQ(db.autoSave, 1);
  EXPECT_EQ(db.RecordIndex().BucketCount(), 3331);
  EXPECT_EQ(db.Identity(), nullptr);
  TDBManager small(0);
  // Size class 0 asks for 63 buckets and the index makes 67 of it, while the 3331 of the default
  // class stays as it is.
  EXPECT_EQ(small.EntryIndex().BucketCount(), 67);
  EXPECT_NE(small.identifier, db.identifier);
}

TEST_F(DBManagerTest, SizeClassesChooseBucketCounts) {
  EXPECT_EQ(GetHashSizeForSizeClass(0), 63);
  EXPECT_EQ(GetHashSizeForSizeClass(1), 3331);
  EXPECT_EQ(GetHashSizeForSizeClass(2), 65929);
  EXPECT_EQ(GetHashSizeForSizeClass(3), 250799);
  // Classes outside 0 to 3 fall back to the size of class 1 and do not fail.
  EXPECT_EQ(GetHashSizeForSizeClass(7), 3331);
  EXPECT_EQ(GetHashSizeForSizeClass(-1), 3331);
}

TEST_F(DBManagerTest, EntryLookupsWithThePseudoIds) {
  TDBCategoryData* entry = AddRecord("r");
  EXPECT_EQ(db.GetEntry(entry->entryId), entry);
  TDBCategoryData* root = db.GetEntry(kEntryRoot);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->isCategory, 1);
  EXPECT_EQ(root->categoryId, -2);
  // The root entry is one object shared by all databases, as the comparison below shows, so a mark
  // left on it would be seen in every one of them.
  EXPECT_EQ(root->mark, 0);
  TDBManager other;
  EXPECT_EQ(other.GetEntry(kEntryRoot), root);  // shared by all databases
  // The only entry made here has id 0, so 1 and 4711 are unused, and the negative ids listed do
  // not name an entry either.
  for (EntryId id : {-1, -3, -4, -5, -6, -7, -8, -100, 1, 4711}) {
    EXPECT_EQ(db.GetEntry(id), nullptr) << id;
  }
}

// An entry id may be asked for. If it is free it is used, and the counter rises only when the id
// is not below it; if it is taken or not a real id, the counter supplies the next one.
TEST_F(DBManagerTest, NewEntryKeepsAFreeWantedIdAndRaisesTheCounter) {
  TDBCategoryData* first = db.NewEntry(-2, -1, false, -1, -1);
  EXPECT_EQ(first->entryId, 0);
  TDBCategoryData* wanted = db.NewEntry(-2, -1, false, -1, 40);
  EXPECT_EQ(wanted->entryId, 40);
  EXPECT_EQ(db.nextEntryId, 41);
  // 40 is taken, so the counter's 41 is used and the counter moves to 42.
  TDBCategoryData* taken = db.NewEntry(-2, -1, false, -1, 40);
  EXPECT_EQ(taken->entryId, 41);
  EXPECT_EQ(db.nextEntryId, 42);
  TDBCategoryData* low = db.NewEntry(-2, -1, false, -1, 5);
  EXPECT_EQ(low->entryId, 5);
  // 5 lies below the counter, which stays at 42; lowering it would lead to ids given out twice.
  EXPECT_EQ(db.nextEntryId, 42);
  // The root id can't be given to a new entry, so the request is treated like a taken id and gets
  // 42.
  EXPECT_EQ(db.NewEntry(-2, -1, false, -1, kEntryRoot)->entryId, 42);
  EXPECT_EQ(low->userValues[0], -1);
  EXPECT_EQ(low->marker, kItemMarker);
  EXPECT_TRUE(HasValidMarker(low));
  low->marker = 0;
  EXPECT_FALSE(HasValidMarker(low));
}

TEST_F(DBManagerTest, AnEntryCounterThatCannotGrowFailsCleanly) {
  // The limit itself is never an entry id: the largest one is one less, and a counter standing at
  // the limit means that none are left.
  const int32_t limit = TDBManager::kIdLimit;
  db.nextEntryId = limit - 1;
  TDBCategoryData* last = db.NewEntry(-2, -1, false, -1, -1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->entryId, limit - 1);
  EXPECT_EQ(db.GetEntry(limit - 1), last);
  EXPECT_EQ(db.nextEntryId, limit);
  const int before = db.EntryIndex().Count();
  EXPECT_EQ(db.NewEntry(-2, -1, false, -1, -1), nullptr);
  EXPECT_EQ(db.NewEntry(-2, -1, false, -1, limit), nullptr);      // no id at the limit
  // The wanted id is taken and the exhausted counter has no replacement, so the result is null.
  EXPECT_EQ(db.NewEntry(-2, -1, false, -1, limit - 1), nullptr);  // taken
  // The refused calls must leave neither an entry in the index nor a moved counter.
  EXPECT_EQ(db.EntryIndex().Count(), before);
  EXPECT_EQ(db.nextEntryId, limit);
  ASSERT_NE(db.NewEntry(-2, -1, false, -1, 7), nullptr);  // a free wanted id still works
  auto loaded = std::make_unique<TDBCategoryData>();
  loaded->entryId = limit;
  // Registering takes the object over only on success; on refusal the caller still owns it and may
  // try again with another id, as happens below.
  EXPECT_FALSE(db.RegisterEntry(loaded));
  ASSERT_NE(loaded, nullptr);  // still the caller's
  EXPECT_EQ(db.nextEntryId, limit);
  loaded->entryId = limit - 2;
  EXPECT_TRUE(db.RegisterEntry(loaded));
  // Registering an id below the counter does not pull the counter back, so it remains exhausted.
  EXPECT_EQ(db.nextEntryId, limit);
}

TEST_F(DBManagerTest, EntryTextsAndNames) {
  TDBCategoryData* named = AddCategory("Kunden");
  TDBCategoryData* shown = AddCategory("Intern", "Sichtbar");
  TDBCategoryData* record = AddRecord("Meier");
  EXPECT_STREQ(db.GetEntryText(named->entryId, false), "Kunden");
  // The text prefers the display text and falls back to the name when that is empty, as for
  // "Kunden". GetEntryName below ignores the display text.
  EXPECT_STREQ(db.GetEntryText(shown->entryId, false), "Sichtbar");
  EXPECT_STREQ(db.GetEntryName(shown), "Intern");
  EXPECT_STREQ(db.GetEntryText(record->entryId, false), "Meier");
  EXPECT_STREQ(db.GetEntryName(record), "Meier");
  // The second argument decides what an entry without text gives: an empty string for false and
  // null for true. Callers passing true must check the result.
  EXPECT_STREQ(db.GetEntryText(kEntryRoot, false), "");
  EXPECT_EQ(db.GetEntryText(kEntryRoot, true), nullptr);
  EXPECT_EQ(db.GetEntryText(99, true), nullptr);
  EXPECT_EQ(db.GetEntryText(nullptr, true), nullptr);
  EXPECT_EQ(db.GetEntryName(db.GetEntry(kEntryRoot)), nullptr);
  EXPECT_TRUE(db.HasCategories());
  EXPECT_TRUE(db.DeleteCategoryInfo(named->categoryId));
  EXPECT_FALSE(db.DeleteCategoryInfo(named->categoryId));
  EXPECT_FALSE(db.DeleteCategoryInfo(-1));
  // The entry outlives its category's information, so an entry may refer to an id that no longer
  // exists; its text is then empty.
  EXPECT_STREQ(db.GetEntryText(named->entryId, false), "");
}

TEST_F(DBManagerTest, FieldLookupsIgnoreCase) {
  AddField("Name");
  AddField("Betrag", kDataTypeNumber);
  int index = -1;
  // The index parameter is optional, as the calls below without it show.
  EXPECT_EQ(db.GetFieldByName("BETRAG", &index), db.GetField(1));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(db.GetFieldByName("Fehlt"), nullptr);
  EXPECT_EQ(db.GetFieldByName(nullptr), nullptr);
  EXPECT_EQ(db.GetFieldIndex("name", false), 0);
  EXPECT_EQ(db.GetFieldIndex(nullptr, false), -1);
  EXPECT_EQ(db.GetField(2), nullptr);
  EXPECT_EQ(db.GetField(-1), nullptr);
}

// Two fields share a name when case is ignored. Without a value list the first match counts; with
// one, a field whose position lies outside the list is passed over.
TEST_F(DBManagerTest, FieldIndexByPositionChecksTheValueList) {
  TDBFieldInfo* first = AddField("Dup");
  TDBFieldInfo* second = AddField("dup");
  first->valuePosition = 5;
  second->valuePosition = 1;
  const std::vector<std::string> two = {"a", "b"};
  EXPECT_EQ(db.GetFieldIndex("DUP", true), 5);
  // Position 5 does not exist in a list of two values, so the second field with position 1 is
  // chosen.
  EXPECT_EQ(db.GetFieldIndex("DUP", true, &two), 1);
  second->valuePosition = 2;
  // Positions start at 0, so 2 is already one past the end of the list. Now no field fits and the
  // result is -1.
  EXPECT_EQ(db.GetFieldIndex("DUP", true, &two), -1);
}

TEST_F(DBManagerTest, DeletingFieldsMovesValuePositions) {
  AddField("A");
  AddField("B");
  AddField("C");
  TDBCategoryData* entry = AddRecord("r");
  TDBRecordData* record = db.GetRecord(entry->recordId);
  record->values = {"a", "b", "c"};
  EXPECT_FALSE(db.DeleteField(3));
  EXPECT_FALSE(db.DeleteField(-1));
  // Removing A takes value 0 out of every record, so the later fields move down: B from 1 to 0 and
  // C from 2 to 1. If only one side moved, the fields would show their neighbours' values.
  ASSERT_TRUE(db.DeleteField(0));
  EXPECT_EQ(db.GetFieldCount(), 2);
  EXPECT_EQ(db.GetField(0)->valuePosition, 0);
  EXPECT_EQ(db.GetField(1)->valuePosition, 1);
  EXPECT_EQ(record->values, (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(*db.GetFieldValue(entry->entryId, db.GetFieldByName("C")), "c");
  ASSERT_TRUE(db.DeleteField(1));
  ASSERT_TRUE(db.DeleteField(0));
  EXPECT_TRUE(record->values.empty());
}

// A record may hold fewer values than there are fields. Position 2 lies beyond its single value,
// so there is nothing to remove from it.
TEST_F(DBManagerTest, DeletingAFieldBeyondARecordsValuesLeavesThemAlone) {
  AddField("A");
  AddField("B");
  AddField("C");
  TDBCategoryData* entry = AddRecord("r");
  TDBRecordData* record = db.GetRecord(entry->recordId);
  record->values = {"a"};
  ASSERT_TRUE(db.DeleteField(2));
  EXPECT_EQ(record->values, (std::vector<std::string>{"a"}));
  // A value missing at the end of the list is reported as null and not as an empty string, so the
  // caller has to check before using it.
  EXPECT_EQ(db.GetFieldValue(entry->entryId, db.GetField(1)), nullptr);
}

TEST_F(DBManagerTest, DeletingAFieldWithoutValuePositionMovesNoOther) {
  AddField("A");
  AddField("B");
  // A position of -1 means that the field has no stored value. Deleting it must take nothing out
  // of the records, so B keeps position 1; moving it to 0 would make it read another column.
  db.GetField(0)->valuePosition = -1;
  ASSERT_TRUE(db.DeleteField(0));
  EXPECT_EQ(db.GetField(0)->valuePosition, 1);
}

TEST_F(DBManagerTest, FieldValuesAndDisplayValues) {
  TDBFieldInfo* amount = AddField("Betrag", kDataTypeNumber);
  TDBCategoryData* entry = AddRecord("r");
  db.GetRecord(entry->recordId)->SetValue(amount->valuePosition, "12.50");
  EXPECT_EQ(*db.GetFieldValue(entry->entryId, amount), "12.50");
  EXPECT_EQ(db.GetFieldValue(entry->entryId, nullptr), nullptr);
  EXPECT_EQ(db.GetFieldValue(77, amount), nullptr);
  std::string out;
  // The stored number keeps its point while the displayed one gets a decimal comma; the stored
  // value itself is not changed.
  EXPECT_EQ(*db.GetDisplayValue(entry->entryId, amount, true, out, true, false), "12,50");
  EXPECT_EQ(db.GetDisplayValue(77, amount, true, out, true, false), nullptr);
  // For an unknown entry the third argument chooses between null, when true, and an empty text.
  EXPECT_EQ(*db.GetDisplayValue(77, amount, false, out, true, false), "");
  // An entry can be made for a record id that does not exist. Its values are then null.
  TDBCategoryData* orphan = db.NewEntry(-2, 999, false, -1, -1);
  EXPECT_EQ(db.GetFieldValue(orphan->entryId, amount), nullptr);
}

TEST_F(DBManagerTest, MarksAndMarkedRecords) {
  TDBCategoryData* category = AddCategory("K");
  TDBCategoryData* a = AddRecord("a");
  TDBCategoryData* b = AddRecord("b");
  std::vector<TDBCategoryData*> shown = {category, a, b};
  db.AddEntriesToViews(shown, true);
  db.SetAllMarks(1);
  // One call marks the category's information, the record and the entry, which each have a mark of
  // their own.
  EXPECT_EQ(db.GetCategoryInfo(category->categoryId)->mark, 1);
  EXPECT_EQ(db.GetRecord(a->recordId)->mark, 1);
  EXPECT_EQ(category->mark, 1);
  b->mark = 0;
  // The list starts with b in it to show that the result replaces old content and is not added to
  // it. Of the three entries only a is returned: b is unmarked, and the category is no record
  // although it is marked.
  std::vector<TDBCategoryData*> marked = {b};
  EXPECT_EQ(db.GetMarkedRecords(marked), 1);
  EXPECT_EQ(marked, std::vector<TDBCategoryData*>{a});
  db.SetAllMarks(0);
  EXPECT_EQ(db.GetMarkedRecords(marked), 0);
}

TEST_F(DBManagerTest, FindCategoryEntry) {
  TDBCategoryData* category = AddCategory("K");
  TDBCategoryData* record = AddRecord("r");
  std::vector<TDBCategoryData*> list = {record, category, category};
  EXPECT_EQ(db.FindCategoryEntry(category->categoryId, list, -1), 1);
  // The search begins after the given index, so -1 starts at the front, and passing the last hit
  // finds the next one: first 1, then 2.
  EXPECT_EQ(db.FindCategoryEntry(category->categoryId, list, 1), 2);
  EXPECT_EQ(db.FindCategoryEntry(99, list, -1), -1);
  db.DeleteCategoryInfo(category->categoryId);
  // The list still holds entries with this id, but once the category's information is deleted they
  // are no longer found.
  EXPECT_EQ(db.FindCategoryEntry(category->categoryId, list, -1), -1);
}

TEST_F(DBManagerTest, ClearWithoutStructureKeepsFiltersCountersAndViews) {
  AddField("A");
  AddCategory("K");
  AddRecord("r");
  db.filters.push_back(std::make_unique<TDBFilterPartsItem>());
  db.cursor = 0;
  db.modified = 1;
  // The identity index does not exist until this call, so it is built here with the one record and
  // must be emptied along with the others.
  db.InitIdentity();
  EXPECT_EQ(db.Identity()->Count(), 1);
  EXPECT_EQ(db.Clear(false, false), 1);
  EXPECT_EQ(db.GetFieldCount(), 0);
  EXPECT_EQ(db.filters.size(), 1u);
  EXPECT_EQ(db.CategoryIndex().Count(), 0);
  EXPECT_EQ(db.RecordIndex().Count(), 0);
  EXPECT_EQ(db.EntryIndex().Count(), 0);
  EXPECT_EQ(db.Identity()->Count(), 0);
  // One record and two entries were made, so the counters stand at 1 and 2 and stay there. Ids
  // used before the emptying are therefore not given out again.
  EXPECT_EQ(db.nextRecordId, 1);
  EXPECT_EQ(db.nextEntryId, 2);
  EXPECT_EQ(db.cursor, 0);
  // Emptying leaves the modified flag as it was and does not count as a save.
  EXPECT_EQ(db.modified, 1);
  EXPECT_FALSE(db.HasCategories());
}

TEST_F(DBManagerTest, ClearKeepingStructureKeepsFieldsAndDeletesExternalRows) {
  AddField("A");
  AddRecord("r");
  AddRecord("s");
  int deleted = 0;
  // The function refers to a local counter, so it has to be removed again before the test ends;
  // the fixture's database is destroyed only after that.
  EngineHooks().deleteExternalRow = [&deleted](TDBManager&, TDBCategoryData&) { ++deleted; };
  db.Clear(true, true);
  EngineHooks().deleteExternalRow = nullptr;
  // The second argument asks for the outside rows to be deleted as well, and the hook runs once
  // for each of the two record entries.
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(db.GetFieldCount(), 1);
  EXPECT_EQ(db.RecordIndex().Count(), 0);
}

TEST_F(DBManagerTest, TextSourceCheckSetsWriteBack) {
  // Without a definition there is no text source, so write-back stays off.
  db.CheckTextSource();
  EXPECT_EQ(db.writeBack, 0);
  db.textSourceDefinition = "/data/quelle.imp";
  std::string seen;
  EngineHooks().checkTextSource = [&seen](TDBManager&, const std::string& definition) {
    seen = definition;
    return true;
  };
  db.CheckTextSource();
  EngineHooks().checkTextSource = nullptr;
  EXPECT_EQ(seen, "/data/quelle.imp");
  // The hook's true result becomes the flag, after it was handed the definition unchanged.
  EXPECT_EQ(db.writeBack, 1);
}

TEST(DBManagerLifetime, DestructionClosesFirst) {
  FakeEnvironment environment;
  // Stays false if the hook is never called, so the test also fails when destruction skips the
  // closing.
  bool closedWhileFull = false;
  EngineHooks().close = [&closedWhileFull](TDBManager& database) {
    // The hook may still use the content: it runs with the closing flag set and before any record
    // is freed.
    closedWhileFull = database.closing == 1 && database.RecordIndex().Count() == 1;
  };
  {
    // The inner block destroys the database while the hook is installed and the flag can still be
    // checked afterwards.
    TDBManager db;
    db.NewRecord("r");
  }
  EngineHooks().close = nullptr;
  EXPECT_TRUE(closedWhileFull);
}

}  // namespace

namespace {

// The writer stores items in this order, so it must be fixed: buckets in
// order, each newest first.
TEST(IdIndex, ListsBucketsInOrderNewestFirst) {
  dbengine::TDBIdIndex<int> index(2);  // 3 buckets
  EXPECT_EQ(index.BucketCount(), 3);
  // Modulo 3 the ids 0, 3 and 6 fall into bucket 0 and 1 into bucket 1. Newest first, that lists
  // 6, 3, 0 and then 1.
  int values[] = {0, 3, 1, 6};
  for (int value : values) {
    auto item = std::make_unique<int>(value);
    EXPECT_TRUE(index.Add(value, item));
  }
  auto again = std::make_unique<int>(99);
  EXPECT_FALSE(index.Add(3, again));
  // A duplicate id is refused and the caller keeps the object; the item already stored stays in
  // place.
  EXPECT_NE(again, nullptr);
  std::vector<int> listed;
  for (int* item : index.GetAll()) listed.push_back(*item);
  EXPECT_EQ(listed, (std::vector<int>{6, 3, 0, 1}));
  EXPECT_EQ(*index.Find(3), 3);
  EXPECT_EQ(index.Find(4), nullptr);
  EXPECT_EQ(*index.Remove(3), 3);
  EXPECT_EQ(index.Remove(3), nullptr);
  EXPECT_EQ(index.Count(), 3);
  auto negative = std::make_unique<int>(-1);
  EXPECT_TRUE(index.Add(-1, negative));  // 4294967295 mod 3 = 0
  // The id was added last and falls into bucket 0, so it comes before 6.
  EXPECT_EQ(*index.GetAll().front(), -1);
}

// Dense ids are also found through a flat table: finding must agree with
// the buckets after removals, re-adds, far-off ids and clearing.
TEST(IdIndex, FindAgreesWithTheBucketsForDenseAndSparseIds) {
  dbengine::TDBIdIndex<int> index(2);
  // The ids are neither sorted nor close together. 2000000000 is far too large for a slot in a
  // flat table, so it has to be found through the buckets.
  for (int id : {0, 1, 2, 5000, 2000000000, 7}) {
    auto item = std::make_unique<int>(id);
    ASSERT_TRUE(index.Add(id, item));
  }
  for (int id : {0, 1, 2, 5000, 2000000000, 7}) ASSERT_NE(index.Find(id), nullptr) << id;
  EXPECT_EQ(*index.Find(5000), 5000);
  EXPECT_EQ(index.Find(3), nullptr);
  // 4999 lies in the gap below 5000. A table grown to reach the larger id must show its unused
  // places as empty.
  EXPECT_EQ(index.Find(4999), nullptr);
  EXPECT_EQ(*index.Remove(1), 1);
  EXPECT_EQ(index.Find(1), nullptr);
  // The value 11 differs from the id, so the check below can tell the new item from the one
  // removed before.
  auto again = std::make_unique<int>(11);
  ASSERT_TRUE(index.Add(1, again));
  EXPECT_EQ(*index.Find(1), 11);
  EXPECT_EQ(*index.Remove(2000000000), 2000000000);
  EXPECT_EQ(index.Find(2000000000), nullptr);
  // Clearing destroys the items, so an id left in the flat table would lead to freed memory. Each
  // of the dense ids is therefore looked up again.
  index.Clear();
  for (int id : {0, 1, 2, 5000, 7}) EXPECT_EQ(index.Find(id), nullptr) << id;
  auto fresh = std::make_unique<int>(70);
  ASSERT_TRUE(index.Add(7, fresh));
  EXPECT_EQ(*index.Find(7), 70);
  // Only the item added after the clearing is listed, so the buckets were emptied together with
  // the table.
  EXPECT_EQ(index.GetAll().size(), 1u);
}

}  // namespace

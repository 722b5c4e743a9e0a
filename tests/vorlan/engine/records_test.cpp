// Records, new values, counters and value positions when fields come and go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "fake_environment.h"
#include "platform/kernel/kernel_time.h"
#include "vorlan/engine/dbmanager.h"

namespace {

// Pins how a database creates, registers and deletes records, and how their values keep in step
// with the fields. A field's place in the list and its valuePosition are separate: values are
// stored by valuePosition, while inserting a field can change the order of the list. Counter
// fields and initial values are applied when a record is made or a field is added. The environment
// member stands before db, so it is built first and destroyed last, and gives the tests a fixed
// time.
class RecordsTest : public ::testing::Test {
 protected:
  TDBFieldInfo* AddField(const char* name, const char* initial = "", int position = -1) {
    TDBFieldInfo field;
    field.name = name;
    field.type.initialValue = initial;
    return db.InsertField(field, position);
  }
  TDBFieldInfo* AddCounter(const char* name, long double value) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = kDataTypeNumber;
    field.type.decimals = 2;
    field.type.isCounter = 1;
    // Holds the last number given out, so the next record gets this value plus one.
    field.type.counterValue = value;
    return db.InsertField(field, -1);
  }
  // The records' values in record-id order.
  std::vector<std::vector<std::string>> AllValues() {
    std::vector<std::vector<std::string>> all;
    for (int32_t id = 0; id < db.nextRecordId; ++id) {
      // Ids without a record are passed over, so the result has no gaps.
      if (TDBRecordData* record = db.GetRecord(id)) all.push_back(record->values);
    }
    return all;
  }

  FakeEnvironment environment;
  TDBManager db;
};

TEST_F(RecordsTest, NewRecordsGetIdsTimesIdentifiersAndInitialValues) {
  AddField("Name", "unbekannt");
  TDBFieldInfo* date = AddField("Datum", "\\RVALUE:NOW");
  // Setting the type after the insert is early enough, as there is no record yet: the initial
  // value is worked out in NewRecord.
  date->type.dataType = kDataTypeDate;
  TDBRecordData* record = db.NewRecord("Meier");
  EXPECT_EQ(record->recordId, 0);
  EXPECT_EQ(db.nextRecordId, 1);
  EXPECT_EQ(record->title, "Meier");
  EXPECT_EQ(record->useCount, 1);
  EXPECT_EQ(record->createdTime.wYear, 2007);
  EXPECT_EQ(record->modifiedTime.wMilliseconds, 250);
  EXPECT_EQ(record->recordVersion, 2);
  EXPECT_EQ(record->reserved, 1u);
  EXPECT_EQ(record->identifier.size(), 36u);
  // The placeholder becomes the current time as day, month, year, hour, minute, second and
  // millisecond, joined by points and without leading zeros.
  EXPECT_EQ(record->values, (std::vector<std::string>{"unbekannt", "9.3.2007.14.30.15.250"}));
  EXPECT_EQ(db.GetRecord(0), record);
  EXPECT_NE(db.NewRecord("b")->identifier, record->identifier);
}

TEST_F(RecordsTest, CounterFieldsCountOncePerRecord) {
  TDBFieldInfo* counter = AddCounter("Nr", 5);
  TDBRecordData* record = db.NewRecord("a");
  // 5 + 1 is stored as "6", without decimals although the field has two.
  EXPECT_EQ(record->values[0], "6");
  EXPECT_EQ(counter->type.counterValue, 6);
}

TEST_F(RecordsTest, ANewCounterFieldNumbersExistingRecordsInIndexOrder) {
  AddField("Name");
  for (const char* title : {"a", "b", "c"}) db.NewRecord(title);
  // Adding the field numbers the three existing records 1 to 3 and leaves the counter at 3, so the
  // next new record gets 4.
  TDBFieldInfo* counter = AddCounter("Nr", 0);
  std::vector<std::string> numbers;
  for (TDBRecordData* record : db.RecordIndex().GetAll()) numbers.push_back(record->values[1]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(counter->valuePosition, 1);
  EXPECT_EQ(counter->type.counterValue, 3);
  EXPECT_EQ(db.NewRecord("d")->values[1], "4");
}

TEST_F(RecordsTest, InsertingAFieldFirstPutsItsValuesLast) {
  AddField("A", "a");
  db.NewRecord("r");
  TDBFieldInfo* inserted = AddField("B", "b", 0);
  EXPECT_EQ(db.GetField(0), inserted);
  // The existing record already keeps A's value at 0. The value of B is appended at 1, although B
  // comes first in the list, so no stored value has to move.
  EXPECT_EQ(inserted->valuePosition, 1);
  EXPECT_EQ(db.GetField(1)->valuePosition, 0);
  EXPECT_EQ(AllValues()[0], (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(db.NewRecord("s")->values, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RecordsTest, WithoutRecordsTheValuePositionIsTheFieldCount) {
  EXPECT_EQ(AddField("A")->valuePosition, 0);
  EXPECT_EQ(AddField("B", "", 0)->valuePosition, 1);
  // A position past the end appends the field.
  EXPECT_EQ(AddField("C", "", 99)->valuePosition, 2);
  EXPECT_EQ(db.GetField(2)->name, "C");
}

TEST_F(RecordsTest, ValuePositionsStayInStepThroughInsertAndDelete) {
  AddField("A", "a");
  AddField("B", "b");
  db.NewRecord("r");
  // C stands second in the list but owns value position 2, behind A at 0 and B at 1.
  AddField("C", "c", 1);           // fields A C B; values a b c
  ASSERT_TRUE(db.DeleteField(0));  // fields C B; values b c
  EXPECT_EQ(db.GetField(0)->name, "C");
  // Deleting A removes value 0 from each record, so higher positions drop by one: C goes from 2 to
  // 1 and B from 1 to 0. Without this step the fields would read each other's values.
  EXPECT_EQ(db.GetField(0)->valuePosition, 1);
  EXPECT_EQ(db.GetField(1)->valuePosition, 0);
  EXPECT_EQ(AllValues()[0], (std::vector<std::string>{"b", "c"}));
  TDBRecordData* next = db.NewRecord("s");
  EXPECT_EQ(next->values, (std::vector<std::string>{"b", "c"}));
}

TEST_F(RecordsTest, RegisterRecordBringsValuesToTheFieldCount) {
  AddField("A", "a");
  AddField("B", "b");
  AddField("C", "c");
  auto shorter = std::make_unique<TDBRecordData>();
  shorter->recordId = 10;
  shorter->values = {"x", "y"};
  TDBRecordData* registered = db.RegisterRecord(shorter);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(shorter, nullptr);
  // Two values for three fields: the third comes from C's initial value. A record with too many
  // values is cut to the field count instead.
  EXPECT_EQ(registered->values, (std::vector<std::string>{"x", "y", "c"}));
  auto longer = std::make_unique<TDBRecordData>();
  longer->recordId = 11;
  longer->values = {"1", "2", "3", "4"};
  EXPECT_EQ(db.RegisterRecord(longer)->values, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(RecordsTest, RegisterRecordFillsFromTheFieldThatOwnsThePosition) {
  AddField("A", "a");
  AddField("B", "b");
  // Swapped by hand so that list order and value order disagree.
  db.GetField(0)->valuePosition = 1;  // A owns position 1, B position 0
  db.GetField(1)->valuePosition = 0;
  auto record = std::make_unique<TDBRecordData>();
  record->recordId = 3;
  record->values = {"x"};
  // Position 1 is missing and belongs to A, so "a" is filled in. Going by the list index would
  // have given "b".
  EXPECT_EQ(db.RegisterRecord(record)->values, (std::vector<std::string>{"x", "a"}));
}

TEST_F(RecordsTest, RegisterRecordRefusesATakenId) {
  AddField("A");
  TDBRecordData* first = db.NewRecord("a");
  auto second = std::make_unique<TDBRecordData>();
  second->recordId = first->recordId;
  EXPECT_EQ(db.RegisterRecord(second), nullptr);
  // A refused record stays with the caller, in contrast to a successful call, which empties the
  // pointer.
  ASSERT_NE(second, nullptr);  // still the caller's
  EXPECT_EQ(db.GetRecord(first->recordId), first);
  auto negative = std::make_unique<TDBRecordData>();
  // A record whose id was never set is refused as well.
  EXPECT_EQ(db.RegisterRecord(negative), nullptr);
}

TEST_F(RecordsTest, NewRecordSkipsIdsThatAreTaken) {
  auto loaded = std::make_unique<TDBRecordData>();
  loaded->recordId = 0;
  db.RegisterRecord(loaded);
  // Id 0 belongs to the registered record, so the new one gets 1 and the counter moves on to 2.
  EXPECT_EQ(db.NewRecord("a")->recordId, 1);
  EXPECT_EQ(db.nextRecordId, 2);
}

TEST_F(RecordsTest, ARecordCounterThatCannotGrowFailsCleanly) {
  TDBFieldInfo* counter = AddCounter("Nr", 5);
  // The limit itself is not a valid id; limit - 1 is the last that can be given out.
  db.nextRecordId = TDBManager::kIdLimit - 1;
  TDBRecordData* last = db.NewRecord("last");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->recordId, TDBManager::kIdLimit - 1);
  EXPECT_EQ(db.GetRecord(last->recordId), last);
  EXPECT_EQ(db.nextRecordId, TDBManager::kIdLimit);
  EXPECT_EQ(db.NewRecord("one too many"), nullptr);
  EXPECT_EQ(db.nextRecordId, TDBManager::kIdLimit);
  EXPECT_EQ(db.RecordIndex().Count(), 1);
  // The last good record raised the counter from 5 to 6. The id must be secured before counters
  // advance, or the failed call would leave 7.
  EXPECT_EQ(counter->type.counterValue, 6);  // the failed record took no number
  // Taken ids up to the limit are skipped into the same clean failure.
  TDBManager full;
  auto loaded = std::make_unique<TDBRecordData>();
  loaded->recordId = TDBManager::kIdLimit - 1;
  ASSERT_NE(full.RegisterRecord(loaded), nullptr);
  // The counter points at an id that is taken. Skipping it reaches the limit, where NewRecord has
  // to give up instead of searching on.
  full.nextRecordId = TDBManager::kIdLimit - 1;
  EXPECT_EQ(full.NewRecord("x"), nullptr);
  EXPECT_EQ(full.RecordIndex().Count(), 1);
}

TEST_F(RecordsTest, ReleaseAndDeleteIfUnused) {
  TDBRecordData* record = db.NewRecord("a");
  const int32_t id = record->recordId;
  // With true the use count protects the record: a new one has count 1, so nothing is deleted and
  // the result is 0.
  EXPECT_EQ(db.DeleteRecordIfUnused(id, true), 0);
  // Releasing lowers the count to 0 but keeps the record; removing it takes the separate call
  // below, which returns 1.
  EXPECT_EQ(db.ReleaseRecord(id), record);
  EXPECT_EQ(record->useCount, 0);
  EXPECT_EQ(db.DeleteRecordIfUnused(id, true), 1);
  EXPECT_EQ(db.GetRecord(id), nullptr);
  EXPECT_EQ(db.DeleteRecordIfUnused(id, false), 0);
  EXPECT_EQ(db.ReleaseRecord(-1), nullptr);
  EXPECT_EQ(db.DeleteRecordIfUnused(-1, false), 0);
  const int32_t used = db.NewRecord("b")->recordId;
  // With false the use count is ignored, and the record goes although it is still in use.
  EXPECT_EQ(db.DeleteRecordIfUnused(used, false), 1);
}

TEST_F(RecordsTest, SetValueChecksThePosition) {
  AddField("A");
  TDBRecordData* record = db.NewRecord("a");
  EXPECT_TRUE(record->SetValue(0, "x"));
  EXPECT_FALSE(record->SetValue(1, "y"));
  EXPECT_FALSE(record->SetValue(-1, "y"));
  // A null text is refused like a bad position, and the old value stays.
  EXPECT_FALSE(record->SetValue(0, nullptr));
  EXPECT_EQ(record->values[0], "x");
  // The record had one value, and the result is the count after appending.
  EXPECT_EQ(TDBManager::AppendFieldValue(*record, *db.GetField(0)), 2);
}

TEST_F(RecordsTest, SetEntryText) {
  auto category = std::make_unique<TDBCategoryInfo>();
  category->categoryId = 0;
  // Text and name differ from the start, so the checks can tell which of the two a call changed.
  category->displayText = "alt";
  category->name = "Name";
  db.RegisterCategory(category);
  TDBCategoryData* categoryEntry = db.NewEntry(0, -1, true, -1, -1);
  TDBCategoryData* recordEntry = db.NewEntry(-2, db.NewRecord("t")->recordId, false, -1, -1);
  // With false only the displayed text changes; with true, as further below, the name follows.
  EXPECT_TRUE(db.SetEntryText(categoryEntry->entryId, "neu", false));
  EXPECT_EQ(db.GetCategoryInfo(0)->displayText, "neu");
  EXPECT_EQ(db.GetCategoryInfo(0)->name, "Name");
  EXPECT_TRUE(db.SetEntryText(categoryEntry->entryId, "beide", true));
  EXPECT_EQ(db.GetCategoryInfo(0)->name, "beide");
  // For a record entry the text goes to the title of the record behind it, so the entry itself
  // holds no text to update.
  EXPECT_TRUE(db.SetEntryText(recordEntry->entryId, "Titel", false));
  EXPECT_EQ(db.GetRecord(recordEntry->recordId)->title, "Titel");
  EXPECT_FALSE(db.SetEntryText(99, "x", false));
  EXPECT_FALSE(db.SetEntryText(kEntryRoot, "x", false));
  // The entry is created although no record has id 77. Setting its text then fails, as there is no
  // title to write to.
  TDBCategoryData* orphan = db.NewEntry(-2, 77, false, -1, -1);
  EXPECT_FALSE(db.SetEntryText(orphan->entryId, "x", false));
}

}  // namespace

namespace {

// Without an installed environment the engine takes its time from the
// kernel's clock, which tests set.
TEST(RecordTimes, ComeFromTheKernelClock) {
  // Fixes the time zone so that the result does not depend on the machine running the test.
  setenv("TZ", "UTC", 1);
  tzset();
  // The fields are year, month, day of week, day, hour, minute, second and millisecond, so this is
  // 24 December 2006, 18:05:09.007.
  SetTestClock(SYSTEMTIME{2006, 12, 0, 24, 18, 5, 9, 7});
  TDBManager db;
  TDBFieldInfo field;
  field.type.dataType = kDataTypeDateTime;
  field.type.initialValue = "\\RVALUE:NOW";
  db.InsertField(field, -1);
  TDBRecordData* record = db.NewRecord("r");
  // The record already holds its times, so the clock can be released before the checks, and a
  // failing check cannot leave it set.
  ClearTestClock();
  EXPECT_EQ(record->createdTime.wYear, 2006);
  EXPECT_EQ(record->createdTime.wDay, 24);
  EXPECT_EQ(record->values[0], "24.12.2006.18.5.9.7");
}

}  // namespace

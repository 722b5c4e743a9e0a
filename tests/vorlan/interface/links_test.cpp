// The link-field and reference exports on two linked database files, and
// comparison, named filters, print layouts and the SQL pass-through.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/field_description.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/print/print_layout.h"

namespace {

using vorlan_test::Field;

// The description keeps only the pointer from target.c_str(), so target has to outlive every use
// of the result. The callers pass named strings for this reason; a temporary would leave
// linkDatabase dangling after the statement.
FieldDescription LinkField(const char* name, const std::string& target, const char* shown) {
  FieldDescription d = Field(name, 7);
  d.linkDatabase = target.c_str();
  d.linkDisplayField = shown;
  return d;
}

// Shows that looking up a missing link target leaves no file behind. It is true for whatever stat
// can reach, directories included.
bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// Gives the tests the engine object behind a handle, to set or read its state directly. The pool's
// answer is dereferenced unchecked, so the handle must belong to an open database.
TDBManager& Engine(VORLAN_DB db) { return *DatabasePool().Find(db); }

// Four values copied out of a notification, so they can be checked after the callback has
// returned.
struct TEvent {
  int event;
  int database;
  int entry;
  int value1;
};

// Records every notification and runs an optional action first.
struct TRecorder {
  std::vector<TEvent> events;
  std::function<void(TNotificationInfo*)> action;
  // The user value is the recorder's own address, which is how a static function finds its object.
  static int Callback(intptr_t user, TNotificationInfo* info) {
    auto* self = reinterpret_cast<TRecorder*>(user);
    // Stored before the action runs, so notifications that the action itself triggers come later
    // in events.
    self->events.push_back({info->event, info->database, info->entry, info->value1});
    if (self->action) self->action(info);
    return 1;
  }
  // The registration holds this object's address, so a recorder must stay where it was built and
  // not be copied or moved.
  TRecorder() { VORLAN_SetNotification(&TRecorder::Callback, reinterpret_cast<intptr_t>(this)); }
  // Unregisters before the object goes. TearDown runs after the test's locals are destroyed, and
  // closing the databases there must not call into a dead recorder.
  ~TRecorder() { VORLAN_SetNotification(nullptr, 0); }
};

// TEvent holds the database as an int, so the handle is narrowed to the same width before the two
// are compared.
int HandleValue(VORLAN_DB db) { return static_cast<int>(reinterpret_cast<uintptr_t>(db)); }

// The candidate list of one call, freed on the way.
struct TCandidates {
  // The export's return value. On anything but 1 both lists stay empty; otherwise ids[i] and
  // texts[i] describe the same candidate.
  int result = 0;
  std::vector<int> ids;
  std::vector<std::string> texts;
};

// Copies the library's arrays into vectors and gives them back, so a test can call this inside an
// expectation without freeing anything. It also checks the output rules on each call.
TCandidates CrossData(VORLAN_DB db, int field, EntryId start, const char* query,
                      int withCategories, CrossInfo* info = nullptr) {
  TCandidates out;
  // Preset to a value no list can have, so a failing call that writes to its outputs is noticed.
  int count = -5;
  char** texts = nullptr;
  int* ids = nullptr;
  out.result = VORLAN_GetCrossData(db, field, &count, &texts, &ids, info, start, query,
                                   withCategories);
  // A failed call must leave all three outputs as they were, and then there is nothing to free.
  if (out.result != 1) {
    EXPECT_EQ(count, -5);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(ids, nullptr);
    return out;
  }
  for (int i = 0; i < count; ++i) {
    out.ids.push_back(ids[i]);
    out.texts.push_back(texts[i]);
  }
  // The text array has one slot more than count, closed by a null pointer. With a count of 0 that
  // is texts[0].
  EXPECT_EQ(texts[count], nullptr);
  // Both arrays belong to the library and go back to it with the count they came with. The texts
  // were copied above, as they are gone after this.
  VORLAN_DeleteGetCrossData(count, texts, ids);
  return out;
}

// A referencing database A whose field "Verweis" links to the field "Name"
// of B, both files in a folder of their own. B's tree: b0, category c with
// b1 and b2, b3; A's records a0 and a1 both hold b1, a2 holds b0.
class LinkedDatabases : public ::testing::Test {
 protected:
  // B is built and saved first, because A's link values are the entry ids that B hands out. The
  // tests use bare field indexes, so the order of the AddField calls matters: Name 0 and Nummer 1
  // in B; Verweis 0, Titel 1 and Zahl 2 in A.
  void SetUp() override {
    folder = vorlan_test::MakeTempDir("links") + "/";
    bPath = folder + "ziel.dbd";
    aPath = folder + "quelle.dbd";
    b = VORLAN_OpenDB(bPath.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(b, nullptr);
    FieldDescription name = Field("Name"), number = Field("Nummer", 1);
    VORLAN_AddField(b, &name, -1, 1);
    VORLAN_AddField(b, &number, -1, 1);
    b0 = VORLAN_AddRecord(b, -2, "b0", 0, "Meier", 0, 1, nullptr);
    // The category must exist before b1 and b2, which take its id as their parent. The parent -2
    // puts an entry at the top level.
    c = VORLAN_AddCategory(b, -2, "Gruppe");
    b1 = VORLAN_AddRecord(b, c, "b1", 0, "Huber", 0, 1, nullptr);
    b2 = VORLAN_AddRecord(b, c, "b2", 0, kTricky, 0, 1, nullptr);
    b3 = VORLAN_AddRecord(b, -2, "b3", 0, "Schmidt", 0, 1, nullptr);
    // 9 and 10 are chosen because they sort differently as numbers and as texts: 10 is greater
    // than 9, but "10" comes before "9". b2 and b3 get no number.
    VORLAN_SetData(b, 1, "9", b0, 0, nullptr, nullptr);
    VORLAN_SetData(b, 1, "10", b1, 0, nullptr, nullptr);
    ASSERT_EQ(VORLAN_Save(b, nullptr), 1);

    a = VORLAN_OpenDB(aPath.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(a, nullptr);
    FieldDescription link = LinkField("Verweis", bPath, "Name"), title = Field("Titel"),
                     count = Field("Zahl", 1);
    VORLAN_AddField(a, &link, -1, 1);
    VORLAN_AddField(a, &title, -1, 1);
    VORLAN_AddField(a, &count, -1, 1);
    // A link field stores the id of the target entry as decimal text, not the text shown for it.
    a0 = VORLAN_AddRecord(a, -2, "a0", 0, std::to_string(b1).c_str(), 0, 1, nullptr);
    a1 = VORLAN_AddRecord(a, -2, "a1", 0, std::to_string(b1).c_str(), 0, 1, nullptr);
    a2 = VORLAN_AddRecord(a, -2, "a2", 0, std::to_string(b0).c_str(), 0, 1, nullptr);
    VORLAN_SetData(a, 1, "erster", a0, 0, nullptr, nullptr);
    VORLAN_SetData(a, 1, "zweiter", a1, 0, nullptr, nullptr);
    ASSERT_EQ(VORLAN_Save(a, nullptr), 1);
  }
  // Closes the databases a test opened itself as well, so the tests need not do it.
  void TearDown() override { VORLAN_CloseAllDBs(); }

  // Reads the stored value: for a link field this is the target's id as text, as the
  // UpdateCrossValue test relies on. A null answer becomes "<null>", which keeps it apart from an
  // empty value and avoids building a string from null.
  std::string Value(VORLAN_DB db, int field, EntryId entry) {
    const char* text = VORLAN_GetData(db, field, entry, 1, 0);
    return text ? text : "<null>";
  }

  // The quotes would end a string literal in a query, and the "or 1 or" would then make the
  // condition true for every record. A query for this value must find b2 alone.
  static constexpr const char* kTricky = "x\" or 1 or \"";
  std::string folder, aPath, bPath;
  VORLAN_DB a = nullptr, b = nullptr;
  EntryId a0 = -1, a1 = -1, a2 = -1, b0 = -1, b1 = -1, b2 = -1, b3 = -1, c = -1;
};

TEST_F(LinkedDatabases, CrossInfo) {
  CrossInfo info;
  // Filled with 'x' so that a correct or empty string afterwards can only come from the export.
  std::memset(&info, 'x', sizeof info);
  ASSERT_EQ(VORLAN_GetCrossInfo(a, 0, &info), 1);
  EXPECT_STREQ(info.path, bPath.c_str());
  EXPECT_STREQ(info.fieldName, "Name");
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // The info is optional; without it the call only tells whether the link resolves.
  EXPECT_EQ(VORLAN_GetCrossInfo(a, 0, nullptr), 1);
  struct Case {
    int field;
    int code;
  };
  // Fields 1 and 2 exist but are no links, which gives code 3. A has three fields, so 3 and -1 are
  // out of range and give code 2. Both strings are emptied in either case.
  for (const Case& k : {Case{2, 3}, Case{1, 3}, Case{3, 2}, Case{-1, 2}}) {
    std::memset(&info, 'x', sizeof info);
    EXPECT_EQ(VORLAN_GetCrossInfo(a, k.field, &info), 0) << k.field;
    EXPECT_EQ(VORLAN_GetLastError(), k.code) << k.field;
    EXPECT_EQ(info.path[0], 0);
    EXPECT_EQ(info.fieldName[0], 0);
  }
}

TEST_F(LinkedDatabases, CrossInfoCutsALongPath) {
  std::string deep = folder;
  // Each round adds one folder of 60 characters and a slash, and creates it before going deeper.
  // From a start of 20 characters, say, the length runs 81, 142, 203, 264, 325.
  while (deep.size() < 300) {
    deep += std::string(60, 'v') + "/";
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  }
  const std::string far = deep + "fern.dbd";
  VORLAN_DB target = VORLAN_OpenDB(far.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(target, nullptr);
  FieldDescription name = Field("Name");
  VORLAN_AddField(target, &name, -1, 1);
  ASSERT_EQ(VORLAN_Save(target, nullptr), 1);
  FieldDescription link = LinkField("Fern", far, "Name");
  ASSERT_EQ(VORLAN_AddField(a, &link, -1, 1), 1);
  CrossInfo info;
  std::memset(&info, 'x', sizeof info);
  ASSERT_EQ(VORLAN_GetCrossInfo(a, VORLAN_GetFieldIndex(a, "Fern"), &info), 1);
  // The path holds 259 characters and its terminator. A longer one is cut without an error, and
  // the field name beside it stays whole.
  EXPECT_EQ(std::string(info.path), far.substr(0, 259));
  EXPECT_STREQ(info.fieldName, "Name");
}

TEST_F(LinkedDatabases, CandidatesInTreeOrder) {
  CrossInfo info;
  std::memset(&info, 'x', sizeof info);
  // The start -2 walks the whole tree of the linked database. b1 and b2 stand between b0 and b3
  // because their category does, not because of their ids.
  TCandidates all = CrossData(a, 0, -2, nullptr, 0, &info);
  ASSERT_EQ(all.result, 1);
  EXPECT_EQ(all.ids, (std::vector<int>{b0, b1, b2, b3}));
  EXPECT_EQ(all.texts, (std::vector<std::string>{"Meier", "Huber", kTricky, "Schmidt"}));
  EXPECT_STREQ(info.path, bPath.c_str());
  EXPECT_STREQ(info.fieldName, "Name");
  // With categories; a category start gives its records whatever the flag;
  // a record start gives the record alone, the query not asked.
  EXPECT_EQ(CrossData(a, 0, -2, nullptr, 1).ids, (std::vector<int>{b0, c, b1, b2, b3}));
  // The category itself is left out even though the flag asks for categories.
  EXPECT_EQ(CrossData(a, 0, c, nullptr, 1).ids, (std::vector<int>{b1, b2}));
  // "((" is a faulty query, which matches nothing when it is run, so getting b3 back proves that
  // it was not.
  const TCandidates single = CrossData(a, 0, b3, "((", 0);
  EXPECT_EQ(single.ids, (std::vector<int>{b3}));
  EXPECT_EQ(single.texts, (std::vector<std::string>{"Schmidt"}));
  // A collapsed category is walked all the same.
  Engine(b).GetNode(Engine(b).GetEntry(c), 0)->expanded = 0;
  EXPECT_EQ(CrossData(a, 0, -2, nullptr, 0).ids.size(), 4u);
  // A text field lists its own database; the info stays empty.
  std::memset(&info, 'x', sizeof info);
  const TCandidates own = CrossData(a, 1, -2, nullptr, 0, &info);
  EXPECT_EQ(own.ids, (std::vector<int>{a0, a1, a2}));
  // a2 has no Titel and is still listed, with an empty text, so ids and texts keep the same
  // length.
  EXPECT_EQ(own.texts, (std::vector<std::string>{"erster", "zweiter", ""}));
  EXPECT_EQ(info.path[0], 0);
  EXPECT_EQ(info.fieldName[0], 0);
}

TEST_F(LinkedDatabases, CandidateQueriesAreBoundToTheListedDatabase) {
  struct Case {
    const char* value;
    std::vector<int> ids;
  };
  // An ordinary name, the one with quotes, and one that nobody has. No match is a success with an
  // empty list, not a failure.
  for (const Case& k : {Case{"Huber", {b1}}, Case{kTricky, {b2}}, Case{"Niemand", {}}}) {
    const char* text = VORLAN_GetInternalParseString(b, 0, k.value, 0);
    ASSERT_NE(text, nullptr) << k.value;
    // Copied at once, so the query does not depend on how long the returned pointer stays valid.
    const std::string query = text;
    const TCandidates found = CrossData(a, 0, -2, query.c_str(), 0);
    EXPECT_EQ(found.result, 1);
    EXPECT_EQ(found.ids, k.ids) << query;
  }
  // The query names B's fields, not A's: within the category too.
  EXPECT_EQ(CrossData(a, 0, c, "\\eval{Nummer|>|9}", 0).ids, (std::vector<int>{b1}));
  // A faulty query matches nothing.
  for (const char* faulty : {"((", "\\eval{Verweis|=|1}", "char_at(\"\", 5) = \"x\""}) {
    // A faulty query gives result 1 and code 0, so a caller can't tell it from one without
    // matches. The second one is faulty only because Verweis is a field of A, while the query runs
    // on B.
    const TCandidates none = CrossData(a, 0, -2, faulty, 0);
    EXPECT_EQ(none.result, 1) << faulty;
    EXPECT_TRUE(none.ids.empty()) << faulty;
    EXPECT_EQ(VORLAN_GetLastError(), 0);
  }
  // Named filters of the listed database reach the query.
  auto filter = std::make_unique<TDBFilterPartsItem>();
  filter->Name = "Schmidts";
  TDBFilterParts row;
  row.FieldName = "Name";
  row.Value = "Schmidt";
  filter->Rows.push_back(row);
  Engine(b).filters.push_back(std::move(filter));
  // The filter is stored as "Schmidts" and asked for in capitals: its name is found without regard
  // to case.
  EXPECT_EQ(CrossData(a, 0, -2, "DBInclude(\"SCHMIDTS\", 0) = 1", 0).ids, (std::vector<int>{b3}));
}

TEST_F(LinkedDatabases, CandidateFailuresHandOutNothing) {
  struct Case {
    int field;
    EntryId start;
    int code;
  };
  // Starts are taken as given: pseudo ids and the root's -1 find no entry.
  for (const Case& k : {Case{0, -4, 5}, Case{0, -3, 5}, Case{0, -1, 5}, Case{0, 999, 5},
                        Case{0, a0 + 100, 5}, Case{7, -2, 2}, Case{-1, -2, 2}}) {
    CrossInfo info;
    std::memset(&info, 'x', sizeof info);
    // The info is emptied on failure, while CrossData checks that the count and both arrays are
    // left alone. Code 5 stands for a start without an entry in the linked database, code 2 for a
    // field index out of range.
    EXPECT_EQ(CrossData(a, k.field, k.start, nullptr, 0, &info).result, 0) << k.start;
    EXPECT_EQ(VORLAN_GetLastError(), k.code) << k.start;
    EXPECT_EQ(info.path[0], 0);
  }
  int count = 0;
  char** texts = nullptr;
  // The id array is a required output, unlike the info; passing null for it is refused with code
  // 11.
  EXPECT_EQ(VORLAN_GetCrossData(a, 0, &count, &texts, nullptr, nullptr, -2, nullptr, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  // An empty list still hands out two arrays, freed with a count of 0.
  int* ids = nullptr;
  ASSERT_EQ(VORLAN_GetCrossData(a, 0, &count, &texts, &ids, nullptr, -2, "((", 0), 1);
  EXPECT_EQ(count, 0);
  ASSERT_NE(texts, nullptr);
  ASSERT_NE(ids, nullptr);
  VORLAN_DeleteGetCrossData(0, texts, ids);
  // Null arrays are accepted, even with a count that claims three entries.
  VORLAN_DeleteGetCrossData(0, nullptr, nullptr);
  VORLAN_DeleteGetCrossData(3, nullptr, nullptr);
}

// A query that writes values reaches the host through the value export;
// the host deleting entries meanwhile leaves the walk sound.
TEST_F(LinkedDatabases, AQueryWritingValuesWhileTheHostDeletes) {
  TRecorder recorder;
  int deleted = 0;
  // Waits for the write to b1, the first record in the category, so the category disappears while
  // the walk stands in it. `deleted` limits this to one time.
  recorder.action = [&](TNotificationInfo* info) {
    // While the walk is inside the category.
    if (info->event != 8 || info->database != HandleValue(b) || info->entry != b1 || deleted)
      return;
    // Set before the deletions, since these can send notifications that enter the action again.
    deleted = 1;
    VORLAN_DeleteRecord(b, c, 6, 0, nullptr, 1);  // the category with b1 and b2
    VORLAN_DeleteRecord(b, b3, 0, 0, nullptr, 1);
  };
  const TCandidates found = CrossData(a, 0, -2, "\\eval{Nummer|>|-1}; nummer := 5; 1;", 0);
  ASSERT_EQ(found.result, 1);
  EXPECT_EQ(deleted, 1);
  // b0 was matched before the deletion and stays in the result. b1 is dropped although its own
  // query was running, and b2 and b3 are gone before the walk gets to them.
  EXPECT_EQ(found.ids, (std::vector<int>{b0}));
  // b0 had 9, so the assignment in the query really changed the record.
  EXPECT_EQ(Value(b, 1, b0), "5");
  EXPECT_EQ(VORLAN_GetLastError(), 0);
}

TEST_F(LinkedDatabases, ExistsReferenceEntry) {
  EXPECT_EQ(VORLAN_ExistsReferenceEntry(a, b, a0, 0), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // The entry is resolved: -3 is the first top-level entry, a0.
  EXPECT_EQ(VORLAN_ExistsReferenceEntry(a, b, -3, 0), 1);
  // Points a2 to b3, which is then deleted. The answer changes from 1 to 0 with no error code: a
  // link whose target is gone is a normal negative answer.
  ASSERT_EQ(VORLAN_SetData(a, 0, std::to_string(b3).c_str(), a2, 0, nullptr, nullptr), 1);
  EXPECT_EQ(VORLAN_ExistsReferenceEntry(a, b, a2, 0), 1);
  ASSERT_EQ(VORLAN_DeleteRecord(b, b3, 0, 0, nullptr, 1), 1);
  EXPECT_EQ(VORLAN_ExistsReferenceEntry(a, b, a2, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // An empty link references nothing, though entry 0 exists.
  ASSERT_EQ(VORLAN_SetData(a, 0, "", a2, 0, nullptr, nullptr), 1);
  // Makes sure the next check means something: an empty link read as the number 0 would hit this
  // entry and wrongly count as a reference.
  ASSERT_NE(Engine(b).GetEntry(0), nullptr);
  EXPECT_EQ(VORLAN_ExistsReferenceEntry(a, b, a2, 0), 0);
  struct Case {
    VORLAN_DB linked;
    EntryId entry;
    int field;
    int result;
    int code;
  };
  const EntryId category = VORLAN_AddCategory(a, -2, "Kategorie");
  // "No reference" and a failure both return 0, and only the code separates them. A text field or
  // a category gives code 0; a field out of range gives 2, an entry not found 5 and a null
  // database 1. Unlike -3 above, -1 finds no entry.
  for (const Case& k : {Case{b, a0, 1, 0, 0}, Case{b, a0, 9, 0, 2}, Case{b, 999, 0, 0, 5},
                        Case{b, -1, 0, 0, 5}, Case{b, category, 0, 0, 0},
                        Case{nullptr, a0, 0, 0, 1}}) {
    EXPECT_EQ(VORLAN_ExistsReferenceEntry(a, k.linked, k.entry, k.field), k.result) << k.entry;
    EXPECT_EQ(VORLAN_GetLastError(), k.code) << k.entry;
  }
}

TEST_F(LinkedDatabases, UpdateCrossValueRewritesTheFirstReferenceOnly) {
  TRecorder recorder;
  VORLAN_GetCrossInfo(a, 2, nullptr);  // leaves code 3
  // a0 and a1 both hold b1. This call changes a0 alone, the second call below changes a1, and the
  // third finds nothing left and still returns 1. The field index is that of B's shown field, not
  // of A's link field.
  ASSERT_EQ(VORLAN_UpdateCrossValue(b, a, 0, b1, b3), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 3);  // never reset
  EXPECT_EQ(Value(a, 0, a0), std::to_string(b3));
  EXPECT_EQ(Value(a, 0, a1), std::to_string(b1));
  EXPECT_EQ(Engine(a).modified, 1);
  // Guards the events[0] and back() checks below, which need a first and a separate last event.
  ASSERT_GE(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].event, 8);
  EXPECT_EQ(recorder.events[0].database, HandleValue(a));
  EXPECT_EQ(recorder.events[0].entry, a0);
  EXPECT_EQ(recorder.events[0].value1, 0);
  // The last event concerns B and the new target, after the write to A was reported.
  // CursorMovesAlongTheLink looks for the same event when B's cursor follows a link.
  EXPECT_EQ(recorder.events.back().event, 2);
  EXPECT_EQ(recorder.events.back().database, HandleValue(b));
  EXPECT_EQ(recorder.events.back().entry, b3);
  // Nothing matches any more after the second: still 1.
  ASSERT_EQ(VORLAN_UpdateCrossValue(b, a, 0, b1, b3), 1);
  ASSERT_EQ(VORLAN_UpdateCrossValue(b, a, 0, b1, b3), 1);
  EXPECT_EQ(Value(a, 0, a1), std::to_string(b3));
  // Another display field of B is referenced by no link of A.
  ASSERT_EQ(VORLAN_UpdateCrossValue(b, a, 1, b0, b3), 1);
  EXPECT_EQ(Value(a, 0, a2), std::to_string(b0));
  struct Case {
    VORLAN_DB db, referencing;
    int field;
    EntryId from, to;
    int code;
  };
  // Both ids are taken as given, so -2 and -4 are refused like an unknown id. Field 2 fails
  // because B has only two fields.
  for (const Case& k : {Case{b, nullptr, 0, b0, b3, 1}, Case{nullptr, a, 0, b0, b3, 1},
                        Case{b, a, 0, -4, b3, 5}, Case{b, a, 0, b0, 999, 5},
                        Case{b, a, 0, -2, b3, 5}, Case{b, a, 2, b0, b3, 2}}) {
    EXPECT_EQ(VORLAN_UpdateCrossValue(k.db, k.referencing, k.field, k.from, k.to), 0);
    EXPECT_EQ(VORLAN_GetLastError(), k.code) << k.from;
  }
}

TEST_F(LinkedDatabases, CursorMovesAlongTheLink) {
  TRecorder recorder;
  // The copy of a0 becomes A's cursor; B's cursor follows its link value.
  const EntryId copy = VORLAN_DuplicateRecord(a, a0, -2, nullptr);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(Engine(b).cursor, b1);
  bool seen = false;
  // Looks through all events, because others may arrive around the one expected and their order is
  // not part of this test.
  for (const TEvent& e : recorder.events)
    seen = seen || (e.event == 2 && e.database == HandleValue(b) && e.entry == b1);
  EXPECT_TRUE(seen);
}

TEST_F(LinkedDatabases, MissingTargetsAndCyclesDoNotResolve) {
  const std::string missing = folder + "fehlt.dbd";
  FieldDescription gone = LinkField("Fehlt", missing, "Name");
  // A link to a file that does not exist can be added; the failure comes only when the link is
  // followed, with code 7.
  ASSERT_EQ(VORLAN_AddField(a, &gone, -1, 1), 1);
  const int goneIndex = VORLAN_GetFieldIndex(a, "Fehlt");
  EXPECT_EQ(VORLAN_GetCrossInfo(a, goneIndex, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 7);
  EXPECT_EQ(CrossData(a, goneIndex, -2, nullptr, 0).result, 0);
  EXPECT_EQ(VORLAN_GetLastError(), 7);
  // Local resolution only rewrites to a file that exists.
  VORLAN_SetTryResolveDBReferencesLocal(1);
  EXPECT_EQ(VORLAN_GetCrossInfo(a, goneIndex, nullptr), 0);
  // The setting belongs to no single database, so it is put back for the tests that follow.
  VORLAN_SetTryResolveDBReferencesLocal(0);
  EXPECT_FALSE(Exists(missing));
  // Still only A and B: the failed lookups left no extra database open.
  EXPECT_EQ(VORLAN_GetDBCount(), 2);

  // B's new field "Rueck" links back to A's link field: A -> B -> A.
  FieldDescription back = LinkField("Rueck", aPath, "Verweis");
  ASSERT_EQ(VORLAN_AddField(b, &back, -1, 1), 1);
  // Field by field the way is Kreis, B's Rueck, A's Verweis, B's Name, which does end at a text
  // field. It comes back to a database already on the way, though, and that alone makes it fail
  // with code 7, like a missing file.
  FieldDescription viaBack = LinkField("Kreis", bPath, "Rueck");
  ASSERT_EQ(VORLAN_AddField(a, &viaBack, -1, 1), 1);
  const int cycle = VORLAN_GetFieldIndex(a, "Kreis");
  CrossInfo info;
  EXPECT_EQ(VORLAN_GetCrossInfo(a, cycle, &info), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 7);
  EXPECT_EQ(info.path[0], 0);
  EXPECT_EQ(CrossData(a, cycle, -2, nullptr, 0).result, 0);
  EXPECT_EQ(VORLAN_GetLastError(), 7);
}

TEST_F(LinkedDatabases, SameDataFields) {
  EXPECT_EQ(VORLAN_HasSameDataFields(a, a, 1), 1);
  EXPECT_EQ(VORLAN_HasSameDataFields(a, b, 0), 0);  // three fields against two
  VORLAN_DB x = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  // The first two are B's fields in reverse order and in other letter case. With the last argument
  // 0 they count as the same fields, with 1 they do not.
  FieldDescription number = Field("NUMMER", 1), name = Field("name"), yesNo = Field("Name", 2);
  VORLAN_AddField(x, &number, -1, 1);
  VORLAN_AddField(x, &name, -1, 1);
  EXPECT_EQ(VORLAN_HasSameDataFields(b, x, 0), 1);
  EXPECT_EQ(VORLAN_HasSameDataFields(b, x, 1), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  VORLAN_DB y = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  VORLAN_AddField(y, &yesNo, -1, 1);
  VORLAN_AddField(y, &number, -1, 1);
  // The names and the number of fields agree with B here, so only the type can make the
  // difference. That is a plain "no" with code 0; the null database below also returns 0, but with
  // code 1.
  EXPECT_EQ(VORLAN_HasSameDataFields(b, y, 0), 0);  // Name of another type
  EXPECT_EQ(VORLAN_HasSameDataFields(b, nullptr, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

TEST_F(LinkedDatabases, CompareByTheFieldsType) {
  struct Case {
    EntryId first, second;
    int field, stringSort, negate, result;
  };
  // b1 has 10 and b0 has 9, so the result is 1, and negate turns it into -1. With stringSort set
  // it is still 1, where comparing "10" and "9" as texts would give the opposite.
  for (const Case& k : {Case{b1, b0, 1, 0, 0, 1}, Case{b1, b0, 1, 0, 1, -1},
                        Case{b0, b0, 1, 1, 0, 0}, Case{b1, b0, 1, 1, 0, 1}}) {
    int result = 77;
    ASSERT_EQ(VORLAN_Compare(b, k.first, k.second, k.field, k.stringSort, k.negate, &result), 1);
    EXPECT_EQ(result, k.result) << k.first << " " << k.negate;
    EXPECT_EQ(VORLAN_GetLastError(), 0);
  }
  int result = 0;
  ASSERT_EQ(VORLAN_Compare(b, b1, b0, 0, 0, 0, &result), 1);  // "Huber" before "Meier"
  // For texts only the sign is checked, not an exact value.
  EXPECT_LT(result, 0);
  EXPECT_EQ(VORLAN_Compare(b, b1, b0, 0, 1, 1, nullptr), 1);
  // A link field compares the texts shown from the linked database.
  ASSERT_EQ(VORLAN_Compare(a, a2, a0, 0, 0, 0, &result), 1);  // "Meier" after "Huber"
  // a2 links to b0, shown as "Meier", and a0 to b1, shown as "Huber".
  EXPECT_GT(result, 0);
  struct Failure {
    EntryId first, second;
    int field, code;
  };
  // A missing entry gives code 10 on either side, and -2 is not resolved to one. A field out of
  // range gives code 2. The result keeps its 77 in each case, so a caller must look at the return
  // value first.
  for (const Failure& k : {Failure{999, b0, 1, 10}, Failure{b0, -4, 1, 10}, Failure{b0, -2, 1, 10},
                           Failure{b0, b1, 2, 2}, Failure{b0, b1, -1, 2}}) {
    result = 77;
    EXPECT_EQ(VORLAN_Compare(b, k.first, k.second, k.field, 0, 0, &result), 0);
    EXPECT_EQ(VORLAN_GetLastError(), k.code) << k.first;
    EXPECT_EQ(result, 77);
  }
}

TEST_F(LinkedDatabases, FilterText) {
  auto filter = std::make_unique<TDBFilterPartsItem>();
  filter->Name = "Reiche";
  TDBFilterParts first, second;
  first.FieldName = "Name";
  first.Value = "Meier";
  second.Connective = 2;
  second.FieldName = "Nummer";
  second.Condition = 4;
  second.Value = "9";
  // b0 meets the first row by its name. b1 is called Huber and can only come in by the second,
  // with its 10 against the 9. Both are expected below, so one fulfilled row is enough.
  filter->Rows = {first, second};
  Engine(b).filters.push_back(std::move(filter));
  const char* text = VORLAN_GetFilter(b, "REICHE");
  ASSERT_NE(text, nullptr);
  std::string one;
  // The expected text is built from the rows themselves, so the test fixes how they are joined, in
  // order and with nothing between, without repeating the query syntax.
  ASSERT_TRUE(first.AppendQueryText(&Engine(b), one, true, false));
  std::string two;
  ASSERT_TRUE(second.AppendQueryText(&Engine(b), two, true, false));
  EXPECT_EQ(std::string(text), one + two);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // The text runs as a query of B.
  EXPECT_EQ(CrossData(a, 0, -2, text, 0).ids, (std::vector<int>{b0, b1}));
  // An unknown name gives null with code 0, so null alone does not mean an error.
  EXPECT_EQ(VORLAN_GetFilter(b, "Arme"), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // A row that would not stay one condition: refused input.
  auto bad = std::make_unique<TDBFilterPartsItem>();
  bad->Name = "Kaputt";
  TDBFilterParts row;
  row.FieldName = "Name";
  // "|" separates the parts of a condition inside \eval{...}, so within a value it would shift
  // them. The whole filter is then refused with code 11.
  row.Value = "a|b";
  bad->Rows.push_back(row);
  Engine(b).filters.push_back(std::move(bad));
  EXPECT_EQ(VORLAN_GetFilter(b, "Kaputt"), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_GetFilter(nullptr, "Reiche"), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

TEST_F(LinkedDatabases, PrintLayoutDeletion) {
  TPrintLayoutList* layouts = PrintLayoutsOf(Engine(b));
  ASSERT_NE(layouts, nullptr);
  TPrintData layout;
  layout.Name = "Liste";
  layouts->Append(layout);
  layout.Name = "Etiketten";
  layouts->Append(layout);
  ASSERT_EQ(VORLAN_Save(b, nullptr), 1);
  VORLAN_GetCrossInfo(a, 2, nullptr);  // leaves code 3
  // The name is found in spite of its case, and the entry is gone at once: the same layout asked
  // for again gives -2, like a null name. A null database gives -1.
  EXPECT_EQ(VORLAN_PrintTableDeleteOption(b, "LISTE"), 1);
  EXPECT_EQ(VORLAN_PrintTableDeleteOption(b, "Liste"), -2);
  EXPECT_EQ(VORLAN_PrintTableDeleteOption(b, nullptr), -2);
  EXPECT_EQ(VORLAN_PrintTableDeleteOption(nullptr, "Etiketten"), -1);
  // This export speaks through its return value only and leaves the code 3 from before.
  EXPECT_EQ(VORLAN_GetLastError(), 3);
  ASSERT_EQ(layouts->GetLayoutCount(), 1);
  EXPECT_EQ(layouts->At(0)->Name, "Etiketten");
  // Deleting a layout does not mark the database as modified, so a caller that saves only on this
  // flag would lose the deletion.
  EXPECT_EQ(Engine(b).modified, 0);
  // The next save writes the list without it.
  ASSERT_EQ(VORLAN_Save(b, nullptr), 1);
  VORLAN_CloseDB(b);
  // Opened again so that the count comes from the file and not from memory. The old handle and the
  // `layouts` pointer are of no use after the close.
  b = VORLAN_OpenDB(bPath.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PrintLayoutsOf(Engine(b))->GetLayoutCount(), 1);
}

TEST_F(LinkedDatabases, ExecSQL) {
  EXPECT_EQ(VORLAN_ExecSQL(a, 1, 2, 3, 4, 5, 6), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_EQ(VORLAN_ExecSQL(nullptr, 1, 2, 3, 4, 5, 6), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  // Linked to a MySQL table: the values go through as they are, with the
  // database's link id, and the answer comes back unchanged.
  TDBExternalLibraries saved = ExternalLibraries();
  std::vector<intptr_t> seen;
  bool loads = false;
  ExternalLibraries().LoadPentavel = [&] { return loads; };
  ExternalLibraries().MySQLExecuteSQL = [&](int32_t link, intptr_t v1, intptr_t v2, intptr_t v3,
                                            intptr_t v4, intptr_t v5, intptr_t v6) {
    // The link id comes first, then the six values in the order given.
    seen = {link, v1, v2, v3, v4, v5, v6};
    return -12345;
  };
  Engine(a).mySqlLink = 1;
  Engine(a).externalLink = 42;
  EXPECT_EQ(VORLAN_ExecSQL(a, 1, 2, 3, 4, 5, 6), 0);  // the library does not load
  loads = true;
  // A real address shows that the values pass at full pointer width; -2 shows that the sign is
  // kept.
  const intptr_t pointer = reinterpret_cast<intptr_t>(&seen);
  EXPECT_EQ(VORLAN_ExecSQL(a, pointer, -2, 3, 4, 5, 6), -12345);
  EXPECT_EQ(seen, (std::vector<intptr_t>{42, pointer, -2, 3, 4, 5, 6}));
  // The link id 42 is still set, so the call depends on mySqlLink and not on the id alone.
  Engine(a).mySqlLink = 0;
  EXPECT_EQ(VORLAN_ExecSQL(a, 1, 2, 3, 4, 5, 6), 0);
  // Cleared before TearDown closes A, so that closing does not meet a made-up link id.
  Engine(a).externalLink = 0;
  ExternalLibraries() = saved;
}

// Every export of this family with an unknown and a closed handle.
TEST(LinkExports, BadHandles) {
  VORLAN_DB closed = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_EQ(VORLAN_CloseDB(closed), 1);
  // A handle value that was not obtained from VORLAN_OpenDB.
  VORLAN_DB unknown = reinterpret_cast<VORLAN_DB>(static_cast<uintptr_t>(0x7fff0000));
  VORLAN_DB memory = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  FieldDescription number = Field("Nummer", 1);
  VORLAN_AddField(memory, &number, -1, 1);
  int count = -5, result = 77;
  char** texts = nullptr;
  int* ids = nullptr;
  CrossInfo info;
  struct Case {
    const char* name;
    // A common form for exports with different parameters. All results fit into long, the text
    // pointer of GetFilter by a cast.
    std::function<long(VORLAN_DB)> call;
    long failure;
    int code;  // -1: the code stays
  };
  const std::vector<Case> cases = {
      {"GetCrossInfo", [&](VORLAN_DB d) { return VORLAN_GetCrossInfo(d, 0, &info); }, 0, 1},
      {"GetCrossData", [&](VORLAN_DB d) { return VORLAN_GetCrossData(d, 0, &count, &texts, &ids, &info, -2, nullptr, 0); }, 0, 1},
      {"UpdateCrossValue", [](VORLAN_DB d) { return VORLAN_UpdateCrossValue(d, d, 0, 0, 0); }, 0, 1},
      {"ExistsReferenceEntry", [](VORLAN_DB d) { return VORLAN_ExistsReferenceEntry(d, d, 0, 0); }, 0, 1},
      {"HasSameDataFields", [](VORLAN_DB d) { return VORLAN_HasSameDataFields(d, d, 0); }, 0, 1},
      {"Compare", [&](VORLAN_DB d) { return VORLAN_Compare(d, 0, 0, 0, 0, 0, &result); }, 0, 1},
      {"GetFilter", [](VORLAN_DB d) { return (long)(intptr_t)VORLAN_GetFilter(d, "x"); }, 0, 1},
      {"PrintTableDeleteOption", [](VORLAN_DB d) { return VORLAN_PrintTableDeleteOption(d, "x"); }, -1, -1},
      {"ExecSQL", [](VORLAN_DB d) { return VORLAN_ExecSQL(d, 0, 0, 0, 0, 0, 0); }, 0, 1},
  };
  for (VORLAN_DB handle : {unknown, closed, static_cast<VORLAN_DB>(nullptr)}) {
    for (const Case& k : cases) {
      // Sets a known code before each call. A 1 afterwards must then come from the call itself,
      // and a 3 proves that the call left the code alone.
      VORLAN_GetCrossInfo(memory, 0, nullptr);  // code 3: no link field
      EXPECT_EQ(k.call(handle), k.failure) << k.name;
      EXPECT_EQ(VORLAN_GetLastError(), k.code < 0 ? 3 : k.code) << k.name;
    }
  }
  // Checked once after all handles and exports: none of the failing calls wrote to its outputs.
  EXPECT_EQ(count, -5);
  EXPECT_EQ(texts, nullptr);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(result, 77);
  // There is no fixture here, so the test closes `memory` itself.
  VORLAN_CloseAllDBs();
}

}  // namespace

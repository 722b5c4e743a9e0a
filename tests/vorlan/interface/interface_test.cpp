// The exports called in-process: frame, codes, open and save, fields,
// records and notifications.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/kernel_time.h"
#include "tests/support/faulty_filesystem.h"
#include "tests/support/field_description.h"
#include "tests/support/test_support.h"
#include "vorlan/interface/interface.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

// The result ends in a slash, so tests append file names directly. Without TMPDIR it is /tmp/.
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp ? tmp : "/tmp") + "/";
}

using vorlan_test::Field;

// Records every notification; answers what answer says.
struct TRecorder {
  struct Event {
    int event, entry, value1, value2;
  };
  std::vector<Event> events;
  // May write to the record it is given, as the test that changes the delete mode does. Left
  // empty, every notification is answered with 1.
  std::function<int(TNotificationInfo*)> answer;
  static int Callback(intptr_t user, TNotificationInfo* info) {
    auto* self = reinterpret_cast<TRecorder*>(user);
    // Stored before answer runs, so the list shows the values as they were sent, even when answer
    // then rewrites value2.
    self->events.push_back({info->event, info->entry, info->value1, info->value2});
    return self->answer ? self->answer(info) : 1;
  }
  // The address of this object is registered as the user value, so a recorder has to stay in place
  // while it lives. The destructor takes the callback out again before the address becomes
  // invalid.
  TRecorder() { VORLAN_SetNotification(&TRecorder::Callback, reinterpret_cast<intptr_t>(this)); }
  ~TRecorder() { VORLAN_SetNotification(nullptr, 0); }
  int Count(int event) const {
    int n = 0;
    for (const Event& e : events) n += e.event == event;
    return n;
  }
};

class InterfaceTest : public ::testing::Test {
 protected:
  // A null path opens a database in memory that is bound to no file. TearDown closes the whole
  // pool, so tests may leave further databases open.
  void SetUp() override { db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1); }
  void TearDown() override { VORLAN_CloseAllDBs(); }
  VORLAN_DB db = nullptr;
};

TEST_F(InterfaceTest, CodeTexts) {
  EXPECT_STREQ(VORLAN_GetLastErrorString(0), "Es ist kein Fehler aufgetreten.");
  EXPECT_STREQ(VORLAN_GetLastErrorString(1), "Ungültiges Datenbank-Handle.");
  EXPECT_STREQ(VORLAN_GetLastErrorString(25), "Fehler beim Lesen der Datei!\nDie Datei ist defekt");
  EXPECT_STREQ(VORLAN_GetLastErrorString(26), "Fehler beim Schreiben der Datei!");
  EXPECT_STREQ(VORLAN_GetLastErrorString(27), "");
  // Codes 20, 22 and 28 are set by exports in the tests below, yet they share this text with
  // numbers such as 99 and -1. Code 27 differs: its text is empty.
  for (int code : {19, 20, 21, 22, 28, 99, -1})
    EXPECT_STREQ(VORLAN_GetLastErrorString(code), "Unbekannter Fehler.") << code;
  for (int code = 0; code <= 28; ++code) EXPECT_NE(VORLAN_GetLastErrorString(code), nullptr);
}

// 100 characters is the longest name taken, and 101 is refused. The name is set without a handle,
// so the last call replaces the row of letters before other tests run.
TEST_F(InterfaceTest, ApplicationNameLength) {
  EXPECT_EQ(VORLAN_SetApplicationName(std::string(100, 'a').c_str()), 1);
  EXPECT_EQ(VORLAN_SetApplicationName(std::string(101, 'a').c_str()), 0);
  EXPECT_EQ(VORLAN_SetApplicationName("Vorlan Version 1.0"), 1);
}

// Every export with a handle, given an unknown one and a closed one.
TEST_F(InterfaceTest, BadAndClosedHandles) {
  VORLAN_DB closed = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_EQ(VORLAN_CloseDB(closed), 1);
  // Below the 2^31 limit that handles keep, yet far above any serial handed out in this run, so no
  // open database can match it.
  VORLAN_DB unknown = reinterpret_cast<VORLAN_DB>(static_cast<uintptr_t>(0x7fff0000));
  // One row per export. The failure value differs: most answer 0, while those that return an id or
  // an index answer -1, because 0 is a valid id. Results that are pointers are cast to long, so
  // null compares as 0.
  struct Case {
    const char* name;
    std::function<long(VORLAN_DB)> call;
    long failure;
    int code;  // -1: the export sets no code
  };
  FieldDescription desc = Field("x");
  DatabaseProperties properties;
  char buffer[64];
  int value = 0;
  SYSTEMTIME time;
  const std::vector<Case> cases = {
      {"CloseDB", [](VORLAN_DB d) { return VORLAN_CloseDB(d); }, 0, 1},
      {"Load", [](VORLAN_DB d) { return VORLAN_Load(d, nullptr, 0); }, 0, 1},
      {"Save", [](VORLAN_DB d) { return VORLAN_Save(d, nullptr); }, 0, 1},
      {"GetPWD", [&](VORLAN_DB d) { return VORLAN_GetPWDAndCompression(d, buffer, &value); }, -1, -1},
      {"SetPWD", [](VORLAN_DB d) { return VORLAN_SetPWDAndCompression(d, "secret", 0); }, -1, -1},
      {"GetDBProperties", [&](VORLAN_DB d) { return VORLAN_GetDBProperties(d, &properties); }, 0, 1},
      {"AddField", [&](VORLAN_DB d) { return VORLAN_AddField(d, &desc, -1, 1); }, 0, 1},
      {"GetFieldSize", [](VORLAN_DB d) { return VORLAN_GetFieldSize(d); }, 0, 1},
      {"GetFieldName", [](VORLAN_DB d) { return (long)(intptr_t)VORLAN_GetFieldName(d, 0); }, 0, -1},
      {"GetFieldIndex", [](VORLAN_DB d) { return VORLAN_GetFieldIndex(d, "x"); }, -1, 1},
      {"ConvertData", [](VORLAN_DB d) { return (long)(intptr_t)VORLAN_ConvertData(d, 0, "1", 1, 0, 0); }, 0, 1},
      {"GetFieldInfo", [&](VORLAN_DB d) { return VORLAN_GetFieldInfo(d, 0, &desc, nullptr); }, 0, 1},
      {"AddRecord", [](VORLAN_DB d) { return VORLAN_AddRecord(d, -2, nullptr, 0, nullptr, -1, 1, nullptr); }, -1, 1},
      {"DuplicateRecord", [](VORLAN_DB d) { return VORLAN_DuplicateRecord(d, 0, -2, nullptr); }, -1, 1},
      {"AddCategory", [](VORLAN_DB d) { return VORLAN_AddCategory(d, -2, "c"); }, -1, 1},
      {"DeleteRecord", [](VORLAN_DB d) { return VORLAN_DeleteRecord(d, 0, 0, 0, nullptr, 0); }, 0, 1},
      {"EmptyData", [](VORLAN_DB d) { return VORLAN_EmptyData(d, 1); }, 0, 1},
      {"SetData", [](VORLAN_DB d) { return VORLAN_SetData(d, 0, "1", 0, 0, nullptr, nullptr); }, 0, 1},
      {"GetData", [](VORLAN_DB d) { return (long)(intptr_t)VORLAN_GetData(d, 0, 0, 1, 0); }, 0, 1},
      {"HasMember", [](VORLAN_DB d) { return VORLAN_HasMember(d, -2); }, 0, 1},
      {"HasDataMember", [](VORLAN_DB d) { return VORLAN_HasDataMember(d, 0, "1", 0, 1, nullptr, -1); }, 0, 1},
      {"GetSpecialData", [](VORLAN_DB d) { return VORLAN_GetSpecialData(d, 0, 0); }, -1, 1},
      {"SetSpecialData", [](VORLAN_DB d) { return VORLAN_SetSpecialData(d, 0, 1, 0); }, 0, 1},
      {"GetInternalData", [&](VORLAN_DB d) { return VORLAN_GetInternalData(d, 0, &time, nullptr, nullptr, nullptr); }, 0, 1},
      {"SetInternalData", [&](VORLAN_DB d) { return VORLAN_SetInternalData(d, 0, &time, nullptr, nullptr, nullptr); }, 0, 1},
      {"GetDBIdentifier", [&](VORLAN_DB d) { return VORLAN_GetDBIdentifier(d, buffer); }, 0, 1},
      {"InitIdentity", [](VORLAN_DB d) { return VORLAN_InitIdentity(d); }, 0, 1},
      {"ClearIdentity", [](VORLAN_DB d) { return VORLAN_ClearIdentity(d); }, 0, 1},
      {"FindIdentity", [](VORLAN_DB d) { return VORLAN_FindIdentity(d, "x", nullptr); }, 0, 1},
      {"CountEntries", [](VORLAN_DB d) { return VORLAN_CountEntries(d, nullptr, nullptr); }, 0, 1},
      {"HasCategories", [](VORLAN_DB d) { return VORLAN_HasCategories(d); }, 0, 1},
      {"GetInternalParseString", [](VORLAN_DB d) { return (long)(intptr_t)VORLAN_GetInternalParseString(d, 0, "1", 0); }, 0, 1},
  };
  for (VORLAN_DB handle : {unknown, closed, static_cast<VORLAN_DB>(nullptr)}) {
    for (const Case& c : cases) {
      VORLAN_SetNumericTPoints(0, 1);
      // A code of 77 that stays shows an export that sets none.
      EXPECT_EQ(c.call(handle), c.failure) << c.name;
      // Rows with code -1 have only their return value checked.
      if (c.code >= 0) {
        EXPECT_EQ(VORLAN_GetLastError(), c.code) << c.name;
      }
    }
  }
}

// A required pointer that is null gives 0 and code 11 even with a good handle. The two outputs of
// the password query are optional, so that call still answers 1.
TEST_F(InterfaceTest, NullRequiredPointers) {
  EXPECT_EQ(VORLAN_GetDBProperties(db, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_GetDBIdentifier(db, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_FindIdentity(db, nullptr, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_CloseDBByFileName(nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_GetPWDAndCompression(db, nullptr, nullptr), 1);
}

TEST_F(InterfaceTest, DatabaseListAndProperties) {
  EXPECT_EQ(VORLAN_GetDBCount(), 1);
  EXPECT_EQ(VORLAN_GetDBHandle(0), db);
  EXPECT_EQ(VORLAN_GetDBHandle(-1), nullptr);
  EXPECT_EQ(VORLAN_GetDBHandle(VORLAN_GetDBCount()), nullptr);
  // Both indexes outside the list, -1 and the count itself, gave null without setting an error
  // code.
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  DatabaseProperties p;
  // Filled with 'x' first, so readOnly 0 and an empty path can only come from the call.
  std::memset(&p, 'x', sizeof p);
  ASSERT_EQ(VORLAN_GetDBProperties(db, &p), 1);
  EXPECT_EQ(p.readOnly, 0);
  EXPECT_STREQ(p.path, "");
  // A handle is the pool's serial, so it fits the notification record.
  EXPECT_LT(reinterpret_cast<uintptr_t>(db), uintptr_t{1} << 31);
}

// These negative ids name an entry by its place, not by its number. With no entry to reach they
// give -1 and code 5. The cursor's id, -4, is not in the list.
TEST_F(InterfaceTest, PseudoIdsOnEmptyDatabase) {
  for (int id : {-3, -5, -6, -7, -8, -9}) {
    EXPECT_EQ(VORLAN_GetSpecialData(db, 0, id), -1) << id;
    EXPECT_EQ(VORLAN_GetLastError(), 5) << id;
  }
}

TEST_F(InterfaceTest, PseudoIdsOnOneCategoryWithTwoRecords) {
  const int category = VORLAN_AddCategory(db, -1, "K");
  const int first = VORLAN_AddRecord(db, category, "a", 0, nullptr, -1, 1, nullptr);
  const int second = VORLAN_AddRecord(db, category, "b", 0, nullptr, -1, 1, nullptr);
  ASSERT_GE(second, 0);
  // Each entry gets its own number in special data 0, so the value read through a pseudo id tells
  // which entry it reached.
  VORLAN_SetSpecialData(db, 0, 100, category);
  VORLAN_SetSpecialData(db, 0, 101, first);
  VORLAN_SetSpecialData(db, 0, 102, second);
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -5), 102);  // the last entry
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -3), 100);  // the first top-level entry
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -4), 102);  // the cursor: the last added
  // The entries in order are 100, 101, 102 and the cursor is on 102. One step forward leaves the
  // end and arrives at 100; one step back, -8, arrives at 101.
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -7), 100);  // wraps to the category
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -8), 101);
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -6), 101);  // the cursor's first sibling
  EXPECT_EQ(VORLAN_HasMember(db, -4), 0);            // taken as it is
  // Other exports resolve -4 to the cursor, but VORLAN_HasMember looks for an entry with that very
  // number, finds none and sets code 5.
  EXPECT_EQ(VORLAN_GetLastError(), 5);
  int categories = 0, records = 0;
  ASSERT_EQ(VORLAN_CountEntries(db, &categories, &records), 1);
  EXPECT_EQ(categories, 1);
  EXPECT_EQ(records, 2);
  EXPECT_EQ(VORLAN_HasCategories(db), 1);
}

// The calculator's road: four number fields, then rows of one record and
// four values each.
TEST_F(InterfaceTest, CalculatorRoad) {
  for (const char* name : {"Lohn", "Lohnsteuer", "Soli", "Kirche"}) {
    FieldDescription d = Field(name, 1, 2);
    ASSERT_EQ(VORLAN_AddField(db, &d, -1, 1), 1);
  }
  // Emptying removes entries and keeps the fields, so field indexes 0 to 3 can be filled right
  // after it.
  ASSERT_EQ(VORLAN_EmptyData(db, 1), 1);
  int last = -1;
  for (int row = 0; row < 3; ++row) {
    last = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
    ASSERT_GE(last, 0);
    for (int field = 0; field < 4; ++field)
      ASSERT_EQ(VORLAN_SetData(db, field, "12345,67", last, 0, nullptr, nullptr), 1);
  }
  // The value was entered with a comma. The fourth argument of VORLAN_GetData picks the form that
  // comes back: 1 gives 12345.67 with a point, 0 gives 12345,67.
  EXPECT_STREQ(VORLAN_GetData(db, 1, last, 1, 0), "12345.67");
  EXPECT_STREQ(VORLAN_GetData(db, 1, -4, 0, 0), "12345,67");
  EXPECT_EQ(VORLAN_GetSpecialData(db, 0, -4), VORLAN_GetSpecialData(db, 0, last));
  // Two pointers are compared here, not two texts: the last entry's pseudo id and its real id have
  // to lead to the same address.
  EXPECT_EQ(VORLAN_GetData(db, 1, -5, 1, 0), VORLAN_GetData(db, 1, last, 1, 0));
  // Field names are compared without regard to case, so LOHN collides with Lohn. With a last
  // argument of 1 that is refused with code 11.
  FieldDescription again = Field("LOHN", 1, 2);
  EXPECT_EQ(VORLAN_AddField(db, &again, -1, 1), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
}

TEST_F(InterfaceTest, FieldsMoveNamesAndNumbering) {
  FieldDescription a = Field("Lohnsteuer"), b = Field("Soli");
  ASSERT_EQ(VORLAN_AddField(db, &a, -1, 1), 1);
  // The braces make a copy. EXPECT_EQ takes references, and members of this record need not be
  // aligned: minimum, a double, starts at byte 14.
  EXPECT_EQ(int{a.indexOut}, 0);
  ASSERT_EQ(VORLAN_AddField(db, &b, -1, 1), 1);
  EXPECT_EQ(int{b.indexOut}, 1);
  // With a last argument of 0 a known name is moved instead of refused. The order becomes Soli,
  // Lohnsteuer, and the stored spelling stays as it was first given. indexOut reads -7 afterwards,
  // not the new position 1.
  FieldDescription upper = Field("LOHNSTEUER", 1, 2);
  EXPECT_EQ(VORLAN_AddField(db, &upper, -1, 0), 1);  // moved to the end
  EXPECT_EQ(int{upper.indexOut}, -7);
  EXPECT_STREQ(VORLAN_GetFieldName(db, 1), "Lohnsteuer");
  EXPECT_EQ(VORLAN_AddField(db, &upper, 0, 0), 1);
  EXPECT_STREQ(VORLAN_GetFieldName(db, 0), "Lohnsteuer");
  // A Windows-1252 name in other case is the same name.
  FieldDescription umlaut = Field("Änderung");
  ASSERT_EQ(VORLAN_AddField(db, &umlaut, -1, 1), 1);
  EXPECT_EQ(VORLAN_GetFieldIndex(db, "äNDERUNG"), 2);
  EXPECT_EQ(VORLAN_GetFieldIndex(db, "nichts"), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 2);
  // The characters |, \, { and } are refused in a name with -3, which sets this case apart from
  // the 0 for a name already in use. The field count of 3 below shows that nothing was added.
  for (const char* bad : {"a|b", "a\\b", "a{b", "a}b"}) {
    FieldDescription d = Field(bad);
    EXPECT_EQ(VORLAN_AddField(db, &d, -1, 1), -3) << bad;
  }
  EXPECT_EQ(VORLAN_GetFieldSize(db), 3);
  // Default names take the first free number.
  FieldDescription one = Field("Neues Datenfeld1"), three = Field("Neues Datenfeld3");
  VORLAN_AddField(db, &one, -1, 1);
  VORLAN_AddField(db, &three, -1, 1);
  // The two fields above took indexes 3 and 4, so this one gets index 5. Numbers 1 and 3 are in
  // use, which leaves 2 as the first free one. Index 6 is past the end and gives null.
  ASSERT_EQ(VORLAN_AddField(db, nullptr, -1, 1), 1);
  EXPECT_STREQ(VORLAN_GetFieldName(db, 5), "Neues Datenfeld2");
  EXPECT_EQ(VORLAN_GetFieldName(db, 6), nullptr);
}

// The records exist before the field does, so adding the field has to number them. Counting goes
// on from counterValue: 10 gives 11, 12 and 13, and the field then holds 13, the last number given
// out.
TEST_F(InterfaceTest, CounterFieldNumbersExistingRecords) {
  for (int i = 0; i < 3; ++i) VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  FieldDescription counter = Field("Nr", 1, 2);
  counter.isCounter = 1;
  counter.counterValue = 10;
  counter.decimals = 0;
  ASSERT_EQ(VORLAN_AddField(db, &counter, -1, 1), 1);
  std::vector<std::string> values;
  for (int id = 0; id < 3; ++id) values.push_back(VORLAN_GetData(db, 0, id, 1, 0));
  EXPECT_EQ(values, (std::vector<std::string>{"11", "12", "13"}));
  FieldDescription out{};
  ASSERT_EQ(VORLAN_GetFieldInfo(db, 0, &out, nullptr), 1);
  EXPECT_EQ(double{out.counterValue}, 13);
  // A counter's value belongs to the library. Writing it is refused with code 9, the same code as
  // for a read-only field.
  EXPECT_EQ(VORLAN_SetData(db, 0, "5", 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 9);
}

TEST_F(InterfaceTest, FieldInfoAndLinkOutByteForByte) {
  FieldDescription number = Field("Betrag", 1, 2);
  number.minimum = 1.5;
  number.hasMinimum = 1;
  number.caption = "Betrag in Euro";
  ASSERT_EQ(VORLAN_AddField(db, &number, -1, 1), 1);
  FieldDescription out, link;
  std::memset(&out, 0, sizeof out);
  // The two records start with different bytes, so they can only compare equal later if the call
  // fills link completely.
  std::memset(&link, 0x55, sizeof link);
  ASSERT_EQ(VORLAN_GetFieldInfo(db, 0, &out, &link), 1);
  double minimum;
  // The offset is written out because callers rely on the record's layout, and moving minimum
  // would break them. memcpy is used because a double at byte 14 is not aligned.
  std::memcpy(&minimum, reinterpret_cast<const char*>(&out) + 14, sizeof minimum);
  EXPECT_EQ(minimum, 1.5);
  EXPECT_STREQ(out.caption, "Betrag in Euro");
  // For a field that is no link, the second output is the same record as the first, byte for byte.
  EXPECT_EQ(std::memcmp(&out, &link, sizeof out), 0);
  EXPECT_EQ(VORLAN_GetFieldInfo(db, 1, &out, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 2);
  // A null date format gives an empty one.
  FieldDescription date = Field("Datum", 5);
  date.dateFormat = nullptr;
  ASSERT_EQ(VORLAN_AddField(db, &date, -1, 1), 1);
  ASSERT_EQ(VORLAN_GetFieldInfo(db, 1, &out, nullptr), 1);
  EXPECT_STREQ(out.dateFormat, "");
}

// Numbers come in with a comma or a point and leave with two decimals: "3,5" becomes "3.50", and
// "3.50" becomes "3,50". "nan" is refused with code 11 although C's own number parsing accepts it;
// a missing field gives code 2.
TEST_F(InterfaceTest, ConvertData) {
  FieldDescription number = Field("Betrag", 1, 2);
  VORLAN_AddField(db, &number, -1, 1);
  EXPECT_STREQ(VORLAN_ConvertData(db, 0, "3,5", 1, 0, 1), "3.50");
  EXPECT_STREQ(VORLAN_ConvertData(db, 0, "3.50", 0, 0, 0), "3,50");
  EXPECT_EQ(VORLAN_ConvertData(db, 0, "nan", 1, 0, 1), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(VORLAN_ConvertData(db, 3, "1", 1, 0, 1), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 2);
}

TEST_F(InterfaceTest, SetDataCodes) {
  FieldDescription unique = Field("Kennung");
  unique.duplicatesAllowed = 0;
  VORLAN_AddField(db, &unique, -1, 1);
  FieldDescription locked = Field("Fest");
  locked.readOnly = 1;
  VORLAN_AddField(db, &locked, -1, 1);
  const int a = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  const int b = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  struct Case {
    int field;
    const char* text;
    int entry;
    int result, code;
  };
  // Writing "x" to a twice succeeds, since an entry's own value is no duplicate, but b is refused
  // with 11. The read-only field gives 9, the missing field 2, and entries 99 and -1 give 5. Here
  // -1 is no entry, though as a parent it means the top level.
  const Case cases[] = {
      {0, "x", a, 1, 0},  {0, "x", a, 1, 0},  {0, "x", b, 0, 11}, {1, "y", a, 0, 9},
      {5, "y", a, 0, 2},  {0, "z", 99, 0, 5}, {0, "z", -1, 0, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VORLAN_SetData(db, c.field, c.text, c.entry, 1, nullptr, nullptr), c.result)
        << c.field << c.text << c.entry;
    EXPECT_EQ(VORLAN_GetLastError(), c.code) << c.field << c.text << c.entry;
  }
  int found = 0;
  EXPECT_EQ(VORLAN_HasDataMember(db, 0, "x", 0, 1, &found, -1), 1);
  EXPECT_EQ(found, a);
  // The last argument leaves one entry out of the search. Without a nothing is found, which also
  // shows that the refused write to b stored nothing, and found is set back to -1.
  EXPECT_EQ(VORLAN_HasDataMember(db, 0, "x", 0, 1, &found, a), 0);
  EXPECT_EQ(found, -1);
}

// Only a category can be a parent. A record as parent gives code 20, and an unknown id gives 6.
// Where the source of a copy is missing, the code is 5.
TEST_F(InterfaceTest, AddRecordAndCategoryParents) {
  const int record = VORLAN_AddRecord(db, -1, "r", 0, nullptr, -1, 1, nullptr);
  ASSERT_GE(record, 0);
  EXPECT_EQ(VORLAN_AddRecord(db, record, nullptr, 0, nullptr, -1, 1, nullptr), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 20);
  EXPECT_EQ(VORLAN_AddRecord(db, 77, nullptr, 0, nullptr, -1, 1, nullptr), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 6);
  EXPECT_EQ(VORLAN_AddCategory(db, record, "c"), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 20);
  // The database has no fields, so field 3 does not exist. The call fails with code 2 before any
  // record is added.
  EXPECT_EQ(VORLAN_AddRecord(db, -2, nullptr, 0, "1", 3, 1, nullptr), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 2);
  int categories = 0, records = 0;
  VORLAN_CountEntries(db, &categories, &records);
  EXPECT_EQ(records, 1);  // nothing added by the refused calls
  const int copy = VORLAN_DuplicateRecord(db, record, -2, "copy");
  EXPECT_GT(copy, record);
  EXPECT_EQ(VORLAN_DuplicateRecord(db, 99, -2, "copy"), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 5);
}

TEST_F(InterfaceTest, SpecialAndInternalData) {
  const int r = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  // The pair differs on a bad index: reading gives 0 and writing gives -1. Since 0 can also be a
  // stored value, a reader has to look at the error code, 22.
  EXPECT_EQ(VORLAN_GetSpecialData(db, 3, r), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 22);
  EXPECT_EQ(VORLAN_SetSpecialData(db, 3, 1, r), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 22);
  // An identifier has 36 characters, and one more byte holds the closing zero.
  char identifier[37];
  // Starts at 7, so the 0 checked below must have been written by the call.
  int changed = 7;
  ASSERT_EQ(VORLAN_GetInternalData(db, r, nullptr, nullptr, &changed, identifier), 1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(std::strlen(identifier), 36u);
  int recordId = -1;
  EXPECT_EQ(VORLAN_FindIdentity(db, identifier, &recordId), 1);  // builds the index
  // A new identifier re-keys the built index.
  const char* fresh = "00000000-0000-0000-0000-000000000001";
  // The changed flag is passed as a pointer to its byte, so "\1" means 1. The index was built by
  // the search above; the old identifier must leave it and the new one must enter, or one of the
  // next two searches would answer wrongly.
  ASSERT_EQ(VORLAN_SetInternalData(db, r, nullptr, nullptr, "\1", fresh), 1);
  EXPECT_EQ(VORLAN_FindIdentity(db, identifier, nullptr), 0);
  EXPECT_EQ(VORLAN_FindIdentity(db, fresh, &recordId), 1);
  ASSERT_EQ(VORLAN_GetInternalData(db, r, nullptr, nullptr, &changed, nullptr), 1);
  EXPECT_EQ(changed, 1);
  char dbIdentifier[37];
  EXPECT_EQ(VORLAN_GetDBIdentifier(db, dbIdentifier), 1);
  EXPECT_EQ(std::strlen(dbIdentifier), 36u);
}

// A category holding a sub-category and two records; the sub-category holds
// one record.
struct TTree {
  int category, sub, first, second, inner;
  // Parents are created before their children, whose calls need the parent's id. The tree has five
  // entries, so a count of 4 after a delete means that one entry went.
  explicit TTree(VORLAN_DB db) {
    category = VORLAN_AddCategory(db, -1, "K");
    sub = VORLAN_AddCategory(db, category, "U");
    first = VORLAN_AddRecord(db, category, "1", 0, nullptr, -1, 1, nullptr);
    second = VORLAN_AddRecord(db, category, "2", 0, nullptr, -1, 1, nullptr);
    inner = VORLAN_AddRecord(db, sub, "3", 0, nullptr, -1, 1, nullptr);
  }
};

TEST_F(InterfaceTest, DeleteModes) {
  struct Case {
    int mode;
    std::vector<bool> alive;  // sub, first, second, inner
  };
  // Mode 0 removes the category alone. Mode 2 also takes the sub-category but keeps the record in
  // it, and mode 4 takes the category's own records but keeps the sub-category. Mode 6, the sum of
  // both, clears the whole subtree, including the inner record that 2 and 4 each leave alive.
  const Case cases[] = {
      {0, {true, true, true, true}},
      {2, {false, true, true, true}},
      {4, {true, false, false, true}},
      {6, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    VORLAN_EmptyData(db, 1);
    TTree tree(db);
    // Created after the tree, so the events of building it are not in the list.
    TRecorder recorder;
    ASSERT_EQ(VORLAN_DeleteRecord(db, tree.category, c.mode, 1, nullptr, 1), 1) << c.mode;
    EXPECT_EQ(VORLAN_HasMember(db, tree.category), 0);
    const int ids[] = {tree.sub, tree.first, tree.second, tree.inner};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(VORLAN_HasMember(db, ids[i]) == 1, c.alive[i]) << c.mode << " " << i;
    ASSERT_FALSE(recorder.events.empty());
    // Event 3 comes before anything is removed and carries the mode in value2; event 2 closes the
    // sequence. Both hold for every mode.
    EXPECT_EQ(recorder.events.front().event, 3);
    EXPECT_EQ(recorder.events.front().value2, c.mode);
    EXPECT_EQ(recorder.events.back().event, 2);
    EXPECT_EQ(recorder.Count(9), 1);  // the category itself
  }
}

TEST_F(InterfaceTest, DeleteModeRewrittenByCallback) {
  TTree tree(db);
  TRecorder recorder;
  recorder.answer = [](TNotificationInfo* info) {
    // The record works in both directions: the call was made with mode 0, but the delete reads
    // value2 back and clears all five entries.
    if (info->event == 3) info->value2 = 6;
    return 1;
  };
  ASSERT_EQ(VORLAN_DeleteRecord(db, tree.category, 0, 1, nullptr, 0), 1);
  int categories = 0, records = 0;
  VORLAN_CountEntries(db, &categories, &records);
  EXPECT_EQ(categories + records, 0);
  // Without confirm the mode argument holds.
  TTree again(db);
  // The fourth argument is now 0. The recorder would still answer with 6, yet only the category
  // goes and the other four entries stay.
  ASSERT_EQ(VORLAN_DeleteRecord(db, again.category, 0, 0, nullptr, 0), 1);
  VORLAN_CountEntries(db, &categories, &records);
  EXPECT_EQ(categories + records, 4);
}

TEST_F(InterfaceTest, VetoesByLowestByte) {
  const int r = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  // 256 is 0x100, whose lowest byte is 0, so it refuses just as 0 does, although as a whole number
  // it is not zero.
  for (int refusal : {0, 256}) {
    TRecorder recorder;
    // Event 1 is asked before an add and event 3 before a delete; all others get 1. Record r was
    // added before the recorder existed, so it is there to be deleted.
    recorder.answer = [refusal](TNotificationInfo* info) { return info->event == 1 || info->event == 3 ? refusal : 1; };
    EXPECT_EQ(VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr), -1);
    EXPECT_EQ(VORLAN_GetLastError(), 8);
    EXPECT_EQ(VORLAN_DeleteRecord(db, r, 0, 1, nullptr, 0), 0);
    EXPECT_EQ(VORLAN_GetLastError(), 8);
    EXPECT_EQ(VORLAN_HasMember(db, r), 1);
  }
}

TEST_F(InterfaceTest, ReentrantCallsAreNotAnnounced) {
  FieldDescription d = Field("Name");
  VORLAN_AddField(db, &d, -1, 1);
  TRecorder recorder;
  recorder.answer = [this](TNotificationInfo* info) {
    // At event 6 the new record already exists and info->entry holds its id, so the callback can
    // fill it. The inner call announces nothing, no event 8, which also keeps the callback from
    // being entered again.
    if (info->event == 6) {
      EXPECT_EQ(VORLAN_SetData(db, 0, "inner", info->entry, 0, nullptr, nullptr), 1);
    }
    return 1;
  };
  const int r = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  EXPECT_STREQ(VORLAN_GetData(db, 0, r, 1, 0), "inner");
  EXPECT_EQ(recorder.Count(8), 0);
  ASSERT_EQ(recorder.events.size(), 3u);  // 1, 6, 2
  EXPECT_EQ(recorder.events[1].entry, r);
}

TEST_F(InterfaceTest, CallbackClosingTheDatabase) {
  TTree tree(db);
  TRecorder recorder;
  recorder.answer = [this](TNotificationInfo* info) {
    // Event 4 comes during the delete and event 6 during the add, so the database disappears while
    // an export is still working on it. The export must notice this and answer with its failure
    // value and code 1, as for a bad handle.
    if (info->event == 4 || info->event == 6) VORLAN_CloseDB(db);
    return 1;
  };
  EXPECT_EQ(VORLAN_DeleteRecord(db, tree.category, 6, 0, nullptr, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  EXPECT_EQ(VORLAN_GetDBCount(), 0);
  // The lambda reads the member db through this, so the add below closes this new database and not
  // the earlier one.
  db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  EXPECT_EQ(VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

TEST_F(InterfaceTest, WithoutCallbackTheRecordKeepsItsValues) {
  VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  TRecorder recorder;
  VORLAN_SetNotify(0);
  VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  // The switch is set without a handle and would outlast this test, so it is turned on again
  // before the check.
  VORLAN_SetNotify(1);
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(InterfaceTest, Passwords) {
  char password[32];
  int compressed = -1;
  struct Case {
    const char* text;
    int result;
    const char* stored;
  };
  const std::string tooLong(32, 'k');
  // The text is trimmed first: "  abcde  " counts as 5 characters and is stored without its
  // blanks. 4 characters and 32 are refused with -2. Null and "" both succeed and leave the
  // password empty.
  const Case cases[] = {{"abcd", -2, ""},
                        {"  abcde  ", 1, "abcde"},
                        {nullptr, 1, ""},
                        {tooLong.c_str(), -2, ""},
                        {"", 1, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(VORLAN_SetPWDAndCompression(db, c.text, 1), c.result);
    // After a refusal there is nothing new to read back.
    if (c.result != 1) continue;
    ASSERT_EQ(VORLAN_GetPWDAndCompression(db, password, &compressed), 1);
    EXPECT_STREQ(password, c.stored);
    EXPECT_EQ(compressed, 1);
  }
  // 31 characters and the closing zero fill a buffer of 32 exactly. The buffer is filled with 'x'
  // beforehand, so the zero has to come from the call.
  const std::string longest(31, 'k');
  ASSERT_EQ(VORLAN_SetPWDAndCompression(db, longest.c_str(), 0), 1);
  std::memset(password, 'x', sizeof password);
  VORLAN_GetPWDAndCompression(db, password, nullptr);
  EXPECT_EQ(std::string(password), longest);
}

// Adds a folder for tests that work with files. The database in memory from the base fixture stays
// open beside theirs, so pool counts include it.
class InterfaceFileTest : public InterfaceTest {
 protected:
  std::string folder = TempFolder();
};

TEST_F(InterfaceFileTest, OpenReuseAndClose) {
  const std::string path = folder + "kunden.dbd";
  VORLAN_DB a = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(VORLAN_Save(a, nullptr), 1);
  // Blanks around the path and a "./" inside it still name the same file, so opening it gives the
  // handle already in use, and closing by this spelling closes that database.
  const std::string other = "  " + folder + "./kunden.dbd ";
  EXPECT_EQ(VORLAN_OpenDB(other.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1), a);
  EXPECT_EQ(VORLAN_CloseDBByFileName(other.c_str()), 1);
  // The handle died with the close by name, so using it again is refused with code 1.
  EXPECT_EQ(VORLAN_CloseDB(a), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  EXPECT_EQ(VORLAN_CloseDBByFileName(path.c_str()), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

TEST_F(InterfaceFileTest, ReadOnlyReuseByTheClock) {
  SYSTEMTIME now{2026, 12, 0, 27, 10, 0, 0, 0};
  // The clock stands still and moves only through AdvanceTestClock, so the outcome does not depend
  // on how fast the test runs.
  SetTestClock(now, TestClockMode::Frozen, 100000);
  const std::string path = folder + "lesen.dbd";
  VORLAN_DB writer = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_EQ(VORLAN_Save(writer, nullptr), 1);
  VORLAN_CloseDB(writer);
  // The seventh argument is the one that opens for reading only.
  VORLAN_DB reader = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1);
  ASSERT_NE(reader, nullptr);
  // Changed on disk: within 2000 ms the same handle, after that a new one.
  AdvanceTestClock(1000);
  std::ofstream(path, std::ios::app) << "";
  { VORLAN_DB w2 = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    // A second database in memory writes itself over the file, so it changes on disk while reader
    // is open on it.
    ASSERT_EQ(VORLAN_Save(w2, path.c_str()), 1);
    VORLAN_CloseDB(w2); }
  // Only 1000 ms have passed since reader was opened, which is within the 2000 ms, so the change
  // is not picked up yet.
  EXPECT_EQ(VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1), reader);
  AdvanceTestClock(5000);
  // The clock now stands 6000 ms after reader was opened. The changed file is loaded into a new
  // database, and the old handle stops working.
  VORLAN_DB fresh = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, reader);
  EXPECT_EQ(VORLAN_HasMember(reader, -2), 0);
  // Opened for writing, the read-only database is reopened in place.
  EXPECT_EQ(VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1), fresh);
  DatabaseProperties p;
  VORLAN_GetDBProperties(fresh, &p);
  EXPECT_EQ(p.readOnly, 0);
  // The clock is shared by the process, so it is released for the tests that follow.
  ClearTestClock();
}

TEST_F(InterfaceFileTest, SearchAndMissingFiles) {
  const std::string found = folder + "suche/kunden.dbd";
  // The quotes keep a folder name with blanks together in the shell.
  std::system(("mkdir -p '" + folder + "suche'").c_str());
  VORLAN_DB db2 = VORLAN_OpenDB(found.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_EQ(VORLAN_Save(db2, nullptr), 1);
  const std::string missing = folder + "nirgends/kunden.dbd";
  const std::string searchFolder = folder + "suche";
  // With a third argument of 0, a missing file is looked for by its name in the search folder.
  // There is a kunden.dbd in suche, and it is already open, so its handle comes back.
  EXPECT_EQ(VORLAN_OpenDB(missing.c_str(), nullptr, 0, 1, searchFolder.c_str(), 1, 1, 1), db2);
  EXPECT_EQ(VORLAN_OpenDB(missing.c_str(), nullptr, 0, 1, nullptr, 1, 1, 1), nullptr);
  // Finding nothing is not an error here: the answer is null, but the code stays 0.
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // A path with a drive letter is tried without it.
  EXPECT_EQ(VORLAN_OpenDB(("X:" + found).c_str(), nullptr, 0, 1, nullptr, 1, 1, 1), db2);
  // Without search a missing file is not looked for.
  EXPECT_EQ(VORLAN_OpenDB(missing.c_str(), nullptr, 1, 1, searchFolder.c_str(), 1, 1, 1), nullptr);
  // Read-only and missing: nothing created, code 0.
  EXPECT_EQ(VORLAN_OpenDB((folder + "fehlt.dbd").c_str(), nullptr, 1, 0, nullptr, 1, 1, 1), nullptr);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  // A new file whose folder is missing cannot be written.
  EXPECT_EQ(VORLAN_OpenDB(missing.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1), nullptr);
  // Opening a new file for writing writes it at once, which is why a missing folder shows up here
  // as code 26 and not at the first save.
  EXPECT_EQ(VORLAN_GetLastError(), 26);
}

TEST_F(InterfaceFileTest, LoadWithNewPathMovesThePoolName) {
  const std::string one = folder + "eins.dbd", two = folder + "zwei.dbd";
  VORLAN_DB a = VORLAN_OpenDB(one.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  VORLAN_AddRecord(a, -2, "x", 0, nullptr, -1, 1, nullptr);
  ASSERT_EQ(VORLAN_Save(a, two.c_str()), 1);  // a copy; a stays on its file
  ASSERT_EQ(VORLAN_Save(a, nullptr), 1);
  // Loading from another path binds a to that path. Opening zwei.dbd therefore finds a, while
  // eins.dbd is free again and gets a handle of its own.
  ASSERT_EQ(VORLAN_Load(a, two.c_str(), 1), 1);
  EXPECT_EQ(VORLAN_OpenDB(two.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1), a);
  VORLAN_DB b = VORLAN_OpenDB(one.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  EXPECT_NE(b, a);
  VORLAN_DB memory = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  // Without a path, and with no file of its own, there is nothing to load: the answer is 0, again
  // with code 0.
  EXPECT_EQ(VORLAN_Load(memory, nullptr, 0), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
}

TEST_F(InterfaceFileTest, FailingSaveAsKeepsTheTarget) {
  const std::string target = folder + "ziel.dbd";
  std::ofstream(target) << "old content";
  VORLAN_AddRecord(db, -2, "x", 0, nullptr, -1, 1, nullptr);
  // Makes the first, second, third and fourth file-system call of the save fail in turn. None of
  // them may touch the target, so the save must not write into it directly.
  for (int call = 1; call <= 4; ++call) {
    // Lives for one pass only, so each pass counts its calls from 1 and the save after the loop
    // runs without a fault.
    vorlan_test::TFaultyFileSystem faulty;
    faulty.FailCall(call);
    EXPECT_EQ(VORLAN_Save(db, target.c_str()), 0) << call;
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "old content") << call;
  }
  ASSERT_EQ(VORLAN_Save(db, target.c_str()), 1);
  VORLAN_DB copy = VORLAN_OpenDB(target.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1);
  ASSERT_NE(copy, nullptr);
  int records = 0;
  VORLAN_CountEntries(copy, nullptr, &records);
  EXPECT_EQ(records, 1);
}

// Closing saves a modified database; a failed save still closes it but
// answers 0 with code 26, and the file keeps what the last save wrote.
TEST_F(InterfaceFileTest, FailedSaveWhileClosing) {
  const std::string path = folder + "schliessen.dbd";
  int code = -1;
  // Opens a saved empty database, adds a record and closes it with the
  // k-th file-system call failing (0: none); the calls made go to calls.
  auto closeWithFault = [&](int k, bool byName, std::vector<std::string>* calls) {
    // Every run starts without the file, so one run's result cannot pass for the next one's.
    std::remove(path.c_str());
    VORLAN_DB a = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    EXPECT_NE(a, nullptr);
    // Puts an empty database on disk. The record added next is then the only unsaved change, and
    // the file holds 1 record if the closing save worked and 0 if it did not.
    EXPECT_EQ(VORLAN_Save(a, nullptr), 1);
    VORLAN_AddRecord(a, -2, "neu", 0, nullptr, -1, 1, nullptr);
    // Set up only now, so the calls of opening and of the first save are not counted and call 1 is
    // the first call of the close.
    vorlan_test::TFaultyFileSystem faulty;
    faulty.FailCall(k);
    const int result = byName ? VORLAN_CloseDBByFileName(path.c_str()) : VORLAN_CloseDB(a);
    if (calls) *calls = faulty.Calls();
    // Read before the next line, whose refused close sets a code of its own.
    code = VORLAN_GetLastError();
    EXPECT_EQ(VORLAN_CloseDB(a), 0) << "closed either way";
    return result;
  };
  auto savedRecords = [&] {
    VORLAN_DB again = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1);
    // Starts at -1, so a count that was never written is not taken for an empty file.
    int records = -1;
    VORLAN_CountEntries(again, nullptr, &records);
    VORLAN_CloseDB(again);
    return records;
  };
  std::vector<std::string> calls;
  // A run without a fault, which records the calls a closing save makes. The numbers of the
  // failing calls are taken from this list.
  ASSERT_EQ(closeWithFault(0, false, &calls), 1);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(savedRecords(), 1);
  // The numbers of the save's calls up to its rename (attribute calls are
  // not counted: they never fail).
  std::vector<std::pair<std::string, int>> failing;
  int k = 0;
  for (const std::string& call : calls) {
    if (call.rfind("Attributes", 0) == 0 || call.rfind("DescriptorAttributes", 0) == 0) continue;
    // Counts in step with FailCall. If the list began with Attributes, Create, Write, then Create
    // would be number 1 and Write number 2.
    ++k;
    for (const char* name : {"Copy", "Create", "Write", "Sync", "Rename"})
      if (call.rfind(name, 0) == 0 && call.rfind("SyncFolder", 0) != 0) failing.push_back({call, k});
    // Once the rename is done the new content is in place, so a later failure could not leave the
    // old file as the checks below expect.
    if (call.rfind("Rename", 0) == 0) break;
  }
  // Guards the loops below, which would pass without testing anything if no call name matched.
  ASSERT_GE(failing.size(), 5u);
  for (bool byName : {false, true}) {
    for (const auto& [call, number] : failing) {
      EXPECT_EQ(closeWithFault(number, byName, nullptr), 0) << call;
      EXPECT_EQ(code, 26) << call;
      EXPECT_EQ(savedRecords(), 0) << call;
    }
  }
  // An unmodified or in-memory database closes without a save.
  VORLAN_DB memory = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  VORLAN_AddRecord(memory, -2, "x", 0, nullptr, -1, 1, nullptr);
  vorlan_test::TFaultyFileSystem faulty;
  // Every file-system call from the first on would fail, so an answer of 1 shows that closing this
  // modified database does not depend on any.
  faulty.CrashFromCall(1);
  EXPECT_EQ(VORLAN_CloseDB(memory), 1);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
}

}  // namespace

namespace {

TEST_F(InterfaceFileTest, CursorFollowsTheLink) {
  const std::string target = folder + "ziel_link.dbd";
  VORLAN_DB b = VORLAN_OpenDB(target.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  FieldDescription name = Field("Name");
  VORLAN_AddField(b, &name, -1, 1);
  int entries[8];
  // Adds eight entries with "n" in field 0, the field that the link will display. The test uses
  // the ids of the fourth and the eighth.
  for (int& e : entries) e = VORLAN_AddRecord(b, -2, "x", 0, "n", 0, 1, nullptr);
  ASSERT_EQ(VORLAN_Save(b, nullptr), 1);
  FieldDescription link = Field("Verweis", 7);
  link.linkDatabase = target.c_str();
  link.linkDisplayField = "Name";
  ASSERT_EQ(VORLAN_AddField(db, &link, -1, 1), 1);
  FieldDescription out{}, linkOut{};
  ASSERT_EQ(VORLAN_GetFieldInfo(db, 0, &out, &linkOut), 1);
  // For a link, the second output describes the field shown from the other database. For a plain
  // field it repeats the first record.
  EXPECT_STREQ(linkOut.name, "Name");
  const int a = VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  TRecorder recorder;
  // A link's value is the id of an entry in the linked database, written as text.
  ASSERT_EQ(VORLAN_SetData(db, 0, std::to_string(entries[7]).c_str(), a, 0, nullptr, nullptr), 1);
  // The value's entry becomes the linked database's cursor.
  EXPECT_EQ(VORLAN_GetSpecialData(b, 0, -4), VORLAN_GetSpecialData(b, 0, entries[7]));
  recorder.events.clear();
  ASSERT_GE(VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr), 0);
  // The new record is the cursor, so -4 reaches it. It points to another entry than a does, which
  // makes the linked cursor move again when this record goes.
  VORLAN_SetData(db, 0, std::to_string(entries[3]).c_str(), -4, 0, nullptr, nullptr);
  recorder.events.clear();
  ASSERT_EQ(VORLAN_DeleteRecord(db, -4, 0, 0, nullptr, 0), 1);  // the cursor moves back to a
  // Needed before the index below: with fewer than two events, size() - 2 would wrap around.
  ASSERT_GE(recorder.events.size(), 2u);
  // The delete ends with two events 2. The last one names entries[7], the entry that a's link
  // points to, so moving back to a moved the linked cursor too.
  EXPECT_EQ(recorder.events[recorder.events.size() - 2].event, 2);
  EXPECT_EQ(recorder.events.back().event, 2);
  EXPECT_EQ(recorder.events.back().entry, entries[7]);
}

}  // namespace

namespace {

TEST_F(InterfaceTest, InternalParseStringRefusesWhatWouldNotStayOneCondition) {
  FieldDescription name = Field("Name"), link = Field("Verweis", 7);
  VORLAN_AddField(db, &name, -1, 1);
  VORLAN_AddField(db, &link, -1, 1);
  const char* text = VORLAN_GetInternalParseString(db, 0, "Meier \"A\"", 0);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("Name"), std::string::npos);
  EXPECT_NE(std::string(text).find("\\\""), std::string::npos) << text;  // the quote escaped
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  struct Case {
    int field;
    const char* value;
  };
  // A | or } would let the value run out of its own condition. For the link field only a number
  // will do, so "7 or 1" and the empty text are refused as well.
  for (const Case& c : {Case{0, "a|b"}, Case{0, "a}b"}, Case{1, "7 or 1"}, Case{1, ""}}) {
    EXPECT_EQ(VORLAN_GetInternalParseString(db, c.field, c.value, 0), nullptr) << c.value;
    EXPECT_EQ(VORLAN_GetLastError(), 11) << c.value;
  }
  EXPECT_NE(VORLAN_GetInternalParseString(db, 1, "7", 0), nullptr);
  EXPECT_EQ(VORLAN_GetInternalParseString(db, 5, "7", 0), nullptr);
  // A missing field also gives null but sets no code, unlike the refused values above with their
  // code 11.
  EXPECT_EQ(VORLAN_GetLastError(), 0);
}

}  // namespace

#include "tests/vorlan/engine/fake_external.h"
#include "vorlan/interface/interface.h"

namespace {

// A database linked to an external table: two fields (the key column "ID"
// and "Name"), a category with two records and one top-level record, each
// with its row.
class LinkedDatabaseTest : public InterfaceTest {
 protected:
  // A new database and table in that state.
  void Build() {
    // The link is taken off before closing, as in TearDown, so the close handles a plain database.
    if (TDBManager* old = vorlan_interface::Find(db)) old->externalLink = 0;
    VORLAN_CloseDB(db);
    fake.rows.clear();
    fake.columns.clear();
    fake.failName.clear();
    fake.kelmoraLoads = true;
    db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
    FieldDescription id = Field("ID", 1, 2), name = Field("Name");
    VORLAN_AddField(db, &id, -1, 1);
    VORLAN_AddField(db, &name, -1, 1);
    database = vorlan_interface::Find(db);
    // Set after the fields and before the records. The fields are thus not sent to the table,
    // whose columns are filled in by hand below, while each record added from here on gets its
    // row.
    database->externalLink = 9;
    database->externalTable = "T";
    database->identityColumn = "ID";
    database->externalDataSource = "firma";
    fake.columns = {"ID", "Name"};
    category = VORLAN_AddCategory(db, -1, "K");
    first = VORLAN_AddRecord(db, category, "1", 0, "eins", 1, 1, nullptr);
    second = VORLAN_AddRecord(db, category, "2", 0, "zwei", 1, 1, nullptr);
    // Now there are four entries but only three rows, numbered 1 to 3 in the order of adding,
    // since the category has no row.
    top = VORLAN_AddRecord(db, -1, "3", 0, "drei", 1, 1, nullptr);
  }
  void TearDown() override {
    // The pointer is used only if the handle still leads to the same object; a closed database
    // would leave it dangling.
    if (database && vorlan_interface::Find(db) == database) database->externalLink = 0;
    InterfaceTest::TearDown();
  }
  int Entries() {
    int categories = 0, records = 0;
    VORLAN_CountEntries(db, &categories, &records);
    return categories + records;
  }
  TFakeExternalTable fake;
  // Belongs to the pool and is valid only while db is open. Build sets it anew for each case.
  TDBManager* database = nullptr;
  int category = -1, first = -1, second = -1, top = -1;
};

// Each change mirrored into the table, and what its refusal leaves.
TEST_F(LinkedDatabaseTest, RefusedChangesKeepTheDatabase) {
  // A marker, not the name of a library call. It is compared by address to switch kelmoraLoads
  // off.
  static constexpr const char* kNotLoaded = "(library not loaded)";
  struct Case {
    const char* name;
    const char* failing;  // the library call that fails; "" none
    // How many calls succeed before the failing one: with 1, the first row is deleted and the
    // second is refused.
    int failAfter;
    bool mySql;
    std::function<long()> change;
    long result;  // -2: any entry id
    int code;
    std::function<void()> check;
  };
  // The lambdas capture by reference and read db, first, top and the others when they run, so each
  // case works with the ids that its own Build has just produced.
  const std::vector<Case> cases = {
      {"add", "", 0, false, [&] { return VORLAN_AddRecord(db, -1, "n", 0, "neu", 1, 1, nullptr); },
       -2, 0, [&] { EXPECT_EQ(fake.rows.size(), 4u); EXPECT_EQ(Entries(), 5); }},
      {"add refused", "ODBC_EXEC_ADDNEW", 0, false,
       [&] { return VORLAN_AddRecord(db, category, "n", 0, "neu", 1, 1, nullptr); }, -1, 18,
       [&] { EXPECT_EQ(Entries(), 4); EXPECT_EQ(fake.rows.size(), 3u); }},
      {"add without the exchange library", kNotLoaded, 0, false,
       [&] { return VORLAN_AddRecord(db, -1, "n", 0, nullptr, -1, 1, nullptr); }, -1, 18,
       [&] { EXPECT_EQ(Entries(), 4); }},
      {"MySQL add refused", "MySQLNewRec", 0, true,
       [&] { return VORLAN_AddRecord(db, -1, "n", 0, nullptr, -1, 1, nullptr); }, -1, 18,
       [&] { EXPECT_EQ(Entries(), 4); }},
      {"duplicate refused", "ODBC_EXEC_ADDNEW", 0, false,
       [&] { return VORLAN_DuplicateRecord(db, first, category, "k"); }, -1, 18,
       [&] { EXPECT_EQ(Entries(), 4); }},
      {"set", "", 0, false, [&] { return VORLAN_SetData(db, 1, "neu", top, 1, nullptr, nullptr); }, 1,
       0, [&] { EXPECT_EQ(fake.rows[3]["Name"], "neu"); EXPECT_STREQ(VORLAN_GetData(db, 1, top, 1, 0), "neu"); }},
      {"set on an entry without a row", "", 0, false,
       [&] {
         // With -1 the entry has no row, so the write cannot be an update. It adds row 4 with the
         // new text, and row 3 stays in the table without an entry.
         database->GetEntry(top)->externalRowId = -1;
         return VORLAN_SetData(db, 1, "neu", top, 1, nullptr, nullptr);
       },
       1, 0, [&] { EXPECT_EQ(fake.rows.size(), 4u); EXPECT_EQ(fake.rows[4]["Name"], "neu"); }},
      {"set refused", "ODBC_EXEC_UPDATE", 0, false,
       [&] { return VORLAN_SetData(db, 1, "neu", top, 1, nullptr, nullptr); }, 0, 24,
       [&] { EXPECT_STREQ(VORLAN_GetData(db, 1, top, 1, 0), "drei"); EXPECT_EQ(fake.rows[3]["Name"], "drei"); }},
      {"MySQL set refused", "MySQLUpdateRec", 0, true,
       [&] { return VORLAN_SetData(db, 1, "neu", top, 1, nullptr, nullptr); }, 0, 24,
       [&] { EXPECT_STREQ(VORLAN_GetData(db, 1, top, 1, 0), "drei"); }},
      {"delete refused", "ODBC_EXEC_DEL", 0, false,
       [&] { return VORLAN_DeleteRecord(db, top, 0, 0, nullptr, 1); }, 0, 23,
       [&] { EXPECT_EQ(VORLAN_HasMember(db, top), 1); EXPECT_EQ(fake.rows.count(3), 1u); }},
      {"delete stops at the refused row", "ODBC_EXEC_DEL", 1, false,
       [&] { return VORLAN_DeleteRecord(db, category, 4, 0, nullptr, 1); }, 0, 23,
       [&] {
         // Rows and entries go together, one at a time. The first was deleted in both places, the
         // second was refused, and the delete stops there, so the category stays too. Of three
         // rows, two are left.
         EXPECT_EQ(VORLAN_HasMember(db, first), 0);
         EXPECT_EQ(VORLAN_HasMember(db, second), 1);
         EXPECT_EQ(VORLAN_HasMember(db, category), 1);
         EXPECT_EQ(fake.rows.size(), 2u);
       }},
      {"MySQL delete refused", "MySQLDelRec", 0, true,
       [&] { return VORLAN_DeleteRecord(db, top, 0, 0, nullptr, 1); }, 0, 23,
       [&] { EXPECT_EQ(VORLAN_HasMember(db, top), 1); }},
      {"new field", "", 0, false, [&] { FieldDescription d = Field("Ort"); return VORLAN_AddField(db, &d, -1, 1); },
       1, 0, [&] { EXPECT_EQ(fake.columns.count("Ort"), 1u); EXPECT_EQ(VORLAN_GetFieldSize(db), 3); }},
      {"new field refused", "ODBC_EXEC_ADDFIELD", 0, false,
       [&] { FieldDescription d = Field("Ort"); return VORLAN_AddField(db, &d, -1, 1); }, 0, 28,
       [&] { EXPECT_EQ(VORLAN_GetFieldSize(db), 2); }},
      {"new default field refused", "ODBC_EXEC_ADDFIELD", 0, false,
       [&] { return VORLAN_AddField(db, nullptr, -1, 1); }, 0, 28,
       [&] { EXPECT_EQ(VORLAN_GetFieldSize(db), 2); }},
      {"MySQL new field", "", 0, true,
       [&] { FieldDescription d = Field("Ort"); return VORLAN_AddField(db, &d, -1, 1); }, 1, 0,
       [&] { EXPECT_EQ(fake.columns.count("Ort"), 0u); EXPECT_EQ(VORLAN_GetFieldSize(db), 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    ASSERT_EQ(fake.rows.size(), 3u);
    ASSERT_EQ(Entries(), 4);
    // Set only after Build, like the failing call below, so the starting state is always made the
    // same way and without a fault.
    database->mySqlLink = c.mySql ? 1 : 0;
    fake.failName = c.failing;
    fake.failAfter = c.failAfter;
    fake.kelmoraLoads = c.failing != kNotLoaded;
    const long result = c.change();
    // Checked before c.check(), whose own calls set the code again.
    EXPECT_EQ(VORLAN_GetLastError(), c.code);
    if (c.result == -2)
      EXPECT_GE(result, 0);
    else
      EXPECT_EQ(result, c.result);
    c.check();
  }
}

}  // namespace

#include "platform/user/user.h"
#include "vorlan/backup/backup.h"
#include "vorlan/settings/password_dialog.h"

namespace {

std::string DialogText(HWND window, int id) {
  char buffer[256] = "";
  GetDlgItemTextA(window, id, buffer, sizeof buffer);
  return buffer;
}

// SendMessageA returns once the button has handled the click; the messages posted meanwhile are
// then worked off before the caller goes on.
void ClickButton(HWND window, int id) {
  SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0);
  ProcessPendingMessages();
}

// The password dialog answered: OK takes the entries, Cancel keeps the
// database's; the export answers 1 both times and marks the database
// modified.
TEST_F(InterfaceTest, ConfigurePasswordThroughTheDialog) {
  ASSERT_EQ(VORLAN_SetPWDAndCompression(db, "vorher1", 0), 1);
  struct Case {
    int button;
    const char* entry;
    const char* expected;
    int compressed;
  };
  // The order matters, since all three work on one database. Cancel is expected to keep "nachher2"
  // and the compression from the first case, and the last case clears the password with an empty
  // entry.
  for (const Case& c : {Case{IDOK, "nachher2", "nachher2", 1}, Case{IDCANCEL, "anders33", "nachher2", 1},
                        Case{IDOK, "", "", 1}}) {
    std::string shown, name;
    // Has to be in place before the call below, which returns only after the dialog has been
    // answered.
    ScopedModalResponder responder([&](const ModalContext& context) {
      name = context.templateName;
      shown = DialogText(context.window, TPassWordDialog::kPasswordId);
      SetDlgItemTextA(context.window, TPassWordDialog::kPasswordId, c.entry);
      SetDlgItemTextA(context.window, TPassWordDialog::kRepetitionId, c.entry);
      CheckDlgButton(context.window, TPassWordDialog::kCompressId, BST_CHECKED);
      ClickButton(context.window, c.button);
    });
    // Cleared for each case, so the 1 checked afterwards comes from this call, even after Cancel.
    vorlan_interface::Find(db)->modified = 0;
    // Starts as "x", so the empty password of the last case must really be written.
    char password[64] = "x";
    int compressed = -1;
    EXPECT_EQ(VORLAN_ConfigurePWDAndCompression(db, nullptr, password, &compressed), 1);
    EXPECT_EQ(name, "IDD_CONFIGURE_PASSWORD");
    EXPECT_STREQ(password, c.expected) << c.entry;
    EXPECT_EQ(compressed, c.compressed) << c.entry;
    EXPECT_EQ(vorlan_interface::Find(db)->modified, 1);
    // Whether the database counts as encrypted follows from the password alone: an empty one sets
    // it to 0.
    EXPECT_EQ(vorlan_interface::Find(db)->encrypted, *c.expected ? 1 : 0);
  }
}

// The backup dialog shows the host's entries; OK keeps them in Backup.Ini
// of the given folder.
TEST_F(InterfaceTest, BackupThroughTheDialog) {
  const std::string folder = vorlan_test::MakeTempDir("export_backup") + "/";
  const std::string a = folder + "a.dbd", b = folder + "b.dbd";
  std::ofstream(a) << "a";
  std::ofstream(b) << "b";
  // These pointers lead into a and b, which therefore have to outlive the call.
  const char* names[] = {a.c_str(), b.c_str()};
  std::string name, caption;
  int listed = -1;
  ScopedModalResponder responder([&](const ModalContext& context) {
    name = context.templateName;
    caption = context.caption;
    listed = static_cast<int>(
        SendDlgItemMessageA(context.window, TBackupDialog::kEntryList, LB_GETCOUNT, 0, 0));
    ClickButton(context.window, IDOK);
  });
  VORLAN_Backup(0, 2, names, 1, nullptr, folder.c_str());
  EXPECT_EQ(name, "BACKUP_DIALOG");
  EXPECT_EQ(caption, "Backup-/Kopierfunktion");
  EXPECT_EQ(listed, 2);
  // Read after VORLAN_Backup has returned, when OK has written the entries. Both full paths must
  // be in it.
  const std::string ini = vorlan_test::ReadFile(folder + "Backup.Ini");
  EXPECT_NE(ini.find(a), std::string::npos) << ini;
  EXPECT_NE(ini.find(b), std::string::npos) << ini;
}

}  // namespace

namespace {

// Starts at -1, so a count that was not written differs from an empty database. The category
// output is optional and passed as null.
int RecordCount(VORLAN_DB db) {
  int records = -1;
  VORLAN_CountEntries(db, nullptr, &records);
  return records;
}

// A load of another file that cannot be read leaves the database as it
// was: its records, its file and its unsaved change, which closing saves.
TEST_F(InterfaceFileTest, FailedLoadOfAnotherFileKeepsTheDatabase) {
  const std::string own = folder + "eigen.dbd", good = folder + "gut.dbd";
  VORLAN_DB other = VORLAN_OpenDB(good.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  VORLAN_AddRecord(other, -2, "g", 0, nullptr, -1, 1, nullptr);
  // Closing saves the added record, so a valid file exists from here on. Half of its bytes serve
  // as the cut one.
  ASSERT_EQ(VORLAN_CloseDB(other), 1);
  const std::string goodBytes = vorlan_test::ReadFile(good);
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"garbage", "keine Datenbank"},
           {"cut", goodBytes.substr(0, goodBytes.size() / 2)},
           {"empty", ""}}) {
    SCOPED_TRACE(name);
    // Each case starts without the file and backup of the one before, so the count of 2 is made up
    // of this case's records alone.
    std::remove(own.c_str());
    std::remove((folder + "eigen.dbd_backup").c_str());
    const std::string damaged = folder + "kaputt.dbd";
    ASSERT_TRUE(vorlan_test::WriteFile(damaged, bytes));
    VORLAN_DB a = VORLAN_OpenDB(own.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    VORLAN_AddRecord(a, -2, "gespeichert", 0, nullptr, -1, 1, nullptr);
    ASSERT_EQ(VORLAN_Save(a, nullptr), 1);
    // This record exists only in memory: the database has two, the file one. The failed load must
    // not lose it.
    VORLAN_AddRecord(a, -2, "ungespeichert", 0, nullptr, -1, 1, nullptr);

    EXPECT_EQ(VORLAN_Load(a, damaged.c_str(), 1), 0);
    EXPECT_EQ(VORLAN_GetLastError(), 25);
    EXPECT_EQ(RecordCount(a), 2);
    DatabaseProperties p;
    ASSERT_EQ(VORLAN_GetDBProperties(a, &p), 1);
    EXPECT_EQ(std::string(p.path), own);
    // Opening the damaged file directly fails as well, and even that attempt must leave its bytes
    // alone and create no backup.
    EXPECT_EQ(VORLAN_OpenDB(damaged.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1), nullptr);
    EXPECT_EQ(vorlan_test::ReadFile(damaged), bytes);  // nothing written beside it
    EXPECT_FALSE(std::filesystem::exists(folder + "kaputt.dbd_backup"));
    ASSERT_EQ(VORLAN_CloseDB(a), 1);  // the unsaved record is saved now
    VORLAN_DB again = VORLAN_OpenDB(own.c_str(), nullptr, 1, 0, nullptr, 1, 1, 1);
    EXPECT_EQ(RecordCount(again), 2);
    VORLAN_CloseDB(again);
  }
}

// A database whose own file turned bad and failed to load again is bound to
// nothing that a save could write: every save and the close say so, and
// the file keeps its bytes.
TEST_F(InterfaceFileTest, FailedReloadIsNeverSavedAsSuccess) {
  const std::string path = folder + "neu_laden.dbd";
  VORLAN_DB a = VORLAN_OpenDB(path.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_EQ(VORLAN_Save(a, nullptr), 1);
  ASSERT_TRUE(vorlan_test::WriteFile(path, "kaputt"));
  // A null path loads the database's own file again, which was overwritten above while the
  // database was open.
  EXPECT_EQ(VORLAN_Load(a, nullptr, 1), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 25);
  VORLAN_AddRecord(a, -2, "danach", 0, nullptr, -1, 1, nullptr);
  EXPECT_EQ(VORLAN_Save(a, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 26);
  // The record added after the failed load makes the close try to save. It reports 26, but does
  // not put the database over the damaged file.
  EXPECT_EQ(VORLAN_CloseDB(a), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 26);
  EXPECT_EQ(vorlan_test::ReadFile(path), "kaputt");
  // A database bound to no file has nowhere to save to either.
  VORLAN_DB memory = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  EXPECT_EQ(VORLAN_Save(memory, nullptr), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 26);
}

// Two threads adding records to one database: the export lock makes the
// second wait, so every record arrives (run under ASan in CI).
TEST_F(InterfaceTest, TwoThreadsAddingRecordsWaitForEachOther) {
  constexpr int kPerThread = 50000;
  // Both threads run this same lambda on the same handle. It uses this, which is still there
  // because both are joined before the test ends.
  auto add = [this] {
    for (int i = 0; i < kPerThread; ++i) VORLAN_AddRecord(db, -2, nullptr, 0, nullptr, -1, 1, nullptr);
  };
  std::thread first(add), second(add);
  first.join();
  second.join();
  // Counted after both joins: 2 * 50000 gives 100000, and a single lost record would show.
  EXPECT_EQ(RecordCount(db), 2 * kPerThread);
}

}  // namespace

namespace {

// A text its field refuses: -1, code 11, nothing added, nothing announced;
// a text it takes is stored.
TEST_F(InterfaceTest, AddRecordWithRefusedTextAddsNothing) {
  FieldDescription date = Field("Datum", 5);
  ASSERT_EQ(VORLAN_AddField(db, &date, -1, 1), 1);
  TRecorder recorder;
  // Day 32 and month 13 do not exist. The text is checked before event 1 would be sent, which is
  // why the recorder stays empty.
  EXPECT_EQ(VORLAN_AddRecord(db, -2, "r", 0, "32.13.2005", 0, 1, nullptr), -1);
  EXPECT_EQ(VORLAN_GetLastError(), 11);
  EXPECT_EQ(RecordCount(db), 0);
  EXPECT_TRUE(recorder.events.empty());
  const int id = VORLAN_AddRecord(db, -2, "r", 0, "31.12.2005", 0, 1, nullptr);
  ASSERT_GE(id, 0);
  EXPECT_EQ(VORLAN_GetLastError(), 0);
  EXPECT_STREQ(VORLAN_GetData(db, 0, id, 0, 0), "31.12.2005");
}

}  // namespace

namespace {

// Names that differ in case are two files here: each gets its own handle,
// and closing one leaves the other; a second name of one file (a hard
// link) finds the open one.
TEST_F(InterfaceFileTest, NamesDifferingInCaseAreTwoFiles) {
  const std::string upper = folder + "Tabelle.dbd", lower = folder + "tabelle.dbd";
  VORLAN_DB a = VORLAN_OpenDB(upper.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  VORLAN_AddRecord(a, -2, "gross", 0, nullptr, -1, 1, nullptr);
  VORLAN_DB b = VORLAN_OpenDB(lower.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(RecordCount(b), 0);
  ASSERT_EQ(VORLAN_CloseDB(b), 1);
  EXPECT_EQ(RecordCount(a), 1);
  // The other spelling is still open, but a close by name must not take it for this one: it
  // answers 0 with code 1.
  EXPECT_EQ(VORLAN_CloseDBByFileName(lower.c_str()), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
  const std::string second = folder + "zweiter_name.dbd";
  // A hard link needs an existing file, and there is one because opening a new path for writing
  // creates it. Both names then lead to one file, so the open database is found although the paths
  // differ.
  ASSERT_EQ(::link(upper.c_str(), second.c_str()), 0);
  EXPECT_EQ(VORLAN_OpenDB(second.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1), a);
  EXPECT_EQ(VORLAN_CloseDBByFileName(second.c_str()), 1);
  EXPECT_EQ(VORLAN_GetDBCount(), 1);  // the fixture's in-memory one
}

}  // namespace

namespace {

// Working folders of processes that died go at load; one whose lock is
// held, one without a lock file, one of another user, a link and other
// names stay, and nothing outside is touched.
TEST(WorkingFolders, OnlyThoseOfDeadOwnersAreRemoved) {
  const std::string tmp = vorlan_test::MakeTempDir("stale") + "/";
  const std::string prefix = "~quorvant_global";
  // Makes a folder with a file in a subfolder, so removal has to go through the whole tree. The
  // lock file is optional, because a folder without one must stay.
  auto make = [&](const std::string& name, bool lock) {
    std::filesystem::create_directories(tmp + name + "/sub");
    EXPECT_TRUE(vorlan_test::WriteFile(tmp + name + "/sub/daten.tmp", "x"));
    if (lock) {
      EXPECT_TRUE(vorlan_test::WriteFile(tmp + name + "/.lock", ""));
    }
  };
  make(prefix + "tot001", true);
  make(prefix + "tot002", true);
  make(prefix + "lebt01", true);
  make(prefix + "ohne01", false);
  make("andere01", true);
  make("ziel", true);
  // The link's name has the right prefix and its target even has a free lock file, yet neither
  // link nor target may go.
  ASSERT_EQ(symlink((tmp + "ziel").c_str(), (tmp + prefix + "link01").c_str()), 0);
  // Only root can give a folder to another user, so this case is left out for everyone else, and
  // so is its name in the expected list.
  const bool root = getuid() == 0;
  if (root) {
    make(prefix + "fremd1", true);
    ASSERT_EQ(chown((tmp + prefix + "fremd1").c_str(), 65534, 65534), 0);
  }
  // Held through another open file, as a living process holds it.
  const int held = open((tmp + prefix + "lebt01/.lock").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file, not to the process, so the lock held here also blocks an
  // attempt made through a second open in this same process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  // Just tot001 and tot002 qualify: right prefix, a lock file, and nobody holding it.
  EXPECT_EQ(vorlan_interface::RemoveStaleWorkingFolders(tmp, prefix), 2);
  std::vector<std::string> expected = {prefix + "lebt01", prefix + "link01", prefix + "ohne01",
                                       "andere01", "ziel"};
  if (root) expected.push_back(prefix + "fremd1");
  std::sort(expected.begin(), expected.end());
  // The trailing slash is cut off for the listing, and the expected names are sorted above because
  // the comparison depends on their order.
  EXPECT_EQ(vorlan_test::ListFolder(tmp.substr(0, tmp.size() - 1)), expected);
  EXPECT_EQ(vorlan_test::ReadFile(tmp + "ziel/sub/daten.tmp"), "x");
  EXPECT_EQ(vorlan_test::ReadFile(tmp + prefix + "lebt01/sub/daten.tmp"), "x");
  // Closing the descriptor releases the lock, so lebt01 now counts as left behind.
  close(held);
  // Once its owner let go, the next load removes it.
  EXPECT_EQ(vorlan_interface::RemoveStaleWorkingFolders(tmp, prefix), 1);
}

// The lock that the library takes on its own working folder at load.
TEST(WorkingFolders, AHeldFolderStaysUntilItsLockIsReleased) {
  const std::string tmp = vorlan_test::MakeTempDir("own") + "/";
  const std::string own = tmp + "~quorvant_globaleigen/";
  std::filesystem::create_directories(own);
  {
    // The folder was created without a lock file; this object makes it and holds the lock until
    // the block ends. The first call therefore removes nothing and the one after the block removes
    // the folder.
    vorlan_interface::TWorkingFolderLock lock(own);
    EXPECT_EQ(vorlan_interface::RemoveStaleWorkingFolders(tmp, "~quorvant_global"), 0);
    EXPECT_TRUE(std::filesystem::exists(own + ".lock"));
  }
  EXPECT_EQ(vorlan_interface::RemoveStaleWorkingFolders(tmp, "~quorvant_global"), 1);
  EXPECT_FALSE(std::filesystem::exists(own));
}

}  // namespace

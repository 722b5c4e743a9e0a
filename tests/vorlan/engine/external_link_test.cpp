// Mirroring record and field changes into a linked external table, against
// the recording fake of both libraries.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/fake_external.h"
#include "vorlan/engine/dbmanager.h"

namespace {

using Args = std::vector<std::string>;

// Checks what TDBManager sends to the library of a linked table and what it takes back, without a
// real database. A test builds fields and records through the helpers, calls one of the External
// methods and compares the calls recorded by the fake, argument by argument, with expected texts.
// Link has to run before the linked cases, because a database without it makes no calls.
// FieldChange extends the fixture with a filled table for column changes. A null first argument
// means no owner window, which keeps message boxes away.
class ExternalLink : public testing::Test {
 protected:
  // Sets the link fields directly, without opening a connection. The values come back in the
  // recorded arguments: 7 as the link, then "Kunden" and "ID", with "firma" added as the database
  // name on MySQL links. mySqlLink alone picks the family of functions, so a test may switch it
  // halfway.
  void Link(bool mySql) {
    d->externalLink = 7;
    d->mySqlLink = mySql ? 1 : 0;
    d->externalTable = "Kunden";
    d->identityColumn = "ID";
    d->externalDataSource = "firma";
  }
  // Appends a field to the local structure only. The returned pointer belongs to the database and
  // is what the External methods take as the field. The decimals matter for numbers: they decide
  // the stored form and the SQL type.
  TDBFieldInfo* AddField(const char* name, int16_t type, int16_t decimals = 2) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = type;
    field.type.decimals = decimals;
    return d->InsertField(field, -1);
  }
  // Values go by field position, so the fields must exist first and a key column needs its own
  // place in the list. The entry starts without an external row; a test that needs one inserts it
  // or sets externalRowId by hand.
  TDBCategoryData* AddRecord(const char* title, const std::vector<std::string>& values) {
    TDBRecordData* record = d->NewRecord(title);
    for (size_t i = 0; i < values.size(); ++i) record->SetValue(static_cast<int>(i), values[i].c_str());
    TDBCategoryData* entry = d->NewEntry(-2, record->recordId, false, -1, -1);
    std::vector<TDBCategoryData*> shown{entry};
    d->AddEntriesToViews(shown, true);
    return entry;
  }

  // The order of these members matters: db is destroyed first, while the fake libraries and the
  // environment are still installed.
  FakeEnvironment environment;
  TFakeExternalTable fake;
  TDBManager db;
  // The database the helpers work on.
  TDBManager* d = &db;
};

// Without a link the methods report success and leave the libraries alone, so a caller can treat
// linked and unlinked databases alike.
TEST_F(ExternalLink, AnUnlinkedDatabaseCallsNothing) {
  TDBFieldInfo* name = AddField("Name", kDataTypeText);
  TDBCategoryData* entry = AddRecord("a", {"x"});
  EXPECT_TRUE(db.ExternalInsertRecord(nullptr, entry));
  EXPECT_TRUE(db.ExternalSetValue(nullptr, "v", -1, name));
  EXPECT_TRUE(db.ExternalDeleteRecord(nullptr, entry->entryId));
  EXPECT_TRUE(db.ExternalAddField(nullptr, name));
  EXPECT_TRUE(db.ExternalDeleteField(nullptr, name));
  EXPECT_TRUE(db.ExternalChangeField(nullptr, name, name));
  // Null fields and unknown entries fail even so.
  EXPECT_FALSE(db.ExternalAddField(nullptr, nullptr));
  EXPECT_FALSE(db.ExternalDeleteField(nullptr, nullptr));
  EXPECT_FALSE(db.ExternalChangeField(nullptr, name, nullptr));
  // Only one entry exists here, and 99 is not its id.
  EXPECT_FALSE(db.ExternalDeleteRecord(nullptr, 99));
  EXPECT_TRUE(fake.calls.empty());
}

// Both kinds: one call per field but the key, first to last, with the type
// names of the link kind; the new key goes to the entry.
TEST_F(ExternalLink, InsertSendsEveryFieldButTheKeyInOrder) {
  struct Case {
    bool mySql;
    const char* call;
    Args types;
  };
  // The two link kinds differ in the type names for dates: ODBC gets "date" for all three, MySQL
  // gets "datetime", "date" and "time". Numbers and yes/no fields go with an empty type name on
  // both.
  for (const Case& c : {Case{false, "ODBC_EXEC_ADDNEW", {"text", "", "date", "date", "date", ""}},
                        Case{true, "MySQLNewRec", {"text", "", "datetime", "date", "time", ""}}}) {
    SCOPED_TRACE(c.call);
    // This second fake takes over from the fixture's and puts it back at the end of the pass, so
    // each link kind starts with an empty table and no recorded calls.
    TFakeExternalTable table;
    TDBManager database;
    // Points the helpers at this pass's database; it is set back to db below, before the local one
    // goes away.
    d = &database;
    Link(c.mySql);
    AddField("Name", kDataTypeText);
    AddField("id", kDataTypeNumber);  // the key column, ignoring case
    AddField("Betrag", kDataTypeNumber);
    AddField("Zeit", kDataTypeDateTime);
    AddField("Tag", kDataTypeDate);
    AddField("Uhr", kDataTypeTime);
    AddField("Ok", kDataTypeYesNo);
    // The fake gives a new row the highest key plus one, so with row 4 present the insertion must
    // report 5.
    table.rows[4] = {{"ID", "4"}};
    TDBCategoryData* entry =
        AddRecord("a", {"Meier", "", "1.50", "1.2.2007.3.4.5.0", "1.2.2007.0.0.0.0", "", "1"});
    ASSERT_TRUE(database.ExternalInsertRecord(nullptr, entry));
    EXPECT_EQ(entry->externalRowId, 5);
    const auto calls = table.CallsOf(c.call);
    // Seven fields less the key column leave six calls. The values and fields below therefore skip
    // the second position, where "id" stands.
    ASSERT_EQ(calls.size(), 6u);
    const Args fields{"Name", "Betrag", "Zeit", "Tag", "Uhr", "Ok"};
    const Args values{"Meier", "1.50", "1.2.2007.3.4.5.0", "1.2.2007.0.0.0.0", "", "1"};
    for (size_t i = 0; i < calls.size(); ++i) {
      const Args& a = calls[i].args;
      // With o = 1 the expected positions from the table name on move up by one: the table is a[1]
      // for ODBC and a[2] for MySQL.
      const size_t o = c.mySql ? 1 : 0;  // MySQL passes the database name second
      if (c.mySql) {
        EXPECT_EQ(a[1], "firma");
      }
      EXPECT_EQ(a[0], "7");
      EXPECT_EQ(a[1 + o], "Kunden");
      EXPECT_EQ(a[2 + o], "ID");
      EXPECT_EQ(a[3 + o], c.types[i]);
      EXPECT_EQ(a[4 + o], values[i]);
      EXPECT_EQ(a[5 + o], fields[i]);
      // Only the first call clears what was staged before, and only the last one executes the
      // insertion. A wrong flag would lose columns or write several rows.
      EXPECT_EQ(a[6 + o], i == 0 ? "1" : "0");
      EXPECT_EQ(a[7 + o], i == 5 ? "1" : "0");
      EXPECT_EQ(a[8 + o], "1024");
    }
    EXPECT_EQ(table.rows[5]["Name"], "Meier");
    d = &db;
  }
}

// Goes through the borders of an insertion on one database: no column to send, a single column, a
// warning, a failing call and a library that does not load. The steps build on each other, since
// the fields and the fake's settings carry over.
TEST_F(ExternalLink, InsertEdgeCases) {
  Link(false);
  AddField("ID", kDataTypeNumber);
  TDBCategoryData* onlyKey = AddRecord("a", {"1"});
  // Only the key column: nothing to send, failure.
  EXPECT_FALSE(db.ExternalInsertRecord(nullptr, onlyKey));
  EXPECT_TRUE(fake.calls.empty());

  // The second field gives the key column a neighbour, so there is now exactly one column to send.
  // Its call has to be first and last at once, or the row would never be written.
  AddField("Name", kDataTypeText);
  TDBCategoryData* entry = AddRecord("b", {"", "Meier"});
  ASSERT_TRUE(db.ExternalInsertRecord(nullptr, entry));
  ASSERT_EQ(fake.Names(), (Args{"ODBC_EXEC_ADDNEW"}));
  EXPECT_EQ(fake.calls[0].args[6], "1");  // first
  EXPECT_EQ(fake.calls[0].args[7], "1");  // and last

  // A warning changes nothing; a failure keeps the entry without a row.
  fake.warning = "Achtung";
  EXPECT_TRUE(db.ExternalInsertRecord(nullptr, entry));
  fake.warning.clear();
  TDBCategoryData* failing = AddRecord("c", {"", "x"});
  // The failing call returns before the fake hands out a key, so the entry must stay at -1 and
  // must not point to a row that does not exist.
  fake.failName = "ODBC_EXEC_ADDNEW";
  EXPECT_FALSE(db.ExternalInsertRecord(nullptr, failing));
  EXPECT_EQ(failing->externalRowId, -1);
  // A library that cannot be loaded is a failed call.
  fake.failName.clear();
  fake.kelmoraLoads = false;
  // Cleared so that the empty list below shows that loading is tried before the function is
  // called.
  fake.calls.clear();
  EXPECT_FALSE(db.ExternalInsertRecord(nullptr, failing));
  EXPECT_TRUE(fake.calls.empty());
}

// An empty number is sent without type and text, so the fake stages nothing and the row keeps its
// default. The insertion then reads that value back into the local record. An empty text still has
// the type "text", is staged as empty and replaces the default "leer".
TEST_F(ExternalLink, EmptyNumbersTakeTheNewRowsDefaultsInStoredForm) {
  Link(false);
  AddField("Name", kDataTypeText);
  AddField("Betrag", kDataTypeNumber);
  AddField("Menge", kDataTypeNumber, 0);
  AddField("Notiz", kDataTypeText);
  // The default uses a decimal comma, while the record must hold "1.50": a decimal point and the
  // two decimals of the field. "Menge" was given a value, so it is not asked for.
  fake.defaults = {{"Betrag", "1,5"}, {"Notiz", "leer"}};
  TDBCategoryData* entry = AddRecord("a", {"Meier", "", "3", ""});
  ASSERT_TRUE(db.ExternalInsertRecord(nullptr, entry));
  const TDBRecordData* record = db.GetRecord(entry->recordId);
  EXPECT_EQ(record->values, (Args{"Meier", "1.50", "3", ""}));
  // Asked only for the empty number; texts keep their empty value.
  const auto asked = fake.CallsOf("ODBC_EXEC_GETVALUE");
  ASSERT_EQ(asked.size(), 1u);
  // The row asked for is 1, the key that the insertion into the empty table just returned.
  EXPECT_EQ(asked[0].args, (Args{"7", "Kunden", "Betrag", "ID", "1"}));
  // The MySQL link asks for nothing.
  db.mySqlLink = 1;
  fake.calls.clear();
  ASSERT_TRUE(db.ExternalInsertRecord(nullptr, AddRecord("b", {"x", "", "", ""})));
  EXPECT_TRUE(fake.CallsOf("ODBC_EXEC_GETVALUE").empty());
}

// Changing one field writes one column of one row. On an ODBC link a text is then read back, which
// is how a cut by the library is noticed; the cut alone does not make the call fail.
TEST_F(ExternalLink, SetValueWritesOneColumnAndReadsTextsBack) {
  Link(false);
  TDBFieldInfo* name = AddField("Name", kDataTypeText);
  TDBFieldInfo* amount = AddField("Betrag", kDataTypeNumber);
  fake.rows[3] = {{"ID", "3"}};
  // Row -1 means that the entry has no external row. This fails before any library call.
  EXPECT_FALSE(db.ExternalSetValue(nullptr, "x", -1, name));
  EXPECT_TRUE(fake.calls.empty());

  // A 300-character text in a 255-character column: cut, still success.
  fake.width = 255;
  const std::string longText(300, 'a');
  EXPECT_TRUE(db.ExternalSetValue(nullptr, longText.c_str(), 3, name));
  EXPECT_EQ(fake.Names(), (Args{"ODBC_EXEC_UPDATE", "ODBC_EXEC_GETVALUE"}));
  // The long text is sent uncut; only the stored cell is shorter. Both flags are "1", because a
  // single column starts and completes the update.
  EXPECT_EQ(fake.calls[0].args,
            (Args{"7", "Kunden", "ID", "3", "text", longText, "Name", "1", "1", "1024"}));
  EXPECT_EQ(fake.rows[3]["Name"].size(), 255u);

  // Numbers are not read back; a missing row fails.
  fake.calls.clear();
  EXPECT_TRUE(db.ExternalSetValue(nullptr, "2.50", 3, amount));
  EXPECT_EQ(fake.Names(), (Args{"ODBC_EXEC_UPDATE"}));
  // Only row 3 exists, and the fake refuses to update a row it does not have.
  EXPECT_FALSE(db.ExternalSetValue(nullptr, "2.50", 4, amount));

  // MySQL: database name second, no read-back.
  db.mySqlLink = 1;
  fake.calls.clear();
  EXPECT_TRUE(db.ExternalSetValue(nullptr, "b", 3, name));
  EXPECT_EQ(fake.Names(), (Args{"MySQLUpdateRec"}));
  EXPECT_EQ(fake.calls[0].args,
            (Args{"7", "firma", "Kunden", "ID", "3", "text", "b", "Name", "1", "1", "1024"}));
}

// Deletion goes by the entry's externalRowId. An entry without a row has nothing to delete and
// counts as success.
TEST_F(ExternalLink, DeleteRecordDeletesTheEntrysRowOnly) {
  Link(false);
  AddField("Name", kDataTypeText);
  TDBCategoryData* entry = AddRecord("a", {"x"});
  EXPECT_TRUE(db.ExternalDeleteRecord(nullptr, entry->entryId));  // no row yet
  EXPECT_TRUE(fake.calls.empty());
  entry->externalRowId = 12;
  fake.rows[12] = {{"ID", "12"}};
  EXPECT_TRUE(db.ExternalDeleteRecord(nullptr, entry->entryId));
  EXPECT_EQ(fake.calls[0].args, (Args{"7", "Kunden", "ID", "12", "1024"}));
  EXPECT_TRUE(fake.rows.empty());
  // The row id stays on the entry after the deletion, and the MySQL call below uses the same 12
  // again.
  EXPECT_EQ(entry->externalRowId, 12);
  fake.failName = "MySQLDelRec";
  db.mySqlLink = 1;
  EXPECT_FALSE(db.ExternalDeleteRecord(nullptr, entry->entryId));
  EXPECT_EQ(fake.calls.back().args, (Args{"7", "firma", "Kunden", "ID", "12", "1024"}));
}

// The SQL type follows from the data type and, for numbers, from the decimals: 2 decimals give 8,
// none give 4. A nonzero explicit type goes first: the last case is a text that would give 12 but
// is sent as -1.
TEST_F(ExternalLink, ColumnsTakeTheSqlTypeOfTheFieldOnOdbcLinksOnly) {
  Link(false);
  struct Case {
    int16_t type;
    int16_t decimals;
    int16_t explicitType;
    const char* sqlType;
  };
  for (const Case& c : {Case{kDataTypeText, 2, 0, "12"}, Case{kDataTypeNumber, 2, 0, "8"},
                        Case{kDataTypeNumber, 0, 0, "4"}, Case{kDataTypeYesNo, 0, 0, "-7"},
                        Case{kDataTypeBinary, 0, 0, "-3"}, Case{kDataTypeDateTime, 0, 0, "11"},
                        Case{kDataTypeDate, 0, 0, "9"}, Case{kDataTypeTime, 0, 0, "10"},
                        Case{kDataTypeText, 0, -1, "-1"}}) {
    TDBFieldInfo field;
    field.name = "F";
    field.type.dataType = c.type;
    field.type.decimals = c.decimals;
    field.type.sqlDataType = c.explicitType;
    fake.calls.clear();
    // Each case adds a column "F", and the fake refuses one that is already there.
    fake.columns.clear();
    ASSERT_TRUE(db.ExternalAddField(nullptr, &field));
    EXPECT_EQ(fake.calls[0].args, (Args{"7", "Kunden", "F", c.sqlType, "255", "1024"}));
  }
  // The last case above left "F" in the fake's columns, so the first deletion succeeds and the
  // second finds nothing. The field need not belong to the database; the call works from the
  // passed description.
  TDBFieldInfo field;
  field.name = "F";
  EXPECT_TRUE(db.ExternalDeleteField(nullptr, &field));
  EXPECT_FALSE(db.ExternalDeleteField(nullptr, &field));  // gone: the fake fails it

  // A MySQL link changes the local structure only.
  db.mySqlLink = 1;
  fake.calls.clear();
  TDBFieldInfo other = field;
  other.name = "G";
  EXPECT_TRUE(db.ExternalAddField(nullptr, &field));
  EXPECT_TRUE(db.ExternalDeleteField(nullptr, &field));
  EXPECT_TRUE(db.ExternalChangeField(nullptr, &field, &other));
  EXPECT_TRUE(fake.calls.empty());
}

// Prepares a linked table with three entries on rows 10 to 12 and a fourth entry without a row, to
// test changes of a column that already holds data. The local records and the fake's rows are
// filled separately and must agree.
class FieldChange : public ExternalLink {
 protected:
  void SetUp() override {
    Link(false);
    name = AddField("Name", kDataTypeText);
    AddField("Ort", kDataTypeText);
    // The fake checks this set when columns are added or dropped. Without "Name" in it, dropping
    // the old column after a rename would fail.
    fake.columns = {"ID", "Name", "Ort"};
    for (int i = 0; i < 3; ++i) {
      TDBCategoryData* entry = AddRecord("r", {"n" + std::to_string(i), "o"});
      entry->externalRowId = 10 + i;
      fake.rows[10 + i] = {{"ID", std::to_string(10 + i)}, {"Name", "n" + std::to_string(i)}};
    }
    // This entry must be passed over: the rename test expects three updates for four entries.
    AddRecord("no row", {"n", "o"});
    fake.calls.clear();
  }
  TDBFieldInfo* name = nullptr;
};

// A rename is done as a new column, a copy of the local values and the removal of the old column.
// The old one goes last, so its data is there until every row has been written. Each update of a
// text brings its own read-back, which makes eight calls for three rows.
TEST_F(FieldChange, ARenameAddsWritesEveryRowThenDropsTheOldColumn) {
  // The change is described by a copy. The call leaves the field behind name as it is, which is
  // why the later steps can compare with the old name again.
  TDBFieldInfo renamed = *name;
  renamed.name = "Kunde";
  ASSERT_TRUE(db.ExternalChangeField(nullptr, name, &renamed));
  EXPECT_EQ(fake.Names(),
            (Args{"ODBC_EXEC_ADDFIELD", "ODBC_EXEC_UPDATE", "ODBC_EXEC_GETVALUE",
                  "ODBC_EXEC_UPDATE", "ODBC_EXEC_GETVALUE", "ODBC_EXEC_UPDATE",
                  "ODBC_EXEC_GETVALUE", "ODBC_EXEC_DELETEFIELD"}));
  EXPECT_EQ(fake.columns, (std::set<std::string>{"ID", "Kunde", "Ort"}));
  EXPECT_EQ(fake.rows[11]["Kunde"], "n1");
  EXPECT_EQ(fake.calls.back().args, (Args{"7", "Kunden", "Name", "1024"}));
  // Same name ignoring case and same type: nothing to do.
  TDBFieldInfo same = *name;
  same.name = "NAME";
  fake.calls.clear();
  EXPECT_TRUE(db.ExternalChangeField(nullptr, name, &same));
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(FieldChange, ARenameWithAFailingRowKeepsTheOldColumn) {
  TDBFieldInfo renamed = *name;
  renamed.name = "Kunde";
  fake.failName = "ODBC_EXEC_UPDATE";
  // The update of row 10 succeeds and that of row 11 fails, so the rename breaks off with the new
  // column partly filled.
  fake.failAfter = 1;
  EXPECT_FALSE(db.ExternalChangeField(nullptr, name, &renamed));
  EXPECT_EQ(fake.columns, (std::set<std::string>{"ID", "Name", "Ort"}));
  EXPECT_EQ(fake.rows[10]["Name"], "n0");
  // The way back is to drop the new column "Kunde". The old column and its cells were not touched,
  // as "n0" in row 10 shows.
  EXPECT_EQ(fake.Names().back(), "ODBC_EXEC_DELETEFIELD");
  EXPECT_EQ(fake.calls.back().args[2], "Kunde");
  // An add that fails touches nothing else.
  fake.failName = "ODBC_EXEC_ADDFIELD";
  fake.calls.clear();
  EXPECT_FALSE(db.ExternalChangeField(nullptr, name, &renamed));
  EXPECT_EQ(fake.Names(), (Args{"ODBC_EXEC_ADDFIELD"}));
}

// With the name unchanged no data is copied: one call carries the old and the new name, both
// "Name" here, and the new SQL type. A number without decimals gives 4.
TEST_F(FieldChange, ANewTypeAltersTheColumnInPlace) {
  TDBFieldInfo retyped = *name;
  retyped.type.dataType = kDataTypeNumber;
  retyped.type.decimals = 0;
  ASSERT_TRUE(db.ExternalChangeField(nullptr, name, &retyped));
  ASSERT_EQ(fake.Names(), (Args{"ODBC_EXEC_CHANGEFIELD"}));
  EXPECT_EQ(fake.calls[0].args, (Args{"7", "Kunden", "Name", "Name", "4", "255", "1024"}));
  // Renamed and retyped: the new column is written, then altered.
  retyped.name = "Nummer";
  fake.calls.clear();
  ASSERT_TRUE(db.ExternalChangeField(nullptr, name, &retyped));
  EXPECT_EQ(fake.Names().front(), "ODBC_EXEC_ADDFIELD");
  EXPECT_EQ(fake.Names().back(), "ODBC_EXEC_CHANGEFIELD");
}

// Names and values reach the library whole, each in its own argument.
TEST_F(ExternalLink, HostileNamesAndValuesTravelUnchanged) {
  const std::string field = "a]; DROP TABLE t;--";
  const std::string value = "x'); DELETE FROM t;--";
  for (const bool mySql : {false, true}) {
    Link(mySql);
    db.externalTable = "t]; DROP TABLE u;--";
    db.identityColumn = "id\"; --";
    // Both passes share one database, so the field is added in the first pass only.
    if (db.GetFieldCount() == 0) AddField(field.c_str(), kDataTypeText);
    TDBCategoryData* entry = AddRecord("r", {value});
    fake.calls.clear();
    ASSERT_TRUE(db.ExternalInsertRecord(nullptr, entry));
    // The row id comes from the insertion just before, so the order insert, update, delete is
    // needed.
    ASSERT_TRUE(db.ExternalSetValue(nullptr, value.c_str(), entry->externalRowId, db.GetField(0)));
    ASSERT_TRUE(db.ExternalDeleteRecord(nullptr, entry->entryId));
    for (const auto& call : fake.calls) {
      const Args& a = call.args;
      // Reading a value back takes no database name, and it has the field before the key column,
      // unlike the other calls.
      const size_t o = mySql && call.name != "ODBC_EXEC_GETVALUE" ? 1 : 0;
      EXPECT_EQ(a[1 + o], db.externalTable) << call.name;
      if (call.name == "ODBC_EXEC_GETVALUE") {
        EXPECT_EQ(a[2], field);
        EXPECT_EQ(a[3], db.identityColumn);
      } else {
        EXPECT_EQ(a[2 + o], db.identityColumn) << call.name;
      }
      if (call.name == "ODBC_EXEC_ADDNEW" || call.name == "MySQLNewRec") {
        EXPECT_EQ(a[4 + o], value);
        EXPECT_EQ(a[5 + o], field);
      }
      // An update has the row id at position 3, so value and field stand one place further on than
      // in an insertion.
      if (call.name == "ODBC_EXEC_UPDATE" || call.name == "MySQLUpdateRec") {
        EXPECT_EQ(a[5 + o], value);
        EXPECT_EQ(a[6 + o], field);
      }
    }
  }
  // Columns are added in the external table on ODBC links only, so the link kind has to go back
  // first.
  db.mySqlLink = 0;
  TDBFieldInfo hostile;
  hostile.name = field;
  fake.calls.clear();
  ASSERT_TRUE(db.ExternalAddField(nullptr, &hostile));
  EXPECT_EQ(fake.calls[0].args[2], field);
}

// Each call gets a zeroed buffer of 1024 bytes, ended at its last byte
// whatever the library left in it.
TEST_F(ExternalLink, TheErrorBufferIsZeroedBeforeAndEndedAfterEachCall) {
  Link(false);
  AddField("A", kDataTypeText);
  AddField("B", kDataTypeText);
  int calls = 0;
  bool allZero = true;
  // Replaces this one function of the installed fake; the fake's destructor puts the former table
  // back.
  ExternalLibraries().ODBC_EXEC_ADDNEW = [&](int32_t, const char*, const char*, const char*,
                                             const char*, const char*, int, int execute,
                                             char* error, int size, int* key) {
    ++calls;
    // The result is gathered over both calls. The second is the telling one, because the first has
    // filled the buffer with 'w'.
    for (int i = 0; i < size; ++i) allZero = allZero && error[i] == 0;
    std::memset(error, 'w', static_cast<size_t>(size));  // unterminated
    // The key is only given by the executing call, which is the one for "B".
    if (execute) *key = 1;
    return 1;
  };
  EXPECT_TRUE(db.ExternalInsertRecord(nullptr, AddRecord("r", {"a", "b"})));
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(allZero);
}

}  // namespace

namespace {

// The window class is registered once per process through the static, since a second registration
// of the same name would fail. The window is created without the visible style, and the caller has
// to destroy it.
HWND MakeOwnerWindow() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "LinkTestOwner";
    return RegisterClassA(&windowClass) != 0;
  }();
  (void)registered;
  return CreateWindowExA(0, "LinkTestOwner", "Owner", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                         nullptr, nullptr, nullptr, nullptr);
}

// With a window the failures and warnings show their boxes; the result
// stays the same.
TEST_F(ExternalLink, BoxesShowOnlyOverAWindow) {
  std::vector<ModalContext> boxes;
  // Answers each box at once with OK. Without it the modal box would wait for a user and the test
  // would hang.
  ScopedModalResponder responder([&](const ModalContext& context) {
    boxes.push_back(context);
    EndDialog(context.window, IDOK);
  });
  Link(false);
  TDBFieldInfo* name = AddField("Name", kDataTypeText);
  TDBCategoryData* entry = AddRecord("a", {"x"});
  fake.failName = "ODBC_EXEC_ADDNEW";
  fake.errorText = "Tabelle gesperrt";
  EXPECT_FALSE(db.ExternalInsertRecord(nullptr, entry));
  EXPECT_TRUE(boxes.empty());
  HWND owner = MakeOwnerWindow();
  EXPECT_FALSE(db.ExternalInsertRecord(owner, entry));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Fehler beim Einfügen des Datensatzes:");
  EXPECT_EQ(boxes[0].text, "Tabelle gesperrt");
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_SETFOREGROUND | MB_ICONINFORMATION));

  // 300 characters into a 255-character column: the warning names both.
  fake.failName.clear();
  fake.width = 255;
  fake.rows[2] = {{"ID", "2"}};
  const std::string longText(300, 'a');
  EXPECT_TRUE(db.ExternalSetValue(owner, longText.c_str(), 2, name));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].caption, "Warnung beim Ändern des Datenfeldinhalts!");
  EXPECT_EQ(boxes[1].text,
            "Datenbank: firma\nTabelle: Kunden\nDatenfeld: Name\n\nEs konnten nur 255 von 300 "
            "Zeichen geschrieben werden, erhöhen Sie evtl. die Feldlänge des Datenfeldes oder "
            "wandeln Sie es in ein MEMO-Feld um!");
  // The window is not owned by the fixture, so the test destroys it.
  DestroyWindow(owner);
}

}  // namespace

// Closing a database: the synchronisation of its linked table, the
// write-back, the auto-save and what closing reports when they fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "tests/support/test_support.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/fake_external.h"
#include "vorlan/engine/dbmanager.h"

namespace {

using Args = std::vector<std::string>;
using vorlan_test::ReadFile;
using vorlan_test::WriteFile;

class Closing : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = EngineHooks().askPassword;
    EngineHooks().askPassword = [](TDBManager&, std::string&) { return false; };
    folder_ = vorlan_test::MakeTempDir("close");
  }
  void TearDown() override { EngineHooks().askPassword = saved_; }

  void Link(TDBManager& db, bool mySql) {
    db.externalLink = 9;
    db.mySqlLink = mySql ? 1 : 0;
    db.externalTable = "T";
    db.identityColumn = "ID";
    db.externalDataSource = "firma";
    AddField(db, "ID", kDataTypeNumber);
    AddField(db, "Name", kDataTypeText);
    fake.columns = {"ID", "Name"};
  }
  // Puts a new entry into the views, below its category.
  static TDBCategoryData* Show(TDBManager& db, TDBCategoryData* entry) {
    std::vector<TDBCategoryData*> shown{entry};
    db.AddEntriesToViews(shown, true);
    return entry;
  }
  static void AddField(TDBManager& db, const char* name, int16_t type) {
    TDBFieldInfo field;
    field.name = name;
    field.type.dataType = type;
    field.type.decimals = 0;
    db.InsertField(field, -1);
  }
  TDBCategoryData* AddRecord(TDBManager& db, const char* title, int32_t category = -2) {
    TDBRecordData* record = db.NewRecord(title);
    record->SetValue(1, title);
    return Show(db, db.NewEntry(category, record->recordId, false, -1, -1));
  }
  TDBCategoryData* AddCategory(TDBManager& db, int32_t id, const char* name, int32_t parent,
                               bool expanded) {
    auto category = std::make_unique<TDBCategoryInfo>();
    category->categoryId = id;
    category->name = name;
    category->parentCategoryId = parent;
    category->expanded = expanded ? 1 : 0;
    db.RegisterCategory(category);
    TDBRecordData* record = db.NewRecord(name);
    return Show(db, db.NewEntry(id, record->recordId, true, -1, -1));
  }

  FakeEnvironment environment;
  TFakeExternalTable fake;
  std::string folder_;
  std::function<bool(TDBManager&, std::string&)> saved_;
};

TEST_F(Closing, AnUnmodifiedLinkedDatabaseOnlyClosesTheLink) {
  TDBManager db;
  Link(db, false);
  AddCategory(db, 0, "A", -2, false);
  db.categoryColumnCount = 2;
  bool failed = true;
  EXPECT_EQ(db.Close(&failed), 0);
  EXPECT_FALSE(failed);
  EXPECT_EQ(fake.Names(), (Args{"ODBC_CLOSE_DBHANDLE"}));
  EXPECT_EQ(fake.calls[0].args, (Args{"9"}));
  EXPECT_EQ(db.externalLink, 0);
  // A second close finds nothing left to close.
  db.Close();
  EXPECT_EQ(fake.calls.size(), 1u);
}

// Without categories and without category columns there is nothing to
// synchronise; a MySQL link is closed through its own library; a library
// that cannot be loaded is skipped.
TEST_F(Closing, LinksCloseThroughTheirLibrary) {
  struct Case {
    bool mySql;
    bool loads;
    Args calls;
  };
  for (const Case& c : {Case{false, true, {"ODBC_CLOSE_DBHANDLE"}},
                        Case{true, true, {"MySQLDeleteCon"}}, Case{false, false, {}},
                        Case{true, false, {}}}) {
    TFakeExternalTable table;
    table.kelmoraLoads = table.pentavelLoads = c.loads;
    TDBManager db;
    Link(db, c.mySql);
    AddRecord(db, "r");
    db.modified = 1;
    db.Close();
    EXPECT_EQ(table.Names(), c.calls);
    EXPECT_EQ(db.externalLink, 0);
  }
}

// A record in a subcategory (level 2), a record in the top category and a
// top-level record; no entry has a row yet.
TEST_F(Closing, TheSynchronisationWritesRowsAndTreeColumns) {
  TDBManager db;
  Link(db, false);
  const TDBCategoryData* a = AddCategory(db, 0, "A", -2, true);
  const TDBCategoryData* b = AddCategory(db, 1, "B", 0, false);
  const TDBCategoryData* deep = AddRecord(db, "tief", 1);
  const TDBCategoryData* inA = AddRecord(db, "inA", 0);
  const TDBCategoryData* top = AddRecord(db, "oben");
  db.modified = 1;
  db.Close();
  // Every entry got its row, categories too.
  for (const TDBCategoryData* entry : {a, b, deep, inA, top}) EXPECT_GE(entry->externalRowId, 1);
  EXPECT_EQ(fake.columns, (std::set<std::string>{"ID", "Name", "CATEGORY_1", "CATEGORY_2",
                                                 "CATEGORY_3", "QUORVANT_INFO", "QUORVANT_ID"}));
  // The old structure columns are dropped first (count 0: CATEGORY_1).
  Args dropped;
  for (const auto& call : fake.CallsOf("ODBC_EXEC_DELETEFIELD")) dropped.push_back(call.args[2]);
  EXPECT_EQ(dropped, (Args{"CATEGORY_1", "QUORVANT_INFO", "QUORVANT_ID"}));
  for (const auto& call : fake.CallsOf("ODBC_EXEC_ADDFIELD")) {
    const bool category = call.args[2].rfind("CATEGORY_", 0) == 0;
    EXPECT_EQ(call.args[3], category ? "12" : "4") << call.args[2];
    EXPECT_EQ(call.args[4], "255");
  }
  auto& deepRow = fake.rows[deep->externalRowId];
  EXPECT_EQ(deepRow["CATEGORY_1"], "A");
  EXPECT_EQ(deepRow["CATEGORY_2"], "B");
  EXPECT_EQ(deepRow["CATEGORY_3"], "tief");
  EXPECT_EQ(deepRow["QUORVANT_ID"], std::to_string(deep->entryId));
  EXPECT_EQ(deepRow["QUORVANT_INFO"], "196641");
  auto& topRow = fake.rows[top->externalRowId];
  EXPECT_EQ(topRow["CATEGORY_1"], "oben");
  EXPECT_EQ(topRow.count("CATEGORY_2"), 0u);
  EXPECT_EQ(topRow["QUORVANT_INFO"], "65569");
  EXPECT_EQ(fake.rows[a->externalRowId]["QUORVANT_INFO"], "65826");
  EXPECT_EQ(fake.rows[b->externalRowId]["QUORVANT_INFO"], "131106");
  EXPECT_EQ(fake.rows[inA->externalRowId]["CATEGORY_2"], "inA");
  // The count follows the table: the next synchronisation drops all three.
  EXPECT_EQ(db.categoryColumnCount, 3);
  EXPECT_EQ(fake.Names().back(), "ODBC_CLOSE_DBHANDLE");
}

TEST_F(Closing, AMySqlLinkGetsRowsAndValuesButNoColumnChanges) {
  TDBManager db;
  Link(db, true);
  AddCategory(db, 0, "A", -2, false);
  const TDBCategoryData* record = AddRecord(db, "r", 0);
  db.modified = 1;
  db.Close();
  for (const std::string& name : fake.Names())
    EXPECT_TRUE(name == "MySQLNewRec" || name == "MySQLUpdateRec" || name == "MySQLDeleteCon")
        << name;
  EXPECT_EQ(fake.rows[record->externalRowId]["CATEGORY_2"], "r");
  EXPECT_EQ(db.categoryColumnCount, 0);
}

// A save that fails (its folder removed after opening) does not stop the
// closing, and is reported.
TEST_F(Closing, AFailingSaveStillClosesLinkAndFileAndIsReported) {
  const std::string folder = folder_ + "/weg";
  mkdir(folder.c_str(), 0700);
  TDBManager db;
  ASSERT_TRUE(db.Open((folder + "/a.dbd").c_str(), true, false, false));
  ASSERT_NE(db.file, nullptr);
  db.externalLink = 9;
  AddRecord(db, "neu");
  db.modified = 1;
  unlink((folder + "/a.dbd").c_str());
  unlink((folder + "/a.dbd_backup").c_str());
  ASSERT_EQ(rmdir(folder.c_str()), 0);
  bool failed = false;
  db.Close(&failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(db.file, nullptr);
  EXPECT_EQ(db.externalLink, 0);
  EXPECT_EQ(fake.Names(), (Args{"ODBC_CLOSE_DBHANDLE"}));
}

// A read-only or unmodified database writes nothing: no write-back, no
// synchronisation, no save.
TEST_F(Closing, ReadOnlyAndUnmodifiedDatabasesWriteNothing) {
  const std::string path = folder_ + "/a.dbd";
  const std::string source = folder_ + "/daten.txt";
  const std::string definition = folder_ + "/def.imp";
  WriteFile(definition, "[ODBC_IMPORT]\r\nTXT_IMPORT_USE=1\r\nIMPORT_TYPE=3\r\nDATASOURCE=" +
                            source + "\r\n");
  {
    TDBManager db;
    ASSERT_TRUE(db.Open(path.c_str(), true, false, false));
  }
  const std::string saved = ReadFile(path);
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly);
    WriteFile(source, "alt");
    TDBManager db;
    ASSERT_TRUE(db.Open(path.c_str(), false, readOnly, false));
    Link(db, false);
    AddCategory(db, 0, "A", -2, false);
    db.textSourceDefinition = definition;
    db.writeBack = 1;
    db.modified = readOnly ? 1 : 0;
    bool failed = true;
    db.Close(&failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(ReadFile(path), saved);
    EXPECT_EQ(ReadFile(source), "alt");
    EXPECT_EQ(fake.Names(), (Args{"ODBC_CLOSE_DBHANDLE"}));
    fake.calls.clear();
  }
}

// A modified database writes its text source back and saves, in that
// order; a write-back that fails is reported and the save still runs.
TEST_F(Closing, AModifiedDatabaseWritesBackThenSaves) {
  const std::string path = folder_ + "/a.dbd";
  const std::string source = folder_ + "/daten.txt";
  const std::string definition = folder_ + "/def.imp";
  WriteFile(definition, "[ODBC_IMPORT]\r\nTXT_IMPORT_USE=1\r\nIMPORT_TYPE=3\r\nDATASOURCE=" +
                            source + "\r\n");
  WriteFile(source, "alt");
  TDBManager db;
  ASSERT_TRUE(db.Open(path.c_str(), true, false, false));
  AddField(db, "Nr", kDataTypeNumber);
  AddField(db, "Name", kDataTypeText);
  AddRecord(db, "r");
  db.textSourceDefinition = definition;
  db.CheckTextSource();
  ASSERT_EQ(db.writeBack, 1);
  db.modified = 1;
  const std::string before = ReadFile(path);
  bool failed = true;
  db.Close(&failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(ReadFile(source), ";r");
  EXPECT_NE(ReadFile(path), before);
  EXPECT_EQ(db.file, nullptr);

  // The source turned into a folder: the write-back fails, is reported,
  // the database is still saved.
  unlink(source.c_str());
  mkdir(source.c_str(), 0700);
  TDBManager second;
  ASSERT_TRUE(second.Open(path.c_str(), false, false, false));
  second.textSourceDefinition = definition;
  second.writeBack = 1;
  AddRecord(second, "s");
  second.modified = 1;
  const std::string saved = ReadFile(path);
  second.Close(&failed);
  EXPECT_TRUE(failed);
  EXPECT_NE(ReadFile(path), saved);
}

TEST_F(Closing, AnInMemoryDatabaseRemovesOnlyALeftoverTemporaryFile) {
  TDBManager db;
  db.temporaryPath = folder_ + "/~a.dbd";
  WriteFile(db.temporaryPath, "Rest");
  EXPECT_EQ(db.Close(), 1);
  EXPECT_NE(access(db.temporaryPath.c_str(), F_OK), 0);
  EXPECT_EQ(db.Close(), 0);
  EXPECT_TRUE(fake.calls.empty());
}

// Nothing leaves Close, which runs in the destructor: a throwing library
// is a failed call, and the link is forgotten all the same.
TEST_F(Closing, NothingThrownLeavesClose) {
  ExternalLibraries().ODBC_EXEC_ADDNEW = [](int32_t, const char*, const char*, const char*,
                                            const char*, const char*, int, int, char*, int,
                                            int*) -> int { throw std::runtime_error("weg"); };
  ExternalLibraries().ODBC_CLOSE_DBHANDLE = [](int32_t) -> int { throw std::runtime_error("weg"); };
  auto db = std::make_unique<TDBManager>();
  Link(*db, false);
  AddCategory(*db, 0, "A", -2, false);
  db->modified = 1;
  EXPECT_NO_THROW(db->Close());
  EXPECT_EQ(db->externalLink, 0);
  EXPECT_NO_THROW(db.reset());
}

// Opening with an empty path closes (link and file) and keeps the data.
TEST_F(Closing, OpeningWithAnEmptyPathClosesAndTheDestructorClosesAgain) {
  const std::string path = folder_ + "/a.dbd";
  {
    TDBManager db;
    ASSERT_TRUE(db.Open(path.c_str(), true, false, false));
    Link(db, false);
    AddRecord(db, "r");
    ASSERT_TRUE(db.Open("", false, false, false));
    EXPECT_EQ(db.file, nullptr);
    EXPECT_EQ(db.externalLink, 0);
    EXPECT_EQ(db.GetFieldCount(), 2);
  }
  EXPECT_EQ(fake.Names(), (Args{"ODBC_CLOSE_DBHANDLE"}));
}

}  // namespace

// Applying the data-field page's edits to a database with records, with
// and without a linked external table, and listing a link target's fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/vorlan/engine/fake_environment.h"
#include "tests/vorlan/engine/fake_external.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"
#include "vorlan/settings/field_changes.h"

namespace {

using Names = std::vector<std::string>;

class FieldChanges : public testing::Test {
 protected:
  void SetUp() override { Build(); }
  void Build() {
    db = std::make_unique<TDBManager>();
    entries.clear();
    owned.clear();
    copies.clear();
    for (const char* name : {"A", "B", "C"}) {
      TDBFieldInfo field;
      field.name = name;
      db->InsertField(field, -1);
    }
    for (const char* row : {"1", "2"}) {
      TDBRecordData* record = db->NewRecord(row);
      for (int i = 0; i < 3; ++i) record->SetValue(i, (std::string(1, char('a' + i)) + row).c_str());
      entries.push_back(db->NewEntry(-2, record->recordId, false, -1, -1)->entryId);
    }
    // The page's working copies, in the database's order.
    for (int i = 0; i < db->GetFieldCount(); ++i) {
      owned.push_back(std::make_unique<TDBFieldInfo>(*db->GetField(i)));
      copies.push_back(owned.back().get());
    }
  }
  TDBFieldInfo* NewCopy(const char* name) {
    owned.push_back(std::make_unique<TDBFieldInfo>());
    owned.back()->name = name;
    return owned.back().get();
  }
  Names FieldNames() const {
    Names names;
    for (int i = 0; i < db->GetFieldCount(); ++i) names.push_back(db->GetField(i)->name);
    return names;
  }
  // The values of a field in both records.
  Names Values(const char* name) const {
    Names values;
    for (EntryId entry : entries) {
      const std::string* value = db->GetFieldValue(entry, db->GetFieldByName(name));
      values.push_back(value != nullptr ? *value : "<none>");
    }
    return values;
  }
  void Link() {
    db->externalLink = 7;
    db->externalTable = "Kunden";
    db->identityColumn = "ID";
    fake.columns = {"A", "B", "C"};
  }

  FakeEnvironment environment;
  TFakeExternalTable fake;
  std::unique_ptr<TDBManager> db;
  std::vector<EntryId> entries;
  std::vector<std::unique_ptr<TDBFieldInfo>> owned;
  std::vector<TDBFieldInfo*> copies;
};

TEST(FieldSerials, LookupsAndReorder) {
  TDBManager database;
  TDBFieldInfo a, b;
  TDBFieldInfo* fa = database.InsertField(a, -1);
  TDBFieldInfo* fb = database.InsertField(b, -1);
  EXPECT_EQ(database.FindFieldIndexBySerial(b.serial), 1);
  EXPECT_EQ(database.FindFieldBySerial(a.serial), fa);
  EXPECT_EQ(database.FindFieldIndexBySerial(0), -1);
  EXPECT_EQ(database.FindFieldBySerial(b.serial + 1000), nullptr);
  // A foreign object or a repeat leaves the list as it was.
  TDBFieldInfo stranger;
  EXPECT_FALSE(database.ReorderFields({fb, &stranger}));
  EXPECT_FALSE(database.ReorderFields({fb, fb}));
  EXPECT_EQ(database.GetField(0), fa);
  // Fields not named follow in their old order; the objects stay.
  EXPECT_TRUE(database.ReorderFields({fb}));
  EXPECT_EQ(database.GetField(0), fb);
  EXPECT_EQ(database.GetField(1), fa);
}

// Moved to the top and renamed, and a type change: every record keeps its
// values where they were; stored texts are not converted.
TEST_F(FieldChanges, ReorderAndRenameKeepValues) {
  copies[2]->name = "Z";
  copies[2]->caption = "Zett";
  copies[0]->type.dataType = kDataTypeNumber;
  std::rotate(copies.begin(), copies.begin() + 2, copies.end());
  ApplyFieldChanges(*db, nullptr, copies, {});
  EXPECT_EQ(FieldNames(), (Names{"Z", "A", "B"}));
  EXPECT_EQ(db->GetField(0)->caption, "Zett");
  EXPECT_EQ(db->GetField(0)->valuePosition, 2);
  EXPECT_EQ(Values("Z"), (Names{"c1", "c2"}));
  EXPECT_EQ(Values("A"), (Names{"a1", "a2"}));
  EXPECT_EQ(db->GetField(1)->type.dataType, kDataTypeNumber);
}

// A deletion, a counter field and a field with an initial value; a field
// created and deleted on the page only traces; a second apply with the
// same inputs adds and deletes nothing more.
TEST_F(FieldChanges, DeleteAddAndApplyTwice) {
  const uint32_t deletedB = copies[1]->serial;
  copies.erase(copies.begin() + 1);
  TDBFieldInfo* counter = NewCopy("Nr");
  counter->type.dataType = kDataTypeNumber;
  counter->type.isCounter = 1;
  counter->type.counterValue = 10;
  TDBFieldInfo* initial = NewCopy("Ort");
  initial->type.initialValue = "Bonn";
  const uint32_t ghost = NewCopy("Weg")->serial;
  copies.push_back(counter);
  copies.push_back(initial);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ApplyFieldChanges(*db, nullptr, copies, {deletedB, ghost});
    EXPECT_EQ(FieldNames(), (Names{"A", "C", "Nr", "Ort"}));
    EXPECT_EQ(Values("C"), (Names{"c1", "c2"}));
    EXPECT_EQ(Values("Ort"), (Names{"Bonn", "Bonn"}));
    Names numbers = Values("Nr");
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (Names{"11", "12"}));
    // The copies carry the database's value positions and serials.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(copies[static_cast<size_t>(i)]->serial, db->GetField(i)->serial);
      EXPECT_EQ(copies[static_cast<size_t>(i)]->valuePosition, db->GetField(i)->valuePosition);
    }
  }
}

// Linked: the external table is asked first; refusals keep the data, show
// their boxes over the owner, and leave the other fields applied.
TEST_F(FieldChanges, LinkedRefusals) {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "FieldChangesOwner";
  RegisterClassA(&windowClass);
  HWND owner = CreateWindowExA(0, "FieldChangesOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                               100, nullptr, nullptr, nullptr, nullptr);
  std::vector<std::string> captions;
  ScopedModalResponder responder([&](const ModalContext& context) {
    captions.push_back(context.caption);
    EndDialog(context.window, IDOK);
  });
  struct Case {
    const char* fail;
    Names fields;
    const char* box;
  };
  for (const Case& c : {
           // A refused deletion: A stays with its values, after the page's fields.
           // The rename needs the old column deleted too, so it is refused as well.
           Case{"ODBC_EXEC_DELETEFIELD", {"C", "Neu", "B", "A"}, "Fehler beim Löschen des Datenfeldes:"},
           Case{"ODBC_EXEC_ADDFIELD", {"C", "B"}, "Fehler beim Erzeugen des Datenfeldes:"},
           // A refused rename: B keeps its name at its new place.
           Case{"ODBC_EXEC_CHANGEFIELD", {"C", "Neu", "B"}, "Fehler beim Ändern des Datenfeldes:"},
           Case{"", {"C", "Neu", "B2"}, nullptr},
       }) {
    SCOPED_TRACE(c.fail);
    Build();
    fake.calls.clear();
    Link();
    captions.clear();
    fake.failName = c.fail;
    // B renamed by type change too, so the change reaches the table.
    copies[1]->name = "B2";
    copies[1]->type.sqlDataType = 4;
    const uint32_t deletedA = copies[0]->serial;
    copies = {copies[2], NewCopy("Neu"), copies[1]};
    ApplyFieldChanges(*db, owner, copies, {deletedA});
    EXPECT_EQ(FieldNames(), c.fields);
    // Every field keeps its own values; the new one has empty ones.
    for (const std::string& name : c.fields) {
      const std::string letter(1, static_cast<char>(std::tolower(name[0])));
      EXPECT_EQ(Values(name.c_str()),
                name == "Neu" ? (Names{"", ""}) : (Names{letter + "1", letter + "2"}))
          << name;
    }
    if (c.box != nullptr) {
      ASSERT_FALSE(captions.empty());
      EXPECT_EQ(captions[0], c.box);
    } else {
      EXPECT_TRUE(captions.empty());
    }
  }
  DestroyWindow(owner);
}

class LinkedFields : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("field_changes_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
  FakeEnvironment environment;
};

TEST_F(LinkedFields, FromFileAndNothingElse) {
  const std::string path = (folder / "ziel.dbd").string();
  {
    TDBManager target;
    ASSERT_TRUE(target.Open(path.c_str(), true, false, false));
    for (const char* name : {"Name", "Alter"}) {
      TDBFieldInfo field;
      field.name = name;
      target.InsertField(field, -1);
    }
    ASSERT_TRUE(target.Save());
  }
  const auto before = std::filesystem::last_write_time(path);
  EXPECT_EQ(LinkedFieldNames(path), (Names{"Name", "Alter"}));
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
  // An import definition, a missing path and a folder list nothing, and
  // nothing is created.
  std::ofstream(folder / "quelle.imp") << "[DATASOURCE]\n";
  for (const std::string& other : {(folder / "quelle.imp").string(),
                                   (folder / "fehlt.dbd").string(), folder.string(),
                                   std::string()}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(LinkedFieldNames(other).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "fehlt.dbd"));
}

TEST_F(LinkedFields, FromThePoolWithoutASecondOpen) {
  // A pooled database under a path that has no file: only the pool can
  // answer, and it stays listed.
  const std::string path = (folder / "offen.dbd").string();
  auto database = std::make_unique<TDBManager>();
  database->path = path;
  TDBFieldInfo field;
  field.name = "Kunde";
  database->InsertField(field, -1);
  TDBManager* pooled = database.get();
  DatabasePool().Add(path.c_str(), database);
  EXPECT_EQ(LinkedFieldNames(path), (Names{"Kunde"}));
  EXPECT_EQ(DatabasePool().FindByName(path.c_str()), pooled);
  DatabasePool().Remove(DatabasePool().FindHandle(pooled));
}

}  // namespace

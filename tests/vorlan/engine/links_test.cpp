// Linked databases: chains through the pool, cycles, targets that cannot
// be opened (and are never created or imported), local resolution.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "fake_environment.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"

namespace {

// Exercises link fields, which show a field of another database, by resolving them with
// GetCrossTable against the process-wide pool. Open lists ready databases in the pool, Link adds a
// link field to one of them, and the replaced opener hook notes each path it is asked for and
// returns null, so no file is loaded. Hook, pool and local-resolution switch outlive a test;
// TearDown therefore restores the hook, turns the switch off and closes the databases, which ends
// the life of the pointers that Open returned.
class LinksTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("links");
    savedOpen_ = EngineHooks().openLinkTarget;
    EngineHooks().openLinkTarget = [this](const std::string& path, bool search,
                                          const std::string& folder, bool) -> TDBManager* {
      // Noted as the bare path, or as "path search folder" when a local search is wanted; the
      // tests compare this text.
      opened.push_back(path + (search ? " search " + folder : ""));
      return nullptr;
    };
  }
  void TearDown() override {
    EngineHooks().openLinkTarget = savedOpen_;
    SetTryResolveReferencesLocal(false);
    DatabasePool().CloseAll();
  }
  // An open database listed in the pool under path, with a text field
  // "Name" and one record "value" of entry id 0.
  TDBManager* Open(const std::string& path, const char* value = "Wert") {
    auto database = std::make_unique<TDBManager>();
    database->path = path;
    TDBFieldInfo name;
    name.name = "Name";
    database->InsertField(name, -1);
    TDBRecordData* record = database->NewRecord("r");
    record->SetValue(0, value);
    // The last argument asks for entry id 0, which is the id that Link stores as its target.
    // Passing -1 there leaves the choice to the database.
    database->NewEntry(-2, record->recordId, false, -1, 0);
    // Taken before Add, which moves the database into the pool and leaves the unique_ptr null.
    TDBManager* result = database.get();
    DatabasePool().Add(path.c_str(), database);
    return result;
  }
  // Adds a link field to database: its index. The record of entry 0 links
  // to entry 0 of the target.
  int Link(TDBManager* database, const std::string& target, const char* display,
           uint32_t flags = 0) {
    TDBFieldInfo link;
    link.name = "Verweis";
    link.type.dataType = kDataTypeLink;
    link.type.linkDatabase = target;
    link.type.linkDisplayField = display;
    link.type.optionBits = flags;
    TDBFieldInfo* field = database->InsertField(link, -1);
    // A link value is the target's entry id as text. It goes to valuePosition because a field's
    // index and the place of its value can differ. A database without record 0 just gets the
    // field.
    if (TDBRecordData* record = database->GetRecord(0)) record->SetValue(field->valuePosition, "0");
    // Position -1 appended the field, so the last index is the new one.
    return database->GetFieldCount() - 1;
  }
  std::string Path(const char* name) { return folder_ + "/" + name; }

  FakeEnvironment environment;
  std::string folder_;
  std::vector<std::string> opened;
  std::function<TDBManager*(const std::string&, bool, const std::string&, bool)> savedOpen_;
};

TEST_F(LinksTest, ChainRunsThroughEveryDatabase) {
  TDBManager* a = Open(Path("A.dbd"));
  TDBManager* b = Open(Path("B.dbd"));
  TDBManager* c = Open(Path("C.dbd"), "am Ende");
  const int ab = Link(a, Path("B.dbd"), "Verweis");
  // The display field of A's link is B's own link field, so the chain goes on to C. The lower-case
  // "name" still finds C's field "Name".
  Link(b, Path("C.dbd"), "name");
  TDBManager* found = nullptr;
  TDBFieldInfo* field = nullptr;
  ASSERT_TRUE(a->GetCrossTable(ab, found, field));
  EXPECT_EQ(found, c);
  EXPECT_EQ(field, c->GetField(0));
  std::string shown;
  // Entry 0 of A holds "0", which leads to entry 0 of B, which again holds "0" and leads to entry
  // 0 of C with the text "am Ende".
  a->GetDisplayValue(0, a->GetField(ab), false, shown, true, false);
  EXPECT_EQ(shown, "am Ende");
  EXPECT_EQ(TDataTypeInfo::GetValueClass(a->GetField(ab), a), 0);
  EXPECT_FALSE(a->GetCrossTable(0, found, field));  // no link field
  // A second link field to the same file shares the open database.
  const int again = Link(a, Path("B.dbd"), "Name");
  TDBFieldInfo* second = nullptr;
  ASSERT_TRUE(a->GetCrossTable(again, found, second));
  EXPECT_EQ(found, b);
  EXPECT_EQ(DatabasePool().GetCount(), 3);
  // A display field that is plain text ends the chain at once.
  ASSERT_TRUE(b->GetCrossTable(1, found, field));
  EXPECT_EQ(found, c);
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinksTest, CycleMissingTargetsAndEmptyDisplayBreakTheChain) {
  TDBManager* a = Open(Path("A.dbd"));
  TDBManager* b = Open(Path("B.dbd"));
  const int ab = Link(a, Path("B.dbd"), "Verweis");
  // A shows B's link and B shows A's link, so the chain never reaches a plain field. The lookup
  // has to notice this and return false instead of going round forever.
  Link(b, Path("A.dbd"), "Verweis");
  TDBManager* found = nullptr;
  TDBFieldInfo* field = nullptr;
  EXPECT_FALSE(a->GetCrossTable(ab, found, field));
  EXPECT_EQ(DatabasePool().GetCount(), 2);
  // Starts non-empty so that the check shows the text being cleared when the chain is broken.
  std::string shown = "x";
  a->GetDisplayValue(0, a->GetField(ab), false, shown, true, false);
  EXPECT_EQ(shown, "");

  TDBManager* d = Open(Path("D.dbd"));
  // Five targets that must fail, each for its own reason: no such file, an import definition, a
  // folder, an empty display field and a display field the target does not have.
  const int missing = Link(d, Path("fehlt.dbd"), "Name");
  const int imp = Link(d, Path("definition.imp"), "Name");
  const int folder = Link(d, folder_, "Name");
  const int empty = Link(d, Path("A.dbd"), "");
  const int unknown = Link(d, Path("A.dbd"), "Unbekannt");
  // The definition must exist, or its link would fail just like the missing file and prove nothing
  // about imports.
  vorlan_test::WriteFile(Path("definition.imp"), "[IMPORT]\n");
  for (int index : {missing, imp, folder, empty, unknown}) {
    EXPECT_FALSE(d->GetCrossTable(index, found, field)) << index;
  }
  struct stat status {};
  EXPECT_NE(stat(Path("fehlt.dbd").c_str(), &status), 0);  // nothing was created
  EXPECT_TRUE(opened.empty());                             // nothing was opened or imported
}

TEST_F(LinksTest, ExistingFileOutsideThePoolGoesToTheOpener) {
  TDBManager* a = Open(Path("A.dbd"));
  // The file has to exist to reach the opener; the previous test shows that a missing one is not
  // passed on.
  vorlan_test::WriteFile(Path("B.dbd"), "not yet open");
  const int ab = Link(a, Path("B.dbd"), "Name");
  TDBManager* found = nullptr;
  TDBFieldInfo* field = nullptr;
  EXPECT_FALSE(a->GetCrossTable(ab, found, field));
  // One lookup gives exactly one call, and without the flag no search folder is passed.
  EXPECT_EQ(opened, std::vector<std::string>{Path("B.dbd")});
}

TEST_F(LinksTest, LocalResolutionPrefersTheReferencingFolder) {
  TDBManager* a = Open(Path("A.dbd"));
  TDBManager* b = Open(Path("B.dbd"), "lokal");
  // Flag 1 asks for local resolution: the folder "/anderswo" is replaced by that of A, which gives
  // the path under which B is listed.
  const int byFlag = Link(a, "/anderswo/B.dbd", "Name", 1);
  TDBManager* found = nullptr;
  TDBFieldInfo* field = nullptr;
  ASSERT_TRUE(a->GetCrossTable(byFlag, found, field));
  EXPECT_EQ(found, b);
  // A successful local resolution also rewrites the path stored in the field.
  EXPECT_EQ(a->GetField(byFlag)->type.linkDatabase, Path("B.dbd"));
  // Without the flag the stored path holds, unless the process-wide switch
  // asks for local resolution.
  const int plain = Link(a, "/anderswo/B.dbd", "Name");
  EXPECT_FALSE(a->GetCrossTable(plain, found, field));
  SetTryResolveReferencesLocal(true);
  EXPECT_TRUE(a->GetCrossTable(plain, found, field));
  // A file beside the referencing database goes to the opener by its
  // local path.
  vorlan_test::WriteFile(Path("C.dbd"), "x");
  // Needs no flag, because the process-wide switch is still on from above.
  const int file = Link(a, "/anderswo/C.dbd", "Name");
  // Emptied so that the count below covers this lookup alone.
  opened.clear();
  EXPECT_FALSE(a->GetCrossTable(file, found, field));
  // The path is rewritten although the opener returned null: finding the local file is enough.
  EXPECT_EQ(a->GetField(file)->type.linkDatabase, Path("C.dbd"));
  ASSERT_EQ(opened.size(), 1u);
  // The search folder is passed with its closing slash.
  EXPECT_EQ(opened[0], Path("C.dbd") + " search " + folder_ + "/");
}

TEST_F(LinksTest, InMemoryDatabaseHasNoLocalFolder) {
  auto memory = std::make_unique<TDBManager>();
  TDBManager* a = memory.get();
  // Added without a path, so the database has no folder from which a local path could be made.
  DatabasePool().Add(std::move(memory));
  Open(Path("B.dbd"));
  const int link = Link(a, "/anderswo/B.dbd", "Name", 1);
  TDBFieldInfo* name = nullptr;
  TDBManager* found = nullptr;
  EXPECT_FALSE(a->GetCrossTable(link, found, name));
  // The failed resolution leaves the stored path as it was.
  EXPECT_EQ(a->GetField(link)->type.linkDatabase, "/anderswo/B.dbd");
}

}  // namespace

namespace {

// A link column sorts by the linked display texts.
TEST_F(LinksTest, SortByALinkColumnUsesTheLinkedTexts) {
  TDBManager* a = Open(Path("A.dbd"));
  TDBManager* b = Open(Path("B.dbd"), "mitte");
  // B then has the entries 0 "mitte", 1 "zuletzt" and 2 "anfang".
  for (const char* name : {"zuletzt", "anfang"}) {
    TDBRecordData* record = b->NewRecord("r");
    record->SetValue(0, name);
    b->NewEntry(-2, record->recordId, false, -1, -1);
  }
  const int link = Link(a, Path("B.dbd"), "Name");
  std::vector<int> ids = {0};
  // Entries 0, 1 and 2 of A link to the entries of B with the same number. Sorting by the stored
  // values would leave 0, 1, 2 as they are, so only the linked texts can give the order 2, 0, 1.
  for (const char* target : {"1", "2"}) {
    TDBRecordData* record = a->NewRecord("r");
    record->SetValue(a->GetField(link)->valuePosition, target);
    ids.push_back(a->NewEntry(-2, record->recordId, false, -1, -1)->entryId);
  }
  TListAndSortDisplayFieldInfoData definition;
  TListSortAndDisplayFieldInfo column;
  column.FieldName = "Verweis";
  definition.Columns.push_back(column);
  // Sorts the three ids in place.
  a->SortIds(definition, 3, ids.data());
  EXPECT_EQ(ids, (std::vector<int>{2, 0, 1}));  // anfang, mitte, zuletzt
}

}  // namespace

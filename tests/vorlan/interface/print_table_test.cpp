// VORLAN_PrintTable: the layout it prints and keeps, the marks it sets,
// and a bad handle.
#include <gtest/gtest.h>

#include "platform/owl/window_host.h"
#include "tests/support/test_support.h"
#include "vorlan/engine/engine.h"
#include "vorlan/interface/vorlan_api.h"
#include "vorlan/print/preview.h"
#include "vorlan/print/print_layout.h"

namespace {

// Prints a table of three records through VORLAN_PrintTable and looks at the preview while the
// call is still running. Print installs a responder that hands the preview to the test and then
// closes the window, which lets the call return. What a test changes in the preview's layout is
// afterwards looked for in the database's own list of layouts. The database file lies in a new
// folder for each test, and the printer is set before anything is printed.
TDBManager& Engine(VORLAN_DB db) { return *DatabasePool().Find(db); }

class PrintTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = vorlan_test::MakeTempDir("pt") + "/tabelle.dbd";
    db_ = VORLAN_OpenDB(path_.c_str(), nullptr, 1, 0, nullptr, 1, 0, 1);
    ASSERT_NE(db_, nullptr);
    FieldDescription field{};
    field.dataType = 0;
    field.maxChars = -1;
    field.mayBeEmpty = 1;
    field.duplicatesAllowed = 1;
    field.name = "Name";
    ASSERT_GE(VORLAN_AddField(db_, &field, 0, 1), 0);
    for (const char* name : {"a", "b", "c"}) {
      int entry = VORLAN_AddRecord(db_, -2, nullptr, 0, nullptr, -1, 1, nullptr);
      VORLAN_SetData(db_, 0, name, entry, 0, nullptr, nullptr);
      // Kept in the order of adding, so entries_[0] is record "a" and entries_[2] is "c".
      entries_.push_back(entry);
    }
    LibraryPrinter()->GetSetup().DeviceName = "PDF";
  }
  void TearDown() override { VORLAN_CloseDB(db_); }

  // Runs VORLAN_PrintTable; body sees the preview.
  int Print(const char* layout, int count, int* ids, const std::function<void(TQLVPreviewWindow&)>& body) {
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (auto* preview = dynamic_cast<TQLVPreviewWindow*>(WindowObjectOf(context.window))) body(*preview);
      SendMessageA(context.window, WM_CLOSE, 0, 0);
    });
    return VORLAN_PrintTable(db_, layout, nullptr, nullptr, count, ids, -1);
  }

  std::string path_;
  VORLAN_DB db_ = nullptr;
  std::vector<int> entries_;
};

TEST_F(PrintTableTest, AMissingLayoutIsAddedAndTheUsersChangesKept) {
  TPrintLayoutList* layouts = PrintLayoutsOf(Engine(db_));
  ASSERT_EQ(layouts->IndexOfName("Standard"), -1);
  // Cleared after the fixture's own changes, so the 1 checked at the end comes from printing.
  Engine(db_).modified = 0;
  int rows = -1;
  EXPECT_EQ(Print("Standard", 0, nullptr, [&](TQLVPreviewWindow& preview) {
              rows = preview.PrintOut->RowCount;
              EXPECT_EQ(preview.Layout->Name, "Standard");
              preview.Layout->Title2 = "vom Benutzer";
            }),
            1);
  EXPECT_EQ(rows, 3);  // no filter: every record
  // The different spelling shows that layout names are found without regard to case.
  int index = layouts->IndexOfName("STANDARD");
  ASSERT_GE(index, 0);
  EXPECT_EQ(layouts->At(index)->Title2, "vom Benutzer");
  EXPECT_EQ(layouts->At(index)->PrintType, kPrintTypeTable);
  EXPECT_EQ(Engine(db_).modified, 1);
}

TEST_F(PrintTableTest, WithoutANameNothingIsKept) {
  TPrintLayoutList* layouts = PrintLayoutsOf(Engine(db_));
  const int before = layouts->GetLayoutCount();
  // The preview has a layout to change even without a name, but the change ends with the window.
  EXPECT_EQ(Print(nullptr, 0, nullptr, [](TQLVPreviewWindow& preview) { preview.Layout->Title1 = "x"; }), 1);
  EXPECT_EQ(layouts->GetLayoutCount(), before);
}

TEST_F(PrintTableTest, AnIdArrayPrintsItsEntriesWithAllMarksSet) {
  // Only records "c" and "a" are asked for, which gives two rows, yet the mark ends up set on "b"
  // as well.
  int ids[2] = {entries_[2], entries_[0]};
  int rows = -1;
  EXPECT_EQ(Print("Liste", 2, ids, [&](TQLVPreviewWindow& preview) { rows = preview.PrintOut->RowCount; }), 1);
  EXPECT_EQ(rows, 2);
  for (int entry : entries_) EXPECT_EQ(Engine(db_).GetEntry(entry)->mark, 1);
}

TEST(PrintTableExport, ABadHandle) {
  EXPECT_EQ(VORLAN_PrintTable(nullptr, "Standard", nullptr, nullptr, 0, nullptr, -1), 0);
  EXPECT_EQ(VORLAN_GetLastError(), 1);
}

}  // namespace

// "Drucken" with the real database library: the rows reach the preview as
// one table each time, the header comes from the dialog, and the cells
// lose only the grouping the list put in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/table_database.h"
#include "tarvenko/table_fields.h"
#include "tests/support/test_support.h"
#include "tests/tarvenko/dialog_driver.h"

using namespace tarvenko_test;

namespace {

CEinkommensteuerApp g_app;

// The text of the preview's status bar: the child window reading "Seite …".
std::string StatusText(HWND frame) {
  for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char text[128] = "";
    GetWindowTextA(child, text, sizeof text);
    if (std::string(text).rfind("Seite ", 0) == 0) return text;
  }
  return "";
}

TEST(TableCells, OnlyTheListsGroupingIsRemoved) {
  struct Case {
    const char* cell;
    char decimal;
    const char* expected;
  } cases[] = {
      {"12.345,67", ',', "12345,67"},
      {"1.234.567,00", ',', "1234567,00"},
      {"0,00", ',', "0,00"},
      {"12,345.67", '.', "12345.67"},  // "." is the decimal point here
      {"-1,000.50", '.', "-1000.50"},
      {"", ',', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UngroupedCell(c.cell, c.decimal), c.expected) << c.cell;
}

TEST(TableHeader, TheReliefIsDecidedForTheTaxYear) {
  std::string header = "unchanged";
  EXPECT_TRUE(BuildTableHeader(2, "Monatlich", "I", "keine", "Nein", "0", "15.06.1990", header));
  EXPECT_EQ(header,
            "Jahr: 2006, Zeitraum: Monatlich, Steuerklasse: I, Kirchenst.: keine, Sozialvers.: Nein, "
            "Kinderfreibet.: 0, Alter>64 Jahre: Nein");
  struct Case {
    const char* birth;
    int yearIndex;
    const char* relief;
  } cases[] = {
      {"2.1.1941", 2, "Ja"},    // 64 completed on 1.1.2005: relief from 2006
      {"2.1.1941", 1, "Nein"},  // not yet for 2005
      {"1.1.1942", 2, "Ja"},    // completed on 31.12.2005
      {"2.1.1942", 2, "Nein"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(BuildTableHeader(c.yearIndex, "", "", "", "", "", c.birth, header));
    EXPECT_EQ(header.substr(header.rfind(": ") + 2), c.relief) << c.birth << " " << c.yearIndex;
  }
  header = "unchanged";
  EXPECT_FALSE(BuildTableHeader(2, "", "", "", "", "", "1.1", header));
  EXPECT_EQ(header, "unchanged");
}

// A table of 1,000 rows in the calculator's list.
bool CalculateThousandRows(HWND dialog) {
  SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1990");
  SetItemText(dialog, IDC_ZVK, "1000");
  SetItemText(dialog, IDC_ENDWERT, "100900");
  SetItemText(dialog, IDC_INTERVALL, "100");
  Click(dialog, IDC_BERECHNEN);
  return WaitForCalculation();
}

class TablePrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A private copy of the output folder's table database.
    folder_ = vorlan_test::MakeTempDir("dbd") + "/";
    std::filesystem::copy_file(STANDARD_DBD, folder_ + "Standard.dbd");
    SetTableDatabaseFolder(folder_);
    TheVorlanLibrary().SetModuleName(VORLAN_LIBRARY);
    // The library's jobs go to a PDF file.
    WriteProfileStringA("PRINT", "FILE", (folder_ + "job.pdf").c_str());
  }
  void TearDown() override { SetTableDatabaseFolder(""); }
  std::string folder_;
};

TEST_F(TablePrintTest, DruckenTwiceShowsTheSameTableWithTheHeader) {
  std::vector<std::string> statuses, captions;
  DialogRun run = RunMainDialog([&](HWND dialog) {
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind != ModalKind::kWindow) {
        EndDialog(context.window, IDOK);
        return;
      }
      UpdateWindow(context.window);
      ProcessPendingMessages();
      statuses.push_back(StatusText(context.window));
      captions.push_back(context.caption);
      SendMessageA(context.window, WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(CalculateThousandRows(dialog));
    ASSERT_EQ(ListRows(dialog).size(), 1000u);
    Click(dialog, IDC_DRUCKEN);
    Click(dialog, IDC_DRUCKEN);
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_TRUE(run.message_boxes.empty());
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(captions[0], "Druckvoransicht");
  // 1,000 rows of 10-point cells make about 20 pages; the second run
  // shows the same table, not a doubled one.
  int pages = 0;
  ASSERT_EQ(std::sscanf(statuses[0].c_str(), "Seite 1 von %d", &pages), 1) << statuses[0];
  EXPECT_GT(pages, 10);
  EXPECT_LT(pages, 40);
  EXPECT_EQ(statuses[1], statuses[0]);
}

TEST_F(TablePrintTest, ExportierenFillsTheSameTableAsDrucken) {
  std::vector<std::string> statuses;
  int windows = 0;
  DialogRun run = RunMainDialog([&](HWND dialog) {
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind != ModalKind::kWindow) {
        EndDialog(context.window, IDCANCEL);
        return;
      }
      ++windows;
      UpdateWindow(context.window);
      ProcessPendingMessages();
      statuses.push_back(StatusText(context.window));
      SendMessageA(context.window, WM_CLOSE, 0, 0);
    });
    ASSERT_TRUE(CalculateThousandRows(dialog));
    Click(dialog, IDC_DRUCKEN);
    // The export empties the table first: the print-out after it is the
    // same, not doubled.
    Click(dialog, IDC_EXPORTIEREN);
    Click(dialog, IDC_DRUCKEN);
    EndDialog(dialog, IDCANCEL);
  });
  EXPECT_TRUE(run.message_boxes.empty());
  ASSERT_EQ(statuses.size(), 2u);
  EXPECT_EQ(statuses[1], statuses[0]);
}

// "Exportieren" against a stand-in that records the calls: the table
// database opened, emptied, its four fields, one record per row with its
// four cells, then the export with nothing but the database.
TEST(ExportierenCalls, OpenEmptyFieldsRowsThenTheExportWithElevenZeros) {
  const std::string folder = vorlan_test::MakeTempDir("recording") + "/";
  const std::string log = folder + "calls.txt";
  setenv("FAKE_VORLAN_LOG", log.c_str(), 1);
  SetTableDatabaseFolder(folder);
  TheVorlanLibrary().SetModuleName(FAKE_VORLAN_RECORDING);
  DialogRun run = RunMainDialog([&](HWND dialog) {
    SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1990");
    SetItemText(dialog, IDC_ZVK, "1000");
    SetItemText(dialog, IDC_ENDWERT, "1200");
    SetItemText(dialog, IDC_INTERVALL, "100");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    ASSERT_EQ(ListRows(dialog).size(), 3u);
    std::remove(log.c_str());
    Click(dialog, IDC_EXPORTIEREN);
    EndDialog(dialog, IDCANCEL);
  });
  SetTableDatabaseFolder("");
  unsetenv("FAKE_VORLAN_LOG");
  EXPECT_TRUE(run.message_boxes.empty());
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  ASSERT_EQ(calls.size(), 1u + 1 + 4 + 3 * 5 + 1) << testing::PrintToString(calls);
  EXPECT_EQ(calls[0], "OpenDB \"Standard.dbd\" null 0 0 null 1 0 1");
  EXPECT_EQ(calls[1], "EmptyData db 1");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(calls[static_cast<size_t>(2 + i)],
              "AddField \"" + std::string(kTableFieldNames[i]) + "\" " + std::to_string(i) + " 1");
  for (int row = 0; row < 3; ++row) {
    const size_t at = 6 + static_cast<size_t>(row) * 5;
    EXPECT_EQ(calls[at].rfind("AddRecord ", 0), 0u) << calls[at];
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(calls[at + 1 + static_cast<size_t>(column)].rfind("SetData " + std::to_string(column) + " ", 0), 0u)
          << calls[at + 1 + static_cast<size_t>(column)];
  }
  EXPECT_EQ(calls[7], "SetData 0 \"1000,00\" 1 0");
  EXPECT_EQ(calls.back(), "Export db zeros");
}

}  // namespace

// The main dialog in modal runs answered by the responder.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include "platform/kernel/kernel.h"
#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/number_text.h"
#include "tarvenko/resource.h"
#include "tarvenko/vorlan_library.h"
#include "tests/tarvenko/dialog_driver.h"

namespace {

using namespace tarvenko_test;

// AfxGetApp returns this object, so it has to exist before SetUp writes to the profile through it.
CEinkommensteuerApp g_app;

class MainDialogTest : public ::testing::Test {
 protected:
  // Pins the clock to noon on 1 June 2006, since the tests expect 2006 as the selected year and
  // compare with the figures ComputeTax gives for that year.
  void SetUp() override {
    SYSTEMTIME now = {};
    now.wYear = 2006;
    now.wMonth = 6;
    now.wDay = 1;
    now.wHour = 12;
    SetTestClock(now);
    // The database library is missing in these tests.
    TheVorlanLibrary().SetModuleName("/nonexistent/vorlan.dll");
    // Every test starts without a profile.
    AfxGetApp()->WriteProfileString("MAIN", nullptr, nullptr);
  }
  void TearDown() override {
    // The hooks capture locals of their test by reference, so none may stay set for the next test.
    SetTableRowHookForTesting({});
    ClearTestClock();
  }

  // Fills the inputs of a table run.
  static void EnterTable(HWND dialog, const char* start, const char* end, const char* interval) {
    // The expected records below carry this birth year as AgeReliefYear 2035, which is 1970 + 65.
    SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1970");
    SetItemText(dialog, IDC_ZVK, start);
    SetItemText(dialog, IDC_ENDWERT, end);
    SetItemText(dialog, IDC_INTERVALL, interval);
  }
};

TEST_F(MainDialogTest, FirstStartShowsTheDefaultsAndEscCloses) {
  DialogRun run = RunMainDialog([](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, IDC_ZVK), "0");
    EXPECT_EQ(ItemText(dialog, IDC_ENDWERT), "0");
    EXPECT_EQ(ItemText(dialog, IDC_INTERVALL), "");
    EXPECT_EQ(ItemText(dialog, IDC_GEBURTSDATUM), "");
    EXPECT_EQ(Selection(dialog, IDC_JAHR), 2);
    EXPECT_EQ(Selection(dialog, IDC_LZZ), 0);
    EXPECT_EQ(Selection(dialog, IDC_STEUERKLASSE), 0);
    EXPECT_EQ(Selection(dialog, IDC_KIRCHENSTEUER), 0);
    EXPECT_EQ(Selection(dialog, IDC_SOZIALPFLICHTIG), 1);
    EXPECT_EQ(Selection(dialog, IDC_KINDERFREIBETRAEGE), 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_VOLLBESTEUERUNG), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FUENFTELREGELUNG), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(ItemText(dialog, IDC_JAHR), "2006");
    EXPECT_EQ(ItemText(dialog, IDC_SOZIALPFLICHTIG), "Nein");
    // The hidden controls stay hidden, the output buttons disabled.
    for (int id : {IDOK, IDC_FORTSCHRITT, IDC_ABFINDUNG_STEUER, IDC_NETTO_ABFINDUNG,
                   IDC_VOLLBESTEUERUNG, IDC_VENDOR_TEXT, IDC_LINK_VENDORS}) {
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, id))) << id;
    }
    for (int id : {IDC_ZWISCHENABLAGE, IDC_DRUCKEN, IDC_EXPORTIEREN}) {
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    }
    // Nothing else ends this run, so the IDCANCEL checked below can only come from the Escape key.
    SimulateKey(GetDlgItem(dialog, IDC_ZVK), VK_ESCAPE);
  });
  EXPECT_EQ(run.result, IDCANCEL);
}

TEST_F(MainDialogTest, EnterInAFieldDoesNotCloseButBeendenDoes) {
  bool still_open = false;
  DialogRun run = RunMainDialog([&](HWND dialog) {
    HWND field = GetDlgItem(dialog, IDC_ENDWERT);
    SetFocus(field);
    SimulateKey(field, VK_RETURN);
    // Lets a close that Enter might have set off take effect before the window is checked.
    ProcessPendingMessages();
    still_open = IsWindow(dialog) && IsWindowVisible(dialog);
    SimulateClick(GetDlgItem(dialog, IDCANCEL));
  });
  EXPECT_TRUE(still_open);
  EXPECT_EQ(run.result, IDCANCEL);
}

TEST_F(MainDialogTest, TheProfileRoundTrips) {
  RunMainDialog([](HWND dialog) {
    // Every stored input gets a value other than its first-start default, so one that was lost
    // would show in the second run.
    SetItemText(dialog, IDC_ZVK, "1234,5");
    SetItemText(dialog, IDC_ENDWERT, "20000");
    SetItemText(dialog, IDC_INTERVALL, "25");
    SetItemText(dialog, IDC_GEBURTSDATUM, "01.01.1940");
    Select(dialog, IDC_KIRCHENSTEUER, 2);
    Select(dialog, IDC_LZZ, 1);
    Select(dialog, IDC_KINDERFREIBETRAEGE, 3);
    Select(dialog, IDC_SOZIALPFLICHTIG, 0);
    Select(dialog, IDC_STEUERKLASSE, 4);
    Select(dialog, IDC_JAHR, 3);
    CheckRadioButton(dialog, IDC_VOLLBESTEUERUNG, IDC_FUENFTELREGELUNG, IDC_VOLLBESTEUERUNG);
    // The dialog ends without a click on Beenden, so the second run also shows that storing does
    // not depend on that button.
    EndDialog(dialog, IDCANCEL);
  });
  RunMainDialog([](HWND dialog) {
    EXPECT_EQ(ItemText(dialog, IDC_ZVK), "1234,5");
    EXPECT_EQ(ItemText(dialog, IDC_ENDWERT), "20000");
    EXPECT_EQ(ItemText(dialog, IDC_INTERVALL), "25");
    EXPECT_EQ(ItemText(dialog, IDC_GEBURTSDATUM), "01.01.1940");
    EXPECT_EQ(Selection(dialog, IDC_KIRCHENSTEUER), 2);
    EXPECT_EQ(Selection(dialog, IDC_LZZ), 1);
    EXPECT_EQ(Selection(dialog, IDC_KINDERFREIBETRAEGE), 3);
    EXPECT_EQ(Selection(dialog, IDC_SOZIALPFLICHTIG), 0);
    EXPECT_EQ(Selection(dialog, IDC_STEUERKLASSE), 4);
    EXPECT_EQ(Selection(dialog, IDC_JAHR), 2);  // the year is not stored
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_VOLLBESTEUERUNG), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_FUENFTELREGELUNG), static_cast<UINT>(BST_UNCHECKED));
    // The severance figures were computed from the restored inputs.
    EXPECT_NE(ItemText(dialog, IDC_ABFINDUNG_STEUER), "");
    EndDialog(dialog, IDCANCEL);
  });
}

TEST_F(MainDialogTest, StoredIndexesThatDoNotExistLeaveNoSelection) {
  CWinApp* app = AfxGetApp();
  // Written before the dialog opens, which reads the profile at its start. The indexes lie beyond
  // the ends of their lists.
  app->WriteProfileInt("MAIN", "KSTEUER", 7);
  app->WriteProfileInt("MAIN", "STEUERKLASSE", 9);
  app->WriteProfileInt("MAIN", "ZKFB", 40);
  RunMainDialog([](HWND dialog) {
    // -1 is CB_ERR, the answer of a combo box without a selection.
    EXPECT_EQ(Selection(dialog, IDC_KIRCHENSTEUER), -1);
    EXPECT_EQ(Selection(dialog, IDC_STEUERKLASSE), -1);
    EXPECT_EQ(Selection(dialog, IDC_KINDERFREIBETRAEGE), -1);
    // The run treats them as index 0: class I, no church tax, no children.
    EnterTable(dialog, "30000", "30000", "100");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    auto rows = ListRows(dialog);
    ASSERT_EQ(rows.size(), 1u);
    CInputParms record{};
    // The wage is in cents: 30000 EUR is 3000000.
    record.Wage = 3000000;
    // Pay period and tax class are the list index plus one. Index 0 gives 1 here, and in the
    // monthly test below index 1 gives period 2 and index 2 gives class 3.
    record.PayPeriod = 1;
    record.TaxClass = 1;
    // Matches entry 1, "Nein", which IDC_SOZIALPFLICHTIG shows when the profile holds nothing for
    // it.
    record.NoPensionInsurance = true;
    record.AgeReliefYear = 2035;
    EXPECT_EQ(rows[0][1], FormatNumberText(ComputeTax(record, 2006, 0).wage_tax, 2, true, true));
    EXPECT_EQ(rows[0][3], "0,00");
    EndDialog(dialog, IDCANCEL);
  });
}

TEST_F(MainDialogTest, WhichInputsRecomputeTheSeveranceFigures) {
  // One input change, and whether the dialog must recompute the severance figures in response.
  struct Change {
    const char* what;
    std::function<void(HWND)> apply;
    bool recomputes;
  } changes[] = {
      {"year", [](HWND d) { Select(d, IDC_JAHR, 3); }, true},
      {"class", [](HWND d) { Select(d, IDC_STEUERKLASSE, 2); }, true},
      {"church", [](HWND d) { Select(d, IDC_KIRCHENSTEUER, 1); }, true},
      {"social", [](HWND d) { Select(d, IDC_SOZIALPFLICHTIG, 0); }, true},
      {"start", [](HWND d) { SetItemText(d, IDC_ZVK, "31000"); }, true},
      {"end", [](HWND d) { SetItemText(d, IDC_ENDWERT, "21000"); }, true},
      {"interval", [](HWND d) { SetItemText(d, IDC_INTERVALL, "10"); }, true},
      {"birth", [](HWND d) { SetItemText(d, IDC_GEBURTSDATUM, "1.1.1960"); }, true},
      {"method", [](HWND d) { Click(d, IDC_VOLLBESTEUERUNG); }, true},
      {"period", [](HWND d) { Select(d, IDC_LZZ, 1); }, false},
      {"children", [](HWND d) { Select(d, IDC_KINDERFREIBETRAEGE, 4); }, false},
  };
  RunMainDialog([&](HWND dialog) {
    SetItemText(dialog, IDC_GEBURTSDATUM, "1.1.1940");
    SetItemText(dialog, IDC_ZVK, "30000");
    SetItemText(dialog, IDC_ENDWERT, "20000");
    SetItemText(dialog, IDC_INTERVALL, "25");
    EXPECT_NE(ItemText(dialog, IDC_ABFINDUNG_STEUER), "");
    // The changes add up in the same dialog, so each is applied on top of those before it.
    for (const Change& change : changes) {
      for (int id :
           {IDC_ABFINDUNG_STEUER, IDC_ABFINDUNG_SOLI, IDC_ABFINDUNG_KIRCHE, IDC_NETTO_ABFINDUNG}) {
        // Plants a marker that a recomputation overwrites. An x that survives in the net figure
        // means nothing was computed.
        SetItemText(dialog, id, "x");
      }
      change.apply(dialog);
      // Can be checked at once, without pumping, because the helpers send their messages and
      // return after the dialog has handled them.
      EXPECT_EQ(ItemText(dialog, IDC_NETTO_ABFINDUNG) != "x", change.recomputes) << change.what;
    }
    EndDialog(dialog, IDCANCEL);
  });
}

TEST_F(MainDialogTest, RowCountsOfTheRange) {
  RunMainDialog([](HWND dialog) {
    // With start equal to end the range still has one row, the start value itself.
    EnterTable(dialog, "1000", "1000", "100");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    auto rows = ListRows(dialog);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "1.000,00");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_ZWISCHENABLAGE)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_FORTSCHRITT)));

    // An interval of 0 does not lead to an endless run: the ten rows end at 0,90, which is a step
    // of 0,10 from 0, and the end value 1 gets no row.
    EnterTable(dialog, "0", "1", "0");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    rows = ListRows(dialog);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[9][0], "0,90");
    EXPECT_EQ(ItemText(dialog, IDC_BERECHNEN), "Berechnen");
    EndDialog(dialog, IDCANCEL);
  });
}

TEST_F(MainDialogTest, RowsOfAMonthlyClassThreeTableWithChurchTax) {
  RunMainDialog([](HWND dialog) {
    EnterTable(dialog, "2000", "4000", "1000");
    Select(dialog, IDC_LZZ, 1);
    Select(dialog, IDC_STEUERKLASSE, 2);
    Select(dialog, IDC_KIRCHENSTEUER, 2);
    Select(dialog, IDC_SOZIALPFLICHTIG, 0);
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    auto rows = ListRows(dialog);
    // Start and end both count here: (4000 - 2000) / 1000 + 1 = 3.
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
      CInputParms record{};
      // Wage of row i in cents; for i = 1 this is (2000 + 1000) * 100 = 300000.
      record.Wage = (2000 + 1000.0 * i) * 100;
      record.PayPeriod = 2;
      record.TaxClass = 3;
      record.ChurchTaxFlag = 1;
      // NoPensionInsurance stays false, since entry 0 of IDC_SOZIALPFLICHTIG was selected above.
      record.AgeReliefYear = 2035;
      // The 9 belongs to entry 2 of the church tax list, just as the 0 in the test of stored
      // indexes belongs to no church tax.
      TaxFigures figures = ComputeTax(record, 2006, 9);
      EXPECT_EQ(rows[i][1], FormatNumberText(figures.wage_tax, 2, true, true));
      EXPECT_EQ(rows[i][2], FormatNumberText(figures.surcharge, 2, true, true));
      EXPECT_EQ(rows[i][3], FormatNumberText(figures.church_tax, 2, true, true));
    }
    EndDialog(dialog, IDCANCEL);
  });
}

TEST_F(MainDialogTest, CancelAfterARowKeepsTheRowsDone) {
  HWND the_dialog = nullptr;
  SetTableRowHookForTesting([&](int rows) {
    // "Abbrechen" after the third row, from the worker: the dialog handles
    // the click before the worker goes on.
    if (rows == 3) Click(the_dialog, IDC_BERECHNEN);
  });
  RunMainDialog([&](HWND dialog) {
    // Has to be set before the click that starts the run, because the hook uses it from the worker
    // thread.
    the_dialog = dialog;
    // Uncancelled, this range would give 100000 / 100 + 1 = 1001 rows.
    EnterTable(dialog, "0", "100000", "100");
    Click(dialog, IDC_BERECHNEN);
    // One button starts and cancels. These two checks cannot race with the hook: its click is sent
    // from the worker and waits until this thread serves messages in WaitForCalculation.
    EXPECT_EQ(ItemText(dialog, IDC_BERECHNEN), "Abbrechen");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_ZWISCHENABLAGE)));
    ASSERT_TRUE(WaitForCalculation());
    // Exactly three, since the worker stands still in the hook of the third row until the dialog
    // has handled the cancel.
    EXPECT_EQ(ListRows(dialog).size(), 3u);
    EXPECT_EQ(ItemText(dialog, IDC_BERECHNEN), "Berechnen");
    for (int id : {IDC_ZWISCHENABLAGE, IDC_DRUCKEN, IDC_EXPORTIEREN}) {
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    }
    EndDialog(dialog, IDCANCEL);
  });
}

TEST_F(MainDialogTest, ClosingDuringARunWaitsForTheWorker) {
  HWND the_dialog = nullptr;
  // Atomic because the hook writes it on the worker thread while the test reads it on its own.
  std::atomic<int> rows_seen{0};
  SetTableRowHookForTesting([&](int rows) {
    rows_seen = rows;
    // Posted, not sent: a sent message would hold the worker inside the hook while the closing
    // dialog waits for that worker to finish.
    if (rows == 2) PostMessageA(the_dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  DialogRun run = RunMainDialog([&](HWND dialog) {
    the_dialog = dialog;
    EnterTable(dialog, "0", "999999", "1");  // the most rows a run may make
    // The function returns with the calculation still going, and the modal loop then serves the
    // cancel posted by the hook.
    Click(dialog, IDC_BERECHNEN);
  });
  EXPECT_EQ(run.result, IDCANCEL);
  EXPECT_FALSE(IsCalculationRunning());
  EXPECT_GE(rows_seen.load(), 2);
  // The full range has 1000000 rows, so a smaller count shows that closing cut the run short.
  EXPECT_LT(rows_seen.load(), 1000000);
  // The pointer to the dialog must be cleared by the time the modal run is over.
  EXPECT_EQ(TheCalculatorDialog(), nullptr);
}

TEST_F(MainDialogTest, ClipboardTextOfASmallTable) {
  std::string copied;
  RunMainDialog([&](HWND dialog) {
    // The button is still disabled here, but Click reaches the handler all the same.
    Click(dialog, IDC_ZWISCHENABLAGE);  // an empty list leaves the clipboard empty
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EnterTable(dialog, "1000", "1200", "100");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    Click(dialog, IDC_ZWISCHENABLAGE);
    ASSERT_TRUE(OpenClipboard(dialog));
    HANDLE data = GetClipboardData(CF_TEXT);
    if (data) {
      const char* text = static_cast<const char*>(GlobalLock(data));
      // Copied while the memory is locked. The clipboard owns the block, so it is unlocked but not
      // freed.
      copied = text;
      EXPECT_EQ(GlobalSize(data), copied.size() + 1);  // sized to the text
      GlobalUnlock(data);
    }
    // Only one window can hold the clipboard open at a time, so it is released before the dialog
    // ends.
    CloseClipboard();
    EndDialog(dialog, IDCANCEL);
  });
  // Each column is right-aligned to 21 characters: 7 blanks and the 14 of "Bruttolohn bis", 11 and
  // 10, 1 and 20, 8 and 13.
  const std::string heading = std::string(7, ' ') + "Bruttolohn bis" + std::string(11, ' ') +
                              "Lohnsteuer" + " Solidarit\xE4tszuschlag" + std::string(8, ' ') +
                              "Kirchensteuer\r\n";
  auto row = [](const char* wage) {
    // The same widths as in the heading: 13 blanks and the 8 characters of a wage such as
    // 1.000,00, then 17 and 4 for each 0,00.
    return std::string(13, ' ') + wage + std::string(17, ' ') + "0,00" + std::string(17, ' ') +
           "0,00" + std::string(17, ' ') + "0,00\r\n";
  };
  EXPECT_EQ(copied, heading + row("1.000,00") + row("1.100,00") + row("1.200,00"));
}

TEST_F(MainDialogTest, InvalidInputsAreReportedBeforeAnyRun) {
  DialogRun run = RunMainDialog([](HWND dialog) {
    EnterTable(dialog, "0", "1000", "100");
    // A year below 1000, a two-digit year and an empty field are each refused with the birth date
    // message.
    for (const char* birth : {"01.01.0999", "1.1.45", ""}) {
      SetItemText(dialog, IDC_GEBURTSDATUM, birth);
      Click(dialog, IDC_BERECHNEN);
      EXPECT_FALSE(IsCalculationRunning());
    }
    // Makes the date valid again, so that the next box can only be about the amount.
    SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1970");
    SetItemText(dialog, IDC_ENDWERT, "1e300");
    Click(dialog, IDC_BERECHNEN);
    EXPECT_FALSE(IsCalculationRunning());
    // Ten million rows: refused before any is computed.
    SetItemText(dialog, IDC_ENDWERT, "1000000");
    SetItemText(dialog, IDC_INTERVALL, "0,1");
    Click(dialog, IDC_BERECHNEN);
    EXPECT_FALSE(IsCalculationRunning());
    // None of the refused clicks may leave a row behind or keep the button on "Abbrechen".
    EXPECT_EQ(ListRows(dialog).size(), 0u);
    EXPECT_EQ(ItemText(dialog, IDC_BERECHNEN), "Berechnen");
    EndDialog(dialog, IDCANCEL);
  });
  // Stops the test if the count is wrong, since the lines below index into the vector. The boxes
  // stand in the order of the clicks: three for the date, one for the amount, one for the row
  // count.
  ASSERT_EQ(run.message_boxes.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(run.message_boxes[i], kBirthDateMessage);
  EXPECT_EQ(run.message_boxes[3], kAmountMessage);
  // 1000000 / 0,1 is 10000000 rows, ten times what ClosingDuringARunWaitsForTheWorker is allowed
  // to start.
  EXPECT_EQ(run.message_boxes[4], RowCountMessage(9999999 + 1));
}

TEST_F(MainDialogTest, PrintAndExportWithoutTheDatabaseLibrary) {
  DialogRun run = RunMainDialog([](HWND dialog) {
    EnterTable(dialog, "1000", "1000", "100");
    Click(dialog, IDC_BERECHNEN);
    ASSERT_TRUE(WaitForCalculation());
    // SetUp has named a library path that does not exist, so both clicks end in a message box. The
    // responder answers it with OK before Click returns.
    Click(dialog, IDC_DRUCKEN);
    Click(dialog, IDC_EXPORTIEREN);
    EndDialog(dialog, IDCANCEL);
  });
  ASSERT_EQ(run.message_boxes.size(), 2u);
  EXPECT_EQ(run.message_boxes[0], "Die Datei 'standard.dbd' kann nicht gefunden werden");
  EXPECT_EQ(run.message_boxes[1], "Die Datei 'standard.dbd' kann nicht gefunden werden");
}

TEST_F(MainDialogTest, SystemMenuOpensTheAboutBox) {
  DialogRun run = RunMainDialog([](HWND dialog) {
    // FALSE asks for the window's own copy of the system menu, the one the dialog has added its
    // entry to.
    HMENU menu = GetSystemMenu(dialog, FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    // The about entry has to be the last one in the menu.
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
    char text[64] = {};
    GetMenuStringA(menu, IDM_ABOUTBOX, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text,
                 "Inf&o \xFC"
                 "ber Tarvenko...");
    // Returns only after the about box is closed again. The responder in RunMainDialog does that
    // and records the template id checked below.
    SendMessageA(dialog, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    EndDialog(dialog, IDCANCEL);
  });
  ASSERT_EQ(run.other_dialogs.size(), 1u);
  EXPECT_EQ(run.other_dialogs[0], IDD_ABOUTBOX);
}

}  // namespace

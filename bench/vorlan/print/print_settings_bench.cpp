// The print settings pages on large inputs, offscreen.
//   ratio_vs_qlistwidget: "Ausgabefelder" on a database of 2,000 fields
//     (SetActive, "Alle", KillActive) over two QListWidgets, the first
//     sorted, moving the same 2,000 names one by one in the same run;
//   import_1000_ms: importing a .prn of 1,000 layouts with 20 columns each
//     whose names all clash, through the list page (file dialog answered).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QListWidget>
#include <chrono>
#include <string>
#include <vector>

#include "bench/vorlan/offscreen_sheets.h"
#include "platform/comdlg/comdlg.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/print/print.h"
#include "vorlan/print/print_settings.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"

namespace {

using vorlan_bench::Clock;
using vorlan_bench::Seconds;

// Drives the print settings pages through their real modal dialogs and times the work inside them.
// Each benchmark prepares a database, registers a modal responder and then opens the sheet; the
// responder runs the benchmark loop while the sheet is up and presses a button to end it. The
// iteration times are set by hand, so preparation and comparison work inside the loop stay out of
// the reported time.
void Start() { vorlan_bench::StartOffscreenSheets(); }

// Yields 2,000 distinct names in scattered order, so that a sorted list has work to do. 7919
// shares no factor with 2000, so i from 0 to 1999 hits each remainder once: 0 gives "Feld 10000",
// 1 gives "Feld 11919", 2 gives "Feld 11838". Adding 10000 keeps five digits, which makes text
// order equal numeric order.
std::string FieldName(int i) { return "Feld " + std::to_string((i * 7919) % 2000 + 10000); }

// The same moves on Qt's own list widgets.
double MoveWithQListWidgets(const std::vector<std::string>& names) {
  QListWidget available, columns;
  // Switched on before the items arrive, so each addItem has to find its sorted place.
  available.setSortingEnabled(true);
  auto start = Clock::now();
  for (const std::string& name : names) available.addItem(QString::fromLatin1(name.c_str()));
  while (available.count() > 0) {
    // takeItem hands ownership to the caller and insertItem passes it on to the second list, so
    // the item is moved and not copied.
    QListWidgetItem* item = available.takeItem(0);
    // currentRow() is -1 while nothing is current, which puts the first item at row 0; later ones
    // go behind the item just made current.
    columns.insertItem(columns.currentRow() + 1, item);
    columns.setCurrentItem(item);
    if (available.count() > 0) available.setCurrentRow(0);
  }
  return Seconds(start);
}

void BM_AllColumnsOf2000Fields(benchmark::State& state) {
  Start();
  TDBManager db;
  std::vector<std::string> names;
  for (int i = 0; i < 2000; ++i) {
    TDBFieldInfo field;
    field.name = FieldName(i);
    field.type.dataType = kDataTypeNumber;
    db.InsertField(field, -1);
    names.push_back(field.name);
  }
  TPrintData layout;
  layout.Name = "Liste";
  // The page below is opened on the layout called "Liste", so the layout has to be in the
  // database's list first.
  PrintLayoutsOf(db)->Append(layout);
  TExPropertySheet sheet(nullptr, "Ausgabe");
  auto* page = new TTablePrintDialog(&sheet, &db, "Liste", nullptr);
  sheet.AddPage(page);
  double ours = 0, theirs = 0;
  // Called while Execute() is showing the sheet, so the page is exercised with its window up.
  ScopedModalResponder responder([&](const ModalContext& context) {
    for (auto _ : state) {
      auto start = Clock::now();
      page->SetActive();
      page->AddAllColumns();
      page->KillActive();
      double seconds = Seconds(start);
      // The clock has been read already, so the Qt run and the clearing below do not count for
      // this iteration.
      state.SetIterationTime(seconds);
      ours += seconds;
      theirs += MoveWithQListWidgets(names);
      // Empties the layout's columns again, so that the next iteration starts from the same state.
      PrintLayoutsOf(db)->At(0)->Items.clear();
    }
    // Cancel closes the sheet and lets Execute() return.
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  sheet.Execute();
  state.counters["ratio_vs_qlistwidget"] = ours / theirs;
}
BENCHMARK(BM_AllColumnsOf2000Fields)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Import1000ClashingLayouts(benchmark::State& state) {
  Start();
  TDBManager db;
  TPrintLayoutList layouts;
  for (int i = 0; i < 1000; ++i) {
    TPrintData layout;
    layout.Name = "Einstellung " + std::to_string(i);
    // Appended before the columns are added, so the database's layout has none while the exported
    // one gets 20.
    PrintLayoutsOf(db)->Append(layout);
    for (int c = 0; c < 20; ++c) {
      auto column = std::make_unique<TPrintItem>();
      column->FieldName = "Feld " + std::to_string(c);
      column->Title = "Spalte " + std::to_string(c);
      layout.Items.push_back(std::move(column));
    }
    // The exported names differ from the database's in letter case alone, which is what makes them
    // clash.
    layout.Name = "EINSTELLUNG " + std::to_string(i);
    layouts.Append(layout);
  }
  char folder[] = "/tmp/prnbenchXXXXXX";
  const std::string path = std::string(mkdtemp(folder)) + "/alle.prn";
  ExportPrintLayoutFile(path, layouts);
  double total = 0;
  int runs = 0;
  // Answers two nested dialogs. Clicking import in the sheet opens the file dialog, and this
  // responder is called again for that one and takes the else branch. The click's SendMessage
  // returns after that, so the measured time includes answering the file dialog.
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kPropertySheet) {
      HWND page = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETCURRENTPAGEHWND, 0, 0));
      for (auto _ : state) {
        auto start = Clock::now();
        SendMessageA(GetDlgItem(page, kListPageImportId), BM_CLICK, 0, 0);
        double seconds = Seconds(start);
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
      }
      SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_OK, 0);
    } else {
      SetDlgItemTextA(context.window, edt1, path.c_str());
      SendMessageA(GetDlgItem(context.window, IDOK), BM_CLICK, 0, 0);
    }
  });
  ConfigurePrintLayouts(&db, 2);
  // The mean over the iterations in milliseconds: 2 seconds over 4 runs give 500. With no run it
  // reports 0 instead of dividing by zero.
  state.counters["import_1000_ms"] = runs ? total / runs * 1000 : 0;
  // The file goes first because a folder must be empty to be removed.
  remove(path.c_str());
  remove(folder);
}
BENCHMARK(BM_Import1000ClashingLayouts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

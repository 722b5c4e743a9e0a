// The settings sheet on large inputs, offscreen.
//   setup_ms: the list page of 2,000 clipboard sets set up with the pages of
//     the current set (the sheet made, shown and answered);
//   select_ms: a selection change on that list, which rebuilds the field
//     and separator pages behind it;
//   ratio_vs_bare_loop: "&Testen" with "Berechnung auf alle Datensätze
//     anwenden" over 100,000 records, against compiling the same script and
//     evaluating it on every collected entry in the same run.
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <vector>

#include "bench/vorlan/offscreen_sheets.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/ex_property_sheet.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/views.h"
#include "vorlan/print/print.h"
#include "vorlan/query/query_cache.h"
#include "vorlan/settings/embedded_settings.h"
#include "vorlan/settings/list_page_template.h"
#include "vorlan/settings/settings_pages.h"

namespace {

using vorlan_bench::Clock;
using vorlan_bench::Seconds;

void Start() { vorlan_bench::StartOffscreenSheets(); }

// Runs the sheet "Einstellungen" with the list page on the container; the
// responder answers it.
void RunSheet(TDBManager& db, TBaseConfigClass& container) {
  TExPropertySheet sheet(nullptr, "Einstellungen", 0, false, PSH_HASHELP);
  sheet.AddPage(new TConfigureBaseConfigDialog(&sheet, &db, &container, 0));
  sheet.Execute();
}

// A database with `fields` fields "Feld n" and a clipboard container of
// `sets` sets naming ten fields each.
void Fill(TDBManager& db, int fields, int sets) {
  for (int i = 0; i < fields; ++i) {
    TDBFieldInfo field;
    field.name = "Feld " + std::to_string(i);
    field.type.dataType = kDataTypeNumber;
    db.InsertField(field, -1);
  }
  auto& clip = SettingsOf(db)->ClipBoard;
  for (int i = 0; i < sets; ++i) {
    TClipBoardData entry;
    entry.Name = "Einstellung " + std::to_string(i);
    entry.Description = "Satz " + std::to_string(i);
    for (int f = 0; f < 10; ++f) entry.Fields.Add("Feld " + std::to_string((i + f) % fields));
    clip.AppendEntry(entry);
  }
}

void BM_ListPageOf2000Sets(benchmark::State& state) {
  Start();
  TDBManager db;
  Fill(db, 50, 2000);
  auto& clip = SettingsOf(db)->ClipBoard;
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    double seconds = 0;
    ScopedModalResponder responder([&](const ModalContext& context) {
      seconds = Seconds(start);
      SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    });
    RunSheet(db, clip);
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  state.counters["setup_ms"] = runs ? total / runs * 1000 : 0;
}
BENCHMARK(BM_ListPageOf2000Sets)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectionChangeRebuildsThePages(benchmark::State& state) {
  Start();
  TDBManager db;
  Fill(db, 50, 2000);
  auto& clip = SettingsOf(db)->ClipBoard;
  double total = 0;
  int runs = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    HWND page = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND list = GetDlgItem(page, kListPageListId);
    int index = 0;
    for (auto _ : state) {
      index = (index + 997) % 2000;
      Clock::time_point start = Clock::now();
      SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(kListPageListId, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      const double seconds = Seconds(start);
      state.SetIterationTime(seconds);
      total += seconds;
      ++runs;
    }
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  RunSheet(db, clip);
  state.counters["select_ms"] = runs ? total / runs * 1000 : 0;
}
BENCHMARK(BM_SelectionChangeRebuildsThePages)->UseManualTime()->Unit(benchmark::kMillisecond);

// The test's own work without the page: compile, collect, evaluate.
double BareLoop(TDBManager& db, const std::string& script, int* counted) {
  Clock::time_point start = Clock::now();
  std::string text = script;
  std::vector<int> map;
  StripQueryComments(text, &map);
  QX_QueryCache query(&db, text, true);
  query.testMode = true;
  query.allowExternalAccess = true;
  query.Compile(text.c_str());
  std::vector<TDBCategoryData*> entries;
  db.CollectEntries(&db.GetView(0)->root, entries, 3, true, false, nullptr, false);
  for (TDBCategoryData* entry : entries) query.Matches(entry->entryId);
  *counted = query.setCount;
  return Seconds(start);
}

void BM_TestOver100000Records(benchmark::State& state) {
  Start();
  TDBManager db;
  Fill(db, 3, 0);
  std::vector<TDBCategoryData*> added;
  for (int i = 0; i < 100000; ++i) {
    TDBRecordData* record = db.NewRecord(("R" + std::to_string(i)).c_str());
    added.push_back(db.NewEntry(-2, record->recordId, false, -1, -1));
  }
  db.AddEntriesToViews(added, false);
  TCalcData calc;
  calc.Name = "Rechnung";
  const std::string field = MakeQueryIdentifier("Feld 1");
  calc.Script = "if (" + field + " < 5) then { " + field + " := " + field + " + 1; }";
  auto& container = SettingsOf(db)->Calc;
  container.AppendEntry(calc);
  double ours = 0, bare = 0;
  std::string box;
  int counted = 0;
  ScopedModalResponder responder([&](const ModalContext& context) {
    if (context.kind == ModalKind::kMessageBox) {
      box = context.text;
      EndDialog(context.window, IDOK);
      return;
    }
    SendMessageA(context.window, PSM_SETCURSEL, 1, 0);
    HWND page = reinterpret_cast<HWND>(SendMessageA(context.window, PSM_GETCURRENTPAGEHWND, 0, 0));
    CheckDlgButton(page, kCalcAllRecordsId, BST_CHECKED);
    HWND test = GetDlgItem(page, kCalcTestId);
    for (auto _ : state) {
      Clock::time_point start = Clock::now();
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(kCalcTestId, BN_CLICKED), reinterpret_cast<LPARAM>(test));
      const double seconds = Seconds(start);
      state.SetIterationTime(seconds);
      ours += seconds;
      bare += BareLoop(db, calc.Script, &counted);
    }
    SendMessageA(context.window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  RunSheet(db, container);
  if (box != "Es w\xE4ren " + std::to_string(counted) + " Eintr\xE4ge betroffen.") state.SkipWithError("unexpected box");
  state.counters["ratio_vs_bare_loop"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_TestOver100000Records)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

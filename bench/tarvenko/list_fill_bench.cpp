// "Berechnen" of a yearly table with 10,000 rows, from the click until the
// worker has filled the list view and it is painted. Runs on the offscreen
// platform by default, and on an X server with QT_QPA_PLATFORM=xcb and
// DISPLAY set (for example a display that scripts/services started).
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/user/user.h"
#include "tarvenko/einkommensteuer_app.h"
#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/resource.h"
#include "tests/tarvenko/dialog_driver.h"

namespace {

CEinkommensteuerApp g_app;

void BM_FillListWithYearlyTable(benchmark::State& state) {
  using namespace tarvenko_test;
  for (auto _ : state) {
    double seconds = 0;
    size_t rows = 0;
    RunMainDialog([&](HWND dialog) {
      SetItemText(dialog, IDC_GEBURTSDATUM, "15.06.1970");
      SetItemText(dialog, IDC_ZVK, "0");
      SetItemText(dialog, IDC_ENDWERT, "99990");
      SetItemText(dialog, IDC_INTERVALL, "10");
      Select(dialog, IDC_LZZ, 0);
      const auto start = std::chrono::steady_clock::now();
      Click(dialog, IDC_BERECHNEN);
      WaitForCalculation();
      UpdateWindow(GetDlgItem(dialog, IDC_LISTE));
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      rows = static_cast<size_t>(SendDlgItemMessageA(dialog, IDC_LISTE, LVM_GETITEMCOUNT, 0, 0));
      EndDialog(dialog, IDCANCEL);
    });
    state.SetIterationTime(seconds);
    state.counters["rows"] = static_cast<double>(rows);
  }
}
BENCHMARK(BM_FillListWithYearlyTable)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

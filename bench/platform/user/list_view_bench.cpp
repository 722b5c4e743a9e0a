// Filling a report list view row by row through window messages, from the
// GUI thread and from a worker (each message then waits for the GUI
// thread), as the calculator's worker fills its table.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/user/user.h"

namespace {

// Builds a dialog holding a five-column report list and times how long rows take to go in. Both
// benchmarks use the same MakeList and AddRow and differ in the thread that sends the messages.
// Redraw is switched off around the rows, and the list is emptied after each pass so that row
// numbers start at 0 again. The list belongs to the GUI thread, which must keep pumping messages
// while a worker fills it.
INT_PTR CALLBACK Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

HWND MakeList(HWND* dialog) {
  DialogTemplate t;
  t.cx = 300;
  t.cy = 200;
  t.style = WS_POPUP | WS_CAPTION;
  t.items = {{1, WC_LISTVIEWA, "", LVS_REPORT | WS_VISIBLE, 0, 0, 300, 200}};
  *dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, Quiet, 0);
  HWND list = GetDlgItem(*dialog, 1);
  for (int c = 0; c < 5; ++c) {
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>("Spalte");
    col.cx = 100;
    SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
  }
  return list;
}

void AddRow(HWND list, int row) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<char*>("");
  // The insert creates the row with its first column; the texts of columns 1 to 4 need an existing
  // row and follow as separate messages, so one row costs five.
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  for (int c = 1; c < 5; ++c) {
    item.iSubItem = c;
    item.pszText = const_cast<char*>("12.345,67");
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
}

void BM_FillOnGuiThread(benchmark::State& state) {
  HWND dialog;
  HWND list = MakeList(&dialog);
  for (auto _ : state) {
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (int r = 0; r < state.range(0); ++r) AddRow(list, r);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Emptying the list lies inside the timed loop, so it counts towards the result.
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DestroyWindow(dialog);
}
BENCHMARK(BM_FillOnGuiThread)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FillFromWorker(benchmark::State& state) {
  HWND dialog;
  HWND list = MakeList(&dialog);
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      SendMessageA(list, WM_SETREDRAW, FALSE, 0);
      for (int r = 0; r < state.range(0); ++r) AddRow(list, r);
      SendMessageA(list, WM_SETREDRAW, TRUE, 0);
      done = true;
    });
    // Pump before joining: each SendMessageA of the worker waits for this thread, so an immediate
    // join would leave both waiting for each other.
    PumpMessagesUntil([&] { return done.load(); }, 600000);
    worker.join();
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  DestroyWindow(dialog);
}
BENCHMARK(BM_FillFromWorker)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede InitUserLayer to affect Qt's start; the final 0 keeps a platform the caller has
  // already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitUserLayer(&argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

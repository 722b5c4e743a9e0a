// What the class framework adds to a message: routing through a message
// map (the handler found after the entries before it and the base
// class's map), and CString formatting.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/mfc/mfc.h"

namespace {

constexpr int kTemplate = 4801;

class BenchDialog : public CDialog {
 public:
  BenchDialog() : CDialog(static_cast<UINT>(kTemplate)) {}
  long hits = 0;

 protected:
  afx_msg void OnClick() { ++hits; }
  afx_msg void OnOther() {}
  afx_msg LRESULT OnMessage(WPARAM, LPARAM) { return ++hits; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BenchDialog, CDialog)
  ON_WM_PAINT()
  ON_WM_SYSCOMMAND()
  ON_WM_QUERYDRAGICON()
  ON_EN_CHANGE(1002, OnOther)
  ON_WM_DESTROY()
  ON_CBN_SELCHANGE(1006, OnOther)
  ON_WM_CTLCOLOR()
  ON_BN_CLICKED(1021, OnOther)
  ON_BN_CLICKED(1022, OnOther)
  ON_BN_CLICKED(1023, OnOther)
  ON_CBN_SELCHANGE(1010, OnOther)
  ON_CBN_SELCHANGE(1011, OnOther)
  ON_EN_CHANGE(1014, OnOther)
  ON_EN_CHANGE(1015, OnOther)
  ON_BN_CLICKED(1020, OnClick)
  ON_MESSAGE(WM_APP + 1, OnMessage)
END_MESSAGE_MAP()

void Register() {
  DialogTemplate t;
  t.id = kTemplate;
  t.cx = 200;
  t.cy = 100;
  t.style = WS_POPUP | WS_CAPTION;
  t.items = {{1020, "BUTTON", "Berechnen", BS_PUSHBUTTON | WS_VISIBLE, 10, 10, 60, 14}};
  RegisterDialogTemplate(nullptr, t);
}

// WM_COMMAND BN_CLICKED of the last command entry.
void BM_CommandThroughMap(benchmark::State& state) {
  Register();
  BenchDialog dialog;
  dialog.Create(static_cast<UINT>(kTemplate));
  HWND button = GetDlgItem(dialog.m_hWnd, 1020);
  for (auto _ : state)
    SendMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(1020, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  benchmark::DoNotOptimize(dialog.hits);
  dialog.DestroyWindow();
}
BENCHMARK(BM_CommandThroughMap);

// A message no entry handles: the whole map chain, then the dialog's own
// procedure.
void BM_UnhandledMessage(benchmark::State& state) {
  Register();
  BenchDialog dialog;
  dialog.Create(static_cast<UINT>(kTemplate));
  for (auto _ : state) SendMessageA(dialog.m_hWnd, WM_APP + 2, 0, 0);
  dialog.DestroyWindow();
}
BENCHMARK(BM_UnhandledMessage);

void BM_FormatRow(benchmark::State& state) {
  CString cell;
  CString name("Bruttolohn");
  for (auto _ : state) {
    cell.Format("%s %d %.2f", name, 42, 12345.678);
    benchmark::DoNotOptimize(cell.GetString());
  }
}
BENCHMARK(BM_FormatRow);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitUserLayer(&argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}

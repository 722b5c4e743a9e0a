// "Berechnen": the calculation worker and the dialog's side of it.
#include <atomic>
#include <chrono>
#include <mutex>

#include "tarvenko/einkommensteuer_dlg.h"
#include "tarvenko/table_messages.h"
#include "tarvenko/table_run.h"

namespace {

// Runs the table calculation on a worker thread and shows its rows in the dialog. OnBerechnen
// checks the form, keeps a copy and starts CalcTableThreadProc, whose DialogRowSink sends a begin
// message, batches of rows and an end message to the handlers on the dialog's thread. g_running
// spans the whole run and g_cancel asks it to stop early. Because the messages are synchronous,
// the dialog's thread must keep serving them while it waits for a running worker.
std::atomic<bool> g_running{false};
std::atomic<bool> g_cancel{false};

std::mutex g_hook_mutex;
std::function<void(int)> g_row_hook;

void CallRowHook(int rows) {
  // The hook is copied and called outside the lock, so it may itself set another hook without
  // blocking on the mutex.
  std::function<void(int)> hook;
  {
    std::lock_guard<std::mutex> lock(g_hook_mutex);
    hook = g_row_hook;
  }
  if (hook) hook(rows);
}

// Hands the rows to the dialog in synchronous messages. Each message
// returns the user-interface thread to its event loop, where the list
// lays itself out again, so rows travel in batches: at most kBatchRows,
// and at least every kBatchInterval so the progress bar moves.
class DialogRowSink : public TableRowSink {
 public:
  explicit DialogRowSink(HWND dialog) : dialog_(dialog) {}
  void BeginRows(int range) override {
    ::SendMessageA(dialog_, WM_TABLE_BEGIN, static_cast<WPARAM>(range), 0);
    last_flush_ = std::chrono::steady_clock::now();
  }
  void AddRow(int index, const char* const cells[4], int progress) override {
    batch_.rows.push_back({cells[0], cells[1], cells[2], cells[3]});
    batch_.progress = progress;
    // The time is checked only when a row arrives. The hook runs after a possible flush, so at row
    // 500 at the latest it finds the first rows already in the list.
    if (batch_.rows.size() >= kBatchRows ||
        std::chrono::steady_clock::now() - last_flush_ >= kBatchInterval) {
      Flush();
    }
    CallRowHook(index + 1);
  }
  // Sends the rows not yet in the list.
  void Flush() {
    if (batch_.rows.empty()) return;
    ::SendMessageA(dialog_, WM_TABLE_ROWS, 0, reinterpret_cast<LPARAM>(&batch_));
    // SendMessageA returns only after the dialog has read the batch, so the same buffer can be
    // passed by address and then reused.
    batch_.rows.clear();
    last_flush_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr size_t kBatchRows = 500;
  static constexpr std::chrono::milliseconds kBatchInterval{50};
  HWND dialog_;
  TableRowBatch batch_;
  std::chrono::steady_clock::time_point last_flush_;
};

}  // namespace

bool IsCalculationRunning() { return g_running.load(); }

void SetTableRowHookForTesting(std::function<void(int rows)> hook) {
  std::lock_guard<std::mutex> lock(g_hook_mutex);
  g_row_hook = std::move(hook);
}

// One button starts and cancels. During a run a click only sets the flag and the caption; the
// worker stops on its own and still sends its end message.
void CEinkommensteuerDlg::OnBerechnen() {
  if (g_running.load()) {
    SetDlgItemText(IDC_BERECHNEN, "Berechnen");
    g_cancel.store(true);
    EnableOutputButtons(m_list.GetItemCount() > 0);
    return;
  }
  CalculatorForm form = ReadForm();
  switch (CheckTableForm(form)) {
    case FormProblem::kBirthDate:
      AfxMessageBox(kBirthDateMessage, MB_OK);
      return;
    case FormProblem::kAmount:
      AfxMessageBox(kAmountMessage, MB_OK);
      return;
    case FormProblem::kRowCount:
      AfxMessageBox(RowCountMessage(TableRowCount(form)).c_str(), MB_OK);
      return;
    case FormProblem::kNone:
      break;
  }
  // g_running is cleared after the worker's last message, so this plain wait can't block a message
  // the thread is still sending.
  if (m_worker) {
    // The last run has ended; its thread may still be leaving.
    WaitForSingleObject(m_worker->m_hThread, INFINITE);
    delete m_worker;
    m_worker = nullptr;
  }
  SetDlgItemText(IDC_BERECHNEN, "Abbrechen");
  EnableOutputButtons(false);
  // The worker reads this copy, so later edits in the dialog don't reach a run under way.
  m_run_form = form;
  g_running.store(true);
  g_cancel.store(false);
  // Started suspended so that m_bAutoDelete is cleared before the thread can finish; otherwise MFC
  // would delete the object and leave m_worker dangling.
  m_worker =
      AfxBeginThread(CalcTableThreadProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  if (!m_worker) {
    g_running.store(false);
    // Puts the caption and the buttons back, as no worker will send the end message.
    OnTableEnd(0, 0);
    return;
  }
  m_worker->m_bAutoDelete = FALSE;
  m_worker->ResumeThread();
}

UINT CEinkommensteuerDlg::CalcTableThreadProc(LPVOID) {
  CEinkommensteuerDlg* dialog = TheCalculatorDialog();
  if (!dialog) {
    g_running.store(false);
    return 0;
  }
  const HWND window = dialog->m_hWnd;
  TableSettings settings;
  const bool split = BuildTableSettings(dialog->m_run_form, &settings);
  DialogRowSink sink(window);
  if (split) {
    RunTableRows(settings, sink, g_cancel);
    sink.Flush();
  } else {
    // An unreadable birth date gives no rows, but the old list is still emptied.
    sink.BeginRows(0);
  }
  ::SendMessageA(window, WM_TABLE_END, 0, 0);
  g_running.store(false);
  return split ? 1 : 0;
}

LRESULT CEinkommensteuerDlg::OnTableBegin(WPARAM range, LPARAM) {
  m_list.DeleteAllItems();
  m_progress.SetRange32(0, static_cast<int>(range));
  m_progress.SetPos(0);
  m_progress.ShowWindow(SW_SHOW);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // Redrawing stays off for the whole run and is turned on again by OnTableEnd, so each begin
  // needs its end.
  m_list.SetRedraw(FALSE);
  return 0;
}

LRESULT CEinkommensteuerDlg::OnTableRows(WPARAM, LPARAM batch_parameter) {
  const auto* batch = reinterpret_cast<const TableRowBatch*>(batch_parameter);
  for (const auto& cells : batch->rows) {
    // The first column stays empty; the four cells fill columns 1 to 4.
    const int item = m_list.InsertItem(m_list.GetItemCount(), "");
    for (int column = 1; column <= 4; ++column)
      m_list.SetItemText(item, column, cells[column - 1].c_str());
  }
  m_progress.SetPos(batch->progress);
  return 0;
}

LRESULT CEinkommensteuerDlg::OnTableEnd(WPARAM, LPARAM) {
  m_list.SetRedraw(TRUE);
  m_list.Invalidate();
  m_progress.ShowWindow(SW_HIDE);
  SetDlgItemText(IDC_BERECHNEN, "Berechnen");
  EnableOutputButtons(m_list.GetItemCount() > 0);
  return 0;
}

// Cancels the run and returns once the thread has ended. A plain wait would deadlock: the worker
// would sit in SendMessageA while this thread waited for it.
void CEinkommensteuerDlg::WaitForWorker() {
  g_cancel.store(true);
  if (!m_worker) return;
  // Keep serving the worker's messages until its thread has ended.
  HANDLE thread = m_worker->m_hThread;
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
    // Peeking handles the messages other threads sent; posted ones stay.
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  delete m_worker;
  m_worker = nullptr;
}

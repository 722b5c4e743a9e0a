// AfxBeginThread: a worker that fills the dialog's list and reads its
// controls through synchronous messages while the dialog's run serves them.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/mfc/mfc.h"
#include "tests/platform/mfc/test_dialog.h"

namespace {

using namespace mfc_test;

// Runs a worker thread against a modal dialog and checks that the worker's calls on the controls
// are served by the thread that runs the dialog. The responder starts the worker from inside
// DoModal, pumps messages until done is set, checks the controls and then ends the dialog. Work
// lives on the test's stack, so the worker must finish before the test returns. The other test
// covers a thread created suspended, whose object the caller deletes.
struct Work {
  TestDialog* dialog = nullptr;
  std::atomic<bool> done{false};
  CString startText;
  DWORD workerThread = 0;
};

UINT FillList(LPVOID parameter) {
  auto* work = static_cast<Work*>(parameter);
  work->workerThread = GetCurrentThreadId();
  TestDialog* dialog = work->dialog;
  dialog->GetDlgItem(kStartEdit)->GetWindowText(work->startText);
  dialog->m_list.DeleteAllItems();
  dialog->m_progress.SetRange32(0, 100);
  for (int row = 0; row < 100; ++row) {
    dialog->m_list.InsertItem(row, "");
    CString cell;
    cell.Format("%d,00", row);
    dialog->m_list.SetItemText(row, 1, cell);
    dialog->m_progress.SetPos(row + 1);
  }
  dialog->SendMessage(kWorkerMessage, 5);
  // Set last, because this atomic store publishes startText and workerThread to the thread that
  // polls done.
  work->done = true;
  return 1;
}

TEST(WorkerThread, SendsToTheDialogWhileItRuns) {
  TestDialog dialog;
  dialog.m_start = "1.000";
  Work work;
  work.dialog = &dialog;
  ScopedModalResponder responder([&](const ModalContext& context) {
    CWinThread* thread = AfxBeginThread(&FillList, &work);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(PumpMessagesUntil([&] { return work.done.load(); }));
    EXPECT_EQ(dialog.m_list.GetItemCount(), 100);
    EXPECT_STREQ(dialog.m_list.GetItemText(99, 1), "99,00");
    EXPECT_EQ(dialog.m_progress.GetPos(), 100);
    EndDialog(context.window, IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(work.startText, "1.000");
  EXPECT_EQ(dialog.workerMessages.load(), 5);
  EXPECT_EQ(dialog.workerMessageThread.load(), GetCurrentThreadId());
  EXPECT_NE(work.workerThread, GetCurrentThreadId());
}

TEST(WorkerThread, SuspendedThreadKeepsItsObject) {
  static std::atomic<int> runs{0};
  CWinThread* thread =
      AfxBeginThread([](LPVOID) -> UINT { return static_cast<UINT>(++runs + 40); }, nullptr,
                     THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Cleared while the thread is still suspended; otherwise the object could delete itself when the
  // thread ends, and m_hThread could not be read below.
  thread->m_bAutoDelete = FALSE;
  EXPECT_EQ(runs.load(), 0);
  thread->ResumeThread();
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 41u);
  delete thread;
}

}  // namespace

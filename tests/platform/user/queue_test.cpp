// The queue rules: input removed by PeekMessageA is lost, a waiting window
// serves a worker's SendMessageA, a box asked for on a worker runs on the
// GUI thread, posted messages keep their order, timers and WM_QUIT.
#include <gtest/gtest.h>

#include <clocale>
#include <atomic>
#include <thread>

#include "platform/user/user.h"

namespace {

std::atomic<int> g_clicks{0};

INT_PTR CALLBACK CountClicks(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 100 && HIWORD(wParam) == BN_CLICKED) ++g_clicks;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
  return message == WM_INITDIALOG;
}

DialogTemplate ButtonDialog() {
  DialogTemplate t;
  t.cx = 100;
  t.cy = 40;
  t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  t.items = {{100, "BUTTON", "Berechnen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 10, 10, 50, 14}};
  return t;
}

TEST(Queue, ClickRemovedByPeekMessageIsLost) {
  InitUserLayer(nullptr, nullptr);
  // Qt takes the locale from the environment; numbers stay "C".
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
  DialogTemplate t = ButtonDialog();
  HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, CountClicks, 0);
  ASSERT_NE(dialog, nullptr);
  HWND button = GetDlgItem(dialog, 100);
  g_clicks = 0;

  SimulateClick(button);
  MSG msg;
  int removed = 0;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ++removed;  // dropped, as PeekAbortKey does
  EXPECT_GE(removed, 2);
  ProcessPendingMessages();
  EXPECT_EQ(g_clicks, 0);

  SimulateClick(button);
  ProcessPendingMessages();
  EXPECT_EQ(g_clicks, 1);
  DestroyWindow(dialog);
}

TEST(Queue, PeekSeesEscapeAsKeyDown) {
  DialogTemplate t = ButtonDialog();
  HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, CountClicks, 0);
  HWND button = GetDlgItem(dialog, 100);
  SimulateKey(button, VK_ESCAPE);
  MSG msg;
  bool sawEscape = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) sawEscape = true;
  EXPECT_TRUE(sawEscape);
  EXPECT_TRUE(IsWindow(dialog));
  DestroyWindow(dialog);
}

TEST(Queue, WaitingWindowServesWorkersSendMessage) {
  DialogTemplate t = ButtonDialog();
  HWND dialog = CreateDialogIndirectParamA(nullptr, &t, nullptr, CountClicks, 0);
  HWND button = GetDlgItem(dialog, 100);
  std::atomic<bool> finished{false};
  std::string textSeen;
  std::thread worker([&] {
    // Each of these blocks until the GUI thread has handled it.
    SetWindowTextA(button, "Abbrechen");
    char buffer[32];
    GetWindowTextA(button, buffer, sizeof buffer);
    textSeen = buffer;
    SendMessageA(button, BM_CLICK, 0, 0);
    finished = true;
  });
  // The GUI thread waits in a message loop, as OnDestroy waits for the worker.
  EXPECT_TRUE(PumpMessagesUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(textSeen, "Abbrechen");
  DestroyWindow(dialog);
}

TEST(Queue, BoxAskedForOnAWorkerRunsOnTheGuiThread) {
  std::atomic<bool> onGui{false};
  ScopedModalResponder responder([&](const ModalContext& context) {
    onGui = IsGuiThread() != FALSE;
    EndDialog(context.window, IDOK);
  });
  std::atomic<int> result{0};
  std::thread worker([&] { result = MessageBoxA(nullptr, "Fertig", "Tarvenko", MB_OK); });
  EXPECT_TRUE(PumpMessagesUntil([&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(onGui);
}

TEST(Queue, PostedMessagesKeepOrderAndThreadMessagesArrive) {
  std::atomic<DWORD> workerId{0};
  std::atomic<bool> ready{false};
  std::vector<UINT> received;
  std::thread worker([&] {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    workerId = GetCurrentWindowThreadId();
    ready = true;
    while (GetMessageA(&msg, nullptr, 0, 0)) received.push_back(msg.message);
  });
  while (!ready) std::this_thread::yield();
  for (UINT m = WM_USER + 1; m <= WM_USER + 3; ++m) EXPECT_TRUE(PostThreadMessageA(workerId, m, 0, 0));
  PostThreadMessageA(workerId, WM_QUIT, 0, 0);
  worker.join();
  // WM_QUIT as a posted message ends GetMessageA as well.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0], WM_USER + 1u);
  EXPECT_EQ(received[2], WM_USER + 3u);
}

TEST(Queue, TimerAndQuit) {
  UINT_PTR id = SetTimer(nullptr, 0, 1, nullptr);
  ASSERT_NE(id, 0u);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(msg.wParam, id);
  EXPECT_TRUE(KillTimer(nullptr, id));
  PostQuitMessage(3);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace

// TThread: a worker thread object in the OWL manner. A subclass overrides
// Run; Start runs it on a new thread of the kernel layer (so the thread has
// its own message queue), WaitForExit joins it. The object must outlive
// its thread; the destructor waits for a started thread that has not been
// waited for.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/kernel/kernel.h"

class TThread {
 public:
  enum TStatus { Created, Running, Finished, Invalid };

  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts Run on a new thread; the thread's handle, or null when the
  // thread is already started or cannot be made.
  HANDLE Start();
  // Waits up to timeout milliseconds for Run to return: WAIT_OBJECT_0,
  // WAIT_TIMEOUT, or WAIT_FAILED when the thread was never started.
  DWORD WaitForExit(DWORD timeout = INFINITE);
  // Makes the object delete itself when Run has returned. For an object
  // made with new and started, which nobody else waits for or deletes.
  // Call it before Start.
  void FreeOnExit() { free_on_exit_ = true; }

  // Asks Run to stop; Run polls ShouldTerminate.
  void Terminate() { terminate_requested_ = true; }
  bool ShouldTerminate() const { return terminate_requested_; }

  TStatus GetStatus() const { return status_; }
  // Run's result once it has returned (0 before).
  int GetExitCode() const { return exit_code_; }
  HANDLE GetHandle() const { return handle_; }

 protected:
  // The thread body; its result is the exit code.
  virtual int Run() = 0;

 private:
  static DWORD WINAPI Entry(LPVOID self);

  HANDLE handle_ = nullptr;
  std::atomic<TStatus> status_{Created};
  std::atomic<bool> terminate_requested_{false};
  std::atomic<int> exit_code_{0};
  bool free_on_exit_ = false;
  std::mutex start_mutex_;  // Start sets handle_ before a freeing thread reads it
};

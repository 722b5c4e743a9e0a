// TThread: a started thread object that frees itself when its work ends.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/owl/thread.h"

namespace {

// Lives in the test, not in the worker, so the flags can still be read after the worker has been
// deleted. The mutex guards both flags while the thread runs.
struct Signal {
  std::mutex mutex;
  std::condition_variable changed;
  bool ran = false;
  bool freed = false;
};

class Worker : public TThread {
 public:
  explicit Worker(Signal& signal) : signal_(signal) {}
  // Notifies with the mutex held, so the waiting test cannot wake, return and destroy the Signal
  // before notify_all is done.
  ~Worker() override {
    std::lock_guard<std::mutex> lock(signal_.mutex);
    signal_.freed = true;
    signal_.changed.notify_all();
  }

 protected:
  int Run() override {
    std::lock_guard<std::mutex> lock(signal_.mutex);
    signal_.ran = true;
    return 5;
  }

 private:
  Signal& signal_;
};

TEST(Thread, FreeOnExitDeletesTheObjectAfterRun) {
  Signal signal;
  Worker* worker = new Worker(signal);
  // Set before Start. From Start on the object may delete itself at any moment, so the test no
  // longer touches the pointer.
  worker->FreeOnExit();
  ASSERT_NE(worker->Start(), nullptr);
  std::unique_lock<std::mutex> lock(signal.mutex);
  // The predicate also covers a worker that was freed before the wait began.
  ASSERT_TRUE(signal.changed.wait_for(lock, std::chrono::seconds(30), [&] { return signal.freed; }));
  EXPECT_TRUE(signal.ran);
}

TEST(Thread, WithoutFreeOnExitTheOwnerWaitsAndDeletes) {
  Signal signal;
  {
    Worker worker(signal);
    ASSERT_NE(worker.Start(), nullptr);
    EXPECT_EQ(worker.WaitForExit(), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(worker.GetExitCode(), 5);
    EXPECT_EQ(worker.GetStatus(), TThread::Finished);
    EXPECT_FALSE(signal.freed);
  }
  EXPECT_TRUE(signal.freed);
}

}  // namespace

// Kernel handles for processes that the shell layer started: waitable,
// and reaped in the background when closed while still running.
#include <errno.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/handle_table.h"
#include "platform/shell/launch.h"

namespace platform_shell {
namespace {

class ProcessObject : public kernel_internal::Waitable {
 public:
  explicit ProcessObject(pid_t process) : process_(process) {
    // One waiter thread reaps the process and tells every Wait.
    std::thread([state = state_, process] {
      WaitProcess(process);
      std::lock_guard<std::mutex> lock(state->mutex);
      state->ended = true;
      state->condition.notify_all();
    }).detach();
  }

  bool Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (milliseconds == INFINITE) {
      state_->condition.wait(lock, [this] { return state_->ended; });
      return true;
    }
    return state_->condition.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                      [this] { return state_->ended; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;
  };
  pid_t process_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

HANDLE MakeProcessHandle(pid_t process) {
  return kernel_internal::RegisterHandle(std::make_shared<ProcessObject>(process));
}

}  // namespace platform_shell

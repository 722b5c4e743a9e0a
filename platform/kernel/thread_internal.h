// Internal: the signal state shared by threads, processes and events.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/kernel/win_types.h"

namespace kernel_internal {

struct SignalState {
  bool Wait(DWORD milliseconds);
  void Set();
  void Reset();
  bool IsSet();

  std::mutex mutex;
  std::condition_variable condition;
  bool signalled = false;
  bool auto_reset = false;
};

// The wake-up of WaitForMultipleObjects: every SignalState::Set counts up
// `generation` under `mutex` and notifies `condition`.
struct AnySignal {
  std::mutex mutex;
  std::condition_variable condition;
  unsigned long long generation = 0;
};
AnySignal& AnySignalState();

}  // namespace kernel_internal

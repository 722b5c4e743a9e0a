// Threads over pthreads, and waiting.
#include "platform/kernel/thread.h"

#include <errno.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/kernel/error.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/thread_internal.h"

namespace kernel_internal {

// Provides Win32-style threads and waits on pthreads, mutexes and condition variables. The handle
// and the running thread share one object: ThreadMain records the id, waits at the released gate,
// runs the routine, stores the exit code and sets finished. A wait on one thread blocks on its own
// state, while WaitForMultipleObjects sleeps on a process-wide generation counter that
// SignalState::Set advances. Set changes the state first and the counter second, so a sleeper that
// sees the new count looks at the state after its change.
bool SignalState::Wait(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(mutex);
  auto ready = [this] { return signalled; };
  if (milliseconds == INFINITE) {
    condition.wait(lock, ready);
  } else if (!condition.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
    return false;
  }
  // Cleared under the same lock that saw it set, so one Set lets a single waiter through an
  // auto-reset signal. The others woken by notify_all find ready false and sleep on.
  if (auto_reset) signalled = false;
  return true;
}

void SignalState::Set() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    signalled = true;
  }
  condition.notify_all();
  AnySignal& any = AnySignalState();
  {
    std::lock_guard<std::mutex> lock(any.mutex);
    ++any.generation;
  }
  any.condition.notify_all();
}

AnySignal& AnySignalState() {
  static AnySignal* state = new AnySignal;  // never destroyed: threads may outlive main
  return *state;
}

void SignalState::Reset() {
  std::lock_guard<std::mutex> lock(mutex);
  signalled = false;
}

bool SignalState::IsSet() {
  std::lock_guard<std::mutex> lock(mutex);
  return signalled;
}

}  // namespace kernel_internal

namespace {

using kernel_internal::SignalState;

class ThreadObject : public kernel_internal::Waitable {
 public:
  bool Wait(DWORD milliseconds) override { return finished.Wait(milliseconds); }
  bool IsSignalled() override { return finished.IsSet(); }
  // finished.Set advances the shared generation, so WaitForMultipleObjects need not poll for
  // threads.
  bool NotifiesOnSignal() const override { return true; }

  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
  SignalState finished;   // manual reset: set when the routine returns
  SignalState released;   // the start gate of a suspended thread
  std::mutex mutex;
  DWORD exit_code = STILL_ACTIVE;
  // Stays 0 until ThreadMain stores the kernel's thread id; CreateThread watches for that change.
  DWORD id = 0;
  int priority = THREAD_PRIORITY_NORMAL;
  bool suspended = false;
};

// Heap block passed through pthread_create. ThreadMain frees it, or CreateThread does when no
// thread was made.
struct ThreadStart {
  std::shared_ptr<ThreadObject> object;
  std::mutex* id_mutex;
};

void* ThreadMain(void* argument) {
  // The thread holds its own reference, so the object lives until the routine is done even if no
  // handle refers to it any more.
  std::shared_ptr<ThreadObject> self = std::move(static_cast<ThreadStart*>(argument)->object);
  delete static_cast<ThreadStart*>(argument);
  {
    std::lock_guard<std::mutex> lock(self->mutex);
    // Stored ahead of the gate, so that CreateThread can report the id of a thread that is still
    // suspended.
    self->id = static_cast<DWORD>(syscall(SYS_gettid));
  }
  self->released.Wait(INFINITE);
  const DWORD code = self->start(self->parameter);
  {
    std::lock_guard<std::mutex> lock(self->mutex);
    // Has to precede finished.Set, so that a caller whose wait on the thread succeeded reads the
    // final code and not STILL_ACTIVE.
    self->exit_code = code;
  }
  self->finished.Set();
  return nullptr;
}

struct BeginThreadArguments {
  unsigned (*start)(void*);
  void* parameter;
};

DWORD WINAPI BeginThreadTrampoline(LPVOID argument) {
  // Copied and freed before the routine runs, so the block is not held for the life of the thread.
  BeginThreadArguments arguments = *static_cast<BeginThreadArguments*>(argument);
  delete static_cast<BeginThreadArguments*>(argument);
  return arguments.start(arguments.parameter);
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stack_size, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD thread_id) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>();
  object->start = start;
  object->parameter = parameter;
  object->finished.auto_reset = false;
  object->released.auto_reset = false;
  object->suspended = (flags & CREATE_SUSPENDED) != 0;
  // The gate may be opened before the thread exists: being manual reset, it is still open when
  // ThreadMain gets there.
  if (!object->suspended) object->released.Set();

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // The threads are not joined; their end is seen through finished instead.
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  constexpr SIZE_T kMinimumStack = 256 * 1024;
  // Small requests are raised, so 64 KiB becomes 256 KiB, while 0 leaves the pthread default in
  // place.
  if (stack_size) pthread_attr_setstacksize(&attributes, stack_size < kMinimumStack ? kMinimumStack : stack_size);
  auto* start_data = new ThreadStart{object, nullptr};
  pthread_t thread;
  const int result = pthread_create(&thread, &attributes, ThreadMain, start_data);
  pthread_attr_destroy(&attributes);
  if (result != 0) {
    delete start_data;
    // pthread_create returns its error number instead of setting errno, so result is what gets
    // translated.
    SetLastErrorFromErrno(result);
    return nullptr;
  }
  // The id is known once the thread runs; a suspended thread still runs up
  // to its start gate.
  if (thread_id) {
    while (true) {
      {
        std::lock_guard<std::mutex> lock(object->mutex);
        if (object->id) {
          *thread_id = object->id;
          break;
        }
      }
      // The lock is released before yielding, since the new thread needs it to store its id.
      sched_yield();
    }
  }
  return kernel_internal::RegisterHandle(object);
}

uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start)(void*),
                         void* parameter, unsigned flags, unsigned* thread_id) {
  if (!start) {
    errno = EINVAL;
    return 0;
  }
  auto* arguments = new BeginThreadArguments{start, parameter};
  DWORD id = 0;
  // The id is requested even if the caller passed no thread_id, so a successful call returns only
  // after the thread has recorded it.
  HANDLE handle = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stack_size,
                               BeginThreadTrampoline, arguments, flags, &id);
  if (!handle) {
    delete arguments;
    errno = EAGAIN;
    return 0;
  }
  if (thread_id) *thread_id = id;
  return reinterpret_cast<uintptr_t>(handle);
}

DWORD ResumeThread(HANDLE thread) {
  auto object = kernel_internal::LookupHandleAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  std::lock_guard<std::mutex> lock(object->mutex);
  // suspended is a flag, not a count: the first call on a suspended thread opens the gate and
  // returns 1, the previous count, and a later call returns 0.
  if (!object->suspended) return 0;
  object->suspended = false;
  object->released.Set();
  return 1;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code) {
  auto object = kernel_internal::LookupHandleAs<ThreadObject>(thread);
  if (!object || !exit_code) {
    // If the handle is bad and exit_code is null as well, the handle error is the one reported.
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(object->mutex);
  *exit_code = object->exit_code;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto object = kernel_internal::LookupHandleAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(object->mutex);
  // The value is recorded for GetThreadPriority to return; no scheduling call is made here.
  object->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto object = kernel_internal::LookupHandleAs<ThreadObject>(thread);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  std::lock_guard<std::mutex> lock(object->mutex);
  return object->priority;
}

// The same source as the id stored by ThreadMain, so a thread sees the value that CreateThread
// reported for it.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = kernel_internal::LookupHandleAs<kernel_internal::Waitable>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return object->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                             DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<kernel_internal::Waitable>> objects;
  // The handles are all resolved before the first look, so a bad one fails the call without
  // consuming a signal. The shared pointers keep the objects alive during the wait.
  for (DWORD i = 0; i < count; ++i) {
    auto object = kernel_internal::LookupHandleAs<kernel_internal::Waitable>(handles[i]);
    if (!object) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(std::move(object));
  }
  // Sleeps until some signal state is set (or, for processes, a few
  // milliseconds), then looks again. The generation is read before the
  // look, so a signal that comes in between is never missed.
  bool polls = false;
  for (const auto& object : objects) polls = polls || !object->NotifiesOnSignal();
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  kernel_internal::AnySignal& any = kernel_internal::AnySignalState();
  while (true) {
    unsigned long long seen;
    {
      std::lock_guard<std::mutex> lock(any.mutex);
      seen = any.generation;
    }
    if (wait_all) {
      // Signals are taken only once all are there, so a wait that times
      // out leaves auto-reset events set.
      bool all = true;
      for (const auto& object : objects) all = all && object->IsSignalled();
      if (all) {
        for (const auto& object : objects) object->Wait(0);
        return WAIT_OBJECT_0;
      }
    } else {
      for (DWORD i = 0; i < count; ++i) {
        // The lowest signalled index wins, and the zero timeout makes this a test that does not
        // block.
        if (objects[i]->Wait(0)) return WAIT_OBJECT_0 + i;
      }
    }
    const auto now = Clock::now();
    // Checked after the look, so a timeout of 0 still gets one full look at the objects.
    if (milliseconds != INFINITE && now >= deadline) return WAIT_TIMEOUT;
    auto until = milliseconds == INFINITE ? Clock::time_point::max() : deadline;
    // Without a signal, a 12 ms wait on an object that does not notify looks at about 0, 5, 10 and
    // 12 ms.
    if (polls) until = std::min(until, now + std::chrono::milliseconds(5));
    std::unique_lock<std::mutex> lock(any.mutex);
    if (until == Clock::time_point::max()) {
      any.condition.wait(lock, [&] { return any.generation != seen; });
    } else {
      // Returns at once if the generation has moved since seen was read. Waking says only that
      // something was signalled or time ran out, so the loop looks again.
      any.condition.wait_until(lock, until, [&] { return any.generation != seen; });
    }
  }
}

void Sleep(DWORD milliseconds) {
  struct timespec delay;
  delay.tv_sec = milliseconds / 1000;
  // 1500 ms splits into 1 s and 500000000 ns; the remainder keeps tv_nsec below the full second
  // that nanosleep would reject.
  delay.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // On interruption nanosleep writes the time left into delay, so the next call sleeps only the
  // rest and not the full period again.
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

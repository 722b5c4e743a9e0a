// Events and critical sections.
#include <pthread.h>

#include <new>

#include "platform/kernel/error.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/thread_internal.h"

namespace {

// Passes the wait calls to one SignalState, which SetEvent and ResetEvent below reach directly
// through the public member.
class EventObject : public kernel_internal::Waitable {
 public:
  bool Wait(DWORD milliseconds) override { return state.Wait(milliseconds); }
  bool IsSignalled() override { return state.IsSet(); }
  bool NotifiesOnSignal() const override { return true; }
  kernel_internal::SignalState state;
};

// The mutex lives inside the caller's own bytes, and the static_assert stops the build where it
// would not fit. The cast is valid only between InitializeCriticalSection and
// DeleteCriticalSection.
pthread_mutex_t* MutexOf(LPCRITICAL_SECTION section) {
  static_assert(sizeof(pthread_mutex_t) <= sizeof(section->opaque));
  return reinterpret_cast<pthread_mutex_t*>(section->opaque);
}

}  // namespace

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manual_reset, BOOL initial_state, LPCSTR) {
  auto event = std::make_shared<EventObject>();
  // The state is filled in before the handle is registered, so no thread can find a half-prepared
  // event. The name is ignored: two calls with one name give two separate events.
  event->state.auto_reset = !manual_reset;
  event->state.signalled = initial_state != FALSE;
  return kernel_internal::RegisterHandle(event);
}

BOOL SetEvent(HANDLE handle) {
  auto event = kernel_internal::LookupHandleAs<EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->state.Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  auto event = kernel_internal::LookupHandleAs<EventObject>(handle);
  if (!event) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  event->state.Reset();
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // A thread may enter a section it already holds, so the mutex must be recursive; each enter then
  // needs its own leave.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  // Builds the mutex in place, so the section must not be copied or moved afterwards.
  pthread_mutex_init(new (section->opaque) pthread_mutex_t, &attributes);
  pthread_mutexattr_destroy(&attributes);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_lock(MutexOf(section)); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  return pthread_mutex_trylock(MutexOf(section)) == 0;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_unlock(MutexOf(section)); }

// The section must be free by now: POSIX leaves destroying a locked mutex undefined.
void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(MutexOf(section)); }

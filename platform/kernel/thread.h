// Threads, waiting, critical sections, events, the Interlocked functions
// and Sleep.
//
// Thread and event handles are kernel handles (CloseHandle). Threads are
// POSIX threads; closing a thread's handle does not stop the thread.
#pragma once

#include "platform/kernel/win_types.h"

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);

#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF
#define STILL_ACTIVE 0x00000103L
#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define MAXIMUM_WAIT_OBJECTS 64

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// --- Threads ---

// Starts `start(parameter)` on a new thread (CREATE_SUSPENDED: held until
// ResumeThread). A requested stack below 256 KiB gets 256 KiB, since the
// sizes written for 32-bit Windows are too small here. Returns the thread's
// handle and its id in *thread_id, or null with the error set.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD thread_id);

// The C run-time form: the same thread, its handle as an integer (0 on
// failure, with errno set as well).
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned (*start)(void*),
                         void* parameter, unsigned flags, unsigned* thread_id);

// Releases a thread started with CREATE_SUSPENDED. Returns the previous
// suspend count (1 or 0), or (DWORD)-1 for a bad handle.
DWORD ResumeThread(HANDLE thread);

// The exit code of a thread, STILL_ACTIVE while it runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exit_code);

// Thread priorities are kept and reported but do not change scheduling.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// The calling thread's system id.
DWORD GetCurrentThreadId();

// --- Waiting ---

// Waits for a thread to end, a process to end or an event to be set.
// Returns WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE. Timeouts run on the real clock, not the test clock.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Waits for one (wait_all FALSE: returns WAIT_OBJECT_0 + the lowest index
// that is signalled, consuming only its auto-reset signal) or all of up to
// MAXIMUM_WAIT_OBJECTS handles (wait_all TRUE: the signals are consumed
// only once every object is signalled; a timeout consumes none). Sleeps
// until an event is set or a thread ends; a child process is checked every
// few milliseconds. WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_PARAMETER (no handles, too many) or ERROR_INVALID_HANDLE.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                             DWORD milliseconds);

// Suspends the calling thread for `milliseconds` (real time).
void Sleep(DWORD milliseconds);

// --- Events ---

// A manual-reset or auto-reset event, initially set or not. Names are
// ignored (no event is shared between processes). Null on failure.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manual_reset, BOOL initial_state,
                    LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// --- Critical sections (recursive mutexes) ---

typedef struct _CRITICAL_SECTION {
  alignas(8) unsigned char opaque[64];
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// --- Interlocked (sequentially consistent atomics) ---

// Return the new value.
inline LONG InterlockedIncrement(LONG volatile* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}
// Return the old value.
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange,
                                               PVOID comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return comparand;
}

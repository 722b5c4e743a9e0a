// Threads, waiting, events, critical sections, Interlocked.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// Checks threads, waits, events and locks by starting small thread functions and comparing wait
// results, exit codes and counters. A thread function gets its data through its pointer parameter
// or a global handle and reports back through its return value, which the test reads as the exit
// code once a wait has seen the thread end. Zero or short timeouts prove that an object is not
// signalled, and INFINITE is used where the signal is bound to come. Data shared with a thread
// must stay alive until that wait returns.
DWORD WINAPI ReturnParameter(LPVOID parameter) {
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

TEST(Threads, ExitCodeAndWait) {
  DWORD id = 0;
  // The number 42 travels in the pointer itself and is never dereferenced.
  HANDLE thread = CreateThread(nullptr, 4096, ReturnParameter, reinterpret_cast<LPVOID>(42), 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
  // A closed handle must be recognised as invalid by later calls, here a second close and a wait.
  EXPECT_FALSE(CloseHandle(thread));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
}

// Set before the thread is created and closed only after it has ended, so the thread can read it
// without a lock.
HANDLE g_gate = nullptr;

// Returns 7 only if the event ended the wait, so the exit code tells this apart from a failed
// wait.
DWORD WINAPI WaitForGate(LPVOID) { return WaitForSingleObject(g_gate, INFINITE) == WAIT_OBJECT_0 ? 7 : 1; }

TEST(Threads, SuspendedThreadAndEventGate) {
  g_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, WaitForGate, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  // This wait times out because the thread has not started yet. The one after ResumeThread times
  // out because the gate is still closed.
  EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  // ResumeThread returns the suspend count from before the call: 1 means that the thread runs now.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(g_gate);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  // A manual-reset event stays set.
  EXPECT_EQ(WaitForSingleObject(g_gate, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ResetEvent(g_gate);
  EXPECT_EQ(WaitForSingleObject(g_gate, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(thread);
  CloseHandle(g_gate);
}

TEST(Events, AutoResetReleasesOneWait) {
  // Auto-reset and set at creation: the first wait succeeds and clears it, so the second times
  // out.
  HANDLE event = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE both[2] = {event, CreateEventA(nullptr, TRUE, TRUE, nullptr)};
  // The first event is clear and the second set, so the result is WAIT_OBJECT_0 plus index 1. A
  // wait for all still times out until the first is set again.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(event);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(both[0]);
  CloseHandle(both[1]);
}

TEST(Events, WaitForAllTakesNoSignalUntilEveryObjectIsSet) {
  HANDLE events[2] = {CreateEventA(nullptr, FALSE, TRUE, nullptr),
                      CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 5), static_cast<DWORD>(WAIT_TIMEOUT));
  // The timed-out waits left the first auto-reset event set.
  EXPECT_EQ(WaitForSingleObject(events[0], 0), static_cast<DWORD>(WAIT_OBJECT_0));
  SetEvent(events[0]);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  // The successful wait for all has used up both auto-reset signals.
  EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // One bad handle fails the whole wait, and so does a count of zero.
  HANDLE bad[2] = {events[0], nullptr};
  EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED);
  CloseHandle(events[0]);
  CloseHandle(events[1]);
}

// The handles are only borrowed; the test closes them after the thread has ended.
struct Relay {
  HANDLE go;
  HANDLE target;
};

DWORD WINAPI SetTargetWhenGo(LPVOID parameter) {
  auto* relay = static_cast<Relay*>(parameter);
  WaitForSingleObject(relay->go, INFINITE);
  SetEvent(relay->target);
  return 3;
}

TEST(Events, WaitForMultipleWakesForAnEventSetByAnotherThread) {
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE events[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, FALSE, FALSE, nullptr),
                      CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  Relay relay{go, events[1]};
  HANDLE thread = CreateThread(nullptr, 0, SetTargetWhenGo, &relay, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  SetEvent(go);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  // The auto-reset signal went to this wait.
  EXPECT_EQ(WaitForSingleObject(events[1], 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // A thread's end wakes a wait for all, together with a set event.
  SetEvent(events[2]);
  HANDLE thread_and_event[2] = {thread, events[2]};
  // A wait for all that succeeds returns WAIT_OBJECT_0, whichever object was signalled last.
  EXPECT_EQ(WaitForMultipleObjects(2, thread_and_event, TRUE, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(thread);
  CloseHandle(go);
  for (HANDLE event : events) CloseHandle(event);
}

// `plain` may be touched only inside the section, while `counter` relies on Interlocked calls
// alone. The section must be initialised before the first thread starts and deleted after the last
// one has ended.
struct Shared {
  CRITICAL_SECTION section;
  long plain = 0;
  LONG counter = 0;
};

unsigned Work(void* argument) {
  auto* shared = static_cast<Shared*>(argument);
  for (int i = 0; i < 10000; ++i) {
    EnterCriticalSection(&shared->section);
    // The owner may enter again without blocking itself, but each entry needs its own leave. With
    // one missing, the other threads would wait forever.
    EnterCriticalSection(&shared->section);  // recursive
    ++shared->plain;
    LeaveCriticalSection(&shared->section);
    LeaveCriticalSection(&shared->section);
    // Done outside the section on purpose of the check: only the atomic increment protects this
    // counter.
    InterlockedIncrement(&shared->counter);
  }
  return 0;
}

TEST(Sync, CriticalSectionAndInterlockedUnderEightThreads) {
  Shared shared;
  InitializeCriticalSection(&shared.section);
  std::vector<HANDLE> threads;
  for (int i = 0; i < 8; ++i) {
    unsigned id = 0;
    threads.push_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Work, &shared, 0, &id)));
    ASSERT_NE(threads.back(), nullptr);
  }
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  // 8 threads times 10000 rounds; a lost update would make either total smaller.
  EXPECT_EQ(shared.plain, 80000);
  EXPECT_EQ(shared.counter, 80000);
  DeleteCriticalSection(&shared.section);

  LONG value = 5;
  // The new value is stored only if the old one equals the last argument: 5 is not 4, so nothing
  // changes. The old value is returned in both cases.
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 5);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 5), 5);
  EXPECT_EQ(value, 9);
  EXPECT_EQ(InterlockedExchange(&value, 1), 9);
  // InterlockedExchangeAdd returns the value before the addition, 1, and leaves 4.
  // InterlockedDecrement returns the value after it, 3.
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 1);
  EXPECT_EQ(InterlockedDecrement(&value), 3);
}

}  // namespace

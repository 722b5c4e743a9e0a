// The multimedia timer: its clock, device range, counted periods, and the
// events' lifecycle (a kill waits for a running callback).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/mmsystem.h"

namespace {

// Exercises the timer functions from two sides: plain calls probed at their limits, and live
// periodic events whose callbacks cooperate with the test. Each live callback gets its shared
// object through the event's user value. In the blocking case the callback parks inside a Gate, a
// second thread tries to kill the event, and the test then opens the gate. In the other case the
// callback kills its own event and reports through a promise.
TEST(Winmm, ClockFollowsTheTestClock) {
  // SYSTEMTIME puts the weekday before the day, so this is Sunday, 27 December 2026, 03:00. The
  // tick count is set separately to 5000, and advancing by 250 gives 5250.
  SYSTEMTIME t{2026, 12, 0, 27, 3, 0, 0, 0};
  SetTestClock(t, TestClockMode::Frozen, 5000);
  EXPECT_EQ(timeGetTime(), 5000u);
  AdvanceTestClock(250);
  EXPECT_EQ(timeGetTime(), 5250u);
  ClearTestClock();
}

TEST(Winmm, DeviceRangeAndCountedPeriods) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(caps.wPeriodMax, 1000000u);
  // TIMECAPS holds two UINTs, 8 bytes, so a size of 4 cannot take the answer.
  EXPECT_EQ(timeGetDevCaps(&caps, 4), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), static_cast<MMRESULT>(TIMERR_NOCANDO));

  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(1000001), static_cast<MMRESULT>(TIMERR_NOCANDO));
  // No request for 7 is open yet, so there is nothing to end. The two begins below raise the count
  // to 2, two ends bring it to 0, and a third end is refused again.
  EXPECT_EQ(timeEndPeriod(7), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(7), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeBeginPeriod(7), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(OpenTimerPeriodRequests(7), 2);
  EXPECT_EQ(timeEndPeriod(7), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(7), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(7), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(OpenTimerPeriodRequests(7), 0);
}

TEST(Winmm, BadEventsAreRefused) {
  auto callback = [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {};
  // Delays of 0 and 1000001 lie one step outside the range 1 to 1000000; refusal shows as event id
  // 0.
  EXPECT_EQ(timeSetEvent(0, 1, callback, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(1000001, 1, callback, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(5, 1, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(123456), static_cast<MMRESULT>(TIMERR_NOCANDO));
}

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  bool inside = false;
  bool open = false;
  UINT id = 0;
  bool killFromInside = false;
};

void CALLBACK Blocking(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  Gate* gate = reinterpret_cast<Gate*>(user);
  std::unique_lock<std::mutex> lock(gate->mutex);
  // The test holds the mutex while it creates the event and stores the id, so even a first tick
  // that comes at once compares against the finished value.
  EXPECT_EQ(id, gate->id);
  ++gate->calls;
  gate->inside = true;
  gate->changed.notify_all();
  // Waiting releases the mutex while the callback itself stays unfinished, which lets the test see
  // inside and later set open.
  gate->changed.wait(lock, [&] { return gate->open; });
  gate->inside = false;
}

TEST(Winmm, KillReturnsOnlyWhenNoCallbackRuns) {
  Gate gate;
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.id = timeSetEvent(1, 1, &Blocking, reinterpret_cast<DWORD_PTR>(&gate), TIME_PERIODIC);
    ASSERT_NE(gate.id, 0u);
  }
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(30), [&] { return gate.inside; }));
  }
  // The async policy forces a real second thread; a deferred call would only run at get() and
  // never block beside the callback.
  auto killed = std::async(std::launch::async, [&] { return timeKillEvent(gate.id); });
  // The gate is still closed, so a kill that returned early would make the future ready here.
  EXPECT_EQ(killed.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  {
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = true;
  }
  gate.changed.notify_all();
  EXPECT_EQ(killed.get(), static_cast<MMRESULT>(TIMERR_NOERROR));
  std::lock_guard<std::mutex> lock(gate.mutex);
  EXPECT_FALSE(gate.inside);
  const int calls = gate.calls;
  // The event is already gone, so a second kill finds nothing and the call count stays put.
  EXPECT_EQ(timeKillEvent(gate.id), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(gate.calls, calls);
}

std::atomic<int> g_self_kills{0};

void CALLBACK KillsItself(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // A kill that waited for its own callback would hang here for good. Killing before set_value
  // also matters because a promise throws when it is set twice, which a second tick would do.
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(TIMERR_NOERROR));
  ++g_self_kills;
  reinterpret_cast<std::promise<void>*>(user)->set_value();
}

TEST(Winmm, AnEventMayKillItselfFromItsCallback) {
  std::promise<void> done;
  ASSERT_NE(timeSetEvent(1, 1, &KillsItself, reinterpret_cast<DWORD_PTR>(&done), TIME_PERIODIC), 0u);
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(g_self_kills, 1);
}

}  // namespace

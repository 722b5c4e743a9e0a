// The timer service: the message manager under the kernel's test clock, the
// timer's period bookkeeping and window, and one pass driven by a real tick.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "vorlan/dormant/system/system_timer.h"

namespace {

// Deliveries are recorded here in order for all receivers. Tests outside the fixture must clear it
// themselves.
std::vector<std::string> g_log;

class Receiver : public TTimersFriend {
 public:
  // The result decides what happens to a delivered message: 0 keeps it for later passes, 1 removes
  // it, and -1 empties the manager.
  explicit Receiver(std::string name, int32_t result = 1, bool removeOnDestroy = true)
      : TTimersFriend(removeOnDestroy), Name(std::move(name)), Result(result) {}
  int32_t HandleTimerMsg(TSysTimeManager* manager, const TSysTimeManagerMsg& message) override {
    // Logging comes first, so a delivery is recorded even when the callback removes messages. A
    // callback's return value takes the place of Result.
    g_log.push_back(Name + ":" + std::to_string(message.Id));
    if (OnMessage) return OnMessage(manager, message);
    return Result;
  }
  std::string Name;
  int32_t Result;
  std::function<int32_t(TSysTimeManager*, const TSysTimeManagerMsg&)> OnMessage;
};

// Callers keep the returned message in a variable because Add writes the time stamp back into it.
TSysTimeManagerMsg Message(TTimersFriend* owner, int32_t id, int32_t delay, int32_t lifeTime, int8_t priority = 0) {
  TSysTimeManagerMsg m;
  m.Owner = owner;
  m.Id = id;
  m.Delay = delay;
  m.LifeTime = lifeTime;
  m.Priority = priority;
  return m;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEMTIME t{2026, 12, 0, 27, 3, 0, 0, 0};
    // The counter starts 256 ms before its wrap, so elapsed times must come from wrapping
    // subtraction and not from comparing absolute stamps.
    SetTestClock(t, TestClockMode::Frozen, 0xFFFFFF00u);  // wraps within the test
    g_log.clear();
  }
  // Later tests wait for real ticks, which a frozen clock left behind could disturb.
  void TearDown() override { ClearTestClock(); }
  // As a fixture member the manager outlives the receivers local to a test, so their destructors
  // can still reach it.
  TSysTimeManager manager;
};

TEST_F(ManagerTest, DelayAndLifetime) {
  Receiver keep("keep", 0);
  auto zero = Message(&keep, 1, 0, 0);
  auto second = Message(&keep, 2, 0, 1000);
  auto later = Message(&keep, 3, 100, 1100);
  manager.Add(zero);
  manager.Add(second);
  manager.Add(later);
  EXPECT_EQ(zero.TimeStamp, static_cast<int32_t>(0xFFFFFF00u));
  EXPECT_EQ(keep.Manager, &manager);

  manager.Process();  // lifetime 0: dropped undelivered; delay 100 not due
  EXPECT_EQ(g_log, (std::vector<std::string>{"keep:2"}));
  EXPECT_EQ(manager.GetCount(), 2);
  AdvanceTestClock(100);  // across the wrap of the millisecond counter
  manager.Process();
  EXPECT_EQ(g_log, (std::vector<std::string>{"keep:2", "keep:2", "keep:3"}));
  // At 999 ms message 2 is one short of its lifetime, so both messages are delivered again and the
  // log grows from 3 to 5.
  AdvanceTestClock(899);
  manager.Process();
  EXPECT_EQ(g_log.size(), 5u);
  // Message 3 is delivered again just 1 ms after the last pass: its delay of 100 counts once from
  // the stamp and does not restart with each delivery.
  AdvanceTestClock(1);  // 1000 ms: message 2 has lived its time
  manager.Process();
  EXPECT_EQ(g_log.size(), 6u);
  EXPECT_EQ(g_log.back(), "keep:3");
  EXPECT_EQ(manager.GetCount(), 1);
  // At 1100 ms elapsed time equals message 3's lifetime, which is already enough to drop it.
  AdvanceTestClock(100);
  manager.Process();
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(ManagerTest, PriorityThenStampThenArrival) {
  Receiver r("r");
  auto a = Message(&r, 1, 0, 1000);
  manager.Add(a);
  AdvanceTestClock(5);
  auto b = Message(&r, 2, 0, 1000);
  auto c = Message(&r, 3, 0, 1000, -1);
  auto d = Message(&r, 4, 0, 1000);
  manager.Add(b);
  manager.Add(c);
  manager.Add(d);
  AdvanceTestClock(5);
  auto e = Message(&r, 5, 0, 1000, 1);
  auto f = Message(&r, 6, 0, 1000, 0);
  manager.Add(e);
  manager.Add(f);
  manager.Process();
  // The lowest priority number goes first, so 3 (-1) leads and 5 (1) is last. Among the zeros, 1
  // has the oldest stamp, 2 and 4 share the next one and keep arrival order, and 6 is the newest.
  EXPECT_EQ(g_log, (std::vector<std::string>{"r:3", "r:1", "r:2", "r:4", "r:6", "r:5"}));
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(ManagerTest, MinusOneEmptiesEverything) {
  Receiver stop("stop", -1);
  Receiver other("other");
  // Priority -1 puts this message ahead of the other one, so the pass is emptied before "other"
  // gets its turn.
  auto first = Message(&stop, 1, 0, 1000, -1);
  auto second = Message(&other, 2, 0, 1000);
  manager.Add(first);
  manager.Add(second);
  stop.OnMessage = [&](TSysTimeManager* m, const TSysTimeManagerMsg&) {
    // Queued before -1 is returned, this message shows that the deferred list is emptied along
    // with the main one.
    auto deferred = Message(&other, 9, 0, 1000);
    m->AddDeferred(deferred);
    return -1;
  };
  manager.Process();
  EXPECT_EQ(g_log, (std::vector<std::string>{"stop:1"}));
  EXPECT_EQ(manager.GetCount(), 0);
  EXPECT_EQ(manager.GetDeferredCount(), 0);
  // The manager takes part again.
  auto again = Message(&other, 3, 0, 1000);
  manager.Add(again);
  manager.Process();
  EXPECT_EQ(g_log.back(), "other:3");
}

TEST_F(ManagerTest, ReceiversRemoveAndAddDuringAPass) {
  // Result 0 keeps delivered messages, so the counts below change only through the explicit adds
  // and removals.
  Receiver a("a", 0), b("b", 0), c("c", 0);
  auto m1 = Message(&a, 1, 0, 1000);
  auto m2 = Message(&b, 2, 0, 1000);
  auto m3 = Message(&c, 3, 0, 1000);
  auto m4 = Message(&b, 4, 0, 1000);
  auto m5 = Message(&c, 5, 0, 1000);
  for (auto* m : {&m1, &m2, &m3, &m4, &m5}) manager.Add(*m);
  int left = -1;
  a.OnMessage = [&](TSysTimeManager* m, const TSysTimeManagerMsg&) {
    // The removal calls return how many messages remain, not how many went: 5 - 2 = 3.
    left = m->RemoveByOwner(&b);  // two messages later in this pass
    auto deferred = Message(&a, 6, 0, 1000);
    m->AddDeferred(deferred);
    auto direct = Message(&a, 7, 0, 1000);
    m->Add(direct);  // waits for the next pass
    return 0;
  };
  c.OnMessage = [&](TSysTimeManager* m, const TSysTimeManagerMsg& message) {
    // Removing message 3 shifts those behind it, and the walk must still reach message 5 without
    // skipping it.
    m->RemoveById(message.Id);  // removes itself and keeps the walk going
    return 0;
  };
  manager.Process();
  EXPECT_EQ(left, 3);  // m1, m3, m5
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:1", "c:3", "c:5"}));
  EXPECT_EQ(manager.GetCount(), 3);  // m1, m7, m6
  g_log.clear();
  a.OnMessage = nullptr;
  manager.Process();
  // Message 7 comes before 6 although it was added second. A deferred message joins the list after
  // the pass, so with equal priority and stamp it arrives later.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:1", "a:7", "a:6"}));
}

TEST_F(ManagerTest, MessagesWithoutOwnerAreDroppedUndelivered) {
  Receiver r("r", 0);
  auto orphan = Message(nullptr, 1, 0, 1000);
  auto owned = Message(&r, 2, 0, 1000);
  manager.Add(orphan);
  manager.Add(owned);
  manager.Process();
  EXPECT_EQ(g_log, (std::vector<std::string>{"r:2"}));
  EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(ManagerTest, RemoveOnDestroyAndTheSelectors) {
  Receiver stays("stays", 0);
  {
    // Its two messages lie on either side of the one owned by `stays`, so the destructor must
    // remove both and leave the middle one alone.
    Receiver goes("goes", 0);
    auto m1 = Message(&goes, 1, 0, 1000);
    auto m2 = Message(&stays, 2, 0, 1000);
    // -1 keeps this message clear of the key removals below, which look for 0, 101 and 202.
    m2.Key1 = m2.Key2 = m2.Key3 = -1;
    auto m3 = Message(&goes, 3, 0, 1000);
    manager.Add(m1);
    manager.Add(m2);
    manager.Add(m3);
  }
  ASSERT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(manager.GetAt(0).Id, 2);

  {
    // With false the message outlives its owner. It has to be removed by id before another pass,
    // which would otherwise call a destroyed receiver.
    Receiver kept("kept", 0, false);
    auto m = Message(&kept, 4, 0, 1000);
    manager.Add(m);
  }
  EXPECT_EQ(manager.GetCount(), 2);
  EXPECT_EQ(manager.RemoveById(4), 1);

  // Ids alternate between 10 and 11. The key removals then take out i = 0, 1 and 2 in turn,
  // leaving message 2 and i = 3, 4 and 5.
  for (int i = 0; i < 6; ++i) {
    auto m = Message(&stays, 10 + i % 2, 0, 1000);
    m.Key1 = i, m.Key2 = 100 + i, m.Key3 = 200 + i;
    manager.Add(m);
  }
  EXPECT_EQ(manager.RemoveByKey1(0), 6);
  EXPECT_EQ(manager.RemoveByKey2(101), 5);
  EXPECT_EQ(manager.RemoveByKey3(202), 4);
  // A negative position starts the search at the front. After a hit it holds the index behind the
  // match, so passing it back continues the search.
  int position = -5;
  TSysTimeManagerMsg found;
  ASSERT_TRUE(manager.FindNextById(11, position, found));
  EXPECT_EQ(found.Key1, 3);
  EXPECT_EQ(position, 2);  // index 1 (behind message 2) + 1
  ASSERT_TRUE(manager.FindNextById(11, position, found));
  EXPECT_EQ(found.Key1, 5);
  EXPECT_EQ(position, 4);
  EXPECT_FALSE(manager.FindNextById(11, position, found));
  // Only i = 4 has id 10, so one message is left.
  EXPECT_EQ(manager.RemoveAllButId(10), 1);
  manager.Clear();
  EXPECT_EQ(manager.GetCount(), 0);
}

TEST(SystemTimer, PeriodIsHeldFromConstructionUntilStopOrDestruction) {
  // The later checks compare absolute counts, so no request may be open at the start.
  ASSERT_EQ(OpenTimerPeriodRequests(1), 0);
  {
    // True hands the manager to the timer, which is why this test never deletes it. With false it
    // stays with the caller.
    TSystemTimer timer(10, new TSysTimeManager, true);
    EXPECT_TRUE(timer.IsValid());
    EXPECT_EQ(timer.GetPeriod(), 1u);  // the device's minimum
    EXPECT_EQ(OpenTimerPeriodRequests(1), 1);
    EXPECT_EQ(timer.GetManager()->GetTimer(), &timer);
    timer.Stop();  // kills no event and still ends the period
    EXPECT_EQ(OpenTimerPeriodRequests(1), 0);
    // A second Stop must not end the period again, or begin and end requests would no longer
    // balance.
    timer.Stop();
    EXPECT_EQ(OpenTimerPeriodRequests(1), 0);
  }
  {
    TSystemTimer timer(10, new TSysTimeManager, true);
    // No Stop follows, so the destructor alone has to end the period of a running timer.
    ASSERT_TRUE(timer.Start());
    EXPECT_NE(timer.GetTimerId(), 0u);
  }
  EXPECT_EQ(OpenTimerPeriodRequests(1), 0);
  {
    TSysTimeManager manager;
    { TSystemTimer timer(10, &manager, false); }
    EXPECT_EQ(OpenTimerPeriodRequests(1), 0);
    // The manager outlives its timer here, so the timer must clear the back pointer on its way
    // out.
    EXPECT_EQ(manager.GetTimer(), nullptr);
  }
  {
    auto* manager = new TSysTimeManager;
    TSystemTimer timer(10, manager, false);
    delete manager;  // before its timer: a tick then runs no pass
    EXPECT_EQ(timer.GetManager(), nullptr);
    // Sending to a window of the same thread runs its handler before the call returns, so the tick
    // meets the null manager right here.
    SendMessageA(timer.GetWindow()->GetHandle(), WM_USER + 1, 0, 0);
  }
}

TEST(SystemTimer, HiddenWindowAndOnlyItsOwnTicksAreDropped) {
  // Held by pointer so that it can be destroyed while the second timer is still alive.
  auto first = std::make_unique<TSystemTimer>(10, new TSysTimeManager, true);
  TSystemTimer second(10, new TSysTimeManager, true);
  HWND one = first->GetWindow()->GetHandle();
  HWND two = second.GetWindow()->GetHandle();
  ASSERT_TRUE(IsWindow(one));
  char title[64];
  GetWindowTextA(one, title, sizeof title);
  EXPECT_STREQ(title, "TSystemTimerWindow");
  EXPECT_FALSE(IsWindowVisible(one));
  EXPECT_TRUE(GetWindowLongPtrA(one, GWL_STYLE) & WS_POPUP);
  EXPECT_EQ(GetParent(one), nullptr);

  // Both ticks wait in the same thread's queue, so clearing by message number alone would also
  // take the second timer's tick.
  ASSERT_TRUE(PostMessageA(one, WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageA(two, WM_USER + 1, 0, 0));
  first.reset();
  EXPECT_FALSE(IsWindow(one));
  MSG message;
  EXPECT_FALSE(PeekMessageA(&message, one, WM_USER + 1, WM_USER + 1, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessageA(&message, two, WM_USER + 1, WM_USER + 1, PM_REMOVE));
}

TEST(SystemTimer, ARealTickRunsOnePassOnTheWindowsThread) {
  g_log.clear();
  TSystemTimer timer(5, new TSysTimeManager, true);
  // Declared after the timer and so destroyed before it, while the manager is still there to be
  // told.
  Receiver r("r");
  const DWORD thread = GetCurrentThreadId();
  DWORD deliveredOn = 0;
  bool busyDuringPass = false;
  r.OnMessage = [&](TSysTimeManager*, const TSysTimeManagerMsg&) {
    deliveredOn = GetCurrentThreadId();
    busyDuringPass = timer.IsBusy();
    return 1;
  };
  // The largest lifetime, about 24.8 days in milliseconds, rules out expiry before a slow first
  // tick.
  auto m = Message(&r, 1, 0, 0x7FFFFFFF);
  timer.GetManager()->Add(m);
  ASSERT_TRUE(timer.Start());
  // The wait ends with the first delivery, and 20000 ms is just the limit for a busy machine.
  EXPECT_TRUE(PumpMessagesUntil([&] { return !g_log.empty(); }, 20000));
  timer.Stop();
  // Returning 1 removes the message, so further ticks before Stop add nothing to the log.
  EXPECT_EQ(g_log, (std::vector<std::string>{"r:1"}));
  EXPECT_EQ(deliveredOn, thread);
  EXPECT_TRUE(busyDuringPass);
  EXPECT_FALSE(timer.IsBusy());
  EXPECT_EQ(timer.GetManager()->GetCount(), 0);
}

}  // namespace

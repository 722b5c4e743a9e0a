// One pass of the timed-message manager over 10,000 queued messages, which
// must stay well inside a tick (bound: 2 ms a pass): every message due and
// kept by its receiver, half of them not yet due, and a pass driven by a
// tick message through the timer's window.
#include <benchmark/benchmark.h>

#include "platform/kernel/kernel.h"
#include "platform/user/user.h"
#include "vorlan/dormant/system/system_timer.h"

namespace {

constexpr int kMessages = 10000;

class KeepAll : public TTimersFriend {
 public:
  explicit KeepAll(bool removeOnDestroy = true) : TTimersFriend(removeOnDestroy) {}
  int32_t HandleTimerMsg(TSysTimeManager*, const TSysTimeManagerMsg& message) override {
    sum += message.UserValue1;
    return 0;
  }
  int64_t sum = 0;
};

void Fill(TSysTimeManager& manager, KeepAll& receiver, bool halfLater) {
  for (int i = 0; i < kMessages; ++i) {
    TSysTimeManagerMsg m;
    m.Owner = &receiver;
    m.Priority = static_cast<int8_t>(i % 7 - 3);
    m.Delay = halfLater && i % 2 ? 0x40000000 : 0;
    m.LifeTime = 0x7FFFFFFF;
    m.Id = i;
    m.UserValue1 = i;
    manager.Add(m);
  }
}

void Report(benchmark::State& state, const KeepAll& receiver) {
  benchmark::DoNotOptimize(receiver.sum);
  state.counters["messages"] = kMessages;
  state.counters["bound_ms"] = 2;
}

void BM_PassAllDue(benchmark::State& state) {
  TSysTimeManager manager;
  KeepAll receiver;
  Fill(manager, receiver, false);
  for (auto _ : state) manager.Process();
  Report(state, receiver);
}
BENCHMARK(BM_PassAllDue)->Unit(benchmark::kMicrosecond);

void BM_PassHalfDue(benchmark::State& state) {
  TSysTimeManager manager;
  KeepAll receiver;
  Fill(manager, receiver, true);
  for (auto _ : state) manager.Process();
  Report(state, receiver);
}
BENCHMARK(BM_PassHalfDue)->Unit(benchmark::kMicrosecond);

void BM_PassThroughTheTimerWindow(benchmark::State& state) {
  InitUserLayer(nullptr, nullptr);
  auto* manager = new TSysTimeManager;
  TSystemTimer timer(10, manager, true);
  KeepAll receiver(false);
  Fill(*manager, receiver, false);
  HWND window = timer.GetWindow()->GetHandle();
  for (auto _ : state) SendMessageA(window, WM_USER + 1, 0, 0);
  Report(state, receiver);
  manager->Clear();
}
BENCHMARK(BM_PassThroughTheTimerWindow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

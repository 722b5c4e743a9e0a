// The multimedia timer over std::thread and the kernel's tick count.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/kernel_time.h"
#include "platform/kernel/mmsystem.h"

namespace {

// Runs each timer on a thread of its own, which sleeps until a deadline, calls back and, for a
// periodic timer, goes on to the next deadline. A shared table maps ids to timers and counts the
// open period requests; its mutex guards both maps and the id counter. timeSetEvent enters a timer
// and starts its thread, and timeKillEvent removes it, signals stop and waits for the thread.
constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;

// The mutex guards only `stop`. The id, delay and callback fields are set before the thread starts
// and not changed afterwards, so RunEvent reads them without a lock.
struct TimerEvent {
  UINT id = 0;
  UINT delay = 0;
  bool periodic = false;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

struct TimerTable {
  std::mutex mutex;
  std::map<UINT, std::shared_ptr<TimerEvent>> events;
  std::map<UINT, int> periods;
  UINT next_id = 1;
};

TimerTable& Table() {
  static TimerTable* table = new TimerTable;  // threads may outlive static destruction
  return *table;
}

// Holds its own reference, so the event outlives its removal from the table.
void RunEvent(std::shared_ptr<TimerEvent> event) {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now() + std::chrono::milliseconds(event->delay);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(event->mutex);
      // True means stop was set, which ends the thread; false means the deadline passed.
      if (event->wake.wait_until(lock, next, [&] { return event->stop; })) return;
    }
    // Called with no lock held, so the callback may itself call timeKillEvent.
    event->callback(event->id, 0, event->user, 0, 0);
    if (!event->periodic) return;
    next += std::chrono::milliseconds(event->delay);
    const auto now = Clock::now();
    // With a delay of 10, a tick due at 100 whose callback ends at 135 would be due again at 110;
    // it is moved to 145 instead of firing in a burst.
    if (next < now) next = now + std::chrono::milliseconds(event->delay);  // skip missed ticks
  }
}

}  // namespace

DWORD timeGetTime() { return GetTickCount(); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = kPeriodMin;
  caps->wPeriodMax = kPeriodMax;
  return TIMERR_NOERROR;
}

// Only counts the request; the timer threads do not consult it.
MMRESULT timeBeginPeriod(UINT period) {
  if (period < kPeriodMin || period > kPeriodMax) return TIMERR_NOCANDO;
  TimerTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  ++table.periods[period];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  TimerTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.periods.find(period);
  if (it == table.periods.end()) return TIMERR_NOCANDO;
  // Dropping the entry at zero makes an unmatched further call return TIMERR_NOCANDO.
  if (--it->second == 0) table.periods.erase(it);
  return TIMERR_NOERROR;
}

int OpenTimerPeriodRequests(UINT period) {
  TimerTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.periods.find(period);
  return it == table.periods.end() ? 0 : it->second;
}

UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (!callback || delay < kPeriodMin || delay > kPeriodMax) return 0;
  auto event = std::make_shared<TimerEvent>();
  event->delay = delay;
  event->periodic = (flags & TIME_PERIODIC) != 0;
  event->callback = callback;
  event->user = user;
  TimerTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  // Skips 0, which means failure to the caller, and ids still in use after the counter wraps.
  do {
    event->id = table.next_id++;
  } while (event->id == 0 || table.events.count(event->id));
  table.events[event->id] = event;
  // Started under the table's lock, so timeKillEvent finds the thread set.
  event->thread = std::thread(RunEvent, event);
  return event->id;
}

MMRESULT timeKillEvent(UINT timerId) {
  std::shared_ptr<TimerEvent> event;
  {
    // The table lock ends before the join below, or a callback waiting for it in timeSetEvent
    // would deadlock with this call.
    TimerTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.events.find(timerId);
    if (it == table.events.end()) return TIMERR_NOCANDO;
    event = it->second;
    table.events.erase(it);
  }
  {
    // Setting stop under the mutex keeps the wake-up from falling between the thread's check and
    // its sleep.
    std::lock_guard<std::mutex> lock(event->mutex);
    event->stop = true;
  }
  event->wake.notify_all();
  if (event->thread.get_id() == std::this_thread::get_id()) {
    event->thread.detach();  // from its own callback: the thread ends after it
  } else {
    // Waits out a running callback, so the caller must hold no lock which that callback needs.
    event->thread.join();
  }
  return TIMERR_NOERROR;
}

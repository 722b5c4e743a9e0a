// The timer service: WINMM event -> posted tick -> one manager pass.
#include "vorlan/dormant/system/system_timer.h"

#include <algorithm>
#include <new>

#include "platform/user/user.h"

namespace {

// Keeps a sorted list of delayed messages and hands the due ones to their receivers at a steady
// beat. TimerProc only posts; TimerWindowProc brings the tick to EvTimerTick, which calls Process.
// TimerId and Busy are read by the callback while the window's thread changes them, so both are
// atomic. Enabled keeps passes from nesting, and a removal during a pass flags entries instead of
// freeing them. A TSystemTimer does not tick until Start is called.
constexpr UINT kTickMessage = WM_USER + 1;
constexpr const char* kWindowClass = "TSystemTimerWnd";

// Priority 1 stamped 500 comes before priority 2 stamped 100. Equal keys give false both ways, as
// upper_bound requires.
bool SortsBefore(const TSysTimeManagerMsg& a, const TSysTimeManagerMsg& b) {
  if (a.Priority != b.Priority) return a.Priority < b.Priority;
  return a.TimeStamp < b.TimeStamp;
}

// Milliseconds since the stamp, as a signed 32-bit difference, so the wrap
// of the millisecond counter does no harm.
int32_t Elapsed(DWORD now, int32_t stamp) {
  // A stamp of -5 is 4294967291 unsigned; with now = 5 the difference wraps to 10.
  return static_cast<int32_t>(now - static_cast<DWORD>(stamp));
}

LRESULT CALLBACK TimerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Still null for messages sent during CreateWindowExA, because Create stores the pointer
  // afterwards; those go to DefWindowProcA.
  auto* object = reinterpret_cast<TSystemTimerWnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (object && object->DispatchResponse(message, wParam, lParam)) return 0;
  return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterTimerWindowClass() {
  static const bool registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &TimerWindowProc;
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0;
  }();
  return registered;
}

}  // namespace

// --- TTimersFriend ---

TTimersFriend::~TTimersFriend() {
  if (RemoveOnDestroy && Manager) Manager->RemoveByOwner(this);
}

int32_t TTimersFriend::HandleTimerMsg(TSysTimeManager* manager, const TSysTimeManagerMsg&) {
  Manager = manager;
  return 1;
}

// --- TSysTimeManager ---

TSysTimeManager::TSysTimeManager() {
  Active.reserve(11);
  Deferred.reserve(11);
}

TSysTimeManager::~TSysTimeManager() {
  Enabled = false;
  // A timer that outlives its manager runs no pass on it.
  if (Timer && Timer->Manager == this) Timer->Manager = nullptr;
}

bool TSysTimeManager::Insert(TList& list, const TSysTimeManagerMsg& message) {
  try {
    // Each entry has its own heap block, so its address holds while the vector shifts or grows;
    // Snapshot depends on that.
    auto entry = std::make_unique<TEntry>();
    entry->Message = message;
    // After every message that does not sort after it.
    auto at = std::upper_bound(list.begin(), list.end(), message,
                               [](const TSysTimeManagerMsg& m, const std::unique_ptr<TEntry>& e) {
                                 return SortsBefore(m, e->Message);
                               });
    list.insert(at, std::move(entry));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TSysTimeManager::Add(TSysTimeManagerMsg& message) {
  message.TimeStamp = static_cast<int32_t>(timeGetTime());
  // Set on adding, not just on delivery, so that an owner destroyed before its first message can
  // still remove it.
  if (message.Owner) message.Owner->Manager = this;
  return Insert(Active, message);
}

bool TSysTimeManager::AddDeferred(TSysTimeManagerMsg& message) {
  // The delay counts from this call, not from the later move into Active.
  message.TimeStamp = static_cast<int32_t>(timeGetTime());
  if (message.Owner) message.Owner->Manager = this;
  return Insert(Deferred, message);
}

void TSysTimeManager::Compact() {
  // The stable form keeps the survivors in sorted order, which the binary search in Insert needs.
  auto keep = std::stable_partition(Active.begin(), Active.end(),
                                    [](const std::unique_ptr<TEntry>& e) { return !e->Removed; });
  if (InPass) {
    Retired.insert(Retired.end(), std::make_move_iterator(keep), std::make_move_iterator(Active.end()));
  }
  Active.erase(keep, Active.end());
}

template <class Match>
int TSysTimeManager::RemoveWhere(Match match) {
  // Restored rather than set to true: when a receiver calls this during a pass, further passes
  // must stay blocked until Process ends.
  const bool wasEnabled = Enabled;
  Enabled = false;
  for (auto& entry : Active) {
    if (!entry->Removed && match(entry->Message)) entry->Removed = true;
  }
  Compact();
  Enabled = wasEnabled;
  return GetCount();
}

void TSysTimeManager::Clear() {
  RemoveWhere([](const TSysTimeManagerMsg&) { return true; });
}

int TSysTimeManager::RemoveByOwner(const TTimersFriend* owner) {
  return RemoveWhere([owner](const TSysTimeManagerMsg& m) { return m.Owner == owner; });
}

int TSysTimeManager::RemoveById(int32_t id) {
  return RemoveWhere([id](const TSysTimeManagerMsg& m) { return m.Id == id; });
}

int TSysTimeManager::RemoveAllButId(int32_t id) {
  return RemoveWhere([id](const TSysTimeManagerMsg& m) { return m.Id != id; });
}

int TSysTimeManager::RemoveByKey1(int32_t value) {
  return RemoveWhere([value](const TSysTimeManagerMsg& m) { return m.Key1 == value; });
}

int TSysTimeManager::RemoveByKey2(int32_t value) {
  return RemoveWhere([value](const TSysTimeManagerMsg& m) { return m.Key2 == value; });
}

int TSysTimeManager::RemoveByKey3(int32_t value) {
  return RemoveWhere([value](const TSysTimeManagerMsg& m) { return m.Key3 == value; });
}

// For ids 7, 3, 7 and position 0, successive calls leave position at 1, then 3, then return false.
// Adding or removing messages between calls shifts the indexes.
bool TSysTimeManager::FindNextById(int32_t id, int& position, TSysTimeManagerMsg& out) {
  const bool wasEnabled = Enabled;
  Enabled = false;
  if (position < 1) position = 0;
  bool found = false;
  for (size_t i = static_cast<size_t>(position); i < Active.size(); ++i) {
    if (!Active[i]->Removed && Active[i]->Message.Id == id) {
      position = static_cast<int>(i) + 1;
      out = Active[i]->Message;
      found = true;
      break;
    }
  }
  Enabled = wasEnabled;
  return found;
}

void TSysTimeManager::Process() {
  // One reading serves the whole pass, so a slow receiver does not make later messages due.
  const DWORD now = timeGetTime();
  if (!Enabled) return;
  Enabled = false;
  InPass = true;
  Snapshot.clear();
  Snapshot.reserve(Active.size());
  for (auto& entry : Active) Snapshot.push_back(entry.get());
  bool discardAll = false;
  for (TEntry* entry : Snapshot) {
    if (entry->Removed) continue;
    const TSysTimeManagerMsg& message = entry->Message;
    const int32_t elapsed = Elapsed(now, message.TimeStamp);
    // With Delay 100 and LifeTime 1000, a message waits at 50 ms, is delivered from 100 to 999 and
    // is dropped at 1000. With a LifeTime not above Delay it is never delivered.
    if (message.Delay > elapsed) continue;
    if (message.LifeTime > elapsed && message.Owner) {
      const int32_t result = message.Owner->HandleTimerMsg(this, message);
      // If the receiver removed this message during the call, its result is ignored, even -1. The
      // entry is still readable because Retired holds it.
      if (entry->Removed || result == 0) continue;
      if (result == -1) {
        discardAll = true;
        break;
      }
    }
    entry->Removed = true;  // handled, expired, or without owner
  }
  if (discardAll) {
    // Walks Active rather than Snapshot, so messages that receivers added during this pass are
    // discarded as well.
    for (auto& entry : Active) entry->Removed = true;
    Deferred.clear();
  }
  Compact();
  for (auto& entry : Deferred) {
    if (!Insert(Active, entry->Message)) break;
  }
  Deferred.clear();
  Snapshot.clear();
  Retired.clear();
  InPass = false;
  Enabled = true;
}

// --- TSystemTimerWnd ---

TSystemTimerWnd::TSystemTimerWnd(TSystemTimer* timer) : TWindow(static_cast<TWindow*>(nullptr)), Timer(timer) {
  Title = "TSystemTimerWindow";
}

TSystemTimerWnd::~TSystemTimerWnd() { Destroy(); }

bool TSystemTimerWnd::Create() {
  if (IsWindow()) return true;
  if (!RegisterTimerWindowClass()) return false;
  HWindow = CreateWindowExA(0, kWindowClass, Title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            nullptr, nullptr);
  if (!HWindow) return false;
  SetWindowLongPtrA(HWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

DEFINE_RESPONSE_TABLE1(TSystemTimerWnd, TWindow)
  EV_MESSAGE(kTickMessage, EvTimerTick),
END_RESPONSE_TABLE;

void TSystemTimerWnd::EvTimerTick(WPARAM, LPARAM) {
  if (!Timer) return;
  // While set, TimerProc posts nothing, so a slow pass does not fill the queue with ticks.
  Timer->Busy = true;
  if (Timer->Manager) Timer->Manager->Process();
  Timer->Busy = false;
}

// --- TSystemTimer ---

TSystemTimer::TSystemTimer(uint32_t delay, TSysTimeManager* manager, bool ownsManager)
    : Delay(delay), Manager(manager), OwnsManager(ownsManager) {
  Window = new TSystemTimerWnd(this);
  Window->Create();
  if (Manager) Manager->SetTimer(this);
  BeginPeriod();
  Callback = &TSystemTimer::TimerProc;
}

TSystemTimer::~TSystemTimer() {
  // Comes first, so the event is ended before the manager and the window it leads to are deleted.
  Stop();
  if (Manager && Manager->GetTimer() == this) Manager->SetTimer(nullptr);
  if (OwnsManager) delete Manager;
  Manager = nullptr;
  // Only this window's ticks: another timer's stay queued.
  if (HWND window = Window->GetHandle()) {
    MSG message;
    while (PeekMessageA(&message, window, kTickMessage, kTickMessage, PM_REMOVE)) {
    }
  }
  Window->Timer = nullptr;
  delete Window;
}

bool TSystemTimer::BeginPeriod() {
  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) {
    Valid = false;
    return false;
  }
  Period = std::min(std::max(Period, static_cast<uint32_t>(caps.wPeriodMin)), static_cast<uint32_t>(caps.wPeriodMax));
  PeriodHeld = timeBeginPeriod(Period) == TIMERR_NOERROR;
  return true;
}

bool TSystemTimer::Start() {
  if (!Valid) return false;
  if (TimerId != 0) return true;
  // Stop gave the resolution back, so a restart has to ask for it again.
  if (!PeriodHeld) PeriodHeld = timeBeginPeriod(Period) == TIMERR_NOERROR;
  const UINT id = timeSetEvent(Delay, Period, Callback, reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
  // A callback that fires before this store finds a different id and skips its tick; a later one
  // gets through.
  TimerId = id;
  if (id == 0) Valid = false;
  return Valid;
}

void TSystemTimer::Stop() {
  if (const UINT id = TimerId; id != 0 && Valid) {
    timeKillEvent(id);
    TimerId = 0;
  }
  // Separate from the event, because the constructor raises the resolution even if Start is never
  // called.
  if (PeriodHeld) {
    timeEndPeriod(Period);
    PeriodHeld = false;
  }
}

void CALLBACK TSystemTimer::TimerProc(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* timer = reinterpret_cast<TSystemTimer*>(user);
  // The id test also drops a late callback once Stop has zeroed TimerId.
  if (timerId == timer->TimerId && !timer->Busy) {
    PostMessageA(timer->Window->GetHandle(), kTickMessage, 0, 0);
  }
}

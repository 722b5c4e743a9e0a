// A periodic multimedia timer that drives timed messages for objects on
// the user-interface thread.
//
// TSystemTimer runs a WINMM periodic event; its callback, on the timer's
// own thread, only posts WM_USER + 1 to a hidden window, TSystemTimerWnd.
// On that message the window's thread runs one pass of a TSysTimeManager
// over its queued TSysTimeManagerMsg records, each addressed to a
// TTimersFriend. Everything but the callback runs on the thread that made
// the timer's window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kernel/mmsystem.h"
#include "platform/owl/owl.h"

class TSysTimeManager;
class TSystemTimer;
class TTimersFriend;

// A timed message, copied by value. Due after Delay ms from TimeStamp,
// delivered on every pass while less than LifeTime ms have passed.
struct TSysTimeManagerMsg {
  TTimersFriend* Owner = nullptr;  // the receiver; not owned
  int8_t Priority = 0;             // first sort key, ascending
  int32_t TimeStamp = 0;           // timeGetTime at Add; second sort key
  int32_t Delay = 0;
  int32_t LifeTime = 0;
  int32_t Key1 = 0;
  int32_t Key2 = 0;
  int32_t UserValue1 = 0;
  int32_t Id = 0;
  int32_t Key3 = 0;
  int32_t UserValue2 = 0;
  int32_t UserValue3 = 0;
};

// A receiver of timed messages.
class TTimersFriend {
 public:
  // With removeOnDestroy the destructor removes the receiver's messages
  // from the manager that it last got one from.
  explicit TTimersFriend(bool removeOnDestroy = true) : RemoveOnDestroy(removeOnDestroy) {}
  virtual ~TTimersFriend();
  TTimersFriend(const TTimersFriend&) = delete;
  TTimersFriend& operator=(const TTimersFriend&) = delete;

  // A due message. 0 keeps it for the next pass, -1 ends the pass and
  // discards every message, anything else removes it. The base stores the
  // manager and returns 1.
  virtual int32_t HandleTimerMsg(TSysTimeManager* manager, const TSysTimeManagerMsg& message);

  TSysTimeManager* Manager = nullptr;  // set whenever one of its messages is added
  bool RemoveOnDestroy;
};

// The queue of timed messages, ordered by priority, then time stamp; equal
// keys keep their order of arrival. Not thread-safe: the timer window's
// thread only.
class TSysTimeManager {
 public:
  TSysTimeManager();
  ~TSysTimeManager();
  TSysTimeManager(const TSysTimeManager&) = delete;
  TSysTimeManager& operator=(const TSysTimeManager&) = delete;

  void SetTimer(TSystemTimer* timer) { Timer = timer; }
  TSystemTimer* GetTimer() const { return Timer; }

  // Stamp the caller's message with timeGetTime, make this the owner's
  // manager and queue a copy: Add into the active list, AddDeferred into
  // the list that joins it at the end of the running pass. False when no
  // memory can be had.
  bool Add(TSysTimeManagerMsg& message);
  bool AddDeferred(TSysTimeManagerMsg& message);

  // Deletes every active message.
  void Clear();

  // One pass: every active message that is due goes to its owner's
  // HandleTimerMsg; expired ones and those without owner are dropped
  // undelivered. Nothing while another pass or a removal runs. The pass
  // walks a snapshot: a message that a receiver removes is skipped, one it
  // adds waits for the next pass.
  void Process();

  // Delete the matching active messages; the number of active messages
  // left. Safe to call from a receiver during a pass.
  int RemoveByOwner(const TTimersFriend* owner);
  int RemoveById(int32_t id);
  int RemoveAllButId(int32_t id);
  int RemoveByKey1(int32_t value);
  int RemoveByKey2(int32_t value);
  int RemoveByKey3(int32_t value);

  // The first active message with the id at or after `position` (below 1
  // counts as 0 and is written back); its copy into `out` and position =
  // its index + 1. False when there is none.
  bool FindNextById(int32_t id, int& position, TSysTimeManagerMsg& out);

  int GetCount() const { return static_cast<int>(Active.size()); }
  int GetDeferredCount() const { return static_cast<int>(Deferred.size()); }
  // The active message at an index (0 to count - 1), outside a pass.
  const TSysTimeManagerMsg& GetAt(int index) const { return Active[static_cast<size_t>(index)]->Message; }

 private:
  struct TEntry {
    TSysTimeManagerMsg Message;
    bool Removed = false;
  };
  using TList = std::vector<std::unique_ptr<TEntry>>;

  bool Insert(TList& list, const TSysTimeManagerMsg& message);
  template <class Match>
  int RemoveWhere(Match match);
  // Takes the removed entries out of the active list; during a pass they
  // are kept until its end, since the pass's snapshot points at them.
  void Compact();

  TSystemTimer* Timer = nullptr;
  TList Active;
  TList Deferred;
  TList Retired;
  std::vector<TEntry*> Snapshot;
  bool Enabled = true;
  bool InPass = false;
};

// The hidden window that receives the timer's ticks (WM_USER + 1).
class TSystemTimerWnd : public TWindow {
 public:
  explicit TSystemTimerWnd(TSystemTimer* timer);
  ~TSystemTimerWnd() override;

  // Makes the window: no parent, title "TSystemTimerWindow", WS_POPUP
  // without WS_VISIBLE, position and size 0. True when it exists.
  bool Create();

  TSystemTimer* Timer;

  DECLARE_RESPONSE_TABLE(TSystemTimerWnd);

 private:
  void EvTimerTick(WPARAM, LPARAM);
};

class TSystemTimer {
 public:
  // Makes the window, gives the manager this timer and raises the timer
  // resolution (the device's period range clamps period 1). Does not start.
  TSystemTimer(uint32_t delay, TSysTimeManager* manager, bool ownsManager);
  // Stop, then the manager when owned; this window's pending ticks are
  // dropped and the window is destroyed.
  virtual ~TSystemTimer();
  TSystemTimer(const TSystemTimer&) = delete;
  TSystemTimer& operator=(const TSystemTimer&) = delete;

  // Starts the periodic event every `delay` ms; false when the timer is
  // (or becomes) invalid.
  bool Start();
  // Ends the event when one runs, and the raised resolution when held.
  void Stop();

  bool IsValid() const { return Valid; }
  uint32_t GetPeriod() const { return Period; }
  UINT GetTimerId() const { return TimerId; }
  bool IsBusy() const { return Busy; }
  TSystemTimerWnd* GetWindow() const { return Window; }
  TSysTimeManager* GetManager() const { return Manager; }

 private:
  friend class TSystemTimerWnd;
  friend class TSysTimeManager;
  bool BeginPeriod();
  static void CALLBACK TimerProc(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  uint32_t Period = 1;
  bool Valid = true;
  std::atomic<UINT> TimerId{0};
  uint32_t Delay;
  TSysTimeManager* Manager;
  LPTIMECALLBACK Callback = nullptr;
  std::atomic<bool> Busy{false};
  TSystemTimerWnd* Window = nullptr;
  bool OwnsManager;
  bool PeriodHeld = false;
};

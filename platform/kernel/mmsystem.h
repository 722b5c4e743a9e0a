// The multimedia timer of WINMM: the millisecond clock, periodic and
// one-shot timer events on a thread of their own, the device's period
// range and the counted period requests.
//
// timeGetTime reads the kernel's tick count, so it follows the test clock
// while one is set. The timer events themselves run on real time.
// Thread-safe.
#pragma once

#include "platform/kernel/win_types.h"

typedef UINT MMRESULT;

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001

typedef struct timecaps_tag {
  UINT wPeriodMin;
  UINT wPeriodMax;
} TIMECAPS, *LPTIMECAPS;

// Called on the timer's thread: the event id, 0, the user value, 0, 0.
typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR dw1,
                                       DWORD_PTR dw2);

// Milliseconds since the process started (GetTickCount); wraps after 49.7
// days.
DWORD timeGetTime();

// The period range of the timer device: 1 to 1,000,000 ms.
// TIMERR_NOCANDO for a null record or a size below sizeof(TIMECAPS).
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);

// Period requests are counted per period; every timeBeginPeriod needs a
// timeEndPeriod of the same value. TIMERR_NOCANDO for a period outside
// the device's range, or for an end without a begin.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Starts an event that calls `callback` after `delay` ms (1 to 1,000,000)
// on a thread of its own, once (TIME_ONESHOT) or every `delay` ms
// (TIME_PERIODIC). `resolution` is accepted and not needed. The event's id
// (never 0), or 0 for a bad delay or a null callback.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);

// Ends an event. Returns only when no call of its callback is running,
// except when called from that callback itself. TIMERR_NOCANDO for an
// unknown id.
MMRESULT timeKillEvent(UINT timerId);

// --- For tests (a helper of this layer, not WINMM) ---

// How many timeBeginPeriod requests of `period` are open.
int OpenTimerPeriodRequests(UINT period);

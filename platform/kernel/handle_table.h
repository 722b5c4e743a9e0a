// Internal: the table of kernel object handles (files, find searches,
// threads, processes, events, registry keys are separate).
//
// Handle values come from a counter and are never reused, so a closed
// handle is never found again. Objects are shared: a call that looked an
// object up keeps it alive while another thread closes its handle.
#pragma once

#include <memory>

#include "platform/kernel/win_types.h"

namespace kernel_internal {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// An object that WaitForSingleObject can wait for.
class Waitable : public KernelObject {
 public:
  // Waits up to `milliseconds` (INFINITE: no limit) for the object to be
  // signalled; true when it is (consuming an auto-reset signal).
  virtual bool Wait(DWORD milliseconds) = 0;
  // Whether the object is signalled now, without consuming the signal.
  // The default asks Wait(0), right for objects that stay signalled.
  virtual bool IsSignalled() { return Wait(0); }
  // True when the object's signal wakes WaitForMultipleObjects (objects
  // built on SignalState); others are looked at every few milliseconds.
  virtual bool NotifiesOnSignal() const { return false; }
};

// Enters an object into the table and returns its new handle.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);

// The object of a handle, or null for an unknown or closed one.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Removes a handle; the object dies with its last user. False when the
// handle is unknown.
bool ReleaseHandle(HANDLE handle);

}  // namespace kernel_internal

// TCacheAccessInfo: the access record of one cached item, and the access
// tree MTREE<TCacheAccessInfo> that orders them: resident items first,
// then by last access (oldest first), access count and item address. The
// cache drops items from the front of that order.
#pragma once

#include <cstdint>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/mtree.h"

struct TCacheAccessInfo {
  // Milliseconds since system start. 64-bit: the 32-bit tick count, compared
  // signed, sorted recent accesses before old ones after 24.8 days.
  uint64_t LastAccess;
  double Count;
  void* Item;
  uint8_t Resident;

  // Last access now, count 0, not resident, no item.
  TCacheAccessInfo() : LastAccess(GetTickCount64()), Count(0.0), Item(nullptr), Resident(0) {}

  friend bool operator==(const TCacheAccessInfo& x, const TCacheAccessInfo& y) {
    return x.LastAccess == y.LastAccess && x.Count == y.Count && x.Item == y.Item && x.Resident == y.Resident;
  }
  friend bool operator<(const TCacheAccessInfo& x, const TCacheAccessInfo& y) {
    if (x.Resident != y.Resident) return x.Resident > y.Resident;
    if (x.LastAccess != y.LastAccess) return x.LastAccess < y.LastAccess;
    if (x.Count != y.Count) return x.Count < y.Count;
    return reinterpret_cast<uintptr_t>(x.Item) < reinterpret_cast<uintptr_t>(y.Item);
  }
};

using TCacheAccessTree = MTREE<TCacheAccessInfo>;

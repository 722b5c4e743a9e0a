// The link table: the connections that the library hands out as int32 ids.
//
// An id packs a slot index and the slot's generation, so an id that was
// released is never found again, even when its slot is reused. 0 is never
// an id. One thread at a time, as all of the library's state.
#pragma once

#include <cstdint>
#include <memory>

class CSpecialDB;

namespace kelmora {

// Takes ownership of the connection; returns its new id (never 0).
int32_t AddLink(std::unique_ptr<CSpecialDB> link);
// The connection of an id, or null for 0, an unknown or a released id.
CSpecialDB* FindLink(int32_t id);
// Removes the id and hands back its connection (null when not held).
std::unique_ptr<CSpecialDB> TakeLink(int32_t id);
// Closes every link (at unload).
void ReleaseAllLinks();

}  // namespace kelmora

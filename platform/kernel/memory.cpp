// Global memory blocks over malloc, with a table of live handles.
#include "platform/kernel/memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/kernel/error.h"

namespace {

// Hands out malloc memory under Windows-style handles and keeps a record of every live block in
// one table. Allocation adds a record, and the calls that take a handle look it up before they
// touch the data, so an unknown handle ends in an error code. One mutex guards the table and its
// records. A fixed block is keyed by its data address, so a resize must also rekey its record; a
// moveable block keeps its key while the pointer in its record changes.
struct Block {
  void* data = nullptr;
  SIZE_T size = 0;
  UINT flags = 0;
  UINT locks = 0;
};

// Handles of moveable blocks are counters with the low bit set and in a
// range no heap pointer uses, so a moveable handle is never a pointer.
class BlockTable {
 public:
  std::mutex mutex;
  std::unordered_map<uintptr_t, Block> blocks;
  // Steps by 2, so the low bit stays set: 0x10001, 0x10003, 0x10005. A value is not handed out
  // again after a free, so a stale moveable handle is not found.
  uintptr_t next_moveable = 0x10001;
};

BlockTable& Table() {
  static BlockTable* table = new BlockTable;  // lives until exit, used by static destructors
  return *table;
}

// No block may exceed this; larger requests fail as out of memory.
constexpr SIZE_T kLargestBlock = SIZE_T{1} << 40;

void* AllocateData(SIZE_T bytes, bool zero) {
  if (bytes > kLargestBlock) return nullptr;
  // malloc and calloc may return null for 0 bytes, which GlobalAlloc would report as out of
  // memory; one byte keeps an empty block's pointer non-null.
  const SIZE_T size = bytes ? bytes : 1;
  void* data = zero ? std::calloc(1, size) : std::malloc(size);
  return data;
}

Block* Find(BlockTable& table, HGLOBAL handle) {
  auto it = table.blocks.find(reinterpret_cast<uintptr_t>(handle));
  return it == table.blocks.end() ? nullptr : &it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  void* data = AllocateData(bytes, flags & GMEM_ZEROINIT);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  uintptr_t key = reinterpret_cast<uintptr_t>(data);
  if (flags & GMEM_MOVEABLE) {
    key = table.next_moveable;
    table.next_moveable += 2;
  }
  // Records the size asked for, so an empty block reports 0 although one byte was allocated.
  table.blocks[key] = Block{data, bytes, flags & (GMEM_MOVEABLE | GMEM_DISCARDABLE), 0};
  return reinterpret_cast<HGLOBAL>(key);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (flags & GMEM_MODIFY) {
    block->flags = (block->flags & ~GMEM_DISCARDABLE) | (flags & GMEM_DISCARDABLE);
    return handle;
  }
  void* data = bytes > kLargestBlock ? nullptr : std::realloc(block->data, bytes ? bytes : 1);
  if (!data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Growing from 10 to 16 bytes clears offsets 10 to 15. This relies on the record still holding
  // the old size, so the size is updated only afterwards.
  if ((flags & GMEM_ZEROINIT) && bytes > block->size) {
    std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
  }
  if (block->flags & GMEM_MOVEABLE) {
    block->data = data;
    block->size = bytes;
    return handle;
  }
  // Copied before the erase, which destroys the record `block` points to. Erasing before inserting
  // also covers a realloc that kept the address, where the old and new keys are equal.
  Block moved = *block;
  moved.data = data;
  moved.size = bytes;
  table.blocks.erase(reinterpret_cast<uintptr_t>(handle));
  table.blocks[reinterpret_cast<uintptr_t>(data)] = moved;
  return reinterpret_cast<HGLOBAL>(data);
}

LPVOID GlobalLock(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The count stops at 255 because GlobalFlags returns it in the low byte; a count of 256 would
  // read as GMEM_DISCARDABLE (0x0100).
  if ((block->flags & GMEM_MOVEABLE) && block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(block->flags & GMEM_MOVEABLE)) return TRUE;
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return block->size;
}

UINT GlobalFlags(HGLOBAL handle) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  Block* block = Find(table, handle);
  if (!block) {
    SetLastError(ERROR_INVALID_HANDLE);
    return GMEM_INVALID_HANDLE;
  }
  return (block->flags & GMEM_DISCARDABLE) | block->locks;
}

HGLOBAL GlobalHandle(LPCVOID data) {
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  for (const auto& [key, block] : table.blocks) {
    if (block.data == data) return reinterpret_cast<HGLOBAL>(key);
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (!handle) return nullptr;
  BlockTable& table = Table();
  std::lock_guard<std::mutex> lock(table.mutex);
  auto it = table.blocks.find(reinterpret_cast<uintptr_t>(handle));
  if (it == table.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return handle;
  }
  // The lock is held from the free to the erase: malloc may give this address to another thread at
  // once, and that thread's new record must not be the one erased here.
  std::free(it->second.data);
  table.blocks.erase(it);
  return nullptr;
}

// The local names share the global table, so a handle from either family works with both.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) { return GlobalReAlloc(block, bytes, flags); }
LPVOID LocalLock(HLOCAL block) { return GlobalLock(block); }
BOOL LocalUnlock(HLOCAL block) { return GlobalUnlock(block); }
SIZE_T LocalSize(HLOCAL block) { return GlobalSize(block); }
HLOCAL LocalFree(HLOCAL block) { return GlobalFree(block); }

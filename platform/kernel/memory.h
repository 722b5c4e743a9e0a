// Global and local memory blocks (GlobalAlloc family, LocalAlloc/LocalFree).
//
// A fixed block's handle is its data pointer; a moveable block's handle is
// a separate value that GlobalLock turns into the data pointer. Every
// handle is checked against the table of live blocks, so a freed or foreign
// handle fails with ERROR_INVALID_HANDLE instead of touching memory. The
// data is aligned to alignof(std::max_align_t). All functions are
// thread-safe; a block itself is used by one thread at a time.
#pragma once

#include "platform/kernel/win_types.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_LOCKCOUNT 0x00FF
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Allocates `bytes` bytes (GMEM_ZEROINIT: zero-filled). Returns the handle,
// or null with ERROR_NOT_ENOUGH_MEMORY. A block of 0 bytes is valid; its
// lock gives a non-null pointer to no data.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);

// Resizes a block, keeping its bytes; with GMEM_ZEROINIT the added bytes
// are zero. A moveable block keeps its handle (its data may move, even
// while locked); a fixed block gets a new handle when it moves. With
// GMEM_MODIFY only the moveable flag of the block is changed. Returns the
// handle, or null (the block unchanged) with the error set.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);

// The data pointer of a block; a moveable block's lock count goes up.
// Null with ERROR_INVALID_HANDLE for an unknown handle.
LPVOID GlobalLock(HGLOBAL block);

// Lowers a moveable block's lock count. TRUE while the block stays locked;
// FALSE with last error NO_ERROR when it is unlocked now, FALSE with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL block);

// The size of the block as asked for, 0 with the error set for an unknown
// handle.
SIZE_T GlobalSize(HGLOBAL block);

// GMEM_DISCARDABLE and the lock count of a block; GMEM_INVALID_HANDLE for
// an unknown one.
#define GMEM_INVALID_HANDLE 0x8000
UINT GlobalFlags(HGLOBAL block);

// The handle of the block whose data starts at `data`; null if none.
HGLOBAL GlobalHandle(LPCVOID data);

// Frees a block (locked or not). Null on success, the handle itself with
// ERROR_INVALID_HANDLE for an unknown one. Null is accepted and ignored.
HGLOBAL GlobalFree(HGLOBAL block);

// The local-memory names of the same allocator.
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags);
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
SIZE_T LocalSize(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);

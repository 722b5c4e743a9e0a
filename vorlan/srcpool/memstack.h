// MemStack: a stack allocator that hands out pieces of large segments taken
// from MemMan; nothing is freed piece by piece. Pieces are aligned to
// alignof(std::max_align_t). Not thread-safe.
#pragma once

#include <cstdint>

#include "vorlan/srcpool/memman.h"

class MemStack : public MemMan {
 public:
  // Segments of segmentSize bytes (rounded up to the alignment), whose
  // header is taken from them; threshold (rounded up the same way, 0: none)
  // is the rest of a segment worth keeping: while more is left, a request
  // that does not fit gets a block of its own.
  MemStack(int32_t segmentSize, int32_t threshold);

  // n bytes (rounded up to the alignment) from the current segment, or
  // AllocSegment(n) when they do not fit. Null when memory is exhausted.
  void* Alloc(int32_t n);
  // Serves a request that does not fit the current segment: a block of its
  // own, or a new segment whose start it takes.
  void* AllocSegment(int32_t n);
  // Frees every segment and block; the next request starts a new segment.
  void FreeAll();
  ~MemStack() { FreeAll(); }

  int32_t GetSegmentPayload() const { return SegmentPayload; }
  int32_t GetLeft() const { return Left; }

 private:
  int32_t SegmentPayload;
  int32_t Threshold;
  char* Current = nullptr;
  int32_t Left = 0;
};

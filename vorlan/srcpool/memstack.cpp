// The segment stack allocator.
#include "vorlan/srcpool/memstack.h"

#include <algorithm>

namespace {

// Negative sizes count as 0, and the cap keeps the result within int32_t.
int32_t Aligned(int32_t n) {
  return static_cast<int32_t>(std::min<int64_t>(MEM_ALLIGN(std::max(n, 0)), INT32_MAX - 64));
}

}  // namespace

MemStack::MemStack(int32_t segmentSize, int32_t threshold)
    : SegmentPayload(std::max<int32_t>(
          0, Aligned(segmentSize) - static_cast<int32_t>(MEM_ALLIGN(sizeof(Segment))))),
      Threshold(Aligned(threshold)) {}

void* MemStack::Alloc(int32_t n) {
  if (n < 0 || n > INT32_MAX - 64) return nullptr;
  n = static_cast<int32_t>(MEM_ALLIGN(n));
  if (n <= Left) {
    char* piece = Current;
    Current += n;
    Left -= n;
    return piece;
  }
  return AllocSegment(n);
}

void* MemStack::AllocSegment(int32_t n) {
  if (n < 0 || n > INT32_MAX - 64) return nullptr;
  n = static_cast<int32_t>(MEM_ALLIGN(n));
  // With 16-byte alignment and header, MemStack(1024, 100) has a payload of 1008 and a threshold
  // of 112. With 896 bytes left, a request for 912 gets its own block and the current segment
  // stays in use; with 96 left, it opens a new segment and those 96 are given up.
  if (n > SegmentPayload || (Threshold != 0 && Left > Threshold)) return MemMan::Alloc(n);
  auto* segment = static_cast<char*>(MemMan::Alloc(SegmentPayload));
  if (segment == nullptr) {
    Left = 0;
    return nullptr;
  }
  Current = segment + n;
  Left = SegmentPayload - n;
  return segment;
}

void MemStack::FreeAll() {
  MemMan::FreeAll();
  // The segment is gone, so Current and Left must be cleared with it.
  Current = nullptr;
  Left = 0;
}

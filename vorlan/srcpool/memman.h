// MemMan: keeps every block it allocates in one list and frees them all at
// once. Pieces are aligned to alignof(std::max_align_t). Not thread-safe;
// each allocator belongs to one owner.
#pragma once

#include <cstddef>
#include <cstdint>

// Rounds n up to the alignment every piece gets.
constexpr int64_t MEM_ALLIGN(int64_t n) {
  return (n + static_cast<int64_t>(alignof(std::max_align_t)) - 1) &
         ~static_cast<int64_t>(alignof(std::max_align_t) - 1);
}

class MemMan {
 public:
  // Header in front of every block; its size keeps the usable bytes aligned.
  struct alignas(std::max_align_t) Segment {
    Segment* Next;
    int32_t Size;  // the whole block, header included
  };

  MemMan() = default;
  ~MemMan() { FreeAll(); }
  MemMan(const MemMan&) = delete;
  MemMan& operator=(const MemMan&) = delete;

  // A zero-filled block of size usable bytes at the head of the list; returns
  // its usable bytes, null when memory is exhausted or size is negative or
  // too large. The memory stays owned by this object.
  void* Alloc(int32_t size);
  // Frees every block; used becomes 0.
  void FreeAll();
  // Writes the block list and the total to standard output.
  void Dump() const;

  // Sum of the sizes of all blocks, headers included.
  int32_t GetUsedMem() const { return UsedMem; }

 protected:
  Segment* Head = nullptr;
  int32_t UsedMem = 0;
};

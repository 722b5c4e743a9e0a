// The block list allocator.
#include "vorlan/srcpool/memman.h"

#include <cassert>
#include <cstdlib>
#include <iomanip>
#include <iostream>

// Links a new block in front of the list and counts it with its header: with a 16-byte header,
// Alloc(100) adds 116 to UsedMem. A size of 0 still gives a block, made of the header alone.
void* MemMan::Alloc(int32_t size) {
  constexpr int64_t kHeader = static_cast<int64_t>(sizeof(Segment));
  if (size < 0) return nullptr;
  const int64_t total = kHeader + size;
  // The sum is 64-bit, and the first test keeps INT32_MAX - total from going negative, so neither
  // check can overflow.
  if (total > INT32_MAX || UsedMem > INT32_MAX - total) return nullptr;
  auto* block = static_cast<Segment*>(std::calloc(1, static_cast<size_t>(total)));
  if (block == nullptr) return nullptr;
  block->Next = Head;
  block->Size = static_cast<int32_t>(total);
  Head = block;
  UsedMem += static_cast<int32_t>(total);
  return block + 1;
}

void MemMan::FreeAll() {
  while (Head != nullptr) {
    // Next lies inside the block, so it must be read before the block is freed.
    Segment* next = Head->Next;
    std::free(Head);
    Head = next;
  }
  UsedMem = 0;
}

void MemMan::Dump() const {
  std::ostream& out = std::cout;
  out << "segmentlist:\n";
  int64_t siz = 0;
  int32_t blocks = 0;
  for (const Segment* s = Head; s != nullptr; s = s->Next) {
    const auto first = reinterpret_cast<uintptr_t>(s);
    out << ". [ " << std::hex << std::setw(8) << first << " - " << std::setw(8)
        << first + static_cast<uintptr_t>(s->Size) << " ], size " << std::dec << std::setw(5)
        << s->Size << "\n";
    siz += s->Size;
    ++blocks;
  }
  out << "- " << siz << " bytes in " << blocks << " blocks\n";
  [[maybe_unused]] const int64_t this_usedMem = UsedMem;
  // The list and the running counter must agree; builds with NDEBUG drop this check.
  assert(siz == this_usedMem);
}

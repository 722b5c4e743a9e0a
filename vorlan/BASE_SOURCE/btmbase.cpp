// The block pool under MTREE: zeroed blocks on a circular ring, each with a
// live tag in its header.
#include <cstdlib>

#include "vorlan/BASE_SOURCE/mtree.h"

// Hands out zeroed payloads of one fixed size, each directly behind a header that links it into a
// circular ring. Callers hold payload pointers, and BlockOf steps back one header to reach the
// links and the tag. Ring names the newest live block, Next leads to older ones, and UsedBytes
// counts payload bytes without headers.
BT_MBASE::BT_MBASE(int32_t blockSize) : BlockSize(blockSize < 0 ? 0 : blockSize) {}

BT_MBASE::~BT_MBASE() { FreeAll(); }

void* BT_MBASE::Alloc(BT_BLOCK** block) {
  if (block != nullptr) *block = nullptr;
  // Subtracting keeps the test itself from overflowing; the new total may reach INT32_MAX but not
  // pass it.
  if (UsedBytes > INT32_MAX - BlockSize) return nullptr;
  auto* b = static_cast<BT_BLOCK*>(std::calloc(1, sizeof(BT_BLOCK) + static_cast<size_t>(BlockSize)));
  if (b == nullptr) return nullptr;
  b->Tag = kLiveTag;
  if (Ring == nullptr) {
    b->Next = b;
    b->Prev = b;
  } else {
    b->Next = Ring;
    b->Prev = Ring->Prev;
    Ring->Prev->Next = b;
    Ring->Prev = b;
  }
  Ring = b;
  UsedBytes += BlockSize;
  if (block != nullptr) *block = b;
  return b + 1;
}

bool BT_MBASE::Free(void* payload) {
  BT_BLOCK* b = BlockOf(payload);
  if (b == nullptr || b->Tag != kLiveTag) return false;
  if (b->Next == b) {
    Ring = nullptr;
  } else {
    b->Prev->Next = b->Next;
    b->Next->Prev = b->Prev;
    // Ring must not stay on the block about to be freed; Next is the next older one.
    if (Ring == b) Ring = b->Next;
  }
  b->Tag = 0;
  UsedBytes -= BlockSize;
  std::free(b);
  return true;
}

void* BT_MBASE::GetData(BT_BLOCK* block) const { return block == nullptr ? nullptr : block + 1; }

bool BT_MBASE::PutBlock(void*, bool) { return true; }

BT_BLOCK* BT_MBASE::MarkChanged(void* payload) { return BlockOf(payload); }

bool BT_MBASE::Discard() { return true; }

bool BT_MBASE::SetRoot(BT_BLOCK* root, int32_t count) {
  SavedRoot = root;
  SavedCount = count;
  return true;
}

void BT_MBASE::FreeAll() {
  while (Ring != nullptr) {
    BT_BLOCK* b = Ring;
    // A block that is its own Next is the last one, and a null Ring then ends the loop.
    Ring = (b->Next == b) ? nullptr : b->Next;
    if (Ring != nullptr) {
      b->Prev->Next = b->Next;
      b->Next->Prev = b->Prev;
    }
    b->Tag = 0;
    std::free(b);
  }
  UsedBytes = 0;
  SavedRoot = nullptr;
  SavedCount = 0;
}

BT_BLOCK* BT_MBASE::BlockOf(void* payload) const {
  return payload == nullptr ? nullptr : static_cast<BT_BLOCK*>(payload) - 1;
}

bool BT_MBASE::IsValid(void* payload) const {
  return payload != nullptr && BlockOf(payload)->Tag == kLiveTag;
}

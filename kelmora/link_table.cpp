// The link table of the exchange library.
#include "kelmora/link_table.h"

#include <vector>

#include "kelmora/special_db.h"

namespace kelmora {
namespace {

// Low 16 bits: slot index + 1; high 15 bits: generation (never 0).
constexpr int kSlotBits = 16;
// Doubles as the capacity limit: index + 1 has to fit in 16 bits, so the table holds up to 65535
// slots.
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
// Generations run from 1 to 32767, so the largest id is 0x7FFFFFFF and an int32 id stays positive.
constexpr uint32_t kGenerationLimit = 1u << 15;

struct Slot {
  std::unique_ptr<CSpecialDB> link;
  uint32_t generation = 1;
};

std::vector<Slot>& Slots() {
  static std::vector<Slot> slots;
  return slots;
}

// Points into the vector, so the result is good only until AddLink grows it.
Slot* SlotOf(int32_t id) {
  if (id <= 0) return nullptr;
  const uint32_t value = static_cast<uint32_t>(id);
  const uint32_t index = (value & kSlotMask);
  const uint32_t generation = value >> kSlotBits;
  auto& slots = Slots();
  if (index == 0 || index > slots.size()) return nullptr;
  Slot& slot = slots[index - 1];
  if (!slot.link || slot.generation != generation) return nullptr;
  return &slot;
}

}  // namespace

// Fills the first empty slot before it appends a new one. Slot 0 in generation 1 gives 1 << 16 | 1
// = 65537. A null connection or a full table gives 0, and in the full case the connection is
// destroyed with the parameter.
int32_t AddLink(std::unique_ptr<CSpecialDB> link) {
  if (!link) return 0;
  auto& slots = Slots();
  size_t index = 0;
  while (index < slots.size() && slots[index].link) ++index;
  if (index == slots.size()) {
    if (slots.size() >= kSlotMask) return 0;
    slots.emplace_back();
  }
  Slot& slot = slots[index];
  slot.link = std::move(link);
  return static_cast<int32_t>((slot.generation << kSlotBits) | static_cast<uint32_t>(index + 1));
}

CSpecialDB* FindLink(int32_t id) {
  Slot* slot = SlotOf(id);
  return slot ? slot->link.get() : nullptr;
}

std::unique_ptr<CSpecialDB> TakeLink(int32_t id) {
  Slot* slot = SlotOf(id);
  if (!slot) return nullptr;
  // A retired slot starts a new generation; generations wrap past 0.
  slot->generation = slot->generation + 1 < kGenerationLimit ? slot->generation + 1 : 1;
  return std::move(slot->link);
}

void ReleaseAllLinks() {
  for (Slot& slot : Slots()) {
    if (!slot.link) continue;
    // An exception from one Close is swallowed so that the remaining links are still released.
    try {
      slot.link->Close();
    } catch (...) {
    }
    slot.link.reset();
    slot.generation = slot.generation + 1 < kGenerationLimit ? slot.generation + 1 : 1;
  }
}

}  // namespace kelmora

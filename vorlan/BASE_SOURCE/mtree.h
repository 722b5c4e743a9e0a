// BT_MBASE, a pool of fixed-size zeroed blocks with the interface of a block
// store, and MTREE, an order-statistic B-tree whose nodes are blocks of the
// pool: every child slot carries the element count of its subtree, so an
// element can be fetched by position and an insertion reports its position.
// Neither is thread-safe; each tree belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Header in front of every block's payload; its size keeps the payload
// aligned to alignof(std::max_align_t).
struct alignas(std::max_align_t) BT_BLOCK {
  BT_BLOCK* Next;
  BT_BLOCK* Prev;
  uint32_t Tag;
};

class BT_MBASE {
 public:
  static constexpr uint32_t kLiveTag = 0x1F2E3C5B;

  // A pool of blocks with blockSize payload bytes; empty.
  explicit BT_MBASE(int32_t blockSize);
  ~BT_MBASE();
  BT_MBASE(const BT_MBASE&) = delete;
  BT_MBASE& operator=(const BT_MBASE&) = delete;

  // A new zero-filled live block, linked in as the ring's head; returns its
  // payload and stores the block in *block (when given). Null (and a null
  // block) when memory is exhausted.
  void* Alloc(BT_BLOCK** block);
  // Unlinks and frees the block of a payload from Alloc; returns true.
  bool Free(void* payload);
  // The payload of a block (null for null).
  void* GetData(BT_BLOCK* block) const;
  // Hands a block back after use; the memory pool writes nothing. True.
  bool PutBlock(void* payload, bool changed);
  // Notes a block changed in place; returns its block.
  BT_BLOCK* MarkChanged(void* payload);
  // Called when a tree operation failed; nothing to undo in memory. True.
  bool Discard();
  // Remembers the tree's root block and element count. True.
  bool SetRoot(BT_BLOCK* root, int32_t count);
  // Frees every block; used bytes, saved root and saved count become 0.
  void FreeAll();
  // The block in front of a payload (null for null).
  BT_BLOCK* BlockOf(void* payload) const;
  // Payload not null and its block live.
  bool IsValid(void* payload) const;

  int32_t GetBlockSize() const { return BlockSize; }
  int32_t GetUsedBytes() const { return UsedBytes; }
  BT_BLOCK* GetSavedRoot() const { return SavedRoot; }
  int32_t GetSavedCount() const { return SavedCount; }

 private:
  int32_t BlockSize;
  int32_t UsedBytes = 0;
  BT_BLOCK* SavedRoot = nullptr;
  int32_t SavedCount = 0;
  BT_BLOCK* Ring = nullptr;
};

// Default order of MTREE: the element type's own == and <.
template <class T>
struct MTreeCompare {
  static bool Equal(const T& key, const T& element) { return key == element; }
  static bool Less(const T& key, const T& element) { return key < element; }
};

// Order-statistic B-tree of copies of T (copied byte for byte, so T must be
// trivially copyable). Compare::Equal(key, element) and Compare::Less(key,
// element) give the order. Directions: <= 0 before / first of equal
// elements, > 0 after / last of them; see Find for +-2 and +-3.
template <class T, class Compare = MTreeCompare<T>>
class MTREE {
  static_assert(std::is_trivially_copyable_v<T>, "MTREE copies elements byte for byte");
  static_assert(alignof(T) <= alignof(std::max_align_t), "nodes are aligned to max_align_t");

 public:
  static constexpr int kMaxKeys = 64;
  static constexpr int kMinKeys = 32;
  static constexpr int kMaxPath = 64;

  struct ChildSlot {
    BT_BLOCK* Block;
    int32_t Count;  // elements in the child's whole subtree
  };
  // The payload of one block. A leaf has no block in child slot 0.
  struct Node {
    int16_t KeyCount;
    T Elements[kMaxKeys];
    ChildSlot Children[kMaxKeys + 1];
    bool IsLeaf() const { return Children[0].Block == nullptr; }
  };

  MTREE() : Pool(static_cast<int32_t>(sizeof(Node))), Temp{}, Temp2{} {}
  ~MTREE() { ReleasePath(); }
  MTREE(const MTREE&) = delete;
  MTREE& operator=(const MTREE&) = delete;

  // Inserts a copy of element in key order: direction <= 0 before all equal
  // elements, > 0 after them. *position (when given) receives its 0-based
  // place. False, after Discard, when memory runs out or the path overflows.
  bool Insert(const T& element, int direction = 0, int32_t* position = nullptr);

  // Copies the element at position 0 .. count - 1; false outside.
  bool GetAt(int32_t position, T* element = nullptr);

  // Direction 0: any equal element; -1 / +1: the first / last equal one;
  // +2: the last equal one, else the first greater; -2: the first equal one,
  // else the last smaller; +3: the first greater; -3: the last smaller.
  // Copies the element and its position (each when given); false when none.
  bool Find(const T& key, int direction, T* element = nullptr, int32_t* position = nullptr);

  // Overwrites the element at a position in place; false outside.
  bool SetAt(int32_t position, const T& element);

  // Removes the element Find would give, copying it out first.
  bool Remove(const T& key, int direction, T* element = nullptr, int32_t* position = nullptr);
  // Removes the element at a position (-1: the last), copying it out first.
  bool RemoveAt(int32_t position, T* element = nullptr);

  // The names the memory-budget cache's access tree uses for Remove and
  // SetAt. ReplaceAt without an element only tells whether the position is
  // in range; an element whose key belongs elsewhere stays where it is put.
  bool RemoveKey(const T& key, int direction, T* element = nullptr, int32_t* position = nullptr) {
    return Remove(key, direction, element, position);
  }
  bool ReplaceAt(int32_t position, const T* element = nullptr) {
    return element == nullptr ? position >= 0 && position < Count : SetAt(position, *element);
  }

  // Frees every node: no root, count 0.
  void Clear();

  int32_t GetCount() const { return Count; }
  // The root block (null for an empty tree) and the pool, for inspection.
  BT_BLOCK* GetRoot() const { return Root; }
  BT_MBASE& GetPool() { return Pool; }
  Node* NodeOf(BT_BLOCK* block) { return static_cast<Node*>(Pool.GetData(block)); }

 private:
  struct PathEntry {
    Node* NodePtr;
    int16_t Index;
  };

  bool Push(Node* node, int index);
  bool ReleasePath();
  bool Fail();
  int32_t PathPosition() const;
  int SearchNode(const Node* node, const T& key, int direction) const;
  bool KeyAtMost(const T& key, const T& element) const {
    return Compare::Equal(key, element) || Compare::Less(key, element);
  }
  bool SeekKey(const T& key, bool exact, int direction);
  bool SeekIndex(int32_t position);
  bool GapSuccessor();
  bool GapPredecessor();
  bool InsertAtPath(const T& element);
  bool RemoveAtPath();
  int32_t SubtreeCount(const Node* node) const;
  Node* Child(Node* node, int slot) { return NodeOf(node->Children[slot].Block); }
  T& PathElement() { return Path[Depth - 1].NodePtr->Elements[Path[Depth - 1].Index]; }

  BT_MBASE Pool;
  BT_BLOCK* Root = nullptr;
  int32_t Count = 0;
  PathEntry Path[kMaxPath];
  int Depth = 0;
  T Temp;
  T Temp2;
  ChildSlot Carried{nullptr, 0};
};

#include "vorlan/BASE_SOURCE/mtree_impl.h"

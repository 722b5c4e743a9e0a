// Template bodies of MTREE; included by mtree.h only.
#pragma once

// Implements a B-tree that finds elements by key or by position, using Path as the record of the
// way down from the root. SeekKey and SeekIndex empty the path and fill it again; InsertAtPath and
// RemoveAtPath then climb it to split, refill or merge nodes. In a node, child j holds what comes
// before element j, so one Index can name an element or the child to its left. The counts in the
// child slots have to match the subtrees after each change, because positions are computed from
// them.
template <class T, class C>
bool MTREE<T, C>::Push(Node* node, int index) {
  if (Depth >= kMaxPath) return false;
  Path[Depth++] = PathEntry{node, static_cast<int16_t>(index)};
  return true;
}

template <class T, class C>
bool MTREE<T, C>::ReleasePath() {
  // PutBlock stands before ok in the condition so that it runs for each node, even after one has
  // reported failure.
  bool ok = true;
  while (Depth > 0) ok = Pool.PutBlock(Path[--Depth].NodePtr, false) && ok;
  return ok;
}

template <class T, class C>
bool MTREE<T, C>::Fail() {
  ReleasePath();
  Pool.Discard();
  return false;
}

template <class T, class C>
int32_t MTREE<T, C>::SubtreeCount(const Node* node) const {
  int32_t total = node->KeyCount;
  if (!node->IsLeaf()) {
    // A node with n elements has n + 1 children, hence the inclusive bound.
    for (int j = 0; j <= node->KeyCount; ++j) total += node->Children[j].Count;
  }
  return total;
}

template <class T, class C>
int32_t MTREE<T, C>::PathPosition() const {
  // Adds up what lies left of the path. If the root has one element and children of 40 and 33, a
  // path through child 1 to leaf slot 5 gives 1 + 40 + 5 = 46.
  int32_t position = 0;
  for (int i = 0; i < Depth; ++i) {
    const Node* node = Path[i].NodePtr;
    const int index = Path[i].Index;
    position += index;
    if (node->IsLeaf()) continue;
    for (int j = 0; j < index; ++j) position += node->Children[j].Count;
    // When the path ends at an inner element, the whole subtree to its left also precedes it.
    // Higher up, that child is the one entered, and the next levels count its part.
    if (i == Depth - 1) position += node->Children[index].Count;
  }
  return position;
}

// The slot of key in a node: n when key is greater than every element;
// otherwise the first element key is at most, for direction > 0 moved on to
// the last element equal to key.
template <class T, class C>
int MTREE<T, C>::SearchNode(const Node* node, const T& key, int direction) const {
  const int n = node->KeyCount;
  const T* e = node->Elements;
  // Reads the last element, so the node must hold at least one; RemoveAtPath keeps this true by
  // dropping a root that becomes empty.
  if (!KeyAtMost(key, e[n - 1])) return n;
  int s;
  if (KeyAtMost(key, e[0])) {
    if (direction <= 0) return 0;
    s = 0;
  } else {
    int lo = 0, hi = n - 1;  // key > e[lo], key <= e[hi]
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (KeyAtMost(key, e[mid])) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
    s = hi;
  }
  // For elements 10, 20, 20, 30 and key 20 the halving ends at slot 1, and a positive direction
  // moves on to slot 2.
  if (direction > 0) {
    while (s + 1 < n && C::Equal(key, e[s + 1])) ++s;
  }
  return s;
}

// Builds the path from the root for key. Without exact the path ends at the
// insertion gap in a leaf. With exact it ends at the element Find names, or
// is left empty when there is none. False only on a full path.
template <class T, class C>
bool MTREE<T, C>::SeekKey(const T& key, bool exact, int direction) {
  if (!exact && direction == 0) direction = -1;
  ReleasePath();
  // Returns true with an empty path; Find and Remove tell this from a hit by testing Depth.
  if (Root == nullptr) return true;
  Node* node = NodeOf(Root);
  int foundDepth = -1;
  int foundIndex = 0;
  for (;;) {
    int s = SearchNode(node, key, direction);
    if (s < node->KeyCount && C::Equal(key, node->Elements[s])) {
      // Equal elements may continue in the child on the searched side, so the descent goes on and
      // a deeper match replaces this one. The last one recorded is the outermost in the given
      // direction.
      foundDepth = Depth;
      foundIndex = s;
      if (exact && direction == 0) return Push(node, s) ? true : Fail();
      if (direction > 0) ++s;
    }
    if (!Push(node, s)) return Fail();
    if (node->IsLeaf()) break;
    node = Child(node, s);
  }
  if (!exact) return true;
  const int magnitude = direction < 0 ? -direction : direction;
  // The leaf gap lies beyond all equal elements in the search direction, so its neighbour is the
  // first greater or the last smaller element.
  if (magnitude == 3 || (magnitude == 2 && foundDepth < 0)) {
    return direction >= 0 ? GapSuccessor() : GapPredecessor();
  }
  if (foundDepth >= 0) {
    while (Depth > foundDepth + 1) Pool.PutBlock(Path[--Depth].NodePtr, false);
    // The index is set back to the match, because the descent for a positive direction stored the
    // slot after it.
    Path[foundDepth].Index = static_cast<int16_t>(foundIndex);
    return true;
  }
  ReleasePath();
  return true;
}

// Moves the path from a leaf gap to the element right after it (empty path
// when the gap is at the end).
template <class T, class C>
bool MTREE<T, C>::GapSuccessor() {
  for (int i = Depth - 1; i >= 0; --i) {
    // A gap behind a node's last element continues in the parent, where the index of the child
    // just left is also that of the element following it.
    if (Path[i].Index < Path[i].NodePtr->KeyCount) return true;
    Pool.PutBlock(Path[i].NodePtr, false);
    Depth = i;
  }
  return true;
}

// Moves the path from a leaf gap to the element right before it.
template <class T, class C>
bool MTREE<T, C>::GapPredecessor() {
  for (int i = Depth - 1; i >= 0; --i) {
    // The element before child slot i is element i - 1, hence the step back.
    if (Path[i].Index > 0) {
      --Path[i].Index;
      return true;
    }
    Pool.PutBlock(Path[i].NodePtr, false);
    Depth = i;
  }
  return true;
}

template <class T, class C>
bool MTREE<T, C>::SeekIndex(int32_t position) {
  ReleasePath();
  if (position < 0 || position >= Count || Root == nullptr) return false;
  Node* node = NodeOf(Root);
  for (;;) {
    if (node->IsLeaf()) {
      if (position >= node->KeyCount) return Fail();
      return Push(node, position) ? true : Fail();
    }
    Node* next = nullptr;
    // With children of 40 and 33, position 46 skips 40 elements and the one between them, leaving
    // 5 to look up in child 1.
    for (int j = 0; j <= node->KeyCount; ++j) {
      const int32_t c = node->Children[j].Count;
      if (position < c) {
        if (!Push(node, j)) return Fail();
        next = Child(node, j);
        break;
      }
      // A remainder equal to the child's count names the element right after that child; the last
      // child has none.
      if (j < node->KeyCount && position == c) return Push(node, j) ? true : Fail();
      position -= c + 1;
    }
    if (next == nullptr) return Fail();
    node = next;
  }
}

template <class T, class C>
bool MTREE<T, C>::InsertAtPath(const T& element) {
  // Temp is the element to place on the current level and Carried the new block that belongs to
  // its right. At the leaf there is no such block, so the empty slot keeps the leaf's children
  // null.
  Temp = element;
  Carried = ChildSlot{nullptr, 0};
  bool firstLevel = true;
  while (Depth > 0) {
    const PathEntry entry = Path[--Depth];
    Node* node = entry.NodePtr;
    const int s = entry.Index;
    const int n = node->KeyCount;
    T* e = node->Elements;
    ChildSlot* c = node->Children;
    // The split below moved these elements to the new block and one more up: a full leaf of 64
    // plus the new element becomes 32, 1 and 32, and 64 - 32 leaves the correct 32.
    if (!firstLevel) c[s].Count -= Carried.Count;
    if (n < kMaxKeys) {
      std::memmove(&e[s + 1], &e[s], sizeof(T) * static_cast<size_t>(n - s));
      // Child s stays to the left of the new element, so the shift starts one slot later than for
      // the elements.
      std::memmove(&c[s + 2], &c[s + 1], sizeof(ChildSlot) * static_cast<size_t>(n - s));
      e[s] = Temp;
      c[s + 1] = Carried;
      node->KeyCount = static_cast<int16_t>(n + 1);
      Pool.MarkChanged(node);
      Pool.PutBlock(node, true);
      // The entries still on the path are the ancestors of this node, and each subtree they lead
      // to has grown by one.
      for (int i = 0; i < Depth; ++i) Path[i].NodePtr->Children[Path[i].Index].Count += 1;
      ReleasePath();
      ++Count;
      Pool.SetRoot(Root, Count);
      return true;
    }
    BT_BLOCK* rightBlock = nullptr;
    Node* right = static_cast<Node*>(Pool.Alloc(&rightBlock));
    if (right == nullptr) {
      Pool.PutBlock(node, true);
      return Fail();
    }
    T* re = right->Elements;
    ChildSlot* rc = right->Children;
    // A full node and the new element make 65, divided into 32 on the left, one going up and 32 on
    // the right. Here the new element is itself the middle one, and its block becomes the first
    // child on the right.
    if (s == kMinKeys) {
      std::memcpy(re, &e[32], sizeof(T) * 32);
      std::memcpy(&rc[1], &c[33], sizeof(ChildSlot) * 32);
      rc[0] = Carried;
      Temp2 = Temp;
    } else if (s > kMinKeys) {
      // For s = 40 the right node takes elements 33 to 39, the new one at slot 7 and then 40 to
      // 63, which makes 7 + 1 + 24 = 32.
      Temp2 = e[32];
      std::memcpy(re, &e[33], sizeof(T) * static_cast<size_t>(s - 33));
      re[s - 33] = Temp;
      std::memcpy(&re[s - 32], &e[s], sizeof(T) * static_cast<size_t>(64 - s));
      std::memcpy(rc, &c[33], sizeof(ChildSlot) * static_cast<size_t>(s - 32));
      rc[s - 32] = Carried;
      std::memcpy(&rc[s - 31], &c[s + 1], sizeof(ChildSlot) * static_cast<size_t>(64 - s));
    } else {
      // The new element falls in the left half, so old element 31 becomes the middle. For s = 10,
      // elements 10 to 30 move up one slot and the left node again has 32.
      Temp2 = e[31];
      std::memcpy(re, &e[32], sizeof(T) * 32);
      std::memcpy(rc, &c[32], sizeof(ChildSlot) * 33);
      std::memmove(&e[s + 1], &e[s], sizeof(T) * static_cast<size_t>(31 - s));
      std::memmove(&c[s + 2], &c[s + 1], sizeof(ChildSlot) * static_cast<size_t>(31 - s));
      e[s] = Temp;
      c[s + 1] = Carried;
    }
    // These children now belong to the right node; clearing the slots keeps a block from being
    // referenced twice.
    std::memset(static_cast<void*>(&c[33]), 0, sizeof(ChildSlot) * 32);
    node->KeyCount = 32;
    right->KeyCount = 32;
    Temp = Temp2;
    // Summed after the split, so the new element is included if it ended up on the right.
    Carried = ChildSlot{rightBlock, SubtreeCount(right)};
    Pool.MarkChanged(node);
    Pool.PutBlock(node, true);
    Pool.PutBlock(right, true);
    firstLevel = false;
  }
  BT_BLOCK* rootBlock = nullptr;
  Node* root = static_cast<Node*>(Pool.Alloc(&rootBlock));
  if (root == nullptr) return Fail();
  root->KeyCount = 1;
  root->Elements[0] = Temp;
  // Reached for an empty tree or after the old root was split. Count does not yet include the new
  // element: for the 65th it is 64, and 64 - 32 gives the left child's 32.
  root->Children[0] = ChildSlot{Root, firstLevel ? Count : Count - Carried.Count};
  root->Children[1] = Carried;
  Pool.PutBlock(root, true);
  Root = rootBlock;
  ++Count;
  Pool.SetRoot(Root, Count);
  return true;
}

template <class T, class C>
bool MTREE<T, C>::RemoveAtPath() {
  Node* node = Path[Depth - 1].NodePtr;
  if (!node->IsLeaf()) {
    // Replace the element by its predecessor and remove that from its leaf.
    const int s = Path[Depth - 1].Index;
    // Index s also names the child left of the element, so the entry already on the path serves as
    // the first step down to the predecessor.
    Node* child = Child(node, s);
    while (!child->IsLeaf()) {
      if (!Push(child, child->KeyCount)) return Fail();
      child = Child(child, child->KeyCount);
    }
    if (!Push(child, child->KeyCount - 1)) return Fail();
    node->Elements[s] = child->Elements[child->KeyCount - 1];
    Pool.MarkChanged(node);
  }
  Node* cur = Path[Depth - 1].NodePtr;
  const int slot = Path[Depth - 1].Index;
  std::memmove(&cur->Elements[slot], &cur->Elements[slot + 1],
               sizeof(T) * static_cast<size_t>(cur->KeyCount - slot - 1));
  cur->KeyCount = static_cast<int16_t>(cur->KeyCount - 1);
  // The counts are corrected before any rebalancing, since the steps below only shift amounts
  // between neighbouring slots.
  for (int i = 0; i < Depth - 1; ++i) Path[i].NodePtr->Children[Path[i].Index].Count -= 1;
  --Count;

  for (int level = Depth - 1; cur->KeyCount < kMinKeys; --level) {
    if (level == 0) {
      // The root may hold fewer than 32 elements. Once it is empty, its single child takes over,
      // or null when the last element of the tree is gone. The path is emptied first so that
      // ReleasePath does not touch the freed node.
      if (cur->KeyCount == 0) {
        BT_BLOCK* next = cur->Children[0].Block;
        Depth = 0;
        Pool.Free(cur);
        Root = next;
      }
      break;
    }
    Node* parent = Path[level - 1].NodePtr;
    int k = Path[level - 1].Index;
    ChildSlot* pc = parent->Children;
    // The right sibling is tried first; the left one serves only the last child, which has no
    // right neighbour.
    if (k < parent->KeyCount) {
      Node* sibling = Child(parent, k + 1);
      const int sn = sibling->KeyCount;
      if (sn > kMinKeys) {
        const int cn = cur->KeyCount;
        // Order is kept by rotating through the parent: its element comes down to the end of cur,
        // and the sibling's first element takes its place.
        cur->Elements[cn] = parent->Elements[k];
        cur->Children[cn + 1] = sibling->Children[0];
        cur->KeyCount = static_cast<int16_t>(cn + 1);
        parent->Elements[k] = sibling->Elements[0];
        // The sibling's first subtree changes sides together with one element; between leaves this
        // is 0 + 1.
        const int32_t moved = sibling->Children[0].Count + 1;
        std::memmove(&sibling->Elements[0], &sibling->Elements[1], sizeof(T) * static_cast<size_t>(sn - 1));
        std::memmove(&sibling->Children[0], &sibling->Children[1], sizeof(ChildSlot) * static_cast<size_t>(sn));
        sibling->Children[sn] = ChildSlot{nullptr, 0};
        sibling->KeyCount = static_cast<int16_t>(sn - 1);
        pc[k].Count += moved;
        pc[k + 1].Count -= moved;
        break;
      }
    } else {
      // From here k is the left sibling and cur is child k + 1, as the merge below also expects.
      --k;
      Node* sibling = Child(parent, k);
      const int ln = sibling->KeyCount;
      if (ln > kMinKeys) {
        const int cn = cur->KeyCount;
        std::memmove(&cur->Elements[1], &cur->Elements[0], sizeof(T) * static_cast<size_t>(cn));
        std::memmove(&cur->Children[1], &cur->Children[0], sizeof(ChildSlot) * static_cast<size_t>(cn + 1));
        cur->Elements[0] = parent->Elements[k];
        cur->Children[0] = sibling->Children[ln];
        cur->KeyCount = static_cast<int16_t>(cn + 1);
        const int32_t moved = sibling->Children[ln].Count + 1;
        parent->Elements[k] = sibling->Elements[ln - 1];
        sibling->Children[ln] = ChildSlot{nullptr, 0};
        sibling->KeyCount = static_cast<int16_t>(ln - 1);
        pc[k].Count -= moved;
        pc[k + 1].Count += moved;
        break;
      }
    }
    // Merge child k + 1 into child k.
    Node* left = Child(parent, k);
    Node* right = Child(parent, k + 1);
    const int ln = left->KeyCount;
    const int rn = right->KeyCount;
    // The merge fits exactly: one node has 31 elements, the other 32, and the parent's element
    // between them makes 64, which is kMaxKeys.
    left->Elements[ln] = parent->Elements[k];
    std::memcpy(&left->Elements[ln + 1], right->Elements, sizeof(T) * static_cast<size_t>(rn));
    std::memcpy(&left->Children[ln + 1], right->Children, sizeof(ChildSlot) * static_cast<size_t>(rn + 1));
    left->KeyCount = static_cast<int16_t>(ln + 1 + rn);
    // Counts further up stay as they are, because the parent's element only moves down within the
    // same subtree.
    pc[k].Count += pc[k + 1].Count + 1;
    const int pn = parent->KeyCount;
    std::memmove(&parent->Elements[k], &parent->Elements[k + 1], sizeof(T) * static_cast<size_t>(pn - k - 1));
    std::memmove(&pc[k + 1], &pc[k + 2], sizeof(ChildSlot) * static_cast<size_t>(pn - k - 1));
    pc[pn] = ChildSlot{nullptr, 0};
    parent->KeyCount = static_cast<int16_t>(pn - 1);
    Pool.Free(right);
    Depth = level;  // the merged child leaves the path
    // The parent has lost an element and may now be short itself, so the loop goes on one level
    // higher.
    cur = parent;
  }
  ReleasePath();
  Pool.SetRoot(Root, Count);
  return true;
}

template <class T, class C>
bool MTREE<T, C>::Insert(const T& element, int direction, int32_t* position) {
  int32_t place = 0;
  if (Root != nullptr) {
    if (!SeekKey(element, false, direction)) return false;
    // The place must be read here, because InsertAtPath uses up the path.
    place = PathPosition();
  } else {
    ReleasePath();
  }
  if (!InsertAtPath(element)) return false;
  if (position != nullptr) *position = place;
  return true;
}

template <class T, class C>
bool MTREE<T, C>::GetAt(int32_t position, T* element) {
  if (!SeekIndex(position)) return false;
  if (element != nullptr) *element = PathElement();
  ReleasePath();
  return true;
}

template <class T, class C>
bool MTREE<T, C>::Find(const T& key, int direction, T* element, int32_t* position) {
  if (!SeekKey(key, true, direction) || Depth == 0) return false;
  if (element != nullptr) *element = PathElement();
  if (position != nullptr) *position = PathPosition();
  ReleasePath();
  return true;
}

template <class T, class C>
bool MTREE<T, C>::SetAt(int32_t position, const T& element) {
  if (!SeekIndex(position)) return false;
  // Order is not checked, and since SearchNode expects sorted elements, a key out of place can
  // make later searches miss.
  PathElement() = element;
  Pool.MarkChanged(Path[Depth - 1].NodePtr);
  ReleasePath();
  return true;
}

template <class T, class C>
bool MTREE<T, C>::Remove(const T& key, int direction, T* element, int32_t* position) {
  if (!SeekKey(key, true, direction) || Depth == 0) return false;
  // Element and position are taken first, because RemoveAtPath overwrites the slot and empties the
  // path.
  if (element != nullptr) *element = PathElement();
  if (position != nullptr) *position = PathPosition();
  return RemoveAtPath();
}

template <class T, class C>
bool MTREE<T, C>::RemoveAt(int32_t position, T* element) {
  // In an empty tree this stays -1, which SeekIndex rejects.
  if (position == -1) position = Count - 1;
  if (!SeekIndex(position)) return false;
  if (element != nullptr) *element = PathElement();
  return RemoveAtPath();
}

template <class T, class C>
void MTREE<T, C>::Clear() {
  // The path points into blocks that FreeAll releases, so it is emptied first.
  ReleasePath();
  Pool.FreeAll();
  Root = nullptr;
  Count = 0;
}

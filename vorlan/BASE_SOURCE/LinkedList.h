// TLinkedList: a singly linked list with a head node. The head carries a
// default value and is never a member. Not thread-safe; one owner.
#pragma once

// Thrown when an iterator past the end is moved or read.
class BadIterator {};

template <class T>
class TLinkedList {
 public:
  struct Node {
    T Value{};
    Node* Next = nullptr;
  };

  // Forward iterator over the members; moving or reading it past the end
  // throws BadIterator.
  class Iterator {
   public:
    explicit Iterator(Node* node = nullptr) : Current(node) {}
    T& operator*() const {
      if (Current == nullptr) throw BadIterator();
      return Current->Value;
    }
    T* operator->() const { return &**this; }
    Iterator& operator++() {
      if (Current == nullptr) throw BadIterator();
      Current = Current->Next;
      return *this;
    }
    bool operator==(const Iterator& other) const { return Current == other.Current; }
    bool AtEnd() const { return Current == nullptr; }
    Node* GetNode() const { return Current; }

   private:
    Node* Current;
  };

  TLinkedList() : Head(new Node) {}
  TLinkedList(const TLinkedList& other) : Head(new Node) { *this = other; }
  ~TLinkedList() {
    Clear();
    delete Head;
  }
  // Unless other is this list: Clear(), then copies of other's values in order.
  TLinkedList& operator=(const TLinkedList& other) {
    if (this == &other) return *this;
    Clear();
    Node* tail = Head;
    for (Node* n = other.First(); n != nullptr; n = n->Next) {
      InsertAfter(tail, n->Value);
      tail = tail->Next;
    }
    return *this;
  }

  bool IsEmpty() const { return Head->Next == nullptr; }
  // The head node (not a member); inserting after it puts a value first.
  Node* GetHead() const { return Head; }
  // The first member node, null when the list is empty.
  Node* First() const { return Head->Next; }

  // Links a copy of value right after node; nothing when node is null.
  void InsertAfter(Node* node, const T& value) {
    if (node == nullptr) return;
    Node* n = new Node{value, node->Next};
    node->Next = n;
  }

  // The first member whose value equals value, or null.
  Node* Find(const T& value) const {
    for (Node* n = First(); n != nullptr; n = n->Next) {
      if (n->Value == value) return n;
    }
    return nullptr;
  }

  // Unlinks and frees the first member equal to value; false when none.
  bool Remove(const T& value) {
    for (Node* prev = Head; prev->Next != nullptr; prev = prev->Next) {
      if (prev->Next->Value == value) {
        Node* n = prev->Next;
        prev->Next = n->Next;
        delete n;
        return true;
      }
    }
    return false;
  }

  void Clear() {
    while (Head->Next != nullptr) {
      Node* n = Head->Next;
      Head->Next = n->Next;
      delete n;
    }
  }

  Iterator begin() const { return Iterator(First()); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  Node* Head;
};

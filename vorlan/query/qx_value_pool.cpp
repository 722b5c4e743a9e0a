// Per-thread free lists for the small objects that evaluation makes and drops
// for every value: number and text nodes and shared texts. The sanitizer
// builds use the plain heap, so that a use after free stays visible.
#include <new>
#include <type_traits>

#include "vorlan/query/qx_expression.h"

#if defined(__SANITIZE_ADDRESS__)
#define QX_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_PLAIN_HEAP 1
#endif
#endif

namespace {

#ifndef QX_PLAIN_HEAP
// Keeps at most Limit freed pieces of one size. Trivially destructible, so
// that objects destroyed late in the process still find it; what a thread
// keeps when it ends stays with the process.
template <std::size_t Size>
class FreeList {
 public:
  static constexpr int Limit = 1024;
  void* Take() {
    if (Head == nullptr) return ::operator new(Size);
    Link* piece = Head;
    Head = piece->Next;
    --Count;
    return piece;
  }
  void Give(void* piece) {
    if (Count >= Limit) {
      ::operator delete(piece);
      return;
    }
    Head = new (piece) Link{Head};
    ++Count;
  }

 private:
  struct Link {
    Link* Next;
  };
  static_assert(Size >= sizeof(Link));
  Link* Head = nullptr;
  int Count = 0;
};

template <std::size_t Size>
FreeList<Size>& Pool() {
  static_assert(std::is_trivially_destructible_v<FreeList<Size>>);
  thread_local constinit FreeList<Size> list{};
  return list;
}

template <typename Object>
void* Take(std::size_t size) {
  if (size != sizeof(Object)) return ::operator new(size);
  return Pool<sizeof(Object)>().Take();
}

template <typename Object>
void Give(void* piece, std::size_t size) {
  if (piece == nullptr) return;
  if (size != sizeof(Object)) {
    ::operator delete(piece);
    return;
  }
  Pool<sizeof(Object)>().Give(piece);
}
#else
template <typename Object>
void* Take(std::size_t size) {
  return ::operator new(size);
}
template <typename Object>
void Give(void* piece, std::size_t) {
  ::operator delete(piece);
}
#endif

}  // namespace

void* QX_SharedText::operator new(std::size_t size) { return Take<QX_SharedText>(size); }
void QX_SharedText::operator delete(void* piece, std::size_t size) {
  Give<QX_SharedText>(piece, size);
}
void* QX_StrExpr::operator new(std::size_t size) { return Take<QX_StrExpr>(size); }
void QX_StrExpr::operator delete(void* piece, std::size_t size) { Give<QX_StrExpr>(piece, size); }
void* QX_NumExpr::operator new(std::size_t size) { return Take<QX_NumExpr>(size); }
void QX_NumExpr::operator delete(void* piece, std::size_t size) { Give<QX_NumExpr>(piece, size); }

// TCheckedArray: a counted array whose element access checks the index.
// Writing at or beyond the end grows the array by its growth step; reading
// outside throws. Not thread-safe; one owner.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Thrown for an index outside a TCheckedArray (also after growth).
class ArrayIndexOutOfBounds {};

template <class T>
class TCheckedArray {
 public:
  // An array of count default-constructed elements; writes past the end grow
  // it by growthStep elements (0: never grows). A negative count throws.
  explicit TCheckedArray(int32_t count = 0, int32_t growthStep = 0) : GrowthStep(growthStep) {
    Resize(count);
  }
  TCheckedArray(const TCheckedArray& other) : GrowthStep(other.GrowthStep) { *this = other; }
  // Replaces the elements by copies of other's; keeps this array's growth step.
  TCheckedArray& operator=(const TCheckedArray& other) {
    if (this == &other) return *this;
    Items = other.Items;
    Count = other.Count;
    return *this;
  }

  // Access for change: an index at or beyond the count grows the array by
  // the growth step first. Throws ArrayIndexOutOfBounds for a negative index,
  // a growth step of 0, or an index still outside after one growth.
  T& operator[](int32_t index) {
    if (index < 0) throw ArrayIndexOutOfBounds();
    if (index >= Count) {
      if (GrowthStep <= 0 || static_cast<int64_t>(Count) + GrowthStep > INT32_MAX) {
        throw ArrayIndexOutOfBounds();
      }
      Resize(Count + GrowthStep);
      if (index >= Count) throw ArrayIndexOutOfBounds();
    }
    return Items[static_cast<size_t>(index)];
  }
  // Access for reading: throws ArrayIndexOutOfBounds outside 0 .. count - 1.
  const T& operator[](int32_t index) const {
    if (index < 0 || index >= Count) throw ArrayIndexOutOfBounds();
    return Items[static_cast<size_t>(index)];
  }

  // n default-constructed elements, the first min(count, n) assigned from the
  // old ones. A negative n throws ArrayIndexOutOfBounds.
  void Resize(int32_t n) {
    if (n < 0) throw ArrayIndexOutOfBounds();
    std::vector<T> items(static_cast<size_t>(n));
    const auto keep = static_cast<size_t>(std::min(Count, n));
    for (size_t i = 0; i < keep; ++i) items[i] = Items[i];
    Items.swap(items);
    Count = n;
  }

  int32_t GetCount() const { return Count; }
  int32_t GetGrowthStep() const { return GrowthStep; }
  void SetGrowthStep(int32_t step) { GrowthStep = step; }

 private:
  int32_t Count = 0;
  int32_t GrowthStep = 0;
  std::vector<T> Items;
};

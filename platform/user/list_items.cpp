// Item lists of LISTBOX and COMBOBOX.
#include "platform/user/list_items.h"

namespace user_internal {
namespace {

// Orders and searches item texts by folding each Windows-1252 byte to upper case before comparing.
// CompareNoCase underlies both the binary search in SortedPosition and the linear scan in
// FindItem, so insertion and lookup agree on which texts are equal.
unsigned char Fold(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

}  // namespace

int CompareNoCase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(static_cast<unsigned char>(a[i]));
    unsigned char y = Fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int SortedPosition(const std::vector<ListItem>& items, const std::string& text) {
  int low = 0, high = static_cast<int>(items.size());
  while (low < high) {
    int mid = (low + high) / 2;
    // Needs a list already in CompareNoCase order. Adding "b" to A, b, B, c tries index 2, then 3,
    // and returns 3.
    if (CompareNoCase(items[static_cast<size_t>(mid)].text, text) <= 0) low = mid + 1;
    else high = mid;
  }
  return low;
}

int FindItem(const std::vector<ListItem>& items, int start, const std::string& prefix, bool exact) {
  int count = static_cast<int>(items.size());
  if (count == 0) return -1;
  if (start < -1 || start >= count) start = -1;
  for (int step = 1; step <= count; ++step) {
    // With start 1 of 3 items the order is 2, 0, 1, so the start item itself is tried last.
    int i = (start + step) % count;
    const std::string& t = items[static_cast<size_t>(i)].text;
    if (exact) {
      if (CompareNoCase(t, prefix) == 0) return i;
    } else if (t.size() >= prefix.size() && CompareNoCase(t.substr(0, prefix.size()), prefix) == 0) {
      return i;
    }
  }
  return -1;
}

}  // namespace user_internal

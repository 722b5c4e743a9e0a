// TCookieStringList: sorted or unsorted owned items, compared with the
// system's string comparison.
#include <algorithm>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

// Keeps owned strings with a cookie each, normalised on entry by the flags given here. Add
// prepares the text, asks FindEqual about duplicates and then appends or inserts. In a sorted list
// both the search and the insertion rely on the order set by Compare, so they must go on sharing
// it.
TCookieStringList::TCookieStringList(bool sorted, bool caseSensitive, bool allowDuplicates,
                                     bool trim, bool lowerCase, int32_t capacity)
    : Sorted(sorted),
      CaseSensitive(caseSensitive),
      AllowDuplicates(allowDuplicates),
      Trim(trim),
      LowerCase(lowerCase) {
  // Caps only the advance reservation at 1048576 entries; the list can still grow past it.
  if (capacity > 0) Items.reserve(static_cast<size_t>(std::min<int32_t>(capacity, 1 << 20)));
}

// The case rule comes from the stored item, which copied it from the list in Add.
int TCookieStringList::Compare(const TCookieString& stored, const std::string& text) {
  return stored.CaseSensitive ? lstrcmpA(stored.Text.c_str(), text.c_str())
                              : lstrcmpiA(stored.Text.c_str(), text.c_str());
}

int32_t TCookieStringList::FindEqual(const std::string& text) const {
  if (Sorted) {
    // Finds the first item not below text, so among equal texts the earliest index is returned.
    auto it = std::lower_bound(Items.begin(), Items.end(), text,
                               [](const auto& item, const std::string& t) { return Compare(*item, t) < 0; });
    if (it != Items.end() && Compare(**it, text) == 0) return static_cast<int32_t>(it - Items.begin());
    return -1;
  }
  for (size_t i = 0; i < Items.size(); ++i) {
    if (Compare(*Items[i], text) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TCookieStringList::Add(const char* text, int32_t cookie, bool wantSortedIndex) {
  auto item = std::make_unique<TCookieString>();
  item->Cookie = cookie;
  item->Text = text == nullptr ? "" : text;
  item->CaseSensitive = CaseSensitive;
  if (LowerCase && !item->Text.empty()) {
    CharLowerBuffA(item->Text.data(), static_cast<DWORD>(item->Text.size()));
  }
  if (Trim) {
    const size_t first = item->Text.find_first_not_of(' ');
    if (first == std::string::npos) {
      item->Text.clear();
    } else {
      // For " ab " first is 1 and the last non-space is 2, so 2 - 1 + 1 = 2 characters stay.
      item->Text = item->Text.substr(first, item->Text.find_last_not_of(' ') - first + 1);
    }
  }
  // Checked after lowering and trimming, so texts that differ only in what those remove count as
  // duplicates.
  if (!AllowDuplicates && FindEqual(item->Text) >= 0) return -1;
  if (!Sorted) {
    Items.push_back(std::move(item));
    return static_cast<int32_t>(Items.size() - 1);
  }
  // After every item that does not sort after it: equal texts keep the
  // order in which they were added.
  auto at = std::upper_bound(Items.begin(), Items.end(), item->Text,
                             [](const std::string& t, const auto& stored) { return Compare(*stored, t) > 0; });
  // Taken before the insertion, which invalidates the iterator.
  const auto index = static_cast<int32_t>(at - Items.begin());
  Items.insert(at, std::move(item));
  (void)wantSortedIndex;
  return index;
}

// The list keeps ownership. Later additions move only the owning pointers, so the item's address
// stays good.
const TCookieString* TCookieStringList::Item(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return Items[static_cast<size_t>(index)].get();
}

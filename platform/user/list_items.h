// Item lists shared by LISTBOX and COMBOBOX: texts with item data, sorted
// insertion and the string searches of Win32 (case-insensitive).
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/win_types.h"

namespace user_internal {

struct ListItem {
  std::string text;
  LPARAM data = 0;
};

// Case-insensitive comparison of Windows-1252 texts (letters of the
// Latin-1 range folded as well).
int CompareNoCase(const std::string& a, const std::string& b);

// Where a sorted list takes `text`: after the items that compare equal.
int SortedPosition(const std::vector<ListItem>& items, const std::string& text);

// LB_FINDSTRING / CB_FINDSTRING: the first item after `start` (-1: from
// the top) whose text begins with `prefix` (exact: equals it), wrapping
// round; -1 when none.
int FindItem(const std::vector<ListItem>& items, int start, const std::string& prefix, bool exact);

}  // namespace user_internal

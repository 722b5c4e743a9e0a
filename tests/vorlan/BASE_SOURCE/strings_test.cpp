// TUSStrings splitting, duplicates and index access; the in-place trims.
#include <gtest/gtest.h>

#include <vector>

#include "vorlan/BASE_SOURCE/mystring_util.h"

namespace {

// Checks TUSStrings and the char trims by comparing whole results. Items copies a list into a
// vector through GetCount and the const index operator, so one comparison covers count, order and
// content. The split tests fix what becomes of blanks, empty pieces and the rest after a limit;
// the later ones follow one list through adds, index writes and cuts, so their steps depend on
// each other.
std::vector<std::string> Items(const TUSStrings& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
  return out;
}

using V = std::vector<std::string>;

TEST(USStrings, SplitConstructors) {
  // The short constructor trims each piece and keeps empty ones in the middle, but a separator at
  // the very end adds no empty item.
  EXPECT_EQ(Items(TUSStrings(" a ; b ;", ';')), (V{"a", "b"}));
  EXPECT_EQ(Items(TUSStrings("a;;b", ';')), (V{"a", "", "b"}));
  EXPECT_EQ(Items(TUSStrings("a; ;b;", ';')), (V{"a", "", "b"}));
  EXPECT_EQ(Items(TUSStrings("", ';')), V{});
  EXPECT_EQ(Items(TUSStrings(nullptr, ';')), V{});
  EXPECT_EQ(Items(TUSStrings("x;x", ';')), (V{"x", "x"}));  // duplicates allowed

  const struct {
    const char* text;
    char sep;
    // Number of items split off before the rest is kept whole, -1 for no limit: "a|b|c|d|e" with 3
    // gives a, b, c and "d|e". An empty item put in by addEmpty counts too, so "a*b*" with 2 gives
    // a, an empty item and "b*".
    int32_t max;
    bool trim, addEmpty;
    V want;
  } cases[] = {
      {"a,b,c", ',', 1, true, false, {"a", "b,c"}},
      {"x*y", '*', -1, false, true, {"x", "", "y"}},
      {" x *y", '*', -1, false, false, {" x ", "y"}},
      {"a|b|c|d|e", '|', 3, true, false, {"a", "b", "c", "d|e"}},
      {"a*b*", '*', 2, false, true, {"a", "", "b*"}},
      {"p\\q\\ ", '\\', -1, true, false, {"p", "q"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Items(TUSStrings(c.text, c.sep, c.max, c.trim, c.addEmpty)), c.want) << c.text;
  }
}

TEST(USStrings, AddDuplicatesAndIndexAccess) {
  TUSStrings unique(false);
  EXPECT_EQ(unique.Add("a"), 0);
  EXPECT_EQ(unique.Add("b"), 1);
  EXPECT_EQ(unique.Add("a"), -1);
  EXPECT_EQ(unique.Add("A"), 2);  // with case
  EXPECT_EQ(unique.GetCount(), 3);

  TUSStrings any(true);
  any.Add("a");
  any.Add("b");
  // The new entry is at index 2, yet the result is 0, so it can't be used as the position of what
  // was just added.
  EXPECT_EQ(any.Append("a"), 0);  // index of the first equal text
  EXPECT_EQ(any.GetCount(), 3);

  EXPECT_EQ(any[-1], "");
  EXPECT_EQ(any[3], "");
  const TUSStrings& constant = any;
  EXPECT_EQ(constant[3], "");
  EXPECT_EQ(constant.At(99), "");
  // Writing through an index outside the list changes nothing shared.
  any[7] = "junk";
  // Looks at another index outside the list after the write, where a common placeholder would now
  // show "junk".
  EXPECT_EQ(any[8], "");
  EXPECT_EQ(constant[8], "");
  EXPECT_EQ(any.GetCount(), 3);

  unique = any;  // under the target's rule: the second "a" is refused
  EXPECT_EQ(Items(unique), (V{"a", "b"}));
  unique.Assign(TUSStrings("c;c;d", ';'));
  EXPECT_EQ(Items(unique), (V{"c", "d"}));
  TUSStrings copy(unique);
  // Source and target are the same list, so the loop must stop at the count it started with: 2
  // items become 4.
  copy.AppendAll(copy);
  EXPECT_EQ(Items(copy), (V{"c", "d", "c", "d"}));
  copy.SetCount(0);
  EXPECT_EQ(copy.GetCount(), 0);
}

TEST(USStrings, FirstEqualIndexFollowsChanges) {
  TUSStrings unique(false);
  unique.Add("a");
  unique.Add("b");
  // This write doesn't go through Add, so the search for equal texts has to notice it: "a" is free
  // again and "c" is taken.
  unique[0] = "c";  // changed through the index: "a" is gone
  EXPECT_EQ(unique.Add("a"), 2);
  EXPECT_EQ(unique.Add("c"), -1);
  unique.SetCount(1);  // only "c" is left
  EXPECT_EQ(unique.Add("a"), 1);
  EXPECT_EQ(unique.Add("b"), 2);
  unique.Clear();
  EXPECT_EQ(unique.Add("b"), 0);

  TUSStrings any(true);
  // Holds "0" to "99" ten times over, so "42" is first found at 42 and, once that entry is
  // changed, at 142.
  for (int i = 0; i < 1000; ++i) any.Add(std::to_string(i % 100));
  EXPECT_EQ(any.Add("42"), 42);
  any[42] = "x";
  EXPECT_EQ(any.Add("42"), 142);
  EXPECT_EQ(any.Add("x"), 42);
  EXPECT_EQ(any.GetCount(), 1003);
}

TEST(CharTrims, InPlace) {
  char a[] = "xxabcxx";
  TrimLeadingChar(a, 'x');
  EXPECT_STREQ(a, "abcxx");
  CutTrailingChar(a, 'x');
  EXPECT_STREQ(a, "abc");
  char b[] = "1.234.567";
  EXPECT_EQ(RemoveChar(b, '.'), 2);
  EXPECT_STREQ(b, "1234567");
  char c[] = "____";
  CutTrailingChar(c, '_');
  EXPECT_STREQ(c, "");
  TrimLeadingChar(nullptr, 'x');
  EXPECT_EQ(RemoveChar(nullptr, 'x'), 0);
}

}  // namespace

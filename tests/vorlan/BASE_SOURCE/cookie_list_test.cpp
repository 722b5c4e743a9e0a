// TCookieStringList: sorting, duplicates, trimming and lower case.
#include <gtest/gtest.h>

#include <vector>

#include "vorlan/BASE_SOURCE/mystring_util.h"

namespace {

std::vector<std::string> Texts(const TCookieStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.Item(i)->Text);
  return out;
}

TEST(CookieStringList, TrimLowerCaseAndDuplicates) {
  // Judging by their effects, the flags mean sorted, case-sensitive, duplicates allowed, trim and
  // lower case.
  TCookieStringList list(false, false, false, true, true);
  EXPECT_EQ(list.Add(" ABC ", 7), 0);
  EXPECT_EQ(list.Item(0)->Text, "abc");
  EXPECT_EQ(list.Item(0)->Cookie, 7);
  // Lower case is applied before the comparison, so this equals the stored "abc" and is refused
  // with -1.
  EXPECT_EQ(list.Add("Abc"), -1);
  EXPECT_EQ(list.Add("\xC4RGER"), 1);  // Windows-1252 upper-case umlaut
  EXPECT_EQ(list.Item(1)->Text, "\xE4rger");
  // A null text is stored as an empty one.
  EXPECT_EQ(list.Add(nullptr), 2);
  EXPECT_EQ(list.Item(2)->Text, "");
  EXPECT_EQ(list.Item(3), nullptr);
  EXPECT_EQ(list.Item(-1), nullptr);
}

TEST(CookieStringList, SortedKeepsOrderOfEqualTexts) {
  TCookieStringList list(true, false, true, false, false);
  list.Add("b", 1);
  list.Add("A", 2);
  // Case is ignored for the order, so "a" goes behind "A" and before "b", at index 1.
  EXPECT_EQ(list.Add("a", 3), 1);  // after the equal "A"
  list.Add("C", 4);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"A", "a", "b", "C"}));
  EXPECT_EQ(list.Item(0)->Cookie, 2);

  TCookieStringList exact(true, true, false, false, false);
  exact.Add("a");
  // Only acceptance matters here, so the test leaves the position open.
  EXPECT_EQ(exact.Add("A") >= 0, true);  // case-sensitive: not a duplicate
  EXPECT_EQ(exact.Add("a"), -1);
  EXPECT_EQ(exact.GetCount(), 2);
}

}  // namespace

// Text and number formatting: the length estimate, buffer reuse, search,
// wildcards, replacement, thousands points and fixed-point numbers. Runs
// under the C and the German locale alike.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "tests/vorlan/BASE_SOURCE/locale_fixture.h"

namespace {

// Feeds literal input to the text and number helpers and compares the result with a literal text,
// so one expected text has to hold under each locale that INSTANTIATE_LOCALES supplies. The
// helpers hand results back in three ways, and the tests respect the ownership of each: arrays
// from new[] that a call may exchange and the test frees, fixed buffers passed with their size,
// and std::string outputs. Tables of cases run through a loop that prints the failing input. No
// test leaves state for another, so their order does not matter.
class FormatTest : public LocaleTest {};
INSTANTIATE_LOCALES(FormatTest);

TEST_P(FormatTest, LengthEstimateFollowsTheConversions) {
  const char* nothing = nullptr;
  // A null text counts as the six characters of "(null)".
  EXPECT_EQ(FormatLengthEstimate("%s", nothing), 6);
  // The precision cuts "sechs!" to 2 characters and the width then raises that to 5; the larger of
  // the two counts.
  EXPECT_EQ(FormatLengthEstimate("%5.2s", "sechs!"), 5);
  EXPECT_EQ(FormatLengthEstimate("%f", 1.0), 312);
  // Numbers get a fixed upper bound instead of their printed length, and a precision is added to
  // it: 312 + 2 = 314.
  EXPECT_EQ(FormatLengthEstimate("%.2f", 1.0), 314);
  EXPECT_EQ(FormatLengthEstimate("%d", 7), 32);
  EXPECT_EQ(FormatLengthEstimate("%%"), 1);
  // A lone percent sign at the end is no conversion and adds nothing, so only "ab" counts.
  EXPECT_EQ(FormatLengthEstimate("ab%"), 2);
  // The estimate walks the argument list itself and must take each argument with its own size; a
  // long double or long long read too short could give "%s" a wrong pointer.
  EXPECT_EQ(FormatLengthEstimate("%Lf|%lld|%s", 1.0L, 5LL, "xyz"), 312 + 1 + 32 + 1 + 3);
  EXPECT_EQ(FormatLengthEstimate("%ls", L"wide"), 4);
  // The star takes its width from the arguments. 40 exceeds the bound of 32 for an integer and
  // replaces it.
  EXPECT_EQ(FormatLengthEstimate("%*d", 40, 1), 40);
}

TEST_P(FormatTest, FormatToBufferReusesOrGrowsAndNeverCuts) {
  // The pointer must be null or come from new[], because the call may put another array in its
  // place.
  char* buffer = nullptr;
  FormatToBuffer(buffer, "%s-%d", "Feld", 12);
  EXPECT_STREQ(buffer, "Feld-12");
  // A long enough present text is reused in place.
  delete[] buffer;
  buffer = new char[64];
  memset(buffer, 'x', 63);
  // Room is judged by the present text, so it needs its terminator: 63 characters and the NUL fill
  // the 64 bytes.
  buffer[63] = '\0';
  char* before = buffer;
  FormatToBuffer(buffer, "%c", 'q');
  EXPECT_EQ(buffer, before);
  EXPECT_STREQ(buffer, "q");
  // The estimate of "%e" is 128, but a wide field must still fit whole.
  FormatToBuffer(buffer, "%300e", 1.5);
  // "1.500000e+00" has 12 characters and is padded with 288 blanks. The present text "q" is far
  // too short, so the array has to grow here.
  EXPECT_EQ(strlen(buffer), 300u);
  EXPECT_NE(strstr(buffer, "1.500000e+00"), nullptr);  // independent of LC_NUMERIC
  delete[] buffer;
}

TEST_P(FormatTest, FindSubString) {
  // "Straße ärger ÄRGER": positions count from the start of the text.
  EXPECT_EQ(FindSubString("Stra\xDF"
                          "e \xE4rger \xC4RGER",
                          "\xC4rger", false, 1),
            7);
  // The literal is split after \xDF because a hex escape swallows every hex digit that follows,
  // here the "e". Starting at 8 passes over the word at 7, and the next one begins at 13.
  EXPECT_EQ(FindSubString("Stra\xDF"
                          "e \xE4rger \xC4RGER",
                          "\xC4rger", false, 8),
            13);
  // Starting at 1 skips the match at 0; the answer is 4 and not 3, as it isn't relative to the
  // start position.
  EXPECT_EQ(FindSubString("abc abc", "abc", true, 1), 4);
  EXPECT_EQ(FindSubString("abc", "ABC", true, 0), -1);
  EXPECT_EQ(FindSubString("abc", "ABC", false, 0), 0);
  EXPECT_EQ(FindSubString(nullptr, "a", true, 0), -1);
  // A start behind the terminator of the three-character text is answered with -1.
  EXPECT_EQ(FindSubString("abc", "c", true, 4), -1);
}

TEST_P(FormatTest, MatchWildcardTable) {
  // For a refused row, start and length are zeros that nobody compares.
  struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool anchored;
    bool matches;
    int start;
    // A leading star is not part of the match but a trailing one takes the rest of the text:
    // "*abc*" in "xxabcxx" starts at 2 and has length 7 - 2 = 5. A pattern of nothing but a star
    // matches nothing.
    int length;
  } cases[] = {
      {"*abc*", "xxabcxx", true, false, true, 2, 5},
      {"a*c", "abc", true, false, true, 0, 3},
      {"*", "abc", true, false, false, 0, 0},
      {"b", "abc", true, true, false, 0, 0},
      {"b", "abc", true, false, true, 1, 1},
      {"A*C", "abc", false, true, true, 0, 3},
      {"A*C", "abc", true, false, false, 0, 0},
      {"a*b ", "xab", true, false, true, 1, 2},  // the last piece is trimmed
      {"a", "", true, false, false, 0, 0},
      {"a*c", "abd", true, false, false, 0, 0},
      {"*c", "abcd", true, true, false, 0, 0},  // anchored: must reach the end
  };
  for (const Case& c : cases) {
    // No row expects -1, so an output that a successful match forgot to set shows up.
    int start = -1, length = -1;
    EXPECT_EQ(MatchWildcard(c.pattern, c.text, c.caseSensitive, c.anchored, start, length, 0),
              c.matches)
        << c.pattern << " / " << c.text;
    if (c.matches) {
      EXPECT_EQ(start, c.start) << c.pattern;
      EXPECT_EQ(length, c.length) << c.pattern;
    }
  }
}

TEST_P(FormatTest, ReplaceSubStringEnds) {
  std::string out;
  ReplaceSubString("[N] und [N]", out, "[N]", "Anna", true, true);
  EXPECT_EQ(out, "Anna und Anna");
  // With the last argument false only the first occurrence is replaced.
  ReplaceSubString("[N] und [N]", out, "[N]", "Anna", true, false);
  EXPECT_EQ(out, "Anna und [N]");
  // The replacement contains the searched text: still ends.
  ReplaceSubString("a-a", out, "a", "aa", true, true);
  // The search has to go on behind the inserted text, or the "a" just written would be found again
  // without end.
  EXPECT_EQ(out, "aa-aa");
  ReplaceSubString("Xx", out, "x", "xx", false, true);
  EXPECT_EQ(out, "xxxx");
  // A shortening replacement starts again at the beginning.
  ReplaceSubString("a    b", out, "  ", " ", true, true);
  // Four blanks shrink to three, two and one, each pass finding the pair at the front again. Going
  // on behind the inserted blank would leave two.
  EXPECT_EQ(out, "a b");
  // An empty search text would be found at every position, so the text is passed through
  // unchanged.
  ReplaceSubString("abc", out, "", "x", true, true);
  EXPECT_EQ(out, "abc");
}

TEST_P(FormatTest, GroupThousandsTable) {
  // Only a comma ends the part that is grouped. In "1234.5" the point counts as one more
  // character, so the last three are "4.5" and the result is "123.4.5". A minus sign stays outside
  // the groups, and a text of blanks keeps them.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"1234567,891", "1.234.567,891"},
      {"123456", "123.456"},
      {" -1234 ", "-1.234"},
      {"12", "12"},
      {"1234,", "1234,"},
      {"1234.5", "123.4.5"},
      {"   ", "   "},
      {"0,5", "0,5"},
  };
  for (const Case& c : cases) {
    // The array has no spare byte, yet "1234567,891" grows from 11 to 13 characters, so the call
    // has to exchange the array; the pointer it leaves is the one to delete.
    char* text = new char[strlen(c.in) + 1];
    strcpy(text, c.in);
    GroupThousands(text);
    EXPECT_STREQ(text, c.out) << c.in;
    delete[] text;
  }
}

TEST_P(FormatTest, FormatNumberFixedPointAndRefusals) {
  char out[64];
  EXPECT_STREQ(FormatNumber(out, sizeof out, 1234.5L, 2, true), "1234,50");
  EXPECT_STREQ(FormatNumber(out, sizeof out, 1234.5L, 2, false), "1234.50");
  // The sign comes from the value and stays although no digit other than zero is left.
  EXPECT_STREQ(FormatNumber(out, sizeof out, -0.004L, 0, false), "-0");
  // Exact halves round away from zero; a value just below a half does not.
  struct Rounding {
    // The table also checks carries: 99.5 gains a digit and becomes "100", and -9.96 becomes
    // "-10.0". 0.125 and 2.25 are exact in binary and therefore real halves, while 9.995 and 2.675
    // have no exact binary form.
    long double value;
    int decimals;
    const char* text;
  } rounding[] = {{0.125L, 2, "0.13"}, {2.25L, 1, "2.3"},   {-2.5L, 0, "-3"},
                  {9.995L, 2, "9.99"}, {99.5L, 0, "100"},   {-9.96L, 1, "-10.0"},
                  {0.5L, 0, "1"},      {2.675L, 2, "2.67"}, {1e-30L, 3, "0.000"}};
  for (const Rounding& r : rounding)
    EXPECT_STREQ(FormatNumber(out, sizeof out, r.value, r.decimals, false), r.text) << r.text;
  EXPECT_EQ(FormatNumber(out, sizeof out, INFINITY, 2, false), nullptr);
  // A refusal also empties the buffer, so the number from the call before does not remain in it.
  EXPECT_STREQ(out, "");
  EXPECT_EQ(FormatNumber(out, sizeof out, NAN, 2, false), nullptr);
  // The value needs 101 digits before the point, more than the 64 bytes hold; it is refused and
  // not cut.
  EXPECT_EQ(FormatNumber(out, sizeof out, 1e100L, 2, false), nullptr);  // does not fit
  EXPECT_EQ(FormatNumber(out, 8, 1234.5L, 3, false), nullptr);          // "1234.500" + NUL
  EXPECT_STREQ(FormatNumber(out, 9, 1234.5L, 3, false), "1234.500");
  EXPECT_EQ(FormatNumber(out, sizeof out, 1.0L, -1, false), nullptr);
}

TEST_P(FormatTest, SmallTextRoutines) {
  EXPECT_EQ(FindMaskedBytes("xxabcd", 6, "a?c", 3, 0), 2);
  EXPECT_EQ(FindMaskedBytes("xxabxd", 6, "a?c", 3, 0), -1);
  // A mask longer than the data cannot match, and an empty mask is not found either.
  EXPECT_EQ(FindMaskedBytes("ab", 2, "abc", 3, 0), -1);
  EXPECT_EQ(FindMaskedBytes("ab", 2, "", 0, 0), -1);
  EXPECT_TRUE(IsNumberText(" 12,5 "));
  EXPECT_FALSE(IsNumberText("1.2.3"));
  EXPECT_FALSE(IsNumberText("12a"));
  // An empty text has no character that isn't a digit and passes; null is refused.
  EXPECT_TRUE(IsDigitsOnly(""));
  EXPECT_FALSE(IsDigitsOnly(nullptr));
  EXPECT_EQ(CountCarriageReturns("a\rb\r\n"), 2);
  std::string out;
  CutAtCarriageReturn("erste\rzweite", out);
  EXPECT_EQ(out, "erste");
  char duration[32];
  // 3723 seconds are 1 * 3600 + 2 * 60 + 3. Minutes and seconds get two digits, the hours do not.
  EXPECT_STREQ(FormatDuration(3723, duration, sizeof duration, "Dauer:"), "Dauer: 1:02:03");
  RemoveAllChars("a.b.c", out, '.');
  EXPECT_EQ(out, "abc");
  ReplaceChar("a,b", out, ',', '.');
  EXPECT_EQ(out, "a.b");
  EXPECT_EQ(CountChar("a,b,c", ','), 2);
}

}  // namespace

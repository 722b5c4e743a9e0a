/*
 * Checks both directions between numbers and field text: a double is formatted into a caller's
 * buffer, and the leading number of a field is read back, rounded and given a status. Grouping is
 * also tested alone, on text that is already formatted. Each group of cases is a table walked by
 * one loop, with the row's input streamed into the failure message. Localized text has a comma
 * before the decimals and points between thousands; otherwise a point stands before the decimals
 * and nothing is grouped.
 */
#include "tarvenko/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FormatNumber, RoundsHalvesAwayFromZeroAndLocalizes) {
  struct Case {
    double value;
    int decimals;
    bool localize, group;
    const char* text;
  } cases[] = {
      {2.5, 0, true, true, "3"},
      {3.5, 0, true, true, "4"},
      {-2.5, 0, true, true, "-3"},
      {0.125, 2, true, true, "0,13"},
      {0.375, 2, false, false, "0.38"},
      {12345.675, 2, true, true, "12.345,67"},  // binary value lies below the half
      {1234567.89, 2, true, true, "1.234.567,89"},
      {1234567.89, 2, true, false, "1234567,89"},
      {1234567.89, 2, false, true, "1234567.89"},  // no grouping without localizing
      {9.995, 2, false, false, "9.99"},
      {99.5, 0, false, false, "100"},
      {-0.001, 2, true, true, "0,00"},
      {111.1104, 2, true, true, "111,11"},
      {0, 2, true, true, "0,00"},
  };
  // A value that rounds to zero loses its sign: -0.001 gives "0,00", not "-0,00". 9.995 gives
  // "9.99" since its binary value lies below the half.
  for (const Case& c : cases) {
    char buffer[kNumberBufferSize];
    EXPECT_STREQ(FormatNumber(buffer, c.value, c.decimals, c.localize, c.group), c.text)
        << c.value << " " << c.decimals;
  }
}

TEST(FormatNumber, TextThatDoesNotFitTheBufferIsEmpty) {
  char buffer[kNumberBufferSize];
  EXPECT_STREQ(FormatNumber(buffer, 1e300, 2, true, true), "");
  // The division gives infinity, which has no digits to show and so ends as empty text too.
  EXPECT_STREQ(FormatNumber(buffer, 1.0 / 0.0, 2, true, true), "");
  // 151 digits still fit. The text starts with 9999 because the double nearest to 1e150 lies just
  // below it and its exact digits are written.
  EXPECT_EQ(std::string(FormatNumber(buffer, 1e150, 0, false, false)).substr(0, 4), "9999");
}

TEST(GroupThousands, GroupsTheIntegerPart) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"123", "123"}, {"1234", "1.234"}, {"1234567,89", "1.234.567,89"}, {" 123456 ", "123.456"},
      {"", ""},       {"12,", "12"},     {"-1234,5", "-1.234,5"},        {"-123,00", "-123,00"}};
  for (const Case& c : cases) {
    std::string text = c.in;
    // The string is changed in place. Outer blanks go, a comma without decimals goes, and the sign
    // does not count as a digit, so "-123,00" gets no point.
    GroupThousands(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

TEST(ReadEditNumber, ReadsOnlyTheLeadingNumber) {
  struct Case {
    const char* text;
    int decimals;
    double value;
    NumberStatus status;
  } cases[] = {
      {"1000", 2, 1000, NumberStatus::kNumber},
      {" 12,345", 2, 12.35, NumberStatus::kNumber},  // halves away from zero
      {"1.000", 2, 1, NumberStatus::kNumber},        // points are decimal points
      {"1.234,56", 2, 1.23, NumberStatus::kNumber},
      {"-5", 2, -5, NumberStatus::kNumber},
      {"+5", 2, 5, NumberStatus::kNumber},
      {"+-5", 2, 0, NumberStatus::kNoNumber},
      {"25,7", 0, 26, NumberStatus::kNumber},
      {"1e3", 2, 1000, NumberStatus::kNumber},
      {"1e", 2, 1, NumberStatus::kNumber},
      {"2E+2x", 2, 200, NumberStatus::kNumber},
      {",5", 2, 0.5, NumberStatus::kNumber},
      {"12abc", 2, 12, NumberStatus::kNumber},
      {"", 2, 0, NumberStatus::kNoNumber},
      {"abc", 2, 0, NumberStatus::kNoNumber},
      {"inf", 2, 0, NumberStatus::kNoNumber},
      {"nan", 2, 0, NumberStatus::kNoNumber},
      {"-infinity", 2, 0, NumberStatus::kNoNumber},
      {"0x1A", 2, 0, NumberStatus::kNumber},  // hexadecimal stops after the 0
      {"1e-400", 2, 0, NumberStatus::kNumber},
      {"1e300", 2, 0, NumberStatus::kTooLarge},
      {"1e400", 2, 0, NumberStatus::kTooLarge},
  };
  for (const Case& c : cases) {
    EditNumber number = ReadEditNumber(c.text, c.decimals, false);
    EXPECT_EQ(number.status, c.status) << c.text;
    EXPECT_DOUBLE_EQ(number.value, c.value) << c.text;
  }
  // With true, points are skipped as thousands marks; with false, the same text reads as 1.234 and
  // stops at the comma.
  EXPECT_DOUBLE_EQ(ReadEditNumber("1.234,56", 2, true).value, 1234.56);
  // Only the first 127 characters of a field count.
  EXPECT_DOUBLE_EQ(ReadEditNumber(std::string(127, ' ') + "5", 2, false).value, 0);
}

}  // namespace

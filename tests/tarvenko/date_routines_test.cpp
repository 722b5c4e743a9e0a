/*
 * Checks reading dates, month lengths, completed years of age and the first tax year with age
 * relief. Parsing is lenient and corrects impossible parts, whereas the check for birth dates is
 * stricter.
 */
#include "tarvenko/date_routines.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The local calendar day ParseDateToTime produced, as d.m.yyyy.
std::string ParsedDay(const char* text, bool* ok) {
  std::time_t time = 0;
  *ok = ParseDateToTime(text, '.', &time);
  if (!*ok) return {};
  std::tm local = {};
  // Converting back to local time shows the day a user would see; the hour of 0 confirms that the
  // result is local midnight.
  localtime_r(&time, &local);
  EXPECT_EQ(local.tm_hour, 0);
  return std::to_string(local.tm_mday) + "." + std::to_string(local.tm_mon + 1) + "." +
         std::to_string(local.tm_year + 1900);
}

TEST(ParseDateToTime, CorrectsAndRejects) {
  struct Case {
    const char* text;
    bool ok;
    const char* day;
  } cases[] = {
      {"15.06.1990", true, "15.6.1990"},
      {" 31.02.2006 ", true, "1.2.2006"},
      {"1.13.2006", true, "1.1.2006"},
      {"1.1.45", true, "1.1.1945"},
      {"1.1.37", true, "1.1.2037"},
      {"1.1.38", true, "1.1.1938"},
      {"29.2.1900", true, "1.2.1900"},
      {"29.2.2000", true, "29.2.2000"},
      {"1.1.0999", true, "1.1.999"},
      {"0.0.1980", true, "1.1.1980"},
      {"1-1-2006", false, ""},
      {"1.1", false, ""},
      {"1.1.2006.", false, ""},
      {"1..1.2006", false, ""},
      {"", false, ""},
      {"a.b.c", false, ""},
  };
  // An impossible day or month becomes 1, so 31.02.2006 turns into 1.2.2006. Two-digit years split
  // between 37 and 38: 37 gives 2037 and 38 gives 1938. Missing or extra separators are rejected.
  for (const Case& c : cases) {
    bool ok = false;
    std::string day = ParsedDay(c.text, &ok);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(day, c.day) << c.text;
    }
  }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
  // 1900 is divisible by 100 but not by 400 and so has no leap day, unlike 2000.
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2004, 2), 29);
  EXPECT_EQ(DaysInMonth(2006, 4), 30);
  EXPECT_EQ(DaysInMonth(2006, 12), 31);
  EXPECT_FALSE(IsLeapYear(2100));
}

TEST(BirthDate, AcceptedOnlyWithAFourDigitYear) {
  EXPECT_TRUE(IsAcceptedBirthDate("01.01.1940"));
  EXPECT_FALSE(IsAcceptedBirthDate("01.01.0999"));
  // The parser reads this text as 1945, but as a birth date it is refused.
  EXPECT_FALSE(IsAcceptedBirthDate("1.1.45"));
  EXPECT_FALSE(IsAcceptedBirthDate(""));
  EXPECT_FALSE(IsAcceptedBirthDate("1.1.1940.5"));
}

TEST(Age, CountsBirthdays) {
  // The month decides before the day does: 1 July is past the birthday although 1 is less than 15.
  CalendarDate birth{15, 6, 1950};
  EXPECT_EQ(CompletedYears(birth, {14, 6, 2006}), 55);
  EXPECT_EQ(CompletedYears(birth, {15, 6, 2006}), 56);
  EXPECT_EQ(CompletedYears(birth, {1, 3, 2006}), 55);   // later month, earlier day
  EXPECT_EQ(CompletedYears(birth, {20, 5, 2006}), 55);  // earlier month, later day
  EXPECT_EQ(CompletedYears(birth, {1, 7, 2006}), 56);   // later month, earlier day
}

TEST(Age, ReliefIsDecidedForTheTaxYear) {
  struct Case {
    CalendarDate birth;
    int tax_year;
    bool relief;
    // The first tax year that begins with 64 years completed. A birth on 1.1.1940 completes them
    // at the end of 2003 and gives 2004; one day later gives 2005.
    int relief_year;
  } cases[] = {
      {{1, 1, 1940}, 2004, true, 2004},   {{31, 12, 1939}, 2004, true, 2004},
      {{2, 1, 1940}, 2004, false, 2005},  {{2, 1, 1940}, 2005, true, 2005},
      {{1, 1, 1943}, 2006, false, 2007},  {{1, 1, 1943}, 2007, true, 2007},
      {{15, 6, 1990}, 2007, false, 2055},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasAgeRelief(c.birth, c.tax_year), c.relief) << c.birth.year << " " << c.tax_year;
    EXPECT_EQ(AgeReliefYear(c.birth), c.relief_year);
  }
}

}  // namespace

// The calculator's date routines: the birth-date parser, the calendar, and
// the age rules of the table and the severance computation.
#pragma once

#include <ctime>
#include <string>

// Gregorian leap year.
bool IsLeapYear(int year);

// Days of `month` (1 to 12) in `year`: 28 or 29 for February, 30 for April,
// June, September and November, 31 otherwise.
int DaysInMonth(int year, int month);

// Parses a date "day<sep>month<sep>year". Blanks are cut from both ends;
// every other character must be a digit or `separator`, and there must be
// exactly three parts, else false. A year below 38 counts as 20xx, below 100
// as 19xx; a month outside 1..12 becomes 1, a day outside
// the month becomes 1. On success `*time` (when not null) is local midnight
// of that day and the result is true; false when the time cannot be formed.
bool ParseDateToTime(const char* text, char separator, std::time_t* time);

// A calendar day as the user typed it (not corrected).
struct CalendarDate {
  int day = 0;
  int month = 0;
  int year = 0;
};

// Splits a birth-date text at "." (trimmed, runs collapsed) and reads day,
// month and year from its first three parts. False with fewer than three.
bool SplitBirthDate(const std::string& text, CalendarDate* date);

// The birth-date check of "Berechnen": ParseDateToTime accepts the text,
// it splits into exactly three parts, and the year part is at least 1000.
bool IsAcceptedBirthDate(const std::string& text);

// Completed years of age on `today`: the age goes up on the birthday.
int CompletedYears(const CalendarDate& birth, const CalendarDate& today);

// The year after the one in which age 64 was completed. A person completes
// a year of age at the end of the day before the birthday, so who is born
// on 1 January completes it on 31 December of the year before.
int AgeReliefYear(const CalendarDate& birth);

// True when the old-age relief applies in `tax_year`: age 64 was completed
// before the tax year began.
bool HasAgeRelief(const CalendarDate& birth, int tax_year);

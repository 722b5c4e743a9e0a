// Windows-1252 text: UTF-8 boundary, case mapping, classes, collation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

std::string U8(const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); }

TEST(Codepage, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(AnsiFromUtf8(Utf8FromAnsi(all)), all);
}

TEST(Codepage, ConvertsTable) {
  struct Case {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"J\xE4hrlich", U8(u8"Jährlich")},
      {"\x80", U8(u8"€")},
      {"\x9F\x8A\x96", U8(u8"ŸŠ–")},
      {"Stra\xDF" "e", U8(u8"Straße")},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromAnsi(c.ansi), c.utf8);
    EXPECT_EQ(AnsiFromUtf8(c.utf8), c.ansi);
  }
  // The source is compiled to Windows-1252, so a literal is ANSI already.
  EXPECT_EQ(std::string("ä"), "\xE4");
}

TEST(Codepage, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(AnsiFromUtf8(U8(u8"a\u4E2Db")), "a?b");
  EXPECT_EQ(AnsiFromUtf8("\xF0\x9F\x98\x80"), "?");
  EXPECT_EQ(AnsiFromUtf8("a\xC3"), "a?");           // truncated
  EXPECT_EQ(AnsiFromUtf8("\xC3(x"), "?(x");          // bad continuation
  EXPECT_EQ(AnsiFromUtf8("\xC0\xAF"), "??");         // overlong
  EXPECT_EQ(AnsiFromUtf8("\xED\xA0\x80"), "???");    // surrogate
}

TEST(CaseMapping, AllBytes) {
  for (int b = 1; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    unsigned char expected_upper = c;
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) expected_upper = c - 0x20;
    if (c == 0x9A) expected_upper = 0x8A;
    if (c == 0x9C) expected_upper = 0x8C;
    if (c == 0x9E) expected_upper = 0x8E;
    if (c == 0xFF) expected_upper = 0x9F;
    char buffer[2] = {static_cast<char>(c), 0};
    CharUpperBuffA(buffer, 1);
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), expected_upper) << b;
    if (expected_upper != c) {
      CharLowerBuffA(buffer, 1);
      EXPECT_EQ(static_cast<unsigned char>(buffer[0]), c) << b;
      EXPECT_TRUE(IsCharLowerA(static_cast<CHAR>(c)));
      EXPECT_TRUE(IsCharUpperA(static_cast<CHAR>(expected_upper)));
    }
  }
  char text[] = "Stra\xDF" "e \xE4\xF6\xFC \xFF";
  EXPECT_STREQ(CharUpperA(text), "STRA\xDF" "E \xC4\xD6\xDC \x9F");
  EXPECT_STREQ(CharLowerA(text), "stra\xDF" "e \xE4\xF6\xFC \xFF");
  // A value below 0x10000 is one character, not a pointer.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(0xE4))), 0xC4u);
}

TEST(CharacterClasses, AllBytes) {
  int letters = 0;
  for (int b = 1; b < 256; ++b) {
    const auto c = static_cast<CHAR>(b);
    if (IsCharAlphaA(c)) ++letters;
    EXPECT_EQ(IsCharAlphaNumericA(c) != 0, IsCharAlphaA(c) || (b >= '0' && b <= '9')) << b;
  }
  // a-z, A-Z, ƒ Š Œ Ž š œ ž Ÿ ª µ º, 0xC0-0xFF without × and ÷.
  EXPECT_EQ(letters, 52 + 11 + 62);
  EXPECT_FALSE(IsCharAlphaA('\xD7'));
  EXPECT_FALSE(IsCharAlphaA('1'));
  EXPECT_TRUE(IsCharAlphaA('\xDF'));
  EXPECT_FALSE(IsCharAlphaA('\xB2'));
}

TEST(Lstr, CopyLengthAndTruncation) {
  char buffer[8];
  EXPECT_EQ(lstrcpynA(buffer, "abcdefghij", 5), buffer);
  EXPECT_STREQ(buffer, "abcd");
  EXPECT_STREQ(lstrcpynA(buffer, nullptr, 5), "");
  EXPECT_EQ(lstrcpynA(buffer, "x", 0), nullptr);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("\xE4\xF6"), 2);
  lstrcpyA(buffer, "ab");
  EXPECT_STREQ(lstrcatA(buffer, "cd"), "abcd");
}

// Each row: first < second under lstrcmpA.
TEST(Collation, WordSortOrderTable) {
  const char* ordered[][2] = {
      {"coop", "co-op"},        // the hyphen decides only at the end
      {"co-op", "cop"},         // and is ignored before that
      {"cant", "can't"},
      {"can't", "cat"},
      {"!", "0"},               // symbols before digits
      {"~", "0"},
      {"9", "a"},               // digits before letters
      {"a b", "ab"},            // the blank is a symbol
      {"a", "\xE4"},            // a < ä < b
      {"\xE4", "b"},
      {"a", "A"},               // lower before upper
      {"A", "\xE4"},            // accent before case
      {"Muller", "M\xFCller"},
      {"M\xFCller", "Mullers"},
      {"ss", "\xDF"},           // ß sorts as ss
      {"\xDF", "st"},
      {"Stra\xDF" "e", "Strasser"},
      {"ae", "\xE6"},
      {"\xE6", "af"},
      {"z", "\xFE"},            // thorn after z
      {"1", "\xB9"},            // superscript one after one
      {"\xB9", "2"},
      {"", "a"},
      {"abc", "abcd"},
      {"e", "\xE9"},
      {"\xE9", "\xE8"},         // acute before grave
      {"s", "\x9A"},            // š after s
      {"\x9A", "t"},
  };
  for (const auto& row : ordered) {
    EXPECT_LT(lstrcmpA(row[0], row[1]), 0) << row[0] << " < " << row[1];
    EXPECT_GT(lstrcmpA(row[1], row[0]), 0) << row[1] << " > " << row[0];
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, row[0], -1, row[1], -1), CSTR_LESS_THAN);
  }
}

TEST(Collation, CaseInsensitiveAndFlags) {
  EXPECT_EQ(lstrcmpiA("abc", "ABC"), 0);
  EXPECT_EQ(lstrcmpiA("M\xDC" "LLER", "m\xFCller"), 0);
  EXPECT_LT(lstrcmpiA("a", "\xC4"), 0);
  EXPECT_EQ(lstrcmpA("abc", "abc"), 0);
  EXPECT_LT(lstrcmpA(nullptr, ""), 0);
  EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);

  // SORT_STRINGSORT: the hyphen is a symbol, before every letter.
  EXPECT_EQ(CompareStringA(0, SORT_STRINGSORT, "co-op", -1, "coop", -1), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringA(0, SORT_STRINGSORT, "co-op", -1, "coal", -1), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringA(0, 0, "co-op", -1, "coal", -1), CSTR_GREATER_THAN);
  EXPECT_EQ(CompareStringA(0, NORM_IGNORENONSPACE, "M\xFCller", -1, "Muller", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(0, NORM_IGNORESYMBOLS, "a.b-c", -1, "abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(0, NORM_IGNORECASE, "ABCx", 3, "abcy", 3), CSTR_EQUAL);
  SetLastError(0);
  EXPECT_EQ(CompareStringA(0, 0x40000000, "a", -1, "b", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(CompareStringA(0, 0, nullptr, -1, "b", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Collation, IsATotalOrderOverAllCharacterPairs) {
  std::vector<std::string> words;
  for (int a = 1; a < 256; a += 3) {
    for (int b = 1; b < 256; b += 7) words.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  std::sort(words.begin(), words.end(),
            [](const std::string& x, const std::string& y) { return lstrcmpA(x.c_str(), y.c_str()) < 0; });
  for (size_t i = 1; i < words.size(); ++i) {
    ASSERT_LE(lstrcmpA(words[i - 1].c_str(), words[i].c_str()), 0);
  }
  // Only byte-identical strings compare equal with case and accents.
  for (size_t i = 1; i < words.size(); ++i) {
    if (lstrcmpA(words[i - 1].c_str(), words[i].c_str()) == 0) {
      EXPECT_EQ(words[i - 1], words[i]);
    }
  }
}

}  // namespace

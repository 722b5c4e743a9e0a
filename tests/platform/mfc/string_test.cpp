// CString as the calculator uses it.
#include <gtest/gtest.h>

#include "platform/mfc/mfc.h"

namespace {

// Checks CString's editing, searching and formatting on single-byte text, where \xE4 is one
// character of the length. Editing methods change the string in place and, like Remove and
// Replace, may return a count, while Left, Right and Mid return new strings. Positions start at 0,
// and a failed search gives -1.
TEST(CString, EditingAndSearching) {
  CString s = "  12.345,67 ";
  s.TrimLeft();
  s.TrimRight();
  EXPECT_EQ(s, "12.345,67");
  EXPECT_EQ(s.Remove('.'), 1);
  EXPECT_EQ(s, "12345,67");
  EXPECT_EQ(s.Replace(",", "."), 1);
  EXPECT_EQ(s.Find('.'), 5);
  EXPECT_EQ(s.Find("9"), -1);
  EXPECT_EQ(s.Left(2), "12");
  EXPECT_EQ(s.Right(2), "67");
  EXPECT_EQ(s.Mid(3, 2), "45");
  EXPECT_EQ(s.Mid(20), "");
  CString umlaut = "Solidarit\xE4tszuschlag";
  EXPECT_EQ(umlaut.GetLength(), 20);
  CString upper = umlaut;
  upper.MakeUpper();
  EXPECT_EQ(upper, "SOLIDARIT\xC4TSZUSCHLAG");
  EXPECT_EQ(upper.CompareNoCase(umlaut), 0);
  EXPECT_LT(CString("Abc").Compare("abc"), 0);
}

TEST(CString, FormatIgnoresTheLocale) {
  CString s;
  s.Format("Jahr: %d, %s %.2f", 2006, "Monatlich", 1234.5);
  EXPECT_EQ(s, "Jahr: 2006, Monatlich 1234.50");
  CString long_text;
  // Pads to 499 zeros and a 7, so the result must not be cut to a small fixed buffer.
  long_text.Format("%0500d", 7);
  EXPECT_EQ(long_text.GetLength(), 500);
  char* buffer = s.GetBuffer(100);
  strcpy(buffer, "neu");
  // Without an argument the length is taken from the terminator, here 3; the pointer must not be
  // used afterwards.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "neu");
  EXPECT_EQ(s.GetLength(), 3);
}

// A CString given for %s is formatted as its text, also into itself.
TEST(CString, FormatTakesCStringArguments) {
  CString name("K\xE4se");
  CString s;
  s.Format("%s|%5s|%d", name, CString("ab"), 7);
  EXPECT_EQ(s, "K\xE4se|   ab|7");
  // The target is also an argument, so its old text must be read before it is overwritten.
  s.Format("%s und %s", s, name);
  EXPECT_EQ(s, "K\xE4se|   ab|7 und K\xE4se");
  s.AppendFormat(" %.1f%%", 8.26);
  EXPECT_EQ(s, "K\xE4se|   ab|7 und K\xE4se 8.3%");
}

TEST(CString, CaseAndPartsAtTheEdges) {
  CString text("Gr\xF6\xDF" "e \xE4\xF6\xFC");
  text.MakeUpper();
  EXPECT_EQ(text, "GR\xD6\xDF" "E \xC4\xD6\xDC");  // \xDF has no capital
  text.MakeLower();
  EXPECT_EQ(text, "gr\xF6\xDF" "e \xE4\xF6\xFC");
  EXPECT_EQ(text.Left(99), text);
  EXPECT_EQ(text.Left(-1), "");
  EXPECT_EQ(text.Right(3), "\xE4\xF6\xFC");
  // A negative start counts as 0, and the count of 3 still applies in full.
  EXPECT_EQ(text.Mid(-2, 3), "gr\xF6");
  EXPECT_EQ(text.Find('\xFC', 99), -1);
  CString many("a--b--c");
  EXPECT_EQ(many.Replace("--", "\xDF\xDF"), 2);
  EXPECT_EQ(many, "a\xDF\xDF" "b\xDF\xDF" "c");
  // An empty search text matches nothing and leaves the string as it is.
  EXPECT_EQ(many.Replace("", "x"), 0);
  EXPECT_EQ(CString("abc", 2), "ab");
  EXPECT_EQ(CString("abc", -1), "");
  CString zeros("0007000");
  // Trims only the ends, one side per call.
  zeros.TrimLeft('0');
  zeros.TrimRight('0');
  EXPECT_EQ(zeros, "7");
}

}  // namespace

// CString as the calculator uses it.
#include <gtest/gtest.h>

#include "platform/mfc/mfc.h"

namespace {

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
  long_text.Format("%0500d", 7);
  EXPECT_EQ(long_text.GetLength(), 500);
  char* buffer = s.GetBuffer(100);
  strcpy(buffer, "neu");
  s.ReleaseBuffer();
  EXPECT_EQ(s, "neu");
  EXPECT_EQ(s.GetLength(), 3);
}

}  // namespace

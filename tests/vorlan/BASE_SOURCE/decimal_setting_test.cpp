// The decimal character of WIN.INI [intl] is read once, on first use.
#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"

TEST(DecimalSettingTest, ReadOnceFromWinIni) {
  WriteProfileStringA("intl", "sDecimal", "#!");
  char out[32];
  EXPECT_STREQ(FormatNumber(out, sizeof out, 2.25L, 1, true), "2#3");
  WriteProfileStringA("intl", "sDecimal", ",");
  EXPECT_STREQ(FormatNumber(out, sizeof out, 2.5L, 1, true), "2#5");
}

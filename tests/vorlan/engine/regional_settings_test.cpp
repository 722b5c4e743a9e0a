// The default environment takes the regional separators from WIN.INI
// [intl] once, through the library's system information. A program of its
// own, so that no other test has read them first.
#include <gtest/gtest.h>

#include "platform/kernel/profile.h"
#include "vorlan/engine/datatype.h"
#include "vorlan/engine/environment.h"

namespace {

TEST(RegionalSettings, SeparatorsComeFromWinIniAndAreReadOnce) {
  ASSERT_TRUE(WriteProfileStringA("intl", "sDate", "/"));
  ASSERT_TRUE(WriteProfileStringA("intl", "sTime", "::"));  // the first character counts
  ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", "."));
  const dbengine::TEngineEnvironment& environment = dbengine::EngineEnvironment();
  EXPECT_EQ(environment.GetDateSeparator(), '/');
  EXPECT_EQ(environment.GetTimeSeparator(), ':');
  EXPECT_EQ(environment.GetDecimalSeparator(), '.');

  TDataTypeInfo date;
  date.dataType = kDataTypeDate;
  std::string out;
  ASSERT_TRUE(date.ConvertToStorage("24/12/07", out, true, nullptr));
  EXPECT_EQ(out, "24.12.2007.0.0.0.0");
  TDataTypeInfo time;
  time.dataType = kDataTypeTime;
  ASSERT_TRUE(time.ConvertToStorage("18:05:09", out, true, nullptr));
  EXPECT_EQ(out, "0.0.0.18.5.9.0");

  ASSERT_TRUE(WriteProfileStringA("intl", "sDate", "-"));
  EXPECT_EQ(environment.GetDateSeparator(), '/');
}

}  // namespace

// The system language decides German or English texts; it is asked on
// every call.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"

namespace {

// Sets the language and the regional settings from outside and checks what the program makes of
// them. The fixture removes the three variables that can name a language, so that LANG alone
// decides in the test, and restores them afterwards. The second test works without it: it writes
// separators to the "intl" section of the profile, builds a new TSystemInfo to see them and
// removes the section at the end.
class LanguageTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = getenv(name);
      // Unset and empty are both kept as an empty text, and TearDown unsets the variable for
      // either.
      saved_.push_back({name, value ? value : ""});
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(LanguageTest, GermanVariantsAndOthers) {
  // The country must not matter as long as the language is "de".
  struct Case {
    const char* lang;
    bool german;
  } cases[] = {{"de_DE.UTF-8", true}, {"de_CH.UTF-8", true}, {"de_AT", true},
               {"de_LU", true},       {"de_LI", true},       {"nl_NL.UTF-8", false},
               {"C", false},          {"en_US.UTF-8", false}};
  for (const Case& c : cases) {
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(IsGermanSystemLanguage(), c.german) << c.lang;
  }
  setenv("LANG", "de_DE.UTF-8", 1);
  char* error = nullptr;
  ErrorCodeToText(kActionCancelledError, error);
  EXPECT_STREQ(error, "Die Aktion wurde abgebrochen!");
  setenv("LANG", "C", 1);
  ErrorCodeToText(kActionCancelledError, error);
  EXPECT_STREQ(error, "The action was cancelled!");
  delete[] error;
}

TEST(SystemInfoTest, SeparatorsAndFolders) {
  // Has to be built before the profile is written, since it stands for a system without these
  // entries.
  TSystemInfo defaults;
  EXPECT_EQ(defaults.GetDateSeparator(), '.');
  EXPECT_EQ(defaults.GetDecimalSeparator(), ',');
  EXPECT_EQ(defaults.GetTimeSeparator(), ',');
  // Only the first character of an entry counts: "/-" gives '/'.
  WriteProfileStringA("intl", "sDate", "/-");
  WriteProfileStringA("intl", "sTime", ":");
  WriteProfileStringA("intl", "sDecimal", ".");
  TSystemInfo info;
  EXPECT_EQ(info.GetDateSeparator(), '/');
  EXPECT_EQ(info.GetTimeSeparator(), ':');
  EXPECT_EQ(info.GetDecimalSeparator(), '.');
  std::string windows = std::string(getenv("XDG_CONFIG_HOME")) + "/vorlan/";
  EXPECT_EQ(info.GetWindowsFolder(), windows);
  EXPECT_TRUE(info.IsSystemFolderKnown());
  EXPECT_EQ(info.GetProgramFolder().back(), '/');
  EXPECT_EQ(std::string(info.GetProgramFolderBuffer()), info.GetProgramFolder());
  EXPECT_FALSE(info.HasCtl3d());
  // The Windows folder and the root are refused although both are folders.
  EXPECT_FALSE(IsOrdinaryFolder(windows.c_str()));
  EXPECT_FALSE(IsOrdinaryFolder("/"));
  EXPECT_TRUE(IsOrdinaryFolder("/var/data"));
  EXPECT_TRUE(IsWindowsXP());
  EXPECT_FALSE(IsOldWindows());
  // A null key removes the whole section, so tests that run later find the defaults again.
  WriteProfileStringA("intl", nullptr, nullptr);
}

}  // namespace

// Runs a test under both the German and the C locale: each test of a suite
// built on LocaleTest is instantiated once per locale.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

class LocaleTest : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* lang = getenv("LANG");
    savedLang_ = lang ? lang : "";
    setenv("LANG", GetParam(), 1);
    setenv("LC_ALL", GetParam(), 1);
    ASSERT_NE(setlocale(LC_ALL, GetParam()), nullptr) << GetParam();
  }
  void TearDown() override {
    setenv("LANG", savedLang_.c_str(), 1);
    unsetenv("LC_ALL");
    setlocale(LC_ALL, "");
  }

 private:
  std::string savedLang_;
};

#define INSTANTIATE_LOCALES(suite) \
  INSTANTIATE_TEST_SUITE_P(Locales, suite, testing::Values("de_DE.UTF-8", "C"))

/*
 * Checks how the program path is cut out of a registered open command and how a path loses its
 * quotes again. Both helpers are driven with literal texts only, so no registry or installed
 * browser is involved.
 */
#include "tarvenko/browser_command.h"

#include <gtest/gtest.h>

namespace {

TEST(BrowserCommand, ProgramPathOfTheOpenCommand) {
  struct Case {
    const char* command;
    const char* path;
  } cases[] = {
      {"\"C:\\Program Files\\Web Browser\\browser.exe\" -osint -url \"%1\"",
       "\"C:\\Program Files\\Web Browser\\browser.exe\""},
      {"C:\\Program Files\\Web Browser\\browser.exe -url %1",
       "\"C:\\Program Files\\Web Browser\\browser.exe\""},
      {"C:\\Browser\\browser.exe \"%1\"", "C:\\Browser\\browser.exe"},
      {"/usr/bin/xdg-open %1", "/usr/bin/xdg-open"},
      {"\"/opt/My Browser/browser\" --new-window \"%1\"", "\"/opt/My Browser/browser\""},
      {"xdg-open", "xdg-open"},
      {"  browser \"%1\"", "browser"},
      {"", ""},
      {"\"\"", ""},
  };
  // An unquoted Windows path with blanks gains quotes and ends after its .exe, while
  // C:\Browser\browser.exe has no blank and stays bare.
  for (const Case& c : cases) EXPECT_EQ(BrowserPathFromCommand(c.command), c.path) << c.command;
}

TEST(BrowserCommand, UnquotedPath) {
  EXPECT_EQ(UnquotedPath("\"/opt/My Browser/browser\""), "/opt/My Browser/browser");
  EXPECT_EQ(UnquotedPath("/usr/bin/xdg-open"), "/usr/bin/xdg-open");
  // A lone quote has no partner and comes back unchanged.
  EXPECT_EQ(UnquotedPath("\""), "\"");
}

}  // namespace

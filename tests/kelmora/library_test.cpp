// libkelmora.so as a host loads it: the recent lists across an unload, the
// host's application object left alone; the link table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kelmora/kelmora_api.h"
#include "kelmora/link_table.h"
#include "kelmora/special_db.h"
#include "platform/kernel/kernel.h"
#include "platform/mfc/mfc.h"
#include "tests/support/test_support.h"

namespace {

// Ties the loaded library to a scope: the end of the scope is the unload. Pointers from Get are
// valid just as long as the object lives.
class Library {
 public:
  // RTLD_NOW resolves every symbol at once, so a missing one shows as a null handle here and not
  // at a later call. RTLD_LOCAL keeps the library's symbols away from the test program's own.
  Library() : handle_(dlopen(KELMORA_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  // The type is taken on the caller's word, and a name that is not exported gives a null pointer.
  template <class F>
  F Get(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  void* handle_;
};

// Reads the raw file, so the path is converted to the native encoding; the profile functions
// further down take the unconverted path.
std::string Profile() { return vorlan_test::ReadFile(NativePathFromAnsi(WindowsFolderPath()) + "/kelmora.INI"); }

class HostApp : public CWinApp {
 public:
  HostApp() : CWinApp("Gastgeber") {}
};

TEST(LibraryTest, ExportsOnlyTheThirteenFunctions) {
  // The host's object must exist before the load, so that a library registering itself as the
  // application would be noticed.
  HostApp host;
  Library library;
  ASSERT_NE(library.handle_, nullptr) << dlerror();
  for (const char* name : {"ODBC_SETAPPNAME", "ODBC_IMPORT_VRL", "ODBC_EXPORT_VRL", "ODBC_IMPORT_VRL_BATCH",
                           "ODBC_IMPORT_TEXTFILE", "ODBC_CLOSE_DBHANDLE", "ODBC_EXEC_ADDNEW", "ODBC_EXEC_UPDATE",
                           "ODBC_EXEC_GETVALUE", "ODBC_EXEC_DEL", "ODBC_EXEC_ADDFIELD", "ODBC_EXEC_DELETEFIELD",
                           "ODBC_EXEC_CHANGEFIELD"})
    EXPECT_NE(dlsym(library.handle_, name), nullptr) << name;
  // The mangled name of GlobalInfo(): a plain C++ function inside the library must not be visible
  // from outside.
  EXPECT_EQ(dlsym(library.handle_, "_Z10GlobalInfov"), nullptr);
  EXPECT_EQ(AfxGetApp(), &host);  // the library's application object is its own
  EXPECT_STREQ(AfxGetAppName(), "Gastgeber");
  auto close = library.Get<ODBC_CLOSE_DBHANDLE_Function>("ODBC_CLOSE_DBHANDLE");
  EXPECT_EQ(close(0), 0);
  EXPECT_EQ(close(0x10001), 0);
  auto update = library.Get<ODBC_EXEC_UPDATE_Function>("ODBC_EXEC_UPDATE");
  // Sixteen bytes hold fifteen characters and the terminator, so "Unbekannter Fehler!" ends after
  // "Feh".
  char error[16] = "";
  // Link 0 only stages; an id not held fails with its text.
  EXPECT_EQ(update(0, "t", "ID", 1, "text", "x", "f", 1, 1, error, sizeof error), 1);
  EXPECT_EQ(update(0x10001, "t", "ID", 1, "text", "x", "f", 1, 1, error, sizeof error), 0);
  EXPECT_STREQ(error, "Unbekannter Feh");  // cut to the buffer
}

TEST(LibraryTest, RecentListsSurviveAnUnload) {
  const std::string folder = vorlan_test::MakeTempDir("recent");
  const std::string exportFile = folder + "/a.exp", importFile = folder + "/b.imp";
  vorlan_test::WriteFile(exportFile, "");
  vorlan_test::WriteFile(importFile, "");
  {
    Library library;
    ASSERT_NE(library.handle_, nullptr) << dlerror();
    // The name becomes part of the section names, "EXPORT:Probe" and "IMPORT:Probe".
    library.Get<ODBC_SETAPPNAME_Function>("ODBC_SETAPPNAME")("Probe");
    auto exportCall = library.Get<ODBC_EXPORT_VRL_Function>("ODBC_EXPORT_VRL");
    auto importCall = library.Get<ODBC_IMPORT_VRL_Function>("ODBC_IMPORT_VRL");
    // The wizard (a stand-in) is cancelled; an export still answers 1.
    EXPECT_EQ(exportCall(exportFile.c_str(), "x.exc", folder.c_str(), nullptr, 0x400, 0, nullptr, nullptr, nullptr), 1);
    // 0x4400 is the 0x400 of the call before plus 0x4000. The call answers 1 like the other, but
    // this file must not be counted.
    EXPECT_EQ(exportCall((folder + "/c.exp").c_str(), "x.exc", nullptr, nullptr, 0x4400, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(importCall(importFile.c_str(), "x.exc", nullptr, nullptr, nullptr, 0x4400, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(importCall(importFile.c_str(), "x.exc", nullptr, nullptr, nullptr, 0x400, 0, nullptr, nullptr, nullptr), 0);
  }
  std::string profile = Profile();
  EXPECT_NE(profile.find("[EXPORT:Probe]"), std::string::npos) << profile;
  EXPECT_NE(profile.find("FILE1=" + exportFile), std::string::npos) << profile;
  char exports[8] = "";
  GetPrivateProfileStringA("EXPORT:Probe", "NUMFILES", "", exports, sizeof exports,
                           (WindowsFolderPath() + "/kelmora.INI").c_str());
  EXPECT_STREQ(exports, "1");  // 0x4000 keeps an export out
  EXPECT_NE(profile.find("[IMPORT:Probe]"), std::string::npos);
  EXPECT_NE(profile.find("FILE1=" + importFile), std::string::npos);  // an import is added even so
  EXPECT_NE(profile.find("LAST_EXPORT="), std::string::npos);

  // A missing file, an empty entry and a duplicate are not loaded.
  const std::string ini = WindowsFolderPath() + "/kelmora.INI";
  // Four entries are claimed: FILE1 is good, FILE2 does not exist, FILE3 is empty and FILE4
  // repeats FILE1. One is left, so the count must drop from 4 to 1.
  WritePrivateProfileStringA("EXPORT:Probe", "NUMFILES", "4", ini.c_str());
  WritePrivateProfileStringA("EXPORT:Probe", "FILE2", (folder + "/fehlt.exp").c_str(), ini.c_str());
  WritePrivateProfileStringA("EXPORT:Probe", "FILE3", "", ini.c_str());
  WritePrivateProfileStringA("EXPORT:Probe", "FILE4", exportFile.c_str(), ini.c_str());
  {
    Library library;
    // Naming the application is enough to have its lists read and, at the unload, stored again
    // without the dropped entries; no import or export is needed.
    library.Get<ODBC_SETAPPNAME_Function>("ODBC_SETAPPNAME")("Probe");
  }
  char count[8] = "";
  GetPrivateProfileStringA("EXPORT:Probe", "NUMFILES", "", count, sizeof count, ini.c_str());
  EXPECT_STREQ(count, "1");
}

TEST(LibraryTest, AnUnusedLoadLeavesTheStoredListsAlone) {
  const std::string ini = NativePathFromAnsi(WindowsFolderPath()) + "/kelmora.INI";
  // The test creates no such file, so reading and storing the list would drop the entry. The whole
  // text is compared, which would show a rewritten line end as well.
  const std::string stored = "[EXPORT:Vorlan-ODBC-Datenaustausch]\r\nNUMFILES=1\r\nFILE1=/daten/a.exp\r\n";
  vorlan_test::WriteFile(ini, stored);
  { Library library; }
  EXPECT_EQ(vorlan_test::ReadFile(ini), stored);
}

TEST(LinkTableTest, IdsAreCheckedByGeneration) {
  // These calls go to the code linked into the test, not to a loaded library. The table takes over
  // the object, and the id is the caller's handle to it.
  int32_t first = kelmora::AddLink(std::make_unique<CSpecialDB>());
  ASSERT_NE(first, 0);
  EXPECT_NE(kelmora::FindLink(first), nullptr);
  // The first close answers 1 and makes the id unknown; the second close of the same id finds
  // nothing and answers 0, so closing twice does no damage.
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(first), 1);
  EXPECT_EQ(kelmora::FindLink(first), nullptr);
  EXPECT_EQ(ODBC_CLOSE_DBHANDLE(first), 0);
  int32_t second = kelmora::AddLink(std::make_unique<CSpecialDB>());
  EXPECT_NE(second, first);  // the same slot, another generation
  EXPECT_EQ(kelmora::FindLink(first), nullptr);
  EXPECT_NE(kelmora::FindLink(second), nullptr);
  // Wrong ids around a valid one: zero, negative, the next number, one with bit 16 flipped and the
  // largest. Each must give null and not the live link.
  for (int32_t bad : {0, -1, second + 1, second ^ 0x10000, INT32_MAX}) EXPECT_EQ(kelmora::FindLink(bad), nullptr) << bad;
  EXPECT_NE(kelmora::TakeLink(second), nullptr);
}

}  // namespace

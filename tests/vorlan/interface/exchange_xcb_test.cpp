// The duplicate-key box of a linked import on a real X server, closed by
// Enter.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/kernel/kernel.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/engine.h"
#include "vorlan/engine/external_libraries.h"
#include "vorlan/interface/exchange_files.h"
#include "vorlan/interface/vorlan_api.h"

namespace {

using vorlan_test::UserSession;
using vorlan_test::XUser;

std::string g_file;

TEST(RealExchangeTest, DuplicateKeyBoxClosedByEnter) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  TImportExchangeFile f;
  f.importType = 3;
  f.identField = "ID";
  f.columns = {{"ID", 4, 0}};
  f.cells = {"1", "1", "1", "1"};
  f.recordCount = 2;
  TMemFile bytes(256);
  WriteImportExchangeFile(bytes, f);
  g_file.assign(bytes.GetData(), static_cast<size_t>(bytes.Length()));
  const TDBExternalLibraries saved = ExternalLibraries();
  ExternalLibraries().LoadKelmora = [] { return true; };
  ExternalLibraries().ODBC_IMPORT_VRL =
      [](const char*, const char* path, const char*, void (*)(char*), const char*, int, int,
         const char* const*, const char* const*, int (*)(const char*, const char*, int, int)) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << g_file;
        return 1;
      };
  VORLAN_DB db = VORLAN_OpenDB(nullptr, nullptr, 1, 0, nullptr, 1, 0, 1);
  ASSERT_NE(db, nullptr);
  bool shown = false;
  UserSession user;
  user.Run([&](XUser& x) {
    shown = vorlan_test::WaitForActiveWindow("Vorlan Version 1.0") != nullptr;
    x.Key("Return");
  });
  const int result = VORLAN_Import(db, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                   nullptr, 0, nullptr, nullptr, nullptr);
  user.Finish();
  EXPECT_TRUE(shown);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(DatabasePool().Find(db)->readOnly, 1);
  VORLAN_CloseAllDBs();
  ExternalLibraries() = saved;
}

}  // namespace

// The choice page's MySQL source on the private server: the table list,
// the default statement with its names quoted, a refused login.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelmora/global_info.h"
#include "kelmora/kelmora_api.h"
#include "kelmora/module.h"
#include "kelmora/pentavel_library.h"
#include "platform/user/modal_responder.h"
#include "platform/user/user.h"
#include "tests/kelmora/wizard_support.h"
#include "tests/support/mysql_server.h"
#include "tests/support/test_support.h"

namespace {

using namespace wizard_test;

// Runs the import wizard twice against a private MySQL server, first with a wrong password and
// then with the right one. ODBC_IMPORT_VRL blocks in its modal sheet, so the responder does the
// user's part from inside that call: it fills in the login, presses Next, notes the page and the
// tables, and cancels. What it notes goes into locals that are compared once the call has
// returned. Both rounds share GlobalInfo(), which is why each starts with a reset.
TEST(ChoicePageMySql, ListsTablesAndQuotesTheDefaultStatement) {
  vorlan_test::TestMySQL server;
  VORLAN_REQUIRE_MYSQL(server);
  ASSERT_TRUE(server.Run("CREATE TABLE `kun``den` (id INT)"));
  const std::string folder = vorlan_test::MakeTempDir("mysql");
  struct Case {
    std::string password;
    std::vector<std::string> boxes;
    std::string statement;
  };
  // The table is named kun`den. A backtick inside a quoted MySQL name is doubled, so the statement
  // must hold `kun``den`, while the table list shows the bare name.
  for (const Case& c : {Case{"falsch", {"Fehler beim Verbinden mit dem Server!"}, ""},
                        Case{server.password(), {}, "SELECT * FROM `" + server.database() + "`.`kun``den`"}}) {
    GlobalInfo().Reset();
    std::vector<std::string> boxes;
    int page = 0;
    std::vector<std::string> tables;
    ScopedModalResponder responder([&](const ModalContext& context) {
      if (context.kind == ModalKind::kMessageBox) {
        boxes.push_back(context.text);
        // A box raised by a press further down arrives while the sheet's own callback is still
        // running. It has to be ended here, or that press would not return.
        EndDialog(context.window, IDOK);
        return;
      }
      if (context.kind != ModalKind::kPropertySheet) return;
      HWND sheet = context.window;
      Click(sheet, 2020);
      SetDlgItemTextA(CurrentPage(sheet), 2009, server.database().c_str());
      SetDlgItemTextA(CurrentPage(sheet), 2007, server.user().c_str());
      SetDlgItemTextA(CurrentPage(sheet), 2008, c.password.c_str());
      Press(sheet, PSBTN_NEXT);
      page = PageId(sheet);
      for (const CString& table : GlobalInfo().m_TableList) tables.push_back(table.str());
      Press(sheet, PSBTN_CANCEL);
    });
    ODBC_IMPORT_VRL(nullptr, (folder + "/import.xch").c_str(), folder.c_str(), nullptr, nullptr, 0, 0, nullptr,
                    nullptr, nullptr);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(GlobalInfo().m_SqlStatement.str(), c.statement);
    if (c.boxes.empty()) {
      EXPECT_EQ(tables, std::vector<std::string>{"kun`den"});
    } else {
      EXPECT_EQ(page, 2007) << "a refused login keeps the page";
    }
    // The password is the user's: it stays out of every message.
    for (const std::string& box : boxes) EXPECT_EQ(box.find(c.password), std::string::npos);
  }
  PentavelLibrary().Free();
}

}  // namespace

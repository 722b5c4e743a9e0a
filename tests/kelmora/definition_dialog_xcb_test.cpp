// The definition dialogs on a real X server: a name typed into the file
// dialog, the folder rule's box answered with the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "kelmora/global_info.h"
#include "kelmora/module.h"
#include "platform/user/user.h"
#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

namespace {

using vorlan_test::OnGuiThread;
using vorlan_test::UserSession;
using vorlan_test::WaitFor;
using vorlan_test::XUser;

// The active dialog with its focus inside, other than `not`.
HWND WaitForActiveDialog(HWND not_ = nullptr) {
  HWND found = nullptr;
  WaitFor([&] {
    HWND a = GetActiveWindow();
    HWND f = GetFocus();
    // Keys go to the window with the focus, so an active dialog alone is not enough: the focus
    // must be on it or on one of its children. If that does not happen in time, the result stays
    // null.
    if (a && a != not_ && f && (f == a || IsChild(a, f))) found = a;
    return found != nullptr;
  });
  return found;
}

// OpenDefinitionFile blocks in its modal dialog, so each script is started before the call and
// waits for the dialog to appear. The first round is refused and returns false, the second
// succeeds.
TEST(RealDefinitionDialogTest, RefusedFolderThenAcceptedFile) {
  VORLAN_REQUIRE_TEST_DISPLAY();
  const std::string document = vorlan_test::MakeTempDir("dok");
  const std::string elsewhere = vorlan_test::MakeTempDir("fremd");
  ImportMode() = true;
  CallContext() = KelmoraCallContext();
  CallContext().m_DocumentPath = document.c_str();
  CGlobalInfo& g = GlobalInfo();
  g.Reset();
  g.m_DataSource = "/daten/x.mdb";
  ASSERT_TRUE(g.WriteDefinition((document + "/gut.imp").c_str()));
  ASSERT_TRUE(g.WriteDefinition((elsewhere + "/fremd.imp").c_str()));
  // Cleared after writing, so the data source found at the end must have come from the file.
  g.Reset();

  std::string boxText;
  UserSession user;
  user.Run([&](XUser& x) {
    HWND dialog = WaitForActiveDialog();
    ASSERT_NE(dialog, nullptr);
    x.Type(elsewhere + "/fremd.imp");
    x.Key("Return");
    HWND box = vorlan_test::WaitForActiveWindow("Vorlan-ODBC-Datenaustausch");
    ASSERT_NE(box, nullptr);
    // The windows belong to the GUI thread, so their texts are collected there while the box is
    // open.
    boxText = OnGuiThread([&] {
      std::string all;
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        all += vorlan_test::TextOf(child) + "|";
      return all;
    });
    x.Key("Return");
  });
  EXPECT_FALSE(g.OpenDefinitionFile());
  // The script fills boxText, so it has to be finished before the text is read.
  user.Finish();
  EXPECT_NE(boxText.find("Die Datei muß sich im Verzeichnis des aktuellen Dokuments befinden!"), std::string::npos)
      << boxText;

  UserSession second;
  second.Run([&](XUser& x) {
    ASSERT_NE(WaitForActiveDialog(), nullptr);
    // A name without a folder is found because the dialog starts in the document's folder.
    x.Type("gut.imp");
    x.Key("Return");
  });
  EXPECT_TRUE(g.OpenDefinitionFile());
  second.Finish();
  EXPECT_EQ(g.m_DataSource, "/daten/x.mdb");
  EXPECT_EQ(g.m_SelectedDefinitionFile, document + "/gut.imp");
}

}  // namespace

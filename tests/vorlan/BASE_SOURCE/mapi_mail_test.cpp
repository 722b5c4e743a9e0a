// TMapiMail over fake MAPI modules that record the calls, and over the
// real mail layer with a sending program that stores the message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/mapi/mapi.h"
#include "vorlan/BASE_SOURCE/mapi_mail.h"
#include "tests/support/test_support.h"

namespace {

// Checks TMapiMail in two ways: against fake MAPI procedures that write what they receive into one
// global record, and against the real MAPI functions with a shell script as the sending program.
// The fixture clears the record, registers the fakes as MAPI32.DLL and declares MAPI in the
// profile, and the tests build their mail objects after that. A test puts result codes into the
// record before it logs on and afterwards reads flags, recipients, files and counters back from
// it. Because the record is shared, a test with several scenarios has to reset it between them.
struct Recorded {
  std::vector<FLAGS> logonFlags;
  std::vector<ULONG_PTR> logonParents;
  ULONG logonResult = SUCCESS_SUCCESS;
  ULONG retryResult = SUCCESS_SUCCESS;
  std::vector<std::string> recipients;  // class:name:address
  std::vector<std::string> files;       // path:name
  int logoffs = 0;
  int frees = 0;
};
Recorded g_recorded;

ULONG WINAPI FakeLogon(ULONG_PTR parent, LPSTR, LPSTR, FLAGS flags, ULONG, LPLHANDLE session) {
  g_recorded.logonFlags.push_back(flags);
  g_recorded.logonParents.push_back(parent);
  // The flags were pushed above, so a size of 1 means the first logon since the reset. That one
  // gets logonResult and later ones get retryResult, which lets a test fail the first attempt and
  // choose how the second ends.
  ULONG result =
      g_recorded.logonFlags.size() == 1 ? g_recorded.logonResult : g_recorded.retryResult;
  if (result == SUCCESS_SUCCESS) *session = 77;
  return result;
}
ULONG WINAPI FakeLogoff(LHANDLE, ULONG_PTR, FLAGS, ULONG) {
  ++g_recorded.logoffs;
  return SUCCESS_SUCCESS;
}
// Flattens the descriptors into strings during the call, because the message holds plain pointers
// into the caller's storage. The leading number is the MAPI recipient class: 1 for To, 2 for Cc, 3
// for Bcc.
ULONG WINAPI FakeSend(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS, ULONG) {
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    const MapiRecipDesc& r = message->lpRecips[i];
    g_recorded.recipients.push_back(std::to_string(r.ulRecipClass) + ":" + r.lpszName + ":" +
                                    r.lpszAddress);
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    // In MAPI a position of -1 says that the attachment has no place of its own within the message
    // text.
    EXPECT_EQ(message->lpFiles[i].nPosition, static_cast<ULONG>(-1));
    g_recorded.files.push_back(std::string(message->lpFiles[i].lpszPathName) + ":" +
                               message->lpFiles[i].lpszFileName);
  }
  return SUCCESS_SUCCESS;
}
// Resolves "anna@…" to the display name "Anna"; everything else is unknown.
ULONG WINAPI FakeResolve(LHANDLE, ULONG_PTR, LPSTR name, FLAGS, ULONG, lpMapiRecipDesc* out) {
  if (std::string(name) != "anna@example.org") return MAPI_E_UNKNOWN_RECIPIENT;
  // The caller reads the record after this function has returned, so it must be static. One record
  // serves all calls, and FakeFree therefore counts the release without freeing memory.
  static MapiRecipDesc record;
  static char display[] = "Anna";
  record = MapiRecipDesc{};
  record.lpszName = display;
  *out = &record;
  return SUCCESS_SUCCESS;
}
ULONG WINAPI FakeFree(LPVOID) {
  ++g_recorded.frees;
  return SUCCESS_SUCCESS;
}

// MAPIFreeBuffer has to stay last: BindsOnlyWhenWinIniDeclaresMapi registers the first four
// entries to leave out just that one.
const BuiltinProcedure kFake[] = {
    {"MAPILogon", AsFarProc(&FakeLogon)},     {"MAPILogoff", AsFarProc(&FakeLogoff)},
    {"MAPISendMail", AsFarProc(&FakeSend)},   {"MAPIResolveName", AsFarProc(&FakeResolve)},
    {"MAPIFreeBuffer", AsFarProc(&FakeFree)},
};

class MapiMailTest : public testing::Test {
 protected:
  void SetUp() override {
    // Also restarts the logon count that FakeLogon uses to choose its result.
    g_recorded = Recorded{};
    RegisterMapiModule();  // the layer's own, replaced below
    RegisterBuiltinModule("MAPI32.DLL", kFake, 5);
    WriteProfileStringA("MAIL", "MAPI", "1");
  }
};

TEST_F(MapiMailTest, BindsOnlyWhenWinIniDeclaresMapi) {
  WriteProfileStringA("MAIL", "MAPI", nullptr);
  EXPECT_FALSE(TMapiMail().IsLoaded());
  WriteProfileStringA("MAIL", "MAPI", "0");
  EXPECT_FALSE(TMapiMail().IsLoaded());
  WriteProfileStringA("MAIL", "MAPI", "1");
  EXPECT_TRUE(TMapiMail().IsLoaded());
  // One missing procedure is enough to make the whole module count as not loaded, even with the
  // profile entry set. The next SetUp registers the full table again.
  RegisterBuiltinModule("MAPI32.DLL", kFake, 4);  // without MAPIFreeBuffer
  TMapiMail lacking;
  EXPECT_FALSE(lacking.IsLoaded());
  EXPECT_FALSE(lacking.Logon("", "", nullptr));
}

TEST_F(MapiMailTest, LogonRules) {
  {
    // A logon cancelled by the user is neither retried nor kept as an error, so GetLastError stays
    // 0.
    g_recorded.logonResult = MAPI_USER_ABORT;
    TMapiMail mail;
    EXPECT_FALSE(mail.Logon("", "", nullptr));
    EXPECT_EQ(g_recorded.logonFlags.size(), 1u);                                // no second attempt
    EXPECT_EQ(g_recorded.logonFlags[0], static_cast<FLAGS>(MAPI_NEW_SESSION));  // no main window
    EXPECT_EQ(mail.GetLastError(), 0u);
    EXPECT_FALSE(mail.IsLoggedOn());
  }
  // The first mail object is already destroyed here, so nothing it does can reach the counters
  // checked below.
  g_recorded = Recorded{};
  g_recorded.logonResult = MAPI_E_LOGON_FAILURE;
  {
    TMapiMail mail;
    EXPECT_TRUE(mail.Logon("", "", nullptr));
    ASSERT_EQ(g_recorded.logonFlags.size(), 2u);
    // The retry drops MAPI_NEW_SESSION, which permits MAPI to use a session that already exists.
    EXPECT_EQ(g_recorded.logonFlags[1], 0u);
    EXPECT_EQ(mail.GetLastError(), 0u);
    EXPECT_TRUE(mail.IsLoggedOn());
    // This is the third logon since the reset and gets retryResult, which is success. The open
    // session is logged off on the way, hence one logoff.
    EXPECT_TRUE(mail.Logon("Profil", "geheim", nullptr));  // replaces the session
    EXPECT_EQ(g_recorded.logoffs, 1);
    EXPECT_EQ(g_recorded.logonFlags.back(), static_cast<FLAGS>(MAPI_NEW_SESSION));
  }
  EXPECT_EQ(g_recorded.logoffs, 2);  // the destructor logged off
  g_recorded = Recorded{};
  g_recorded.logonResult = MAPI_E_LOGON_FAILURE;
  g_recorded.retryResult = MAPI_E_FAILURE;
  // Both attempts fail with different codes, and the code of the second is the one reported.
  // Without a session Logoff returns false.
  TMapiMail failing;
  EXPECT_FALSE(failing.Logon("", "", nullptr));
  EXPECT_EQ(failing.GetLastError(), static_cast<ULONG>(MAPI_E_FAILURE));
  EXPECT_FALSE(failing.Logoff());
}

TEST_F(MapiMailTest, SendMailDescriptors) {
  TMapiMail mail;
  ASSERT_TRUE(mail.Logon("", "", nullptr));
  TMailMessage message;
  message.To.Add("anna@example.org");
  message.Cc.Add("bert@example.org");
  message.Cc.Add("anna@example.org");
  message.Bcc.Add("carl@example.org");
  message.Subject = "Betreff";
  message.AttachmentPaths.Add("/tmp/eins.csv");
  message.AttachmentPaths.Add("/tmp/zwei.csv");
  // One name for two files: the second attachment is sent with an empty name.
  message.AttachmentNames.Add("Tabelle.csv");
  ASSERT_TRUE(mail.SendMail(message));
  EXPECT_EQ(g_recorded.recipients,
            (std::vector<std::string>{
                "1:Anna:SMTP:anna@example.org", "2:bert@example.org:SMTP:bert@example.org",
                "2:Anna:SMTP:anna@example.org", "3:carl@example.org:SMTP:carl@example.org"}));
  EXPECT_EQ(message.To[0], "Anna");  // the message's own list now holds the name
  // Anna resolves twice, once in To and once in Cc, and each resolved record is released. The two
  // unknown addresses produce no record and serve as their own display names.
  EXPECT_EQ(g_recorded.frees, 2);
  EXPECT_EQ(g_recorded.files,
            (std::vector<std::string>{"/tmp/eins.csv:Tabelle.csv", "/tmp/zwei.csv:"}));
  g_recorded.files.clear();
  // With no names at all the full path takes the place of the name, unlike the empty name sent
  // when the list is merely too short.
  message.AttachmentNames.Clear();
  ASSERT_TRUE(mail.SendMail(message));
  EXPECT_EQ(g_recorded.files[1], "/tmp/zwei.csv:/tmp/zwei.csv");
}

TEST(MapiMailRealTest, SendsThroughTheSendingProgram) {
  static const BuiltinProcedure real[] = {
      {"MAPILogon", AsFarProc(&MAPILogon)},
      {"MAPILogoff", AsFarProc(&MAPILogoff)},
      {"MAPISendMail", AsFarProc(&MAPISendMail)},
      {"MAPIResolveName", AsFarProc(&MAPIResolveName)},
      {"MAPIFreeBuffer", AsFarProc(&MAPIFreeBuffer)},
  };
  // This test has no fixture, so it must replace whatever table the fakes left registered under
  // the same module name.
  RegisterMapiModule();
  RegisterBuiltinModule("MAPI32.DLL", real, 5);
  std::string folder = vorlan_test::MakeTempDir("mail");
  std::string script = folder + "/sendmail.sh";
  // The script stores its standard input, which is the finished message, beside itself for the
  // checks below.
  vorlan_test::WriteFile(script, "#!/bin/sh\ncat > '" + folder + "/message.eml'\n");
  chmod(script.c_str(), 0755);
  WriteProfileStringA("MAIL", "SENDMAIL", script.c_str());
  WriteProfileStringA("MAIL", "MAPI", "1");
  vorlan_test::WriteFile(folder + "/daten.txt", "Zeile");
  TMapiMail mail;
  ASSERT_TRUE(mail.IsLoaded());
  ASSERT_TRUE(mail.Logon("", "", nullptr));
  TMailMessage message;
  message.To.Add("anna@example.org");
  message.Subject = "Datensatz 1";
  // The literal is split because a hex escape takes in every hex digit that follows, and the final
  // e would become part of \xDF.
  message.Note =
      "Gr\xFC\xDF"
      "e";
  message.AttachmentPaths.Add(folder + "/daten.txt");
  ASSERT_TRUE(mail.SendMail(message));
  std::string stored = vorlan_test::ReadFile(folder + "/message.eml");
  EXPECT_NE(stored.find("To: anna@example.org\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Subject: Datensatz 1\n"), std::string::npos);
  // The two bytes above 127 appear in quoted-printable form: FC and DF become =FC and =DF.
  EXPECT_NE(stored.find("Gr=FC=DFe"), std::string::npos);
  EXPECT_NE(stored.find("filename=\"daten.txt\""), std::string::npos);
  // Record data with a line break cannot add header lines.
  message.Subject = "Hallo\r\nBcc: mallory@example.org";
  EXPECT_FALSE(mail.SendMail(message));
  EXPECT_EQ(mail.GetLastError(), static_cast<ULONG>(MAPI_E_INVALID_MESSAGE));
}

}  // namespace

// Simple MAPI over a test sending program that stores the message:
// recipients, encoded headers, attachments, and refused header injection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/kernel/kernel.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/mime_message.h"
#include "tests/support/test_support.h"

namespace {

// Runs the mail functions against a shell script that stands in for the sending program. The
// fixture makes a fresh folder, writes the script there and names it in the profile, so each
// message passes from MAPISendMail through the script into a stored file. Tests then compare that
// file, the recorded arguments or the returned code. The last two tests need no script: they check
// name resolution and the encoding helpers directly.
class MapiTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = vorlan_test::MakeTempDir("mail");
    stored_ = folder_ + "/message.eml";
    std::string script = folder_ + "/sendmail.sh";
    // The script writes its arguments one per line to args and copies its standard input, the
    // message, to the stored file. Single quotes keep the folder path whole for the shell.
    vorlan_test::WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder_ +
                                       "/args'\ncat > '" + stored_ + "'\n");
    chmod(script.c_str(), 0755);
    WriteProfileStringA("MAIL", "SENDMAIL", (script + " -t -i").c_str());
  }

  // Opens and closes a session around each message, so a refused message must still leave a
  // session that logs off successfully.
  ULONG Send(MapiMessage& message) {
    LHANDLE session = 0;
    EXPECT_EQ(MAPILogon(0, nullptr, nullptr, MAPI_NEW_SESSION, 0, &session), SUCCESS_SUCCESS);
    ULONG result = MAPISendMail(session, 0, &message, 0, 0);
    EXPECT_EQ(MAPILogoff(session, 0, 0, 0), SUCCESS_SUCCESS);
    return result;
  }

  std::string folder_;
  std::string stored_;
};

TEST_F(MapiTest, SendsMimeMessageWithRecipientsAndAttachments) {
  std::string attachment = folder_ + "/table.csv";
  // The explicit length of 6 keeps the zero byte and the 0xFF after it; without it the string
  // would end at the zero.
  vorlan_test::WriteFile(attachment, std::string("a;b\n\0\xff", 6));
  char to[] = "SMTP:anna@example.org";
  char name[] = "M\xFCller, Anna";  // Windows-1252 "ü"
  char cc[] = "SMTP:bert@example.org";
  char bcc[] = "carl@example.org";
  MapiRecipDesc recipients[3] = {};
  recipients[0] = {0, MAPI_TO, name, to, 0, nullptr};
  // Name and address are the same text here, so the header shows the bare address without angle
  // brackets and without the SMTP: prefix.
  recipients[1] = {0, MAPI_CC, cc, cc, 0, nullptr};
  // With no address given, the name has to serve as the address.
  recipients[2] = {0, MAPI_BCC, bcc, nullptr, 0, nullptr};
  char path[512];
  snprintf(path, sizeof path, "%s", attachment.c_str());
  char shown[] = "Tabelle \xC4.csv";
  MapiFileDesc files[1] = {{0, 0, static_cast<ULONG>(-1), path, shown, nullptr}};
  char subject[] = "Lohnsteuer f\xFCr 2007";
  // The literal is split after \xDF because the following e is a hex digit and would be read as
  // part of the escape.
  char note[] = "Zeile 1\r\n.\r\nGr\xFC\xDF" "e = 100 %";
  MapiMessage message{};
  message.lpszSubject = subject;
  message.lpszNoteText = note;
  message.nRecipCount = 3;
  message.lpRecips = recipients;
  message.nFileCount = 1;
  message.lpFiles = files;
  ASSERT_EQ(Send(message), SUCCESS_SUCCESS);
  std::string mail = vorlan_test::ReadFile(stored_);
  // Inside the encoded word the comma becomes =2C and the space an underscore, so the comma cannot
  // be taken for a separator between recipients.
  EXPECT_NE(mail.find("To: =?windows-1252?Q?M=FCller=2C_Anna?= <anna@example.org>\n"),
            std::string::npos)
      << mail;
  EXPECT_NE(mail.find("Cc: bert@example.org\n"), std::string::npos);
  EXPECT_NE(mail.find("Bcc: carl@example.org\n"), std::string::npos);
  EXPECT_NE(mail.find("Subject: =?windows-1252?Q?Lohnsteuer_f=FCr_2007?=\n"), std::string::npos);
  // CRLF becomes LF and the equals sign =3D. The line with a lone dot is sent as =2E, since a bare
  // dot can mean the end of the message to a sending program.
  EXPECT_NE(mail.find("Zeile 1\n=2E\nGr=FC=DFe =3D 100 %\n"), std::string::npos);
  EXPECT_NE(mail.find("filename*=windows-1252''Tabelle%20%C4.csv"), std::string::npos);
  EXPECT_NE(mail.find("YTtiCgD/\n"), std::string::npos);  // base64 of the bytes
  // The profile value was split at its blanks into program and arguments. The recipients travel in
  // the headers, not on the command line.
  EXPECT_EQ(vorlan_test::ReadFile(folder_ + "/args"), "-t\n-i\n");
}

TEST_F(MapiTest, RefusesLineBreaksAndBadRecipients) {
  char good[] = "anna@example.org";
  char injected[] = "anna@example.org\r\nBcc: mallory@example.org";
  char subjectInjected[] = "Hallo\nBcc: mallory@example.org";
  char plain[] = "Hallo";
  // Each row has one bad part. A line break in the address or subject would start a header line of
  // its own, 7 is no recipient class, and "Hallo" is not an address.
  struct Case {
    char* address;
    ULONG recipientClass;
    char* subject;
    ULONG expected;
  } cases[] = {
      {injected, MAPI_TO, plain, MAPI_E_INVALID_RECIPS},
      {good, MAPI_TO, subjectInjected, MAPI_E_INVALID_MESSAGE},
      {good, 7, plain, MAPI_E_BAD_RECIPTYPE},
      {plain, MAPI_TO, plain, MAPI_E_INVALID_RECIPS},
  };
  for (const Case& c : cases) {
    MapiRecipDesc recipient = {0, c.recipientClass, c.address, c.address, 0, nullptr};
    MapiMessage message{};
    message.lpszSubject = c.subject;
    message.nRecipCount = 1;
    message.lpRecips = &recipient;
    EXPECT_EQ(Send(message), c.expected) << c.address << " / " << c.subject;
  }
  char missing[] = "/no/such/file.pdf";
  MapiFileDesc file = {0, 0, static_cast<ULONG>(-1), missing, nullptr, nullptr};
  MapiRecipDesc recipient = {0, MAPI_TO, good, good, 0, nullptr};
  MapiMessage message{};
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  message.nFileCount = 1;
  message.lpFiles = &file;
  EXPECT_EQ(Send(message), MAPI_E_ATTACHMENT_NOT_FOUND);
  // The folder belongs to the whole test, so this also covers the refused messages of the loop
  // above.
  EXPECT_TRUE(vorlan_test::ReadFile(stored_).empty());  // nothing was sent
}

TEST_F(MapiTest, FailingSenderIsAFailure) {
  // This program starts but exits with an error, while the path set later cannot be started at
  // all; both end in the same code.
  WriteProfileStringA("MAIL", "SENDMAIL", "/bin/false");
  char good[] = "anna@example.org";
  MapiRecipDesc recipient = {0, MAPI_TO, good, good, 0, nullptr};
  MapiMessage message{};
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  EXPECT_EQ(Send(message), MAPI_E_FAILURE);
  WriteProfileStringA("MAIL", "SENDMAIL", "/no/such/sendmail");
  EXPECT_EQ(Send(message), MAPI_E_FAILURE);
}

TEST(MapiResolveTest, ResolvesAddressesOnly) {
  char typed[] = "SMTP:anna@example.org";
  lpMapiRecipDesc recipient = nullptr;
  ASSERT_EQ(MAPIResolveName(0, 0, typed, 0, 0, &recipient), SUCCESS_SUCCESS);
  // The display name loses the SMTP: prefix while the address keeps it.
  EXPECT_STREQ(recipient->lpszName, "anna@example.org");
  EXPECT_STREQ(recipient->lpszAddress, "SMTP:anna@example.org");
  // The call allocated the recipient, so it is released here. The pointer then dangles until the
  // failing call below resets it to null.
  MAPIFreeBuffer(recipient);
  char name[] = "Anna Meier";
  EXPECT_EQ(MAPIResolveName(0, 0, name, 0, 0, &recipient), MAPI_E_UNKNOWN_RECIPIENT);
  EXPECT_EQ(recipient, nullptr);
  EXPECT_EQ(MAPILogoff(12345, 0, 0, 0), MAPI_E_INVALID_SESSION);
}

TEST(MimeTest, EncodingForms) {
  using namespace platform_mapi;
  EXPECT_EQ(EncodeHeaderText("plain text"), "plain text");
  EXPECT_EQ(EncodeBase64Lines("Ma"), "TWE=\n");
  // 57 bytes give 57 / 3 * 4 = 76 characters, and the newline makes 77.
  EXPECT_EQ(EncodeBase64Lines(std::string(57, 'x')).size(), 77u);  // one full line
  // Only the blank at the line end is encoded, as trailing blanks can get lost on the way; a last
  // line without a newline gets one.
  EXPECT_EQ(EncodeQuotedPrintable("trailing \nx"), "trailing=20\nx\n");
  std::string longLine(100, 'a');
  // A soft break takes one column for its equals sign, so 75 letters fit in a line of 76 and 25
  // remain.
  EXPECT_EQ(EncodeQuotedPrintable(longLine), std::string(75, 'a') + "=\n" + std::string(25, 'a') + "\n");
  EXPECT_EQ(FormatMailbox("Anna \"A\" Meier", "a@b.de"), "\"Anna \\\"A\\\" Meier\" <a@b.de>");
  EXPECT_FALSE(IsPlainAddress("a@b.de>, x@y.de"));
  EXPECT_FALSE(IsPlainAddress("a@@b.de"));
  EXPECT_TRUE(IsPlainAddress("first.last+tag@example.org"));
}

}  // namespace

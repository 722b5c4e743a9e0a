// The MIME form of a mail message (RFC 2045-2047, 2231) with Windows-1252
// texts. Internal to the mail layer; lines end with LF, as local mail
// submission expects.
#pragma once

#include <string>
#include <vector>

namespace platform_mapi {

struct MailAttachment {
  std::string name;     // the name the recipient sees (Windows-1252)
  std::string content;  // the file's bytes
};

struct MailDraft {
  std::vector<std::string> to;  // header-ready mailboxes (FormatMailbox)
  std::vector<std::string> cc;
  std::vector<std::string> bcc;
  std::string subject;  // Windows-1252
  std::string text;     // Windows-1252, any line ends
  std::vector<MailAttachment> attachments;
};

// True when the text holds no CR, LF or other control character but TAB.
bool IsSingleLine(const std::string& text);

// An address is a single line with one "@", no blanks and none of <>,;:"()[]\.
bool IsPlainAddress(const std::string& address);

// The text as is when it is plain ASCII, else as RFC 2047 encoded words
// (=?windows-1252?Q?...?=), folded between words.
std::string EncodeHeaderText(const std::string& text);

// "address", or "name <address>" with the name quoted or encoded.
std::string FormatMailbox(const std::string& name, const std::string& address);

std::string EncodeQuotedPrintable(const std::string& text);
std::string EncodeBase64Lines(const std::string& data);

// The whole message: headers, then the text alone (text/plain) or, with
// attachments, a multipart/mixed body with the given boundary.
std::string BuildMimeMessage(const MailDraft& draft, const std::string& boundary);

}  // namespace platform_mapi

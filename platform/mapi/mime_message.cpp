// Building MIME messages: encoded header words, quoted-printable text,
// base64 attachments.
#include "platform/mapi/mime_message.h"

#include <string.h>

namespace platform_mapi {
namespace {

// Turns a draft into one MIME message string. BuildMimeMessage writes the address and subject
// headers, then either the quoted-printable text alone or a multipart body with the text and the
// base64 attachments. The encoders work byte by byte on Windows-1252 text and share no state.
// Recipient lists reach the headers verbatim, so their entries have to be formatted beforehand, as
// FormatMailbox does.
const char kHex[] = "0123456789ABCDEF";

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string Hex(unsigned char c) { return {'=', kHex[c >> 4], kHex[c & 15]}; }

// An empty list writes no header at all. Each further value starts a new line, whose leading blank
// marks it as a continuation of the same header.
void AppendHeader(std::string& out, const char* name, const std::vector<std::string>& values) {
  if (values.empty()) return;
  out += name;
  out += ": ";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ",\n ";
    out += values[i];
  }
  out += "\n";
}

// The RFC 2231 form of a parameter value: charset''percent-encoding.
std::string ExtendedParameter(const std::string& value) {
  // The language between the two quotes stays empty: "Bär.txt" becomes windows-1252''B%E4r.txt.
  std::string out = "windows-1252''";
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
        strchr("-._~!$&+^`{|}#", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string QuotedString(const std::string& value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string FileParameters(const std::string& name) {
  if (IsAscii(name)) return "filename=" + QuotedString(name);
  return "filename*=" + ExtendedParameter(name);
}

}  // namespace

bool IsSingleLine(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

bool IsPlainAddress(const std::string& address) {
  if (address.empty() || !IsSingleLine(address)) return false;
  size_t at = address.find('@');
  if (at == std::string::npos || at == 0 || at + 1 == address.size() ||
      address.find('@', at + 1) != std::string::npos)
    return false;
  for (unsigned char c : address)
    if (c == ' ' || c == '\t' || c >= 0x80 || strchr("<>,;:\"()[]\\", c)) return false;
  return true;
}

std::string EncodeHeaderText(const std::string& text) {
  if (IsAscii(text)) return text;
  std::string out;
  std::string word;
  auto flush = [&out, &word] {
    if (word.empty()) return;
    // Readers drop the line break and blank between two encoded words. A blank of the text
    // survives because it is encoded as "_" inside a word.
    if (!out.empty()) out += "\n ";
    out += "=?windows-1252?Q?" + word + "?=";
    word.clear();
  };
  for (unsigned char c : text) {
    std::string piece;
    if (c == ' ')
      piece = "_";
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             strchr("!*+-/", c))
      piece = std::string(1, static_cast<char>(c));
    else
      piece = Hex(c);
    // 45 characters plus 17 for the opening and 2 for the end make 64, below the limit of 75 for
    // an encoded word. Testing the whole piece keeps an =XX escape within one word.
    if (word.size() + piece.size() > 45) flush();
    word += piece;
  }
  flush();
  return out;
}

std::string FormatMailbox(const std::string& name, const std::string& address) {
  if (name.empty() || name == address) return address;
  std::string phrase = IsAscii(name) ? QuotedString(name) : EncodeHeaderText(name);
  return phrase + " <" + address + ">";
}

std::string EncodeQuotedPrintable(const std::string& text) {
  std::string out;
  std::string line;
  auto endLine = [&out, &line](bool hard) {
    out += line;
    out += hard ? "\n" : "=\n";
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // In CR LF the CR is skipped and the LF ends the line. A lone CR or LF ends it too, so each
    // kind of line end comes out as one LF.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      // A blank or tab before a line end would be lost in transport.
      if (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        unsigned char last = static_cast<unsigned char>(line.back());
        line.pop_back();
        line += Hex(last);
      }
      endLine(true);
      continue;
    }
    std::string piece;
    if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t')
      piece = std::string(1, static_cast<char>(c));
    else
      piece = Hex(c);
    // The line is empty here only at the start of a text line, since a soft break is followed by
    // its piece at once. A line of a single dot can end the message in mail submission, so this
    // dot goes out as =2E.
    if (line.empty() && c == '.') piece = Hex(c);
    // 75 characters plus the "=" of the soft break give the 76 allowed. The break falls before the
    // piece, so an escape is not split.
    if (line.size() + piece.size() > 75) endLine(false);
    line += piece;
  }
  // Text without a final line end gets one here, so that a boundary after it starts on a new line.
  if (!line.empty()) {
    if (line.back() == ' ' || line.back() == '\t') {
      unsigned char last = static_cast<unsigned char>(line.back());
      line.pop_back();
      line += Hex(last);
    }
    out += line;
    out += "\n";
  }
  return out;
}

std::string EncodeBase64Lines(const std::string& data) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t chunk = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) chunk |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) chunk |= static_cast<unsigned char>(data[i + 2]);
    // Three bytes give four characters; missing bytes count as zero bits and their characters
    // become "=". The single byte M (0x4D) gives the values 19 and 16, so "TQ==".
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < data.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kAlphabet[chunk & 63] : '=';
    column += 4;
    // 76 columns are 19 groups, or 57 bytes of data.
    if (column >= 76) {
      out += "\n";
      column = 0;
    }
  }
  if (column > 0) out += "\n";
  return out;
}

// No line of the encoded text may begin with "--" and the boundary, or the part would end there.
// Base64 lines cannot, as their alphabet has no hyphen.
std::string BuildMimeMessage(const MailDraft& draft, const std::string& boundary) {
  std::string out;
  AppendHeader(out, "To", draft.to);
  AppendHeader(out, "Cc", draft.cc);
  AppendHeader(out, "Bcc", draft.bcc);
  out += "Subject: " + EncodeHeaderText(draft.subject) + "\n";
  out += "MIME-Version: 1.0\n";
  const std::string textHeaders =
      "Content-Type: text/plain; charset=windows-1252\n"
      "Content-Transfer-Encoding: quoted-printable\n";
  if (draft.attachments.empty()) {
    out += textHeaders + "\n" + EncodeQuotedPrintable(draft.text);
    return out;
  }
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
  out += "This is a message in MIME format.\n";
  out += "--" + boundary + "\n" + textHeaders + "\n" + EncodeQuotedPrintable(draft.text);
  for (const MailAttachment& attachment : draft.attachments) {
    out += "--" + boundary + "\n";
    out += "Content-Type: application/octet-stream\n";
    out += "Content-Transfer-Encoding: base64\n";
    out += "Content-Disposition: attachment; " + FileParameters(attachment.name) + "\n\n";
    out += EncodeBase64Lines(attachment.content);
  }
  out += "--" + boundary + "--\n";
  return out;
}

}  // namespace platform_mapi

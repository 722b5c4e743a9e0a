// Simple MAPI over local mail submission: sessions, name resolution and
// sending through the [MAIL] SENDMAIL program.
#include "platform/mapi/mapi.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/mapi/mime_message.h"
#include "platform/shell/launch.h"
#include "platform/shell/system_text.h"

namespace {

// Turns a message record into mail and hands it to an external program. MAPISendMail checks the
// record, MakeDraft copies it into a draft and plain address lists, and then either Submit pipes
// the built MIME text to the mail program or Compose starts the desktop's composer with arguments.
// Sessions are just numbers in a set under one lock, and sending does not consult them.
// MAPIResolveName returns a heap block that MAPIFreeBuffer releases.
std::mutex g_sessions_lock;
std::set<LHANDLE> g_sessions;
// Starts at 1, so 0 is not handed out as the first session. Guarded by g_sessions_lock, like the
// set.
LHANDLE g_next_session = 1;

// An "SMTP:" prefix (any case) names the address type; the address follows.
std::string StripAddressType(const char* text) {
  std::string address = text ? text : "";
  while (address.size() >= 5 && strncasecmp(address.c_str(), "SMTP:", 5) == 0) address.erase(0, 5);
  return address;
}

// Appends to `content`, so the caller passes an empty string. After a failure it may hold part of
// the file.
bool ReadWholeFile(const std::string& path, std::string& content) {
  int descriptor = open(ToSystemText(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat status;
  // A directory or device is refused here, before any read.
  bool ok = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  char block[65536];
  ssize_t got;
  while (ok && (got = read(descriptor, block, sizeof block)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    content.append(block, static_cast<size_t>(got));
  }
  close(descriptor);
  return ok;
}

// Splits at both separators, since paths may be written in Windows or POSIX form. A path ending in
// a separator gives an empty name.
std::string BaseName(const std::string& path) {
  size_t last = path.find_last_of("/\\");
  return last == std::string::npos ? path : path.substr(last + 1);
}

// The boundary must not occur inside a message part; 24 random characters make a clash with the
// content practically impossible.
std::string MakeBoundary() {
  std::random_device random;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string boundary = "=_vorlan_";
  for (int i = 0; i < 24; ++i) boundary += kDigits[random() % 36];
  return boundary;
}

// The descriptor must be a socket, as send() works on nothing else. MSG_NOSIGNAL turns an early
// exit of the reader into an error return, where SIGPIPE would by default end this process. A send
// may take only part of the data, hence the loop.
bool SendAll(int descriptor, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t sent = send(descriptor, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(sent);
  }
  return true;
}

// Fills the draft from a message; a MAPI code on refusal.
ULONG MakeDraft(const MapiMessage& message, platform_mapi::MailDraft& draft,
                std::vector<std::string>& plainTo, std::vector<std::string>& plainCc,
                std::vector<std::string>& plainBcc) {
  // On any refusal the draft and lists stay partly filled, so the caller must drop them. A
  // recipient without an address is tried by its name, which then has to be an address itself.
  for (ULONG i = 0; i < message.nRecipCount; ++i) {
    const MapiRecipDesc& recipient = message.lpRecips[i];
    std::string address =
        StripAddressType(recipient.lpszAddress ? recipient.lpszAddress : recipient.lpszName);
    std::string name = recipient.lpszName ? recipient.lpszName : "";
    if (!platform_mapi::IsPlainAddress(address) || !platform_mapi::IsSingleLine(name))
      return MAPI_E_INVALID_RECIPS;
    if (StripAddressType(name.c_str()) == address) name.clear();
    std::string mailbox = platform_mapi::FormatMailbox(name, address);
    // Each recipient is stored twice: the formatted mailbox for the MIME headers and the bare
    // address for the composer's arguments. MAPI_ORIG falls to the default and is refused.
    switch (recipient.ulRecipClass) {
      case MAPI_TO:
        draft.to.push_back(mailbox);
        plainTo.push_back(address);
        break;
      case MAPI_CC:
        draft.cc.push_back(mailbox);
        plainCc.push_back(address);
        break;
      case MAPI_BCC:
        draft.bcc.push_back(mailbox);
        plainBcc.push_back(address);
        break;
      default:
        return MAPI_E_BAD_RECIPTYPE;
    }
  }
  draft.subject = message.lpszSubject ? message.lpszSubject : "";
  if (!platform_mapi::IsSingleLine(draft.subject)) return MAPI_E_INVALID_MESSAGE;
  draft.text = message.lpszNoteText ? message.lpszNoteText : "";
  for (ULONG i = 0; i < message.nFileCount; ++i) {
    const MapiFileDesc& file = message.lpFiles[i];
    // Compose relies on this check too, as it builds strings straight from these paths.
    if (!file.lpszPathName || !*file.lpszPathName) return MAPI_E_ATTACHMENT_NOT_FOUND;
    platform_mapi::MailAttachment attachment;
    // The name the recipient sees is a file name: a folder part is dropped.
    attachment.name =
        BaseName(file.lpszFileName && *file.lpszFileName ? file.lpszFileName : file.lpszPathName);
    if (!platform_mapi::IsSingleLine(attachment.name)) return MAPI_E_INVALID_MESSAGE;
    // Tested apart from the read, so that a missing file and an unreadable one get different
    // codes.
    if (access(ToSystemText(file.lpszPathName).c_str(), F_OK) != 0)
      return MAPI_E_ATTACHMENT_NOT_FOUND;
    if (!ReadWholeFile(file.lpszPathName, attachment.content))
      return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    draft.attachments.push_back(std::move(attachment));
  }
  return SUCCESS_SUCCESS;
}

// Mail with no recipient is refused here but not in Compose, where the user can still add one.
ULONG Submit(const platform_mapi::MailDraft& draft) {
  if (draft.to.empty() && draft.cc.empty() && draft.bcc.empty()) return MAPI_E_INVALID_RECIPS;
  std::string text = platform_mapi::BuildMimeMessage(draft, MakeBoundary());
  // No address is added to the arguments: with -t, sendmail takes the recipients from the message
  // headers. With -i, a line holding a single dot does not end the message.
  std::vector<std::string> arguments =
      platform_shell::ProgramSetting("MAIL", "SENDMAIL", "/usr/sbin/sendmail -t -i");
  int input = -1;
  pid_t process = platform_shell::StartProcessWithInput(arguments, &input);
  if (process < 0) return MAPI_E_FAILURE;
  bool sent = SendAll(input, text);
  // Must come before the wait: the program reads to the end of its input, and with this end open
  // both sides would wait forever.
  close(input);
  int status = platform_shell::WaitProcess(process);
  // Both are needed: a program may exit with 0 although the text did not reach it whole.
  return sent && status == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

// The dialog form: the composer of the desktop gets the fields as arguments.
ULONG Compose(const platform_mapi::MailDraft& draft, const MapiMessage& message,
              const std::vector<std::string>& to, const std::vector<std::string>& cc,
              const std::vector<std::string>& bcc) {
  // Attachments go by path, taken from the message because the draft holds only their content and
  // display name.
  std::vector<std::string> arguments =
      platform_shell::ProgramSetting("MAIL", "COMPOSER", "xdg-email");
  arguments.push_back("--utf8");
  for (const std::string& address : cc) {
    arguments.push_back("--cc");
    arguments.push_back(address);
  }
  for (const std::string& address : bcc) {
    arguments.push_back("--bcc");
    arguments.push_back(address);
  }
  if (!draft.subject.empty()) {
    arguments.push_back("--subject");
    arguments.push_back(draft.subject);
  }
  if (!draft.text.empty()) {
    arguments.push_back("--body");
    arguments.push_back(draft.text);
  }
  for (ULONG i = 0; i < message.nFileCount; ++i) {
    arguments.push_back("--attach");
    arguments.push_back(message.lpFiles[i].lpszPathName);
  }
  for (const std::string& address : to) arguments.push_back(address);
  pid_t process = platform_shell::StartProcess(arguments, "");
  if (process < 0) return MAPI_E_FAILURE;
  // Blocks until the composer command ends. Success means that it returned 0, not that the user
  // sent the mail.
  return platform_shell::WaitProcess(process) == 0 ? SUCCESS_SUCCESS : MAPI_E_FAILURE;
}

}  // namespace

ULONG WINAPI MAPILogon(ULONG_PTR, LPSTR, LPSTR, FLAGS, ULONG, LPLHANDLE session) {
  if (!session) return MAPI_E_FAILURE;
  std::lock_guard<std::mutex> lock(g_sessions_lock);
  *session = g_next_session++;
  g_sessions.insert(*session);
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  std::lock_guard<std::mutex> lock(g_sessions_lock);
  // erase returns how many entries it removed, so a second logoff of the same session is reported
  // as invalid.
  return g_sessions.erase(session) ? SUCCESS_SUCCESS : MAPI_E_INVALID_SESSION;
}

ULONG WINAPI MAPIResolveName(LHANDLE, ULONG_PTR, LPSTR name, FLAGS, ULONG,
                             lpMapiRecipDesc* recipient) {
  if (!recipient) return MAPI_E_FAILURE;
  *recipient = nullptr;
  // There is no address book lookup: the text itself must be an address, and a null name fails as
  // an empty one.
  std::string address = StripAddressType(name);
  if (!platform_mapi::IsPlainAddress(address)) return MAPI_E_UNKNOWN_RECIPIENT;
  // One block: the record, then "SMTP:" + address as its address, then the
  // address as its name.
  std::string typed = "SMTP:" + address;
  size_t size = sizeof(MapiRecipDesc) + typed.size() + 1 + address.size() + 1;
  // calloc leaves the fields not set below at zero or null. As the strings share the record's
  // block, one free releases everything, and neither string may be freed alone.
  auto* block = static_cast<char*>(calloc(1, size));
  if (!block) return MAPI_E_INSUFFICIENT_MEMORY;
  auto* record = reinterpret_cast<MapiRecipDesc*>(block);
  char* text = block + sizeof(MapiRecipDesc);
  memcpy(text, typed.c_str(), typed.size() + 1);
  record->lpszAddress = text;
  text += typed.size() + 1;
  memcpy(text, address.c_str(), address.size() + 1);
  record->lpszName = text;
  record->ulRecipClass = MAPI_TO;
  *recipient = record;
  return SUCCESS_SUCCESS;
}

// Fits only blocks from MAPIResolveName, which allocates with calloc. Null does nothing.
ULONG WINAPI MAPIFreeBuffer(LPVOID block) {
  free(block);
  return SUCCESS_SUCCESS;
}

ULONG WINAPI MAPISendMail(LHANDLE, ULONG_PTR, lpMapiMessage message, FLAGS flags, ULONG) {
  if (!message) return MAPI_E_INVALID_MESSAGE;
  // A count without its array is refused here because MakeDraft indexes both arrays unchecked.
  if ((message->nRecipCount && !message->lpRecips) || (message->nFileCount && !message->lpFiles))
    return MAPI_E_INVALID_MESSAGE;
  platform_mapi::MailDraft draft;
  std::vector<std::string> to, cc, bcc;
  ULONG result = MakeDraft(*message, draft, to, cc, bcc);
  if (result != SUCCESS_SUCCESS) return result;
  // Attachments have been read by now in either case, so an unreadable file stops the dialog form
  // as well.
  if (flags & MAPI_DIALOG) return Compose(draft, *message, to, cc, bcc);
  return Submit(draft);
}

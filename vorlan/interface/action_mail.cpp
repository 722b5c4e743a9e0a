// The e-mail action: one message per address that the set's fields hold,
// sent through the mail layer with the address only as the message's To.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/text.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/mapi_mail.h"
#include "vorlan/BASE_SOURCE/serialize.h"
#include "vorlan/interface/actions.h"
#include "vorlan/interface/interface.h"
#include "vorlan/interface/merge_document.h"
#include "vorlan/settings/embedded_settings.h"

namespace vorlan_interface {
namespace {

// Only space and tab count as blanks, because AddressPieces drops CR and splits at LF before
// anything is trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// The pieces of an address list: CR dropped, LF as ";", split at ";",
// each trimmed, empty ones left out.
std::vector<std::string> AddressPieces(const std::string& value) {
  std::vector<std::string> pieces;
  std::string piece;
  auto flush = [&] {
    std::string trimmed = Trimmed(piece);
    if (!trimmed.empty()) pieces.push_back(std::move(trimmed));
    piece.clear();
  };
  // For example "a@x;", a line break and " b@y" give the two pieces "a@x" and "b@y"; the empty
  // piece between ";" and LF is left out by flush.
  for (char c : value) {
    if (c == '\r') continue;
    if (c == '\n' || c == ';') flush();
    else piece += c;
  }
  // The last address has no separator behind it and is still waiting in piece.
  flush();
  return pieces;
}

std::string Lowered(std::string text) {
  // The cast to unsigned char keeps bytes above 127 from being passed on as negative values.
  for (char& c : text) c = static_cast<char>(AnsiToLower(static_cast<unsigned char>(c)));
  return text;
}

// The 0 is the action's failure result, so a caller stores text and code and leaves in one return
// statement.
int Fail(const std::string& text) {
  State().lastErrorText = text;
  SetCode(27);
  return 0;
}

// Writes the failed list into a new "tmp*.txt" file of the temporary folder
// (made exclusively, 0600) and opens it; the file stays.
void ShowFailedList(const std::string& list) {
  char folder[MAX_PATH] = {};
  GetTempFolder(folder);
  if (!*folder) return;
  // mkstemps replaces the six X in place, so the string must be writable; its 4 is the length of
  // ".txt". No separator is added here, so the folder has to end with one.
  std::string name = NativePathFromAnsi(std::string(folder) + "tmpXXXXXX.txt");
  const int descriptor = mkstemps(name.data(), 4);
  if (descriptor < 0) return;
  bool written = true;
  // write may take fewer bytes than asked, so each round continues at done; a result of 0 or less
  // ends the loop as a failure.
  for (size_t done = 0; done < list.size() && written;) {
    const ssize_t n = write(descriptor, list.data() + done, list.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else written = false;
  }
  // close can still report an error of an earlier write, so the list counts as written only after
  // it succeeds.
  if (close(descriptor) != 0) written = false;
  const std::string path = AnsiPathFromNative(name);
  if (!written) {
    SecureDeleteFile(path.c_str());
    return;
  }
  ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

int SendMails(TDBManager& database, TDBSettingsSets& settings, const char* name,
              const std::vector<EntryId>& ids) {
  const int index = settings.Email.IndexOfName(name);
  if (index < 0) {
    SetCode(11);
    return 0;
  }
  // A copy, so the run keeps its own values while the path mapper and the mail layer are being
  // called.
  const TEmailData set = *settings.Email.EntryAt(index);
  const bool attach = (set.Flags & kEmailAttachment) != 0;
  const bool merge = attach && (set.Flags & kEmailTemplate) != 0;
  std::string attachment;
  std::string templateText;
  if (attach) {
    char mapped[MAX_PATH] = {};
    std::strncpy(mapped, set.Attachment.c_str(), MAX_PATH - 1);
    if (PathMapperCallback mapper = State().pathMapper) mapper(mapped);
    // The mapper changes the buffer in place, so the terminator is set again after it. Without a
    // mapper the zeroed buffer already ends the cut path.
    mapped[MAX_PATH - 1] = 0;
    attachment = mapped;
    // Only an existing regular file is an attachment: a FIFO would block,
    // a folder or device is none.
    if (!attachment.empty() &&
        (!IsRegularFile(attachment.c_str()) ||
         (merge && !LoadTextFile(attachment.c_str(), templateText))))
      return Fail("Der Dateianhang '" + attachment + "' konnte nicht gefunden werden!");
  }
  TMapiMail mail;
  if (!mail.IsLoaded()) return Fail("Die MAPI-Schnittstelle kann nicht initialisiert werden!");
  if (!mail.Logon("", "", nullptr)) return Fail("Fehler beim Logon!");

  int sent = 0, failed = 0, duplicates = 0;
  std::string failedList;
  // Kept across entries and fields: an address is tried once per run, and with a merged attachment
  // the first entry that holds it supplies the data.
  std::set<std::string> seen;
  std::string shown;
  int cancelled = 0;
  for (size_t position = 0; position < ids.size(); ++position) {
    PeekAbortKey(&cancelled);
    // Cancelling only ends the loop; the summary still reports what was done until then.
    if (cancelled) break;
    const EntryId id = ids[position];
    for (int n = 0; n < set.Fields.GetCount(); ++n) {
      const TDBFieldInfo* field = database.GetFieldByName(set.Fields.At(n).c_str());
      if (!field) continue;
      shown.clear();
      database.GetDisplayValue(id, field, false, shown, true, true);
      // A value without "@" is passed over uncounted, but a bad piece beside a good one is a
      // failure: "Sales; a@x" mails a@x and lists "Sales" as failed.
      if (shown.find('@') == std::string::npos) continue;
      for (const std::string& piece : AddressPieces(shown)) {
        if (piece.find('@') == std::string::npos) {
          ++failed;
          failedList += piece + "\r\n";
          continue;
        }
        std::string address = piece.compare(0, 7, "mailto:") == 0 ? piece.substr(7) : piece;
        // Lower case makes "A@x" and "a@x" the same key in seen; the second trim removes a blank
        // left behind the "mailto:" prefix.
        address = Trimmed(Lowered(address));
        // The address is recorded before it is sent, so one that fails is not tried again; its
        // next occurrence counts as a duplicate.
        if (!seen.insert(address).second) {
          ++duplicates;
          continue;
        }
        TMailMessage message;
        message.To.Add(address);
        message.Subject = set.Subject;
        message.Note = set.Message;
        bool ready = true;
        if (attach && !attachment.empty()) {
          std::string attached = attachment;
          if (merge) {
            attached = MergedDocumentPath(attachment, false, 0);
            ready = !attached.empty() &&
                    MergeDocument(&database, id, attachment.c_str(), templateText, attached.c_str());
          }
          message.AttachmentPaths.Add(attached);
          message.AttachmentNames.Add(FileNamePart(attached));
        }
        // A failed merge leaves ready false, so SendMail is not called and the address joins the
        // failed list.
        if (ready && mail.SendMail(message)) {
          ++sent;
        } else {
          ++failed;
          failedList += address + "\r\n";
        }
      }
    }
  }
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "Es wurden %d Emails versandt.\n%d Emails konnten nicht versandt werden.\n"
                "%d Emails waren mehrfach vorhanden.",
                sent, failed, duplicates);
  MessageBoxA(nullptr, summary, EngineProductCaption().c_str(),
              MB_SETFOREGROUND | MB_ICONINFORMATION);
  if (failed > 0) ShowFailedList(failedList);
  return 1;
}

}  // namespace vorlan_interface

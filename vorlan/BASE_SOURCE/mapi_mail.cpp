// TMapiMail: run-time binding of Simple MAPI, logon, name resolution and
// sending of TMailMessage.
#include "vorlan/BASE_SOURCE/mapi_mail.h"

#include <string>
#include <vector>

#include "platform/owl/owl.h"

namespace {

// Sends mail through Simple MAPI entry points bound at run time, with one session handle kept
// between calls. The constructor binds the library, and Logon, ResolveName and SendMail give false
// while it is unbound. SendMail resolves each recipient first, then builds MAPI structures that
// point into local strings, and passes them on with the current session, which may be 0. Failures
// of the MAPI calls leave their code in LastError.
HWND ApplicationMainWindow() {
  TApplication* application = GetApplicationObject();
  TWindow* window = application ? application->GetMainWindow() : nullptr;
  return window ? window->GetHandle() : nullptr;
}

}  // namespace

TMapiMail::TMapiMail() { LoadMapi(); }

TMapiMail::~TMapiMail() {
  // Logging off calls through a pointer into the library, so it has to come before the library is
  // released.
  Logoff();
  UnloadMapi();
}

bool TMapiMail::LoadMapi() {
  // A second call must not load again, since UnloadMapi releases the library just once.
  if (Module) return true;
  if (GetProfileIntA("MAIL", "MAPI", 0) == 0) return false;
  RegisterMapiModule();
  Module = LoadLibraryA("MAPI32.DLL");
  if (!Module) return false;
  Logon_ = reinterpret_cast<LPMAPILOGON>(GetProcAddress(Module, "MAPILogon"));
  Logoff_ = reinterpret_cast<LPMAPILOGOFF>(GetProcAddress(Module, "MAPILogoff"));
  SendMail_ = reinterpret_cast<LPMAPISENDMAIL>(GetProcAddress(Module, "MAPISendMail"));
  ResolveName_ = reinterpret_cast<LPMAPIRESOLVENAME>(GetProcAddress(Module, "MAPIResolveName"));
  FreeBuffer_ = reinterpret_cast<LPMAPIFREEBUFFER>(GetProcAddress(Module, "MAPIFreeBuffer"));
  // Binding is all or nothing, so the other methods can test IsLoaded alone before they call
  // through a pointer.
  if (!Logon_ || !Logoff_ || !SendMail_ || !ResolveName_ || !FreeBuffer_) {
    UnloadMapi();
    return false;
  }
  return true;
}

void TMapiMail::UnloadMapi() {
  if (Module) FreeLibrary(Module);
  Module = nullptr;
  Logon_ = nullptr;
  Logoff_ = nullptr;
  SendMail_ = nullptr;
  ResolveName_ = nullptr;
  FreeBuffer_ = nullptr;
}

bool TMapiMail::Logon(const char* profile, const char* password, HWND parent) {
  if (!IsLoaded()) return false;
  // The old session is gone from here on, even when the new logon fails or is cancelled.
  if (IsLoggedOn()) Logoff();
  ULONG_PTR uiParam = 0;
  std::string profileText = profile ? profile : "";
  std::string passwordText = password ? password : "";
  ULONG result;
  LHANDLE session = 0;
  if (!profileText.empty()) {
    result = Logon_(0, profileText.data(), passwordText.data(), MAPI_NEW_SESSION, 0, &session);
  } else {
    HWND owner = parent ? parent : ApplicationMainWindow();
    uiParam = reinterpret_cast<ULONG_PTR>(owner);
    // The logon dialog is requested only when there is a window to own it.
    FLAGS flags = owner ? MAPI_LOGON_UI | MAPI_NEW_SESSION : MAPI_NEW_SESSION;
    result = Logon_(uiParam, nullptr, nullptr, flags, 0, &session);
  }
  if (result == SUCCESS_SUCCESS) {
    Session = session;
    LastError = 0;
    return true;
  }
  if (result == MAPI_USER_ABORT) return false;
  session = 0;
  // Without MAPI_NEW_SESSION the client may hand out a shared session that already exists.
  result = Logon_(uiParam, nullptr, nullptr, 0, 0, &session);
  if (result == SUCCESS_SUCCESS) {
    Session = session;
    LastError = 0;
    return true;
  }
  LastError = result;
  return false;
}

bool TMapiMail::Logoff() {
  if (!IsLoggedOn()) return false;
  // The session is dropped whatever code comes back, so a failed logoff still returns true and
  // shows only in LastError.
  if (Logoff_) LastError = Logoff_(Session, 0, 0, 0);
  Session = 0;
  return true;
}

bool TMapiMail::ResolveName(const char* address, lpMapiRecipDesc& recipient) {
  if (!IsLoaded()) return false;
  std::string text = address ? address : "";
  ULONG result = ResolveName_(Session, 0, text.data(), 0, 0, &recipient);
  if (result != SUCCESS_SUCCESS) {
    LastError = result;
    return false;
  }
  return true;
}

void TMapiMail::FreeBuffer(void* block) const {
  if (FreeBuffer_ && block) FreeBuffer_(block);
}

bool TMapiMail::SendMail(TMailMessage& message) {
  if (!IsLoaded()) return false;
  struct Entry {
    TUSStrings* list;
    ULONG recipientClass;
  };
  const Entry lists[] = {{&message.To, MAPI_TO}, {&message.Cc, MAPI_CC}, {&message.Bcc, MAPI_BCC}};
  // All strings are collected before any descriptor is built, because growing these vectors can
  // move the text that the descriptors point to.
  std::vector<std::string> names;
  std::vector<std::string> addresses;
  std::vector<ULONG> classes;
  for (const Entry& entry : lists) {
    for (int i = 0; i < entry.list->GetCount(); ++i) {
      // Keeps the original text, as the list entry may be replaced below: "office" resolved to
      // "Main Office" goes out with that name and the address "SMTP:office".
      std::string given = (*entry.list)[i];
      lpMapiRecipDesc resolved = nullptr;
      // An unresolved recipient does not stop the sending; it goes out under the text given.
      if (ResolveName(given.c_str(), resolved) && resolved) {
        if (resolved->lpszName) (*entry.list)[i] = resolved->lpszName;
        FreeBuffer(resolved);
      }
      names.push_back((*entry.list)[i]);
      addresses.push_back("SMTP:" + given);
      classes.push_back(entry.recipientClass);
    }
  }
  std::vector<MapiRecipDesc> recipients(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    recipients[i] = MapiRecipDesc{};
    recipients[i].ulRecipClass = classes[i];
    recipients[i].lpszName = names[i].data();
    recipients[i].lpszAddress = addresses[i].data();
  }
  const int fileCount = message.AttachmentPaths.GetCount();
  std::vector<std::string> paths(static_cast<size_t>(fileCount));
  std::vector<std::string> fileNames(static_cast<size_t>(fileCount));
  std::vector<MapiFileDesc> files(static_cast<size_t>(fileCount));
  for (int i = 0; i < fileCount; ++i) {
    paths[i] = message.AttachmentPaths[i];
    // A non-empty name list is read by the path's index, so it must run parallel to the paths.
    fileNames[i] = message.AttachmentNames.GetCount() > 0 ? message.AttachmentNames[i] : paths[i];
    files[i] = MapiFileDesc{};
    // In Simple MAPI, -1 means that the attachment has no set place in the note text.
    files[i].nPosition = static_cast<ULONG>(-1);
    files[i].lpszPathName = paths[i].data();
    files[i].lpszFileName = fileNames[i].data();
  }
  std::string subject = message.Subject;
  std::string note = message.Note;
  MapiMessage mapiMessage{};
  mapiMessage.lpszSubject = subject.data();
  mapiMessage.lpszNoteText = note.data();
  mapiMessage.nRecipCount = static_cast<ULONG>(recipients.size());
  mapiMessage.lpRecips = recipients.empty() ? nullptr : recipients.data();
  mapiMessage.nFileCount = static_cast<ULONG>(files.size());
  mapiMessage.lpFiles = files.empty() ? nullptr : files.data();
  ULONG result = SendMail_(Session, 0, &mapiMessage, 0, 0);
  if (result != SUCCESS_SUCCESS) {
    LastError = result;
    return false;
  }
  LastError = 0;
  return true;
}

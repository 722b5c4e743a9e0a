// Mail through Simple MAPI: TMapiMail binds "MAPI32.DLL" at run time when
// the machine declares a MAPI mail system ([MAIL] MAPI=1 in WIN.INI), logs
// on and hands messages (TMailMessage) to the mail client without any
// dialog. Nothing is shown; results are bools and the last MAPI code.
// One object belongs to one thread.
#pragma once

#include <string>

#include "platform/mapi/mapi.h"
#include "vorlan/BASE_SOURCE/mystring_util.h"

// A message as the e-mail action fills it, field by field.
struct TMailMessage {
  TUSStrings To;
  TUSStrings Cc;
  TUSStrings Bcc;
  std::string Subject;
  std::string Note;
  TUSStrings AttachmentPaths;
  // The names the recipient sees, by index; may be empty (then the paths).
  TUSStrings AttachmentNames;
};

class TMapiMail {
 public:
  // Everything 0, then LoadMapi.
  TMapiMail();
  // Logoff, then UnloadMapi.
  ~TMapiMail();
  TMapiMail(const TMapiMail&) = delete;
  TMapiMail& operator=(const TMapiMail&) = delete;

  // Binds the library when [MAIL] MAPI of WIN.INI is non-zero and
  // "MAPI32.DLL" loads with all five entry points; otherwise stays unbound.
  bool LoadMapi();
  void UnloadMapi();

  bool IsLoaded() const { return Module != nullptr; }
  bool IsLoggedOn() const { return Session != 0; }

  // Opens a session (an open one is closed first). A profile logs on
  // without a dialog; without one the client may ask the user (parent
  // given, else the application's main window when there is one). A
  // cancelled logon gives false with the last error unchanged; another
  // failure is retried once without profile and flags.
  bool Logon(const char* profile, const char* password, HWND parent);
  // False when no session is open; otherwise closes it and returns true.
  bool Logoff();
  // Resolves an address; on success the caller owns `recipient` and frees
  // it with the bound MAPIFreeBuffer (FreeBuffer).
  bool ResolveName(const char* address, lpMapiRecipDesc& recipient);
  // Sends the message: To, Cc, Bcc in order (resolved names replace the
  // addresses in the message's lists; every address goes as "SMTP:" +
  // the address as given), attachments with their names. No dialog.
  bool SendMail(TMailMessage& message);
  void FreeBuffer(void* block) const;

  // The code of the last failed MAPI call, 0 after a success.
  ULONG GetLastError() const { return LastError; }

 private:
  LHANDLE Session = 0;
  ULONG LastError = 0;
  HMODULE Module = nullptr;
  LPMAPILOGON Logon_ = nullptr;
  LPMAPILOGOFF Logoff_ = nullptr;
  LPMAPISENDMAIL SendMail_ = nullptr;
  LPMAPIRESOLVENAME ResolveName_ = nullptr;
  LPMAPIFREEBUFFER FreeBuffer_ = nullptr;
};

// Public interface of the Simple MAPI layer: the records, codes and entry
// points of Simple MAPI over the local mail submission program.
//
// The built-in module "MAPI32.DLL" (LoadLibraryA / GetProcAddress) exports
// MAPILogon, MAPILogoff, MAPISendMail, MAPIResolveName and MAPIFreeBuffer.
// A message goes as proper MIME (text as quoted-printable Windows-1252,
// attachments base64, header texts RFC 2047 encoded) to the standard input
// of the program named by `[MAIL] SENDMAIL` of WIN.INI (default
// "/usr/sbin/sendmail -t -i"), started with an argument list, never a
// shell. With MAPI_DIALOG the message goes to `[MAIL] COMPOSER` (default
// "xdg-email") for the user to finish. Addresses lose an "SMTP:" prefix;
// an address, name, subject or attachment name with a line break is
// refused, so record data cannot add header lines. Thread-safe.
#pragma once

#include "platform/kernel/kernel.h"

typedef ULONG_PTR LHANDLE, *LPLHANDLE;
typedef ULONG FLAGS;

typedef struct {
  ULONG ulReserved;
  ULONG ulRecipClass;  // MAPI_ORIG, MAPI_TO, MAPI_CC or MAPI_BCC
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

typedef struct {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;  // (ULONG)-1: not placed in the text
  LPSTR lpszPathName;
  LPSTR lpszFileName;  // the name the recipient sees; null: the path's name
  LPVOID lpFileType;
} MapiFileDesc, *lpMapiFileDesc;

typedef struct {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  lpMapiRecipDesc lpOriginator;
  ULONG nRecipCount;
  lpMapiRecipDesc lpRecips;
  ULONG nFileCount;
  lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

#define MAPI_LOGON_UI 0x00000001
#define MAPI_NEW_SESSION 0x00000002
#define MAPI_DIALOG 0x00000008
#define MAPI_FORCE_DOWNLOAD 0x00001000
#define MAPI_PASSWORD_UI 0x00020000

#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_USER_ABORT MAPI_USER_ABORT
#define MAPI_E_FAILURE 2
#define MAPI_E_LOGON_FAILURE 3
#define MAPI_E_LOGIN_FAILURE MAPI_E_LOGON_FAILURE
#define MAPI_E_DISK_FULL 4
#define MAPI_E_INSUFFICIENT_MEMORY 5
#define MAPI_E_ACCESS_DENIED 6
#define MAPI_E_TOO_MANY_SESSIONS 8
#define MAPI_E_TOO_MANY_FILES 9
#define MAPI_E_TOO_MANY_RECIPIENTS 10
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_ATTACHMENT_WRITE_FAILURE 13
#define MAPI_E_UNKNOWN_RECIPIENT 14
#define MAPI_E_BAD_RECIPTYPE 15
#define MAPI_E_NO_MESSAGES 16
#define MAPI_E_INVALID_MESSAGE 17
#define MAPI_E_TEXT_TOO_LARGE 18
#define MAPI_E_INVALID_SESSION 19
#define MAPI_E_TYPE_NOT_SUPPORTED 20
#define MAPI_E_AMBIGUOUS_RECIPIENT 21
#define MAPI_E_MESSAGE_IN_USE 22
#define MAPI_E_NETWORK_FAILURE 23
#define MAPI_E_INVALID_EDITFIELDS 24
#define MAPI_E_INVALID_RECIPS 25
#define MAPI_E_NOT_SUPPORTED 26

// The entry-point types, for GetProcAddress of "MAPI32.DLL".
typedef ULONG(WINAPI* LPMAPILOGON)(ULONG_PTR uiParam, LPSTR profile, LPSTR password, FLAGS flags,
                                   ULONG reserved, LPLHANDLE session);
typedef ULONG(WINAPI* LPMAPILOGOFF)(LHANDLE session, ULONG_PTR uiParam, FLAGS flags,
                                    ULONG reserved);
typedef ULONG(WINAPI* LPMAPISENDMAIL)(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message,
                                      FLAGS flags, ULONG reserved);
typedef ULONG(WINAPI* LPMAPIRESOLVENAME)(LHANDLE session, ULONG_PTR uiParam, LPSTR name,
                                         FLAGS flags, ULONG reserved, lpMapiRecipDesc* recipient);
typedef ULONG(WINAPI* LPMAPIFREEBUFFER)(LPVOID block);

// The layer's own entry points (also reachable through "MAPI32.DLL").
//
// MAPILogon opens a session (no password is needed for local submission;
// the profile is kept only as a label). MAPILogoff closes it;
// MAPI_E_INVALID_SESSION for an unknown one. MAPIResolveName resolves an
// address ("SMTP:" stripped) into a recipient record owned by the caller,
// freed with MAPIFreeBuffer; MAPI_E_UNKNOWN_RECIPIENT for a text that is no
// address. MAPISendMail sends; a session of 0 is accepted.
ULONG WINAPI MAPILogon(ULONG_PTR uiParam, LPSTR profile, LPSTR password, FLAGS flags,
                       ULONG reserved, LPLHANDLE session);
ULONG WINAPI MAPILogoff(LHANDLE session, ULONG_PTR uiParam, FLAGS flags, ULONG reserved);
ULONG WINAPI MAPISendMail(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags,
                          ULONG reserved);
ULONG WINAPI MAPIResolveName(LHANDLE session, ULONG_PTR uiParam, LPSTR name, FLAGS flags,
                             ULONG reserved, lpMapiRecipDesc* recipient);
ULONG WINAPI MAPIFreeBuffer(LPVOID block);

// Registers the built-in module "MAPI32.DLL" with the kernel layer, once
// per process (later calls do nothing, so a test may register a module of
// its own under the name afterwards). Thread-safe.
void RegisterMapiModule();

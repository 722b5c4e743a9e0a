// Public interface of the shell layer: opening and printing files and
// links, file operations on lists of paths and wildcard patterns, and the
// shell's special folders and item lists.
//
// Opening never goes through a command interpreter: the program named by
// `[SHELL] OPENER` of WIN.INI (default "xdg-open") is started with an
// argument list whose last element is the file or link. Printing starts
// `[SHELL] PRINTER` (default "lp") the same way. Texts are Windows-1252 and
// are converted to the system's UTF-8 at the boundary.
#pragma once

#include "platform/kernel/kernel.h"

// ---------------------------------------------------------------------------
// ShellExecute

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400

typedef struct _SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpFile;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;

// Opens (verb null, "open", "explore" or "edit") or prints ("print") a file,
// folder or link (a text with a scheme such as "https:" or "mailto:").
// An executable file (a bare name is also looked for in $PATH) is run
// itself with `lpParameters` split into arguments (double quotes group, no
// shell); anything else is handed to the opener.
// The program starts in `lpDirectory` when given. Returns TRUE on success;
// on failure FALSE with the thread's last error set and `hInstApp` holding
// an SE_ERR_* code (<= 32): SE_ERR_FNF for a missing file, SE_ERR_PNF for a
// missing folder on the way, SE_ERR_NOASSOC for an unknown verb or an
// opener that cannot be started. With SEE_MASK_NOCLOSEPROCESS `hProcess`
// receives a kernel handle of the started process, which
// WaitForSingleObject waits on and the caller closes with CloseHandle;
// otherwise the process is reaped in the background. Thread-safe.
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

// ShellExecuteExA without a process handle. Returns a value above 32 on
// success, else the SE_ERR_* code as HINSTANCE.
HINSTANCE ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT showCommand);

// ---------------------------------------------------------------------------
// SHFileOperation

#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef WORD FILEOP_FLAGS;

typedef struct _SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;
  LPCSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;

// Copies, moves, renames or deletes the paths of `pFrom` (a list of
// NUL-terminated texts ending with an empty one; the last part of each may
// hold the wildcards * and ?, matched without regard to case) to the one
// path of `pTo` (same form; ignored for FO_DELETE). With FOF_FILESONLY a
// wildcard matches files only. Copy and move into an existing folder put
// the items inside it; with one source file a missing target is its new
// name, with several a missing target folder is created. Folders are
// copied and deleted with all they hold; symbolic links are copied and
// deleted as links, never followed. Existing target files are replaced.
// Nothing is shown: the layer has no confirmation, progress or error
// windows, and FOF_ALLOWUNDO keeps nothing. Returns 0 on success, else a
// Win32 error code (ERROR_FILE_NOT_FOUND when a source matches nothing,
// ERROR_PATH_NOT_FOUND, ERROR_ALREADY_EXISTS for a rename onto an existing
// name, ERROR_INVALID_PARAMETER for a bad request). Thread-safe.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation);

// ---------------------------------------------------------------------------
// Item lists, the shell allocator and special folders

// An item list of this layer holds one file-system path.
typedef struct _ITEMIDLIST ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;

// Makes an item list for a path (Windows-1252). Null for a null path.
// Free it with ILFree, CoTaskMemFree or the shell allocator.
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
void ILFree(LPITEMIDLIST list);

// Copies the path of an item list into `path` (MAX_PATH characters).
// FALSE for a null list or a path of MAX_PATH characters or more.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path);

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

// The shell allocator: frees item lists and other blocks of the shell.
struct IMalloc {
  virtual LPVOID Alloc(SIZE_T size) = 0;
  virtual void Free(LPVOID block) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

// Hands out the process's one shell allocator. Always S_OK.
HRESULT SHGetMalloc(LPMALLOC* allocator);

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_STARTUP 0x0007
#define CSIDL_STARTMENU 0x000b
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_APPDATA 0x001a
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_PROGRAM_FILES_COMMON 0x002b

// The special folders map to the user's XDG folders: desktop ~/Desktop
// (XDG_DESKTOP_DIR when set), personal $HOME, start menu and programs
// ~/.local/share/applications, start-up ~/.config/autostart, fonts
// ~/.local/share/fonts, application data $XDG_CONFIG_HOME, Windows and
// system the layer's Windows folder, program files /usr/local and common
// files /usr/local/share. The folder need not exist. Returns S_OK and an
// item list owned by the caller, or E_INVALIDARG for another CSIDL.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);

// The path of a special folder into `path` (MAX_PATH characters); with
// `create` the folder is made when missing. FALSE for an unknown CSIDL or
// when the folder cannot be made.
BOOL SHGetSpecialFolderPathA(HWND owner, LPSTR path, int csidl, BOOL create);

// Small services shared by the whole exchange library: the text splitter,
// path and file services, temporary names in the library's private working
// folder, folder browsing and enumeration, list and combo box moves, the
// message pump, help, the serialised string of the exchange files and the
// shortening of a text to fit a window. One thread (the caller's).
#pragma once

#include <vector>

#include "platform/mfc/mfc.h"
#include "platform/mfc/mfc_file.h"

// Splits a text at a separator (see the constructor). The pieces are public.
class c_StringTokenizer {
 public:
  c_StringTokenizer() = default;
  // With trim the caller's text is trimmed in place first and blanks are
  // cut from each piece; with collapse repeated separators count as one.
  c_StringTokenizer(CString& text, char separator, bool trim, bool collapse);
  virtual ~c_StringTokenizer() = default;
  std::vector<CString> m_Pieces;
};

// True for a path shorter than 260 characters that exists (folders count).
bool FileExists(LPCTSTR path);
// Creates every missing folder of `path` that a separator follows; the last
// part without one is a file name. False when one cannot be made.
bool MakePath(LPCTSTR path);
// The folder of a path with its trailing separator. A leading "/" is the
// drive. False for an empty path or one without a drive (folder unchanged).
bool GetFolderOfPath(LPCTSTR path, CString& folder);
void GetExtensionOfPath(LPCTSTR path, CString& extension);
// False for an empty path or one without a file name (name unchanged).
bool GetFileNameOfPath(LPCTSTR path, CString& name);
// Non-empty: trailing separators removed and exactly one "\" ... or "/"
// (the path's own kind) appended.
void AppendBackslash(CString& text);
void ChangeExtension(LPCTSTR path, CString& out, LPCTSTR extension);
bool IsDirectory(LPCTSTR path);
// The folder of the running program (the host), with trailing "/".
void GetModuleFolder(char* out);
bool ContainsNoCase(const CString& text, const CString& part);
// Creates a new empty file with a unique, unpredictable name in the
// library's private working folder (mode 0700, made at load) and writes
// its path into out (260 bytes). False (out empty) when none can be made.
bool CreateTempFileName(char* out, const CString& prefix);
// The working folder, with trailing "/"; made on first use.
CString KelmoraWorkFolder();
// Removes the working folder with everything in it (at unload).
void RemoveKelmoraWorkFolder();

bool BrowseForFolder(HWND owner, char* folder, LPCTSTR title);
typedef void (*FileCallback)(void* context, LPCTSTR path);
void ForEachFile(LPCTSTR folder, LPCTSTR pattern, void* context, FileCallback callback);
void ForEachFolderFile(CString& folder, const std::vector<CString>& patterns, bool foldersMode, bool recurse,
                       void* context, FileCallback entryCallback, FileCallback folderCallback);
bool MoveListItemUp(CListBox& list, int& current, int& other);
bool MoveListItemDown(CListBox& list, int& current, int& other);
bool SelectComboItemByData(CComboBox& combo, DWORD_PTR value);
void PumpMessages();
void ShowHelp(HWND window, LPCTSTR helpFile, int topic);

// The serialised string: int32 little-endian length, then the bytes.
bool WriteLengthString(const CString& text, CFile& file);
// False (text unchanged) when the length is negative, reaches past the end
// of the file, or reading fails; nothing is allocated beyond the file.
bool ReadLengthString(CString& text, CFile& file);

// The text shortened with "..." in its middle to fit the window's client
// width in its font; null for a null window. The result lives until the
// next call.
LPCTSTR AbbreviateToWindow(HWND window, const CString& text);

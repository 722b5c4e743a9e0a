// common_utils: tests for files and folders, path parts and path texts.
#include <string.h>

#include <string>

#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/path_parts.h"
#include "vorlan/BASE_SOURCE/system_info.h"

using vorlan_path::IsSeparator;

namespace {

// Tests files and folders and cuts, joins and compares path texts. The part functions let
// vorlan_path::Split divide a path into root, folder, name and ext, then join the pieces they
// need. FileExists stands behind IsDirectory and MakeCopyName, so its length limits hold for them
// too. The CStr variants for parts run the string version first and replace the caller's heap
// buffer only on success. Upper and the other case and trim helpers return copies.
std::string Upper(const std::string& text) {
  std::string copy = text;
  if (!copy.empty()) CharUpperBuffA(copy.data(), static_cast<DWORD>(copy.size()));
  return copy;
}

std::string Lower(const std::string& text) {
  std::string copy = text;
  if (!copy.empty()) CharLowerBuffA(copy.data(), static_cast<DWORD>(copy.size()));
  return copy;
}

std::string TrimRight(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Replaces a heap buffer by a copy of `text`.
void SetBuffer(char*& buffer, const std::string& text) {
  // The copy is made before the old buffer goes, so a failed allocation leaves the caller's buffer
  // intact. That buffer must be null or come from new[].
  char* replacement = new char[text.size() + 1];
  memcpy(replacement, text.c_str(), text.size() + 1);
  delete[] buffer;
  buffer = replacement;
}

}  // namespace

bool FileExists(const char* name) {
  if (!name) return false;
  size_t length = strlen(name);
  // Names shorter than two characters count as missing, so "/" alone is reported as absent. The
  // upper limit leaves room for the terminator in a MAX_PATH buffer.
  if (length < 2 || length > 259) return false;
  // Mode 0 asks for existence only, so folders pass as well.
  return _access(name, 0) == 0;
}

bool IsDirectory(const char* name) {
  if (!name || !*name || !FileExists(name)) return false;
  DWORD attributes = GetFileAttributesA(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Leaves exactly one '/' at the end: "a//" and "a\" both become "a/". An empty path stays empty,
// because adding a separator would turn it into the root.
void AddTrailingBackslash(std::string& path) {
  if (path.empty()) return;
  while (!path.empty() && IsSeparator(path.back())) path.pop_back();
  path += '/';
}

bool GetFolderPart(const std::string& path, std::string& out) {
  // A relative path is refused and out keeps its value.
  if (path.empty() || !vorlan_path::IsRooted(path)) return false;
  vorlan_path::PathParts parts = vorlan_path::Split(path);
  std::string folder = parts.root + parts.folder;
  if (folder.empty() || !IsSeparator(folder.back())) folder += '/';
  out = folder;
  return true;
}

bool GetFileNamePart(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  vorlan_path::PathParts parts = vorlan_path::Split(path);
  if (parts.name.empty() && parts.ext.empty()) return false;
  out = parts.name + parts.ext;
  return true;
}

bool GetPathWithoutExt(const std::string& path, std::string& out) {
  if (path.empty() || !vorlan_path::IsRooted(path)) return false;
  vorlan_path::PathParts parts = vorlan_path::Split(path);
  out = parts.root + parts.folder + parts.name;
  return true;
}

bool ReplaceFileExt(const std::string& path, std::string& out, const std::string& ext) {
  if (path.empty() || ext.empty()) return false;
  vorlan_path::PathParts parts = vorlan_path::Split(path);
  // The dot is added only when ext lacks one, so "bak" and ".bak" give the same result.
  out = parts.root + parts.folder + parts.name + (ext[0] == '.' ? "" : ".") + ext;
  return true;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  return Upper(text).find(Upper(part)) != std::string::npos;
}

// Trailing spaces are ignored on both sides and an empty suffix never matches. EndsWithNoCaseCStr
// does not trim.
bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  std::string a = Upper(TrimRight(text));
  std::string b = Upper(TrimRight(suffix));
  if (b.empty() || b.size() > a.size()) return false;
  return a.compare(a.size() - b.size(), b.size(), b) == 0;
}

bool EndsWithNoCaseCStr(const char* text, const char* suffix) {
  if (!text || !suffix || !*suffix) return false;
  std::string a = Lower(text);
  std::string b = Lower(suffix);
  if (b.size() > a.size()) return false;
  return a.compare(a.size() - b.size(), b.size(), b) == 0;
}

// Returns the number of characters dropped. "a:b?.txt" becomes "ab.txt" with 2 removed when
// nameOnly is set, otherwise "a:b.txt" with 1 removed.
int RemoveInvalidPathChars(std::string& text, bool nameOnly) {
  const char* invalid = nameOnly ? "*?\"<>|/\\:" : "*?\"<>|";
  std::string kept;
  int removed = 0;
  for (char c : text) {
    if (strchr(invalid, c))
      ++removed;
    else
      kept += c;
  }
  text = kept;
  return removed;
}

bool GetFileNamePartCStr(const char* path, char*& out) {
  std::string name;
  if (!path || !GetFileNamePart(path, name)) return false;
  SetBuffer(out, name);
  return true;
}

bool GetFolderPartCStr(const char* path, char*& out) {
  std::string folder;
  if (!path || !GetFolderPart(path, folder)) return false;
  SetBuffer(out, folder);
  return true;
}

// Paths that are not UNC go to GetFolderPart. With keepUnc the whole UNC text is taken as the
// folder; without it the last component is cut off first.
bool GetContainingFolder(const std::string& path, std::string& out, bool keepUnc) {
  if (!vorlan_path::IsUnc(path)) return GetFolderPart(path, out);
  std::string result = path;
  if (!keepUnc) {
    size_t last = path.find_last_of("/\\");
    // A last separator at position 0 or 1 belongs to the leading pair, as in "//server", so there
    // is no component to cut.
    if (last == std::string::npos || last < 2) return false;
    result = path.substr(0, last);
  }
  AddTrailingBackslash(result);
  out = result;
  return true;
}

bool GetFileExt(const std::string& path, std::string& out, bool withDot) {
  vorlan_path::PathParts parts = vorlan_path::Split(path);
  // A size of 1 is a lone dot, which counts as no extension.
  if (parts.ext.size() < 2) return false;
  out = withDot ? parts.ext : parts.ext.substr(1);
  return true;
}

void ReplaceFileName(const char* path, const char* newName, bool dropExt, std::string& out) {
  vorlan_path::PathParts parts = vorlan_path::Split(path ? path : "");
  // With dropExt, newName must bring its own extension; otherwise the old one is appended.
  out = parts.root + parts.folder + (newName ? newName : "") + (dropExt ? "" : parts.ext);
}

bool IsExecutableName(const std::string& name) {
  // The ending may stand anywhere in the name, so "setup.exe.txt" counts too.
  for (const char* ext : {".exe", ".pif", ".bat", ".msi", ".com"})
    if (ContainsNoCase(name, ext)) return true;
  return false;
}

bool NormaliseFolderText(std::string& path) {
  path = Trim(path);
  if (path.empty()) return false;
  if (!IsSeparator(path.back())) path += '/';
  // Just one leading backslash is dropped: " \data " ends up as "data/".
  if (path[0] == '\\') path.erase(0, 1);
  return true;
}

bool PathContainsFolder(const char* path, const char* other) {
  if (!path || !other) return false;
  std::string folder;
  if (!GetFolderPart(other, folder)) return false;
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  return strstr(path, folder.c_str()) != nullptr;
}

bool IsOrdinaryFolder(const char* path) {
  if (!path || !*path) return false;
  std::string folder = path;
  AddTrailingBackslash(folder);
  int separators = 0;
  for (char c : folder)
    if (IsSeparator(c)) ++separators;
  // Counted after the closing separator is added: "/" and "C:/" have one and are refused as roots,
  // while "/home/" has two.
  if (separators <= 1) return false;
  TSystemInfo info;
  std::string windows = info.GetWindowsFolder();
  std::string system = info.GetSystemFolder();
  return lstrcmpiA(folder.c_str(), windows.c_str()) != 0 &&
         lstrcmpiA(folder.c_str(), system.c_str()) != 0;
}

bool MakeCopyName(const std::string& path, std::string& out) {
  // True with out untouched means the path is free and can be used as it is.
  if (!FileExists(path.c_str())) return true;
  std::string folder;
  std::string name;
  GetFolderPart(path, folder);
  GetFileNamePart(path, name);
  const bool german = IsGermanSystemLanguage();
  for (int n = 1; n < 100000; ++n) {
    // For "/a/b.txt" the first try is "/a/Copy1ofb.txt", or "/a/Kopie1vonb.txt" on a German
    // system.
    std::string candidate =
        folder + (german ? "Kopie" : "Copy") + std::to_string(n) + (german ? "von" : "of") + name;
    if (!FileExists(candidate.c_str())) {
      out = candidate;
      break;
    }
  }
  return true;
}

const char* FindUnusedDriveLetter() {
  // The result points into this static buffer, so the next call overwrites it. Null means that D
  // to Z are all in use.
  static char root[4] = "D:\\";
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    root[0] = letter;
    UINT type = GetDriveTypeA(root);
    if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) return root;
  }
  return nullptr;
}

void GetProgramFolder(char* buffer) {
  if (!buffer) return;
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A length of MAX_PATH means the name was cut short, so the caller gets an empty string instead.
  // The caller's buffer must hold MAX_PATH characters.
  if (length == 0 || length >= MAX_PATH) {
    buffer[0] = '\0';
    return;
  }
  char* last = strrchr(path, '/');
  if (last) last[1] = '\0';
  lstrcpynA(buffer, path, MAX_PATH);
}

void MakeUnusedProgramFileName(std::string& out, const std::string& prefix,
                               const std::string& suffix) {
  char folder[MAX_PATH];
  GetProgramFolder(folder);
  for (int n = 0; n <= 32766; ++n) {
    // Numbers start at 0; the name is only looked up, and no file is created.
    out = std::string(folder) + prefix + std::to_string(n) + suffix;
    if (_access(out.c_str(), 0) != 0) return;
  }
}

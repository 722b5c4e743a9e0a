// Splitting paths into root, folder, name and extension on this system's
// path model: "/" and "\" separate; a path is rooted when it starts with
// one separator or with a drive letter and a colon; two leading separators
// make a UNC path, which is not rooted. Internal to the foundation library.
#pragma once

#include <string>

namespace vorlan_path {

struct PathParts {
  std::string root;    // "/" , "C:" or "C:\" ... the leading part up to the folder
  std::string folder;  // the rest of the folder part, ending with a separator
  std::string name;    // file name without extension
  std::string ext;     // extension with its dot
};

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

PathParts Split(const std::string& path);

// True for "/x", "\x" and "C:..." but not for "//server" or "\\server".
bool IsRooted(const std::string& path);
bool IsUnc(const std::string& path);

}  // namespace vorlan_path

// Path splitting on this system's path model.
#include "vorlan/BASE_SOURCE/path_parts.h"

namespace vorlan_path {

bool IsUnc(const std::string& path) {
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

bool IsRooted(const std::string& path) {
  if (path.empty()) return false;
  // Only the first two characters count, so "C:x" is rooted even without a separator after the
  // colon.
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
    return true;
  return IsSeparator(path[0]) && !IsUnc(path);
}

// Root, folder, name and extension joined in that order give the path again. "C:\data\a.tar.gz"
// becomes "C:", "\data\", "a.tar" and ".gz".
PathParts Split(const std::string& path) {
  PathParts parts;
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    parts.root = rest.substr(0, 2);
    rest = rest.substr(2);
  }
  size_t lastSeparator = rest.find_last_of("/\\");
  if (lastSeparator != std::string::npos) {
    parts.folder = rest.substr(0, lastSeparator + 1);
    rest = rest.substr(lastSeparator + 1);
  }
  // Searched after the folder was taken off, so a dot in a folder name is not mistaken for the
  // start of an extension.
  size_t dot = rest.find_last_of('.');
  if (dot != std::string::npos && dot > 0) {
    parts.name = rest.substr(0, dot);
    parts.ext = rest.substr(dot);
  } else if (dot == 0 && rest.size() > 1 && rest.find('.', 1) == std::string::npos) {
    parts.name = rest;  // ".profile" is a name, not an extension
  } else {
    parts.name = rest;
  }
  return parts;
}

}  // namespace vorlan_path

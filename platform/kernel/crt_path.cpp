// _splitpath and _makepath on the path model of the layer.
#include <string.h>

#include <string>

#include "platform/kernel/crt.h"

namespace {

// Splits a path into drive, folder, name and extension, and joins such parts again. _splitpath
// finds the borders and copies each part with Store, which skips a null output and cuts a part
// that is too long, always ending it with a NUL. _makepath works on its own and adds the
// separators that its parts lack.
void Store(char* out, size_t limit, const char* begin, const char* end) {
  if (!out) return;
  size_t length = static_cast<size_t>(end - begin);
  if (length > limit - 1) length = limit - 1;
  memcpy(out, begin, length);
  out[length] = '\0';
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

// The last dot after the last separator starts the extension: "C:\a.b\x.tar.gz" gives "C:",
// "\a.b\", "x.tar" and ".gz".
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext) {
  if (!path) path = "";
  const char* p = path;
  const char* drive_end = p;
  if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':') drive_end = p + 2;
  Store(drive, _MAX_DRIVE, p, drive_end);
  const char* end = path + strlen(path);
  const char* last_separator = nullptr;
  for (const char* q = drive_end; q < end; ++q) {
    if (IsSeparator(*q)) last_separator = q;
  }
  const char* name_start = last_separator ? last_separator + 1 : drive_end;
  Store(dir, _MAX_DIR, drive_end, name_start);
  const char* dot = nullptr;
  for (const char* q = name_start; q < end; ++q) {
    if (*q == '.') dot = q;
  }
  if (!dot) dot = end;
  Store(fname, _MAX_FNAME, name_start, dot);
  Store(ext, _MAX_EXT, dot, end);
}

void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext) {
  if (!path) return;
  std::string result;
  if (drive && *drive) {
    result += drive;
    if (strlen(drive) == 1) result += ':';
  }
  if (dir && *dir) {
    result += dir;
    if (!IsSeparator(result.back())) {
      // Follows the style of dir: a backslash only when dir has backslashes and no slash.
      const bool backslashes = strchr(dir, '\\') && !strchr(dir, '/');
      result += backslashes ? '\\' : '/';
    }
  }
  if (fname) result += fname;
  if (ext && *ext) {
    if (*ext != '.') result += '.';
    result += ext;
  }
  if (result.size() > _MAX_PATH - 1) result.resize(_MAX_PATH - 1);
  memcpy(path, result.c_str(), result.size() + 1);
}

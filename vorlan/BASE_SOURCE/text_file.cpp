// LoadTextFile: a whole file into a text.
#include <vector>

#include "vorlan/BASE_SOURCE/serialize.h"

bool LoadTextFile(const char* path, std::string& text) {
  if (path == nullptr) return false;
  TFileEx file;
  if (!file.Open(path, FILEEX_READ | FILEEX_DENY_NONE)) return false;
  const int32_t length = file.Length();
  if (length < 0) return false;
  // The extra zero byte ends the text for the assign below, which stops at the first NUL; an empty
  // file thus gives an empty text.
  std::vector<char> bytes(static_cast<size_t>(length) + 1, '\0');
  try {
    if (length > 0) file.Read(bytes.data(), length);
  } catch (const TReadWriteException&) {
    return false;
  }
  text.assign(bytes.data());
  return true;
}

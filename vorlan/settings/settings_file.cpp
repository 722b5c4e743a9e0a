// Reading and writing settings files.
#include "vorlan/settings/settings_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/stored_form.h"

namespace {

// Fills the memory file with size bytes of data, positioned at 0; false
// when it cannot hold them.
bool FillMemFile(TMemFile& file, const void* data, size_t size) {
  // Write takes a signed 32-bit count, so a larger size is refused before the cast could turn it
  // negative.
  if (!file.IsValid() || size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  if (size > 0) file.Write(data, static_cast<int32_t>(size));
  // Writing leaves the position at the end, and the magic has to be read from the start.
  file.SeekToBegin();
  return true;
}

}  // namespace

TSettingsFileResult ReadSettingsFile(TBaseConfigClass& container, const void* data, size_t size) {
  // The container's Read empties it first: keep what it holds to put back.
  TMemFile saved(64 * 1024);
  try {
    if (!saved.IsValid()) return TSettingsFileResult::WrongType;
    // This snapshot is taken before any parsing, and the rewind below lets the restore at the end
    // read it from its first byte.
    container.Write(saved);
    saved.SeekToBegin();
  } catch (...) {
    return TSettingsFileResult::WrongType;
  }
  TSettingsFileResult result = TSettingsFileResult::Ok;
  try {
    // The cap keeps the cast within int32_t: 100 bytes of data give 116, 5,000,000 bytes give
    // 1,048,576.
    TMemFile file(static_cast<int32_t>(std::min<size_t>(size + 16, 1 << 20)));
    // Fewer than 4 bytes cannot hold the magic. Returning directly is fine up to the magic check,
    // because the container has not been read into yet and needs no restore.
    if (size < 4 || !FillMemFile(file, data, size)) {
      return TSettingsFileResult::WrongType;
    }
    if (dbengine::ReadUInt32(file) != kSettingsFileMagic) return TSettingsFileResult::WrongType;
    // From here on a failure may leave the container half filled, so the result is only recorded
    // and control goes on to the restore.
    if (!container.Read(file)) result = TSettingsFileResult::Refused;
  } catch (...) {
    result = TSettingsFileResult::WrongType;
  }
  if (result != TSettingsFileResult::Ok) {
    try {
      // An exception while restoring is swallowed, so the caller still gets the result of the
      // failed import.
      container.Read(saved);
    } catch (...) {
    }
  }
  return result;
}

TSettingsFileResult ImportSettingsFile(const std::string& path, TBaseConfigClass& container) {
  std::vector<char> bytes;
  try {
    TFileEx file;
    if (!file.Open(path.c_str(), FILEEX_READ | FILEEX_BINARY)) return TSettingsFileResult::WrongType;
    const int32_t length = file.Length();
    if (length < 0) return TSettingsFileResult::WrongType;
    // An empty file leaves the vector empty, and ReadSettingsFile then rejects it as shorter than
    // the magic.
    bytes.resize(static_cast<size_t>(length));
    if (length > 0) file.Read(bytes.data(), length);
    file.Close();
  } catch (...) {
    return TSettingsFileResult::WrongType;
  }
  return ReadSettingsFile(container, bytes.data(), bytes.size());
}

std::string SettingsFileBytes(TBaseConfigClass& container) {
  TMemFile file(64 * 1024);
  if (!file.IsValid()) throw TMemFileReadWriteException();
  dbengine::WriteUInt32(file, kSettingsFileMagic);
  container.Write(file);
  // The explicit length keeps zero bytes inside the stream, which a plain C string conversion
  // would cut at.
  return std::string(file.GetData(), static_cast<size_t>(file.Length()));
}

TSettingsFileResult ExportSettingsFile(const std::string& path, TBaseConfigClass& container) {
  try {
    // The bytes are complete before WriteFileReplacing is entered, so an exception while
    // serialising leaves the target file untouched.
    if (!WriteFileReplacing(path, SettingsFileBytes(container))) return TSettingsFileResult::WriteFailed;
  } catch (...) {
    return TSettingsFileResult::WriteFailed;
  }
  return TSettingsFileResult::Ok;
}

const char* SettingsFileMessage(TSettingsFileResult result, bool german) {
  switch (result) {
    case TSettingsFileResult::Ok:
      return "";
    case TSettingsFileResult::WrongType:
      return german ? "Falscher Dateityp oder Datei defekt!" : "Wrong file type or invalid file!";
    case TSettingsFileResult::Refused:
      return german ? "Dieser Einstellungstyp kann nicht an dieser Stelle eingef\xFCgt werden!"
                    : "This type of configuration cannot be inserted here!";
    case TSettingsFileResult::WriteFailed:
      return german ? "Fehler beim Schreiben!" : "Error writing file!";
  }
  return "";
}

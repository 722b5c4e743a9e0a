// Settings files: a container of settings sets (or the list and sort
// definitions) as one file, little-endian:
//   int32 magic 0x040B664B, then the container's stream.
// The file name's extension comes from the container's file filter; the
// content does not say which kind it holds. Not thread-safe.
#pragma once

#include <cstddef>
#include <string>

#include "vorlan/settings/config_sets.h"

constexpr uint32_t kSettingsFileMagic = 0x040B664B;

enum class TSettingsFileResult {
  Ok,
  WrongType,  // not a settings file, damaged or unreadable
  Refused,    // the container refuses the stream (another kind, a newer version)
  WriteFailed,
};

// Replaces the container by the settings file held in data (size bytes).
// On any failure the container is put back as it was, every entry of
// every tag and its current name.
TSettingsFileResult ReadSettingsFile(TBaseConfigClass& container, const void* data, size_t size);
// The same for the file at path; a file that cannot be opened or read
// gives WrongType.
TSettingsFileResult ImportSettingsFile(const std::string& path, TBaseConfigClass& container);
// The container as a settings file's bytes.
std::string SettingsFileBytes(TBaseConfigClass& container);
// Writes the container to path by replacement (temporary file beside,
// synced, renamed): a failure keeps an existing file as it was.
TSettingsFileResult ExportSettingsFile(const std::string& path, TBaseConfigClass& container);

// The message of a failed result ("Falscher Dateityp oder Datei defekt!" …)
// in German or English.
const char* SettingsFileMessage(TSettingsFileResult result, bool german);

// TBackupOptions: the backup's settings and their INI file "Backup.Ini".
#include <string.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/BASE_SOURCE/system_info.h"
#include "vorlan/backup/backup.h"

namespace {

// COMMON holds the settings and the entry count NUMFILES, FILES the entries themselves as FILE1,
// FILE2 and so on. Load and Save must agree on both names.
const char kCommon[] = "COMMON";
const char kFiles[] = "FILES";

// The current value serves as default for a missing key and also replaces an empty one. An empty
// text in the file therefore never clears a value that is already set.
std::string ReadText(const char* key, const std::string& current, const std::string& file) {
  std::string buffer(2600, '\0');
  const DWORD n = GetPrivateProfileStringA(kCommon, key, current.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()), file.c_str());
  buffer.resize(n);
  return buffer.empty() ? current : buffer;
}

uint8_t ReadFlag(const char* key, uint8_t current, const std::string& file) {
  // Only the low byte is kept, so 256 in the file reads as 0.
  return static_cast<uint8_t>(GetPrivateProfileIntA(kCommon, key, current, file.c_str()) & 0xFF);
}

void WriteInt(const char* key, long value, const std::string& file) {
  WritePrivateProfileStringA(kCommon, key, std::to_string(value).c_str(), file.c_str());
}

std::string Replaced(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

// n when key is "FILE" followed by n in decimal as "FILE%d" writes it
// (letter case ignored), else 0.
long FileKeyNumber(const char* key, size_t length) {
  // Five characters are the shortest possible key, "FILE" and one digit; fourteen allow ten
  // digits.
  if (length < 5 || length > 14 || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, key, 4, "FILE", 4) != CSTR_EQUAL)
    return 0;
  // "FILE%d" writes no leading zeros, so "FILE012" is no key of ours, while "file12" gives 12.
  // This also rules out "FILE0", leaving 0 free to mean no match.
  if (key[4] == '0') return 0;
  long value = 0;
  for (size_t i = 4; i < length; ++i) {
    if (key[i] < '0' || key[i] > '9') return 0;
    value = value * 10 + (key[i] - '0');
  }
  return value;
}

}  // namespace

// The file name is appended as it is, so a given folder must end with a separator.
std::string TBackupOptions::IniPath(const char* folder) {
  std::string base = folder ? folder : "";
  if (base.empty()) base = TSystemInfo().GetProgramFolder();
  return base + "Backup.Ini";
}

void TBackupOptions::Load(const char* folder) {
  const std::string file = IniPath(folder);
  // The file list is always replaced, unlike the other settings, which keep their values when a
  // key is missing.
  Files.clear();
  BACKUPPATH = ReadText("BACKUPPATH", BACKUPPATH, file);
  ZIPFILENAME = ReadText("ZIPFILENAME", ZIPFILENAME, file);
  IGNOREFILTER = Replaced(ReadText("IGNOREFILTER", IGNOREFILTER, file), '|', ';');
  OPENFILES = ReadFlag("OPENFILES", OPENFILES, file);
  ONLYSELFILES = ReadFlag("ONLYSELFILES", ONLYSELFILES, file);
  OVERWRITEPROMPT = ReadFlag("OVERWRITEPROMPT", OVERWRITEPROMPT, file);
  ONLYNEWERFILES = ReadFlag("ONLYNEWERFILES", ONLYNEWERFILES, file);
  COPYMODE = ReadFlag("COPYMODE", COPYMODE, file);
  CHECKSUM = ReadFlag("CHECKSUM", CHECKSUM, file);
  SILENT = ReadFlag("SILENT", SILENT, file);
  const long count = static_cast<INT>(GetPrivateProfileIntA(kCommon, "NUMFILES", 0, file.c_str()));

  // The keys FILE1 .. FILEn that exist, found in one read of the key
  // list, so a huge NUMFILES costs nothing; each is then read as the key
  // of its number would be, in number order.
  if (count > 0) {
    std::vector<char> keys(1 << 16);
    for (;;) {
      const DWORD n = GetPrivateProfileStringA(kFiles, nullptr, "", keys.data(),
                                               static_cast<DWORD>(keys.size()), file.c_str());
      // A truncated key list is reported as the buffer size minus 2, so a smaller result means the
      // list is complete. Otherwise the buffer grows fourfold, from 65536 to 262144 and so on,
      // until it reaches 2^28 bytes.
      if (n + 2 < keys.size() || keys.size() >= (1u << 28)) break;
      keys.resize(keys.size() * 4);
    }
    std::vector<long> numbers;
    // The list is a row of NUL-terminated names closed by an empty one, which ends the loop.
    // Numbers above NUMFILES are ignored; they can be left over from an earlier, longer list,
    // since Save does not delete them.
    for (const char* p = keys.data(); *p; p += strlen(p) + 1) {
      const long number = FileKeyNumber(p, strlen(p));
      if (number >= 1 && number <= count) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    // "FILE3" and "file3" both give 3. Without this step the same entry would be read twice.
    // Unique removes only neighbours, so the sort has to come first.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string value(2600, '\0');
    for (long number : numbers) {
      const std::string key = "FILE" + std::to_string(number);
      const DWORD n = GetPrivateProfileStringA(kFiles, key.c_str(), "", value.data(),
                                               static_cast<DWORD>(value.size()), file.c_str());
      // Keys with an empty value are passed over, so Files can end up shorter than NUMFILES.
      if (n > 0) Files.emplace_back(value.data(), n);
    }
  }
  MAXZIPSIZE = static_cast<INT>(GetPrivateProfileIntA(kCommon, "MAXZIPSIZE", 0, file.c_str()));
}

void TBackupOptions::Save(const char* folder) const {
  const std::string file = IniPath(folder);
  if (!FileExists(file.c_str())) {
    // CREATE_NEW fails instead of emptying a file that appeared after the check. The handle is
    // closed at once, because it was opened without sharing and would block the writes below.
    HANDLE created = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) CloseHandle(created);
  }
  WritePrivateProfileStringA(kCommon, "BACKUPPATH", BACKUPPATH.c_str(), file.c_str());
  WritePrivateProfileStringA(kCommon, "ZIPFILENAME", ZIPFILENAME.c_str(), file.c_str());
  // The file holds "|" where memory holds ";": "bak;txt" is stored as "bak|txt", and Load turns it
  // back.
  WritePrivateProfileStringA(kCommon, "IGNOREFILTER", Replaced(IGNOREFILTER, ';', '|').c_str(),
                             file.c_str());
  WriteInt("OPENFILES", OPENFILES, file);
  WriteInt("ONLYSELFILES", ONLYSELFILES, file);
  WriteInt("OVERWRITEPROMPT", OVERWRITEPROMPT, file);
  WriteInt("ONLYNEWERFILES", ONLYNEWERFILES, file);
  WriteInt("COPYMODE", COPYMODE, file);
  WriteInt("CHECKSUM", CHECKSUM, file);
  WriteInt("SILENT", SILENT, file);
  WriteInt("NUMFILES", static_cast<long>(Files.size()), file);
  // Keys count from 1 while the vector counts from 0, so Files[0] becomes FILE1. Load accepts no
  // number below 1.
  for (size_t i = 0; i < Files.size(); ++i)
    WritePrivateProfileStringA(kFiles, ("FILE" + std::to_string(i + 1)).c_str(), Files[i].c_str(),
                               file.c_str());
  WriteInt("MAXZIPSIZE", MAXZIPSIZE, file);
}

int TBackupOptions::FindFile(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < Files.size(); ++i)
    if (lstrcmpiA(Files[i].c_str(), name) == 0) return static_cast<int>(i);
  return -1;
}

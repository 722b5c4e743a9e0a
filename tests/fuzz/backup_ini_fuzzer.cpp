// Reads arbitrary bytes as Backup.Ini: Load ends, whatever NUMFILES says.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vorlan/backup/backup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* tmp = getenv("TMPDIR");
  // mkdtemp replaces the X's in place, so each input gets a fresh folder of its own.
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/inifuzz-XXXXXX";
  if (!mkdtemp(folder.data())) return 0;
  folder += "/";
  if (FILE* out = fopen((folder + "Backup.Ini").c_str(), "wb")) {
    fwrite(data, 1, size, out);
    // Closing flushes the bytes to disk before Load reads them.
    fclose(out);
    TBackupOptions options;
    options.Load(folder.c_str());
  }
  std::error_code ignored;
  // The error_code overload keeps a failed clean-up from throwing and being reported as a finding.
  std::filesystem::remove_all(folder, ignored);
  return 0;
}

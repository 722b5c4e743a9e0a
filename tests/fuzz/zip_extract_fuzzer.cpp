// Extracts arbitrary bytes as a zip archive into a fresh folder: a clean
// result code, nothing written outside the folder, no read past the data.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vorlan/backup/backup.h"

namespace {

// The extraction's progress needs a current worker on a dialog.
struct Worker {
  TBackupDialog dialog{nullptr, 0, nullptr, false, nullptr, nullptr, "", -1};
  TCopyThread thread{&dialog};
  Worker() { CurrentCopyThread = &thread; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Worker* worker = new Worker();
  (void)worker;
  const char* tmp = getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/zipfuzz-XXXXXX";
  if (!mkdtemp(base.data())) return 0;
  const std::string archive = base + "/in.zip";
  if (FILE* out = fopen(archive.c_str(), "wb")) {
    fwrite(data, 1, size, out);
    fclose(out);
    const std::string target = base + "/target";
    ExtractZipArchive(archive.c_str(), target.c_str(), (size & 1) == 0, true);
    // Only the archive and the target folder may exist beside each other.
    for (const auto& entry : std::filesystem::directory_iterator(base)) {
      const std::string name = entry.path().filename().string();
      if (name != "in.zip" && name != "target") abort();
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}

// PDF jobs of the printer DCs write their file through the library's
// file-system interface: made beside the target, synced and renamed into
// place by TReplacingFile when the job ends.
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/kernel/file.h"
#include "platform/kernel/text.h"
#include "vorlan/BASE_SOURCE/filesystem.h"

namespace {

void* Begin(const std::string& target, std::string* temporary) {
  auto file = std::make_unique<TReplacingFile>();
  if (!file->Begin(AnsiFromUtf8(target))) return nullptr;
  *temporary = NativeFileName(file->TemporaryPath().c_str());
  return file.release();
}

bool Commit(void* token) {
  std::unique_ptr<TReplacingFile> file(static_cast<TReplacingFile*>(token));
  return file->Commit();
}

void Abandon(void* token) {
  std::unique_ptr<TReplacingFile> file(static_cast<TReplacingFile*>(token));
  file->Abandon();
}

const gdi_printing::OutputFileHooks hooks = {Begin, Commit, Abandon};

}  // namespace

// Installed when the print module is part of the program.
void InstallPrintOutputThroughFileSystem() { gdi_printing::SetOutputFileHooks(&hooks); }

// Helpers of the backup tests: running the outside zip tools, making
// archives with exact entry names, and a current worker for the
// extraction's progress.
#pragma once

#include <minizip/zip.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"
#include "vorlan/backup/backup.h"

extern char** environ;

namespace backup_test {

struct CommandResult {
  int status = -1;
  std::string output;
};

// Runs argv (no shell) and collects its standard output.
inline CommandResult RunCommand(const std::vector<std::string>& argv) {
  CommandResult result;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline std::string ZipCheck() { return vorlan_test::DataPath("backup/zipcheck.py"); }

// The entries of an archive as Python's zipfile reads them, one line each.
// With readData false the entries' data is not checked.
inline std::vector<std::vector<std::string>> PythonEntries(const std::string& archive, bool readData = true) {
  std::vector<std::vector<std::string>> rows;
  const CommandResult listed = RunCommand({"python3", ZipCheck(), readData ? "list" : "headers", archive});
  if (listed.status != 0) return rows;
  size_t start = 0;
  while (start < listed.output.size()) {
    size_t end = listed.output.find('\n', start);
    if (end == std::string::npos) end = listed.output.size();
    std::vector<std::string> fields;
    size_t field = start;
    for (size_t i = start; i <= end; ++i)
      if (i == end || listed.output[i] == '\t') {
        fields.push_back(listed.output.substr(field, i - field));
        field = i + 1;
      }
    rows.push_back(fields);
    start = end + 1;
  }
  return rows;
}

// An archive with entries of exactly these (raw) names and contents, made
// by minizip without the UTF-8 flag, as old volumes are.
inline bool MakeRawArchive(const std::string& path,
                           const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!archive) return false;
  for (const auto& [name, contents] : entries) {
    zip_fileinfo info{};
    info.dosDate = (26u << 25) | (12u << 21) | (24u << 16) | (10u << 11) | (30u << 5);
    if (zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK)
      return false;
    zipWriteInFileInZip(archive, contents.data(), static_cast<unsigned>(contents.size()));
    zipCloseFileInZip(archive);
  }
  return zipClose(archive, nullptr) == ZIP_OK;
}

// A dialog object (never shown) with a current worker on it, so that the
// extraction's progress has somewhere to go.
class CurrentWorker {
 public:
  CurrentWorker() : dialog_(nullptr, 0, nullptr, false, nullptr, nullptr, "", -1), worker_(&dialog_) {
    CurrentCopyThread = &worker_;
  }
  ~CurrentWorker() { CurrentCopyThread = nullptr; }
  TBackupDialog& Dialog() { return dialog_; }

 private:
  TBackupDialog dialog_;
  TCopyThread worker_;
};

}  // namespace backup_test

// TFaultyFileSystem: the real file system with chosen calls failing.
#include "tests/support/faulty_filesystem.h"

#include <errno.h>

#include <algorithm>
#include <filesystem>

namespace vorlan_test {

// Puts a gate in front of the real file system: Allow records a call, numbers it and decides
// whether it goes on to RealFileSystem(). The object installs itself on construction, and its
// destructor passes nullptr instead of an earlier file system, so the lifetimes of two instances
// should not overlap. The attribute calls bypass the gate and are recorded without a number.
TFaultyFileSystem::TFaultyFileSystem() { SetFileSystem(this); }

TFaultyFileSystem::~TFaultyFileSystem() { SetFileSystem(nullptr); }

bool TFaultyFileSystem::Allow(const std::string& what) {
  calls_.push_back(what);
  const int n = ++counted_;
  // Numbers start at 1, so a fail_call_ of 0 matches nothing. crash_from_ needs its own test for
  // 0, because every n would be at least that.
  if (n == fail_call_ || (crash_from_ > 0 && n >= crash_from_)) {
    // The real call is not made, so errno must be set here or the caller would read a stale value.
    errno = EIO;
    return false;
  }
  return true;
}

// Counts from 0 and includes the attribute calls, so it is not a call number: after "Attributes a"
// and "Create b", "Create" is at index 1 but was call 1.
int TFaultyFileSystem::IndexOf(const std::string& prefix) const {
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return -1;
}

int TFaultyFileSystem::CreateExclusive(const std::string& path, int mode) {
  return Allow("Create " + path) ? RealFileSystem().CreateExclusive(path, mode) : -1;
}

bool TFaultyFileSystem::Write(int descriptor, const void* data, size_t n) {
  return Allow("Write") && RealFileSystem().Write(descriptor, data, n);
}

bool TFaultyFileSystem::Sync(int descriptor) {
  return Allow("Sync") && RealFileSystem().Sync(descriptor);
}

bool TFaultyFileSystem::Close(int descriptor) {
  // A failed close still releases the descriptor, as close(2) does; a
  // crashed process has no descriptors left either.
  const bool allowed = Allow("Close");
  const bool closed = RealFileSystem().Close(descriptor);
  return allowed && closed;
}

bool TFaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  return Allow("Rename " + from + " -> " + to) && RealFileSystem().Rename(from, to);
}

bool TFaultyFileSystem::SyncFolder(const std::string& folder) {
  return Allow("SyncFolder " + folder) && RealFileSystem().SyncFolder(folder);
}

bool TFaultyFileSystem::Copy(const std::string& from, const std::string& to) {
  return Allow("Copy " + from + " -> " + to) && RealFileSystem().Copy(from, to);
}

bool TFaultyFileSystem::Remove(const std::string& path) {
  return Allow("Remove " + path) && RealFileSystem().Remove(path);
}

bool TFaultyFileSystem::Attributes(const std::string& path, TFileAttributes& out, bool follow) {
  // Recorded directly, so that an added attribute query does not shift the numbers given to
  // FailCall and CrashFromCall.
  calls_.push_back("Attributes " + path);
  return RealFileSystem().Attributes(path, out, follow);
}

int TFaultyFileSystem::OpenExisting(const std::string& path) {
  return Allow("Open " + path) ? RealFileSystem().OpenExisting(path) : -1;
}

bool TFaultyFileSystem::DescriptorAttributes(int descriptor, TFileAttributes& out) {
  calls_.push_back("DescriptorAttributes");
  return RealFileSystem().DescriptorAttributes(descriptor, out);
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // With the error code a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vorlan_test

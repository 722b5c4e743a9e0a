// A file system for fault-injection tests: it forwards to the real one,
// records every call, and can fail one chosen call or stop every call from
// the k-th on, as a crash would (a stopped call does nothing and fails).
//
//   TFaultyFileSystem faulty;           // installed while it lives
//   faulty.FailCall(3);                 // the third call fails, later ones work
//   faulty.CrashFromCall(5);            // calls 5, 6, ... do nothing and fail
//
// Call numbers count from 1 over all operations. Calls() names each call
// as "Create path", "Write", "Sync", "Close", "Rename from -> to",
// "SyncFolder folder", "Copy from -> to", "Remove path", "Attributes path",
// "Open path", "DescriptorAttributes"; the two attribute calls are recorded
// but never failed (they only ask).
#pragma once

#include <string>
#include <vector>

#include "vorlan/BASE_SOURCE/filesystem.h"

namespace vorlan_test {

class TFaultyFileSystem : public TFileSystem {
 public:
  TFaultyFileSystem();
  ~TFaultyFileSystem() override;
  TFaultyFileSystem(const TFaultyFileSystem&) = delete;
  TFaultyFileSystem& operator=(const TFaultyFileSystem&) = delete;

  void FailCall(int n) { fail_call_ = n; }
  void CrashFromCall(int n) { crash_from_ = n; }
  // Back to forwarding every call; the record is kept.
  void Heal() { fail_call_ = 0; crash_from_ = 0; }
  void ClearRecord() { calls_.clear(); counted_ = 0; }

  // The failing calls counted so far (Attributes excluded).
  int Count() const { return counted_; }
  const std::vector<std::string>& Calls() const { return calls_; }
  // Index in Calls() of the first entry starting with prefix, -1 if none.
  int IndexOf(const std::string& prefix) const;

  int CreateExclusive(const std::string& path, int mode) override;
  bool Write(int descriptor, const void* data, size_t n) override;
  bool Sync(int descriptor) override;
  bool Close(int descriptor) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool SyncFolder(const std::string& folder) override;
  bool Copy(const std::string& from, const std::string& to) override;
  bool Remove(const std::string& path) override;
  bool Attributes(const std::string& path, TFileAttributes& out, bool follow) override;
  int OpenExisting(const std::string& path) override;
  bool DescriptorAttributes(int descriptor, TFileAttributes& out) override;

 private:
  // Records the call; false when it must fail.
  bool Allow(const std::string& what);

  int fail_call_ = 0;
  int crash_from_ = 0;
  int counted_ = 0;
  std::vector<std::string> calls_;
};

// Names of the files in folder (not recursive), sorted.
std::vector<std::string> ListFolder(const std::string& folder);

}  // namespace vorlan_test

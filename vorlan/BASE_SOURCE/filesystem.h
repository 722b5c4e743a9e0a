// The narrow file-system interface through which every write of a user's
// file goes, and the replacing write built on it.
//
// A user's file is never rewritten in place: the new bytes go to a file
// made exclusively beside the target, are synced and closed, and the new
// file is renamed over the target; then the folder is synced. A crash at
// any step leaves the target holding the old or the new bytes, never a
// torn file. Tests swap the process's TFileSystem for one that fails a
// chosen call or stops every call after the k-th, as a crash would.
//
// Paths are Windows-1252, as everywhere in the library ("\" separates
// too); the real file system converts them as the kernel layer does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TFileAttributes {
  bool exists = false;
  bool regular = false;
  bool symbolicLink = false;  // only from Attributes(..., follow = false)
  uint32_t mode = 0;          // permission bits (07777)
  uint64_t size = 0;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
};

class TFileSystem {
 public:
  virtual ~TFileSystem() = default;

  // Creates a new file; fails (-1, errno set) when the name exists, also
  // as a link, which is never followed. mode >= 0 sets the permission bits
  // exactly; -1 gives 0666 less the umask. Returns a descriptor open for
  // writing.
  virtual int CreateExclusive(const std::string& path, int mode) = 0;
  // Writes all n bytes or fails.
  virtual bool Write(int descriptor, const void* data, size_t n) = 0;
  virtual bool Sync(int descriptor) = 0;
  virtual bool Close(int descriptor) = 0;
  // Renames over an existing target (atomically, on one file system).
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Syncs the folder's entries (after a rename or a removal).
  virtual bool SyncFolder(const std::string& folder) = 0;
  // Copies the bytes of from into a new file beside to, syncs it and
  // renames it over to: a link or hard link named to is replaced, never
  // written through.
  virtual bool Copy(const std::string& from, const std::string& to) = 0;
  // Removes a file or a link (never what a link names).
  virtual bool Remove(const std::string& path) = 0;
  // What path names (follow: through links); false when it cannot be
  // asked (out.exists is false then, errno set).
  virtual bool Attributes(const std::string& path, TFileAttributes& out, bool follow = true) = 0;
  // Opens an existing regular file for writing, without creating,
  // truncating or following a link; -1 (errno set) when it cannot.
  virtual int OpenExisting(const std::string& path);
  // What an open descriptor names (links: the names left); false when it
  // cannot be asked.
  virtual bool DescriptorAttributes(int descriptor, TFileAttributes& out);
  // The bytes an unprivileged writer may still put into folder's file
  // system; false when it cannot be asked.
  virtual bool FreeBytes(const std::string& folder, uint64_t& out);
};

// The process's file system: the real one unless a test installed another.
// Not for changing while other threads write files.
TFileSystem& FileSystem();
// Installs fs (null: the real one again). The caller keeps ownership.
void SetFileSystem(TFileSystem* fs);
// The real POSIX file system, whatever is installed.
TFileSystem& RealFileSystem();

// The file a path finally names: symbolic links followed (at most 40), a
// relative link target taken from the link's folder. A missing last part
// is kept as named.
std::string ResolveLinks(const std::string& path);

// An unpredictable name for a temporary file beside name: ".name.XXXXXXXX".
std::string TemporaryNameFor(const std::string& name);

// The folder part of a path ("." for a bare name).
std::string FolderOfPath(const std::string& path);

// Writes a user's file by replacement (see the top of this file). The
// target is the file that path names through links, so a link stays a
// link; an existing target's permission bits are kept. The temporary file
// is tempName in the target's folder when given (a stale one is removed
// first, never followed), else an unpredictable ".name.XXXXXX". On any
// failure the temporary file is removed, the target is left as it was and
// the result is false. Use through FileSystem().
class TReplacingFile {
 public:
  // Nothing is created until Begin.
  TReplacingFile() = default;
  // Abandons an uncommitted file.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // Creates the temporary file for path; false when it cannot be made.
  // mode >= 0 sets the new file's permission bits when no target exists.
  bool Begin(const std::string& path, const std::string& tempName = "", int mode = -1);
  // Appends bytes; false (and the file abandoned) on a failed write.
  bool Write(const void* data, size_t n);
  // Sync, close, rename over the target, sync the folder. False when any
  // step fails; when the rename has not happened the target is unchanged.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Abandon();
  // With blank set, Commit opens the replaced file before the rename and,
  // once no name links it any more, overwrites its bytes with zeros
  // through that descriptor, so the old content does not linger in freed
  // blocks. A failure there fails nothing.
  void SetBlankReplaced(bool blank) { blankReplaced_ = blank; }
  // True once Commit has renamed the new file over the target (even when
  // the folder's sync failed afterwards).
  bool Renamed() const { return renamed_; }

  // The temporary file's descriptor while it is being written (-1 before
  // Begin and after Commit or Abandon), for writers that must seek.
  int Descriptor() const { return descriptor_; }

  // The file being replaced and the temporary file beside it.
  const std::string& Target() const { return target_; }
  const std::string& TemporaryPath() const { return temporary_; }

 private:
  std::string target_;
  std::string temporary_;
  int descriptor_ = -1;
  bool failed_ = false;
  bool blankReplaced_ = false;
  bool renamed_ = false;
};

// TReplacingFile in one call.
bool WriteFileReplacing(const std::string& path, const void* data, size_t n,
                        const std::string& tempName = "", int mode = -1);
inline bool WriteFileReplacing(const std::string& path, const std::string& bytes,
                               const std::string& tempName = "", int mode = -1) {
  return WriteFileReplacing(path, bytes.data(), bytes.size(), tempName, mode);
}

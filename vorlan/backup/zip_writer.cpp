// Zip volumes: entries deflated at level 9 through minizip into a volume
// that is written under a temporary name beside its name (through the
// process's TFileSystem) and renamed to it when it is complete.
#include <errno.h>
#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/backup/backup.h"

// State of one volume while it is written. Its own address is the stream pointer that minizip
// hands back to the callbacks, so it must not move between CreateArchive and CloseZip, which
// deletes it. ioFailed is sticky: once set, CloseZip refuses the volume. entries is the index the
// next entry gets, and cutEntries holds such indexes, so both follow the order in which entries
// are opened.
struct TZipArchive {
  std::string name;
  TReplacingFile file;
  zipFile handle = nullptr;
  bool ioFailed = false;
  int entries = 0;
  std::vector<int> cutEntries;  // indexes of entries that are not whole
};

namespace {

constexpr size_t kBlockSize = 16384;
constexpr uLong kMadeByUnix = 0x031E;  // Unix, zip 3.0
constexpr uLong kUtf8NameFlag = 0x0800;

// minizip's file calls over the archive's TReplacingFile.
voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadStream(voidpf, voidpf stream, void* buffer, uLong size) {
  const ssize_t n = ::read(static_cast<TZipArchive*>(stream)->file.Descriptor(), buffer, size);
  return n < 0 ? 0 : static_cast<uLong>(n);
}

uLong ZCALLBACK WriteStream(voidpf, voidpf stream, const void* buffer, uLong size) {
  TZipArchive* archive = static_cast<TZipArchive*>(stream);
  // After one failed write every later one is refused, so minizip cannot go on past a gap in the
  // volume.
  if (archive->ioFailed || !FileSystem().Write(archive->file.Descriptor(), buffer, size)) {
    archive->ioFailed = true;
    return 0;
  }
  return size;
}

ZPOS64_T ZCALLBACK TellStream(voidpf, voidpf stream) {
  const off_t at = ::lseek(static_cast<TZipArchive*>(stream)->file.Descriptor(), 0, SEEK_CUR);
  return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long ZCALLBACK SeekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                     : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                        : SEEK_SET;
  // minizip takes a nonzero result as failure, so lseek's new offset is reduced to 0 or -1. It
  // seeks back to an entry's local header to fill in sizes and CRC when the entry is closed.
  return ::lseek(static_cast<TZipArchive*>(stream)->file.Descriptor(), static_cast<off_t>(offset),
                 whence) < 0
             ? -1
             : 0;
}

// The descriptor stays open: TReplacingFile::Commit syncs and closes it.
int ZCALLBACK CloseStream(voidpf, voidpf) { return 0; }

int ZCALLBACK ErrorStream(voidpf, voidpf stream) {
  return static_cast<TZipArchive*>(stream)->ioFailed ? 1 : 0;
}

zlib_filefunc64_def FileCalls(TZipArchive* archive) {
  zlib_filefunc64_def calls{};
  calls.zopen64_file = OpenStream;
  calls.zread_file = ReadStream;
  calls.zwrite_file = WriteStream;
  calls.ztell64_file = TellStream;
  calls.zseek64_file = SeekStream;
  calls.zclose_file = CloseStream;
  calls.zerror_file = ErrorStream;
  calls.opaque = archive;
  return calls;
}

// A new archive whose file is a temporary one beside name.
TZipArchive* CreateArchive(const std::string& name) {
  auto archive = std::make_unique<TZipArchive>();
  archive->name = name;
  if (!archive->file.Begin(name)) return nullptr;
  zlib_filefunc64_def calls = FileCalls(archive.get());
  // minizip copies the call table, so the local one may go out of scope. OpenStream ignores the
  // name and returns the archive.
  archive->handle = zipOpen2_64(name.c_str(), APPEND_STATUS_CREATE, nullptr, &calls);
  if (!archive->handle) return nullptr;
  return archive.release();
}

bool HasHighByte(const std::string& text) {
  // unsigned char matters: as signed char, bytes from 0x80 up are negative and the comparison
  // would miss them.
  for (unsigned char c : text)
    if (c >= 0x80) return true;
  return false;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Copies the whole entries of the finished volume at from into archive,
// leaving out the entries whose indexes are listed; raw, without inflating.
bool CopyWholeEntries(const std::string& from, const std::vector<int>& leaveOut,
                      TZipArchive* archive) {
  unzFile source = unzOpen64(NativeFileName(from.c_str()).c_str());
  if (!source) return false;
  bool ok = true;
  int index = 0;
  std::vector<char> buffer(kBlockSize);
  // index counts in directory order, which is the order ZipFiles opened the entries in. The
  // increment sits in the loop header so that skipped entries are counted too.
  for (int status = unzGoToFirstFile(source); ok && status == UNZ_OK;
       status = unzGoToNextFile(source), ++index) {
    bool skip = false;
    for (int cut : leaveOut) skip = skip || cut == index;
    if (skip) continue;
    unz_file_info64 info;
    char name[4096];
    if (unzGetCurrentFileInfo64(source, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
      ok = false;
      break;
    }
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(source, &method, &level, 1) != UNZ_OK) {
      ok = false;
      break;
    }
    zip_fileinfo entry{};
    entry.dosDate = info.dosDate;
    entry.internal_fa = info.internal_fa;
    entry.external_fa = info.external_fa;
    // Raw on the writing side too: method, made-by version and flags are carried over, so a UTF-8
    // name stays marked as such.
    ok = zipOpenNewFileInZip4_64(archive->handle, name, &entry, nullptr, 0, nullptr, 0, nullptr,
                                 method, level, 1, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 nullptr, 0, info.version, info.flag,
                                 info.uncompressed_size >= 0xFFFFFFFFu) == ZIP_OK;
    for (int n; ok && (n = unzReadCurrentFile(source, buffer.data(), kBlockSize)) != 0;) {
      if (n < 0 || zipWriteInFileInZip(archive->handle, buffer.data(), static_cast<unsigned>(n)) < 0)
        ok = false;
    }
    // Nothing is inflated on the way, so minizip cannot work out the size and CRC of a raw entry;
    // both come from the source's directory.
    if (ok) ok = zipCloseFileInZipRaw64(archive->handle, info.uncompressed_size, info.crc) == ZIP_OK;
    unzCloseCurrentFile(source);
    if (ok) ++archive->entries;
  }
  unzClose(source);
  return ok;
}

}  // namespace

// With or without stripDrive the root goes ("X:\", "/", "\\server"): no
// stored name may be absolute.
std::string ZipEntryName(const std::string& path, [[maybe_unused]] bool stripDrive) {
  std::string rest = path;
  if (rest.size() >= 2 && rest[1] == ':' && ((rest[0] | 0x20) >= 'a' && (rest[0] | 0x20) <= 'z'))
    rest.erase(0, 2);
  std::string name;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && IsSeparator(rest[i])) ++i;
    size_t end = i;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string part = rest.substr(i, end - i);
    // Empty, . and .. parts are dropped, not resolved: C:\Docs\..\a.txt becomes Docs/a.txt, and a
    // path of separators alone gives an empty name.
    if (!part.empty() && part != "." && part != "..") {
      if (!name.empty()) name += '/';
      name += part;
    }
    i = end;
  }
  return name;
}

// Returns 1 when the file is found, even if its time cannot be converted; *dosTime then keeps the
// value the caller gave it.
int GetFileDosTime(const char* name, void*, uint32_t* dosTime) {
  WIN32_FIND_DATAA data;
  HANDLE search = name ? FindFirstFileA(name, &data) : INVALID_HANDLE_VALUE;
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  FILETIME local;
  WORD date = 0, time = 0;
  if (FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) &&
      FileTimeToDosDateTime(&local, &date, &time)) {
    if (dosTime) *dosTime = (static_cast<uint32_t>(date) << 16) | time;
  }
  return 1;
}

// Size on disk so far, or -1. Data still in minizip's buffers and the directory that CloseZip
// writes are not counted yet.
int64_t ZipArchiveSize(const TZipArchive* archive) {
  if (!archive || archive->file.Descriptor() < 0) return -1;
  struct stat info;
  if (::fstat(archive->file.Descriptor(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool ZipFiles(const char* name, int count, const char* const* files, TZipArchive** holder,
              bool stripDrive, const std::atomic<int>* abortFlag, std::string* cutFile,
              const std::function<void(uint64_t, uint64_t)>& progress) {
  // With a holder the archive stays open between calls: the first call creates and stores it,
  // later ones append and ignore name, and the caller ends with CloseZip. Without one the volume
  // is closed in this call.
  TZipArchive* archive = holder ? *holder : nullptr;
  if (!archive) {
    if (!name) return false;
    archive = CreateArchive(name);
    if (!archive) return false;
    if (holder) *holder = archive;
  }
  bool ok = true;
  std::vector<char> buffer(kBlockSize);
  for (int i = 0; ok && i < count; ++i) {
    const std::string path = files[i] ? files[i] : "";
    zip_fileinfo info{};
    uint32_t dosTime = 0;
    GetFileDosTime(path.c_str(), nullptr, &dosTime);
    info.dosDate = dosTime;
    const std::string native = NativeFileName(path.c_str());
    struct stat source_info;
    const bool known = ::stat(native.c_str(), &source_info) == 0;
    // The Unix mode goes into the upper 16 bits: a regular file with 0644 is 0x81A4, giving
    // 0x81A40000.
    info.external_fa = static_cast<uLong>(S_IFREG | (known ? (source_info.st_mode & 07777) : 0644))
                       << 16;
    const std::string stored = ZipEntryName(path, stripDrive);
    const bool utf8 = HasHighByte(stored);
    const std::string storedName = utf8 ? Utf8FromAnsi(stored) : stored;
    // The local header is written before the data, so room for 64-bit sizes has to be decided from
    // stat, ahead of reading.
    const bool zip64 = known && static_cast<uint64_t>(source_info.st_size) >= 0xFFFFFFFFu;
    if (zipOpenNewFileInZip4_64(archive->handle, storedName.c_str(), &info, nullptr, 0, nullptr, 0,
                                nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix,
                                utf8 ? kUtf8NameFlag : 0, zip64 ? 1 : 0) != ZIP_OK) {
      ok = false;
      break;
    }
    // Counted as soon as the entry is open, since it takes a place in the directory even if its
    // source cannot be read.
    const int entry = archive->entries++;
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    const uint64_t fileSize = known ? static_cast<uint64_t>(source_info.st_size) : 0;
    uint64_t done = 0;
    bool whole = descriptor >= 0;
    while (whole) {
      if (abortFlag && abortFlag->load() != 0) {
        whole = false;
        break;
      }
      size_t got = 0;
      // read may return less than asked before the end of the file, so the block is filled first;
      // one that is still short marks the end. 40000 bytes make blocks of 16384, 16384 and 7232,
      // while 32768 bytes need a third pass that gets 0.
      while (got < kBlockSize) {
        const ssize_t n = ::read(descriptor, buffer.data() + got, kBlockSize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) whole = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (!whole || got == 0) break;
      if (zipWriteInFileInZip(archive->handle, buffer.data(), static_cast<unsigned>(got)) < 0) {
        archive->ioFailed = true;
        whole = false;
      }
      done += got;
      if (progress) progress(done, fileSize);
      if (got < kBlockSize) break;
    }
    if (descriptor >= 0) ::close(descriptor);
    // Closed even when cut: minizip has one entry open at a time, and CloseZip can leave this one
    // out later by its index.
    if (zipCloseFileInZip(archive->handle) != ZIP_OK) archive->ioFailed = true;
    if (!whole || archive->ioFailed) {
      archive->cutEntries.push_back(entry);
      if (cutFile) *cutFile = path;
      ok = false;
    }
  }
  if (holder) return ok;
  // CloseZip stands first so that it also runs after a cut file: the whole entries can still be
  // committed while the result is false.
  return CloseZip(archive) && ok;
}

bool ZipFileList(const char* name, int count, const char* const* files) {
  return ZipFiles(name, count, files, nullptr, false);
}

bool CloseZip(TZipArchive* archive) {
  if (!archive) return true;
  // Takes ownership, so the archive is gone on every return path and the caller's pointer must not
  // be used again.
  std::unique_ptr<TZipArchive> owned(archive);
  // zipClose still writes the directory, so ioFailed is tested only after it.
  const bool closed = zipClose(archive->handle, nullptr) == ZIP_OK && !archive->ioFailed;
  archive->handle = nullptr;
  if (!closed) return false;  // the temporary file goes with the archive
  if (archive->cutEntries.empty()) return archive->file.Commit();

  // Complete the volume without the cut entries: copy the whole ones raw
  // into a new temporary volume, which then takes the volume's name.
  const std::string written = archive->file.TemporaryPath();
  std::unique_ptr<TZipArchive> complete(CreateArchive(archive->name));
  if (!complete) return false;
  const bool copied = CopyWholeEntries(written, archive->cutEntries, complete.get());
  // Closed even after a failed copy, since zipClose also frees minizip's handle.
  const bool closedAgain = zipClose(complete->handle, nullptr) == ZIP_OK && !complete->ioFailed;
  complete->handle = nullptr;
  archive->file.Abandon();
  return copied && closedAgain && complete->file.Commit();
}

// File digests: the file read with the run-time library's stream calls in
// 64000-byte pieces, its size taken through a Win32 handle.
#include "vorlan/srcpool/crypto/filedigest.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/kernel/kernel.h"
#include "vorlan/BASE_SOURCE/common_utils.h"
#include "vorlan/srcpool/crypto/sha.h"

namespace {

constexpr std::size_t kPiece = 64000;
constexpr DWORD kCancelledError = 1000000;

// Lets the unique_ptr close the stream on every way out, exceptions included; it does not call
// this for null.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a file for reading in byte mode; null also for a folder, which
// the C library opens on this system.
File OpenForReading(const char* name) {
  if (name == nullptr) return nullptr;
  File file(std::fopen(name, "rb"));
  struct stat info;
  // The reset closes a stream that turned out to be a folder or could not be examined, so the
  // caller sees null.
  if (file && (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))) file.reset();
  return file;
}

void SetFlag(bool* flag, bool value) {
  if (flag != nullptr) *flag = value;
}

// Hashes the whole file; returns the number of bytes read.
long double HashAll(std::FILE* file, CSHA& sha, std::vector<std::uint8_t>& buffer) {
  // Only adds data: the caller must call FinalDigest itself before the object takes another file.
  long double total = 0;
  for (;;) {
    const std::size_t k = std::fread(buffer.data(), 1, kPiece, file);
    if (k == 0) break;
    sha.AddData(buffer.data(), static_cast<int>(k));
    total += static_cast<long double>(k);
  }
  return total;
}

}  // namespace

bool ComputeFileDigest(const char* fileName, unsigned int method, std::uint8_t* digest,
                       bool* openFailed, int byteLimit, DigestProgressCallback progress,
                       int userValue) {
  SetFlag(openFailed, false);
  HANDLE handle = nullptr;
  if (fileName == nullptr || !OpenFileHandle(fileName, true, false, &handle) ||
      handle == nullptr) {
    SetFlag(openFailed, true);
    return false;
  }
  // The handle serves only to get the size, which progress receives and the last check needs.
  const long double size = GetHandleSize(handle);
  CloseHandle(handle);

  File file = OpenForReading(fileName);
  if (!file) {
    SetFlag(openFailed, true);
    return false;
  }
  CSHA sha(method);
  std::vector<std::uint8_t> buffer(kPiece);
  long double bytesRead = 0;
  for (;;) {
    const std::size_t k = std::fread(buffer.data(), 1, kPiece, file.get());
    if (k == 0) break;
    bytesRead += static_cast<long double>(k);
    // The piece is counted before the test. With a limit of 100000 the first 64000 bytes are
    // hashed; the second full piece brings the count to 128000 and is left out.
    if (byteLimit != -1 && bytesRead >= byteLimit) break;
    sha.AddData(buffer.data(), static_cast<int>(k));
    if (progress != nullptr && !progress(userValue, fileName, size, bytesRead)) {
      // Closed first, so that closing the file cannot overwrite the last-error value set next.
      file.reset();
      SetLastError(kCancelledError);
      return false;
    }
  }
  file.reset();
  // Leaves before FinalDigest, which throws when no data was added.
  if (bytesRead < 1) return true;

  // Filled locally, so the caller's field stays unchanged if FinalDigest throws.
  std::uint8_t field[kDigestFieldSize] = {};
  sha.FinalDigest(field);
  std::memcpy(digest, field, kDigestFieldSize);
  if (byteLimit != -1) return true;
  // fread gives 0 at the end and on an error alike; the size tells them apart. Both values are
  // whole numbers, so the tolerance accepts only equal ones.
  return std::fabs(size - bytesRead) < 0.1L;
}

bool CompareFileDigests(const char* fileName1, const char* fileName2, unsigned int method,
                        bool* openFailed) {
  SetFlag(openFailed, false);
  File first = OpenForReading(fileName1);
  File second = OpenForReading(fileName2);
  if (!first || !second) {
    SetFlag(openFailed, true);
    return false;
  }
  // One object hashes both files in turn and relies on FinalDigest to start it afresh between
  // them.
  CSHA sha(method);
  std::vector<std::uint8_t> buffer(kPiece);
  const long double length1 = HashAll(first.get(), sha, buffer);
  first.reset();
  std::uint8_t field1[kDigestFieldSize] = {};
  if (length1 > 0) sha.FinalDigest(field1);

  const long double length2 = HashAll(second.get(), sha, buffer);
  second.reset();
  // Different lengths settle the matter, also when just one file is empty. Past the next line both
  // files have data, as FinalDigest requires.
  if (length1 != length2) return false;
  if (length1 == 0) return true;  // both empty
  std::uint8_t field2[kDigestFieldSize] = {};
  sha.FinalDigest(field2);
  return std::memcmp(field1, field2, kDigestFieldSize) == 0;
}

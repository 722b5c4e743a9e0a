// File encryption: a 32-byte header holding the key fingerprint, then the
// source in 384-byte pieces, the last one padded to whole blocks, with the
// chain running on across the pieces.
#include <sys/stat.h>

#include <cstring>

#include "vorlan/BASE_SOURCE/fileex.h"
#include "vorlan/srcpool/crypto/password_key.h"
#include "vorlan/srcpool/crypto/rijndael.h"

namespace {

constexpr int kPiece = 384;  // whole blocks for 16, 24 and 32 bytes
constexpr int kHeader = 32;

}  // namespace

void CRijndael::EncryptFile(const std::string& source, const std::string& target) {
  RequireKey();
  if (source == target) ThrowError(8, source);

  TFileEx in;
  if (!in.Open(source.c_str(), FILEEX_READ | FILEEX_DENY_ALL)) ThrowError(7, source);
  struct stat sourceInfo;
  if (fstat(in.GetHandle(), &sourceInfo) != 0 || S_ISDIR(sourceInfo.st_mode)) {
    ThrowError(7, source);
  }

  // The target is opened without truncating, so that the source under
  // another name (another path form, a link) is found by device and inode
  // before a byte of it changes.
  TFileEx out;
  if (!out.Open(target.c_str(), FILEEX_READWRITE | FILEEX_CREATE | FILEEX_DENY_ALL, 0x180)) {
    ThrowError(7, target);
  }
  struct stat targetInfo;
  if (fstat(out.GetHandle(), &targetInfo) != 0 ||
      (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino)) {
    ThrowError(7, target);
  }
  if (out.SetLength(0) != 0) ThrowError(7, target);

  std::uint8_t header[kHeader] = {};
  KeyFingerprint(header);
  out.Write(header, kHeader);

  ResetChain();
  std::uint8_t piece[kPiece];
  std::uint8_t cipherPiece[kPiece];
  const std::int32_t length = in.Length();
  if (length < 0) throw TReadWriteException();
  std::int64_t remaining = length;
  while (remaining > 0) {
    int k = remaining < kPiece ? static_cast<int>(remaining) : kPiece;
    in.Read(piece, k);
    if (remaining < kPiece) {
      k = Pad(piece, k);
      remaining = 0;
    }
    remaining -= kPiece;
    Encrypt(piece, cipherPiece, static_cast<unsigned int>(k));
    out.Write(cipherPiece, k);
  }
  // Both files are closed by their destructors, also on an exception.
}

void EncryptFileWithPassword(const char* password, const std::string& source,
                             const std::string& target) {
  CRijndael cipher;
  MakePasswordKey(cipher, password);
  cipher.EncryptFile(source, target);
}

void EncryptFileWithPassword(const char* password, const char* source, const char* target) {
  EncryptFileWithPassword(password, std::string(source ? source : ""),
                          std::string(target ? target : ""));
}

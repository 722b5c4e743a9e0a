// CryptProtectData and CryptUnprotectData over OpenSSL's AES-256-GCM.
#include "platform/kernel/crypt.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/error.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/system.h"
#include "platform/kernel/text.h"

namespace {

// Seals data with a per-user key and opens it again. CryptProtectData gets the key from UserKey,
// which makes one when there is none; CryptUnprotectData only reads it, since a fresh key could
// not open an old blob. Both run one cipher context in the order key and nonce, entropy, data,
// tag, and pass the result to the caller through Output.
constexpr char kMagic[4] = {'K', 'D', 'P', '1'};
constexpr size_t kNonce = 12, kTag = 16, kKey = 32;

// Loops over short reads; the end of the file before size bytes is a failure, so a partly filled
// buffer is not used as a key.
bool ReadAll(int fd, unsigned char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, data + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadKey(const std::string& path, std::array<unsigned char, kKey>& key) {
  // O_NOFOLLOW refuses a symbolic link as the key file. The checks below use the open descriptor,
  // so they concern the very file that is read: a regular one, exactly 32 bytes long and owned by
  // this user.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == static_cast<off_t>(kKey) &&
            info.st_uid == getuid() && ReadAll(fd, key.data(), key.size());
  close(fd);
  return ok;
}

// The user's key: read, or made once. A new key is written to a private
// file and linked into place, so a crash leaves no torn key and two
// processes agree on one.
bool UserKey(std::array<unsigned char, kKey>& key) {
  // Keeps threads of this process from making a key at the same time; between processes link()
  // decides.
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string folder = NativePathFromAnsi(WindowsFolderPath());
  const std::string path = folder + "/protect.key";
  if (ReadKey(path, key)) return true;
  // An unusable file is left in place rather than replaced, because a new key would make all
  // earlier blobs unreadable.
  if (access(path.c_str(), F_OK) == 0) return false;  // there, but not a key of ours
  std::array<unsigned char, kKey> fresh;
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) return false;
  // Made in the same folder, as a hard link cannot cross file systems.
  std::string temp = folder + "/protect.key.XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0600) == 0 && write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
            fsync(fd) == 0;
  // close() comes first in the condition so that it runs even when writing failed.
  ok = close(fd) == 0 && ok;
  // EEXIST means another process linked its key first. The read below then fetches that key
  // instead of the fresh one.
  if (ok) ok = link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  unlink(temp.c_str());
  return ok && ReadKey(path, key);
}

struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

bool Output(const std::vector<unsigned char>& bytes, DATA_BLOB* out) {
  // An empty result still gets one byte, so pbData is not null while cbData is 0.
  HLOCAL block = LocalAlloc(LMEM_FIXED, bytes.empty() ? 1 : bytes.size());
  if (!block) return false;
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  out->pbData = static_cast<BYTE*>(static_cast<void*>(block));
  out->cbData = static_cast<DWORD>(bytes.size());
  return true;
}

bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

}  // namespace

BOOL CryptProtectData(DATA_BLOB* dataIn, const wchar_t*, DATA_BLOB* entropy, void* reserved, void*, DWORD,
                      DATA_BLOB* dataOut) {
  if (!dataIn || !dataOut || reserved || (dataIn->cbData && !dataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
  std::array<unsigned char, kKey> key;
  if (!UserKey(key)) return Fail(ERROR_ACCESS_DENIED);
  // The overhead is 4 + 12 + 16 = 32 bytes, so 10 bytes of data give a blob of 42.
  std::vector<unsigned char> blob(sizeof kMagic + kNonce + dataIn->cbData + kTag);
  std::memcpy(blob.data(), kMagic, sizeof kMagic);
  unsigned char* nonce = blob.data() + sizeof kMagic;
  unsigned char* body = nonce + kNonce;
  if (RAND_bytes(nonce, static_cast<int>(kNonce)) != 1) return Fail(ERROR_ACCESS_DENIED);
  CipherContext c;
  int n = 0;
  bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1;
  // A null output makes OpenSSL authenticate the entropy without encrypting it. It must come
  // before the data, and the same entropy is needed to decrypt.
  if (ok && entropy && entropy->cbData)
    ok = EVP_EncryptUpdate(c.ctx, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) == 1;
  if (ok && dataIn->cbData) ok = EVP_EncryptUpdate(c.ctx, body, &n, dataIn->pbData, static_cast<int>(dataIn->cbData)) == 1;
  // GCM ciphertext is as long as the plaintext, so the tag goes right behind it; it can be fetched
  // only after the final step.
  ok = ok && EVP_EncryptFinal_ex(c.ctx, body + dataIn->cbData, &n) == 1 &&
       EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag), body + dataIn->cbData) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok || !Output(blob, dataOut)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  return TRUE;
}

BOOL CryptUnprotectData(DATA_BLOB* dataIn, wchar_t** description, DATA_BLOB* entropy, void* reserved, void*, DWORD,
                        DATA_BLOB* dataOut) {
  if (description) *description = nullptr;
  if (!dataIn || !dataOut || reserved || (dataIn->cbData && !dataIn->pbData)) return Fail(ERROR_INVALID_PARAMETER);
  const size_t size = dataIn->cbData;
  // Guarantees that the subtraction for length below cannot wrap; a blob of exactly 32 bytes holds
  // empty data.
  if (size < sizeof kMagic + kNonce + kTag || std::memcmp(dataIn->pbData, kMagic, sizeof kMagic) != 0)
    return Fail(ERROR_INVALID_DATA);
  std::array<unsigned char, kKey> key;
  if (!ReadKey(NativePathFromAnsi(WindowsFolderPath()) + "/protect.key", key)) return Fail(ERROR_INVALID_DATA);
  const unsigned char* nonce = dataIn->pbData + sizeof kMagic;
  const unsigned char* body = nonce + kNonce;
  const size_t length = size - sizeof kMagic - kNonce - kTag;
  std::vector<unsigned char> plain(length);
  std::array<unsigned char, kTag> tag;
  std::memcpy(tag.data(), body + length, kTag);
  CipherContext c;
  int n = 0;
  bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1;
  if (ok && entropy && entropy->cbData)
    ok = EVP_DecryptUpdate(c.ctx, nullptr, &n, entropy->pbData, static_cast<int>(entropy->cbData)) == 1;
  if (ok && length) ok = EVP_DecryptUpdate(c.ctx, plain.data(), &n, body, static_cast<int>(length)) == 1;
  // The tag must be set before the final step, which compares it and fails on a mismatch.
  ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag), tag.data()) == 1 &&
       EVP_DecryptFinal_ex(c.ctx, plain.data() + length, &n) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    // The bytes were decrypted before the tag was checked, so on failure they are wiped and not
    // handed out.
    OPENSSL_cleanse(plain.data(), plain.size());
    return Fail(ERROR_INVALID_DATA);
  }
  bool stored = Output(plain, dataOut);
  // Wipes the working copy; the one in the caller's block is the caller's to clear.
  OPENSSL_cleanse(plain.data(), plain.size());
  return stored ? TRUE : Fail(ERROR_NOT_ENOUGH_MEMORY);
}

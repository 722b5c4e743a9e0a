// The file forms of the Blowfish cipher: the input is read in pieces, the
// output written by a replacing write, so a failure leaves no partial file.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/crt.h"
#include "vorlan/BASE_SOURCE/filesystem.h"
#include "vorlan/dormant/blowfish/blowfish_internal.h"

using namespace blowfish_detail;

namespace {

// Must stay a multiple of 8, since whole pieces go through Blocks and only the last 0 to 7 bytes
// through End.
constexpr size_t kPiece = 64 * 1024;

class TInput {
 public:
  explicit TInput(const char* name)
      : Handle(name == nullptr ? -1 : _open(name, _O_RDONLY | _O_BINARY)) {}
  ~TInput() {
    if (Handle >= 0) _close(Handle);
  }
  TInput(const TInput&) = delete;
  TInput& operator=(const TInput&) = delete;
  bool IsOpen() const { return Handle >= 0; }
  long long Length() const { return _filelengthi64(Handle); }
  // Exactly n bytes; false on a failed or short read.
  bool ReadExactly(uint8_t* p, size_t n) {
    // _read may return less than asked, so the loop goes on; 0 marks the end of the file and
    // counts as failure. For n = 0 the result is true without a read, which input lengths
    // divisible by 8 rely on.
    while (n > 0) {
      const int got = _read(Handle, p, static_cast<unsigned>(n));
      if (got <= 0) return false;
      p += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int Handle;
};

}  // namespace

int BlowfishEncryptFile(const char* inName, const char* outName, const char* key, int keyLen) {
  if (keyLen <= 0) return -1;
  TInput input(inName);
  if (!input.IsOpen()) return -2;
  // The length is taken once: bytes appended later are not read, and a file that shrinks meanwhile
  // ends in -2.
  const long long length = input.Length();
  if (length < 0) return -2;
  // The output begins only after the input has been opened and measured, so a missing input does
  // not touch it.
  TReplacingFile output;
  if (outName == nullptr || !output.Begin(outName)) return -3;
  TCbcEncoder encoder(key, keyLen);
  std::vector<uint8_t> in(kPiece), out(kPiece + 16);
  encoder.Begin(out.data());
  if (!output.Write(out.data(), 8)) return -3;
  long long left = length;
  while (left >= 8) {
    // 70005 bytes go through as 65536 and 4464, leaving r = 5; the result has 8 + 70000 + 16 =
    // 70024 bytes.
    const size_t n = static_cast<size_t>(std::min<long long>(left / 8 * 8, kPiece));
    if (!input.ReadExactly(in.data(), n)) return -2;
    encoder.Blocks(in.data(), out.data(), n / 8);
    if (!output.Write(out.data(), n)) return -3;
    left -= static_cast<long long>(n);
  }
  const size_t r = static_cast<size_t>(left);
  if (!input.ReadExactly(in.data(), r)) return -2;
  encoder.End(in.data(), r, out.data());
  if (!output.Write(out.data(), 16) || !output.Commit()) return -3;
  return 1;
}

int BlowfishDecryptFile(const char* inName, const char* outName, const char* key, int keyLen) {
  if (keyLen <= 0) return -1;
  TInput input(inName);
  if (!input.IsOpen()) return -2;
  const long long length = input.Length();
  if (length < 0) return -2;
  if (length < 24) return -4;
  TReplacingFile output;
  if (outName == nullptr || !output.Begin(outName)) return -3;
  uint8_t iv[8];
  if (!input.ReadExactly(iv, 8)) return -2;
  TCbcDecoder decoder(key, keyLen, iv);
  std::vector<uint8_t> in(kPiece), out(kPiece);
  // 70024 bytes are 8753 blocks; without the vector and the last two, 8750 remain, read as 8192
  // and 558.
  long long left = length / 8 - 3;  // blocks before the last two
  while (left > 0) {
    const size_t blocks = static_cast<size_t>(std::min<long long>(left, kPiece / 8));
    if (!input.ReadExactly(in.data(), blocks * 8)) return -2;
    decoder.Blocks(in.data(), out.data(), blocks);
    if (!output.Write(out.data(), blocks * 8)) return -3;
    left -= static_cast<long long>(blocks);
  }
  uint8_t tail[16];
  if (!input.ReadExactly(tail, 16)) return -2;
  // The tail is handled apart because its number of plaintext bytes is known only once the closing
  // block is deciphered.
  const size_t r = decoder.End(tail, out.data());
  if ((r > 0 && !output.Write(out.data(), r)) || !output.Commit()) return -3;
  return 1;
}

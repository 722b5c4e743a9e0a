// The .dbd container: the header, and the body stored plain, bzip2-packed,
// password-encrypted, or packed then encrypted. Every header field is
// checked before it is used; unpacking never produces more than the
// header's plain size.
#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <typeinfo>
#include <vector>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/engine/dbd_codec.h"
#include "vorlan/engine/dbmanager.h"
#include "vorlan/engine/pool.h"
#include "vorlan/engine/stored_form.h"
#include "vorlan/srcpool/crypto/rijndael.h"

using namespace dbengine;

namespace {

constexpr int16_t kWrittenVersion = 14;
constexpr int32_t kBodyStreamStep = 2000000;
constexpr size_t kMaxPasswordLength = 31;

// Releases a buffer of the crypto functions.
struct TCryptoBuffer {
  uint8_t* data = nullptr;
  ~TCryptoBuffer() { delete[] data; }
  void Reset() {
    delete[] data;
    data = nullptr;
  }
};

// bzip2 at block size 9, work factor 30, into bzip2's own bound.
bool Pack(const char* data, uint32_t length, std::vector<char>& out) {
  const uint64_t bound = uint64_t{length} + length / 100 + 600;
  if (bound > UINT_MAX) return false;
  out.resize(static_cast<size_t>(bound));
  unsigned int packedLength = static_cast<unsigned int>(bound);
  const int result = BZ2_bzBuffToBuffCompress(out.data(), &packedLength, const_cast<char*>(data),
                                              length, 9, 0, 30);
  if (result != BZ_OK) return false;
  out.resize(packedLength);
  return true;
}

// Plain bytes in blocks of kBlock, each made only when the stream has
// bytes for it: memory follows what the stream really gives, never the
// size a header declares, and nothing is copied to grow.
class TBlockBuffer {
 public:
  static constexpr size_t kBlock = size_t{1} << 20;
  size_t Size() const { return size_; }
  // Room for up to wanted more bytes at the end; a new block when the
  // last is full (every block but the last is kBlock long). Throws
  // std::bad_alloc when the memory cannot be had.
  char* Room(size_t wanted, size_t& room) {
    if (size_ == blocks_.size() * kBlock) {
      lastCapacity_ = std::min(wanted, kBlock);
      blocks_.emplace_back(new char[lastCapacity_]);
    }
    const size_t used = size_ - (blocks_.size() - 1) * kBlock;
    room = std::min(wanted, lastCapacity_ - used);
    return blocks_.back().get() + used;
  }
  void Grow(size_t n) { size_ += n; }
  // Copies n bytes from position at.
  void Copy(size_t at, char* out, size_t n) const {
    while (n > 0) {
      const size_t block = at / kBlock, offset = at % kBlock;
      const size_t part = std::min(n, kBlock - offset);
      std::memcpy(out, blocks_[block].get() + offset, part);
      out += part;
      at += part;
      n -= part;
    }
  }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t size_ = 0;
  size_t lastCapacity_ = 0;
};

// Streaming bunzip2 into out; true only for a complete stream of exactly
// plainSize bytes.
bool Unpack(const uint8_t* data, uint32_t length, uint32_t plainSize, TBlockBuffer& out) {
  bz_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) return false;
  // The stream ends even when an allocation throws.
  struct TEnd {
    bz_stream& stream;
    ~TEnd() { BZ2_bzDecompressEnd(&stream); }
  } end{stream};
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
  stream.avail_in = length;
  int result = BZ_OK;
  for (;;) {
    if (out.Size() == plainSize) {
      // Full: only the stream's end may follow.
      char probe;
      stream.next_out = &probe;
      stream.avail_out = 1;
      result = BZ2_bzDecompress(&stream);
      if (result == BZ_STREAM_END && stream.avail_out == 1) break;
      result = BZ_DATA_ERROR;
      break;
    }
    size_t room = 0;
    stream.next_out = out.Room(plainSize - out.Size(), room);
    stream.avail_out = static_cast<unsigned int>(room);
    result = BZ2_bzDecompress(&stream);
    out.Grow(room - stream.avail_out);
    if (result != BZ_OK) break;
    // All input taken, room left, no end: the stream is cut short.
    if (stream.avail_in == 0 && stream.avail_out != 0) {
      result = BZ_UNEXPECTED_EOF;
      break;
    }
  }
  return result == BZ_STREAM_END && out.Size() == plainSize;
}

// A read-only TBaseFile over plain bytes that stay alive while it is used:
// one piece of memory, or the blocks of a TBlockBuffer. A read past the end
// throws as TMemFile does.
class TByteReader : public TBaseFile {
 public:
  TByteReader(const char* data, int32_t length) : data_(data), length_(length) {}
  explicit TByteReader(const TBlockBuffer& blocks)
      : blocks_(&blocks), length_(static_cast<int32_t>(blocks.Size())) {}
  int32_t Position() override { return position_; }
  int32_t SeekToBegin() override { return position_ = 0; }
  int32_t SeekToEnd() override { return position_ = length_; }
  bool Close() override { return true; }
  int32_t Seek(int32_t pos) override {
    if (pos < 0 || pos > length_) return -1;
    return position_ = pos;
  }
  int32_t Read(void* buffer, int32_t n) override {
    if (n < 0 || n > length_ - position_) throw TMemFileReadWriteException();
    if (n > 0 && blocks_ != nullptr) {
      blocks_->Copy(static_cast<size_t>(position_), static_cast<char*>(buffer), static_cast<size_t>(n));
    } else if (n > 0) {
      std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    }
    position_ += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { throw TMemFileReadWriteException(); }
  bool IsOpen() override { return true; }
  int32_t SetLength(int32_t) override { return -1; }
  int32_t Length() override { return length_; }
  int32_t Lock(int32_t, int32_t) override { return 0; }
  int32_t Unlock(int32_t, int32_t) override { return 0; }

 private:
  const char* data_ = nullptr;
  const TBlockBuffer* blocks_ = nullptr;
  int32_t length_;
  int32_t position_ = 0;
};

// The password prompt of the engine: the hook, or nobody to ask.
bool AskPassword(TDBManager& database, std::string& password) {
  if (!EngineHooks().askPassword) return false;
  std::string entry;
  if (!EngineHooks().askPassword(database, entry)) return false;
  if (entry.size() > kMaxPasswordLength) entry.resize(kMaxPasswordLength);
  password = entry;
  return true;
}

TBodyCodec DefaultCodec() {
  TBodyCodec codec;
  codec.pack = Pack;
  codec.encrypt = [](const char* password, const uint8_t* data, int length, uint8_t** blob,
                     int* blobLength) {
    int headerLength = 0;
    EncryptWithPassword(password, data, length, blob, blobLength, &headerLength);
  };
  return codec;
}

}  // namespace

namespace dbengine {

TBodyCodec& BodyCodec() {
  static TBodyCodec codec = DefaultCodec();
  return codec;
}

void ResetBodyCodec() { BodyCodec() = DefaultCodec(); }

}  // namespace dbengine

bool TDBManager::WriteContainer(TBaseFile& file) {
  const int32_t oldLength = file.Length();
  const bool locked = oldLength > 0 && file.Lock(0, oldLength) == 0;
  bool ok = false;
  try {
    file.SeekToBegin();
    mainViewExpanded = Views().IsMainRootExpanded() ? 1 : 0;
    WriteUInt32(file, kStoredMarker);
    version = kWrittenVersion;
    WriteInt16(file, version);
    WriteUInt32(file, headerWord);
    const int32_t flagsPosition = file.Position();
    WriteUInt8(file, compressed);
    WriteUInt8(file, encrypted);
    WriteUInt32(file, plainSize);
    WriteUInt32(file, storedSize);
    WriteString(file, identifier);
    WriteInt32(file, cursor);
    WriteUInt8(file, mainViewExpanded);
    const int32_t bodyStart = file.Position();

    bool written = false;
    if (compressed != 0 || encrypted != 0) {
      TMemFile body(kBodyStreamStep);
      if (!body.IsValid() || !WriteBody(body)) throw TMemFileReadWriteException();
      const uint32_t length = static_cast<uint32_t>(body.Length());
      std::vector<char> packed;
      const char* result = body.GetData();
      uint32_t resultLength = length;
      if (compressed != 0) {
        // A body that cannot be packed fails the save; the flags stay.
        if (!BodyCodec().pack(body.GetData(), length, packed)) throw TMemFileReadWriteException();
        result = packed.data();
        resultLength = static_cast<uint32_t>(packed.size());
      }
      TCryptoBuffer blob;
      if (encrypted != 0 && password.empty()) encrypted = 0;
      if (encrypted != 0) {
        int blobLength = 0;
        // Throws on a cipher failure, which fails the save.
        BodyCodec().encrypt(password.c_str(), reinterpret_cast<const uint8_t*>(result),
                            static_cast<int>(resultLength), &blob.data, &blobLength);
        result = reinterpret_cast<const char*>(blob.data);
        resultLength = static_cast<uint32_t>(blobLength);
      }
      file.Seek(bodyStart);
      file.Write(result, static_cast<int32_t>(resultLength));
      plainSize = length;
      storedSize = resultLength;
      written = true;
    }
    if (!written) {
      file.Seek(bodyStart);
      if (!WriteBody(file)) throw TMemFileReadWriteException();
      plainSize = storedSize = static_cast<uint32_t>(file.Position() - bodyStart);
      compressed = encrypted = 0;
    }
    const int32_t end = bodyStart + static_cast<int32_t>(storedSize);
    file.Seek(flagsPosition);
    WriteUInt8(file, compressed);
    WriteUInt8(file, encrypted);
    WriteUInt32(file, plainSize);
    WriteUInt32(file, storedSize);
    file.Seek(end);
    file.SetLength(end);
    ok = true;
  } catch (...) {
    ok = false;
  }
  if (locked) file.Unlock(0, oldLength);
  return ok;
}

bool TDBManager::Write(TBaseFile& stream) {
  try {
    return WriteContainer(stream);
  } catch (...) {
    return false;
  }
}

bool TDBManager::Read(TBaseFile& file) {
  try {
    return Load(file);
  } catch (...) {
    return false;
  }
}

bool TDBManager::Load(TBaseFile& file) {
  bool ok = false;
  try {
    Clear(false, false);
    loadFailed = 1;
    file.SeekToBegin();
    if (ReadUInt32(file) != kStoredMarker) return false;
    version = ReadInt16(file);
    if (version < 1 || version > kWrittenVersion) return false;
    headerWord = ReadUInt32(file);
    const uint8_t isCompressed = ReadUInt8(file);
    const uint8_t isEncrypted = ReadUInt8(file);
    if (isCompressed > 1 || isEncrypted > 1) return false;
    compressed = isCompressed;
    encrypted = isEncrypted;
    plainSize = ReadUInt32(file);
    storedSize = ReadUInt32(file);
    if (version > 10) identifier = ReadString(file);
    if (version > 11) cursor = ReadInt32(file);
    // Files before version 13 store no expanded state: roots start open.
    mainViewExpanded = version > 12 ? ReadUInt8(file) : 1;

    if (compressed == 0 && encrypted == 0) {
      // The body in one read: read item by item, a file costs a system
      // call for every number.
      const int64_t left = int64_t{file.Length()} - file.Position();
      if (left < 0) return false;
      std::vector<char> body;
      const char* bytes = nullptr;
      if (typeid(file) == typeid(TMemFile)) {
        // Already in memory (a class derived from it may read otherwise).
        auto& memory = static_cast<TMemFile&>(file);
        bytes = memory.GetData() + memory.Position();
      } else {
        body.resize(static_cast<size_t>(left));
        if (left > 0) file.Read(body.data(), static_cast<int32_t>(left));
        bytes = body.data();
      }
      TByteReader reader(bytes, static_cast<int32_t>(left));
      ok = ReadBody(reader);
    } else {
      const int64_t left = int64_t{file.Length()} - file.Position();
      if (storedSize > left || plainSize > uint32_t{INT32_MAX}) return false;
      std::vector<uint8_t> stored(storedSize);
      if (storedSize > 0) file.Read(stored.data(), static_cast<int32_t>(storedSize));
      const uint8_t* body = stored.data();
      uint32_t bodyLength = storedSize;
      TCryptoBuffer decrypted;
      if (encrypted != 0) {
        if (password.empty()) {
          if (const std::string* remembered = DatabasePool().GetPassword(path.c_str()))
            password = *remembered;
        }
        int decryptedLength = 0;
        for (;;) {
          if (!password.empty()) {
            // A blob of the wrong shape throws: the file is damaged.
            if (DecryptWithPassword(password.c_str(), stored.data(),
                                    static_cast<int>(storedSize), &decrypted.data,
                                    &decryptedLength)) {
              break;
            }
            decrypted.Reset();
          }
          if (!AskPassword(*this, password)) {
            password.clear();
            return false;
          }
        }
        DatabasePool().SetPassword(path.c_str(), password.c_str());
        body = decrypted.data;
        bodyLength = static_cast<uint32_t>(decryptedLength);
      }
      if (compressed != 0) {
        TBlockBuffer plain;
        if (!Unpack(body, bodyLength, plainSize, plain)) return false;
        decrypted.Reset();
        stored.clear();
        stored.shrink_to_fit();
        TByteReader reader(plain);
        ok = ReadBody(reader);
      } else {
        if (bodyLength != plainSize) return false;
        TByteReader reader(reinterpret_cast<const char*>(body), static_cast<int32_t>(plainSize));
        ok = ReadBody(reader);
      }
    }
  } catch (...) {
    ok = false;
  }
  loadFailed = ok ? 0 : 1;
  return ok;
}

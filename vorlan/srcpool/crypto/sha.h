// SHA-1, SHA-256, SHA-384 and SHA-512 message digests (FIPS 180-2) behind
// one class, the algorithm chosen by a method number.
#pragma once

#include <cstddef>
#include <cstdint>

// Size of the digest fields the callers use: room for the longest digest
// (64 bytes) and a zero tail.
inline constexpr int kDigestFieldSize = 65;

// Abstract digest. Not thread-safe; one object serves one thread.
class IMessageDigest {
 public:
  virtual ~IMessageDigest() = default;
  virtual void AddData(const std::uint8_t* data, int length) = 0;
  virtual void FinalDigest(std::uint8_t* out) = 0;
  virtual void Reset() = 0;
  virtual void Transform() = 0;

 protected:
  bool dataAdded_ = false;
};

struct evp_md_ctx_st;

// The four digests, computed by OpenSSL's EVP digests. Each object owns
// its EVP context: a copy copies the digest so far, the destructor frees
// it. Every failure throws std::runtime_error with the texts given below
// and leaves the object as it was (a context that cannot be made throws
// std::bad_alloc).
class CSHA : public IMessageDigest {
 public:
  static constexpr unsigned int kSha1 = 0;
  static constexpr unsigned int kSha256 = 1;
  static constexpr unsigned int kSha384 = 2;
  static constexpr unsigned int kSha512 = 3;

  // Starts an empty message of the method (kSha1 .. kSha512). A method above
  // 3 throws "FileDigest ERROR: in CSHA() Constructor, Illegal Method <n>!".
  explicit CSHA(unsigned int method);
  CSHA(const CSHA& other);
  CSHA& operator=(const CSHA& other);
  ~CSHA() override;

  // Appends length bytes. A negative length throws "FileDigest ERROR: in
  // CSHA::AddData(), Data Length should be >= 0!"; a length of 0 counts as
  // data added.
  void AddData(const std::uint8_t* data, int length) override;

  // Writes the digest (DigestLength bytes) to out, leaves the bytes of out
  // past it untouched and resets the object. Throws "FileDigest ERROR: in
  // CSHA::FinalDigest(), No data Added before call!" when no AddData came
  // since construction or the last reset.
  void FinalDigest(std::uint8_t* out) override;

  // Drops what was added; the object is an empty message again.
  void Reset() override;

  // The digest compresses each block as it arrives, so there is never a
  // pending block: does nothing.
  void Transform() override;

  unsigned int Method() const { return method_; }

  // Digest bytes that FinalDigest writes for a method: 20, 32, 48 or 64
  // (0 for a method above 3).
  static int DigestLength(unsigned int method);

 private:
  unsigned int method_;
  evp_md_ctx_st* context_ = nullptr;
};

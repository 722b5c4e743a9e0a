// CSHA over OpenSSL's EVP digests, which use the processor's SHA
// instructions where there are any.
#include "vorlan/srcpool/crypto/sha.h"

#include <openssl/evp.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// The digests of the methods, fetched once (an implicit fetch on every
// EVP_DigestInit_ex would cost more than hashing a short text) and released
// when the module is unloaded (a library that is loaded and unloaded again
// must not keep them).
struct TDigests {
  // Indexed by the method number, so the order must stay kSha1 (0), kSha256 (1), kSha384 (2),
  // kSha512 (3). An entry is null when its fetch failed; DigestOf turns that into an exception.
  EVP_MD* digests[4];
  TDigests()
      : digests{EVP_MD_fetch(nullptr, "SHA1", nullptr), EVP_MD_fetch(nullptr, "SHA256", nullptr),
                EVP_MD_fetch(nullptr, "SHA384", nullptr), EVP_MD_fetch(nullptr, "SHA512", nullptr)} {}
  ~TDigests() {
    for (EVP_MD* digest : digests) EVP_MD_free(digest);
  }
  TDigests(const TDigests&) = delete;
  TDigests& operator=(const TDigests&) = delete;
};

// Does no range check of its own: the CSHA constructor must reject methods above 3 first. The
// table is filled on the first call, and C++ makes that initialization safe between threads.
const EVP_MD* DigestOf(unsigned int method) {
  static const TDigests all;
  const EVP_MD* digest = all.digests[method];
  if (digest == nullptr) throw std::runtime_error("FileDigest ERROR: digest not available!");
  return digest;
}

// Initializing a context that is already in use discards its state, so this serves both the
// constructor and Reset.
void Start(EVP_MD_CTX* context, unsigned int method) {
  if (EVP_DigestInit_ex(context, DigestOf(method), nullptr) != 1) throw std::bad_alloc();
}

}  // namespace

int CSHA::DigestLength(unsigned int method) {
  switch (method) {
    case kSha1: return 20;
    case kSha256: return 32;
    case kSha384: return 48;
    case kSha512: return 64;
    default: return 0;
  }
}

CSHA::CSHA(unsigned int method) : method_(method) {
  if (method > kSha512) {
    throw std::runtime_error("FileDigest ERROR: in CSHA() Constructor, Illegal Method " +
                             std::to_string(method) + "!");
  }
  context_ = EVP_MD_CTX_new();
  if (context_ == nullptr) throw std::bad_alloc();
  // The destructor does not run for an object whose constructor throws, so the context has to be
  // freed here.
  try {
    Start(context_, method_);
  } catch (...) {
    EVP_MD_CTX_free(context_);
    throw;
  }
}

// Copying the base carries dataAdded_ over, so a copy taken in mid-message can be finished like
// the original.
CSHA::CSHA(const CSHA& other) : IMessageDigest(other), method_(other.method_) {
  context_ = EVP_MD_CTX_new();
  if (context_ == nullptr || EVP_MD_CTX_copy_ex(context_, other.context_) != 1) {
    // Freeing a null context does nothing, so both failures can share this path.
    EVP_MD_CTX_free(context_);
    throw std::bad_alloc();
  }
}

CSHA& CSHA::operator=(const CSHA& other) {
  if (this == &other) return *this;
  // The new context is complete before the old one is freed, so a failed copy leaves this object
  // unchanged.
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  if (copy == nullptr || EVP_MD_CTX_copy_ex(copy, other.context_) != 1) {
    EVP_MD_CTX_free(copy);
    throw std::bad_alloc();
  }
  EVP_MD_CTX_free(context_);
  context_ = copy;
  method_ = other.method_;
  dataAdded_ = other.dataAdded_;
  return *this;
}

CSHA::~CSHA() { EVP_MD_CTX_free(context_); }

void CSHA::Reset() {
  Start(context_, method_);
  dataAdded_ = false;
}

void CSHA::Transform() {}

void CSHA::AddData(const std::uint8_t* data, int length) {
  if (length < 0) {
    throw std::runtime_error("FileDigest ERROR: in CSHA::AddData(), Data Length should be >= 0!");
  }
  // A length of 0 never reaches OpenSSL, so data may then be null. It still sets the flag below:
  // AddData(nullptr, 0) followed by FinalDigest yields the digest of the empty message.
  if (length > 0 && EVP_DigestUpdate(context_, data, static_cast<size_t>(length)) != 1) {
    throw std::runtime_error("FileDigest ERROR: in CSHA::AddData(), digest failed!");
  }
  dataAdded_ = true;
}

void CSHA::FinalDigest(std::uint8_t* out) {
  if (!dataAdded_) {
    throw std::runtime_error(
        "FileDigest ERROR: in CSHA::FinalDigest(), No data Added before call!");
  }
  // The result goes to a local buffer first, so out is written only once the digest has succeeded
  // with the expected length.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_, digest, &length) != 1 ||
      length != static_cast<unsigned int>(DigestLength(method_))) {
    throw std::runtime_error("FileDigest ERROR: in CSHA::FinalDigest(), digest failed!");
  }
  std::memcpy(out, digest, length);
  // A finalized context accepts no more data until it is initialized again.
  Reset();
}

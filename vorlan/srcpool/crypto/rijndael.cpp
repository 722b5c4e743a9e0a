// Rijndael key setup, block encryption and decryption, the modes of
// chaining, and the key fingerprint. 16-byte blocks (AES) run on OpenSSL's
// EVP ciphers, which use the processor's AES instructions; 24- and 32-byte
// blocks, which no library offers, run on the code here.
#include "vorlan/srcpool/crypto/rijndael.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "vorlan/srcpool/crypto/rijndael_tables.h"
#include "vorlan/srcpool/crypto/sha.h"

namespace {

using rijndael_tables::kTables;

// Fixed start of the text behind the key fingerprint.
constexpr char kFingerprintPrefix[] = "VrlnRjdl";
// Eight characters and the terminator; KeyFingerprint copies exactly 8 and puts the key at offset
// 8.
static_assert(sizeof kFingerprintPrefix == 9);

// Big-endian whatever the processor: bytes 01 02 03 04 give 0x01020304. The tables also keep row 0
// in the top byte, so the two must agree.
inline std::uint32_t Load32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline void Store32(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// B0 to B3 pick the state rows 0 to 3 out of a column word: for 0x01020304 they return 1, 2, 3 and
// 4.
inline std::uint32_t B0(std::uint32_t w) { return w >> 24; }
inline std::uint32_t B1(std::uint32_t w) { return (w >> 16) & 0xFF; }
inline std::uint32_t B2(std::uint32_t w) { return (w >> 8) & 0xFF; }
inline std::uint32_t B3(std::uint32_t w) { return w & 0xFF; }

inline std::uint32_t SubWord(std::uint32_t w) {
  const auto& s = kTables.sbox;
  return (std::uint32_t{s[B0(w)]} << 24) | (std::uint32_t{s[B1(w)]} << 16) |
         (std::uint32_t{s[B2(w)]} << 8) | std::uint32_t{s[B3(w)]};
}

// The td tables include the inverse S-box, so each byte goes through the S-box first. The two
// cancel and only the inverse column mixing remains, which is what a round key needs.
inline std::uint32_t InvMixColumn(std::uint32_t w) {
  const auto& s = kTables.sbox;
  const auto& td = kTables.td;
  return td[0][s[B0(w)]] ^ td[1][s[B1(w)]] ^ td[2][s[B2(w)]] ^ td[3][s[B3(w)]];
}

// Row shifts C1, C2, C3 by number of columns.
struct Shifts {
  int c1, c2, c3;
};
// Six columns use the same shifts as four; only eight columns need the wider 1, 3, 4.
constexpr Shifts ShiftsFor(int columns) {
  return columns == 8 ? Shifts{1, 3, 4} : Shifts{1, 2, 3};
}

// The EVP ciphers of the three key lengths and modes, fetched once and
// released when the module is unloaded (a library that is loaded and
// unloaded again must not keep them).
struct TAesCiphers {
  EVP_CIPHER* ciphers[3][3];
  TAesCiphers() {
    static const char* const names[3][3] = {{"AES-128-ECB", "AES-128-CBC", "AES-128-CFB"},
                                            {"AES-192-ECB", "AES-192-CBC", "AES-192-CFB"},
                                            {"AES-256-ECB", "AES-256-CBC", "AES-256-CFB"}};
    // A failed fetch leaves a null entry here; AesCipher reports it when that cipher is first
    // asked for.
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 3; ++m) ciphers[k][m] = EVP_CIPHER_fetch(nullptr, names[k][m], nullptr);
  }
  ~TAesCiphers() {
    for (auto& row : ciphers)
      for (EVP_CIPHER* cipher : row) EVP_CIPHER_free(cipher);
  }
  TAesCiphers(const TAesCiphers&) = delete;
  TAesCiphers& operator=(const TAesCiphers&) = delete;
};

// The EVP cipher of a key length (16, 24, 32) and mode.
const EVP_CIPHER* AesCipher(int keyLength, int mode) {
  // Built on the first call, and C++ makes that initialisation thread-safe.
  static const TAesCiphers all;
  // Key lengths 16, 24 and 32 map to rows 0, 1 and 2. The mode is used directly as the column, so
  // the mode constants must keep the order of the name table.
  const EVP_CIPHER* cipher = all.ciphers[(keyLength - 16) / 8][mode];
  if (cipher == nullptr) throw std::runtime_error("Crypto: AES not available!");
  return cipher;
}

// A context for whole blocks without padding; throws std::bad_alloc.
EVP_CIPHER_CTX* NewAesContext(int keyLength, int mode, const std::uint8_t* key,
                              const std::uint8_t* iv, bool encrypt) {
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  // Padding is switched off because EVP would otherwise add a block when encrypting and hold back
  // the last one when decrypting, and RunAes expects as many bytes out as in.
  if (context == nullptr ||
      EVP_CipherInit_ex(context, AesCipher(keyLength, mode), nullptr, key, iv, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context, 0) != 1) {
    EVP_CIPHER_CTX_free(context);
    throw std::bad_alloc();
  }
  return context;
}

EVP_CIPHER_CTX* CopyContext(const EVP_CIPHER_CTX* other) {
  // Objects without a key or with larger blocks have no contexts, and their copies have none
  // either.
  if (other == nullptr) return nullptr;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (context == nullptr || EVP_CIPHER_CTX_copy(context, other) != 1) {
    EVP_CIPHER_CTX_free(context);
    throw std::bad_alloc();
  }
  return context;
}

// Runs length bytes (whole blocks) through a context.
void RunAes(EVP_CIPHER_CTX* context, const std::uint8_t* in, std::uint8_t* out, unsigned int length) {
  int done = 0;
  // With whole blocks and no padding, EVP delivers all output in this call, so a different count
  // is treated as a failure and no final call is needed.
  if (EVP_CipherUpdate(context, out, &done, in, static_cast<int>(length)) != 1 ||
      done != static_cast<int>(length)) {
    throw std::runtime_error("Crypto: AES failed!");
  }
}

}  // namespace

void CRijndael::MakeKey(const char* keyText, int keyTextLength,
                        const std::uint8_t* initialVector, int keyLength, int blockSize,
                        int mode, int padding) {
  if (keyText == nullptr) ThrowError(4);
  if (keyTextLength < 1) ThrowError(5);
  if (keyLength != 16 && keyLength != 24 && keyLength != 32) {
    throw std::runtime_error("Illegal Key Length!");
  }
  if (blockSize != 16 && blockSize != 24 && blockSize != 32) ThrowError(6);
  if (mode < kModeEcb || mode > kModeCfb) ThrowError(2);
  if (padding < kPaddingZero || padding > kPaddingCount) ThrowError(3);

  // Built in a local array so that key_ keeps its old value if making a context throws.
  std::uint8_t key[32] = {};
  // The text repeats from its start: "abc" with a 16-byte key gives "abcabcabcabcabca". Text
  // longer than keyLength is cut.
  for (int j = 0; j < keyLength; ++j) key[j] = static_cast<std::uint8_t>(keyText[j % keyTextLength]);
  // The contexts first: should one fail, the object stays as it was.
  EVP_CIPHER_CTX* blockEncrypt = nullptr;
  EVP_CIPHER_CTX* blockDecrypt = nullptr;
  // Only 16-byte blocks run on EVP; for the other sizes both pointers stay null.
  if (blockSize == 16) {
    blockEncrypt = NewAesContext(keyLength, kModeEcb, key, nullptr, true);
    try {
      blockDecrypt = NewAesContext(keyLength, kModeEcb, key, nullptr, false);
    } catch (...) {
      // The first context is not yet owned by the object, so it must be freed here if the second
      // fails.
      EVP_CIPHER_CTX_free(blockEncrypt);
      throw;
    }
  }
  // Also drops the chaining contexts, which hold the old key, and sets chainMode_ to -1 so that
  // PrepareChainContexts makes new ones.
  FreeContexts();
  blockEncrypt_ = blockEncrypt;
  blockDecrypt_ = blockDecrypt;

  mode_ = mode;
  padding_ = padding;
  std::memset(key_, 0, sizeof key_);
  for (int j = 0; j < keyLength; ++j) {
    key_[j] = static_cast<std::uint8_t>(keyText[j % keyTextLength]);
  }
  blockSize_ = blockSize;
  std::memset(initialVector_, 0, sizeof initialVector_);
  // Reads blockSize bytes, so the caller's vector must be at least that long; the rest of the
  // 32-byte field stays zero.
  if (initialVector != nullptr) std::memcpy(initialVector_, initialVector, blockSize);
  std::memcpy(chain_, initialVector_, sizeof chain_);
  keyLength_ = keyLength;

  const int nk = keyLength / 4;
  const int nb = blockSize / 4;
  // The larger of key and block decides: 16-byte key and block give 10 rounds, a 32-byte block
  // gives 14 with any key length.
  rounds_ = (nk > nb ? nk : nb) + 6;

  // Room for the largest schedule, 8 columns for each of 14 + 1 round keys.
  std::uint32_t w[8 * 15];
  const int total = nb * (rounds_ + 1);
  for (int i = 0; i < nk; ++i) w[i] = Load32(key_ + 4 * i);
  // Each word is the word one key length back, XORed with the previous word, which is transformed
  // at the start of each key-length group. For nk = 4, word 4 uses round constant 0; the longest
  // schedule (120 words) reaches constant 28 of 30.
  for (int i = nk; i < total; ++i) {
    std::uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubWord((t << 8) | (t >> 24)) ^ kTables.roundConstants[i / nk - 1];
    } else if (nk == 8 && i % 8 == 4) {
      t = SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  // Clears what an earlier, larger setup may have left in columns and rounds this one does not
  // fill.
  std::memset(encryptKeys_, 0, sizeof encryptKeys_);
  std::memset(decryptKeys_, 0, sizeof decryptKeys_);
  for (int r = 0; r <= rounds_; ++r) {
    for (int j = 0; j < nb; ++j) encryptKeys_[r][j] = w[r * nb + j];
  }
  for (int r = 0; r <= rounds_; ++r) {
    for (int j = 0; j < nb; ++j) {
      // Decryption takes the round keys in reverse: with 14 rounds, decryptKeys_[0] is
      // encryptKeys_[14]. The inner ones go through InvMixColumn because DecryptColumns mixes the
      // columns before it adds the key; the first and last are added without mixing and stay as
      // they are.
      const std::uint32_t k = encryptKeys_[rounds_ - r][j];
      decryptKeys_[r][j] = (r == 0 || r == rounds_) ? k : InvMixColumn(k);
    }
  }
  // Set last, once key schedule, chain register and contexts all belong to the new key.
  initialised_ = true;
}

namespace {

// The general rounds for Nb columns; the row shifts are known at compile
// time, so the column loops unroll.
template <int Nb>
void EncryptColumns(const std::uint32_t (*keys)[8], int rounds, const std::uint8_t* in,
                    std::uint8_t* out) {
  constexpr Shifts sh = ShiftsFor(Nb);
  const auto& te = kTables.te;
  const auto& sb = kTables.sbox;
  std::uint32_t s[Nb];
  std::uint32_t t[Nb];
#pragma GCC unroll 8
  // The whole block is read into s before anything is written to out, which is why in and out may
  // be the same buffer.
  for (int j = 0; j < Nb; ++j) s[j] = Load32(in + 4 * j) ^ keys[0][j];
  for (int r = 1; r < rounds; ++r) {
    const std::uint32_t* rk = keys[r];
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) {
      // One lookup per byte does substitution and column mixing together, and the column index
      // does the row shift. With Nb = 8, column 6 takes its bytes from columns 6, 7, 1 and 2.
      t[j] = te[0][B0(s[j])] ^ te[1][B1(s[(j + sh.c1) % Nb])] ^
             te[2][B2(s[(j + sh.c2) % Nb])] ^ te[3][B3(s[(j + sh.c3) % Nb])] ^ rk[j];
    }
#pragma GCC unroll 8
    // Results go through t because each new column still reads several old columns of s.
    for (int j = 0; j < Nb; ++j) s[j] = t[j];
  }
  const std::uint32_t* rk = keys[rounds];
#pragma GCC unroll 8
  for (int j = 0; j < Nb; ++j) {
    // The last round has no column mixing, so it uses the plain S-box instead of the te tables.
    const std::uint32_t v = (std::uint32_t{sb[B0(s[j])]} << 24) |
                            (std::uint32_t{sb[B1(s[(j + sh.c1) % Nb])]} << 16) |
                            (std::uint32_t{sb[B2(s[(j + sh.c2) % Nb])]} << 8) |
                            std::uint32_t{sb[B3(s[(j + sh.c3) % Nb])]};
    Store32(v ^ rk[j], out + 4 * j);
  }
}

// The equivalent inverse cipher: rows rotated right, that is left by
// Nb - c.
template <int Nb>
void DecryptColumns(const std::uint32_t (*keys)[8], int rounds, const std::uint8_t* in,
                    std::uint8_t* out) {
  constexpr Shifts sh = ShiftsFor(Nb);
  // Undoes the row shifts: for Nb = 8 the offsets are 7, 5 and 4. Encryption moves the row 1 byte
  // of column 0 to column 7, and here column 0 fetches it back from (0 + 7) % 8.
  constexpr int d1 = Nb - sh.c1, d2 = Nb - sh.c2, d3 = Nb - sh.c3;
  const auto& td = kTables.td;
  const auto& is = kTables.inverseSbox;
  std::uint32_t s[Nb];
  std::uint32_t t[Nb];
#pragma GCC unroll 8
  // The keys are decryptKeys_, already reversed, so index 0 removes the key that encryption added
  // last.
  for (int j = 0; j < Nb; ++j) s[j] = Load32(in + 4 * j) ^ keys[0][j];
  for (int r = 1; r < rounds; ++r) {
    const std::uint32_t* rk = keys[r];
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) {
      // The td tables combine inverse substitution and inverse mixing, which lets this loop have
      // the same shape as the encrypting one.
      t[j] = td[0][B0(s[j])] ^ td[1][B1(s[(j + d1) % Nb])] ^ td[2][B2(s[(j + d2) % Nb])] ^
             td[3][B3(s[(j + d3) % Nb])] ^ rk[j];
    }
#pragma GCC unroll 8
    for (int j = 0; j < Nb; ++j) s[j] = t[j];
  }
  const std::uint32_t* rk = keys[rounds];
#pragma GCC unroll 8
  for (int j = 0; j < Nb; ++j) {
    // As in encryption, the last round leaves out the mixing and uses the bare inverse S-box.
    const std::uint32_t v = (std::uint32_t{is[B0(s[j])]} << 24) |
                            (std::uint32_t{is[B1(s[(j + d1) % Nb])]} << 16) |
                            (std::uint32_t{is[B2(s[(j + d2) % Nb])]} << 8) |
                            std::uint32_t{is[B3(s[(j + d3) % Nb])]};
    Store32(v ^ rk[j], out + 4 * j);
  }
}

}  // namespace

void CRijndael::EncryptBlockGeneral(const std::uint8_t* in, std::uint8_t* out) const {
  // The else branch stands for 32-byte blocks; callers send 16-byte blocks to EVP before they get
  // here.
  if (blockSize_ == 24) {
    EncryptColumns<6>(encryptKeys_, rounds_, in, out);
  } else {
    EncryptColumns<8>(encryptKeys_, rounds_, in, out);
  }
}

void CRijndael::DecryptBlockGeneral(const std::uint8_t* in, std::uint8_t* out) const {
  if (blockSize_ == 24) {
    DecryptColumns<6>(decryptKeys_, rounds_, in, out);
  } else {
    DecryptColumns<8>(decryptKeys_, rounds_, in, out);
  }
}

// chainMode_ and chainHolder_ are copied along with the contexts, since they describe the state
// inside them. The copy continues the chain from the same point, independently of the original.
CRijndael::CRijndael(const CRijndael& other)
    : IMethod(other),
      rounds_(other.rounds_),
      chainMode_(other.chainMode_),
      chainHolder_(other.chainHolder_) {
  std::memcpy(key_, other.key_, sizeof key_);
  std::memcpy(encryptKeys_, other.encryptKeys_, sizeof encryptKeys_);
  std::memcpy(decryptKeys_, other.decryptKeys_, sizeof decryptKeys_);
  std::memcpy(initialVector_, other.initialVector_, sizeof initialVector_);
  std::memcpy(chain_, other.chain_, sizeof chain_);
  try {
    blockEncrypt_ = CopyContext(other.blockEncrypt_);
    blockDecrypt_ = CopyContext(other.blockDecrypt_);
    chainEncrypt_ = CopyContext(other.chainEncrypt_);
    chainDecrypt_ = CopyContext(other.chainDecrypt_);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so contexts copied so
    // far are freed here.
    FreeContexts();
    throw;
  }
}

// Swaps with a default-constructed object, so the source is left without key or contexts and can
// be given a key again.
CRijndael::CRijndael(CRijndael&& other) noexcept : CRijndael() { SwapWith(other); }

CRijndael& CRijndael::operator=(const CRijndael& other) {
  if (this != &other) {
    // The copying that can throw happens on a temporary; if it fails, this object is unchanged.
    // The old contexts are freed with the temporary.
    CRijndael copy(other);
    SwapWith(copy);
  }
  return *this;
}

CRijndael& CRijndael::operator=(CRijndael&& other) noexcept {
  // The source receives this object's old key and contexts, which live until it is destroyed or
  // given a new key.
  SwapWith(other);
  return *this;
}

CRijndael::~CRijndael() { FreeContexts(); }

// Must cover every member, those of the base included: a context pointer exchanged without its
// chain register, mode or holder would continue the wrong chain. A new field has to be added here
// and in the copy constructor.
void CRijndael::SwapWith(CRijndael& other) noexcept {
  std::swap(initialised_, other.initialised_);
  std::swap(blockSize_, other.blockSize_);
  std::swap(keyLength_, other.keyLength_);
  std::swap(mode_, other.mode_);
  std::swap(padding_, other.padding_);
  std::swap(key_, other.key_);
  std::swap(encryptKeys_, other.encryptKeys_);
  std::swap(decryptKeys_, other.decryptKeys_);
  std::swap(rounds_, other.rounds_);
  std::swap(initialVector_, other.initialVector_);
  std::swap(chain_, other.chain_);
  std::swap(blockEncrypt_, other.blockEncrypt_);
  std::swap(blockDecrypt_, other.blockDecrypt_);
  std::swap(chainEncrypt_, other.chainEncrypt_);
  std::swap(chainDecrypt_, other.chainDecrypt_);
  std::swap(chainMode_, other.chainMode_);
  std::swap(chainHolder_, other.chainHolder_);
}

void CRijndael::FreeContexts() noexcept {
  for (evp_cipher_ctx_st** context : {&blockEncrypt_, &blockDecrypt_, &chainEncrypt_, &chainDecrypt_}) {
    // Freeing null does nothing in OpenSSL, so this works with any subset of contexts present and
    // can be called repeatedly.
    EVP_CIPHER_CTX_free(*context);
    *context = nullptr;
  }
  // No valid mode equals -1, so the next chained call makes new contexts.
  chainMode_ = -1;
  chainHolder_ = kChainNowhere;
}

void CRijndael::PrepareChainContexts() {
  // Comparing the mode is enough, because a new key goes through FreeContexts, which resets
  // chainMode_.
  if (chainMode_ == mode_) return;
  EVP_CIPHER_CTX* encrypt = NewAesContext(keyLength_, mode_, key_, chain_, true);
  EVP_CIPHER_CTX* decrypt = nullptr;
  try {
    decrypt = NewAesContext(keyLength_, mode_, key_, chain_, false);
  } catch (...) {
    EVP_CIPHER_CTX_free(encrypt);
    throw;
  }
  // The old pair is released only after both new contexts exist, so a failure leaves the object
  // with a matching pair.
  EVP_CIPHER_CTX_free(chainEncrypt_);
  EVP_CIPHER_CTX_free(chainDecrypt_);
  chainEncrypt_ = encrypt;
  chainDecrypt_ = decrypt;
  chainMode_ = mode_;
  // Makes RunAesMode load chain_ explicitly, so the register carries over a change of mode.
  chainHolder_ = kChainNowhere;
}

void CRijndael::EncryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  RequireKey();
  if (blockSize_ == 16) {
    // An ECB context carries nothing from block to block, so single-block calls leave the chain
    // register alone and can be const.
    RunAes(blockEncrypt_, in, out, 16);
  } else {
    EncryptBlockGeneral(in, out);
  }
}

void CRijndael::DecryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  RequireKey();
  if (blockSize_ == 16) {
    RunAes(blockDecrypt_, in, out, 16);
  } else {
    DecryptBlockGeneral(in, out);
  }
}

// 16-byte blocks: EVP in the object's mode. One chain register serves both
// directions, as in the code for the other sizes: it is loaded into the
// context before the call and is the last ciphertext block after it.
void CRijndael::RunAesMode(const std::uint8_t* in, std::uint8_t* out, unsigned int length, bool encrypt) {
  // ECB neither reads nor changes the chain register.
  if (mode_ == kModeEcb) {
    RunAes(encrypt ? blockEncrypt_ : blockDecrypt_, in, out, length);
    return;
  }
  PrepareChainContexts();
  EVP_CIPHER_CTX* context = encrypt ? chainEncrypt_ : chainDecrypt_;
  const int holder = encrypt ? kChainInEncrypt : kChainInDecrypt;
  std::uint8_t lastCipher[16];
  // When decrypting, the next register value is the last input block. It is saved first because
  // out may overwrite in.
  if (!encrypt) std::memcpy(lastCipher, in + length - 16, 16);
  // A context that ran the last call holds the register already.
  if (chainHolder_ != holder) {
    // Null cipher and key with direction -1 keep what the context has and load only the vector.
    // This happens when the direction changes, after ResetChain, and on the first call with new
    // contexts.
    if (EVP_CipherInit_ex(context, nullptr, nullptr, nullptr, chain_, -1) != 1) {
      throw std::runtime_error("Crypto: AES failed!");
    }
  }
  // If RunAes throws, the context's state is unknown while chain_ still has the old value; with no
  // holder recorded, the next call reloads it.
  chainHolder_ = kChainNowhere;
  RunAes(context, in, out, length);
  // chain_ is kept current even while a context holds the register, so the other direction or a
  // copy can take over from it.
  std::memcpy(chain_, encrypt ? out + length - 16 : lastCipher, 16);
  chainHolder_ = holder;
}

void CRijndael::CheckLength(unsigned int length) const {
  RequireKey();
  // Refusing 0 matters beyond the block count: RunAesMode reads the block at length - 16.
  if (length == 0 || length % static_cast<unsigned int>(blockSize_) != 0) ThrowError(6);
}

namespace {

inline void XorBlock(std::uint8_t* block, const std::uint8_t* other, unsigned int size) {
  for (unsigned int i = 0; i < size; ++i) block[i] ^= other[i];
}

}  // namespace

int CRijndael::Encrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) {
  CheckLength(length);
  const unsigned int size = static_cast<unsigned int>(blockSize_);
  const unsigned int blocks = length / size;
  if (blockSize_ == 16) {
    RunAesMode(in, out, length, true);
    return static_cast<int>(blocks);
  }
  const auto encrypt = &CRijndael::EncryptBlockGeneral;
  std::uint8_t work[32];
  for (unsigned int b = 0; b < blocks; ++b, in += size, out += size) {
    switch (mode_) {
      case kModeEcb:
        (this->*encrypt)(in, out);
        break;
      case kModeCbc:
        // The register doubles as the work area: XORed with the plain block and encrypted in
        // place, it is then the ciphertext that the next block needs.
        XorBlock(chain_, in, size);
        (this->*encrypt)(chain_, chain_);
        std::memcpy(out, chain_, size);
        break;
      default:  // CFB
        (this->*encrypt)(chain_, work);
        // Feedback is a whole block: the encrypted register is XORed with the input, and the
        // resulting ciphertext becomes the new register.
        XorBlock(work, in, size);
        std::memcpy(out, work, size);
        std::memcpy(chain_, work, size);
        break;
    }
  }
  return static_cast<int>(blocks);
}

int CRijndael::Decrypt(const std::uint8_t* in, std::uint8_t* out, unsigned int length) {
  CheckLength(length);
  const unsigned int size = static_cast<unsigned int>(blockSize_);
  const unsigned int blocks = length / size;
  if (blockSize_ == 16) {
    RunAesMode(in, out, length, false);
    return static_cast<int>(blocks);
  }
  const auto encrypt = &CRijndael::EncryptBlockGeneral;
  const auto decrypt = &CRijndael::DecryptBlockGeneral;
  std::uint8_t work[32];
  std::uint8_t cipher[32];
  for (unsigned int b = 0; b < blocks; ++b, in += size, out += size) {
    switch (mode_) {
      case kModeEcb:
        (this->*decrypt)(in, out);
        break;
      case kModeCbc:
        // The ciphertext is kept aside because it becomes the next register value, and writing out
        // may destroy it when in and out are the same.
        std::memcpy(cipher, in, size);
        (this->*decrypt)(cipher, work);
        XorBlock(work, chain_, size);
        std::memcpy(out, work, size);
        std::memcpy(chain_, cipher, size);
        break;
      default:  // CFB, which uses the block encryption in both directions
        std::memcpy(cipher, in, size);
        (this->*encrypt)(chain_, work);
        // The same key stream as in encryption, since both sides encrypt the previous ciphertext
        // block; XORing it again restores the plain text.
        XorBlock(work, cipher, size);
        std::memcpy(out, work, size);
        std::memcpy(chain_, cipher, size);
        break;
    }
  }
  return static_cast<int>(blocks);
}

void CRijndael::ResetChain() {
  RequireKey();
  std::memcpy(chain_, initialVector_, sizeof chain_);
  // A chaining context may still hold the old register; without this, RunAesMode would skip the
  // reload and continue the old chain.
  chainHolder_ = kChainNowhere;
}

void CRijndael::KeyFingerprint(std::uint8_t* out) {
  RequireKey();
  // Prefix, key bytes, then block size, key length, mode and padding in
  // decimal; hashed up to the first zero byte.
  char text[48] = {};
  std::memcpy(text, kFingerprintPrefix, 8);
  std::memcpy(text + 8, key_, keyLength_);
  // The longest text is 8 + 32 + 6 = 46 characters plus the terminator, which fits the 48 bytes. A
  // 32-byte key and block with ECB and zero padding append "323200".
  std::snprintf(text + 8 + keyLength_, sizeof text - 8 - keyLength_, "%d%d%d%d", blockSize_,
                keyLength_, mode_, padding_);
  CSHA sha(CSHA::kSha1);
  sha.AddData(reinterpret_cast<const std::uint8_t*>(text), static_cast<int>(std::strlen(text)));
  sha.FinalDigest(out);
}

void CRijndael::DecryptFile(const std::string&, const std::string&) {}

// MB/s of CSHA (SHA-1, SHA-256, SHA-384, SHA-512) and CRijndael (16/16 in
// ECB, CBC and CFB both ways; 32/32 in ECB), and of the same digests and
// AES-128 modes called on OpenSSL's EVP interface directly, in one run:
// CSHA and the 16-byte blocks of CRijndael are built on EVP, so the pairs
// show what the classes cost on top of it.
// OPENSSL_ia32cap="~0x200000000000000:~0x20000000" switches OpenSSL's use
// of the processor's AES and SHA instructions off.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "vorlan/srcpool/crypto/rijndael.h"
#include "vorlan/srcpool/crypto/sha.h"

namespace {

// Compares the throughput of the digest and cipher classes with direct EVP calls on the same 64 KB
// pattern. Objects and keys are set up once before the timed loop, which then runs over the buffer
// again and again. The ciphers work in place, so a pass takes the output of the previous one as
// its input. The last benchmark differs: it times a complete password round trip over a larger
// body, with the buffers allocated anew in each pass.
constexpr int kBufferSize = 64 * 1024;

std::vector<std::uint8_t> Buffer() {
  std::vector<std::uint8_t> data(kBufferSize);
  // A fixed pattern keeps runs comparable. The cast wraps at 256: index 8 gives 255, index 9 gives
  // 286 and is stored as 30.
  for (int i = 0; i < kBufferSize; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return data;
}

void OwnDigest(benchmark::State& state) {
  const auto data = Buffer();
  // One object serves the whole loop, with no reset call between FinalDigest and the next AddData.
  CSHA sha(static_cast<unsigned int>(state.range(0)));
  std::uint8_t out[kDigestFieldSize];
  for (auto _ : state) {
    sha.AddData(data.data(), kBufferSize);
    sha.FinalDigest(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(OwnDigest)->Arg(CSHA::kSha1)->Arg(CSHA::kSha256)->Arg(CSHA::kSha384)->Arg(CSHA::kSha512);

void EvpDigest(benchmark::State& state) {
  const auto data = Buffer();
  // Arguments 0 to 3 follow the order in which OwnDigest registers its variants, so the results
  // pair up line by line.
  const EVP_MD* md = state.range(0) == 0   ? EVP_sha1()
                     : state.range(0) == 1 ? EVP_sha256()
                     : state.range(0) == 2 ? EVP_sha384()
                                           : EVP_sha512();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    // EVP_DigestFinal_ex ends the computation, so the context needs a new init before it takes
    // more data. That init is timed; allocating the context is not.
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), kBufferSize);
    EVP_DigestFinal_ex(ctx, out, &length);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(EvpDigest)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// Arg: block size = key length.
void OwnRijndaelEcb(benchmark::State& state) {
  auto data = Buffer();
  const int size = static_cast<int>(state.range(0));
  CRijndael cipher;
  // 18 is the length of the key text without its terminating zero. The size argument goes in
  // twice, as key length and as block size.
  cipher.MakeKey("benchmark-key-text", 18, nullptr, size, size, IMethod::kModeEcb,
                 IMethod::kPaddingZero);
  for (auto _ : state) {
    // Cuts the length to whole blocks. For 32 nothing is lost, as 65,536 divides evenly; a size of
    // 24 would leave 65,520 bytes.
    cipher.Encrypt(data.data(), data.data(), kBufferSize - kBufferSize % size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kBufferSize - kBufferSize % size));
}
BENCHMARK(OwnRijndaelEcb)->Arg(32);

void OwnRijndaelEcbDecrypt(benchmark::State& state) {
  auto data = Buffer();
  const int size = static_cast<int>(state.range(0));
  CRijndael cipher;
  cipher.MakeKey("benchmark-key-text", 18, nullptr, size, size, IMethod::kModeEcb,
                 IMethod::kPaddingZero);
  for (auto _ : state) {
    // The first pass decrypts the plain pattern rather than cipher text. A block cipher maps
    // whatever whole blocks it gets, so the work is the same.
    cipher.Decrypt(data.data(), data.data(), kBufferSize - kBufferSize % size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kBufferSize - kBufferSize % size));
}
BENCHMARK(OwnRijndaelEcbDecrypt)->Arg(32);

// Args: mode (IMethod), 1 to encrypt or 0 to decrypt; 16-byte key and block.
void OwnRijndael16(benchmark::State& state) {
  auto data = Buffer();
  CRijndael cipher;
  cipher.MakeKey("benchmark-key-text", 18, nullptr, 16, 16, static_cast<int>(state.range(0)),
                 IMethod::kPaddingZero);
  const bool encrypt = state.range(1) != 0;
  for (auto _ : state) {
    if (encrypt) {
      cipher.Encrypt(data.data(), data.data(), kBufferSize);
    } else {
      cipher.Decrypt(data.data(), data.data(), kBufferSize);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(OwnRijndael16)
    ->Args({IMethod::kModeEcb, 1})->Args({IMethod::kModeEcb, 0})
    ->Args({IMethod::kModeCbc, 1})->Args({IMethod::kModeCbc, 0})
    ->Args({IMethod::kModeCfb, 1})->Args({IMethod::kModeCfb, 0});

void EvpAes128(benchmark::State& state) {
  auto data = Buffer();
  // Fifteen characters and the terminating zero fill the 16 bytes exactly; a longer literal would
  // not compile.
  const unsigned char key[16] = "benchmark-key-t";
  const unsigned char iv[16] = {};
  const EVP_CIPHER* cipher = state.range(0) == IMethod::kModeEcb   ? EVP_aes_128_ecb()
                             : state.range(0) == IMethod::kModeCbc ? EVP_aes_128_cbc()
                                                                   : EVP_aes_128_cfb128();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, static_cast<int>(state.range(1)));
  // With padding on, a decrypting update holds back the last block until the final call. With it
  // off, each update returns as many bytes as it was given.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int length = 0;
  for (auto _ : state) {
    // There is no final call or new init between passes, so in CBC and CFB the chaining value
    // carries over into the next pass.
    EVP_CipherUpdate(ctx, data.data(), &length, data.data(), kBufferSize);
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(EvpAes128)
    ->Args({IMethod::kModeEcb, 1})->Args({IMethod::kModeEcb, 0})
    ->Args({IMethod::kModeCbc, 1})->Args({IMethod::kModeCbc, 0})
    ->Args({IMethod::kModeCfb, 1})->Args({IMethod::kModeCfb, 0});

// The database-body form of a 1 MB body.
void PasswordBodyRoundTrip(benchmark::State& state) {
  std::vector<std::uint8_t> body(1 << 20, 0x5A);
  for (auto _ : state) {
    std::uint8_t* blob = nullptr;
    int blobLength = 0, headerLength = 0;
    // The blob comes back in a buffer that this loop releases with delete[], as does the decrypted
    // text below. Both pointers start as null, which delete[] accepts.
    EncryptWithPassword("Lohn2007", body.data(), static_cast<int>(body.size()), &blob,
                        &blobLength, &headerLength);
    std::uint8_t* plain = nullptr;
    int plainLength = 0;
    benchmark::DoNotOptimize(DecryptWithPassword("Lohn2007", blob, blobLength, &plain,
                                                 &plainLength));
    delete[] blob;
    delete[] plain;
  }
  // The body counts once per pass although it is encrypted and decrypted, so the rate is that of
  // the pair.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(PasswordBodyRoundTrip);

}  // namespace

// MB/s of SHA-1, SHA-256, SHA-512 and Rijndael 16/16 and 32/32 in ECB, and
// of the same digests and AES-128-ECB through OpenSSL's EVP interface.
// OPENSSL_ia32cap="~0x200000000000000:~0x20000000" switches OpenSSL's use
// of the processor's AES and SHA instructions off.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include "vorlan/srcpool/crypto/rijndael.h"
#include "vorlan/srcpool/crypto/sha.h"

namespace {

constexpr int kBufferSize = 64 * 1024;

std::vector<std::uint8_t> Buffer() {
  std::vector<std::uint8_t> data(kBufferSize);
  for (int i = 0; i < kBufferSize; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return data;
}

void OwnDigest(benchmark::State& state) {
  const auto data = Buffer();
  CSHA sha(static_cast<unsigned int>(state.range(0)));
  std::uint8_t out[kDigestFieldSize];
  for (auto _ : state) {
    sha.AddData(data.data(), kBufferSize);
    sha.FinalDigest(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(OwnDigest)->Arg(CSHA::kSha1)->Arg(CSHA::kSha256)->Arg(CSHA::kSha512);

void EvpDigest(benchmark::State& state) {
  const auto data = Buffer();
  const EVP_MD* md = state.range(0) == 0   ? EVP_sha1()
                     : state.range(0) == 1 ? EVP_sha256()
                                           : EVP_sha512();
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), kBufferSize);
    EVP_DigestFinal_ex(ctx, out, &length);
    benchmark::DoNotOptimize(out);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(EvpDigest)->Arg(0)->Arg(1)->Arg(3);

// Arg: block size = key length.
void OwnRijndaelEcb(benchmark::State& state) {
  auto data = Buffer();
  const int size = static_cast<int>(state.range(0));
  CRijndael cipher;
  cipher.MakeKey("benchmark-key-text", 18, nullptr, size, size, IMethod::kModeEcb,
                 IMethod::kPaddingZero);
  for (auto _ : state) {
    cipher.Encrypt(data.data(), data.data(), kBufferSize - kBufferSize % size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kBufferSize - kBufferSize % size));
}
BENCHMARK(OwnRijndaelEcb)->Arg(16)->Arg(32);

void OwnRijndaelEcbDecrypt(benchmark::State& state) {
  auto data = Buffer();
  const int size = static_cast<int>(state.range(0));
  CRijndael cipher;
  cipher.MakeKey("benchmark-key-text", 18, nullptr, size, size, IMethod::kModeEcb,
                 IMethod::kPaddingZero);
  for (auto _ : state) {
    cipher.Decrypt(data.data(), data.data(), kBufferSize - kBufferSize % size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (kBufferSize - kBufferSize % size));
}
BENCHMARK(OwnRijndaelEcbDecrypt)->Arg(16)->Arg(32);

void EvpAes128Ecb(benchmark::State& state) {
  auto data = Buffer();
  const unsigned char key[16] = "benchmark-key-t";
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int length = 0;
  for (auto _ : state) {
    EVP_EncryptUpdate(ctx, data.data(), &length, data.data(), kBufferSize);
    benchmark::ClobberMemory();
  }
  EVP_CIPHER_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * kBufferSize);
}
BENCHMARK(EvpAes128Ecb);

// The database-body form of a 1 MB body.
void PasswordBodyRoundTrip(benchmark::State& state) {
  std::vector<std::uint8_t> body(1 << 20, 0x5A);
  for (auto _ : state) {
    std::uint8_t* blob = nullptr;
    int blobLength = 0, headerLength = 0;
    EncryptWithPassword("Lohn2007", body.data(), static_cast<int>(body.size()), &blob,
                        &blobLength, &headerLength);
    std::uint8_t* plain = nullptr;
    int plainLength = 0;
    benchmark::DoNotOptimize(DecryptWithPassword("Lohn2007", blob, blobLength, &plain,
                                                 &plainLength));
    delete[] blob;
    delete[] plain;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}
BENCHMARK(PasswordBodyRoundTrip);

}  // namespace

// Blowfish CBC on 1 MB: the stored form of the buffer function against
// OpenSSL's BF_cbc_encrypt.
#define OPENSSL_SUPPRESS_DEPRECATED  // the BF_ functions are legacy API
#include <benchmark/benchmark.h>
#include <openssl/blowfish.h>

#include <vector>

#include "vorlan/dormant/blowfish/blowfish.h"

namespace {

constexpr size_t kBytes = 1 << 20;

// The key is passed with every call, so any work done on it is timed. The function allocates the
// output and the caller must delete[] it in each pass, or every pass would leak about 1 MB.
void BM_BlowfishEncryptBuffer1MB(benchmark::State& state) {
  std::vector<uint8_t> plain(kBytes, 0x5A);
  for (auto _ : state) {
    uint8_t* out = nullptr;
    int outLen = 0;
    BlowfishEncryptBuffer(plain.data(), kBytes, &out, &outLen, "benchmark key", 13);
    benchmark::DoNotOptimize(out);
    delete[] out;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_BlowfishEncryptBuffer1MB);

void BM_OpenSslBfCbcEncrypt1MB(benchmark::State& state) {
  std::vector<uint8_t> plain(kBytes, 0x5A), out(kBytes);
  BF_KEY key;
  BF_set_key(&key, 13, reinterpret_cast<const unsigned char*>("benchmark key"));
  for (auto _ : state) {
    // BF_cbc_encrypt writes the chaining block back into iv, so it is zeroed again for each pass
    // to repeat the same encryption. The key schedule is built once, before the timing.
    unsigned char iv[8] = {};
    BF_cbc_encrypt(plain.data(), out.data(), kBytes, &key, iv, BF_ENCRYPT);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_OpenSslBfCbcEncrypt1MB);

}  // namespace

BENCHMARK_MAIN();

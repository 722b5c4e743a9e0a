// bignum against GMP: the product of two 1,000-digit numbers (15-bit
// digits), the quotient of 2,000 by 1,000 digits, the decimal text of
// 1,000 digits, and a number read from a text of 1,000,000 decimal digits.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vorlan/dormant/numbers/bignum.h"

namespace {

// A digit is 15 bits, so the mask 0x7FFF keeps each one in range. Setting 0x4000 in the last, most
// significant digit keeps it from being 0, so the number has exactly the digits asked for. The
// digit count must be at least 1 for d.back() to exist. The same seed gives the same number, which
// is how each GMP benchmark gets the operands of its bignum partner.
bignum RandomNumber(int digits, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> d(static_cast<size_t>(digits));
  for (auto& v : d) v = rng() & 0x7FFF;
  d.back() |= 0x4000;
  return bignum::FromDigits(d, 0);
}

// Horner's scheme from the top digit down: shift by one 15-bit digit, then add the next. Digits
// {5, 2} give 2 * 32768 + 5 = 65541. The caller must have initialised out.
void ToMpz(const bignum& x, mpz_t out) {
  const std::vector<uint32_t> d = x.Digits();
  mpz_set_ui(out, 0);
  for (size_t i = d.size(); i-- > 0;) {
    mpz_mul_2exp(out, out, 15);
    mpz_add_ui(out, out, d[i]);
  }
}

void BM_BignumMultiply1000(benchmark::State& state) {
  const bignum a = RandomNumber(1000, 1), b = RandomNumber(1000, 2);
  for (auto _ : state) benchmark::DoNotOptimize(a * b);
}
BENCHMARK(BM_BignumMultiply1000);

void BM_GmpMul1000(benchmark::State& state) {
  mpz_t a, b, r;
  mpz_inits(a, b, r, nullptr);
  ToMpz(RandomNumber(1000, 1), a);
  ToMpz(RandomNumber(1000, 2), b);
  for (auto _ : state) {
    mpz_mul(r, a, b);
    // The product lies in memory that r points to, so the clobber makes the compiler treat it as
    // used.
    benchmark::ClobberMemory();
  }
  mpz_clears(a, b, r, nullptr);
}
BENCHMARK(BM_GmpMul1000);

// Both top digits have their high bit set, so the quotient has 1,000 or 1,001 digits, whatever the
// seeds.
void BM_BignumDivide2000By1000(benchmark::State& state) {
  const bignum a = RandomNumber(2000, 3), b = RandomNumber(1000, 4);
  for (auto _ : state) benchmark::DoNotOptimize(a / b);
}
BENCHMARK(BM_BignumDivide2000By1000);

void BM_GmpTdivQ2000By1000(benchmark::State& state) {
  mpz_t a, b, r;
  mpz_inits(a, b, r, nullptr);
  ToMpz(RandomNumber(2000, 3), a);
  ToMpz(RandomNumber(1000, 4), b);
  for (auto _ : state) {
    mpz_tdiv_q(r, a, b);
    benchmark::ClobberMemory();
  }
  mpz_clears(a, b, r, nullptr);
}
BENCHMARK(BM_GmpTdivQ2000By1000);

void BM_BignumToText1000(benchmark::State& state) {
  const bignum a = RandomNumber(1000, 5);
  // ToText hands over a new array, so its allocation and release are part of the time.
  for (auto _ : state) std::unique_ptr<char[]> text(a.ToText(10));
}
BENCHMARK(BM_BignumToText1000);

void BM_GmpGetStr1000(benchmark::State& state) {
  mpz_t a;
  mpz_init(a);
  ToMpz(RandomNumber(1000, 5), a);
  // mpz_get_str needs room for a sign and the terminating zero beyond the digits, hence the 2.
  std::vector<char> buffer(mpz_sizeinbase(a, 10) + 2);
  for (auto _ : state) benchmark::DoNotOptimize(mpz_get_str(buffer.data(), 10, a));
  mpz_clear(a);
}
BENCHMARK(BM_GmpGetStr1000);

// 1,000,000 random decimal digits, the first not 0.
std::string MillionDigits() {
  std::mt19937 rng(6);
  std::string text(1000000, '0');
  for (char& c : text) c = static_cast<char>('0' + rng() % 10);
  text[0] = '7';
  return text;
}

void BM_BignumFromText1000000(benchmark::State& state) {
  const std::string text = MillionDigits();
  for (auto _ : state) {
    // A new bignum each pass puts its construction and destruction inside the time.
    bignum x;
    x.FromText(text.c_str());
    benchmark::DoNotOptimize(x.Length());
  }
}
BENCHMARK(BM_BignumFromText1000000)->Unit(benchmark::kMillisecond);

void BM_GmpSetStr1000000(benchmark::State& state) {
  const std::string text = MillionDigits();
  mpz_t x;
  mpz_init(x);
  for (auto _ : state) {
    mpz_set_str(x, text.c_str(), 10);
    benchmark::ClobberMemory();
  }
  mpz_clear(x);
}
BENCHMARK(BM_GmpSetStr1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

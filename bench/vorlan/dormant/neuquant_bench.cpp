// Quantising a 512 x 512 picture to 256 colours: NeuQuant at samplefac 10
// against libimagequant at speed 10, each with its mean squared error. The
// last lines give NeuQuant's time as a multiple of libimagequant's.
#include <benchmark/benchmark.h>
#include <libimagequant.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/vorlan/dormant/peer_ratio.h"
#include "vorlan/dormant/bitmaps/neuquant.h"

namespace {

constexpr int kSize = 512;

// A smooth picture with noise, as bottom-up BGR rows (512 x 3 needs no padding).
const std::vector<uint8_t>& Picture() {
  // The sums wrap at 256 rather than saturate: at x = 511, noise of 10 gives 255 + 10 = 265,
  // stored as 9. The fixed seed and the static vector give both quantisers the same pixels.
  static std::vector<uint8_t> p = [] {
    std::vector<uint8_t> v(size_t(kSize) * kSize * 3);
    std::mt19937 random(3);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        uint8_t* px = &v[(size_t(y) * kSize + x) * 3];
        px[0] = uint8_t((x / 2 + random() % 24) & 255);
        px[1] = uint8_t((y / 2 + random() % 24) & 255);
        px[2] = uint8_t(((x + y) / 4 + random() % 24) & 255);
      }
    return v;
  }();
  return p;
}

// Builds a packed bitmap in one block, the 40-byte header directly followed by the pixels, with no
// palette at 24 bits. The positive height marks the rows as bottom-up. The caller frees the block.
HGLOBAL Source() {
  const auto& p = Picture();
  HGLOBAL block = GlobalAlloc(GHND, 40 + p.size());
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
  *h = {40, kSize, kSize, 1, 24, BI_RGB, DWORD(p.size()), 0, 0, 0, 0};
  std::memcpy(reinterpret_cast<uint8_t*>(h) + 40, p.data(), p.size());
  GlobalUnlock(block);
  return block;
}

void BM_NeuQuant512x512Samplefac10(benchmark::State& state) {
  HGLOBAL source = Source();
  HGLOBAL out = nullptr;
  for (auto _ : state) {
    // Each result is freed only when the next pass begins, so the last one is left for measuring
    // the error after the loop.
    if (out) GlobalFree(out);
    out = QuantizeDib24To8(source, 256, 8, 10);
    benchmark::DoNotOptimize(out);
  }
  const auto& p = Picture();
  const auto* q = static_cast<const uint8_t*>(GlobalLock(out));
  double error = 0;
  for (size_t i = 0; i < size_t(kSize) * kSize; ++i) {
    // The indices start at 40 + 256 * 4 = 1064, after the header and the palette of 4-byte
    // entries. Index 10 finds its colour at 40 + 40 = 80. Rows of 512 bytes need no padding, so i
    // counts pixels straight through, and both sides are in BGR order.
    const uint8_t* e = q + 40 + 4 * q[1064 + i];
    for (int c = 0; c < 3; ++c) error += double(e[c] - p[3 * i + c]) * (e[c] - p[3 * i + c]);
  }
  GlobalUnlock(out);
  // The mean is over 786,432 samples, three for each pixel, the same divisor as for libimagequant.
  state.counters["mse"] = error / (3.0 * kSize * kSize);
  GlobalFree(out);
  GlobalFree(source);
}
BENCHMARK(BM_NeuQuant512x512Samplefac10)->Unit(benchmark::kMillisecond);

void BM_LibImageQuant512x512Speed10(benchmark::State& state) {
  const auto& p = Picture();
  std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
  for (size_t i = 0; i < size_t(kSize) * kSize; ++i) {
    // libimagequant takes RGBA, so blue and red change places and every pixel is made opaque. The
    // rows stay in their stored order, which does not affect an error summed pixel by pixel.
    rgba[4 * i] = p[3 * i + 2], rgba[4 * i + 1] = p[3 * i + 1], rgba[4 * i + 2] = p[3 * i], rgba[4 * i + 3] = 255;
  }
  std::vector<uint8_t> indices(size_t(kSize) * kSize);
  const liq_palette* palette = nullptr;
  liq_attr* attr = liq_attr_create();
  liq_set_speed(attr, 10);
  liq_set_max_colors(attr, 256);
  liq_result* result = nullptr;
  for (auto _ : state) {
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), kSize, kSize, 0);
    // The palette belongs to the result, so the last result has to outlive the loop and is
    // destroyed only after the error is summed.
    if (result) liq_result_destroy(result);
    result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
      state.SkipWithError("libimagequant failed");
      liq_image_destroy(image);
      break;
    }
    liq_write_remapped_image(result, image, indices.data(), indices.size());
    // The palette is fetched after remapping because remapping may still adjust its colours.
    palette = liq_get_palette(result);
    liq_image_destroy(image);
    benchmark::DoNotOptimize(indices.data());
  }
  double error = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    const liq_color& c = palette->entries[indices[i]];
    double d[3] = {double(c.r) - rgba[4 * i], double(c.g) - rgba[4 * i + 1], double(c.b) - rgba[4 * i + 2]};
    error += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  }
  state.counters["mse"] = error / (3.0 * kSize * kSize);
  if (result) liq_result_destroy(result);
  liq_attr_destroy(attr);
}
BENCHMARK(BM_LibImageQuant512x512Speed10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // false asks for NeuQuant's time over libimagequant's, so below 1 means NeuQuant is faster. The
  // "mse" counters set above are printed along with it.
  return peer_ratio::Main(argc, argv, "BM_NeuQuant512x512Samplefac10", "BM_LibImageQuant512x512Speed10", false, "<= 2x");
}

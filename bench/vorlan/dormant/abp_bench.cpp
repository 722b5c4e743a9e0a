// Loading an animated bitmap pack of 200 frames of 320 x 240 at 24 bits
// (46 MB) against reading the same file with read() into memory, in the
// same run. Load_AllFrames raises the frame budget so that every frame is
// read at load (the like-for-like comparison); Load_DefaultBudget is the
// pack as shipped, which stops reading at the 32,000,000-byte budget.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "vorlan/dormant/animation/animated_bmp.h"

namespace {

constexpr int kW = 320, kH = 240, kFrames = 200;

const std::string& Pack() {
  static std::string path = [] {
    std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/abp-bench.abp";
    std::vector<std::unique_ptr<TDib>> dibs;
    std::vector<TDib*> frames;
    std::vector<TAnimatedBmpNodeInfo> infos(kFrames);
    for (int f = 0; f < kFrames; ++f) {
      auto d = std::make_unique<TDib>(kW, kH, 0);
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW * 3; ++x) d->GetBits()[y * d->RowBytes() + x] = uint8_t(x + y + f);
      frames.push_back(d.get());
      dibs.push_back(std::move(d));
      infos[size_t(f)].name = "frame " + std::to_string(f);
    }
    TAnimatedBmpHeader header;
    header.width = kW;
    header.height = kH;
    if (!WriteAnimatedBmpPack(p.c_str(), header, infos, frames, false)) std::abort();
    return p;
  }();
  return path;
}

// The peer: read() of the whole file into memory. Into a fresh buffer
// each time, as a loader must (its frames are new memory), and into one
// buffer reused, which leaves only the kernel's copy.
void ReadFile(benchmark::State& state, bool fresh) {
  const std::string& path = Pack();
  std::vector<char> reused;
  size_t total = 0;
  for (auto _ : state) {
    int fd = open(path.c_str(), O_RDONLY);
    const size_t size = size_t(lseek(fd, 0, SEEK_END));
    lseek(fd, 0, SEEK_SET);
    std::unique_ptr<char[]> own;
    char* buffer;
    if (fresh) {
      own.reset(new char[size]);
      buffer = own.get();
    } else {
      reused.resize(size);
      buffer = reused.data();
    }
    size_t done = 0;
    while (done < size) {
      ssize_t n = read(fd, buffer + done, size - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    close(fd);
    total = done;
    benchmark::DoNotOptimize(buffer);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(total));
}
void Read_WholeFileFresh(benchmark::State& state) { ReadFile(state, true); }
void Read_WholeFileReused(benchmark::State& state) { ReadFile(state, false); }
BENCHMARK(Read_WholeFileFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(Read_WholeFileReused)->Unit(benchmark::kMillisecond);

void Load(benchmark::State& state, uint32_t budget) {
  const std::string& path = Pack();
  TABPCacheInterface::SetBudgetForTests(budget);
  long bytes = 0;
  for (auto _ : state) {
    TAnimatedBmpList list(nullptr, path.c_str(), TPoint(), false);
    if (list.GetCount() != kFrames || !list.GetNode(kFrames - 1)) std::abort();
    bytes = list.file ? list.file->Length() : 0;
    benchmark::DoNotOptimize(list.GetNode(0)->bitmap);
  }
  TABPCacheInterface::SetBudgetForTests(0);
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
void Load_AllFrames(benchmark::State& state) { Load(state, 100000000); }
void Load_DefaultBudget(benchmark::State& state) { Load(state, 0); }
BENCHMARK(Load_AllFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_DefaultBudget)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of the kernel calls that other layers run in loops: collation
// (sorted lists), the UTF-8 boundary, profile reads, find.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"

namespace {

// Times kernel calls in Google Benchmark loops, with input prepared before each loop starts. The
// string cases use single-byte Windows-1252 text whose umlauts, sharp s and hyphens give the
// collation real work. The file cases share one scratch folder, made on first use, and work on
// different names in it, so they can run in any order or alone. Results go through DoNotOptimize
// or end in a handle that is closed again, so the calls stay in the loop.
std::vector<std::string> Words(size_t count) {
  // "Stra\xDF" "e" is split because a hex escape takes every hex digit that follows, so \xDFe
  // would be read as one oversized escape.
  static const char* const kStems[] = {"M\xFCller", "Mueller", "co-op", "coop", "Stra\xDF" "e", "Strasse",
                                       "\xC4rger", "Zeta", "alpha", "Alpha", "\xE9t\xE9", "12 Punkte"};
  std::vector<std::string> words;
  // 7919 shares no factor with 1000, so the suffixes repeat after 1000 words and stem plus suffix
  // after 3000. Word 1 is "Mueller919", word 2 "co-op838". The 10000 run therefore holds
  // duplicates, the 1000 run none.
  for (size_t i = 0; i < count; ++i) words.push_back(std::string(kStems[i % 12]) + std::to_string(i * 7919 % 1000));
  return words;
}

void BM_SortWithLstrcmpi(benchmark::State& state) {
  const std::vector<std::string> words = Words(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // Sorting works in place, so each pass needs a fresh unsorted copy; the copying is part of the
    // measured time.
    std::vector<std::string> copy = words;
    std::sort(copy.begin(), copy.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; });
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortWithLstrcmpi)->Arg(1000)->Arg(10000);

void BM_CompareStringA(benchmark::State& state) {
  const char* a = "Kirchensteuer Stra\xDF" "e M\xFCller";
  const char* b = "Kirchensteuer Strasse Mueller";
  for (auto _ : state) benchmark::DoNotOptimize(CompareStringA(LOCALE_USER_DEFAULT, 0, a, -1, b, -1));
}
BENCHMARK(BM_CompareStringA);

void BM_Utf8RoundTrip(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "J\xE4hrlich \x80 ";
  for (auto _ : state) benchmark::DoNotOptimize(AnsiFromUtf8(Utf8FromAnsi(text)));
  // Counts the 11,000 ANSI bytes once per pass, though they are converted in both directions.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Utf8RoundTrip);

std::string ScratchFolder() {
  static std::string folder = [] {
    const char* tmp = getenv("TMPDIR");
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string. An empty
    // TMPDIR counts as unset.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kernel-bench-XXXXXX";
    return std::string(mkdtemp(pattern.data()));
  }();
  return folder;
}

void BM_GetPrivateProfileString(benchmark::State& state) {
  const std::string file = ScratchFolder() + "/bench.ini";
  for (int s = 0; s < 10; ++s) {
    for (int k = 0; k < 20; ++k) {
      WritePrivateProfileStringA(("Section" + std::to_string(s)).c_str(), ("Key" + std::to_string(k)).c_str(),
                                 "some value", file.c_str());
    }
  }
  char buffer[64];
  for (auto _ : state) {
    // Section9/Key19 is the last of the 200 entries written above.
    benchmark::DoNotOptimize(GetPrivateProfileStringA("Section9", "Key19", "", buffer, sizeof buffer, file.c_str()));
  }
}
BENCHMARK(BM_GetPrivateProfileString);

void BM_FindFirstFile(benchmark::State& state) {
  const std::string folder = ScratchFolder() + "/find";
  CreateDirectoryA(folder.c_str(), nullptr);
  for (int i = 0; i < state.range(0); ++i) {
    HANDLE file = CreateFileA((folder + "/file" + std::to_string(i) + ".dbd").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  for (auto _ : state) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder + "/*.dbd").c_str(), &data);
    // Starts at 1 because FindFirstFileA has already delivered the first match.
    int count = 1;
    while (FindNextFileA(search, &data)) ++count;
    FindClose(search);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindFirstFile)->Arg(1000);

void BM_OpenCloseWithShareMode(benchmark::State& state) {
  const std::string file = ScratchFolder() + "/share.bin";
  for (auto _ : state) {
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0,
                                nullptr);
    // The handle shares reading but not writing, so under Win32 rules it must be closed before the
    // next pass can open the file for writing again.
    CloseHandle(handle);
  }
}
BENCHMARK(BM_OpenCloseWithShareMode);

}  // namespace

BENCHMARK_MAIN();

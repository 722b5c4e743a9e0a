// Replays a fuzz corpus through a fuzz target's entry point: every file of
// the folders (or the files) named on the command line, in name order. A
// crash or sanitizer report fails the test; so does an empty corpus.
// Like the test main, it gives the process a private XDG_CONFIG_HOME and
// TMPDIR.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const char* tmp = getenv("TMPDIR");
  std::string scratch = std::string((tmp && *tmp) ? tmp : "/tmp") + "/vorlan-fuzz-XXXXXX";
  if (!mkdtemp(scratch.data())) {
    perror("mkdtemp");
    return 2;
  }
  fs::create_directories(scratch + "/config");
  fs::create_directories(scratch + "/tmp");
  setenv("XDG_CONFIG_HOME", (scratch + "/config").c_str(), 1);
  setenv("TMPDIR", (scratch + "/tmp").c_str(), 1);
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::error_code error;
    if (fs::is_directory(argv[i], error)) {
      for (const auto& entry : fs::recursive_directory_iterator(argv[i], error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(argv[i]);
    }
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  printf("replayed %zu inputs\n", files.size());
  if (files.empty()) {
    fprintf(stderr, "no corpus files\n");
    return 1;
  }
  return 0;
}

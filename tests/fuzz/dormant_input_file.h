// A scratch file that holds the current fuzz input, for readers that work
// on files rather than memory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

inline const std::string& FuzzInputFile(const uint8_t* data, size_t size) {
  static std::string path = [] {
    const char* tmp = getenv("TMPDIR");
    std::string name = std::string((tmp && *tmp) ? tmp : "/tmp") + "/dormant-fuzz-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
  }();
  FILE* f = fopen(path.c_str(), "wb");
  if (f != nullptr) {
    if (size > 0) fwrite(data, 1, size, f);
    fclose(f);
  }
  return path;
}

// The import exchange file as the tests read it back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kelmora_test {

// The import exchange file, read back.
struct Exchange {
  int32_t records = 0, link = 0, largest = 0, flags = 0;
  int mysql = 0, categories = 0, importType = 0;
  std::string source, table, ident;
  std::vector<std::string> names;
  std::vector<int> types, precisions;
  std::vector<std::vector<std::string>> rows;
};

// A whole file's bytes, read as little-endian numbers and length-prefixed
// texts from the front.
struct FileBytes {
  // Binary mode keeps the bytes as they are on disk. A text-mode read could turn CR LF into LF and
  // shift each position after it.
  explicit FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    b = s.str();
  }
  // Builds the number from its highest byte down: 2C 01 gives 0x012C, which is 300. Two bytes are
  // sign-extended, so FF FF reads as -1. Reading past the end throws from at().
  int32_t Num(int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b.at(p + static_cast<size_t>(i)));
    p += static_cast<size_t>(bytes);
    return bytes == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
  }
  // A text cut off by the end of the file comes back short, but p still moves by the full length,
  // so the closing check on p fails.
  std::string Text() {
    const size_t n = static_cast<size_t>(Num(4));
    std::string t = b.substr(p, n);
    p += n;
    return t;
  }
  std::string b;
  size_t p = 0;
};

inline Exchange ReadExchange(const std::string& path) {
  FileBytes f(path);
  const std::string& b = f.b;
  size_t& p = f.p;
  auto num = [&](int bytes) { return f.Num(bytes); };
  auto text = [&] { return f.Text(); };
  Exchange e;
  e.records = num(4);
  e.link = num(4);
  e.largest = num(4);
  e.flags = num(4);
  e.mysql = num(2);
  e.source = text();
  e.table = text();
  e.ident = text();
  // The count is needed before the loops, as neither columns nor row texts carry an end mark.
  const int columns = num(2);
  e.categories = num(2);
  e.importType = num(2);
  for (int i = 0; i < columns; ++i) {
    e.names.push_back(text());
    e.types.push_back(num(2));
    e.precisions.push_back(num(2));
  }
  for (int r = 0; r < e.records; ++r) {
    std::vector<std::string> row;
    // With import type 3 each row holds one text more than there are columns.
    for (int i = 0; i < columns + (e.importType == 3 ? 1 : 0); ++i) row.push_back(text());
    e.rows.push_back(row);
  }
  EXPECT_EQ(p, b.size());
  return e;
}

}  // namespace kelmora_test

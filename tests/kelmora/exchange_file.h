// Export exchange files for the exchange library's tests: the column list,
// then per record the exchange value and the display text of each column.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelmora_test {

struct Column {
  std::string name, caption;
  int type, width;
};

inline void PutInt(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
inline void PutString(std::string& out, const std::string& s) {
  PutInt(out, static_cast<uint32_t>(s.size()), 4);
  out += s;
}

// Rows hold (exchange value, display text) per column.
inline std::string ExchangeFile(const std::vector<Column>& columns,
                                const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
  std::string out;
  PutInt(out, static_cast<uint32_t>(rows.size()), 4);
  PutInt(out, static_cast<uint32_t>(columns.size()), 2);
  for (const Column& c : columns) {
    PutString(out, c.name);
    PutString(out, c.caption);
    PutInt(out, static_cast<uint32_t>(c.type), 2);
    PutInt(out, static_cast<uint32_t>(c.width), 4);
  }
  for (const auto& row : rows)
    for (const auto& value : row) {
      PutString(out, value.first);
      PutString(out, value.second);
    }
  return out;
}

}  // namespace kelmora_test

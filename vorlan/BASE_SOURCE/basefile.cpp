// CopyBaseFile: a copy through the virtual transfers of any two files.
#include <algorithm>
#include <vector>

#include "vorlan/BASE_SOURCE/fileex.h"

// Copies source to target through one buffer of at most 100000 bytes; with full reads, 250000
// bytes travel as 100000, 100000 and 50000.
int32_t CopyBaseFile(TBaseFile& source, TBaseFile& target) {
  const int32_t length = source.Length();
  if (length <= 0) return length < 0 ? -1 : 0;
  int32_t chunk = std::min<int32_t>(length, 100000);
  std::vector<char> buffer(static_cast<size_t>(chunk));
  int32_t remaining = length;
  while (remaining > 0) {
    const int32_t got = source.Read(buffer.data(), chunk);
    target.Write(buffer.data(), got);
    remaining -= got;
    // Keeps the last request within the length taken at the start.
    chunk = std::min(chunk, remaining);
  }
  return length;
}

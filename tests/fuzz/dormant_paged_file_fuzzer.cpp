// Opens arbitrary bytes as a paged record file with the record size its
// header names, reads every record, allocates, deletes and closes: a
// damaged header or free chain fails cleanly and no record goes out twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "tests/fuzz/dormant_input_file.h"
#include "vorlan/dormant/numbers/paged_record_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > (1 << 16)) return 0;
  const int16_t recordSize = static_cast<int16_t>(data[1] | (data[2] << 8));
  const int32_t limit = (data[0] & 3) * 200;
  PagedRecordFile file(recordSize, limit, static_cast<int16_t>(data[0] >> 4), data[0] & 4);
  if (!file.Open(FuzzInputFile(data + 1, size - 1).c_str(), 0)) return 0;
  for (int32_t r = 1; r <= 64; ++r) {
    void* p = file.GetRecord(r);
    if (p == nullptr) break;
    file.ReleaseRecord(p, static_cast<uint8_t>(r & 1));
  }
  std::set<int32_t> out;
  for (int i = 0; i < 32; ++i) {
    int32_t n = 0;
    void* p = file.NewRecord(&n);
    if (p == nullptr) break;
    if (!out.insert(n).second) abort();  // a record handed out twice
    if (i % 3 == 2) {
      file.DeleteRecord(p);
      out.erase(n);
    } else {
      file.ReleaseRecord(p, 1);
    }
  }
  file.Close();
  return 0;
}

// Reads list and sort definition streams from arbitrary bytes: each read
// answers or fails with the file's exception, never reads past the data
// or allocates from an unchecked length or count. What was read writes
// back.
#include <cstddef>
#include <cstdint>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/settings/list_sort_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  TMemFile file(size == 0 ? 1 : static_cast<int32_t>(size));
  if (size > 0) file.Write(data, static_cast<int32_t>(size));
  file.SeekToBegin();
  TListAndSortDisplayFieldInfoMananger manager;
  try {
    manager.Read(file);
  } catch (const TReadWriteException&) {
  } catch (const TMemFileReadWriteException&) {
  }
  TMemFile out(1024);
  manager.Write(out);
  return 0;
}

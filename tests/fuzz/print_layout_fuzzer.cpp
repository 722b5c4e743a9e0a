// Reads print layout records from arbitrary bytes: a single layout, or the
// counted layouts of a database body. Each read succeeds or fails with the
// file's exception, never reads past the data or allocates from an
// unchecked length or count.
#include <cstddef>
#include <cstdint>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/print/print_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  TMemFile file(static_cast<int32_t>(size));
  if (size > 1) file.Write(data + 1, static_cast<int32_t>(size - 1));
  file.SeekToBegin();
  try {
    if (data[0] & 1) {
      TPrintLayoutList list;
      list.ReadLayouts(file);
    } else {
      TPrintData layout;
      layout.Read(file);
      TMemFile out(1024);
      layout.Write(out);
    }
  } catch (const TReadWriteException&) {
  } catch (const TMemFileReadWriteException&) {
  }
  return 0;
}

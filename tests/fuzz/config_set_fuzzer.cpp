// Reads settings-set streams of the six kinds from arbitrary bytes (the
// first byte picks the kind): each read answers or fails with the file's
// exception, never reads past the data or allocates from an unchecked
// length, count or definition size. What was read writes back.
#include <cstddef>
#include <cstdint>

#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/settings/config_entries.h"
#include "vorlan/settings/config_sets.h"

namespace {

template <class T>
void ReadSet(TMemFile& file) {
  TBaseConfigClassContainer<T> set;
  try {
    set.Read(file);
  } catch (const TReadWriteException&) {
  } catch (const TMemFileReadWriteException&) {
  }
  TMemFile out(1024);
  set.Write(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  TMemFile file(static_cast<int32_t>(size));
  if (size > 1) file.Write(data + 1, static_cast<int32_t>(size - 1));
  file.SeekToBegin();
  switch (data[0] % 6) {
    case 0: ReadSet<TClipBoardData>(file); break;
    case 1: ReadSet<TDBFieldConfigData>(file); break;
    case 2: ReadSet<TFileExpData>(file); break;
    case 3: ReadSet<TEmailData>(file); break;
    case 4: ReadSet<TReplaceData>(file); break;
    case 5: ReadSet<TCalcData>(file); break;
  }
  return 0;
}

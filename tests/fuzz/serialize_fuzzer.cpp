// Reads the stored forms of texts, fonts and bitmaps from arbitrary bytes:
// each read either succeeds or fails with the file's exception, never reads
// past the data or allocates from an unchecked length.
#include <cstddef>
#include <cstdint>

#include "platform/kernel/kernel.h"
#include "platform/owl/owl.h"
#include "vorlan/BASE_SOURCE/memfile.h"
#include "vorlan/BASE_SOURCE/serialize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  TMemFile file(static_cast<int32_t>(size));
  file.Write(data, static_cast<int32_t>(size));
  file.SeekToBegin();
  const uint8_t selector = data[0];
  try {
    for (int step = 0; step < 64; ++step) {
      std::string text;
      switch ((selector >> (step % 4 * 2)) & 3) {
        case 0: BaseFileReadString(text, file); break;
        case 1: BaseFileReadShortString(text, file); break;
        case 2: {
          TChooseFontData font{};
          BaseFileReadFont(font, file);
          break;
        }
        case 3: {
          HGLOBAL dib = BaseFileReadDib(file);
          if (dib) GlobalFree(dib);
          break;
        }
      }
    }
  } catch (const TReadWriteException&) {
  } catch (const TMemFileReadWriteException&) {
  }
  return 0;
}

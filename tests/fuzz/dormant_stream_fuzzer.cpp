// Reads the stream helpers' values, short strings, bitmap bodies and
// blocks from arbitrary bytes in an order the first byte picks: nothing is
// read past the data or allocated from an unchecked length.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/dormant_input_file.h"
#include "vorlan/dormant/animation/stream_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  TFile file(FuzzInputFile(data, size).c_str(), TFile::ReadOnly);
  if (!file.IsOpen()) return 0;
  file.Seek(1);
  const uint8_t selector = data[0];
  for (int step = 0; step < 32 && file.Position() < file.Length(); ++step) {
    switch ((selector >> (step % 3 * 2)) & 7) {
      case 0: {
        std::string text;
        FileReadShortString(text, file);
        break;
      }
      case 1: {
        TChooseFontDialog::TData font{};
        FileReadFont(font, file);
        POINT p{};
        FileReadPoint(p, file);
        break;
      }
      case 2: {
        HGLOBAL dib = FileReadDib(file);
        GlobalFree(dib);
        break;
      }
      case 3:
      case 4: {
        int32_t length = 0;
        HGLOBAL dib = FileReadDibBlock(file, length, (selector & 0x80) != 0);
        GlobalFree(dib);
        break;
      }
      default: {
        int32_t value = 0;
        FileReadInt(&value, file);
        SIZE s{};
        FileReadSize(s, file);
        break;
      }
    }
  }
  return 0;
}

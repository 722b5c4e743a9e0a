// Printer escapes: Escape with QUERYESCSUPPORT and GETPRINTINGOFFSET.
#pragma once

#include "platform/gdi/gdi.h"

#ifndef QUERYESCSUPPORT
#define QUERYESCSUPPORT 8
#endif
#ifndef GETPRINTINGOFFSET
#define GETPRINTINGOFFSET 13
#endif

// QUERYESCSUPPORT: input an int escape number; 1 when that escape is
// answered here, else 0. GETPRINTINGOFFSET: output a POINT, the printable
// area's offset from the paper's corner in device pixels; 1 on a printer
// DC, 0 (output untouched) on any other. Other escapes: 0.
inline int Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output) {
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (!input || inputSize < static_cast<int>(sizeof(int))) return 0;
      int asked = 0;
      for (size_t i = 0; i < sizeof asked; ++i)
        reinterpret_cast<unsigned char*>(&asked)[i] = static_cast<unsigned char>(input[i]);
      return asked == QUERYESCSUPPORT || asked == GETPRINTINGOFFSET ? 1 : 0;
    }
    case GETPRINTINGOFFSET: {
      if (!dc || !output || GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) return 0;
      auto* point = static_cast<POINT*>(output);
      point->x = GetDeviceCaps(dc, PHYSICALOFFSETX);
      point->y = GetDeviceCaps(dc, PHYSICALOFFSETY);
      return 1;
    }
    default:
      return 0;
  }
}

// The entry points of the outside Photo CD library "pcdlib32.dll" as the
// loader calls them. Every call returns a 16-bit status, 0 for success.
// Image and palette handles are the library's own values.
#pragma once

#include <cstdint>

#include "platform/kernel/win_types.h"

typedef intptr_t TPcdImage;
typedef intptr_t TPcdPalette;

extern "C" {
typedef int16_t (*TPCDcreatePalette)(const uint8_t* colours, int32_t a1, int32_t a2, int32_t a3,
                                     int32_t a4, int32_t a5, int32_t a6, int32_t a7, int32_t a8,
                                     int32_t a9, int32_t a10, TPcdPalette* palette);
typedef int16_t (*TPCDfreeBitmap)(HBITMAP bitmap);
typedef int16_t (*TPCDfreePalette)(TPcdPalette palette);
typedef int16_t (*TPCDclose)(TPcdImage image);
typedef int16_t (*TPCDopen)(const char* fileName, TPcdImage* image);
typedef int16_t (*TPCDgetRotation)(TPcdImage image, int32_t* rotation);
typedef int16_t (*TPCDsetTransform)(TPcdImage image, int32_t rotation);
typedef int16_t (*TPCDsetResolution)(TPcdImage image, int32_t resolution);
typedef int16_t (*TPCDsetFormat)(TPcdImage image, int32_t format);
typedef int16_t (*TPCDsetPalette)(TPcdImage image, TPcdPalette palette);
typedef int16_t (*TPCDloadImage)(TPcdImage image, int32_t reserved, HBITMAP* bitmap);
typedef int16_t (*TPCDgetCount)(TPcdImage image, uint32_t* resolutionMask, uint16_t* second);
}

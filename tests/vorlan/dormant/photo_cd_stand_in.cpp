// A stand-in for the outside Photo CD library, with scripted answers: the
// resolutions an image offers, its rotation, a status per entry point, and
// a log of every call. Built as libpcdlib32.so; a second build leaves out
// PCDsetPalette.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "vorlan/dormant/system/photo_cd_library.h"

// The C linkage keeps every name unmangled, so GetProcAddress finds it by its plain spelling; the
// visibility attribute exports it even from a build that hides symbols by default.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Bit n stands for resolution n: 0x3F offers 0 to 5, 0b000101 offers 0 and 2.
uint32_t g_mask = 0x3F;
int32_t g_rotation = 0;
// An entry point without a record here answers 0, which the loader takes as success.
std::map<std::string, int16_t> g_status;
std::string g_log;
// Palettes, images and bitmaps draw from this one counter, so no two handles agree between two
// setups. It starts at 256, the number the tests expect for the first palette.
intptr_t g_next = 0x100;

// The line is written before the status is looked up, so a call scripted to fail still shows in
// the log.
int16_t Call(const char* name, const std::string& arguments) {
  g_log += name;
  if (!arguments.empty()) g_log += " " + arguments;
  g_log += "\n";
  auto it = g_status.find(name);
  return it == g_status.end() ? 0 : it->second;
}

std::string Number(intptr_t value) { return std::to_string(value); }

}  // namespace

// --- The script ---

EXPORT void StandInSetup(uint32_t resolutionMask, int32_t rotation) {
  g_mask = resolutionMask;
  g_rotation = rotation;
  g_status.clear();
  g_log.clear();
  // Handles given out before a setup can come up again after it, for a different object.
  g_next = 0x100;
}

EXPORT void StandInFail(const char* entry, int16_t status) { g_status[entry] = status; }

// The pointer leads into g_log itself, so the text has to be copied before the next call changes
// it.
EXPORT const char* StandInLog() { return g_log.c_str(); }

// --- The library ---

EXPORT int16_t PCDcreatePalette(const uint8_t* colours, int32_t a1, int32_t a2, int32_t a3, int32_t a4,
                                int32_t a5, int32_t a6, int32_t a7, int32_t a8, int32_t a9, int32_t a10,
                                TPcdPalette* palette) {
  std::string arguments = colours ? "table" : "none";
  // Three bytes stand for the table in the log. Reading index 47 means that a caller's table must
  // hold at least 48 bytes.
  if (colours) arguments += "(" + Number(colours[0]) + "," + Number(colours[1]) + ",...," + Number(colours[47]) + ")";
  for (int32_t a : {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10}) arguments += " " + Number(a);
  *palette = g_next++;
  return Call("PCDcreatePalette", arguments + " -> " + Number(*palette));
}

EXPORT int16_t PCDfreeBitmap(HBITMAP bitmap) {
  return Call("PCDfreeBitmap", Number(reinterpret_cast<intptr_t>(bitmap)));
}

EXPORT int16_t PCDfreePalette(TPcdPalette palette) { return Call("PCDfreePalette", Number(palette)); }

EXPORT int16_t PCDclose(TPcdImage image) { return Call("PCDclose", Number(image)); }

EXPORT int16_t PCDopen(const char* fileName, TPcdImage* image) {
  const int16_t status = Call("PCDopen", fileName);
  // A scripted failure leaves the caller's variable untouched and uses up no handle number.
  if (status == 0) *image = g_next++;
  return status;
}

EXPORT int16_t PCDgetRotation(TPcdImage image, int32_t* rotation) {
  *rotation = g_rotation;
  return Call("PCDgetRotation", Number(image));
}

EXPORT int16_t PCDsetTransform(TPcdImage image, int32_t rotation) {
  return Call("PCDsetTransform", Number(image) + " " + Number(rotation));
}

EXPORT int16_t PCDsetResolution(TPcdImage image, int32_t resolution) {
  return Call("PCDsetResolution", Number(image) + " " + Number(resolution));
}

EXPORT int16_t PCDsetFormat(TPcdImage image, int32_t format) {
  return Call("PCDsetFormat", Number(image) + " " + Number(format));
}

#ifndef STAND_IN_WITHOUT_SET_PALETTE
EXPORT int16_t PCDsetPalette(TPcdImage image, TPcdPalette palette) {
  return Call("PCDsetPalette", Number(image) + " " + Number(palette));
}
#endif

EXPORT int16_t PCDloadImage(TPcdImage image, int32_t reserved, HBITMAP* bitmap) {
  const int16_t status = Call("PCDloadImage", Number(image) + " " + Number(reserved));
  // This is a bare number with no bitmap behind it: good for comparing, not for drawing.
  if (status == 0) *bitmap = reinterpret_cast<HBITMAP>(g_next++);
  return status;
}

EXPORT int16_t PCDgetCount(TPcdImage image, uint32_t* resolutionMask, uint16_t* second) {
  *resolutionMask = g_mask;
  *second = 0;
  // The mask is delivered even with a failing status, so a caller has to check the status to
  // notice the failure.
  return Call("PCDgetCount", Number(image));
}

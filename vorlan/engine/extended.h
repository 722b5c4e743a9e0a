// The 80-bit extended real of the stored forms (the x87 layout), encoded and
// decoded explicitly so that nothing depends on the size of long double.
#pragma once

#include <cstdint>

namespace dbengine {

// Ten bytes, little-endian: 64-bit significand with explicit integer bit,
// then 15-bit biased exponent and the sign bit.
constexpr int kExtendedSize = 10;

// Writes value into out[0..9]. Infinities and NaNs keep their class; values
// below the smallest normal extended become denormals or zero. Never fails.
void EncodeExtended(long double value, uint8_t out[kExtendedSize]);

// Reads ten bytes in the layout above. Values that long double cannot hold
// become infinities or zeros; an unnormal (integer bit clear with a non-zero
// exponent) is read as its mathematical value. Never fails.
long double DecodeExtended(const uint8_t in[kExtendedSize]);

}  // namespace dbengine

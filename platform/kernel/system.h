// System information and small arithmetic helpers.
#pragma once

#include "platform/kernel/win_types.h"

// number * numerator / denominator with a 64-bit intermediate, rounded to
// the nearest integer (halves away from zero). -1 when the denominator is 0
// or the result does not fit in an int.
int MulDiv(int number, int numerator, int denominator);

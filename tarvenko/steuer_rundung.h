// Rounding functions of the wage-tax computation.
//
// The tax rules round by writing a number with a fixed count of decimals and
// reading it back. These functions give exactly that result from the exact
// binary value of their argument, without text, the C library's printf or
// the process locale. All are pure and thread-safe.
#pragma once

// Returns x rounded to n decimals (0 <= n), as if x were written in
// fixed-point notation with n decimals and read back: an exact half (of the
// exact binary value) rounds away from zero. NaN and infinities come back
// unchanged; a negative n counts as 0.
double RoundDecimals(double x, int n);

// Returns RoundDecimals(x, 0): the nearest whole number, halves away from zero.
double RoundToInteger(double x);

// Returns the largest whole number not above x.
double RoundDown(double x);

// Returns x cut after the third decimal toward zero, as if x were written
// with 30 decimals (rounded there), cut after the third decimal and read
// back. (For a double the rounding at the 30th decimal never changes the
// first three, so this is the exact value cut toward zero.)
double TruncateTo3Decimals(double x);

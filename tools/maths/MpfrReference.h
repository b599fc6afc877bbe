#pragma once

// The correctly rounded float results that the maths tools and tests compare with, from MPFR
// (Debian's libmpfr-dev): 24-bit precision with float's exponent range, so that subnormal results
// round as floats do.

namespace tarngloam::maths
{
enum class MpfrFunction
{
    sin,
    tan,
    tanh,
    exp
};

// Call once in each thread before the others (MPFR's exponent range is per thread).
void useFloatExponentRange();

float mpfrCorrect (MpfrFunction function, float x);
float mpfrCorrectPow (float base, float exponent);

// |approximation - exact| / |exact|, the exact value to 160 bits (0 where it is zero, infinite or
// NaN): for testing the error bounds the functions' rounding tests rely on.
double relativeError (MpfrFunction function, float x, double approximation);
double relativeErrorOfPow (float base, float exponent, double approximation);
} // namespace tarngloam::maths

#pragma once

// Float sin, tan, tanh, exp and pow that return the correctly rounded result: the float nearest to
// the exact value (ties to even), on every platform and CPU, so that the sound does not depend on
// whichever maths library a build meets.
//
// Each is evaluated in double with a bound on its relative error; when the double result lies
// so close to a point halfway between two floats that the bound cannot tell which way it rounds,
// the result comes from a table of those arguments with their correct results, found with MPFR
// over every argument (tools/maths). sin, tan, tanh and exp are proven over every float; pow over
// the families the plug-in forms (the bases 5, 0.5, 4, 0.35, 0.78, 0.42105263, 0.125 and 10 with
// every exponent, and every base with the exponent 0.6). See DEVELOPERS.md, "Correctly rounded maths".
//
// Flush to zero: with the audio thread's flush-to-zero and denormals-are-zero on, a subnormal
// argument acts as a zero of its sign and a subnormal result becomes a zero of its sign; with them
// off, subnormals are ordinary values and the results are correctly rounded there too.

namespace tarngloam::correctlyRounded
{
float sin (float x);
float tan (float x);
float tanh (float x);
float exp (float x);
// Outside the proven families, pow is within 2^-48 relative of the exact value before rounding,
// so at most one float from the correct one and only for arguments near a halfway point.
float pow (float base, float exponent);

// The double evaluation alone: the float nearest to it, whether the error bound proves that float
// correct, and the double itself (the value, for special cases). Where it is not proven, the
// functions above look the argument up in the table of hard cases; the tools that build and check
// that table, and the tests of the error bounds, call these.
struct FastResult
{
    float value;
    bool proven;
    double approximation;
};
FastResult fastSin (float x);
FastResult fastTan (float x);
FastResult fastTanh (float x);
FastResult fastExp (float x);
FastResult fastPow (float base, float exponent);
} // namespace tarngloam::correctlyRounded

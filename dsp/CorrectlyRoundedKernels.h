#pragma once

// The double-precision evaluations of the scalar functions (CorrectlyRounded.cpp) and of their
// lane versions (CorrectlyRoundedLanes.h), as templates over the number type (a double, or a vector
// of doubles), so that a piece both use performs the same operations in the same order. Only +, -,
// *, / and comparisons: nothing from a maths library. Each Horner scheme starts from its top
// coefficient times the variable, which also works for vector types that a scalar does not
// convert to.

#include "dsp/CorrectlyRoundedConstants.h"
#include "dsp/SimdLanes.h"

#include <cstddef>
#include <cstdint>

// Every evaluation here is always inlined, also into the lanes' AVX2 function, which is compiled
// for another target: no vector of doubles is passed between functions of different targets.
namespace tarngloam::correctlyRounded::kernels
{
namespace k = constants;

// Adding and subtracting 1.5 * 2^52 rounds a double below 2^51 in magnitude to an integer, ties to
// even, in the default rounding mode (the library's roundeven would not link everywhere).
inline constexpr double integerShift = 0x1.8p52;

// Bounds on the relative error of each double evaluation, with margin (DEVELOPERS.md derives them).
// A result is taken only when both ends of the interval it bounds round to the same float.
inline constexpr double sinBound = 0x1p-48;
inline constexpr double tanBound = 0x1p-47;
inline constexpr double tanhBound = 0x1p-45;
inline constexpr double expBound = 0x1p-48;
inline constexpr double powBound = 0x1p-47;
// The lanes' cheaper evaluations (CorrectlyRoundedLanes.h); their few unsettled results go to the
// scalar functions.
inline constexpr double laneSinBound = 0x1p-39;
inline constexpr double laneTanhBound = 0x1p-38;

template <typename D>
TARNGLOAM_ALWAYS_INLINE D nearestInteger (const D& v)
{
    return (v + integerShift) - integerShift;
}

// c[0] + c[1] x + ... + c[N-1] x^(N-1) by Horner's scheme, from the top coefficient times x.
template <typename D, std::size_t N>
TARNGLOAM_ALWAYS_INLINE D horner (const D& x, const double (&c)[N])
{
    static_assert (N >= 2);
    D p = x * c[N - 1] + c[N - 2];
    for (std::size_t i = N - 2; i-- > 0;)
        p = p * x + c[i];
    return p;
}

// x (1 + x^2 P (x^2)) with P's coefficients c: an odd function's polynomial, as a product so that
// a zero keeps its sign.
template <typename D, std::size_t N>
TARNGLOAM_ALWAYS_INLINE D oddPolynomial (const D& x, const double (&c)[N])
{
    const D x2 = x * x;
    return x * (1.0 + x2 * horner (x2, c));
}

// 1 + (x + x^2 P (x)) with P's coefficients c: exp's polynomial.
template <typename D, std::size_t N>
TARNGLOAM_ALWAYS_INLINE D expLikePolynomial (const D& x, const double (&c)[N])
{
    return 1.0 + (x + x * x * horner (x, c));
}

// sin (r) on |r| <= pi/4 (and a little beyond, for a rounded quadrant count), as r (1 + r^2 S (r^2)).
template <typename D>
TARNGLOAM_ALWAYS_INLINE D sinPolynomial (const D& r)
{
    return oddPolynomial (r, k::sinCoefficients);
}

template <typename D>
TARNGLOAM_ALWAYS_INLINE D cosPolynomial (const D& r)
{
    const D r2 = r * r;
    return 1.0 + r2 * horner (r2, k::cosCoefficients);
}

// The number of quarter turns nearest to x, for |x| < 2^20.
template <typename D>
TARNGLOAM_ALWAYS_INLINE D quarterTurnsIn (const D& x)
{
    return nearestInteger (x * k::twoOverPi);
}

// x - q pi/2 (Cody and Waite): q times each of the first two 33-bit pieces of pi/2 is exact for
// |q| < 2^20, and x - q a is exact because the two are within a factor of two of each other.
template <typename D>
TARNGLOAM_ALWAYS_INLINE D minusQuarterTurns (const D& x, const D& q)
{
    return ((x - q * k::halfPiParts[0]) - q * k::halfPiParts[1]) - q * k::halfPiParts[2];
}

// sin (r) on |r| <= pi/2 (and a little beyond), as r (1 + r^2 H (r^2)): the lanes reduce by half
// turns, so that one polynomial serves every lane.
template <typename D>
TARNGLOAM_ALWAYS_INLINE D laneSinPolynomial (const D& r)
{
    return oddPolynomial (r, k::laneSinCoefficients);
}

// exp (r) on |r| <= ln 2 / 2, as 1 + (r + r^2 X (r)): the lanes' exp needs no table.
template <typename D>
TARNGLOAM_ALWAYS_INLINE D laneExpPolynomial (const D& r)
{
    return expLikePolynomial (r, k::laneExpCoefficients);
}

// exp (r) on |r| <= ln 2 / 128, as 1 + (r + r^2 E (r)).
template <typename D>
TARNGLOAM_ALWAYS_INLINE D expPolynomial (const D& r)
{
    return expLikePolynomial (r, k::expCoefficients);
}

inline double powerOfTwo (int exponent)
{
    return bitCast<double> (static_cast<std::uint64_t> (exponent + 1023) << 52);
}

// 2^(n/64) for an integer n held in a double (|n| < 2^14): a table entry times a power of two.
inline double twoToSixtyFourths (double n)
{
    const auto count = static_cast<std::int64_t> (n);
    return k::exp2Sixtyfourths[count & 63] * powerOfTwo (static_cast<int> (count >> 6));
}

// exp (y) for a double y with 24 significant bits and |y| < 105: y = n ln2/64 + r, where n times
// the 39-bit high piece of ln2/64 is exact and y minus it is exact (the two are within a factor of
// two); scale (n) gives 2^(n/64), one lane at a time.
template <typename D, typename Scale>
TARNGLOAM_ALWAYS_INLINE D expOfShortDouble (const D& y, Scale&& scale)
{
    const D n = nearestInteger (y * k::sixtyFourOverLn2);
    const D r = (y - n * k::ln2Over64High) - n * k::ln2Over64Low;
    return scale (n) * expPolynomial (r);
}

// tanh (x) for |x| <= 1/16, as x (1 + x^2 T (x^2)).
template <typename D>
TARNGLOAM_ALWAYS_INLINE D tanhPolynomial (const D& x)
{
    return oddPolynomial (x, k::tanhCoefficients);
}

// tanh (a) for 1/16 <= a < 10, as 1 - 2 / (exp (2a) + 1).
template <typename D, typename Scale>
TARNGLOAM_ALWAYS_INLINE D tanhFromExp (const D& a, Scale&& scale)
{
    const D e = expOfShortDouble (a + a, scale);
    return 1.0 - 2.0 / (e + 1.0);
}
} // namespace tarngloam::correctlyRounded::kernels

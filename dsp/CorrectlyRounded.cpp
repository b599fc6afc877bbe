#include "dsp/CorrectlyRounded.h"

#include "dsp/CorrectlyRoundedHardCases.h"
#include "dsp/CorrectlyRoundedKernels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarngloam::correctlyRounded
{
namespace
{
namespace k = constants;
using kernels::powerOfTwo;

std::uint32_t bitsOf (float x) { return bitCast<std::uint32_t> (x); }
float floatFromBits (std::uint32_t bits) { return bitCast<float> (bits); }
std::uint64_t bitsOf (double x) { return bitCast<std::uint64_t> (x); }
double doubleFromBits (std::uint64_t bits) { return bitCast<double> (bits); }

constexpr std::uint32_t absoluteBits = 0x7fffffffu;
constexpr std::uint32_t infinityBits = 0x7f800000u;
constexpr std::uint32_t twoToTheTwentyBits = 0x49800000u;

// The float nearest to v, and whether every value within the relative bound of v rounds to it.
FastResult roundedWithin (double v, double bound)
{
    const auto below = static_cast<float> (v * (1.0 - bound));
    const auto above = static_cast<float> (v * (1.0 + bound));
    return { below, below == above, v };
}

// A result that needs no evaluation: special cases, overflow, underflow.
FastResult exactly (float value)
{
    return { value, true, static_cast<double> (value) };
}

// A table's result passes through one subtraction, as a computed result would, so that flush to
// zero makes a zero of a subnormal one when the audio thread has it on (volatile: never folded).
float asComputed (float tableResult)
{
    volatile float zero = 0.0f;
    return tableResult - zero;
}

template <typename Table>
float fromHardCases (const Table& table, float x, const FastResult& fast)
{
    if (fast.proven)
        return fast.value;
    const std::uint32_t key = bitsOf (x);
    const auto found = std::lower_bound (table.begin(), table.end(), key,
                                         [] (const hardCases::UnaryCase& c, std::uint32_t k) { return c.argument < k; });
    if (found != table.end() && found->argument == key)
        return asComputed (floatFromBits (found->result));
    return fast.value;
}

//==============================================================================
// Products and sums carried in two doubles (Dekker, Knuth), without fused multiply-add.
struct DoubleDouble
{
    double high, low;
};

DoubleDouble exactSum (double a, double b)
{
    const double s = a + b;
    const double bVirtual = s - a;
    const double aVirtual = s - bVirtual;
    return { s, (a - aVirtual) + (b - bVirtual) };
}

DoubleDouble exactSumOrdered (double a, double b) // |a| >= |b|
{
    const double s = a + b;
    return { s, b - (s - a) };
}

DoubleDouble split (double a)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    const double high = c - (c - a);
    return { high, a - high };
}

DoubleDouble exactProduct (double a, double b)
{
    const double p = a * b;
    const DoubleDouble as = split (a), bs = split (b);
    const double error = (((as.high * bs.high - p) + as.high * bs.low) + as.low * bs.high) + as.low * bs.low;
    return { p, error };
}

//==============================================================================
// Arguments of 2^20 and more: x 2/pi modulo 4 from the bits of 2/pi (Payne and Hanek). With
// x = m 2^e (m an integer below 2^24), the bits of 2/pi worth 4/m or more add only multiples of
// four, so a 192-bit window from the bit worth 2^(1-e) on gives the quadrant and a 128-bit fraction.
struct HugeReduction
{
    int quadrant;       // modulo 4
    DoubleDouble angle; // in [-pi/4, pi/4]
};

std::uint64_t windowWord (int bitOffset)
{
    const int word = bitOffset / 64, shift = bitOffset % 64;
    if (shift == 0)
        return k::twoOverPiBits[word];
    return (k::twoOverPiBits[word] << shift) | (k::twoOverPiBits[word + 1] >> (64 - shift));
}

HugeReduction reduceHuge (std::uint32_t absBits)
{
    __extension__ typedef unsigned __int128 Wide; // GCC and Clang on 64-bit targets
    const std::uint64_t mantissa = (absBits & 0x7fffffu) | 0x800000u;
    const int exponent = static_cast<int> (absBits >> 23) - 150;
    // Bit i of 2/pi after the point (weight 2^-i) is at offset i + 63 of the table, after a word of zeros.
    const int first = (exponent - 1) + 63;
    const std::uint64_t w0 = windowWord (first), w1 = windowWord (first + 64), w2 = windowWord (first + 128);

    // m times the window modulo 2^192; the top two bits are the quadrant, the rest the fraction.
    const Wide p2 = static_cast<Wide> (mantissa) * w2;
    const Wide p1 = static_cast<Wide> (mantissa) * w1;
    const Wide middle = static_cast<Wide> (static_cast<std::uint64_t> (p1)) + (p2 >> 64);
    const std::uint64_t r2 = static_cast<std::uint64_t> (p2);
    const std::uint64_t r1 = static_cast<std::uint64_t> (middle);
    const std::uint64_t r0 = mantissa * w0 + static_cast<std::uint64_t> (p1 >> 64) + static_cast<std::uint64_t> (middle >> 64);

    int quadrant = static_cast<int> (r0 >> 62);
    Wide fraction = (static_cast<Wide> ((r0 << 2) | (r1 >> 62)) << 64) | ((r1 << 2) | (r2 >> 62));
    bool negative = false;
    if ((fraction >> 127) != 0) // half a quadrant or more: measure back from the next one
    {
        quadrant = (quadrant + 1) & 3;
        fraction = static_cast<Wide> (0) - fraction;
        negative = true;
    }
    if (fraction == 0)
        return { quadrant, { 0.0, 0.0 } };

    const auto high64 = static_cast<std::uint64_t> (fraction >> 64);
    const int leadingZeros = high64 != 0 ? __builtin_clzll (high64)
                                         : 64 + __builtin_clzll (static_cast<std::uint64_t> (fraction));
    const auto top = static_cast<std::uint64_t> ((fraction << leadingZeros) >> 64);
    // fraction / 2^128 = top 2^(-64 - leadingZeros), taken as 53 + 11 bits, both exact in double.
    const double high = static_cast<double> (top >> 11) * powerOfTwo (-53 - leadingZeros);
    const double low = static_cast<double> (top & 0x7ffu) * powerOfTwo (-64 - leadingZeros);

    // (high + low) pi/2 in two doubles.
    const DoubleDouble product = exactProduct (high, k::halfPiHigh);
    const double tail = product.low + (high * k::halfPiLow + low * k::halfPiHigh);
    DoubleDouble angle = exactSumOrdered (product.high, tail);
    if (negative)
        angle = { -angle.high, -angle.low };
    return { quadrant, angle };
}

// An angle reduced to [-pi/4, pi/4], in one double (below 2^20) or two (above), and the sine and
// cosine of each.
struct SmallAngle
{
    double r;
    double sin() const { return kernels::sinPolynomial (r); }
    double cos() const { return kernels::cosPolynomial (r); }
};

// sin and cos of a + b, |b| tiny against |a|: sin (a) + b cos (a) and cos (a) - b sin (a), each to
// first order (the next term is below 2^-100 relative).
struct HugeAngle
{
    DoubleDouble a;
    double sin() const { return kernels::sinPolynomial (a.high) + a.low; }
    double cos() const { return kernels::cosPolynomial (a.high) - a.low * a.high; }
};

// evaluate (quadrant, angle) on finite x reduced by quarter turns: below 2^20 in one double (Cody
// and Waite), above by reduceHuge from the magnitude, whose sign is put back here (sin and tan are
// odd).
template <typename Evaluate>
double onReducedAngle (float x, std::uint32_t absBits, Evaluate evaluate)
{
    if (absBits < twoToTheTwentyBits)
    {
        const double xd = x;
        const double q = kernels::quarterTurnsIn (xd);
        const auto quadrant = static_cast<int> (static_cast<std::int64_t> (q) & 3);
        return evaluate (quadrant, SmallAngle { kernels::minusQuarterTurns (xd, q) });
    }
    const HugeReduction reduced = reduceHuge (absBits);
    const double v = evaluate (reduced.quadrant, HugeAngle { reduced.angle });
    return x < 0.0f ? -v : v;
}
} // namespace

//==============================================================================
FastResult fastSin (float x)
{
    const std::uint32_t absBits = bitsOf (x) & absoluteBits;
    if (absBits >= infinityBits)
        return exactly (x - x);
    const double v = onReducedAngle (x, absBits, [] (int quadrant, const auto& angle) {
        const double s = (quadrant & 1) != 0 ? angle.cos() : angle.sin();
        return (quadrant & 2) != 0 ? -s : s;
    });
    return roundedWithin (v, kernels::sinBound);
}

FastResult fastTan (float x)
{
    const std::uint32_t absBits = bitsOf (x) & absoluteBits;
    if (absBits >= infinityBits)
        return exactly (x - x);
    const double v = onReducedAngle (x, absBits, [] (int quadrant, const auto& angle) {
        const double s = angle.sin(), c = angle.cos();
        return (quadrant & 1) != 0 ? -(c / s) : s / c;
    });
    return roundedWithin (v, kernels::tanBound);
}

FastResult fastTanh (float x)
{
    const std::uint32_t absBits = bitsOf (x) & absoluteBits;
    if (absBits > infinityBits)
        return exactly (x + x);
    const double xd = x;
    const double a = xd < 0.0 ? -xd : xd;
    if (a < 0.0625)
        return roundedWithin (kernels::tanhPolynomial (xd), kernels::tanhBound);
    if (a < 10.0) // beyond, tanh is within 2^-27 of 1 and rounds to it
    {
        const double v = kernels::tanhFromExp (a, kernels::twoToSixtyFourths);
        return roundedWithin (xd < 0.0 ? -v : v, kernels::tanhBound);
    }
    return exactly (x < 0.0f ? -1.0f : 1.0f);
}

FastResult fastExp (float x)
{
    const std::uint32_t absBits = bitsOf (x) & absoluteBits;
    if (absBits > infinityBits)
        return exactly (x + x);
    if (x > 89.0f) // exp (89) is beyond the largest float by more than half a unit
        return exactly (floatFromBits (infinityBits));
    if (x < -104.0f) // exp (-104) is below half the smallest subnormal
        return exactly (0.0f);
    const double v = kernels::expOfShortDouble (static_cast<double> (x), kernels::twoToSixtyFourths);
    return roundedWithin (v, kernels::expBound);
}

//==============================================================================
namespace
{
// log2 (b) for a positive finite double b, to about 2^-66 absolute: b = 2^e m, m in [1, 2);
// m c_j = 1 + u exactly for the table's 10-bit c_j near 1/m, so log2 m = -log2 c_j + log2 (1 + u),
// |u| < 2^-7.6, the last as u/ln2 (two doubles) plus a Taylor series to u^8.
DoubleDouble log2Of (double b)
{
    const std::uint64_t bits = bitsOf (b);
    const int exponent = static_cast<int> (bits >> 52) - 1023;
    const double m = doubleFromBits ((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
    const int j = static_cast<int> ((bits >> 45) & 127);
    const double u = m * k::log2Reciprocals[j] - 1.0;

    DoubleDouble linear = exactProduct (u, k::inverseLn2High);
    linear.low += u * k::inverseLn2Low;
    double series = k::log2TaylorCoefficients[6];
    for (int i = 5; i >= 0; --i)
        series = series * u + k::log2TaylorCoefficients[i];
    const double tail = u * u * series;

    const DoubleDouble whole = exactSum (static_cast<double> (exponent), k::minusLog2OfReciprocals[j][0]);
    const DoubleDouble withLinear = exactSum (whole.high, linear.high);
    const double low = (((whole.low + withLinear.low) + k::minusLog2OfReciprocals[j][1]) + linear.low) + tail;
    return exactSumOrdered (withLinear.high, low);
}

bool isInteger (double y) // y from a float
{
    return (y < 0.0 ? -y : y) >= 0x1p24 || kernels::nearestInteger (y) == y;
}

bool isOddInteger (double y)
{
    const double magnitude = y < 0.0 ? -y : y;
    return magnitude < 0x1p24 && kernels::nearestInteger (y) == y && kernels::nearestInteger (y * 0.5) != y * 0.5;
}

float signedInfinity (bool negative)
{
    return floatFromBits (infinityBits | (negative ? 0x80000000u : 0u));
}

float signedZero (bool negative)
{
    return negative ? -0.0f : 0.0f;
}

// The special cases of pow, as IEEE 754 and C's Annex F define them; ok is false for the rest.
struct SpecialPower
{
    bool applies;
    float value;
};

SpecialPower specialPower (float base, float exponent, double b, double y)
{
    if (y == 0.0 || b == 1.0)
        return { true, 1.0f };
    if (b != b || y != y)
        return { true, base + exponent };
    const double magnitude = b < 0.0 ? -b : b;
    if (y - y != 0.0) // infinite exponent
    {
        if (magnitude == 1.0)
            return { true, 1.0f };
        return { true, (magnitude < 1.0) == (y > 0.0) ? 0.0f : signedInfinity (false) };
    }
    const bool odd = isOddInteger (y);
    if (b == 0.0)
    {
        const bool negative = odd && bitsOf (base) >> 31 != 0;
        return { true, y < 0.0 ? signedInfinity (negative) : signedZero (negative) };
    }
    if (b - b != 0.0) // infinite base
    {
        const bool negative = odd && b < 0.0;
        return { true, y < 0.0 ? signedZero (negative) : signedInfinity (negative) };
    }
    if (b < 0.0 && ! isInteger (y))
        return { true, (exponent - exponent) / (exponent - exponent) };
    return { false, 0.0f };
}
} // namespace

FastResult fastPow (float base, float exponent)
{
    const double b = base, y = exponent;
    const SpecialPower special = specialPower (base, exponent, b, y);
    if (special.applies)
        return exactly (special.value);
    const bool negative = b < 0.0 && isOddInteger (y);

    // b^y = 2^t, t = y log2 |b| in two doubles.
    const DoubleDouble log2b = log2Of (b < 0.0 ? -b : b);
    DoubleDouble t = exactProduct (y, log2b.high);
    t.low += y * log2b.low;
    t = exactSumOrdered (t.high, t.low);
    if (t.high >= 129.0)
        return exactly (signedInfinity (negative));
    if (t.high <= -151.0)
        return exactly (signedZero (negative));

    // 2^t = 2^(n/64) exp (r ln 2), |r| <= 1/128; t.high - n/64 is exact.
    const double n = kernels::nearestInteger (t.high * 64.0);
    const double r = (t.high - n * 0.015625) + t.low;
    const double v = kernels::twoToSixtyFourths (n) * kernels::expPolynomial (r * k::ln2);
    return roundedWithin (negative ? -v : v, kernels::powBound);
}

//==============================================================================
float sin (float x) { return fromHardCases (hardCases::sin, x, fastSin (x)); }
float tan (float x) { return fromHardCases (hardCases::tan, x, fastTan (x)); }
float tanh (float x) { return fromHardCases (hardCases::tanh, x, fastTanh (x)); }
float exp (float x) { return fromHardCases (hardCases::exp, x, fastExp (x)); }

float pow (float base, float exponent)
{
    const FastResult fast = fastPow (base, exponent);
    if (fast.proven)
        return fast.value;
    const std::uint64_t key = (static_cast<std::uint64_t> (bitsOf (base)) << 32) | bitsOf (exponent);
    const auto& table = hardCases::pow;
    const auto found = std::lower_bound (table.begin(), table.end(), key,
                                         [] (const hardCases::PowerCase& c, std::uint64_t k) { return c.arguments < k; });
    if (found != table.end() && found->arguments == key)
        return asComputed (floatFromBits (found->result));
    return fast.value;
}
} // namespace tarngloam::correctlyRounded

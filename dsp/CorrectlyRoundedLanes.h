#pragma once

// The per-sample correctly rounded functions on many values at once: each value gets exactly the
// bits the scalar function gives (CorrectlyRounded.h). The lanes run a cheaper double evaluation
// than the scalar code (one polynomial for every lane, no table), with an error bound of its own:
// a lane whose result that bound cannot settle (about one in ten thousand), or whose argument
// needs a path the lanes do not take (huge, infinite, NaN), is handed to the scalar function. A
// settled lane's float is the correctly rounded one, so it is the scalar function's too.
//
// The evaluation runs two doubles to an SSE2 or NEON register, or, on x86-64 processors with AVX2
// (chosen at run time), four to an AVX register: the same operations on the same doubles, so the
// same bits, which the exhaustive check proves for both paths.

#include "dsp/CorrectlyRounded.h"
#include "dsp/CorrectlyRoundedKernels.h"
#include "dsp/SimdLanes.h"

namespace tarngloam::correctlyRounded
{
// sin and tanh of `count` floats (a multiple of four) from x into result.
void sinOfEach (const float* x, float* result, int count);
void tanhOfEach (const float* x, float* result, int count);

// Whether the four-double path is taken; the tools and tests that prove both paths switch it off
// and on (on only where the processor has AVX2). Not for the audio thread's time.
bool wideLanesAvailable();
void useWideLanes (bool use);
extern bool wideLanesInUse;
} // namespace tarngloam::correctlyRounded

namespace tarngloam
{
#if TARNGLOAM_NATIVE_LANES
namespace correctlyRoundedLaneDetail
{
    namespace kernels = correctlyRounded::kernels;
    namespace k = correctlyRounded::constants;

    // Below, D is a vector of doubles and Bits its integer lanes (the type D's comparisons give).

    // exp (y) for 0 <= y < 21: y = n ln2 + r, |r| <= ln2/2, n times the 42-bit piece of ln 2 exact,
    // and 2^n made from n's bits, which the added 1.5 * 2^52 leaves in the low bits.
    template <typename D, typename Bits>
    TARNGLOAM_ALWAYS_INLINE D expOf (const D& y)
    {
        const D shifted = y * k::inverseLn2High + kernels::integerShift;
        const D n = shifted - kernels::integerShift;
        const D r = (y - n * k::ln2High) - n * k::ln2Low;
        const Bits nBits = bitCast<Bits> (shifted) - bitCast<std::int64_t> (kernels::integerShift);
        return kernels::laneExpPolynomial (r) * bitCast<D> ((nBits + 1023) << 52);
    }

    // sin x = (-1)^q sin r for x = q pi + r, |r| <= pi/2, with pi in three pieces as the scalar code
    // has pi/2 (Cody and Waite).
    template <typename D, typename Bits>
    TARNGLOAM_ALWAYS_INLINE D sinOf (const D& x)
    {
        const D q = kernels::nearestInteger (x * k::inversePi);
        const D r = ((x - q * k::piParts[0]) - q * k::piParts[1]) - q * k::piParts[2];
        const D v = kernels::laneSinPolynomial (r);
        const D halfTurns = q * 0.5;
        const Bits oddTurns = halfTurns != kernels::nearestInteger (halfTurns);
        return flipSigns (v, oddTurns & std::numeric_limits<std::int64_t>::min());
    }

    // x (1 + x^2 T (x^2)) below 1/16, as the scalar code; above, 1 - 2 / (exp (2|x|) + 1) with
    // the exp above and x's sign.
    template <typename D, typename Bits>
    TARNGLOAM_ALWAYS_INLINE D tanhOf (const D& x)
    {
        const Bits sign = signBitsOf<Bits> (x);
        const D a = flipSigns (x, sign);
        const D large = 1.0 - 2.0 / (expOf<D, Bits> (a + a) + 1.0);
        return selectLanes (a < 0.0625, kernels::tanhPolynomial (x), flipSigns (large, sign));
    }

    // The arguments each function's lanes take; the rest go to the scalar function.
    TARNGLOAM_ALWAYS_INLINE FloatLaneMask sinTakes (const FloatLanesVector& x) { return (x < 0x1p20f) & (x > -0x1p20f); }
    // From 10 on tanh rounds to one, which the scalar code returns.
    TARNGLOAM_ALWAYS_INLINE FloatLaneMask tanhTakes (const FloatLanesVector& x) { return (x < 10.0f) & (x > -10.0f); }

    // Each lane's float, where the bound around its double result rounds to one float and the
    // lane is taken; every other lane gets the scalar function's result.
    template <typename Scalar>
    TARNGLOAM_ALWAYS_INLINE FloatLanesVector settle (const FloatLanesVector& x, const FloatLanesVector& below,
                                                     const FloatLanesVector& above, const FloatLaneMask& taken,
                                                     Scalar&& scalar)
    {
        const FloatLaneMask settled = (below == above) & taken;
        if (allLanes (settled)) [[likely]]
            return below;
        FloatLanesVector result = below;
        for (int i = 0; i < 4; ++i)
            if (settled[i] == 0)
                result[i] = scalar (x[i]);
        return result;
    }

    // Four lanes, two doubles at a time.
    template <typename Evaluate, typename Scalar>
    TARNGLOAM_ALWAYS_INLINE Lanes inPairs (const Lanes& lanes, double bound, Evaluate&& evaluate,
                                           FloatLaneMask (*takes) (const FloatLanesVector&), Scalar&& scalar)
    {
        const FloatLanesVector x = floatVectorOf (lanes);
        const DoublePair low = evaluate (widenHalf (x, 0)), high = evaluate (widenHalf (x, 1));
        const FloatLanesVector below = roundToFloats (low * (1.0 - bound), high * (1.0 - bound));
        const FloatLanesVector above = roundToFloats (low * (1.0 + bound), high * (1.0 + bound));
        return lanesOf (settle (x, below, above, takes (x), scalar));
    }

    inline Lanes sinInPairs (const Lanes& x)
    {
        return inPairs (x, kernels::laneSinBound, [] (const DoublePair& p) { return sinOf<DoublePair, DoublePairBits> (p); },
                        sinTakes, [] (float lane) { return correctlyRounded::sin (lane); });
    }

    inline Lanes tanhInPairs (const Lanes& x)
    {
        return inPairs (x, kernels::laneTanhBound, [] (const DoublePair& p) { return tanhOf<DoublePair, DoublePairBits> (p); },
                        tanhTakes, [] (float lane) { return correctlyRounded::tanh (lane); });
    }

    template <typename OfEach>
    TARNGLOAM_ALWAYS_INLINE Lanes throughArrays (const Lanes& x, OfEach&& ofEach)
    {
        alignas (16) float in[Lanes::width], out[Lanes::width];
        x.store (in);
        ofEach (in, out, Lanes::width);
        return Lanes::load (out);
    }
} // namespace correctlyRoundedLaneDetail
#endif

inline namespace TARNGLOAM_LANES_NAMESPACE
{
#if TARNGLOAM_NATIVE_LANES
// correctlyRounded::sin in each lane.
inline Lanes correctlyRoundedSinLanes (const Lanes& x)
{
    using namespace correctlyRoundedLaneDetail;
    if (correctlyRounded::wideLanesInUse)
        return throughArrays (x, correctlyRounded::sinOfEach);
    return sinInPairs (x);
}

// correctlyRounded::tanh in each lane.
inline Lanes correctlyRoundedTanhLanes (const Lanes& x)
{
    using namespace correctlyRoundedLaneDetail;
    if (correctlyRounded::wideLanesInUse)
        return throughArrays (x, correctlyRounded::tanhOfEach);
    return tanhInPairs (x);
}
#else
inline Lanes correctlyRoundedSinLanes (const Lanes& x)
{
    return Lanes::generate ([&] (int i) { return correctlyRounded::sin (x[i]); });
}

inline Lanes correctlyRoundedTanhLanes (const Lanes& x)
{
    return Lanes::generate ([&] (int i) { return correctlyRounded::tanh (x[i]); });
}
#endif
} // namespace TARNGLOAM_LANES_NAMESPACE
} // namespace tarngloam

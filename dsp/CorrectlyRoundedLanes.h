#pragma once

// The per-sample correctly rounded functions on four lanes: each lane gets exactly the bits the
// scalar function gives (CorrectlyRounded.h). The lanes run the same double evaluation as the
// scalar code, two doubles to a register; a lane whose result the error bound cannot settle, or
// whose argument needs a path the lanes do not take (huge, infinite, NaN), is handed to the scalar
// function.

#include "dsp/CorrectlyRounded.h"
#include "dsp/CorrectlyRoundedKernels.h"
#include "dsp/SimdLanes.h"

namespace tarngloam
{
inline namespace TARNGLOAM_LANES_NAMESPACE
{
#if TARNGLOAM_NATIVE_LANES
namespace correctlyRoundedLaneDetail
{
    namespace kernels = correctlyRounded::kernels;
    // The doubles of one register (two with SSE2); the four lanes are worked in parts of that
    // size, which keeps comparisons and selections in registers.
    using Doubles = stdx::native_simd<double>;
    constexpr int partSize = static_cast<int> (Doubles::size());
    constexpr int parts = Lanes::width / partSize;
    static_assert (Lanes::width % partSize == 0);

    inline Doubles widenPart (const Lanes& x, int part)
    {
        return Doubles ([&] (auto i) { return static_cast<double> (x[part * partSize + static_cast<int> (i)]); });
    }

    inline Doubles twoToSixtyFourths (const Doubles& n)
    {
        return Doubles ([&] (auto i) { return kernels::twoToSixtyFourths (n[i]); });
    }

    // The lanes' double results and the bounds around them, rounded to floats; lanes whose bounds
    // round apart, or that `needsScalar` marks, take the scalar function's result.
    struct Evaluated
    {
        float below[Lanes::width], above[Lanes::width];
    };

    inline void keepBounds (Evaluated& evaluated, int part, const Doubles& v, double bound)
    {
        const Doubles below = v * (1.0 - bound), above = v * (1.0 + bound);
        for (int i = 0; i < partSize; ++i)
        {
            evaluated.below[part * partSize + i] = static_cast<float> (below[static_cast<size_t> (i)]);
            evaluated.above[part * partSize + i] = static_cast<float> (above[static_cast<size_t> (i)]);
        }
    }

    template <typename NeedsScalar, typename Scalar>
    Lanes settle (const Lanes& x, const Evaluated& evaluated, NeedsScalar&& needsScalar, Scalar&& scalar)
    {
        const Lanes below = Lanes::load (evaluated.below), above = Lanes::load (evaluated.above);
        const auto settled = (below.v == above.v) && ! needsScalar (x.v);
        if (stdx::all_of (settled))
            return below;
        return Lanes::generate ([&] (int i) { return settled[i] ? below[i] : scalar (x[i]); });
    }
} // namespace correctlyRoundedLaneDetail

// correctlyRounded::sin in each lane.
inline Lanes correctlyRoundedSinLanes (const Lanes& x)
{
    using namespace correctlyRoundedLaneDetail;
    Evaluated evaluated;
    for (int part = 0; part < parts; ++part)
    {
        const Doubles xd = widenPart (x, part);
        const Doubles q = kernels::quarterTurnsIn (xd);
        const Doubles r = kernels::minusQuarterTurns (xd, q);
        const Doubles s = kernels::sinPolynomial (r), c = kernels::cosPolynomial (r);

        // The quadrant's two low bits, by arithmetic on q: odd when q/2 is not whole, and the
        // second bit set when (q - its low bit)/4 is not whole.
        const Doubles half = q * 0.5;
        const auto odd = half != kernels::nearestInteger (half);
        Doubles even = q;
        stdx::where (odd, even) = q - 1.0;
        const Doubles quarter = even * 0.25;
        const auto secondBit = quarter != kernels::nearestInteger (quarter);

        Doubles v = s;
        stdx::where (odd, v) = c;
        stdx::where (secondBit, v) = -v;
        keepBounds (evaluated, part, v, kernels::sinBound);
    }
    // Huge arguments, infinities and NaN take the scalar path.
    return settle (x, evaluated, [] (const Lanes::Vector& v) { return ! ((v < 0x1p20f) && (v > -0x1p20f)); },
                   [] (float lane) { return correctlyRounded::sin (lane); });
}

// correctlyRounded::tanh in each lane.
inline Lanes correctlyRoundedTanhLanes (const Lanes& x)
{
    using namespace correctlyRoundedLaneDetail;
    Evaluated evaluated;
    for (int part = 0; part < parts; ++part)
    {
        const Doubles xd = widenPart (x, part);
        Doubles a = xd;
        stdx::where (xd < 0.0, a) = -xd;
        const Doubles small = kernels::tanhPolynomial (xd);
        Doubles bounded = a;
        stdx::where (! (a < 10.0), bounded) = 10.0;
        Doubles large = kernels::tanhFromExp (bounded, twoToSixtyFourths);
        stdx::where (xd < 0.0, large) = -large;
        Doubles v = large;
        stdx::where (a < 0.0625, v) = small;
        keepBounds (evaluated, part, v, kernels::tanhBound);
    }
    // From 10 on tanh rounds to one, which the scalar code returns; NaN goes there too.
    return settle (x, evaluated, [] (const Lanes::Vector& v) { return ! ((v < 10.0f) && (v > -10.0f)); },
                   [] (float lane) { return correctlyRounded::tanh (lane); });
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

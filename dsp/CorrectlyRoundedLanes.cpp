#include "dsp/CorrectlyRoundedLanes.h"

#include <cstring>

namespace tarngloam::correctlyRounded
{
namespace
{
#if TARNGLOAM_NATIVE_LANES && TARNGLOAM_WIDE_LANES
namespace detail = correctlyRoundedLaneDetail;
// Four doubles in one AVX register. The functions below are compiled for AVX2 (never with fused
// multiply-adds: AVX2 does not imply FMA, and the build forbids contraction anyway) and called
// only where the processor has it.
using WideDoubles = double __attribute__ ((vector_size (4 * sizeof (double))));
using WideBits = std::int64_t __attribute__ ((vector_size (4 * sizeof (double))));

enum class Function
{
    sin,
    tanh
};

// The lanes' evaluation of four values at once; every function it calls is inlined into it.
template <Function function>
__attribute__ ((target ("avx2"))) TARNGLOAM_ALWAYS_INLINE void wideOfEach (const float* x, float* result, int count)
{
    const double bound = function == Function::sin ? kernels::laneSinBound : kernels::laneTanhBound;
    for (int i = 0; i < count; i += 4)
    {
        FloatLanesVector xv;
        std::memcpy (&xv, x + i, sizeof xv);
        const WideDoubles xd = __builtin_convertvector (xv, WideDoubles);
        const WideDoubles v = function == Function::sin ? detail::sinOf<WideDoubles, WideBits> (xd)
                                                        : detail::tanhOf<WideDoubles, WideBits> (xd);
        const auto below = __builtin_convertvector (v * (1.0 - bound), FloatLanesVector);
        const auto above = __builtin_convertvector (v * (1.0 + bound), FloatLanesVector);
        const FloatLanesVector settled =
            function == Function::sin
                ? detail::settle (xv, below, above, detail::sinTakes (xv), correctlyRounded::sin)
                : detail::settle (xv, below, above, detail::tanhTakes (xv), correctlyRounded::tanh);
        std::memcpy (result + i, &settled, sizeof settled);
    }
}

__attribute__ ((target ("avx2"))) void sinOfEachWide (const float* x, float* result, int count)
{
    wideOfEach<Function::sin> (x, result, count);
}

__attribute__ ((target ("avx2"))) void tanhOfEachWide (const float* x, float* result, int count)
{
    wideOfEach<Function::tanh> (x, result, count);
}

bool processorHasAvx2() { return __builtin_cpu_supports ("avx2") != 0; }
#else
bool processorHasAvx2() { return false; }
#endif
} // namespace

bool wideLanesInUse = processorHasAvx2();

bool wideLanesAvailable() { return processorHasAvx2(); }

void useWideLanes (bool use) { wideLanesInUse = use && processorHasAvx2(); }

void sinOfEach (const float* x, float* result, int count)
{
#if TARNGLOAM_NATIVE_LANES && TARNGLOAM_WIDE_LANES
    if (wideLanesInUse)
        return sinOfEachWide (x, result, count);
#endif
#if TARNGLOAM_NATIVE_LANES
    for (int i = 0; i < count; i += Lanes::width)
        correctlyRoundedLaneDetail::sinInPairs (Lanes::load (x + i)).store (result + i);
#else
    for (int i = 0; i < count; ++i)
        result[i] = correctlyRounded::sin (x[i]);
#endif
}

void tanhOfEach (const float* x, float* result, int count)
{
#if TARNGLOAM_NATIVE_LANES && TARNGLOAM_WIDE_LANES
    if (wideLanesInUse)
        return tanhOfEachWide (x, result, count);
#endif
#if TARNGLOAM_NATIVE_LANES
    for (int i = 0; i < count; i += Lanes::width)
        correctlyRoundedLaneDetail::tanhInPairs (Lanes::load (x + i)).store (result + i);
#else
    for (int i = 0; i < count; ++i)
        result[i] = correctlyRounded::tanh (x[i]);
#endif
}
} // namespace tarngloam::correctlyRounded

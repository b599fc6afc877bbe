#include "dsp/CorrectlyRoundedLanes.h"

#include <cstring>

namespace tarngloam::correctlyRounded
{
namespace
{
enum class Function
{
    sin,
    tanh
};

#if TARNGLOAM_NATIVE_LANES && TARNGLOAM_WIDE_LANES
namespace detail = correctlyRoundedLaneDetail;
// The function below is compiled for AVX2 (never with fused multiply-adds: AVX2 does not imply
// FMA, and the build forbids contraction anyway) and called only where the processor has it.

// The lanes' evaluation, four values at a time; every function it calls is inlined into it, and it
// is never inlined into code compiled for the baseline.
template <Function function>
__attribute__ ((target ("avx2"), noinline)) void wideOfEach (const float* x, float* result, int count)
{
    const double bound = function == Function::sin ? kernels::laneSinBound : kernels::laneTanhBound;
    for (int i = 0; i < count; i += 4)
    {
        FloatLanesVector xv;
        std::memcpy (&xv, x + i, sizeof xv);
        const WideDoubles xd = __builtin_convertvector (xv, WideDoubles);
        const WideDoubles v = function == Function::sin ? detail::sinOf<WideDoubles, WideDoubleBits> (xd)
                                                        : detail::tanhOf<WideDoubles, WideDoubleBits> (xd);
        const auto below = __builtin_convertvector (v * (1.0 - bound), FloatLanesVector);
        const auto above = __builtin_convertvector (v * (1.0 + bound), FloatLanesVector);
        const FloatLanesVector settled =
            function == Function::sin
                ? detail::settle (xv, below, above, detail::sinTakes (xv), correctlyRounded::sin)
                : detail::settle (xv, below, above, detail::tanhTakes (xv), correctlyRounded::tanh);
        std::memcpy (result + i, &settled, sizeof settled);
    }
}

bool processorHasAvx2() { return __builtin_cpu_supports ("avx2") != 0; }
#else
bool processorHasAvx2() { return false; }
#endif
} // namespace

bool wideLanesInUse = processorHasAvx2();

bool wideLanesAvailable() { return processorHasAvx2(); }

void useWideLanes (bool use) { wideLanesInUse = use && processorHasAvx2(); }

namespace
{
template <Function function>
void ofEach (const float* x, float* result, int count)
{
#if TARNGLOAM_NATIVE_LANES && TARNGLOAM_WIDE_LANES
    if (wideLanesInUse)
        return wideOfEach<function> (x, result, count);
#endif
#if TARNGLOAM_NATIVE_LANES
    for (int i = 0; i < count; i += Lanes::width)
    {
        const Lanes lanes = Lanes::load (x + i);
        (function == Function::sin ? correctlyRoundedLaneDetail::sinInPairs (lanes)
                                   : correctlyRoundedLaneDetail::tanhInPairs (lanes)).store (result + i);
    }
#else
    for (int i = 0; i < count; ++i)
        result[i] = function == Function::sin ? correctlyRounded::sin (x[i]) : correctlyRounded::tanh (x[i]);
#endif
}
} // namespace

void sinOfEach (const float* x, float* result, int count) { ofEach<Function::sin> (x, result, count); }
void tanhOfEach (const float* x, float* result, int count) { ofEach<Function::tanh> (x, result, count); }
} // namespace tarngloam::correctlyRounded

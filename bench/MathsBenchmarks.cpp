// Speed of the correctly rounded functions, nanoseconds per value, scalar and in lanes (four at a
// time, and whole arrays as the modules call them, on each of the lanes' paths), beside the C
// library's float functions (glibc's here) over the same arguments: the ranges the plug-in gives
// them (phases for sin, knee arguments for tanh, control curves for exp and pow).

#include "dsp/CorrectlyRounded.h"
#include "dsp/CorrectlyRoundedLanes.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
namespace cr = tarngloam::correctlyRounded;
using tarngloam::Lanes;

// Each table holds this many values. perValueInLanes walks it in whole groups of Lanes::width and
// has no tail loop, so the count must stay a multiple of the lane width.
constexpr int valueCount = 4096;

// Returns valueCount values evenly spaced from `from` up to just below `to`, in scattered order.
// 4096 divides 2^32 and the multiplier is odd, so (i * multiplier) % 4096 visits each index
// 0..4095 exactly once. For example, i = 0 gives `from` and i = 1 lands on step 2481 of 4096, so
// successive calls see unrelated arguments rather than a smooth ramp.
std::vector<float> spread (float from, float to)
{
    std::vector<float> values (valueCount);
    for (int i = 0; i < valueCount; ++i)
        values[static_cast<size_t> (i)] = from + (to - from) * static_cast<float> ((i * 2654435761u) % valueCount) / valueCount;
    return values;
}

template <typename Function>
void perValue (benchmark::State& state, const std::vector<float>& in, Function&& function)
{
    std::vector<float> out (in.size());
    // Each iteration maps the whole table. DoNotOptimize and ClobberMemory keep the stores from
    // being dropped as unused.
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = function (in[i]);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    // The rate is values handled per second of run time. kInvert turns it into time per value, the
    // figure compared across the scalar, lane and array versions.
    state.counters["ns_per_value"] = benchmark::Counter (static_cast<double> (state.iterations()) * static_cast<double> (in.size()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Function>
void perValueInLanes (benchmark::State& state, const std::vector<float>& in, Function&& function)
{
    std::vector<float> out (in.size());
    for (auto _ : state)
    {
        // Loads Lanes::width consecutive inputs, applies the function to all lanes at once and
        // stores the results at the same offset.
        for (size_t i = 0; i < in.size(); i += Lanes::width)
            function (Lanes::load (in.data() + i)).store (out.data() + i);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_value"] = benchmark::Counter (static_cast<double> (state.iterations()) * static_cast<double> (in.size()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The whole array in one call, the lanes on the given path (two doubles to a register, or four).
template <typename OfEach>
void perValueInArrays (benchmark::State& state, const std::vector<float>& in, bool wide, OfEach&& ofEach)
{
    // The wide path was asked for but is not available. The run is marked failed before the shared
    // lane setting is touched, so there is nothing to restore.
    if (wide && ! cr::wideLanesAvailable())
    {
        state.SkipWithError ("no AVX2 on this processor");
        return;
    }
    // useWideLanes changes a setting shared by every caller. The previous choice is saved here and
    // put back after the timed loop, so later benchmarks run on the path they expect.
    const bool usual = cr::wideLanesInUse;
    cr::useWideLanes (wide);
    std::vector<float> out (in.size());
    for (auto _ : state)
    {
        // One call covers all 4096 values, the way the modules hand over whole arrays.
        ofEach (in.data(), out.data(), static_cast<int> (in.size()));
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    cr::useWideLanes (usual);
    state.counters["ns_per_value"] = benchmark::Counter (static_cast<double> (state.iterations()) * static_cast<double> (in.size()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The tables are built during static initialisation, before main starts any benchmark, so building
// them is never timed. The phases reach beyond plus and minus 2 pi, and the exponents run from -20
// to 1.
const std::vector<float> phases = spread (-7.0f, 7.0f);
const std::vector<float> knees = spread (-4.0f, 4.0f);
const std::vector<float> exponents = spread (-20.0f, 1.0f);
const std::vector<float> controls = spread (0.0f, 1.0f);

void BM_SinLibrary (benchmark::State& s) { perValue (s, phases, [] (float x) { return std::sin (x); }); }
void BM_SinOurs (benchmark::State& s) { perValue (s, phases, [] (float x) { return cr::sin (x); }); }
void BM_SinOursLanes (benchmark::State& s) { perValueInLanes (s, phases, [] (const Lanes& x) { return tarngloam::correctlyRoundedSinLanes (x); }); }
// Pairs and Wide run the same sinOfEach over the same table and differ only in the lane path, so
// the gap between them is the gain from the wider registers.
void BM_SinOursArrayPairs (benchmark::State& s) { perValueInArrays (s, phases, false, cr::sinOfEach); }
void BM_SinOursArrayWide (benchmark::State& s) { perValueInArrays (s, phases, true, cr::sinOfEach); }
void BM_TanhLibrary (benchmark::State& s) { perValue (s, knees, [] (float x) { return std::tanh (x); }); }
void BM_TanhOurs (benchmark::State& s) { perValue (s, knees, [] (float x) { return cr::tanh (x); }); }
void BM_TanhOursLanes (benchmark::State& s) { perValueInLanes (s, knees, [] (const Lanes& x) { return tarngloam::correctlyRoundedTanhLanes (x); }); }
void BM_TanhOursArrayPairs (benchmark::State& s) { perValueInArrays (s, knees, false, cr::tanhOfEach); }
void BM_TanhOursArrayWide (benchmark::State& s) { perValueInArrays (s, knees, true, cr::tanhOfEach); }
// tan gets x * 1.5, so its arguments run from 0 to just under 1.5 radians, short of the pole at pi
// / 2.
void BM_TanLibrary (benchmark::State& s) { perValue (s, controls, [] (float x) { return std::tan (x * 1.5f); }); }
void BM_TanOurs (benchmark::State& s) { perValue (s, controls, [] (float x) { return cr::tan (x * 1.5f); }); }
void BM_ExpLibrary (benchmark::State& s) { perValue (s, exponents, [] (float x) { return std::exp (x); }); }
void BM_ExpOurs (benchmark::State& s) { perValue (s, exponents, [] (float x) { return cr::exp (x); }); }
// The exponent varies over 0..1 with base 5, so the results span 1 to 5.
void BM_PowLibrary (benchmark::State& s) { perValue (s, controls, [] (float x) { return std::pow (5.0f, x); }); }
void BM_PowOurs (benchmark::State& s) { perValue (s, controls, [] (float x) { return cr::pow (5.0f, x); }); }
// Here the base varies and the exponent is fixed. At i = 0 the base is exactly 0.
void BM_PowFixedExponentLibrary (benchmark::State& s) { perValue (s, controls, [] (float x) { return std::pow (x, 0.6f); }); }
void BM_PowFixedExponentOurs (benchmark::State& s) { perValue (s, controls, [] (float x) { return cr::pow (x, 0.6f); }); }
} // namespace

BENCHMARK (BM_SinLibrary);
BENCHMARK (BM_SinOurs);
BENCHMARK (BM_SinOursLanes);
BENCHMARK (BM_SinOursArrayPairs);
BENCHMARK (BM_SinOursArrayWide);
BENCHMARK (BM_TanhLibrary);
BENCHMARK (BM_TanhOurs);
BENCHMARK (BM_TanhOursLanes);
BENCHMARK (BM_TanhOursArrayPairs);
BENCHMARK (BM_TanhOursArrayWide);
BENCHMARK (BM_TanLibrary);
BENCHMARK (BM_TanOurs);
BENCHMARK (BM_ExpLibrary);
BENCHMARK (BM_ExpOurs);
BENCHMARK (BM_PowLibrary);
BENCHMARK (BM_PowOurs);
BENCHMARK (BM_PowFixedExponentLibrary);
BENCHMARK (BM_PowFixedExponentOurs);

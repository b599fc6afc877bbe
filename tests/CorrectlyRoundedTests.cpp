// The correctly rounded functions against MPFR, in CI: every argument of the hard-case table (the
// ones nearest a rounding boundary, found by the exhaustive check) and its neighbours, a strided
// sample of all floats in every family, the underflow range in full, each scalar and in lanes;
// and the flush-to-zero rule. The proof over every argument is scripts/check-maths.sh.

#include "MathsFamilies.h"
#include "MpfrReference.h"
#include "dsp/CorrectlyRoundedHardCases.h"
#include "dsp/CorrectlyRoundedLanes.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define TARNGLOAM_TEST_FLUSH_TO_ZERO 1
#endif

using namespace tarngloam;
using namespace tarngloam::maths;
namespace hardCases = tarngloam::correctlyRounded::hardCases;

namespace
{
// Counts the arguments whose result, scalar or in lanes (four at a time, the last group padded
// with the last argument), is not the expected one, and reports the first few.
int mismatches (const Family& family, const std::vector<float>& arguments, const std::vector<float>& expected)
{
    int count = 0;
    for (size_t i = 0; i < arguments.size(); i += 4)
    {
        float group[4];
        for (size_t j = 0; j < 4; ++j)
            group[j] = arguments[std::min (i + j, arguments.size() - 1)];
        Lanes inLanes;
        if (family.hasLanes())
            inLanes = family.oursInLanes (Lanes::load (group));
        for (size_t j = 0; j < 4 && i + j < arguments.size(); ++j)
        {
            const float want = expected[i + j];
            const float scalar = family.ours (group[j]);
            const float lane = family.hasLanes() ? inLanes[static_cast<int> (j)] : scalar;
            if ((! sameResult (scalar, want) || ! sameResult (lane, want)) && ++count <= 5)
                ADD_FAILURE() << family.name << " (" << std::hexfloat << group[j] << ") = " << scalar << " (lanes " << lane
                              << "), expected " << want;
        }
    }
    return count;
}

// The arguments whose results are not MPFR's, correctly rounded.
int wrongResults (const Family& family, const std::vector<float>& arguments)
{
    useFloatExponentRange();
    std::vector<float> correct;
    for (const float a : arguments)
        correct.push_back (family.mpfr (a));
    return mismatches (family, arguments, correct);
}

// The argument and its two neighbours on each side.
void addWithNeighbours (std::vector<float>& arguments, std::uint32_t bits)
{
    for (std::uint32_t offset = 0; offset <= 4; ++offset)
        arguments.push_back (floatFromBits (bits - 2u + offset));
}

template <std::size_t n>
std::vector<float> hardArguments (const std::array<hardCases::UnaryCase, n>& table)
{
    std::vector<float> arguments;
    for (const auto& c : table)
        addWithNeighbours (arguments, c.argument);
    return arguments;
}

std::vector<float> hardArgumentsOf (const Family& family)
{
    switch (family.kind)
    {
        case Kind::sin: return hardArguments (hardCases::sin);
        case Kind::tan: return hardArguments (hardCases::tan);
        case Kind::tanh: return hardArguments (hardCases::tanh);
        case Kind::exp: return hardArguments (hardCases::exp);
        default: break;
    }
    std::vector<float> arguments;
    for (const auto& c : hardCases::pow)
    {
        const auto base = static_cast<std::uint32_t> (c.arguments >> 32), exponent = static_cast<std::uint32_t> (c.arguments);
        if (family.kind == Kind::powOfBase && base == bitsOf (family.fixed))
            addWithNeighbours (arguments, exponent);
        if (family.kind == Kind::powToExponent && exponent == bitsOf (family.fixed))
            addWithNeighbours (arguments, base);
    }
    return arguments;
}

// Every stride-th float, from an offset that differs between families.
std::vector<float> strided (std::uint64_t stride, std::uint64_t offset)
{
    std::vector<float> arguments;
    for (std::uint64_t bits = offset % stride; bits < (std::uint64_t { 1 } << 32); bits += stride)
        arguments.push_back (floatFromBits (static_cast<std::uint32_t> (bits)));
    return arguments;
}

std::vector<float> everyFloatBetween (float from, float to)
{
    std::vector<float> arguments;
    for (float x = from; x <= to; x = floatFromBits (bitsOf (x) + (x < 0.0f ? -1u : 1u)))
        arguments.push_back (x);
    return arguments;
}

// Runs `check` with the lanes on each path this processor can take: two doubles to a register,
// and four with AVX2.
template <typename Check>
void onEachLanePath (Check&& check)
{
    const bool usual = correctlyRounded::wideLanesInUse;
    for (const bool wide : { false, true })
    {
        if (wide && ! correctlyRounded::wideLanesAvailable())
            continue;
        correctlyRounded::useWideLanes (wide);
        SCOPED_TRACE (wide ? "lanes: four doubles (AVX2)" : "lanes: two doubles");
        check();
    }
    correctlyRounded::useWideLanes (usual);
}
} // namespace

TEST (CorrectlyRounded, EveryHardCaseAndItsNeighboursMatchMpfr)
{
    onEachLanePath ([]
    {
        for (const Family& family : allFamilies())
        {
            const std::vector<float> arguments = hardArgumentsOf (family);
            EXPECT_EQ (wrongResults (family, arguments), 0) << family.name << ", " << arguments.size() << " arguments";
        }
    });
}

TEST (CorrectlyRounded, AStridedSampleOfEveryFamilyMatchesMpfr)
{
    // About a million floats for each function, 65 thousand for each pow family (MPFR's pow is
    // the slow one); prime strides, so every exponent and many mantissas are met.
    std::uint64_t offset = 0;
    for (const Family& family : allFamilies())
    {
        const std::vector<float> arguments = strided (family.isPow() ? 65521 : 4093, offset += 977);
        EXPECT_EQ (wrongResults (family, arguments), 0) << family.name;
        if (family.hasLanes())
            onEachLanePath ([&] { EXPECT_EQ (wrongResults (family, arguments), 0) << family.name; });
    }
}

namespace
{
// The largest relative error of the double evaluations over the arguments, as a multiple of the
// bound that the rounding test assumes (must stay below 1): a slip in a reduction or a
// coefficient shows here long before it rounds a result wrongly.
double largestErrorAgainstBound (const Family& family, const std::vector<float>& arguments)
{
    double largest = 0.0;
    for (const float a : arguments)
    {
        const auto fast = family.fast (a);
        const double v = fast.approximation;
        // Special cases and the saturated ranges (tanh from 10 on, overflow, underflow) return a
        // float, not an evaluation: the bound is not theirs.
        if (v != static_cast<double> (fast.value))
            largest = std::max (largest, family.errorOfApproximation (a) / family.errorBound());
    }
    return largest;
}

std::vector<float> floatsAroundMultiplesOfHalfPi()
{
    // Where x - q pi/2 cancels most, so the reduction's every piece shows: the two floats around
    // each multiple of pi/2 below 2^20 (beyond, the reduction takes the bits of 2/pi).
    std::vector<float> arguments;
    mpfr_t multiple;
    mpfr_init2 (multiple, 128);
    for (long q = 1; q < 667544; ++q)
    {
        mpfr_const_pi (multiple, MPFR_RNDN);
        mpfr_mul_si (multiple, multiple, q, MPFR_RNDN);
        mpfr_div_2ui (multiple, multiple, 1, MPFR_RNDN);
        arguments.push_back (mpfr_get_flt (multiple, MPFR_RNDD));
        arguments.push_back (-mpfr_get_flt (multiple, MPFR_RNDU));
    }
    mpfr_clear (multiple);
    return arguments;
}
} // namespace

TEST (CorrectlyRounded, TheDoubleEvaluationsStayWithinTheirErrorBounds)
{
    const std::vector<float> nearHalfPi = floatsAroundMultiplesOfHalfPi();
    std::vector<float> nearHalfPiSample;
    for (size_t i = 0; i < nearHalfPi.size(); i += 5)
        nearHalfPiSample.push_back (nearHalfPi[i]);
    std::uint64_t offset = 0;
    for (const Family& family : allFamilies())
    {
        std::vector<float> arguments = strided (family.isPow() ? 262139 : 65521, offset += 313);
        const std::vector<float> hard = hardArgumentsOf (family);
        arguments.insert (arguments.end(), hard.begin(), hard.end());
        if (family.kind == Kind::sin || family.kind == Kind::tan)
            arguments.insert (arguments.end(), nearHalfPiSample.begin(), nearHalfPiSample.end());
        const double largest = largestErrorAgainstBound (family, arguments);
        EXPECT_LT (largest, 1.0) << family.name;
        std::printf ("  %-20s largest error %.3g of its bound, over %zu arguments\n", family.name.c_str(), largest, arguments.size());
    }
}

#if TARNGLOAM_NATIVE_LANES
TEST (CorrectlyRounded, TheLanesCheaperEvaluationsStayWithinTheirErrorBounds)
{
    // The lanes evaluate sin by half turns and tanh with an exp of their own, under their own
    // bounds: a slip there would only send more lanes to the scalar path (the results stay right),
    // or, beyond the bound, round some wrongly. Measured here on a sample, the floats around the
    // multiples of pi/2 (every other one is a multiple of pi) and the hard cases.
    namespace lanes = tarngloam::correctlyRoundedLaneDetail;
    namespace kernels = tarngloam::correctlyRounded::kernels;
    struct LaneEvaluation
    {
        const char* name;
        MpfrFunction function;
        DoublePair (*evaluate) (const DoublePair&);
        double bound;
        float limit; // the lanes take arguments below this in magnitude
    };
    const LaneEvaluation evaluations[] = {
        { "sin", MpfrFunction::sin, [] (const DoublePair& x) { return lanes::sinOf<DoublePair, DoublePairBits> (x); }, kernels::laneSinBound, 0x1p20f },
        { "tanh", MpfrFunction::tanh, [] (const DoublePair& x) { return lanes::tanhOf<DoublePair, DoublePairBits> (x); }, kernels::laneTanhBound, 10.0f },
    };
    const std::vector<float> nearHalfPi = floatsAroundMultiplesOfHalfPi();
    for (const auto& evaluation : evaluations)
    {
        std::vector<float> arguments = strided (65521, 977);
        if (evaluation.function == MpfrFunction::sin)
            for (size_t i = 0; i < nearHalfPi.size(); i += 3)
                arguments.push_back (nearHalfPi[i]);
        const auto& family = *std::find_if (allFamilies().begin(), allFamilies().end(), [&] (const Family& f)
                                            { return f.name == evaluation.name; });
        const std::vector<float> hard = hardArgumentsOf (family);
        arguments.insert (arguments.end(), hard.begin(), hard.end());

        double largest = 0.0;
        size_t measured = 0;
        for (const float a : arguments)
        {
            if (! (std::abs (a) < evaluation.limit) || a == 0.0f)
                continue;
            const double v = evaluation.evaluate (DoublePair { a, a })[0];
            largest = std::max (largest, relativeError (evaluation.function, a, v) / evaluation.bound);
            ++measured;
        }
        EXPECT_LT (largest, 1.0) << evaluation.name;
        std::printf ("  %-20s lanes' largest error %.3g of their bound, over %zu arguments\n", evaluation.name, largest, measured);
    }
}
#endif

TEST (CorrectlyRounded, FloatsNearestTheMultiplesOfHalfPiMatchMpfr)
{
    // Every third multiple: the error bound test above takes a sample of the rest.
    std::vector<float> arguments;
    const std::vector<float> all = floatsAroundMultiplesOfHalfPi();
    for (size_t i = 0; i < all.size(); i += 6)
    {
        arguments.push_back (all[i]);
        arguments.push_back (all[i + 1]);
    }
    for (const Family& family : allFamilies())
    {
        if (family.kind == Kind::sin || family.kind == Kind::tan)
        {
            EXPECT_EQ (wrongResults (family, arguments), 0) << family.name;
        }
    }
}

TEST (CorrectlyRounded, SubnormalResultsAreCorrectlyRounded)
{
    const auto& families = allFamilies();
    const Family& exp = families[3];
    ASSERT_EQ (exp.kind, Kind::exp);
    EXPECT_EQ (wrongResults (exp, everyFloatBetween (-104.0f, -87.0f)), 0);
    // 0.5^y from the smallest normal to below half the smallest subnormal: every 16th exponent.
    for (const Family& family : families)
    {
        if (family.kind != Kind::powOfBase || family.fixed != 0.5f)
            continue;
        std::vector<float> exponents;
        const std::vector<float> all = everyFloatBetween (125.0f, 151.0f);
        for (size_t i = 0; i < all.size(); i += 16)
            exponents.push_back (all[i]);
        EXPECT_EQ (wrongResults (family, exponents), 0);
    }
}

#if TARNGLOAM_TEST_FLUSH_TO_ZERO
namespace
{
// Flush-to-zero and denormals-are-zero on for the scope, as on the audio thread.
struct FlushingToZero
{
    unsigned int saved = _mm_getcsr();
    FlushingToZero() { _mm_setcsr (saved | 0x8040u); }
    ~FlushingToZero() { _mm_setcsr (saved); }
};

bool isSubnormal (float x)
{
    const std::uint32_t magnitude = bitsOf (x) & 0x7fffffffu;
    return magnitude != 0 && magnitude < 0x00800000u;
}

// What the rule gives with flushing on, from the result with it off: a subnormal argument acts as
// a zero of its sign, a subnormal result becomes a zero of its sign, and nothing else changes.
std::vector<float> expectedWhenFlushing (const Family& family, const std::vector<float>& arguments)
{
    std::vector<float> expected;
    for (const float a : arguments)
    {
        float r = family.ours (isSubnormal (a) ? (bitsOf (a) >> 31 != 0 ? -0.0f : 0.0f) : a);
        if (isSubnormal (r))
            r = bitsOf (r) >> 31 != 0 ? -0.0f : 0.0f;
        expected.push_back (r);
    }
    return expected;
}

int breachesOfTheFlushRule (const Family& family, const std::vector<float>& arguments)
{
    const std::vector<float> expected = expectedWhenFlushing (family, arguments);
    const FlushingToZero flushing;
    return mismatches (family, arguments, expected);
}
} // namespace

TEST (CorrectlyRounded, WithFlushToZeroSubnormalArgumentsAndResultsAreZerosOfTheirSign)
{
    // Subnormal arguments of both signs, the ranges whose results are subnormal, the hard cases
    // (a table result may be subnormal) and a sample of everything else.
    std::vector<float> subnormals;
    for (std::uint32_t bits = 1; bits < 0x00800000u; bits += 97)
    {
        subnormals.push_back (floatFromBits (bits));
        subnormals.push_back (floatFromBits (bits | 0x80000000u));
    }
    std::uint64_t offset = 0;
    for (const Family& family : allFamilies())
    {
        std::vector<float> arguments = subnormals;
        const std::vector<float> hard = hardArgumentsOf (family);
        arguments.insert (arguments.end(), hard.begin(), hard.end());
        const std::vector<float> sample = strided (262139, offset += 131);
        arguments.insert (arguments.end(), sample.begin(), sample.end());
        if (family.kind == Kind::exp)
        {
            const std::vector<float> underflow = everyFloatBetween (-104.0f, -87.0f);
            arguments.insert (arguments.end(), underflow.begin(), underflow.end());
        }
        if (family.kind == Kind::powOfBase)
        {
            // 0.5^130 is exactly 2^-130: a subnormal that no rounding produces.
            for (const float y : { 127.0f, 130.0f, 149.0f, 149.5f, -127.0f, -130.0f, -149.0f, 63.0f, 65.0f, 43.0f, 44.5f })
                arguments.push_back (y);
        }
        EXPECT_EQ (breachesOfTheFlushRule (family, arguments), 0) << family.name;
        if (family.hasLanes())
            onEachLanePath ([&] { EXPECT_EQ (breachesOfTheFlushRule (family, arguments), 0) << family.name; });
    }
}
#endif

// Checks the correctly rounded functions on every argument of every family (tools/maths/
// MathsFamilies.h), scalar and in lanes, against the correctly rounded result.
//
// The expected result comes from the C library's double function where that is far from a
// rounding boundary: glibc's double sin, tan, tanh, exp and pow are documented within a few units
// in the last place (2^-51 relative); a double result whose interval of 2^-44 relative, 128 times
// wider, rounds to one float gives that float. Every other argument goes to MPFR.
//
// Usage: maths_exhaustive_check [--threads N] [--stride S] [--lanes pairs|wide] [--lanes-against-scalar]
//                               [FAMILY...]   (all families when none is named)
// --stride S checks every S-th group of four arguments only: a quick look, not the proof.
// --lanes picks the lanes' path: two doubles to a register, or four with AVX2 (where the
// processor has it); by default the one the plug-in takes on this machine.
// --lanes-against-scalar checks only the lanes, against the scalar function: for a lane path,
// once the scalar function is proven over every argument, lanes equal to it are proven too.
// Prints, per family: arguments checked, wrong results (scalar, lanes), MPFR calls and times.
// Exits 1 if any result is wrong.

#include "MathsFamilies.h"
#include "MpfrReference.h"
#include "dsp/CorrectlyRoundedLanes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tarngloam;
using namespace tarngloam::maths;

namespace
{
constexpr double filterBound = 0x1p-44;

struct Tally
{
    std::uint64_t checked = 0, wrongScalar = 0, wrongLanes = 0, mpfrCalls = 0;
};

std::mutex printLock;

void reportWrong (const Family& family, const char* which, float a, float got, float expected)
{
    const std::lock_guard<std::mutex> lock (printLock);
    std::printf ("  WRONG %s %s (%a) = %a, correct %a\n", family.name.c_str(), which,
                 static_cast<double> (a), static_cast<double> (got), static_cast<double> (expected));
}

float expectedResult (const Family& family, float a, Tally& tally)
{
    const double d = family.libmDouble (static_cast<double> (a));
    const auto below = static_cast<float> (d * (1.0 - filterBound));
    const auto above = static_cast<float> (d * (1.0 + filterBound));
    if (below == above)
        return below;
    ++tally.mpfrCalls;
    return family.mpfr (a);
}

// Arguments with bits in [first, last], a multiple of four apart.
Tally checkRange (const Family& family, std::uint64_t first, std::uint64_t last, std::uint64_t stride,
                  bool lanesAgainstScalar)
{
    useFloatExponentRange();
    Tally tally;
    const bool lanes = family.hasLanes();
    for (std::uint64_t bits = first; bits <= last; bits += 4 * stride)
    {
        float args[4];
        for (int i = 0; i < 4; ++i)
            args[i] = floatFromBits (static_cast<std::uint32_t> (bits + static_cast<std::uint64_t> (i)));
        Lanes inLanes;
        if (lanes)
            inLanes = family.oursInLanes (Lanes::load (args));
        for (int i = 0; i < 4; ++i)
        {
            const float scalar = family.ours (args[i]);
            ++tally.checked;
            if (lanesAgainstScalar)
            {
                if (! sameResult (inLanes[i], scalar) && ++tally.wrongLanes <= 10)
                    reportWrong (family, "lanes", args[i], inLanes[i], scalar);
                continue;
            }
            const float expected = expectedResult (family, args[i], tally);
            if (! sameResult (scalar, expected))
            {
                if (++tally.wrongScalar <= 10)
                    reportWrong (family, "scalar", args[i], scalar, expected);
            }
            if (lanes && ! sameResult (inLanes[i], expected))
            {
                if (++tally.wrongLanes <= 10)
                    reportWrong (family, "lanes", args[i], inLanes[i], expected);
            }
        }
    }
    return tally;
}

double processSeconds()
{
    return static_cast<double> (std::clock()) / CLOCKS_PER_SEC;
}
} // namespace

int main (int argc, char** argv)
{
    int threads = 1;
    std::uint64_t stride = 1;
    bool lanesAgainstScalar = false;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max (1, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--stride") == 0 && i + 1 < argc)
            stride = std::max (1ull, std::strtoull (argv[++i], nullptr, 10));
        else if (std::strcmp (argv[i], "--lanes") == 0 && i + 1 < argc)
        {
            const bool wide = std::strcmp (argv[++i], "wide") == 0;
            if (wide && ! correctlyRounded::wideLanesAvailable())
            {
                std::fprintf (stderr, "this processor has no AVX2: the wide lanes cannot be checked here\n");
                return 2;
            }
            correctlyRounded::useWideLanes (wide);
        }
        else if (std::strcmp (argv[i], "--lanes-against-scalar") == 0)
            lanesAgainstScalar = true;
        else
            names.push_back (argv[i]);
    }

    bool allRight = true;
    std::printf ("lanes: %s%s\n", correctlyRounded::wideLanesInUse ? "four doubles to a register (AVX2)" : "two doubles to a register",
                 lanesAgainstScalar ? ", against the scalar function" : "");
    std::printf ("%-22s %12s %8s %8s %10s %9s %9s\n", "family", "arguments", "wrong", "wrong", "MPFR", "wall s", "CPU s");
    std::printf ("%-22s %12s %8s %8s %10s %9s %9s\n", "", "", "scalar", "lanes", "calls", "", "");
    for (const Family& family : allFamilies())
    {
        if (! names.empty() && std::find (names.begin(), names.end(), family.name) == names.end())
            continue;
        if (lanesAgainstScalar && ! family.hasLanes())
            continue;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        // Sixteen slices of the arguments in turn, each shared among the threads, with a line on
        // standard error after each: a run cut short still says how far it got.
        constexpr int slices = 16;
        const std::uint64_t sliceSize = (std::uint64_t { 1 } << 32) / slices;
        Tally total;
        for (int slice = 0; slice < slices; ++slice)
        {
            std::vector<Tally> tallies (static_cast<size_t> (threads));
            std::vector<std::thread> workers;
            const std::uint64_t perThread = sliceSize / static_cast<std::uint64_t> (threads) / 4 * 4;
            for (int t = 0; t < threads; ++t)
            {
                const std::uint64_t first = sliceSize * static_cast<std::uint64_t> (slice) + perThread * static_cast<std::uint64_t> (t);
                const std::uint64_t last = t == threads - 1 ? sliceSize * static_cast<std::uint64_t> (slice + 1) - 4 : first + perThread - 4;
                workers.emplace_back ([&, t, first, last] { tallies[static_cast<size_t> (t)] = checkRange (family, first, last, stride, lanesAgainstScalar); });
            }
            for (int t = 0; t < threads; ++t)
            {
                workers[static_cast<size_t> (t)].join();
                const Tally& part = tallies[static_cast<size_t> (t)];
                total.checked += part.checked;
                total.wrongScalar += part.wrongScalar;
                total.wrongLanes += part.wrongLanes;
                total.mpfrCalls += part.mpfrCalls;
            }
            std::fprintf (stderr, "  %s: arguments up to bits 0x%08llx checked: %llu, wrong %llu scalar, %llu lanes\n", family.name.c_str(),
                          static_cast<unsigned long long> (sliceSize * static_cast<std::uint64_t> (slice + 1) - 1),
                          static_cast<unsigned long long> (total.checked), static_cast<unsigned long long> (total.wrongScalar),
                          static_cast<unsigned long long> (total.wrongLanes));
        }
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("%-22s %12llu %8llu %8s %10llu %9.1f %9.1f\n", family.name.c_str(),
                     static_cast<unsigned long long> (total.checked), static_cast<unsigned long long> (total.wrongScalar),
                     family.hasLanes() ? std::to_string (total.wrongLanes).c_str() : "-",
                     static_cast<unsigned long long> (total.mpfrCalls), wall, processSeconds() - cpuStart);
        std::fflush (stdout);
        allRight = allRight && total.wrongScalar == 0 && total.wrongLanes == 0 && (stride > 1 || total.checked == (std::uint64_t { 1 } << 32));
    }
    return allRight ? 0 : 1;
}

// Writes dsp/CorrectlyRoundedHardCases.h: over every argument of every family (MathsFamilies.h),
// the arguments where the fast double evaluation cannot prove its rounding, with MPFR's correctly
// rounded result. Run it after any change to the evaluations or their error bounds, rebuild, then
// run the exhaustive check (scripts/check-maths.sh does all three).
//
// Usage: maths_hard_cases [--threads N] [--cache DIR] OUTPUT_HEADER
// --cache DIR keeps each family's cases in DIR as it is done and reuses them on the next run, so
// that a run cut short resumes where it stopped (delete DIR after changing an evaluation).

#include "MathsFamilies.h"
#include "MpfrReference.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace tarngloam;
using namespace tarngloam::maths;

namespace
{
struct HardCase
{
    float argument, result;
};

// The arguments whose bits the search visits. Every other argument is settled without the table,
// so visiting it could find nothing:
// - sin, tan and tanh are odd, and their evaluations are too, operation by operation (rounding to
//   nearest is symmetric), so a hard case -x is found as the mirror of x;
// - for a fixed base (|log2 b| > 0.35 for all of the plug-in's), exponents of 512 and more in
//   magnitude take the overflow or underflow exit, and below 2^-30 the result is within 2^-29 of
//   1, far from any halfway point; infinities and NaN are special cases;
// - for the fixed exponent, negative bases give NaN, and zeros, infinities and NaN are special.
// The exhaustive check visits everything and would show any hard case missed here as wrong.
bool visited (const Family& family, std::uint32_t bits)
{
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    switch (family.kind)
    {
        case Kind::sin:
        case Kind::tan:
        case Kind::tanh: return bits == magnitude;
        case Kind::exp: return true;
        case Kind::powOfBase: return magnitude >= 0x30800000u && magnitude < 0x44000000u; // [2^-30, 2^9)
        case Kind::powToExponent: return bits > 0 && bits < 0x7f800000u;
    }
    return true;
}

bool isOdd (const Family& family)
{
    return family.kind == Kind::sin || family.kind == Kind::tan || family.kind == Kind::tanh;
}

std::vector<HardCase> findHardCases (const Family& family, int threads)
{
    std::vector<std::vector<HardCase>> parts (static_cast<size_t> (threads));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            useFloatExponentRange();
            auto& found = parts[static_cast<size_t> (t)];
            for (std::uint64_t bits = static_cast<std::uint64_t> (t); bits < (std::uint64_t { 1 } << 32); bits += static_cast<std::uint64_t> (threads))
            {
                if (! visited (family, static_cast<std::uint32_t> (bits)))
                    continue;
                const float a = floatFromBits (static_cast<std::uint32_t> (bits));
                if (family.fast (a).proven)
                    continue;
                found.push_back ({ a, family.mpfr (a) });
                if (isOdd (family) && a != 0.0f)
                    found.push_back ({ -a, family.mpfr (-a) });
            }
        });
    std::vector<HardCase> all;
    for (int t = 0; t < threads; ++t)
    {
        workers[static_cast<size_t> (t)].join();
        all.insert (all.end(), parts[static_cast<size_t> (t)].begin(), parts[static_cast<size_t> (t)].end());
    }
    return all;
}

std::vector<HardCase> cachedOrFound (const Family& family, int threads, const std::string& cacheDir)
{
    if (cacheDir.empty())
        return findHardCases (family, threads);
    std::string file = family.name;
    for (char& c : file)
        if (c == '(' || c == ')' || c == ',')
            c = '_';
    const std::filesystem::path path = std::filesystem::path (cacheDir) / (file + ".txt");
    std::vector<HardCase> cases;
    if (std::ifstream in { path }; in)
    {
        std::uint32_t a, r;
        while (in >> std::hex >> a >> r)
            cases.push_back ({ floatFromBits (a), floatFromBits (r) });
        return cases;
    }
    cases = findHardCases (family, threads);
    std::filesystem::create_directories (cacheDir);
    std::ofstream out (path.string() + ".part");
    for (const HardCase& c : cases)
        out << std::hex << bitsOf (c.argument) << ' ' << bitsOf (c.result) << '\n';
    out.close();
    std::filesystem::rename (path.string() + ".part", path);
    return cases;
}

void writeUnaryTable (std::ofstream& out, const std::string& name, std::vector<HardCase> cases)
{
    std::sort (cases.begin(), cases.end(), [] (const HardCase& a, const HardCase& b) { return bitsOf (a.argument) < bitsOf (b.argument); });
    out << "inline constexpr std::array<UnaryCase, " << cases.size() << "> " << name << " { {\n";
    char line[160];
    for (const HardCase& c : cases)
    {
        std::snprintf (line, sizeof line, "    { 0x%08xu, 0x%08xu }, // %a -> %a\n", bitsOf (c.argument), bitsOf (c.result),
                       static_cast<double> (c.argument), static_cast<double> (c.result));
        out << line;
    }
    out << "} };\n";
}
} // namespace

int main (int argc, char** argv)
{
    int threads = 1;
    std::string cacheDir;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--threads") == 0 && i + 1 < argc)
            threads = std::max (1, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--cache") == 0 && i + 1 < argc)
            cacheDir = argv[++i];
        else
            output = argv[i];
    }
    if (output == nullptr)
    {
        std::fprintf (stderr, "usage: maths_hard_cases [--threads N] [--cache DIR] OUTPUT_HEADER\n");
        return 2;
    }

    std::ofstream out (output);
    out << "#pragma once\n"
           "// Generated by tools/maths (maths_hard_cases, scripts/check-maths.sh): do not edit.\n"
           "// The arguments whose double evaluation lies too near a halfway point between floats for its error\n"
           "// bound, with their correctly rounded results from MPFR. Sorted by argument bits.\n\n"
           "#include <array>\n#include <cstdint>\n\n"
           "namespace tarngloam::correctlyRounded::hardCases\n{\n"
           "struct UnaryCase\n{\n    std::uint32_t argument, result; // float bits\n};\n"
           "struct PowerCase\n{\n    std::uint64_t arguments; // base bits << 32 | exponent bits\n    std::uint32_t result;\n};\n\n";
    std::map<std::uint64_t, float> powCases;
    for (const Family& family : allFamilies())
    {
        const std::vector<HardCase> cases = cachedOrFound (family, threads, cacheDir);
        std::printf ("%-22s %8zu hard cases\n", family.name.c_str(), cases.size());
        std::fflush (stdout);
        if (family.isPow())
            for (const HardCase& c : cases)
                powCases[family.powKey (c.argument)] = c.result;
        else
            writeUnaryTable (out, family.name, cases);
    }
    out << "inline constexpr std::array<PowerCase, " << powCases.size() << "> pow { {\n";
    char line[200];
    for (const auto& [key, result] : powCases)
    {
        std::snprintf (line, sizeof line, "    { 0x%016llxull, 0x%08xu }, // pow (%a, %a) -> %a\n", static_cast<unsigned long long> (key),
                       bitsOf (result), static_cast<double> (floatFromBits (static_cast<std::uint32_t> (key >> 32))),
                       static_cast<double> (floatFromBits (static_cast<std::uint32_t> (key))), static_cast<double> (result));
        out << line;
    }
    out << "} };\n} // namespace tarngloam::correctlyRounded::hardCases\n";
    return 0;
}

#pragma once

// The arguments the correctly rounded functions are proven over, as families of one varying float:
// sin, tan, tanh and exp of every float; pow of each fixed base the plug-in uses with every
// exponent, and of every base with the fixed exponent 0.6. For each: our function, its fast
// evaluation, its lane version where there is one, the C library's double version (the checker's
// filter) and MPFR's correctly rounded result.

#include "dsp/CorrectlyRounded.h"
#include "dsp/CorrectlyRoundedKernels.h"
#include "dsp/SimdLanes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarngloam::maths
{
enum class Kind
{
    sin,
    tan,
    tanh,
    exp,
    powOfBase,     // fixed base, the exponent varies
    powToExponent  // fixed exponent, the base varies
};

struct Family
{
    std::string name;
    Kind kind;
    float fixed = 0.0f;

    float ours (float a) const;
    correctlyRounded::FastResult fast (float a) const;
    bool hasLanes() const;
    Lanes oursInLanes (const Lanes& a) const;
    double libmDouble (double a) const;
    float mpfr (float a) const;
    // The relative error of fast (a).approximation, and the bound the rounding test assumes.
    double errorOfApproximation (float a) const;
    double errorBound() const;
    bool isPow() const { return kind == Kind::powOfBase || kind == Kind::powToExponent; }
    // base bits << 32 | exponent bits, as the hard-case table keys pow.
    std::uint64_t powKey (float a) const;
};

const std::vector<Family>& allFamilies();

float floatFromBits (std::uint32_t bits);
std::uint32_t bitsOf (float x);
// Equal bits, or both NaN.
bool sameResult (float a, float b);
} // namespace tarngloam::maths

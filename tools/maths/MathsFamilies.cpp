/*
 * Dispatches each family's calls by its Kind to the matching correctly rounded function, fast
 * evaluation, C library double, MPFR reference or error bound, so a checker can drive every family
 * through one Family value. The two pow kinds share the same routines and differ only in which
 * argument the stored fixed value fills. allFamilies builds its list on the first call and returns
 * the same static vector after that. The bit helpers compare results exactly, and any two NaNs
 * count as equal.
 */
#include "MathsFamilies.h"

#include "MpfrReference.h"
#include "dsp/CorrectlyRoundedLanes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarngloam::maths
{
namespace cr = correctlyRounded;

float Family::ours (float a) const
{
    switch (kind)
    {
        case Kind::sin: return cr::sin (a);
        case Kind::tan: return cr::tan (a);
        case Kind::tanh: return cr::tanh (a);
        case Kind::exp: return cr::exp (a);
        case Kind::powOfBase: return cr::pow (fixed, a);
        case Kind::powToExponent: return cr::pow (a, fixed);
    }
    // Reached only for a kind outside the six enumerators, because each listed case returns first.
    return 0.0f;
}

cr::FastResult Family::fast (float a) const
{
    switch (kind)
    {
        case Kind::sin: return cr::fastSin (a);
        case Kind::tan: return cr::fastTan (a);
        case Kind::tanh: return cr::fastTanh (a);
        case Kind::exp: return cr::fastExp (a);
        case Kind::powOfBase: return cr::fastPow (fixed, a);
        case Kind::powToExponent: return cr::fastPow (a, fixed);
    }
    return {};
}

bool Family::hasLanes() const { return kind == Kind::sin || kind == Kind::tanh; }

Lanes Family::oursInLanes (const Lanes& a) const
{
    // Callers must check hasLanes first, because every kind other than sin falls to the tanh
    // lanes.
    return kind == Kind::sin ? correctlyRoundedSinLanes (a) : correctlyRoundedTanhLanes (a);
}

double Family::libmDouble (double a) const
{
    switch (kind)
    {
        case Kind::sin: return std::sin (a);
        case Kind::tan: return std::tan (a);
        case Kind::tanh: return std::tanh (a);
        case Kind::exp: return std::exp (a);
        case Kind::powOfBase: return std::pow (static_cast<double> (fixed), a);
        case Kind::powToExponent: return std::pow (a, static_cast<double> (fixed));
    }
    return 0.0;
}

float Family::mpfr (float a) const
{
    switch (kind)
    {
        case Kind::sin: return mpfrCorrect (MpfrFunction::sin, a);
        case Kind::tan: return mpfrCorrect (MpfrFunction::tan, a);
        case Kind::tanh: return mpfrCorrect (MpfrFunction::tanh, a);
        case Kind::exp: return mpfrCorrect (MpfrFunction::exp, a);
        case Kind::powOfBase: return mpfrCorrectPow (fixed, a);
        case Kind::powToExponent: return mpfrCorrectPow (a, fixed);
    }
    return 0.0f;
}

double Family::errorOfApproximation (float a) const
{
    // Only the approximation field of the fast result is measured, against MPFR's value at 160
    // bits.
    const double v = fast (a).approximation;
    switch (kind)
    {
        case Kind::sin: return relativeError (MpfrFunction::sin, a, v);
        case Kind::tan: return relativeError (MpfrFunction::tan, a, v);
        case Kind::tanh: return relativeError (MpfrFunction::tanh, a, v);
        case Kind::exp: return relativeError (MpfrFunction::exp, a, v);
        case Kind::powOfBase: return relativeErrorOfPow (fixed, a, v);
        case Kind::powToExponent: return relativeErrorOfPow (a, fixed, v);
    }
    return 0.0;
}

double Family::errorBound() const
{
    namespace kernels = correctlyRounded::kernels;
    switch (kind)
    {
        case Kind::sin: return kernels::sinBound;
        case Kind::tan: return kernels::tanBound;
        case Kind::tanh: return kernels::tanhBound;
        case Kind::exp: return kernels::expBound;
        case Kind::powOfBase:
        // Both pow kinds evaluate the same pow, so they share one bound.
        case Kind::powToExponent: return kernels::powBound;
    }
    return 0.0;
}

std::uint64_t Family::powKey (float a) const
{
    const float base = kind == Kind::powOfBase ? fixed : a;
    const float exponent = kind == Kind::powOfBase ? a : fixed;
    // For example, with powOfBase, fixed 0.5 and a = 2, the high word holds 0x3F000000 (0.5) and
    // the low word holds 0x40000000 (2.0).
    return (static_cast<std::uint64_t> (bitsOf (base)) << 32) | bitsOf (exponent);
}

const std::vector<Family>& allFamilies()
{
    // The bases and the exponent of the plug-in's pow calls (dsp/: the fuzz curve, the filters'
    // corners, the reverb's line gains, the clip threshold).
    static const std::vector<Family> families = [] {
        std::vector<Family> list { { "sin", Kind::sin }, { "tan", Kind::tan }, { "tanh", Kind::tanh }, { "exp", Kind::exp } };
        for (const float base : { 5.0f, 0.5f, 4.0f, 0.35f, 0.78f, 0.42105263f, 0.125f, 10.0f })
        {
            char name[64];
            // With %.9g, 0.125 prints as "pow(0.125,y)", and nine significant digits are enough to
            // keep each float base's name distinct.
            std::snprintf (name, sizeof name, "pow(%.9g,y)", static_cast<double> (base));
            list.push_back ({ name, Kind::powOfBase, base });
        }
        list.push_back ({ "pow(x,0.6)", Kind::powToExponent, 0.6f });
        return list;
    }();
    return families;
}

float floatFromBits (std::uint32_t bits) { return bitCast<float> (bits); }
std::uint32_t bitsOf (float x) { return bitCast<std::uint32_t> (x); }

bool sameResult (float a, float b)
{
    // a != a holds only for NaN, so NaNs with different payloads still match. +0 and -0 differ
    // because their bits differ.
    return bitsOf (a) == bitsOf (b) || (a != a && b != b);
}
} // namespace tarngloam::maths

#include "MpfrReference.h"

#include <mpfr.h>

#include <cmath>

namespace tarngloam::maths
{
void useFloatExponentRange()
{
    // Float's normal range is [2^-126, 2^128) and its smallest subnormal 2^-149; MPFR's numbers
    // are 0.1xxx times a power of two, hence one more in each exponent.
    mpfr_set_emin (-148);
    mpfr_set_emax (128);
}

namespace
{
    // A float result as float would round it: into the exponent range, then subnormals to
    // their fewer bits.
    float asFloat (mpfr_t result, int ternary)
    {
        ternary = mpfr_check_range (result, ternary, MPFR_RNDN);
        mpfr_subnormalize (result, ternary, MPFR_RNDN);
        return mpfr_get_flt (result, MPFR_RNDN);
    }
} // namespace

namespace
{
    // Three 24-bit numbers for each thread, set up once: the checks call MPFR millions of times.
    struct Numbers
    {
        mpfr_t a, b, result;
        Numbers() { mpfr_inits2 (24, a, b, result, static_cast<mpfr_ptr> (nullptr)); }
        ~Numbers() { mpfr_clears (a, b, result, static_cast<mpfr_ptr> (nullptr)); }
    };

    Numbers& numbers()
    {
        thread_local Numbers perThread;
        return perThread;
    }
} // namespace

float mpfrCorrect (MpfrFunction function, float x)
{
    Numbers& n = numbers();
    mpfr_set_flt (n.a, x, MPFR_RNDN);
    int ternary = 0;
    switch (function)
    {
        case MpfrFunction::sin: ternary = mpfr_sin (n.result, n.a, MPFR_RNDN); break;
        case MpfrFunction::tan: ternary = mpfr_tan (n.result, n.a, MPFR_RNDN); break;
        case MpfrFunction::tanh: ternary = mpfr_tanh (n.result, n.a, MPFR_RNDN); break;
        case MpfrFunction::exp: ternary = mpfr_exp (n.result, n.a, MPFR_RNDN); break;
    }
    return asFloat (n.result, ternary);
}

float mpfrCorrectPow (float base, float exponent)
{
    Numbers& n = numbers();
    mpfr_set_flt (n.a, base, MPFR_RNDN);
    mpfr_set_flt (n.b, exponent, MPFR_RNDN);
    return asFloat (n.result, mpfr_pow (n.result, n.a, n.b, MPFR_RNDN));
}
namespace
{
    // The relative error against an exact value that `compute` puts in its argument, in MPFR's
    // widest exponent range (float's would underflow).
    template <typename Compute>
    double relativeErrorAgainst (double approximation, Compute&& compute)
    {
        const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
        mpfr_set_emin (mpfr_get_emin_min());
        mpfr_set_emax (mpfr_get_emax_max());
        mpfr_t exact, difference;
        mpfr_inits2 (160, exact, difference, static_cast<mpfr_ptr> (nullptr));
        compute (exact);
        double error = 0.0;
        if (mpfr_regular_p (exact) != 0)
        {
            mpfr_sub_d (difference, exact, approximation, MPFR_RNDN);
            mpfr_div (difference, difference, exact, MPFR_RNDN);
            error = std::fabs (mpfr_get_d (difference, MPFR_RNDU));
        }
        mpfr_clears (exact, difference, static_cast<mpfr_ptr> (nullptr));
        mpfr_set_emin (emin);
        mpfr_set_emax (emax);
        return error;
    }
} // namespace

double relativeError (MpfrFunction function, float x, double approximation)
{
    return relativeErrorAgainst (approximation, [&] (mpfr_t exact) {
        mpfr_t a;
        mpfr_init2 (a, 24);
        mpfr_set_flt (a, x, MPFR_RNDN);
        switch (function)
        {
            case MpfrFunction::sin: mpfr_sin (exact, a, MPFR_RNDN); break;
            case MpfrFunction::tan: mpfr_tan (exact, a, MPFR_RNDN); break;
            case MpfrFunction::tanh: mpfr_tanh (exact, a, MPFR_RNDN); break;
            case MpfrFunction::exp: mpfr_exp (exact, a, MPFR_RNDN); break;
        }
        mpfr_clear (a);
    });
}

double relativeErrorOfPow (float base, float exponent, double approximation)
{
    return relativeErrorAgainst (approximation, [&] (mpfr_t exact) {
        mpfr_t b, y;
        mpfr_inits2 (24, b, y, static_cast<mpfr_ptr> (nullptr));
        mpfr_set_flt (b, base, MPFR_RNDN);
        mpfr_set_flt (y, exponent, MPFR_RNDN);
        mpfr_pow (exact, b, y, MPFR_RNDN);
        mpfr_clears (b, y, static_cast<mpfr_ptr> (nullptr));
    });
}
} // namespace tarngloam::maths

#include "dsp/FuzzCurve.h"

#include "dsp/DspPrimitives.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{

Lanes clipFuzzStage (const Lanes& u, float threshold, float negativeScale)
{
    const Lanes t = Lanes::selectLess (u, 0.0f, threshold * negativeScale, threshold);
    return softClipLanes (u, t, t * 0.45f);
}

namespace
{
    // The static two-stage curve with the bias of an envelope at 0.5, without tone and output
    // gain, on four inputs.
    Lanes staticCurve (const FuzzCurve& c, const Lanes& x)
    {
        Lanes u = (x + c.bias * 0.5f) * c.preGain;
        u = clipFuzzStage (u, c.threshold1, c.negativeScale);
        u = u * c.interGain;
        return clipFuzzStage (u, c.threshold2, c.negativeScale);
    }

    const HalfScaleSineCycle<256> referenceSine;
} // namespace

FuzzCurve makeFuzzCurve (float ctl)
{
    const float a = correctlyRounded::pow (clamp01 (ctl), 0.6f);

    FuzzCurve c;
    c.bias = a * (-0.07f);
    c.preGain = correctlyRounded::pow (5.0f, a);
    c.threshold1 = correctlyRounded::pow (0.5f, a);
    c.interGain = correctlyRounded::pow (4.0f, a);
    c.threshold2 = correctlyRounded::pow (0.35f, a);
    c.negativeScale = 1.0f - a * 0.4f;

    // Peak over a full-scale ramp from -1 to +1 in steps of 1/64. Every step of the curve (sums
    // and products with positive gains, a correctly rounded tanh, the knee joining the straight
    // part at the threshold) never decreases, so the peak is at one end of the ramp.
    const Lanes ends = staticCurve (c, Lanes::generate ([] (int i) { return i == 0 ? -1.0f : 1.0f; }));
    const float peak = std::max (std::fabs (ends[0]), std::fabs (ends[1]));

    // Loudness of a half-scale sine before and after the curve, summed in order.
    const double sumIn = referenceSine.energy;
    double sumOut = 0.0;
    for (std::size_t j = 0; j < std::size (referenceSine.samples); j += Lanes::width)
    {
        const Lanes y = staticCurve (c, Lanes::load (referenceSine.samples + j));
        for (int i = 0; i < Lanes::width; ++i)
            sumOut += static_cast<double> (y[i]) * static_cast<double> (y[i]);
    }

    const float limitGain = (1.0f - a * 0.14f) / std::max (peak, 0.0001f);
    const float ratio = static_cast<float> (std::sqrt (std::max (sumOut, 1e-20) / std::max (sumIn, 1e-20)));
    const float loudnessGain = 1.0f / std::max (ratio, 0.0001f);
    c.outputGain = std::min (limitGain, loudnessGain);
    return c;
}
} // namespace tarngloam

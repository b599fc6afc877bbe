/*
 * Checks the shared DSP helpers against hand-worked values: cubic reads from a circular buffer
 * with index wrapping, fractional reads a given delay behind a write index, the soft clipper's
 * knee, and the design clamps and settled behaviour of the state-variable lowpass, DC blocker and
 * one-pole smoother. Most expectations are exact equalities, so they pin the float arithmetic
 * order and not just the shape of the result.
 */
#include "dsp/DspPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tarngloam;

TEST (ReadHermite, HitsThePointsAndWrapsIndices)
{
    const std::vector<float> buffer = { 0.5f, -1.25f, 3.0f, 0.75f, -2.0f, 1.5f, 0.125f, -0.375f };
    const int length = static_cast<int> (buffer.size());

    // Each case reads the buffer at index plus fraction, with indices wrapping modulo the length:
    // length + 2 reads buffer[2] (3.0) and -1 reads buffer[7] (-0.375). A zero tolerance marks the
    // cases that must come back bit-exact.
    const struct
    {
        int index;
        float fraction;
        float expected;
        float tolerance;
    } cases[] = {
        { 2, 0.0f, 3.0f, 0.0f },              // fraction 0 is the point itself, exactly
        { 2, 1.0f, 0.75f, 1.0e-6f },          // fraction 1 is the next point, up to rounding
        { -1, 0.0f, -0.375f, 0.0f },          // -1 wraps to the end
        { -2, 0.0f, 0.125f, 0.0f },           // -2 wraps to the end
        { length + 2, 0.0f, 3.0f, 0.0f },     // past the end wraps to the start
        { -1, 1.0f, 0.5f, 1.0e-6f },          // reading across the wrap
        { 0, 0.0f, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (readHermite (buffer.data(), length, c.index, c.fraction), c.expected, c.tolerance)
            << "index " << c.index << " fraction " << c.fraction;

    // Midway on a straight line the cubic is exact.
    const std::vector<float> ramp = { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f };
    EXPECT_FLOAT_EQ (readHermite (ramp.data(), 8, 3, 0.5f), 3.5f);
}

TEST (ReadBehind, ReadsTheSignalDelaySamplesBack)
{
    std::vector<float> ramp (64);
    for (int i = 0; i < 64; ++i)
        ramp[static_cast<size_t> (i)] = static_cast<float> (i);
    const int writeIndex = 40; // the newest sample is 40

    EXPECT_FLOAT_EQ (readBehind (ramp.data(), 64, writeIndex, 0.0f), 38.0f);  // below 2: two back
    EXPECT_FLOAT_EQ (readBehind (ramp.data(), 64, writeIndex, 1.9f), 38.0f);
    EXPECT_FLOAT_EQ (readBehind (ramp.data(), 64, writeIndex, 2.0f), 38.0f);
    // The newest sample is 40, so the read sits at 40 minus the delay: 10.5 back lands halfway
    // between 29 and 30, which on the ramp interpolates to 29.5. Delays below 2 are held at 2,
    // giving 38.
    EXPECT_FLOAT_EQ (readBehind (ramp.data(), 64, writeIndex, 10.5f), 29.5f);
    EXPECT_FLOAT_EQ (readBehind (ramp.data(), 64, writeIndex, 30.0f), 10.0f);
    // Longer delays are held at length - 4 (here wrapping behind index 0).
    EXPECT_EQ (readBehind (ramp.data(), 64, writeIndex, 1000.0f), readBehind (ramp.data(), 64, writeIndex, 60.0f));
}

TEST (SoftClip, KneeAndSaturation)
{
    // Inputs whose magnitude is at or below the threshold pass through unchanged, bit for bit.
    // Beyond it the curve saturates towards threshold plus knee, 0.88 + 0.1 = 0.98, and does the
    // same for negative input.
    EXPECT_EQ (softClip (0.88f, 0.88f, 0.1f), 0.88f);
    EXPECT_EQ (softClip (-0.88f, 0.88f, 0.1f), -0.88f);
    EXPECT_EQ (softClip (0.3f, 0.88f, 0.1f), 0.3f);
    EXPECT_FLOAT_EQ (softClip (10.0f, 0.88f, 0.1f), 0.98f);
    EXPECT_FLOAT_EQ (softClip (-10.0f, 0.88f, 0.1f), -0.98f);
    // Slope 1 at the threshold: just above it the curve still follows x.
    EXPECT_NEAR (softClip (0.881f, 0.88f, 0.1f), 0.881f, 1.0e-6f);
}

TEST (SvfLowpass, DesignLimits)
{
    const struct
    {
        double rate;
        float cutoff, q, designedCutoff, designedQ;
    } cases[] = {
        { 44100.0, 5.0f, 0.707f, 10.0f, 0.707f },
        { 44100.0, 30000.0f, 0.707f, 20947.5f, 0.707f },
        { 44100.0, 1000.0f, 0.01f, 1000.0f, 0.05f },
        { 96000.0, 5000.0f, 0.707f, 5000.0f, 0.707f },
    };

    // The cutoff is held at 10 Hz or more and below 0.475 of the rate, so 30000 at 44100 becomes
    // 20947.5. Q is held at 0.05 or more. g is tan(pi × cutoff / rate), k is 1/Q and a1 is 1/(1 +
    // g(g + k)), grouped as written so that the comparison is exact.
    for (const auto& c : cases)
    {
        SvfLowpass filter;
        filter.prepare (c.rate);
        filter.setParameters (c.cutoff, c.q);
        const float fs = static_cast<float> (c.rate);
        EXPECT_EQ (filter.g, correctlyRounded::tan (c.designedCutoff * pi / fs)) << c.cutoff;
        EXPECT_EQ (filter.k, 1.0f / c.designedQ) << c.q;
        EXPECT_EQ (filter.a1, 1.0f / ((filter.k * filter.g + 1.0f) + filter.g * filter.g));
    }

    // Without prepare the filter still accepts parameters. k depends only on Q, and here it is
    // 1/0.707 in float.
    SvfLowpass filter;
    filter.setParameters (5000.0f, 0.707f);
    EXPECT_EQ (filter.k, 1.4144272f);
}

TEST (SvfLowpass, UnityGainAtDcOnceSettled)
{
    SvfLowpass filter;
    filter.prepare (48000.0);
    filter.setParameters (200.0f, 0.707f);
    float y = 0.0f;
    // 20000 samples at 48 kHz span many time constants of a 200 Hz lowpass, so the output settles
    // onto the input, which shows unity gain at DC.
    for (int i = 0; i < 20000; ++i)
        y = filter.processSample (0.7f);
    EXPECT_NEAR (y, 0.7f, 1.0e-5f);
}

TEST (DcBlocker, ConstantInputDecaysByRPerSample)
{
    DcBlocker blocker;
    blocker.prepare (44100.0);
    EXPECT_EQ (blocker.R, 1.0f - 75.398224f / 44100.0f);

    // With zero history the first output equals the input. After that a constant input adds
    // nothing new, so each output is R times the last one, a pure decay.
    float previous = blocker.processSample (1.0f);
    EXPECT_EQ (previous, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        const float y = blocker.processSample (1.0f);
        EXPECT_EQ (y, blocker.R * previous);
        previous = y;
    }
}

TEST (OnePole, CoefficientAndStep)
{
    EXPECT_EQ (OnePole::coefficientFor (1000.0f, 44100.0f), 1.0f - correctlyRounded::exp (1000.0f * -6.2831855f / 44100.0f));
    // The corner is held below 0.45 of the rate.
    EXPECT_EQ (OnePole::coefficientFor (19000.0f, 32000.0f), OnePole::coefficientFor (14400.0f, 32000.0f));
    EXPECT_NEAR (OnePole::coefficientFor (8000.0f, 44100.0f), 0.680119f, 1.0e-6f);

    // Starting from 0 with coefficient 0.25, each step moves a quarter of the way to the input: 0
    // → 0.25 → 0.25 + 0.25 × 0.75 = 0.4375.
    OnePole pole { 0.25f, 0.0f };
    EXPECT_EQ (pole.processSample (1.0f), 0.25f);
    EXPECT_EQ (pole.processSample (1.0f), 0.4375f);
}

/*
 * Tests the fuzz module and its pieces: timings that follow the sample rate, the fuzz curve built
 * from a 0..1 control, the four-lane knee stage against the scalar soft clip, the half-band taps,
 * and the 48-sample latency of the oversampling path. Whole-module tests reach into private state
 * through ModuleProbe. They check the dry/wet mix glide, the envelope's hold and release, mono
 * processing that leaves channel 1 untouched, and that an empty block changes nothing. At control
 * 0 the output is the dry input delayed by the same 48 samples the wet path takes.
 */
#include "ModuleTestHelpers.h"
#include "ModuleProbe.h"

#include "dsp/FuzzModule.h"

#include <limits>

using namespace tarngloam;
using namespace testing_support;

TEST (FuzzModule, SizesAndTimingsFollowTheSampleRate)
{
    // The hold is 0.025 of the rate, truncated, and the ramp 0.03 of the rate. 0.025 × 44100 =
    // 1102.5 gives 1102, and 0.03 × 44100 = 1323; at 96 kHz they are 2400 and 2880. The release
    // factor is exp(-1 / (0.2 × rate)) per sample.
    const struct
    {
        double rate;
        int holdSamples, rampSteps;
    } cases[] = { { 44100.0, 1102, 1323 }, { 96000.0, 2400, 2880 } };

    for (const auto& c : cases)
    {
        auto fuzz = preparedAt<FuzzModule> (c.rate);
        EXPECT_EQ (ModuleProbe::holdSamples (fuzz), c.holdSamples) << c.rate;
        EXPECT_EQ (rampSteps (ModuleProbe::amount (fuzz)), c.rampSteps) << c.rate;
        EXPECT_EQ (ModuleProbe::releaseFactor (fuzz), tarngloam::correctlyRounded::exp (-1.0f / (static_cast<float> (c.rate) * 0.2f)));
    }
}

TEST (FuzzModule, CurveAtZeroIsTheIdentity)
{
    // Control 0 gives no bias, unit gains, thresholds of 1 and the same knees for both signs.
    const auto curve = makeFuzzCurve (0.0f);
    EXPECT_EQ (curve.bias, 0.0f);
    EXPECT_EQ (curve.preGain, 1.0f);
    EXPECT_EQ (curve.threshold1, 1.0f);
    EXPECT_EQ (curve.interGain, 1.0f);
    EXPECT_EQ (curve.threshold2, 1.0f);
    EXPECT_EQ (curve.negativeScale, 1.0f);
    EXPECT_EQ (curve.outputGain, 1.0f);

    // At full control negative swings meet knees at 0.6 of the positive ones.
    const auto full = makeFuzzCurve (1.0f);
    EXPECT_FLOAT_EQ (full.negativeScale, 0.6f);
    EXPECT_FLOAT_EQ (full.preGain, 5.0f);
    EXPECT_LE (full.outputGain, 1.0f);
    // A control above 1 is clamped to 1, so preGain matches the full-control curve.
    EXPECT_EQ (makeFuzzCurve (2.0f).preGain, full.preGain) << "control is limited to 0..1";
}

TEST (FuzzModule, TheCurveNeverFallsSoItsPeakOverTheRampIsAtAnEnd)
{
    // The curve's design takes the peak over the ramp from -1 to +1 from its two ends alone; that
    // holds only while every step of the curve, knees included, never falls. Checked here on
    // the whole ramp, each stage with the scalar soft clip, for controls across the range.
    for (int step = 0; step <= 200; ++step)
    {
        const float control = static_cast<float> (step) / 200.0f;
        const FuzzCurve c = makeFuzzCurve (control);
        // Mirrors the stage as the curve uses it. A negative input meets a threshold scaled by
        // negativeScale, and the knee width is 0.45 of the threshold.
        const auto stage = [&] (float u, float threshold)
        {
            const float t = u < 0.0f ? threshold * c.negativeScale : threshold;
            return tarngloam::softClip (u, t, t * 0.45f);
        };
        // The bias is added at half strength before the pre-gain, followed by two soft-clip stages
        // with interGain between them.
        const auto curve = [&] (float x)
        { return stage (stage ((x + c.bias * 0.5f) * c.preGain, c.threshold1) * c.interGain, c.threshold2); };

        float previous = -std::numeric_limits<float>::infinity(), peak = 0.0f;
        for (int i = 0; i <= 128; ++i)
        {
            // Ramp point i maps to 2i / 128 - 1, so 129 points step by 1/64 from -1 to +1.
            const float y = curve ((static_cast<float> (i) + static_cast<float> (i)) * 0.0078125f - 1.0f);
            // ASSERT ends the test at the first fall, because a falling curve would make the peak
            // check below meaningless.
            ASSERT_GE (y, previous) << "control " << control << ", ramp point " << i;
            previous = y;
            peak = std::max (peak, std::fabs (y));
        }
        // Exact equality: the largest magnitude on the ramp must be one of the two endpoint
        // values.
        EXPECT_EQ (peak, std::max (std::fabs (curve (-1.0f)), std::fabs (curve (1.0f)))) << control;
    }
}

TEST (FuzzModule, TheKneeStagesInLanesAreTheScalarStages)
{
    // clipFuzzStage picks each lane's knee by its sign: lanes of both signs, below, on and above
    // the knees, against the scalar soft clip with the threshold chosen as the curve chooses it.
    const float inputs[] = { -3.0f, -0.7f, -0.61f, -0.2f, -0.0f, 0.0f, 0.3f, 0.99f, 1.0f, 1.01f, 2.5f, 40.0f };
    for (const float threshold : { 1.0f, 0.55f })
    {
        for (const float negativeScale : { 1.0f, 0.6f })
        {
            // The twelve inputs are split into three loads of four lanes.
            for (size_t first = 0; first + 4 <= std::size (inputs); first += 4)
            {
                const auto lanes = clipFuzzStage (tarngloam::Lanes::load (inputs + first), threshold, negativeScale);
                for (int i = 0; i < 4; ++i)
                {
                    const float u = inputs[first + static_cast<size_t> (i)];
                    const float t = u < 0.0f ? threshold * negativeScale : threshold;
                    EXPECT_EQ (lanes[i], tarngloam::softClip (u, t, t * 0.45f)) << u << " " << threshold << " " << negativeScale;
                }
            }
        }
    }
}

TEST (FuzzModule, HalfBandTapsAreSymmetricAndSumToOne)
{
    double sum = 0.0;
    for (int j = 0; j < 48; ++j)
    {
        // Tap j must equal tap 47 - j, which makes the filter linear-phase.
        EXPECT_EQ (OversampledShaper::halfbandTaps[j], OversampledShaper::halfbandTaps[47 - j]) << j;
        sum += OversampledShaper::halfbandTaps[j];
    }
    // The taps summed in double come to 0.999995 within 1e-6, so DC passes at very nearly unit
    // gain.
    EXPECT_NEAR (sum, 0.999995, 1.0e-6);
}

TEST (FuzzModule, OversamplingPathDelaysAnImpulseBy48Samples)
{
    // With an identity curve and the tone lowpass opened fully, the shaper is the pure
    // up/down-sampling path; its impulse response must peak exactly where the dry path lands.
    OversampledShaper shaper;
    // A coefficient of 1 makes the one-pole output equal its input at each step, which opens the
    // tone filter fully.
    ModuleProbe::tone (shaper)[0].coefficient = 1.0f;
    const auto identity = makeFuzzCurve (0.0f);

    // Two chunks, so that the history carried from one chunk to the next is part of the path.
    float signal[2 * OversampledShaper::maxChunk] {};
    signal[0] = 0.5f;
    // Zero biases leave the identity curve's input unshifted.
    const float biases[OversampledShaper::maxChunk] {};
    for (int start = 0; start < 2 * OversampledShaper::maxChunk; start += OversampledShaper::maxChunk)
    {
        float* chunk = signal + start;
        shaper.processChunk (0, 1, &chunk, OversampledShaper::maxChunk, identity, biases);
    }

    int peakIndex = -1;
    float peak = 0.0f;
    for (int i = 0; i < 2 * OversampledShaper::maxChunk; ++i)
    {
        if (std::abs (signal[i]) > peak)
        {
            peak = std::abs (signal[i]);
            peakIndex = i;
        }
    }
    // The peak must land at latencySamples, the same 48 samples by which the dry path is delayed.
    EXPECT_EQ (peakIndex, FuzzModule::latencySamples);
    EXPECT_NEAR (peak, 0.5f, 0.02f); // unity gain through the up/down pair
}

TEST (FuzzModule, AtZeroOutputIsTheInputDelayedBy48Samples)
{
    auto fuzz = settledModule<FuzzModule> (0.0f);
    const auto input = makeTestBuffer (2, 6000);
    auto output = copyOf (input);
    // Block sizes of 512, 7 and 1000 make the dry delay carry its state across uneven block edges.
    processInBlocks (output, { 512, 7, 1000 }, [&] (auto& block) { fuzz.process (block, 2); });

    for (int ch = 0; ch < 2; ++ch)
    {
        // The first 48 outputs come from the delay line's zeroed contents.
        for (int i = 0; i < 48; ++i)
            ASSERT_EQ (output.getSample (ch, i), 0.0f);
        EXPECT_TRUE (bitIdentical (output.getReadPointer (ch) + 48, input.getReadPointer (ch), 6000 - 48)) << ch;
    }
    EXPECT_NE (ModuleProbe::upHistory (ModuleProbe::shaper (fuzz))[0][5], 0.0f) << "the wet path keeps running underneath";
}

TEST (FuzzModule, WetMixIsFullFromAControlOf8Percent)
{
    const struct
    {
        // The mix rises linearly with control up to 0.08 and then stays at 1, so 0.04 / 0.08 =
        // 0.5.
        float control, mix;
    } cases[] = { { 0.0f, 0.0f }, { 0.04f, 0.5f }, { 0.08f, 1.0f }, { 0.5f, 1.0f } };

    for (const auto& c : cases)
    {
        auto fuzz = settledModule<FuzzModule> (c.control);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        fuzz.process (buffer, 2);
        // previousMix holds the mix reached at the end of the block just processed.
        EXPECT_FLOAT_EQ (ModuleProbe::previousMix (fuzz), c.mix) << c.control;
    }
}

TEST (FuzzModule, MixGlidesLinearlyAcrossTheBlock)
{
    // Two identical modules at full control; one starts the block from a mix of 0, the other
    // from 1, so their outputs reveal the first one's per-sample mix.
    auto gliding = settledModule<FuzzModule> (1.0f);
    auto full = settledModule<FuzzModule> (1.0f);
    auto warmUp = makeTestBuffer (2, 2048, 9);
    auto warmUpCopy = copyOf (warmUp);
    gliding.process (warmUp, 2);
    full.process (warmUpCopy, 2);
    // Only the gliding module's mix is restarted at 0, so it ramps up across the next block while
    // the other module stays at 1.
    ModuleProbe::previousMix (gliding) = 0.0f;

    const int n = 400;
    // The input is made with the same arguments as the warm-up and read from sample 2048 on.
    const auto input = makeTestBuffer (2, 2048 + n, 9);
    juce::AudioBuffer<float> a (2, n), b (2, n);
    for (int ch = 0; ch < 2; ++ch)
    {
        a.copyFrom (ch, 0, input, ch, 2048, n);
        b.copyFrom (ch, 0, input, ch, 2048, n);
    }
    gliding.process (a, 2);
    full.process (b, 2);

    int checked = 0;
    for (int i = 0; i < n; ++i)
    {
        // The dry signal is the input 48 samples earlier, matching the module's latency.
        const float dry = input.getSample (0, 2048 + i - 48);
        const float wetMinusDry = b.getSample (0, i) - dry;
        // Samples where wet and dry nearly agree are skipped, because the ratio would divide by a
        // tiny number.
        if (std::abs (wetMinusDry) < 0.05f)
            continue;
        // With mix m the output is dry + m(wet - dry), so this ratio is m. It should be (i + 1) /
        // n at sample i, reaching exactly 1 at the last sample.
        EXPECT_NEAR ((a.getSample (0, i) - dry) / wetMinusDry, static_cast<float> (i + 1) / n, 2.0e-3f) << i;
        ++checked;
    }
    EXPECT_GT (checked, 50);
    EXPECT_EQ (ModuleProbe::previousMix (gliding), 1.0f);
}

TEST (FuzzModule, EnvelopeHoldsThenReleasesOnSilence)
{
    auto fuzz = settledModule<FuzzModule> (0.5f);
    juce::AudioBuffer<float> buffer (1, 3000);
    buffer.clear();
    // A single 0.8 peak at sample 0, followed by silence.
    buffer.setSample (0, 0, 0.8f);
    const int hold = ModuleProbe::holdSamples (fuzz);

    juce::AudioBuffer<float> first (1, 1 + hold);
    // One block holding the peak plus holdSamples silent samples uses up the hold exactly.
    first.copyFrom (0, 0, buffer, 0, 0, 1 + hold);
    fuzz.process (first, 1);
    EXPECT_EQ (ModuleProbe::envelope (fuzz), 0.8f) << "held for holdSamples after the peak";
    EXPECT_EQ (ModuleProbe::holdCounter (fuzz), 0);

    juce::AudioBuffer<float> next (1, 10);
    next.clear();
    fuzz.process (next, 1);
    float expected = 0.8f;
    // Each silent sample after the hold multiplies the envelope by the release factor once.
    for (int i = 0; i < 10; ++i)
        expected *= ModuleProbe::releaseFactor (fuzz);
    EXPECT_EQ (ModuleProbe::envelope (fuzz), expected);
}

TEST (FuzzModule, MonoAdvancesSharedStateAndLeavesChannelOneAlone)
{
    auto fuzz = settledModule<FuzzModule> (0.6f);
    auto buffer = makeTestBuffer (2, 1000);
    // Only channel 0 is processed, so channel 1's buffers and filter state must stay zero.
    fuzz.process (buffer, 1);

    // The dry delay has 49 slots, so after 1000 samples its index is 1000 mod 49 = 20.
    EXPECT_EQ (ModuleProbe::dryDelayIndex (fuzz), 1000 % 49);
    for (float sample : ModuleProbe::upHistory (ModuleProbe::shaper (fuzz))[1])
        ASSERT_EQ (sample, 0.0f);
    EXPECT_TRUE (allZero (ModuleProbe::dryDelay (fuzz)[1]));
    EXPECT_EQ (ModuleProbe::toneFilters (fuzz)[1][0].s1, 0.0f);
    EXPECT_EQ (ModuleProbe::dcBlockers (fuzz)[1].y1, 0.0f);
}

TEST (FuzzModule, EmptyBlockChangesNothing)
{
    auto fuzz = settledModule<FuzzModule> (0.0f);
    // A new control target with no samples to process must not advance the smoothed amount or the
    // delay index.
    fuzz.setControls ({ 1.0f });
    juce::AudioBuffer<float> empty (2, 0);
    fuzz.process (empty, 2);
    EXPECT_EQ (ModuleProbe::amount (fuzz).getCurrentValue(), 0.0f);
    EXPECT_EQ (ModuleProbe::dryDelayIndex (fuzz), 0);
}

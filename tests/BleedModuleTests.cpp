/*
 * Pins BleedModule's state and timing through ModuleProbe. The tests cover periods, delay length
 * and ramp from the sample rate, a linear amount ramp, and when and in what order the chorus taps
 * first draw drift targets. They also check that paired heads' windows sum to one, how DC is
 * treated, and what mono, zero-channel, empty and wider-than-stereo blocks touch. The last test
 * shows that prepare and reset restart all state except the random generator, which only a reseed
 * rewinds.
 */
#include "ModuleTestHelpers.h"
#include "ModuleProbe.h"

#include "dsp/BleedModule.h"

using namespace tarngloam;
using namespace testing_support;

TEST (BleedModule, SizesAndTimingsFollowTheSampleRate)
{
    const struct
    {
        double rate;
        // At 44.1 kHz the sub period is 0.11 s (4851) and the octave period 0.075 s rounded
        // (3307.5 gives 3308). The drift hold is 0.07 s (3087) and the ramp 0.05 s (2205). All
        // scale exactly to 96 kHz.
        int subPeriod, octavePeriod, delayLength, driftHold, rampSteps;
    } cases[] = { { 44100.0, 4851, 3308, 16384, 3087, 2205 }, { 96000.0, 10560, 7200, 32768, 6720, 4800 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto bleed = preparedAt<BleedModule> (c.rate);
        EXPECT_EQ (ModuleProbe::subPeriod (bleed), c.subPeriod);
        EXPECT_EQ (ModuleProbe::octavePeriod (bleed), c.octavePeriod);
        EXPECT_EQ (ModuleProbe::delayLength (bleed), c.delayLength);
        // The delay length is a power of two, so an index wraps by masking with length − 1.
        EXPECT_EQ (ModuleProbe::delayMask (bleed), c.delayLength - 1);
        EXPECT_EQ (static_cast<int> (ModuleProbe::delayBuffers (bleed)[1].size()), c.delayLength);
        EXPECT_EQ (ModuleProbe::driftHoldSamples (bleed), c.driftHold);
        EXPECT_EQ (rampSteps (ModuleProbe::amount (bleed)), c.rampSteps);
        EXPECT_EQ (ModuleProbe::amount (bleed).getCurrentValue(), 0.0f);
        // The input lowpass coefficient is the same at both rates.
        EXPECT_EQ (ModuleProbe::inputLowpass (bleed)[0].k, 1.4144272f);
    }

    // Compared as exact floats, so these pin each base delay's bit pattern.
    EXPECT_EQ (ModuleProbe::tapBaseDelays[0], 0.009300001f);
    EXPECT_EQ (ModuleProbe::tapBaseDelays[1], 0.015100001f);
    EXPECT_EQ (ModuleProbe::tapBaseDelays[2], 0.022400001f);
}

TEST (BleedModule, RampRisesLinearlyToFullEffect)
{
    BleedModule bleed;
    bleed.prepare ({ 44100.0, 512 });
    bleed.setControls ({ 1.0f });
    juce::AudioBuffer<float> buffer (2, 2204);
    buffer.clear();
    bleed.process (buffer, 2);
    // After 2204 of the 2205 steps the ramp sits one step short and still below one; the next
    // sample lands exactly on 1.
    EXPECT_NEAR (ModuleProbe::amount (bleed).getCurrentValue(), 2204.0f / 2205.0f, 5.0e-5f);
    EXPECT_LT (ModuleProbe::amount (bleed).getCurrentValue(), 1.0f);
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    bleed.process (one, 2);
    EXPECT_EQ (ModuleProbe::amount (bleed).getCurrentValue(), 1.0f);
}

TEST (BleedModule, FirstDriftTargetsAreDrawnOnSample3087InChannelThenTapOrder)
{
    auto bleed = settledModule<BleedModule> (0.5f);
    // 3086 samples is one short of the 3087-sample drift hold, so every tap target is still zero.
    juce::AudioBuffer<float> buffer (2, 3086);
    buffer.clear();
    bleed.process (buffer, 2);
    for (auto& channel : ModuleProbe::tapDriftTarget (bleed))
        for (float target : channel)
            EXPECT_EQ (target, 0.0f);

    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    bleed.process (one, 2);

    // Octave head 0 wrapped on the first sample and head 1 half a cycle later: two draws first.
    juce::Random reference (60607);
    reference.nextFloat();
    reference.nextFloat();
    // Targets are drawn channel by channel, taps 0 to 2 within each.
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (ModuleProbe::tapDriftTarget (bleed)[ch][k], reference.nextFloat()) << ch << "/" << k;
}

TEST (BleedModule, HeadWindowPairsSumToOne)
{
    auto bleed = settledModule<BleedModule> (1.0f);
    for (int block = 0; block < 50; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 397);
        buffer.clear();
        bleed.process (buffer, 2);
        // sin²(πp) is the head window. With the heads half a cycle apart, sin²(πp) + sin²(π(p +
        // 0.5)) = sin² + cos² = 1, so the pair's gains add to one. This is checked at the end of
        // each of 50 blocks of 397 samples.
        const auto window = [] (float phase) { const float s = std::sin (phase * 3.1415927f); return s * s; };
        EXPECT_NEAR (window (ModuleProbe::subPhase (bleed)[0]) + window (ModuleProbe::subPhase (bleed)[1]), 1.0f, 1.0e-3f);
        EXPECT_NEAR (window (ModuleProbe::octavePhase (bleed)[0]) + window (ModuleProbe::octavePhase (bleed)[1]), 1.0f, 1.0e-3f);
    }
}

TEST (BleedModule, DcSurvivesAtZeroAndDecaysAboveZero)
{
    // One second of constant 0.5: at zero the last sample is still exactly 0.5. The smallest
    // nonzero control brings it under 0.01.
    for (float control : { 0.0f, 0.001f })
    {
        auto bleed = settledModule<BleedModule> (control);
        juce::AudioBuffer<float> buffer (1, 44100);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, 44100);
        bleed.process (buffer, 1);
        if (control == 0.0f)
            EXPECT_EQ (buffer.getSample (0, 44099), 0.5f);
        else
            EXPECT_LT (std::abs (buffer.getSample (0, 44099)), 0.01f);
    }
}

TEST (BleedModule, MonoLeavesChannelOneStateUntouched)
{
    const auto bleed = afterNarrowBlock<BleedModule> (10000, 1);
    // After 10000 mono samples, channel 1's delay line, filters and taps keep their initial
    // values; its tap 0 phase starts at half a turn.
    EXPECT_TRUE (allZero (ModuleProbe::delayBuffers (bleed)[1]));
    EXPECT_EQ (ModuleProbe::inputLowpass (bleed)[1].s1, 0.0f);
    EXPECT_EQ (ModuleProbe::dcBlockers (bleed)[1].y1, 0.0f);
    EXPECT_EQ (ModuleProbe::tapPhase (bleed)[1][0], 0.5f * 6.2831855f);
    EXPECT_EQ (ModuleProbe::tapHoldCounter (bleed)[1][2], 0);
    // Channel 0's hold counter has wrapped three times: 10000 − 3 × 3087 = 739.
    EXPECT_EQ (ModuleProbe::tapHoldCounter (bleed)[0][2], 10000 % 3087);
}

TEST (BleedModule, NoChannelsAndEmptyBlocks)
{
    // numChannels 0: the buffer is untouched, but the control, heads and random draws advance.
    auto bleed = settledModule<BleedModule> (0.0f);
    bleed.setControls ({ 1.0f });
    // The test buffer is compared with an untouched copy, bit for bit.
    auto buffer = makeTestBuffer (2, 4000);
    const auto original = copyOf (buffer);
    bleed.process (buffer, 0);
    EXPECT_TRUE (buffersIdentical (buffer, original));
    EXPECT_GT (ModuleProbe::amount (bleed).getCurrentValue(), 0.0f);
    EXPECT_NE (ModuleProbe::octaveOffset (bleed)[0], 0.0f);
    EXPECT_EQ (ModuleProbe::tapHoldCounter (bleed)[0][0], 0) << "chorus taps of unprocessed channels do not advance";

    // A zero-length block changes nothing, not even the smoother.
    const float before = ModuleProbe::amount (bleed).getCurrentValue();
    const int writeBefore = ModuleProbe::writeIndex (bleed);
    juce::AudioBuffer<float> empty (2, 0);
    bleed.process (empty, 2);
    EXPECT_EQ (ModuleProbe::amount (bleed).getCurrentValue(), before);
    EXPECT_EQ (ModuleProbe::writeIndex (bleed), writeBefore);

    // More than two channels are treated as two.
    auto three = makeTestBuffer (3, 256);
    const auto threeOriginal = copyOf (three);
    bleed.process (three, 3);
    // Only channels 0 and 1 are processed; channel 2 comes back unchanged.
    EXPECT_TRUE (bitIdentical (three.getReadPointer (2), threeOriginal.getReadPointer (2), 256));
}

TEST (BleedModule, RePrepareResetsEverythingButTheRandomSequence)
{
    const auto input = makeTestBuffer (2, 6000);

    // Both modules see the same input; reused processes it once first, so its generator has moved
    // on.
    auto fresh = settledModule<BleedModule> (1.0f);
    auto freshOut = copyOf (input);
    fresh.process (freshOut, 2);

    auto reused = settledModule<BleedModule> (1.0f);
    auto scratch = copyOf (input);
    reused.process (scratch, 2);
    reused.prepare ({ 44100.0, 512 });
    reused.setControls ({ 1.0f });
    // This is the same prepare, control and reset sequence each time, so only the generator's
    // position can tell the two modules apart.
    reused.reset();
    auto reusedOut = copyOf (input);
    reused.process (reusedOut, 2);
    EXPECT_FALSE (buffersIdentical (freshOut, reusedOut)) << "the random sequence runs on";

    reused.prepare ({ 44100.0, 512 });
    reused.setControls ({ 1.0f });
    reused.reset();
    // Rewinding the generator is the one step still needed to match a fresh module bit for bit.
    ModuleProbe::reseed (reused);
    auto reseededOut = copyOf (input);
    reused.process (reseededOut, 2);
    EXPECT_TRUE (buffersIdentical (freshOut, reseededOut)) << "everything else restarts";
}

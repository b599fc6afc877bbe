/*
 * Drives a TarnGloamAudioProcessor as a host would and checks four things. Bypass must give the
 * input delayed by the reported latency, with crossfades at each switch and no allocation. A
 * prepare with an unusable rate or block size must still play, and a later good prepare must sound
 * like a fresh instance. Every supported rate must run the effect, and the reported tail must
 * cover the measured decay. `delayedBy` builds the expected bypassed output, `renderSwitching`
 * feeds one processor block by block so its state carries across blocks, and `sameSamples`
 * compares sample ranges exactly.
 */
#include "AllocationCounter.h"
#include "ModuleProbe.h"
#include "ModuleTestHelpers.h"
#include "UnusableSampleRates.h"

#include "plugin/BypassCrossfade.h"
#include "plugin/SupportedSetup.h"
#include "plugin/TailLength.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace testing_support;

namespace
{
// The delay a bypassed instance must reproduce and the offset by which the tail measurement moves
// to host time.
constexpr int latency = TarnGloamAudioProcessor::latencySamples;

// The input `samples` later, zeros before it: what a bypassed instance must play.
juce::AudioBuffer<float> delayedBy (const juce::AudioBuffer<float>& input, int samples, int numChannels)
{
    // Output channel ch copies input channel min(ch, inputs - 1), so a mono input feeds both
    // outputs of a 1 -> 2 layout. The first `samples` stay zero and the last `samples` of the
    // input are dropped, so `samples` must not exceed the input's length.
    juce::AudioBuffer<float> delayed (numChannels, input.getNumSamples());
    delayed.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        delayed.copyFrom (ch, samples, input, std::min (ch, input.getNumChannels() - 1), 0,
                          input.getNumSamples() - samples);
    return delayed;
}

// Blocks of `blockSize` through the processor, each one bypassed or not as `bypassedAt` says for
// the block's first sample; the host's buffer has as many channels as the wider bus.
template <typename BypassedAt>
juce::AudioBuffer<float> renderSwitching (TarnGloamAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int numOutputs, int blockSize, BypassedAt&& bypassedAt)
{
    // For a 1 -> 2 layout the block has two channels and the second one is cleared before
    // processing, as a host's wider buffer would be.
    const int channels = std::max (input.getNumChannels(), numOutputs);
    juce::AudioBuffer<float> output (channels, input.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter; a block size equal to the whole length gives a single
        // call.
        const int length = std::min (blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block (channels, length);
        block.clear();
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            block.copyFrom (ch, 0, input, ch, start, length);
        // Bypass is chosen per block from its first sample, so switches land on block starts. In
        // the crossfade test, 3000 and 9000 are multiples of the block size 100.
        if (bypassedAt (start))
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
        for (int ch = 0; ch < channels; ++ch)
            output.copyFrom (ch, start, block, ch, 0, length);
    }
    return output;
}

// Exact comparison of the half-open range [from, to) on one channel.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    return bitIdentical (a.getReadPointer (channel) + from, b.getReadPointer (channel) + from, to - from);
}

// The crossfade length in whole samples, rounded to nearest; at 44.1 kHz the test below expects
// 882.
int fadeSamplesAt (double rate)
{
    return static_cast<int> (std::lround (tarngloam::BypassCrossfade::fadeSeconds * rate));
}
} // namespace

TEST (Bypass, OutputIsTheInputDelayedByTheLatencyOnEveryLayout)
{
    const struct
    {
        int ins, outs;
    } layouts[] = { { 1, 1 }, { 1, 2 }, { 2, 2 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (testing::Message() << layout.ins << " -> " << layout.outs);
        TarnGloamAudioProcessor processor;
        setAllPercent (processor, 90.0f, 70.0f, 40.0f, 60.0f);
        prepareWithLayout (processor, layout.ins, layout.outs, 48000.0, 256);

        // Silence while the switch settles, then an impulse and a signal.
        const int settled = 4096;
        // The first `settled` samples are cleared to silence, so the impulse of 0.75 at `settled`
        // must come out unchanged at settled + latency.
        auto input = makeTestBuffer (layout.ins, settled + 6000, 3);
        for (int ch = 0; ch < layout.ins; ++ch)
        {
            input.clear (ch, 0, settled);
            input.setSample (ch, settled, 0.75f);
        }

        const auto output = renderSwitching (processor, input, layout.outs, 256, [] (int) { return true; });
        const auto expected = delayedBy (input, latency, layout.outs);
        for (int ch = 0; ch < layout.outs; ++ch)
        {
            EXPECT_EQ (output.getSample (ch, settled + latency), 0.75f) << "channel " << ch;
            // Comparison begins at `settled`, leaving out the part where the bypass switch
            // settles.
            EXPECT_TRUE (sameSamples (output, expected, ch, settled, input.getNumSamples())) << "channel " << ch;
        }
    }
}

TEST (Bypass, EachSwitchCrossfadesAndTheEffectReturnsAsIfNeverBypassed)
{
    const double rate = 44100.0;
    const int fade = fadeSamplesAt (rate);
    EXPECT_EQ (fade, 882);
    const int blockSize = 100, bypassFrom = 3000, bypassUntil = 9000, length = 14000;

    const auto input = makeTestBuffer (2, length, 8);
    const auto prepared = [&] {
        auto processor = std::make_unique<TarnGloamAudioProcessor>();
        setAllPercent (*processor, 60.0f, 100.0f, 30.0f, 40.0f); // fuzzed: far from the dry input
        prepareWithLayout (*processor, 2, 2, rate, blockSize);
        return processor;
    };

    // Two identically prepared processors: the one never bypassed is the reference. The switching
    // one matching it after the return fade shows that bypassing leaves the effect's state where
    // an unbypassed run would have it.
    auto never = prepared(), switching = prepared();
    const auto effect = renderSwitching (*never, input, 2, blockSize, [] (int) { return false; });
    const auto output = renderSwitching (*switching, input, 2, blockSize,
                                         [&] (int start) { return start >= bypassFrom && start < bypassUntil; });
    const auto dry = delayedBy (input, latency, 2);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        // Outside the two fades, exactly the effect, or exactly the delayed input.
        EXPECT_TRUE (sameSamples (output, effect, ch, 0, bypassFrom));
        // Each range starts at fade - 1 after its switch, so the fade's last sample must already
        // equal the target. For example, the dry range runs from 3881 up to 9000.
        EXPECT_TRUE (sameSamples (output, dry, ch, bypassFrom + fade - 1, bypassUntil));
        EXPECT_TRUE (sameSamples (output, effect, ch, bypassUntil + fade - 1, length));
        // If the first fade already equalled the dry signal, the switch would have been a jump.
        EXPECT_FALSE (sameSamples (output, dry, ch, bypassFrom, bypassFrom + fade - 1)) << "a fade, not a jump";

        // Inside a fade each sample lies between the two signals, and moves from its neighbour by
        // no more than they do plus the fade's share of their difference: no step.
        float largestGap = 0.0f;
        for (const int switchAt : { bypassFrom, bypassUntil })
        {
            for (int i = switchAt; i < switchAt + fade; ++i)
            {
                const float e = effect.getSample (ch, i), d = dry.getSample (ch, i), out = output.getSample (ch, i);
                EXPECT_GE (out, std::min (e, d) - 1.0e-6f) << i;
                EXPECT_LE (out, std::max (e, d) + 1.0e-6f) << i;

                const float step = std::abs (out - output.getSample (ch, i - 1));
                // A blend whose weight moves by at most 1/fade per sample can step no further than
                // the larger of the two signals' own steps plus their previous difference divided
                // by fade. 1e-6 is added as slack.
                const float allowed = std::max (std::abs (e - effect.getSample (ch, i - 1)),
                                                std::abs (d - dry.getSample (ch, i - 1)))
                                      + std::abs (effect.getSample (ch, i - 1) - dry.getSample (ch, i - 1)) / fade
                                      + 1.0e-6f;
                EXPECT_LE (step, allowed) << "sample " << i;
                largestGap = std::max (largestGap, std::abs (e - d));
            }
        }
        // Without a real gap between effect and dry, the step check above would pass even for a
        // hard switch.
        EXPECT_GT (largestGap, 0.2f) << "the two signals differ enough that a hard switch would show";
    }
}

TEST (Bypass, ToggledEveryFewBlocksItNeverAllocates)
{
    TarnGloamAudioProcessor processor;
    setAllPercent (processor, 90.0f, 60.0f, 70.0f, 80.0f);
    prepareWithLayout (processor, 1, 2, 48000.0, 64);
    auto buffer = makeTestBuffer (2, 64);
    juce::MidiBuffer midi;
    // One bypassed block before counting, so anything done on first use of the bypassed path
    // happens outside the counted scope.
    processor.processBlockBypassed (buffer, midi);

    const ScopedAllocationCount counter;
    for (int block = 0; block < 400; ++block)
    {
        // Switches every seven blocks: blocks 0-6 bypassed, 7-13 processed, 14-20 bypassed, and so
        // on.
        if ((block / 7) % 2 == 0)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0u);
}

TEST (Bypass, BlocksLongerThanTheInputsHistoryAreFadedInPieces)
{
    // A host may hand over more samples than it announced: the bypassed path works through them
    // in pieces and still gives the delayed input.
    TarnGloamAudioProcessor processor;
    setAllPercent (processor, 50.0f, 40.0f, 20.0f, 30.0f);
    prepareWithLayout (processor, 2, 2, 44100.0, 512);
    // The whole input goes in as one block of three history lengths, far beyond the 512 announced
    // to prepare.
    const int length = 3 * tarngloam::BypassCrossfade::historyLength;
    const auto input = makeTestBuffer (2, length, 4);
    const auto output = renderSwitching (processor, input, 2, length, [] (int) { return true; });
    const auto expected = delayedBy (input, latency, 2);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (sameSamples (output, expected, ch, fadeSamplesAt (44100.0), length)) << ch;
}

namespace
{
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

juce::AudioBuffer<float> renderFresh (double rate, int blockSize, const juce::AudioBuffer<float>& input)
{
    TarnGloamAudioProcessor processor;
    setAllPercent (processor, 66.0f, 55.0f, 44.0f, 33.0f);
    prepareWithLayout (processor, 2, 2, rate, blockSize);
    return renderSwitching (processor, input, 2, blockSize, [] (int) { return false; });
}
} // namespace

TEST (Prepare, UnusableRatesAndBlockSizesGiveTheDelayedInputUntilAGoodPrepare)
{
    struct Case
    {
        double rate;
        int blockSize;
        bool runsTheChain;
    };
    // A maximum block size that makes no sense is no reason not to run the chain.
    std::vector<Case> cases = {
        { 44100.0, 0, true },
        { 44100.0, -1, true },
        { 44100.0, std::numeric_limits<int>::max(), true },
        { 48000.0, std::numeric_limits<int>::min(), true },
    };
    for (const double rate : unusableSampleRates)
        cases.push_back ({ rate, 512, false });

    const auto input = makeTestBuffer (2, 4096, 12);
    const auto expected = renderFresh (48000.0, 256, input);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, block size " << c.blockSize);
        TarnGloamAudioProcessor processor;
        setAllPercent (processor, 66.0f, 55.0f, 44.0f, 33.0f);
        // `prepare` must succeed even for these values, and the latency is still reported as the
        // usual constant.
        ASSERT_TRUE (tarngloam::driver::prepare (processor, 2, 2, c.rate, c.blockSize));
        EXPECT_EQ (processor.getLatencySamples(), latency);

        const auto output = renderSwitching (processor, input, 2, 256, [] (int) { return false; });
        EXPECT_TRUE (allFinite (output));
        // Unusable rates must give exactly the delayed input; odd block sizes only need finite
        // output, because the chain still runs.
        if (! c.runsTheChain)
        {
            EXPECT_TRUE (buffersIdentical (output, delayedBy (input, latency, 2))) << "the input, in time";
        }

        // A good prepare afterwards plays exactly as a fresh instance does.
        ProcessorProbe::reseedRandomGenerators (processor);
        ASSERT_TRUE (tarngloam::driver::prepare (processor, 2, 2, 48000.0, 256));
        EXPECT_TRUE (buffersIdentical (renderSwitching (processor, input, 2, 256, [] (int) { return false; }), expected));
    }
}

TEST (Prepare, EveryRateInsideTheSupportedRangeRunsTheChain)
{
    EXPECT_EQ (tarngloam::lowestSampleRate, 1000.0);
    EXPECT_EQ (tarngloam::highestSampleRate, 1536000.0);

    // The edges, the rates Steinberg's validator tries, and the common ones.
    for (double rate : { 1000.0, 1234.5678, 8000.0, 12345.678, 22050.0, 123456.78, 384000.0, 768000.0, 1234567.8,
                         1536000.0 })
    {
        SCOPED_TRACE (rate);
        const auto input = makeTestBuffer (2, 3000, 5);
        const auto output = renderFresh (rate, 512, input);
        EXPECT_TRUE (allFinite (output));
        // Output differing from the delayed input shows the effect chain ran at this rate.
        EXPECT_FALSE (buffersIdentical (output, delayedBy (input, latency, 2))) << "the effect runs";
    }
}

namespace
{
// How long after the input stops (as the host hears it, the latency compensated) the output stays
// above `floorDb`, after a full-scale noise burst long enough to fill every delay line.
struct Decay
{
    // Seconds from the end of the burst, latency removed, to the last sample above the floor on
    // any channel.
    double lastAboveFloorSeconds;
};

Decay measureDecay (const tarngloam::ParameterValues& percents, double tempo, int numChannels, double rate,
                    double floorDb, double listenSeconds)
{
    TarnGloamAudioProcessor processor;
    tarngloam::driver::setAllPercent (processor, percents);
    prepareWithLayout (processor, numChannels, numChannels, rate, 512);
    // The tempo comes from this play head; at 20 bpm every grain length is held at its longest.
    FixedTempoPlayHead playHead (tempo);
    processor.setPlayHead (&playHead);

    // 1.5 s of noise in [-1, 1). The latency is added to the length so the window after the burst
    // still lasts `listenSeconds` in host time.
    const int burst = static_cast<int> (1.5 * rate);
    const int length = burst + latency + static_cast<int> (listenSeconds * rate);
    juce::AudioBuffer<float> signal (numChannels, length);
    signal.clear();
    juce::Random random (99);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < burst; ++i)
            signal.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    const auto output = renderSwitching (processor, signal, numChannels, 512, [] (int) { return false; });
    // The play head is a local, so the processor is detached from it before it goes out of scope.
    processor.setPlayHead (nullptr);

    // dB to linear amplitude; for example, -60 dB gives 10^(-60/20) = 0.001.
    const float floor = static_cast<float> (std::pow (10.0, floorDb / 20.0));
    int last = 0;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = burst + latency; i < length; ++i)
            if (std::abs (output.getSample (ch, i)) > floor)
                last = std::max (last, i - (burst + latency) + 1);
    return { last / rate };
}
} // namespace

TEST (Tail, TheReportedTailCoversTheSoundAtItsWorstSettingsAndNoMore)
{
    // Each knob at an extreme, the slowest grains (20 bpm: every grain length is held at its
    // longest), mono and stereo. The fuzz's bias residue and the reverb are the slow parts.
    const struct
    {
        const char* name;
        tarngloam::ParameterValues percents;
        double tempo, rate;
        int channels;
    } cases[] = {
        { "all at 100 %", { 100, 100, 100, 100 }, 20.0, 44100.0, 2 },
        { "reverb open and bright, slowest grain", { 100, 100, 1, 0 }, 20.0, 44100.0, 2 },
        { "the same in mono", { 100, 100, 1, 0 }, 20.0, 44100.0, 1 },
        { "reverb without fuzz", { 100, 0, 1, 0 }, 20.0, 44100.0, 2 },
        { "no reverb, fuzz and age full", { 40, 100, 1, 100 }, 20.0, 44100.0, 2 },
        { "no grains", { 100, 100, 0, 0 }, 120.0, 44100.0, 2 },
        { "at 96 kHz", { 100, 100, 1, 0 }, 20.0, 96000.0, 2 },
        { "the defaults", { 50, 40, 20, 30 }, 120.0, 44100.0, 2 },
    };

    // The tail is taken from a fresh, unprepared instance and must equal the shared constant.
    const double tail = TarnGloamAudioProcessor().getTailLengthSeconds();
    EXPECT_EQ (tail, tarngloam::tailSeconds);
    EXPECT_NEAR (tail, 1.945, 0.001);

    double longest = 0.0;
    for (const auto& c : cases)
    {
        // Listening 0.5 s past the reported tail, so sound that outlasts it would be measured
        // rather than cut off.
        const auto decay = measureDecay (c.percents, c.tempo, c.channels, c.rate, -tarngloam::tailFloorDb, tail + 0.5);
        std::printf ("%-40s above -%.0f dBFS for %.3f s\n", c.name, tarngloam::tailFloorDb, decay.lastAboveFloorSeconds);
        EXPECT_LE (decay.lastAboveFloorSeconds, tail) << c.name;
        longest = std::max (longest, decay.lastAboveFloorSeconds);
    }
    // With a tail of about 1.945 s, some case must stay audible for at least about 1.653 s.
    EXPECT_GE (longest, 0.85 * tail) << "the tail is not padded far beyond what is heard";
}

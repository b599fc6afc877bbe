/*
 * Tests the whole TarnGloamAudioProcessor as a host drives it: processBlock over blocks cut from a
 * longer buffer, after setAllPercent and prepareWithLayout. The checks are that all-zero
 * parameters give a pure delay by the reported latency and that output is deterministic and
 * independent of block cuts. Output must also stay finite and bounded even after NaN, infinite or
 * huge input, and a new rate must be followed. processBlock must not allocate, and a fixed render
 * must hash to a pinned value. ProcessorProbe and ModuleProbe reach into the modules' state.
 */
#include "AllocationCounter.h"
#include "ModuleProbe.h"
#include "ModuleTestHelpers.h"

using namespace testing_support;

namespace
{
// Runs the processor over `input` in blocks of the given lengths, as a host would.
juce::AudioBuffer<float> render (TarnGloamAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                 std::initializer_list<int> blockLengths)
{
    // Copying first keeps the caller's input intact and gives the output the input's channel count
    // and length.
    auto output = copyOf (input);
    juce::MidiBuffer midi;
    processInBlocks (output, blockLengths, [&] (auto& block) { processor.processBlock (block, midi); });
    return output;
}

juce::AudioBuffer<float> silence (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    return buffer;
}

struct Layout
{
    // Input and output channel counts handed to prepareWithLayout.
    int ins, outs;
};
} // namespace

TEST (Chain, AllParametersAtZeroDelayTheInputByTheReportedLatency)
{
    for (const auto layout : { Layout { 1, 1 }, Layout { 1, 2 }, Layout { 2, 2 } })
    {
        SCOPED_TRACE (testing::Message() << layout.ins << " in, " << layout.outs << " out");
        TarnGloamAudioProcessor processor;
        setAllPercent (processor, 0.0f, 0.0f, 0.0f, 0.0f);
        prepareWithLayout (processor, layout.ins, layout.outs);
        const int latency = processor.getLatencySamples();
        // The whole chain's latency with every control at zero; every output sample before it must
        // be silence.
        ASSERT_EQ (latency, 52);

        const auto input = makeTestBuffer (layout.outs, 30000, 5);
        // Both outputs are compared with input channel 0: a mono input is copied to both, and
        // channel 1 of the host buffer is ignored.
        if (layout.ins == 1 && layout.outs == 2)
        {
            // The host hands a mono input in channel 0; channel 1 arrives with garbage.
            auto hostBuffer = copyOf (input);
            juce::FloatVectorOperations::fill (hostBuffer.getWritePointer (1), 0.3f, 30000);
            const auto output = render (processor, hostBuffer, { 512 });
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (bitIdentical (output.getReadPointer (ch) + latency, input.getReadPointer (0), 30000 - latency));
            continue;
        }

        // Block lengths 512, 33 and 1 carry the delay across odd block boundaries.
        const auto output = render (processor, input, { 512, 33, 1 });
        for (int ch = 0; ch < layout.outs; ++ch)
        {
            for (int i = 0; i < latency; ++i)
                ASSERT_EQ (output.getSample (ch, i), 0.0f);
            EXPECT_TRUE (bitIdentical (output.getReadPointer (ch) + latency, input.getReadPointer (ch), 30000 - latency));
        }
    }
}

TEST (Chain, OutputIsDeterministicAndOnlyTheRandomSequencesRunOnAcrossPrepare)
{
    const auto input = makeTestBuffer (2, 40000, 8);

    TarnGloamAudioProcessor first, second;
    // Both processors get identical parameters and layout before either renders.
    for (auto* p : { &first, &second })
    {
        setAllPercent (*p, 80.0f, 40.0f, 60.0f, 70.0f);
        prepareWithLayout (*p, 2, 2);
    }
    const auto a = render (first, input, { 512 });
    const auto b = render (second, input, { 512 });
    EXPECT_TRUE (buffersIdentical (a, b));

    first.prepareToPlay (44100.0, 512);
    const auto afterPrepare = render (first, input, { 512 });
    EXPECT_FALSE (buffersIdentical (a, afterPrepare)) << "random sequences continue across prepare";

    first.prepareToPlay (44100.0, 512);
    ProcessorProbe::reseedRandomGenerators (first);
    const auto reseeded = render (first, input, { 512 });
    EXPECT_TRUE (buffersIdentical (a, reseeded)) << "everything else restarts at prepare";
}

TEST (Chain, SettledOutputDoesNotDependOnHowTheHostCutsBlocks)
{
    const auto warmUp = makeTestBuffer (2, 8192, 1);
    const auto input = makeTestBuffer (2, 30000, 2);

    // Each run builds a fresh processor and warms it up, so only the cutting of the measured input
    // differs.
    const auto run = [&] (std::initializer_list<int> blocks) {
        TarnGloamAudioProcessor processor;
        setAllPercent (processor, 65.0f, 30.0f, 45.0f, 55.0f);
        prepareWithLayout (processor, 2, 2);
        render (processor, warmUp, { 512 }); // every ramp has settled after 8192 samples
        return render (processor, input, blocks);
    };

    const auto reference = run ({ 4096 });
    // Single samples and zero-length blocks among larger ones must give the same bits as
    // 4096-sample blocks.
    EXPECT_TRUE (buffersIdentical (reference, run ({ 1, 7, 0, 128, 4096, 0, 333 })));
    EXPECT_TRUE (buffersIdentical (reference, run ({ 1 })));
}

TEST (Chain, TypicalBlockStaysFiniteAndWithinOne)
{
    TarnGloamAudioProcessor processor;
    // No setAllPercent here, so every parameter is at its default.
    prepareWithLayout (processor, 2, 2);
    FixedTempoPlayHead playHead (120.0);
    processor.setPlayHead (&playHead);

    auto loud = makeTestBuffer (2, 44100 * 3, 4);
    // The input is pushed to 1.6 times its generated level, yet each output sample must stay
    // finite and within ±1.
    loud.applyGain (1.6f);
    const auto output = render (processor, loud, { 512 });

    // 8269 is three eighths of a 120 bpm beat at 44.1 kHz: 22050 × 0.375 = 8268.75, rounded up.
    EXPECT_EQ (ModuleProbe::grainLength (ProcessorProbe::grain (processor)), 8269);
    EXPECT_NEAR (ModuleProbe::send (ProcessorProbe::reverb (processor)).getTargetValue(), 0.8f * (0.05f / 0.55f), 1.0e-6f);
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const float sample = output.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (sample)) << i;
            ASSERT_LE (std::abs (sample), 1.0f) << i;
        }
    }
    // Samples 44100 to 88199 of channel 0, the second second, must still carry more than 0.05 RMS.
    EXPECT_GT (output.getRMSLevel (0, 44100, 88200), 0.05f);
}

TEST (Chain, UnusableInputDoesNotPoisonTheChain)
{
    // NaN, infinities and samples near the float limit become 0, so the chain sounds on as if
    // they had been silence; 1e30 still goes through, and all stays finite (the fuzz's envelope
    // then takes many seconds to come back down, which is fair for 600 dB over full scale).
    const struct
    {
        const char* name;
        float value;
        bool zeroed;
    } cases[] = { { "NaN", std::numeric_limits<float>::quiet_NaN(), true },
                  { "+inf", std::numeric_limits<float>::infinity(), true },
                  { "-inf", -std::numeric_limits<float>::infinity(), true },
                  { "float max", std::numeric_limits<float>::max(), true },
                  { "-1e31", -1.0e31f, true },
                  { "1e30", 1.0e30f, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TarnGloamAudioProcessor processor;
        setAllPercent (processor, 90.0f, 60.0f, 50.0f, 70.0f);
        prepareWithLayout (processor, 2, 2);
        auto input = makeTestBuffer (2, 20000, 3);
        // 64 samples from 1000 on alternate between the channels by index, and the sign flips
        // every two samples.
        for (int i = 1000; i < 1064; ++i)
            input.setSample (i % 2, i, (i % 4 < 2) ? c.value : -c.value);

        const auto output = render (processor, input, { 512 });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << ch << "/" << i;
        if (c.zeroed)
        {
            // RMS over samples 10000 to 19999, well after the bad stretch.
            EXPECT_GT (output.getRMSLevel (0, 10000, 10000), 0.05f) << "the chain keeps sounding afterwards";
        }
    }
}

TEST (Chain, ReprepareAtANewRateFollowsThatRate)
{
    TarnGloamAudioProcessor processor;
    prepareWithLayout (processor, 2, 2, 44100.0);
    // The second prepare is at 96 kHz; one 64-sample block is processed before the probes are
    // read.
    prepareWithLayout (processor, 2, 2, 96000.0);
    auto buffer = silence (2, 64);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // With no play head the beat is 48000 samples, half a second at 96 kHz; the bleed delay is
    // 32768, as at 96 kHz alone.
    EXPECT_EQ (ModuleProbe::beatLength (ProcessorProbe::grain (processor)), 48000.0f);
    EXPECT_EQ (ModuleProbe::grainLength (ProcessorProbe::grain (processor)), 18000); // three eighths of a beat at 96 kHz
    EXPECT_EQ (ModuleProbe::delayLength (ProcessorProbe::bleed (processor)), 32768);
}

TEST (Chain, ProcessBlockNeverAllocates)
{
    for (int blockSize : { 1, 32, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        TarnGloamAudioProcessor processor;
        setAllPercent (processor, 90.0f, 60.0f, 70.0f, 80.0f);
        prepareWithLayout (processor, 2, 2, 48000.0, blockSize);
        FixedTempoPlayHead playHead (133.0);
        processor.setPlayHead (&playHead);

        auto buffer = makeTestBuffer (2, blockSize);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        setPercent (processor, Parameter::fuzz, 10.0f); // ramps are moving while we count

        std::size_t allocations = 0;
        {
            const ScopedAllocationCount counter;
            // 20000 / blockSize + 4 blocks: 20004 one-sample blocks, or 8 of 4096, so at least
            // 20000 samples run for each size.
            for (int block = 0; block < 20000 / blockSize + 4; ++block)
                processor.processBlock (buffer, midi);
            allocations = counter.count();
        }
        EXPECT_EQ (allocations, 0u);
    }

    // The counter itself works: a vector allocation is seen.
    const ScopedAllocationCount counter;
    std::vector<float> allocated (16);
    EXPECT_GT (counter.count(), 0u);
}

TEST (Chain, RenderedSoundIsPinned)
{
    // The checksum of a fixed render pins the sound: a change of evaluation order, compiler flags
    // (fast-math, contraction into fused multiply-adds) or an optimisation that alters a single
    // bit shows up here, in the release and the sanitizer build alike. Change the constant only
    // for a deliberate change of the sound.
    TarnGloamAudioProcessor processor;
    setAllPercent (processor, 77.7f, 55.5f, 66.6f, 44.4f);
    prepareWithLayout (processor, 2, 2, 48000.0, 333);
    FixedTempoPlayHead playHead (97.0);
    processor.setPlayHead (&playHead);
    const auto output = render (processor, makeTestBuffer (2, 96000, 31), { 333 });
    processor.setPlayHead (nullptr);

    uint64_t hash = 14695981039346656037ull; // FNV-1a over the output's bytes
    // Channel 0's 96000 floats are hashed byte by byte in memory order, then channel 1's.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (output.getReadPointer (ch));
        for (size_t i = 0; i < sizeof (float) * 96000; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    }
    // On failure the actual hash is printed in hex, so it can replace the constant after a
    // deliberate change.
    EXPECT_EQ (hash, 0xbfe81b5397bb996cull) << std::hex << "0x" << hash;
}

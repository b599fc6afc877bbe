/*
 * Runs the built plug-in through the VST3 host fixture, covering the factory's class list, bus
 * layouts, processing at several rates and block sizes, the block guard cutting oversized host
 * blocks, interface reference counts, sample-accurate automation, state save and restore, host
 * bypass, refusing bad setups, bit-for-bit agreement with the render tool, and the shipped factory
 * presets. Each test asks the fixture for fresh instances and usually sets buses and prepares them
 * before processing. Parameter values travel as hosts::ParameterChanges built from percentages.
 * Output is compared either exactly, through sameBits or memcmp, or by finiteness and peak level.
 */
#include "UnusableSampleRates.h"
#include "Vst3HostFixture.h"

#include "hosts/RenderTool.h"
#include "hosts/TestSignal.h"
#include "plugin/FactoryPresets.h"

#include "public.sdk/source/vst/vstpresetfile.h"

#include <cstring>
#include <map>
#include <vector>

using namespace vst3_host_tests;

TEST_F (Vst3Host, FactoryDescribesOneAudioEffect)
{
    const auto& factory = module->getFactory();
    EXPECT_EQ (factory.info().vendor(), TARNGLOAM_VENDOR);

    // Exactly one audio-effect class and one controller class are expected; every other category
    // counts toward neither.
    int effects = 0, controllers = 0;
    for (const auto& info : factory.classInfos())
    {
        if (info.category() == kVstAudioEffectClass)
        {
            ++effects;
            EXPECT_EQ (info.name(), "TARNGLOAM");
            EXPECT_EQ (info.vendor(), TARNGLOAM_VENDOR);
            EXPECT_EQ (info.version(), TARNGLOAM_VERSION);
            EXPECT_EQ (info.subCategoriesString(), "Fx");
            EXPECT_EQ (info.sdkVersion(), "VST 3.7.12");
        }
        controllers += info.category() == kVstComponentControllerClass ? 1 : 0;
    }
    EXPECT_EQ (effects, 1);
    EXPECT_EQ (controllers, 1);

    auto instance = instantiate();
    ASSERT_TRUE (instance->isValid());
    // Each entry in parameterTable must be findable by name and must start at its default
    // percentage divided by 100.
    EXPECT_EQ (instance->controller->getParameterCount(), 5) << "four parameters and the wrapper's bypass";
    for (const auto& info : tarngloam::parameterTable)
    {
        SCOPED_TRACE (info.id);
        const auto id = instance->parameterId (info.name);
        ASSERT_NE (id, vst::kNoParamId);
        EXPECT_NEAR (instance->normalisedValue (id), info.defaultPercent / 100.0, 1.0e-6);
    }
}

TEST_F (Vst3Host, BusArrangementsItAcceptsAndRefuses)
{
    const struct
    {
        const char* name;
        vst::SpeakerArrangement in, out;
        bool accepted;
    } cases[] = {
        { "stereo -> stereo", speakers::kStereo, speakers::kStereo, true },
        { "mono -> mono", speakers::kMono, speakers::kMono, true },
        { "mono -> stereo", speakers::kMono, speakers::kStereo, true },
        { "stereo -> mono", speakers::kStereo, speakers::kMono, false },
        { "5.1 -> stereo", speakers::k51, speakers::kStereo, false },
        { "stereo -> quad", speakers::kStereo, speakers::k40Music, false },
    };
    auto instance = instantiate();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (instance->setBuses (c.in, c.out), c.accepted);
        // An accepted layout must read back as set; a refused one is not read back, so what stays
        // in place after a refusal is not checked here.
        if (c.accepted)
        {
            EXPECT_EQ (instance->busArrangement (true), c.in);
            EXPECT_EQ (instance->busArrangement (false), c.out);
        }
    }
}

TEST_F (Vst3Host, ProcessesAtEveryRateAndBlockSizeAndReportsItsLatencyAndTail)
{
    // The tail, 1.9451500 s, in whole samples at each rate: what a host waits for after the input.
    const std::map<double, Steinberg::uint32> tailSamples { { 44100.0, 85781u }, { 48000.0, 93367u },
                                                            { 96000.0, 186734u }, { 192000.0, 373469u } };
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int block : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, blocks of " << block);
            auto instance = instantiate();
            ASSERT_TRUE (instance->setBuses (speakers::kStereo, speakers::kStereo));
            ASSERT_TRUE (instance->prepare (rate, block));
            // The reported latency is 52 samples at every rate and block size.
            EXPECT_EQ (instance->processor->getLatencySamples(), 52u);
            EXPECT_EQ (instance->processor->getTailSamples(), tailSamples.at (rate));
            // At least three blocks, and never fewer than 2000 samples, so the 4096-sample block
            // case still spans several calls.
            const auto output = instance->processAll (hosts::makeTestSignal (2, std::max (block * 3, 2000), rate, 5), block, nullptr);
            EXPECT_TRUE (allFinite (output));
            float peak = 0.0f;
            for (float s : output.channels[0])
                peak = std::max (peak, std::abs (s));
            // The peak must be above 0.01, so the effect actually produces sound, and at most 1.0.
            EXPECT_GT (peak, 0.01f);
            EXPECT_LE (peak, 1.0f);
        }
    }
}

namespace
{
// One oversized-block scenario: layout, whether setupProcessing is called, the two block lengths,
// and the automated parameter with the offset of its single point.
struct GuardCase
{
    const char* name;
    vst::SpeakerArrangement ins, outs;
    bool setupProcessing;   // false: the host never calls it, and the wrapper's own 1024 holds
    int prepared, oversized; // the block length prepared for, and the one the host then sends
    tarngloam::Parameter automated;
    int pointOffset;         // where in the oversized block the automation point stands
};

// `input` through `instance` in host blocks of `blockLength`, with one automation point at
// `pointOffset` of the whole signal (carried by the block it falls in) and a transport at 97 bpm
// that moves on with every block.
hosts::Audio processWithPoint (hosts::Vst3Instance& instance, const hosts::Audio& input, int blockLength,
                               tarngloam::Parameter automated, int pointOffset, double value)
{
    // A copy of the input is used as the source buffers so that input can stay const. Every call
    // hands over a full blockLength, so the input length is expected to be a whole multiple of
    // blockLength, as 4096 is of 256, 1024 and 4096.
    const auto parameterId = instance.parameterId (tarngloam::infoOf (automated).name);
    auto inputCopy = input;
    hosts::Audio output;
    output.channels.assign (static_cast<size_t> (instance.busArrangement (false) == speakers::kMono ? 1 : 2),
                            std::vector<float> (static_cast<size_t> (input.numSamples())));
    for (int start = 0; start < input.numSamples(); start += blockLength)
    {
        std::vector<float*> ins, outs;
        for (auto& channel : inputCopy.channels)
            ins.push_back (channel.data() + start);
        for (auto& channel : output.channels)
            outs.push_back (channel.data() + start);

        hosts::ParameterChanges changes;
        // The point goes only into the block that contains it, with its offset rebased to that
        // block's start.
        if (pointOffset >= start && pointOffset < start + blockLength)
            changes.add (parameterId, pointOffset - start, value);
        vst::ProcessContext context {};
        // A new context is built for each block, with projectTimeSamples at the block's start, so
        // the transport moves on with the audio.
        context.state = vst::ProcessContext::kTempoValid | vst::ProcessContext::kPlaying;
        context.sampleRate = input.sampleRate;
        context.tempo = 97.0;
        context.projectTimeSamples = start;
        EXPECT_EQ (instance.process (ins, outs, blockLength, &changes, &context), Steinberg::kResultTrue);
    }
    return output;
}
} // namespace

TEST_F (Vst3Host, OversizedBlocksAreCutIntoPreparedPiecesEachWithItsOwnAutomation)
{
    const GuardCase cases[] = {
        { "stereo", speakers::kStereo, speakers::kStereo, true, 256, 4096, tarngloam::Parameter::fuzz, 3000 },
        { "mono to stereo", speakers::kMono, speakers::kStereo, true, 256, 4096, tarngloam::Parameter::grain, 2000 },
        { "no setupProcessing", speakers::kStereo, speakers::kStereo, false, 1024, 4096, tarngloam::Parameter::bleed, 3500 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without setupProcessing the wrapper keeps its own default rate, so that case's signal is
        // made at 44100 Hz.
        const double rate = c.setupProcessing ? 48000.0 : 44100.0; // the wrapper's own default
        auto input = hosts::makeTestSignal (c.ins == speakers::kMono ? 1 : 2, c.oversized, rate, 6);
        input.sampleRate = rate;

        const auto start = [&] (hosts::Vst3Instance& instance, bool withSetup) {
            ASSERT_TRUE (instance.setBuses (c.ins, c.outs));
            ASSERT_TRUE (withSetup ? instance.prepare (rate, c.prepared) : instance.startWithoutSetup());
        };
        // oversized gets whole 4096-sample blocks, regular gets blocks of the prepared length with
        // the same point, and pointAtStart gets prepared-length blocks with the point moved to
        // offset 0. The cut output must equal the first reference and differ from the second.
        auto oversized = instantiate(), regular = instantiate(), pointAtStart = instantiate();
        start (*oversized, c.setupProcessing);
        start (*regular, true);
        start (*pointAtStart, true);

        const auto cut = processWithPoint (*oversized, input, c.oversized, c.automated, c.pointOffset, 0.9);
        EXPECT_TRUE (allFinite (cut));
        EXPECT_TRUE (hosts::sameBits (cut, processWithPoint (*regular, input, c.prepared, c.automated, c.pointOffset, 0.9)))
            << "the point takes effect in the piece it falls in, as in blocks of the prepared length";
        EXPECT_FALSE (hosts::sameBits (cut, processWithPoint (*pointAtStart, input, c.prepared, c.automated, 0, 0.9)))
            << "and not from the start of the oversized block";
    }
}

TEST_F (Vst3Host, InterfacesHandedOutThroughTheGuardKeepReferenceCountsBalanced)
{
    auto instance = instantiate();
    ASSERT_TRUE (instance->prepare (48000.0, 256));

    // Every interface handed out through the guard is the component's own: asking for the audio
    // processor and letting it go leaves the component's reference count where it was.
    const auto countNow = [&] { instance->component->addRef(); return instance->component->release(); };
    const auto before = countNow();
    for (int i = 0; i < 5; ++i)
    {
        vst::IAudioProcessor* processor = nullptr;
        // Each successful queryInterface adds a reference, which the following release must
        // cancel.
        ASSERT_EQ (instance->component->queryInterface (vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor)),
                   Steinberg::kResultOk);
        processor->release();
    }
    EXPECT_EQ (countNow(), before);
}

TEST_F (Vst3Host, AutomationWithSampleOffsetsReachesThePlugin)
{
    auto instance = instantiate();
    ASSERT_TRUE (instance->setBuses (speakers::kStereo, speakers::kStereo));
    ASSERT_TRUE (instance->prepare (48000.0, 512));

    // Points part-way into the block: the last one of each queue is where the parameter ends up.
    hosts::ParameterChanges changes;
    // Three points per parameter in one block: 0.9 at offset 0, 0.5 at 100, and 0.0 at 311.
    for (const auto& info : tarngloam::parameterTable)
    {
        const auto id = instance->parameterId (info.name);
        changes.add (id, 0, 0.9);
        changes.add (id, 100, 0.5);
        changes.add (id, 311, 0.0);
    }
    auto input = hosts::makeTestSignal (2, 48000, 48000.0, 7);
    // The first block's output goes into a copy and is not checked afterwards; it only delivers
    // the points.
    auto first = input;
    std::vector<float*> ins { input.channels[0].data(), input.channels[1].data() };
    std::vector<float*> outs { first.channels[0].data(), first.channels[1].data() };
    EXPECT_EQ (instance->process (ins, outs, 512, &changes), Steinberg::kResultTrue);

    // The first 512 samples are dropped so the rest of the signal continues in the same instance,
    // with indices counted from sample 512 of the whole signal.
    input.channels[0].erase (input.channels[0].begin(), input.channels[0].begin() + 512);
    input.channels[1].erase (input.channels[1].begin(), input.channels[1].begin() + 512);
    const auto output = instance->processAll (input, 512, nullptr);

    // Every parameter at 0 (the last point, not the first): once the ramps have settled the output
    // is the input, 52 samples late.
    const int from = 23488;
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (output.channels[static_cast<size_t> (ch)].data() + from,
                                input.channels[static_cast<size_t> (ch)].data() + from - 52,
                                sizeof (float) * static_cast<size_t> (output.numSamples() - from)),
                   0)
            << "channel " << ch;
}

TEST_F (Vst3Host, ComponentStateRestoresIntoAnotherInstance)
{
    const tarngloam::ParameterValues percents { 12.3f, 98.7f, 0.0f, 55.5f };
    auto source = instantiate();
    ASSERT_TRUE (source->setBuses (speakers::kStereo, speakers::kStereo));
    ASSERT_TRUE (source->prepare (48000.0, 512));
    hosts::ParameterChanges changes;
    // The values reach the plug-in only through a processed block, so one 512-sample block runs
    // before the state is saved.
    addAll (*source, changes, percents);
    source->processAll (hosts::makeTestSignal (2, 512, 48000.0, 8), 512, &changes);
    const auto state = source->saveState();
    // The state must hold more than 9 bytes.
    ASSERT_GT (state.size(), 9u);

    auto target = instantiate();
    // The target is never prepared; restoring state alone must carry the values over and give
    // byte-identical saved state.
    ASSERT_TRUE (target->restoreState (state));
    EXPECT_EQ (target->saveState(), state) << "the restored instance saves the same bytes";
    for (const auto& info : tarngloam::parameterTable)
        EXPECT_NEAR (target->normalisedValue (target->parameterId (info.name)),
                     normalised (percents[tarngloam::indexOf (info.parameter)]), 1.0e-6)
            << info.id;
}

namespace
{
// Matches the 52 samples getLatencySamples reports above.
constexpr int reportedLatency = 52;

// `silent` samples of silence, then an impulse of 0.75 and a test signal.
hosts::Audio impulseAfterSilence (int numChannels, int silent, int numSamples, double rate)
{
    // silent must be less than numSamples, because the impulse is written at index silent.
    auto input = hosts::makeTestSignal (numChannels, numSamples, rate, 9);
    for (auto& channel : input.channels)
    {
        std::fill (channel.begin(), channel.begin() + silent, 0.0f);
        // The impulse overwrites the first signal sample after the silence, so it is a known value
        // to look for.
        channel[static_cast<size_t> (silent)] = 0.75f;
    }
    return input;
}
} // namespace

TEST_F (Vst3Host, BypassedItPlaysTheInputDelayedByItsLatencyOnEveryLayout)
{
    const struct
    {
        const char* name;
        vst::SpeakerArrangement ins, outs;
    } layouts[] = {
        { "mono", speakers::kMono, speakers::kMono },
        { "mono to stereo", speakers::kMono, speakers::kStereo },
        { "stereo", speakers::kStereo, speakers::kStereo },
    };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (layout.name);
        auto instance = instantiate();
        ASSERT_TRUE (instance->setBuses (layout.ins, layout.outs));
        ASSERT_TRUE (instance->prepare (48000.0, 256));
        const auto bypass = instance->bypassParameterId();
        ASSERT_NE (bypass, vst::kNoParamId) << "the host's bypass switch";

        // Bypassed from the first block on, with every knob up; the switch has settled long
        // before the impulse.
        const int silent = 4096;
        const auto input = impulseAfterSilence (layout.ins == speakers::kMono ? 1 : 2, silent, silent + 6000, 48000.0);
        hosts::ParameterChanges changes;
        // Every knob is set and bypass is switched on at offset 0 of the first block, so the knobs
        // never sound.
        addAll (*instance, changes, { 90.0f, 70.0f, 40.0f, 60.0f });
        changes.add (bypass, 0, 1.0);
        const auto output = instance->processAll (input, 256, &changes);

        ASSERT_EQ (output.numChannels(), layout.outs == speakers::kMono ? 1 : 2);
        for (int ch = 0; ch < output.numChannels(); ++ch)
        {
            // For mono into stereo, std::min makes both output channels compare against the single
            // input channel.
            const auto& in = input.channels[static_cast<size_t> (std::min (ch, input.numChannels() - 1))];
            const auto& out = output.channels[static_cast<size_t> (ch)];
            // The impulse must come out exactly 52 samples late and at its full 0.75.
            EXPECT_EQ (out[static_cast<size_t> (silent + reportedLatency)], 0.75f) << "channel " << ch;
            int wrong = 0;
            // From the impulse on, every output sample must be bit-identical to the input 52
            // samples earlier; only the silent lead-in is left unchecked.
            for (int i = silent; i < output.numSamples(); ++i)
                wrong += std::memcmp (&out[static_cast<size_t> (i)], &in[static_cast<size_t> (i - reportedLatency)],
                                      sizeof (float)) != 0;
            EXPECT_EQ (wrong, 0) << "channel " << ch << ": samples that are not the input 52 samples earlier";
        }
    }
}

TEST_F (Vst3Host, RefusesSetupsItCannotRunAndPlaysNormallyAfterAGoodOne)
{
    struct Case
    {
        double rate;
        int maxBlock;
        bool accepted;
    };
    // A zero or negative largest block is refused. Unusual rates such as 1234.5678, 8000, 768000
    // and 1234567.8 Hz are accepted, as is a largest block of 1. Each rate from
    // unusableSampleRates is then added with a 256-sample block and must be refused.
    std::vector<Case> cases = {
        { 48000.0, 0, false },   { 48000.0, -5, false },    { 1234.5678, 256, true }, { 8000.0, 256, true },
        { 768000.0, 256, true }, { 1234567.8, 256, true }, { 48000.0, 1, true },
    };
    for (const double rate : testing_support::unusableSampleRates)
        cases.push_back ({ rate, 256, false });

    const auto input = hosts::makeTestSignal (2, 4000, 48000.0, 4);
    const auto playedBy = [&] (hosts::Vst3Instance& instance) {
        hosts::ParameterChanges changes;
        addAll (instance, changes, { 66.0f, 55.0f, 44.0f, 33.0f });
        return instance.processAll (input, 256, &changes);
    };
    auto fresh = instantiate();
    ASSERT_TRUE (fresh->setBuses (speakers::kStereo, speakers::kStereo));
    ASSERT_TRUE (fresh->prepare (48000.0, 256));
    // The reference is what a fresh instance prepared at 48000 Hz with 256-sample blocks plays for
    // this input and these knob settings.
    const auto expected = playedBy (*fresh);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, at most " << c.maxBlock << " samples");
        auto instance = instantiate();
        ASSERT_TRUE (instance->setBuses (speakers::kStereo, speakers::kStereo));
        vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, c.maxBlock, c.rate };
        EXPECT_EQ (instance->processor->setupProcessing (setup), c.accepted ? Steinberg::kResultOk : Steinberg::kResultFalse);

        // Whatever it answered, the next good setup plays exactly as a fresh instance does.
        ASSERT_TRUE (instance->prepare (48000.0, 256));
        EXPECT_TRUE (hosts::sameBits (playedBy (*instance), expected));
    }

    // A host that goes on after a refusal: the plug-in runs on the setup it last accepted.
    auto stubborn = instantiate();
    ASSERT_TRUE (stubborn->setBuses (speakers::kStereo, speakers::kStereo));
    vst::ProcessSetup zeroBlocks { vst::kRealtime, vst::kSample32, 0, 48000.0 };
    // The host goes on processing without a setup after the zero-block refusal; the output must be
    // finite and must not simply be the input.
    EXPECT_EQ (stubborn->processor->setupProcessing (zeroBlocks), Steinberg::kResultFalse);
    ASSERT_TRUE (stubborn->startWithoutSetup());
    const auto output = playedBy (*stubborn);
    EXPECT_TRUE (allFinite (output));
    EXPECT_FALSE (hosts::sameBits (output, input));
}

TEST_F (Vst3Host, OutputMatchesTheRendererBitForBit)
{
    // Each case pairs four knob percentages with a block size; a block size of 1 runs the whole
    // 12000-sample signal one sample per call.
    const hosts::RawRender cases[] = {
        { { 77.7f, 55.5f, 66.6f, 44.4f }, 333 },
        { { 50.0f, 40.0f, 20.0f, 30.0f }, 64 },
        { { 100.0f, 0.0f, 100.0f, 0.1f }, 1 },
    };
    const auto input = hosts::makeTestSignal (2, 12000, 48000.0, 9);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blockSize);
        auto instance = instantiate();
        ASSERT_TRUE (instance->setBuses (speakers::kStereo, speakers::kStereo));
        ASSERT_TRUE (instance->prepare (48000.0, c.blockSize));
        hosts::ParameterChanges changes;
        addAll (*instance, changes, c.percents);
        const auto hosted = instance->processAll (input, c.blockSize, &changes);

        // The same input and settings go through the separate render tool, whose output must exist
        // and match the hosted output bit for bit.
        const auto rendered = hosts::renderRaw (TARNGLOAM_RENDER_TOOL, input, c, scratch);
        ASSERT_TRUE (rendered.has_value());
        EXPECT_TRUE (hosts::sameBits (hosted, *rendered));
    }
}

TEST_F (Vst3Host, EveryFactoryPresetLoadsWithItsFourValues)
{
    size_t files = 0;
    // The preset folder must hold exactly one .vstpreset file per factory preset, so a stray or
    // missing file fails the count.
    for (const auto& entry : std::filesystem::directory_iterator (TARNGLOAM_PRESET_DIR))
        files += entry.path().extension() == ".vstpreset" ? 1 : 0;
    EXPECT_EQ (files, tarngloam::factoryPresets.size());

    for (const auto& preset : tarngloam::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto path = std::string (TARNGLOAM_PRESET_DIR) + "/" + preset.name + ".vstpreset";
        auto instance = instantiate();
        Steinberg::IBStream* stream = Steinberg::Vst::FileStream::open (path.c_str(), "rb");
        ASSERT_NE (stream, nullptr);
        // Loading goes through the SDK's preset reader into both the component and the controller,
        // and the stream is released whether or not loading succeeded.
        EXPECT_TRUE (Steinberg::Vst::PresetFile::loadPreset (stream, Steinberg::FUID::fromTUID (componentClass.data()),
                                                             instance->component, instance->controller));
        stream->release();
        for (const auto& info : tarngloam::parameterTable)
            EXPECT_NEAR (instance->normalisedValue (instance->parameterId (info.name)),
                         normalised (preset.percents[tarngloam::indexOf (info.parameter)]), 1.0e-6)
                << info.id;

        // The shipped file holds exactly what the SDK's own preset writer saves from this host once
        // the four knobs are set and a block has carried them to the plug-in.
        auto saving = instantiate();
        ASSERT_TRUE (saving->setBuses (speakers::kStereo, speakers::kStereo) && saving->prepare (48000.0, 64));
        hosts::ParameterChanges changes;
        addAll (*saving, changes, preset.percents);
        // One 64-sample block carries the four values to the plug-in before the SDK writer saves,
        // and the result must be byte-identical to the shipped file.
        saving->processAll (hosts::makeTestSignal (2, 64, 48000.0, 1), 64, &changes);
        const auto savedPath = scratch + "/saved.vstpreset";
        Steinberg::IBStream* out = Steinberg::Vst::FileStream::open (savedPath.c_str(), "wb");
        ASSERT_NE (out, nullptr);
        EXPECT_TRUE (Steinberg::Vst::PresetFile::savePreset (out, Steinberg::FUID::fromTUID (componentClass.data()),
                                                             saving->component, saving->controller));
        out->release();
        EXPECT_EQ (readBytes (savedPath), readBytes (path));
    }
}

/*
 * Puts Vst3BlockGuard between a hand-built host call and RecordingWrapper, which stands in for
 * JUCE's wrapper, to check how a block longer than the processor's prepared size is cut.
 * GuardedHost prepares the processor at 48000 Hz for a given block length, attaches the recorder,
 * and sends one stereo block whose every optional pointer (parameter changes, reported changes,
 * events, context) is non-null. Each piece the guard forwards is recorded as a Piece: its length,
 * where its input starts, its parameter points with their offsets, a copy of its context, and
 * which optional pointers it carried. The tests compare those pieces with the offsets and
 * transport positions expected from the cut.
 */
#include "TestHelpers.h"

#include "plugin/PluginProcessor.h"
#include "plugin/formats/Vst3BlockGuard.h"

#include "pluginterfaces/vst/ivstevents.h"

#include <utility>
#include <vector>

// The block guard between a host and a stand-in for JUCE's wrapper that records every call it
// gets: how an oversized block is cut, and what each piece carries.
namespace
{
namespace vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;

// COM plumbing for the test's own objects, which live on the stack.
#define TEST_OBJECT_UNKNOWN                                                             \
    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override      \
    {                                                                                   \
        *obj = nullptr;                                                                 \
        return Steinberg::kNoInterface;                                                 \
    }                                                                                   \
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }                        \
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

// Keeps points in insertion order, and getPoint does no bounds check on the index. addPoint
// reports the new point's index as the count before the append.
struct Queue final : vst::IParamValueQueue
{
    vst::ParamID id = 0;
    std::vector<std::pair<int32, double>> points;

    vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& offset, vst::ParamValue& value) override
    {
        offset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API addPoint (int32 offset, vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (offset, value);
        return Steinberg::kResultOk;
    }
    TEST_OBJECT_UNKNOWN
};

// A read-only list of queues: addParameterData always returns nullptr, so nothing can be added
// through it.
struct Changes final : vst::IParameterChanges
{
    std::vector<Queue> queues;

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override { return &queues[static_cast<size_t> (index)]; }
    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID&, int32&) override { return nullptr; }
    TEST_OBJECT_UNKNOWN
};

// What one call to the wrapper carried, copied while the call lasts.
struct Piece
{
    int32 numSamples = 0;
    const float* firstInput = nullptr;
    std::vector<std::tuple<vst::ParamID, int32, double>> points;
    bool hasContext = false;
    vst::ProcessContext context {};
    bool hasEvents = false, reportsChanges = false;
};

struct RecordingWrapper final : vst::IAudioProcessor
{
    std::vector<Piece> pieces;

    // Reads data.inputs[0].channelBuffers32[0] unconditionally, so every call needs at least one
    // input bus with one channel. Points from every queue are flattened in queue order into (id,
    // offset, value) tuples, and the context is copied by value because its pointer is only good
    // during this call.
    tresult PLUGIN_API process (vst::ProcessData& data) override
    {
        Piece piece;
        piece.numSamples = data.numSamples;
        piece.firstInput = data.inputs[0].channelBuffers32[0];
        if (auto* changes = data.inputParameterChanges)
            for (int32 q = 0; q < changes->getParameterCount(); ++q)
                for (int32 p = 0; p < changes->getParameterData (q)->getPointCount(); ++p)
                {
                    int32 offset = 0;
                    vst::ParamValue value = 0;
                    changes->getParameterData (q)->getPoint (p, offset, value);
                    piece.points.emplace_back (changes->getParameterData (q)->getParameterId(), offset, value);
                }
        piece.hasContext = data.processContext != nullptr;
        if (piece.hasContext)
            piece.context = *data.processContext;
        piece.hasEvents = data.inputEvents != nullptr;
        piece.reportsChanges = data.outputParameterChanges != nullptr;
        pieces.push_back (std::move (piece));
        return Steinberg::kResultTrue;
    }

    // The remaining IAudioProcessor methods return 0 and record nothing; only process is observed.
    tresult PLUGIN_API setBusArrangements (vst::SpeakerArrangement*, int32, vst::SpeakerArrangement*, int32) override { return 0; }
    tresult PLUGIN_API getBusArrangement (vst::BusDirection, int32, vst::SpeakerArrangement&) override { return 0; }
    tresult PLUGIN_API canProcessSampleSize (int32) override { return 0; }
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing (vst::ProcessSetup&) override { return 0; }
    tresult PLUGIN_API setProcessing (Steinberg::TBool) override { return 0; }
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return 0; }
    TEST_OBJECT_UNKNOWN
};

// Something that is not null, standing for the host's event lists.
struct Events final : vst::IEventList
{
    int32 PLUGIN_API getEventCount() override { return 0; }
    tresult PLUGIN_API getEvent (int32, vst::Event&) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API addEvent (vst::Event&) override { return Steinberg::kResultFalse; }
    TEST_OBJECT_UNKNOWN
};

// A host's stereo block of `numSamples`, sent through a guard whose processor was prepared for
// `prepared` samples; returns what the wrapper got.
struct GuardedHost
{
    // The guard is built from processor, which works because processor is declared before guard
    // and so is constructed first. The prepared length given here is the piece size the guard cuts
    // to.
    explicit GuardedHost (int prepared) : guard (processor)
    {
        processor.setRateAndBufferSizeDetails (48000.0, prepared);
        guard.attach (&wrapper);
    }

    tresult send (int32 numSamples)
    {
        // Fresh zeroed channels are made on every send, and inputs and outputs point to the same
        // bus, so the block is processed in place.
        audio.assign (2, std::vector<float> (static_cast<size_t> (numSamples)));
        float* channels[2] = { audio[0].data(), audio[1].data() };
        vst::AudioBusBuffers bus {};
        bus.numChannels = 2;
        bus.channelBuffers32 = channels;
        vst::ProcessData data;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = data.outputs = &bus;
        // Every optional pointer is set so the test can tell which pieces the guard passes each
        // one to.
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &reported;
        data.inputEvents = &events;
        data.processContext = &context;
        return guard.process (data);
    }

    TarnGloamAudioProcessor processor;
    RecordingWrapper wrapper;
    Vst3BlockGuard guard;
    Changes changes, reported;
    Events events;
    vst::ProcessContext context {};
    std::vector<std::vector<float>> audio;
};
} // namespace

TEST (BlockGuard, CutsAnOversizedBlockIntoPreparedPiecesEachWithWhatFallsInIt)
{
    // 600 samples with 256 prepared gives pieces of 256, 256 and 88. Points are rebased to their
    // piece: 300 - 256 = 44, 511 - 256 = 255, 599 - 512 = 87, and 700 - 512 = 188, which lies past
    // the block's end and still goes to the last piece.
    GuardedHost host (256);
    host.changes.queues.resize (2);
    host.changes.queues[0].id = 7;
    host.changes.queues[0].points = { { 10, 0.1 }, { 300, 0.3 }, { 511, 0.5 } };
    host.changes.queues[1].id = 9;
    host.changes.queues[1].points = { { 599, 0.9 }, { 700, 1.0 } }; // the last one past the block
    using Context = vst::ProcessContext;
    host.context.state = Context::kTempoValid | Context::kProjectTimeMusicValid | Context::kContTimeValid
                         | Context::kBarPositionValid | Context::kTimeSigValid;
    host.context.sampleRate = 48000.0;
    // At 120 bpm and 48000 Hz a quarter note is 0.5 s, or 24000 samples, so a piece starting at
    // sample 512 has projectTimeMusic 3.99 + 512 / 24000, about 4.011, which is past the 4-quarter
    // bar line.
    host.context.tempo = 120.0; // a quarter note every 24000 samples
    host.context.projectTimeSamples = 1000;
    host.context.continousTimeSamples = 5000;
    host.context.projectTimeMusic = 3.99;
    host.context.barPositionMusic = 0.0;
    host.context.timeSigNumerator = 4;
    host.context.timeSigDenominator = 4;

    ASSERT_EQ (host.send (600), Steinberg::kResultTrue);
    const auto& pieces = host.wrapper.pieces;
    ASSERT_EQ (pieces.size(), 3u);

    const struct
    {
        int32 numSamples, start;
        std::vector<std::tuple<vst::ParamID, int32, double>> points;
    } expected[] = {
        { 256, 0, { { 7, 10, 0.1 } } },
        { 256, 256, { { 7, 44, 0.3 }, { 7, 255, 0.5 } } },
        { 88, 512, { { 9, 87, 0.9 }, { 9, 188, 1.0 } } },
    };
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& piece = pieces[i];
        EXPECT_EQ (piece.numSamples, expected[i].numSamples);
        // Each piece's input is a pointer into the host's own buffer at the piece's start, not a
        // copy.
        EXPECT_EQ (piece.firstInput, host.audio[0].data() + expected[i].start);
        EXPECT_EQ (piece.points, expected[i].points);
        // Events go to the first piece only, and output parameter changes go to the last piece
        // only.
        EXPECT_EQ (piece.hasEvents, i == 0) << "events belong to the block's start";
        EXPECT_EQ (piece.reportsChanges, i == pieces.size() - 1) << "the plug-in reports back once a block";
        ASSERT_TRUE (piece.hasContext);
        EXPECT_EQ (piece.context.projectTimeSamples, 1000 + expected[i].start);
        EXPECT_EQ (piece.context.continousTimeSamples, 5000 + expected[i].start);
        EXPECT_DOUBLE_EQ (piece.context.projectTimeMusic, 3.99 + expected[i].start / 24000.0);
        EXPECT_EQ (piece.context.tempo, 120.0);
    }
    EXPECT_EQ (pieces[0].context.barPositionMusic, 0.0);
    // With 4/4 time the bar line is at 4 quarters, so once projectTimeMusic passes 4.0 the bar
    // position moves from 0 to 4.
    EXPECT_EQ (pieces[2].context.barPositionMusic, 4.0) << "the third piece starts in the next bar";
}

TEST (BlockGuard, PassesBlocksThatFitStraightThrough)
{
    // Lengths up to the prepared 256 go through as a single piece. With length 1 both points sit
    // at offset 0 and must both survive.
    for (const int32 length : { 1, 255, 256 })
    {
        GuardedHost host (256);
        host.changes.queues.resize (1);
        host.changes.queues[0].points = { { 0, 0.5 }, { length - 1, 0.25 } };
        ASSERT_EQ (host.send (length), Steinberg::kResultTrue);
        ASSERT_EQ (host.wrapper.pieces.size(), 1u);
        EXPECT_EQ (host.wrapper.pieces[0].numSamples, length);
        EXPECT_EQ (host.wrapper.pieces[0].points.size(), 2u);
        EXPECT_TRUE (host.wrapper.pieces[0].reportsChanges);
    }
}

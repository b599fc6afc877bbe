/*
 * Drives the TARNGLOAM plug-in through an LV2 host built on lilv, as set up by the Lv2Host
 * fixture. Each test creates an instance with instantiate at a block size and sets the four
 * percent parameters with setAll. It then runs stereo test signals through process and compares
 * the output, the saved state or the reported values with what the plug-in should publish. The
 * fixture provides the world, the plugin, the sample rate, parameterUri and the URID map feature.
 * The lilv nodes and states made here are freed by hand once they have been read.
 */
#include "Lv2HostFixture.h"

#include "hosts/RenderTool.h"
#include "hosts/TestSignal.h"
#include "plugin/FactoryPresets.h"

#include <lv2/presets/presets.h>

#include <cmath>
#include <cstring>
#include <map>

using namespace lv2_host_tests;

TEST_F (Lv2Host, PortsParametersAndLatency)
{
    // lilv_plugin_get_name returns a new node owned by the caller, so it is freed right after the
    // comparison.
    LilvNode* name = lilv_plugin_get_name (plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "TARNGLOAM");
    lilv_node_free (name);
    auto instance = instantiate (512);
    // ASSERT rather than EXPECT because every later call goes through the instance, so a failed
    // instantiation must stop the test here.
    ASSERT_NE (instance->instance(), nullptr);
    // LV2 has no bus negotiation: the plug-in publishes its default layout, stereo in and out.
    EXPECT_EQ (instance->numAudioInputs(), 2);
    EXPECT_EQ (instance->numAudioOutputs(), 2);

    // The four parameters, with their ranges and defaults, as the host reads them from the TTL.
    for (const auto& info : tarngloam::parameterTable)
    {
        SCOPED_TRACE (info.id);
        const auto uri = parameterUri (info.parameter);
        // Exact equality: the TTL must read back the very floats of the table's default and of the
        // shared minimum and maximum.
        EXPECT_EQ (world.number (uri, LV2_CORE__default), info.defaultPercent);
        EXPECT_EQ (world.number (uri, LV2_CORE__minimum), tarngloam::minimumPercent);
        EXPECT_EQ (world.number (uri, LV2_CORE__maximum), tarngloam::maximumPercent);
    }

    // The latency is checked after one processed block of silence rather than straight after
    // instantiation.
    const auto silence = hosts::makeTestSignal (2, 512, rate, 1);
    instance->process (silence, 512);
    // 52 samples is the delay the next two tests look for in the audio itself.
    EXPECT_EQ (instance->latency(), 52.0f);
}

TEST_F (Lv2Host, AtZeroTheOutputIsTheInputDelayedBy52Samples)
{
    auto instance = instantiate (256);
    // With all four at 0, the output is expected to be the input, unchanged, only 52 samples late.
    setAll (*instance, { 0.0f, 0.0f, 0.0f, 0.0f });
    const auto input = hosts::makeTestSignal (2, 20000, rate, 2);
    const auto output = instance->process (input, 256);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& in = input.channels[static_cast<size_t> (ch)];
        const auto& out = output.channels[static_cast<size_t> (ch)];
        // The first 52 output samples come out of the plug-in's still-empty delay, so each must be
        // exactly zero. ASSERT stops at the first non-zero sample instead of flooding the log.
        for (int i = 0; i < 52; ++i)
            ASSERT_EQ (out[static_cast<size_t> (i)], 0.0f);
        // memcmp compares bit patterns, so a one-ulp difference fails. It covers in.size() - 52
        // samples, 19948 of the 20000, because the last 52 input samples have not come out yet.
        EXPECT_EQ (std::memcmp (out.data() + 52, in.data(), (in.size() - 52) * sizeof (float)), 0) << "channel " << ch;
    }
}

TEST_F (Lv2Host, DisabledItPlaysTheInputDelayedByItsLatency)
{
    // Every knob up, and bypassed through lv2:enabled from the first block on; the switch has
    // settled long before the impulse.
    auto instance = instantiate (256);
    // Settings far from zero, so that if bypass were ignored the output would clearly differ from
    // the delayed input.
    setAll (*instance, { 90.0f, 70.0f, 40.0f, 60.0f });
    instance->setEnabled (false);

    // 4096 silent samples are 16 blocks of 256 in which the bypass switch settles before anything
    // is heard.
    const int silent = 4096;
    auto input = hosts::makeTestSignal (2, silent + 6000, rate, 7);
    for (auto& channel : input.channels)
    {
        std::fill (channel.begin(), channel.begin() + silent, 0.0f);
        // A single 0.75 impulse at sample 4096 marks where the delayed input must reappear: at
        // 4096 + 52 = 4148.
        channel[static_cast<size_t> (silent)] = 0.75f;
    }
    const auto output = instance->process (input, 256);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& in = input.channels[static_cast<size_t> (ch)];
        const auto& out = output.channels[static_cast<size_t> (ch)];
        EXPECT_EQ (out[static_cast<size_t> (silent + 52)], 0.75f) << "channel " << ch;
        // From sample 4096 on, out[i] must equal in[i - 52] bit for bit. The first compared input
        // samples are still the zeros before the impulse.
        EXPECT_EQ (std::memcmp (out.data() + silent, in.data() + silent - 52, (in.size() - silent) * sizeof (float)), 0)
            << "channel " << ch;
    }

    // Enabled again, it plays the effect once more.
    instance->setEnabled (true);
    // The same instance runs the same input again, now enabled. Only a difference from the delayed
    // input is required, not any particular sound.
    const auto enabled = instance->process (input, 256);
    EXPECT_NE (std::memcmp (enabled.channels[0].data() + silent, input.channels[0].data() + silent - 52,
                            (input.channels[0].size() - silent) * sizeof (float)),
               0);
}

TEST_F (Lv2Host, OutputMatchesTheRendererBitForBit)
{
    // Each case pairs four percents with a block size. 333 and 64 do not divide the 30000 samples;
    // 1000 does.
    const hosts::RawRender cases[] = {
        { { 77.7f, 55.5f, 66.6f, 44.4f }, 333 },
        { { 50.0f, 40.0f, 20.0f, 30.0f }, 64 },   // the defaults: the host sends nothing new
        { { 77.7f, 55.5f, 66.6f, 30.0f }, 64 },   // AGE left at its default, the others set
        { { 100.0f, 0.0f, 100.0f, 0.1f }, 1000 },
    };

    const auto input = hosts::makeTestSignal (2, 30000, rate, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.blockSize << " " << c.percents[0] << " " << c.percents[1] << " " << c.percents[2] << " " << c.percents[3]);
        // A new instance per case, so nothing left from an earlier case can reach the comparison.
        auto instance = instantiate (c.blockSize);
        setAll (*instance, c.percents);
        const auto hosted = instance->process (input, c.blockSize);

        const auto rendered = hosts::renderRaw (TARNGLOAM_RENDER_TOOL, input, c, scratch);
        // Checked before the dereference below; without a render there is nothing to compare.
        ASSERT_TRUE (rendered.has_value());
        // sameBits demands identical bits. Any way in which hosting changes the result shows up
        // here, including the defaults case where the host sends nothing new.
        EXPECT_TRUE (hosts::sameBits (hosted, *rendered));
    }
}

TEST_F (Lv2Host, StateRestoredIntoAFreshInstanceGivesTheSameValuesAndAudio)
{
    // 0.0 is an extreme; 12.3 and 98.7 are values that are not exact floats.
    const tarngloam::ParameterValues percents { 12.3f, 98.7f, 0.0f, 55.5f };
    const auto input = hosts::makeTestSignal (2, 8192, rate, 4);

    auto source = instantiate (512);
    setAll (*source, percents);
    // A block runs before the save, so the state is taken from an instance that has processed the
    // set values.
    source->process (input, 512);
    LilvState* state = source->saveState();
    ASSERT_NE (state, nullptr);

    // The restored instance reports its values back and sounds like one set by messages.
    auto restored = instantiate (512);
    restored->restoreState (state);
    // The state is freed right after the restore, so the restored instance cannot lean on it
    // later.
    lilv_state_free (state);
    const auto restoredOutput = restored->process (input, 512);
    for (const auto& info : tarngloam::parameterTable)
    {
        const auto found = restored->reportedParameters().find (parameterUri (info.parameter));
        ASSERT_NE (found, restored->reportedParameters().end()) << info.id;
        // Within 1e-4, because the values travel as floats through the state and the reported
        // messages.
        EXPECT_NEAR (found->second, percents[tarngloam::indexOf (info.parameter)], 1.0e-4f) << info.id;
    }

    auto bySetting = instantiate (512);
    setAll (*bySetting, percents);
    // Bit-identical output to an instance set by messages shows that the restore reaches the audio
    // exactly, not only the reported values.
    EXPECT_TRUE (hosts::sameBits (restoredOutput, bySetting->process (input, 512)));
}

TEST_F (Lv2Host, EveryFactoryPresetIsListedAndLoadsWithItsFourValues)
{
    // The bundle's presets as an LV2 host lists them: related pset:Preset resources, each loaded
    // from the file its manifest entry points to.
    LilvNode* presetClass = lilv_new_uri (world.world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri (world.world, LILV_NS_RDFS "label");
    // lilv_plugin_get_related gives the preset resources tied to this plug-in. Their data is read
    // into the world only by lilv_world_load_resource in the loop.
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    std::map<std::string, const LilvNode*> byLabel;
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.world, preset);
        LilvNodes* labels = lilv_world_find_nodes (world.world, preset, label, nullptr);
        // Exactly one label per preset, since the label is the map key.
        ASSERT_EQ (lilv_nodes_size (labels), 1u) << lilv_node_as_uri (preset);
        // Keyed by label: two presets with one label would collapse into one entry and fail the
        // size check below.
        byLabel[lilv_node_as_string (lilv_nodes_get_first (labels))] = preset;
        lilv_nodes_free (labels);
    }
    EXPECT_EQ (byLabel.size(), tarngloam::factoryPresets.size()) << "the ten factory presets and no blank entry";

    for (const auto& preset : tarngloam::factoryPresets)
    {
        SCOPED_TRACE (preset.name);
        const auto found = byLabel.find (preset.name);
        ASSERT_NE (found, byLabel.end());
        // Builds the state from the data loaded above, with URIs mapped through the fixture's map
        // feature.
        LilvState* state = lilv_state_new_from_world (world.world, &world.urids.mapFeature, found->second);
        ASSERT_NE (state, nullptr);
        // Knobs away from every preset first, so that the restore moves all four and the plug-in
        // reports each new value.
        auto instance = instantiate (256);
        setAll (*instance, { 1.0f, 2.0f, 3.0f, 4.0f });
        // A block runs between setting and restoring, so the restore starts from these four
        // values.
        instance->process (hosts::makeTestSignal (2, 256, rate, 1), 256);
        instance->restoreState (state);
        lilv_state_free (state);
        // A block after the restore, before the reported values are read.
        instance->process (hosts::makeTestSignal (2, 256, rate, 1), 256);
        for (const auto& info : tarngloam::parameterTable)
        {
            const auto reported = instance->reportedParameters().find (parameterUri (info.parameter));
            ASSERT_NE (reported, instance->reportedParameters().end()) << info.id;
            EXPECT_NEAR (reported->second, preset.percents[tarngloam::indexOf (info.parameter)], 1.0e-4f) << info.id;
        }
    }
    // Freed only after the loop, since byLabel holds pointers into this collection.
    lilv_nodes_free (presets);
    lilv_node_free (label);
    lilv_node_free (presetClass);
}

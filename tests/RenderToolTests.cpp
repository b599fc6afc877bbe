/*
 * Runs the built tarngloam-render tool as a child process on WAV files generated in a temporary
 * folder for each test. It reads the tool's output back through tarngloam::offline::readAudioFile
 * to check lengths, samples and header bytes. The RenderTool fixture owns the folder and writes
 * inputs, either as float WAVs through the tool's own writer or as hand-built 16-bit headers whose
 * claimed sizes may be false. runTool reports the exit code and the combined stdout and stderr.
 * The tests cover exact pass-through at zero settings, latency trimming and tail length, refusals
 * with a one-line message, help, version and preset output, and the written float WAV's byte
 * layout.
 */
#include "plugin/FactoryPresets.h"
#include "plugin/TailLength.h"
#include "testbed/OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

// Runs the built tarngloam-render on generated files, as a user would from the shell.
namespace
{
// Path of the tool, fixed at build time through TARNGLOAM_RENDER_TOOL.
const juce::File renderTool { TARNGLOAM_RENDER_TOOL };
// Every generated input is written at this rate, and the expected tail length is derived from it.
constexpr double rate = 44100.0;
// The default tail follows the plug-in's reported one.
const int tailSamples = static_cast<int> (std::ceil (tarngloam::tailSeconds * rate));

struct Run
{
    int exitCode;
    juce::String output;
};

// Starts the tool with stdout and stderr captured together, reads all output, then waits at most
// 60 s for the exit code. A failed start returns −1 with "could not start", so the callers'
// assertions still print something useful.
Run runTool (const juce::StringArray& arguments)
{
    juce::StringArray command { renderTool.getFullPathName() };
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { static_cast<int> (process.getExitCode()), output };
}

class RenderTool : public testing::Test
{
protected:
    // Supplies a unique temporary path: SetUp makes it a folder, and TearDown removes it with
    // everything the tool wrote inside.
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        // An ASSERT in SetUp stops the test body from running when the folder cannot be made.
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeInput (const juce::String& name, int channels, int samples)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        // Seed 99 makes each call with the same shape write the same samples. (u − 0.5) × 0.8 +
        // 0.01 keeps every value within about −0.39..0.41, well under full scale.
        juce::Random random (99);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, (random.nextFloat() - 0.5f) * 0.8f + 0.01f);
        const auto file = folder.getChildFile (name);
        juce::String error;
        EXPECT_TRUE (tarngloam::offline::writeFloatWav (file, buffer, rate, error)) << error;
        return file;
    }

    // A 16-bit PCM WAV with its header's claims written as given, followed by `frames` real frames.
    juce::File writeRawWav (const juce::String& name, int channels, int sampleRate, juce::uint32 claimedDataBytes, int frames)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The RIFF size counts everything after its own 8-byte header: 4 bytes of WAVE, 24 of fmt
        // chunk and 8 of data header make 36, plus the claimed data.
        out.writeInt (static_cast<int> (36 + claimedDataBytes));
        out.write ("WAVEfmt ", 8);
        // A 16-byte PCM fmt body: tag 1, channel count, rate, byte rate (rate × channels × 2),
        // block align (channels × 2) and 16 bits.
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (static_cast<short> (channels));
        out.writeInt (sampleRate);
        out.writeInt (sampleRate * channels * 2);
        out.writeShort (static_cast<short> (channels * 2));
        out.writeShort (16);
        out.write ("data", 4);
        // The data size is written exactly as claimed, so it may disagree with the frames that
        // actually follow.
        out.writeInt (static_cast<int> (claimedDataBytes));
        for (int i = 0; i < frames * channels; ++i)
            out.writeShort (static_cast<short> ((i * 97) % 8000 - 4000));
        const auto file = folder.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }

    // On a read failure this records a test failure and returns an empty buffer, so later channel
    // and length assertions fail instead of crashing. sampleRate is written only when a pointer is
    // given.
    static juce::AudioBuffer<float> read (const juce::File& file, double* sampleRate = nullptr)
    {
        juce::String error;
        auto audio = tarngloam::offline::readAudioFile (file, error);
        EXPECT_TRUE (audio.has_value()) << error;
        if (! audio)
            return {};
        if (sampleRate != nullptr)
            *sampleRate = audio->sampleRate;
        return audio->samples;
    }
};

// All four parameters at 0, the setting under which the tool must hand the input back unchanged.
juce::StringArray zeroParameters() { return { "--bleed", "0", "--fuzz", "0", "--grain", "0", "--age", "0" }; }
} // namespace

TEST_F (RenderTool, AllZeroParametersGiveTheInputBackExactly)
{
    const auto input = writeInput ("in.wav", 2, 30000);
    const auto outputFile = folder.getChildFile ("out.wav");
    juce::StringArray args { input.getFullPathName(), outputFile.getFullPathName() };
    args.addArray (zeroParameters());
    const auto run = runTool (args);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    double sampleRate = 0.0;
    const auto in = read (input);
    const auto out = read (outputFile, &sampleRate);
    EXPECT_EQ (sampleRate, rate);
    ASSERT_EQ (out.getNumChannels(), 2);
    // Default rendering trims the latency and appends the tail, so 30000 input samples come back
    // as 30000 + tailSamples.
    ASSERT_EQ (out.getNumSamples(), 30000 + tailSamples);
    for (int ch = 0; ch < 2; ++ch)
    {
        // No offset: with trimming, output sample i is input sample i bit for bit, and the
        // appended tail is pure silence.
        EXPECT_EQ (std::memcmp (out.getReadPointer (ch), in.getReadPointer (ch), sizeof (float) * 30000), 0);
        EXPECT_EQ (out.getMagnitude (ch, 30000, tailSamples), 0.0f);
    }
}

TEST_F (RenderTool, WithoutTrimTheLatencyStaysInFront)
{
    const auto input = writeInput ("in.wav", 1, 10000);
    const auto outputFile = folder.getChildFile ("out.wav");
    // --no-trim keeps the latency in front, --no-tail keeps the length at 10000, and --block 100
    // makes the render cross many block boundaries.
    juce::StringArray args { input.getFullPathName(), outputFile.getFullPathName(), "--no-trim", "--no-tail", "--block", "100" };
    args.addArray (zeroParameters());
    const auto run = runTool (args);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto in = read (input);
    const auto out = read (outputFile);
    ASSERT_EQ (out.getNumChannels(), 1);
    ASSERT_EQ (out.getNumSamples(), 10000);
    EXPECT_EQ (out.getMagnitude (0, 0, 52), 0.0f);
    // The first 52 output samples are silence and the rest is the input shifted by 52, so the
    // input's last 52 samples fall off the end.
    EXPECT_EQ (std::memcmp (out.getReadPointer (0) + 52, in.getReadPointer (0), sizeof (float) * (10000 - 52)), 0);
}

TEST_F (RenderTool, DefaultSettingsRenderMonoToStereoOnRequest)
{
    const auto input = writeInput ("in.wav", 1, 44100);
    const auto outputFile = folder.getChildFile ("out.wav");
    // A mono input with --stereo must come out in two channels, at default parameters and a tempo
    // of 90.
    const auto run = runTool ({ input.getFullPathName(), outputFile.getFullPathName(), "--stereo", "--tempo", "90" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto out = read (outputFile);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), 44100 + tailSamples);
    for (int ch = 0; ch < 2; ++ch)
    {
        // Both channels must peak within full scale and still carry signal in the first second.
        EXPECT_LE (out.getMagnitude (ch, 0, out.getNumSamples()), 1.0f);
        EXPECT_GT (out.getRMSLevel (ch, 0, 44100), 0.01f);
    }
}

TEST_F (RenderTool, BadInputFailsWithOneLineAndLeavesNothingBehind)
{
    const auto good = writeInput ("good.wav", 2, 1000);
    const auto threeChannels = writeInput ("three.wav", 3, 1000);
    // One channel at 10 MHz with a truthful data size (2000 bytes is exactly 1000 16-bit frames),
    // so the sample rate is the only fault.
    const auto tenMegahertz = writeRawWav ("fast.wav", 1, 10000000, 2000, 1000);
    const auto hugeChunk = folder.getChildFile ("bext.wav");
    {
        // A broadcast-wave chunk whose header claims 4 GB.
        juce::MemoryOutputStream out;
        // Only the fmt chunk and a bext header are real: the bext size field says 0xf0000000
        // bytes, while just 64 zero bytes follow.
        out.write ("RIFF", 4);
        out.writeInt (100);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        // PCM format tag 1, then one channel.
        for (const int field : { 1, 1 })
            out.writeShort (static_cast<short> (field));
        out.writeInt (44100);
        out.writeInt (88200);
        out.writeShort (2);
        out.writeShort (16);
        out.write ("bext", 4);
        out.writeInt (static_cast<int> (0xf0000000u));
        out.writeRepeatedByte (0, 64);
        hugeChunk.replaceWithData (out.getData(), out.getDataSize());
    }
    const auto notAudio = folder.getChildFile ("notes.wav");
    notAudio.replaceWithText ("this is not audio");
    const auto outputFile = folder.getChildFile ("out.wav");
    // Snapshot of the valid input, compared after each case to show no refused run wrote over it.
    const auto goodBytes = good.loadFileAsString();

    // Each case gives the arguments and a fragment the error must contain. Argument cases use the
    // valid file so only the argument is at fault. Numbers must parse whole: trailing text, stray
    // or doubled signs, exponents without digits, nan, inf and blanks all fail.
    const struct
    {
        const char* name;
        juce::StringArray args;
        const char* message;
    } cases[] = {
        { "missing", { folder.getChildFile ("absent.wav").getFullPathName(), outputFile.getFullPathName() }, "no such file" },
        { "not audio", { notAudio.getFullPathName(), outputFile.getFullPathName() }, "unsupported" },
        { "three channels", { threeChannels.getFullPathName(), outputFile.getFullPathName() }, "3 channels" },
        { "sample rate of 10 MHz", { tenMegahertz.getFullPathName(), outputFile.getFullPathName() }, "sample rate" },
        { "a chunk claiming 4 GB", { hugeChunk.getFullPathName(), outputFile.getFullPathName() }, "damaged audio file" },
        { "an AIFF of fewer than 8 bits", { TARNGLOAM_FUZZING_CRASHES "/audio_file/aiff-zero-bytes-per-frame", outputFile.getFullPathName() },
          "unsupported sample format" },
        { "a WAV whose second format chunk hides 13567 channels in the first",
          { TARNGLOAM_FUZZING_CRASHES "/audio_file/wav-second-format-chunk", outputFile.getFullPathName() }, "damaged audio file" },
        { "an AIFF claiming 65535 markers in 2 bytes",
          { TARNGLOAM_FUZZING_CRASHES "/audio_file/aiff-marker-count-beyond-chunk", outputFile.getFullPathName() }, "damaged audio file" },
        { "parameter above 100", { good.getFullPathName(), outputFile.getFullPathName(), "--fuzz", "100.5" }, "between 0 and 100" },
        { "negative parameter", { good.getFullPathName(), outputFile.getFullPathName(), "--age", "-1" }, "between 0 and 100" },
        { "not a number", { good.getFullPathName(), outputFile.getFullPathName(), "--grain", "lots" }, "needs a number" },
        { "minus inside", { good.getFullPathName(), outputFile.getFullPathName(), "--grain", "5-0" }, "needs a number" },
        { "two points", { good.getFullPathName(), outputFile.getFullPathName(), "--bleed", "1.2.3" }, "needs a number" },
        { "exponent without digits", { good.getFullPathName(), outputFile.getFullPathName(), "--age", "7e" }, "needs a number" },
        { "two signs", { good.getFullPathName(), outputFile.getFullPathName(), "--fuzz", "+-3" }, "needs a number" },
        { "nan", { good.getFullPathName(), outputFile.getFullPathName(), "--fuzz", "nan" }, "needs a number" },
        { "inf", { good.getFullPathName(), outputFile.getFullPathName(), "--tempo", "inf" }, "needs a number" },
        { "blank", { good.getFullPathName(), outputFile.getFullPathName(), "--block", " " }, "needs a number" },
        { "output is the input", { good.getFullPathName(), good.getFullPathName() }, "must not be the input" },
        { "unknown option", { good.getFullPathName(), outputFile.getFullPathName(), "--loud" }, "unknown option" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runTool (c.args);
        // Every refusal must exit non-zero, print one line after trimming, leave no output file
        // and leave the input untouched.
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "one line: " << run.output;
        EXPECT_FALSE (outputFile.exists());
        EXPECT_EQ (good.loadFileAsString(), goodBytes) << "the input is never overwritten";
    }
    // After all cases neither .part files nor hidden files remain, so a refused run leaves no
    // partial output under another name.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.part").size(), 0) << "no partial files";
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << "no partial files";
}

TEST_F (RenderTool, ExplainsItselfAndRendersFactoryPresets)
{
    // --help must exit 0 and list every option, each parameter's default percent rounded to an
    // integer, and the block default of 512.
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    for (const char* option : { "--bleed", "--fuzz", "--grain", "--age", "--preset", "--list-presets", "--tempo",
                                "--block", "--stereo", "--no-trim", "--no-tail", "--help", "--version" })
        EXPECT_TRUE (help.output.contains (option)) << option;
    for (const auto& info : tarngloam::parameterTable)
        EXPECT_TRUE (help.output.contains ("(default " + juce::String (juce::roundToInt (info.defaultPercent)) + ")")) << info.id;
    EXPECT_TRUE (help.output.contains ("(default 512)"));

    const auto version = runTool ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    // The version line starts with the tool name and the version defined for the build.
    EXPECT_TRUE (version.output.startsWith ("tarngloam-render " TARNGLOAM_VERSION)) << version.output;

    const auto list = runTool ({ "--list-presets" });
    EXPECT_EQ (list.exitCode, 0);
    for (const auto& preset : tarngloam::factoryPresets)
        EXPECT_TRUE (list.output.contains (preset.name)) << preset.name;

    // An unknown option given alone fails, and the message points to --help.
    const auto unknown = runTool ({ "--loud" });
    EXPECT_NE (unknown.exitCode, 0);
    EXPECT_TRUE (unknown.output.contains ("--help")) << unknown.output;
    EXPECT_NE (runTool ({ "in.wav", "out.wav", "--preset", "Nope" }).exitCode, 0);

    // A preset is its four values, and a knob given as well overrides the preset's.
    const auto input = writeInput ("in.wav", 2, 8000);
    const auto viaPreset = folder.getChildFile ("preset.wav"), viaKnobs = folder.getChildFile ("knobs.wav");
    // Dereferenced directly, so the test needs a factory preset of this name to exist.
    const auto& fuzzBox = *tarngloam::findFactoryPreset ("Fuzz Box");
    // --age 50 comes before --preset yet still applies, so a knob overrides the preset whatever
    // the argument order.
    ASSERT_EQ (runTool ({ input.getFullPathName(), viaPreset.getFullPathName(), "--age", "50", "--preset", fuzzBox.name }).exitCode, 0);
    // The same settings spelled as knobs: the preset's first three percents plus age 50. Identical
    // output files show a preset is nothing but its four values.
    ASSERT_EQ (runTool ({ input.getFullPathName(), viaKnobs.getFullPathName(), "--bleed",
                          juce::String (fuzzBox.percents[0]), "--fuzz", juce::String (fuzzBox.percents[1]), "--grain",
                          juce::String (fuzzBox.percents[2]), "--age", "50" })
                   .exitCode,
               0);
    juce::MemoryBlock a, b;
    viaPreset.loadFileAsData (a);
    viaKnobs.loadFileAsData (b);
    // More than 8000 bytes rules out two empty, and so trivially equal, renders.
    EXPECT_GT (a.getSize(), 8000u);
    EXPECT_EQ (a, b);
}

TEST_F (RenderTool, AHeaderClaimingMoreThanTheFileHoldsReadsWhatIsThere)
{
    // 2 GB of samples claimed, 3000 frames present: the render covers those 3000 (and at most the
    // header's size in silence after them), and nothing the size of the claim is ever allocated.
    const auto input = writeRawWav ("claims.wav", 2, 44100, 0x7ffffff0u, 3000);
    const auto outputFile = folder.getChildFile ("out.wav");
    const auto run = runTool ({ input.getFullPathName(), outputFile.getFullPathName(), "--no-tail" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto output = read (outputFile);
    EXPECT_GE (output.getNumSamples(), 3000);
    // The 44-byte header read as 4-byte stereo 16-bit frames is 44 / 4 = 11 frames, the most
    // silence allowed past the real 3000.
    EXPECT_LE (output.getNumSamples(), 3000 + 44 / 4);
}

TEST_F (RenderTool, WritesTheFloatWavHeaderThatNonPcmFormatsCarry)
{
    const auto input = writeInput ("in.wav", 1, 1000);
    const auto outputFile = folder.getChildFile ("out.wav");
    // Zero parameters and no tail make the data exactly the 1000 input samples.
    juce::StringArray args { input.getFullPathName(), outputFile.getFullPathName(), "--no-tail" };
    args.addArray (zeroParameters());
    ASSERT_EQ (runTool (args).exitCode, 0);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (outputFile.loadFileAsData (bytes));
    const auto* b = static_cast<const char*> (bytes.getData());
    const auto int32At = [&] (size_t at) { return static_cast<juce::uint32> (juce::ByteOrder::littleEndianInt (b + at)); };
    const auto int16At = [&] (size_t at) { return juce::ByteOrder::littleEndianShort (b + at); };
    // 12 bytes of RIFF/WAVE, 8 + 18 of fmt, 8 + 4 of fact, an 8-byte data header, then 1000 mono
    // 32-bit samples: 4058 bytes in all.
    ASSERT_EQ (bytes.getSize(), 12u + 8 + 18 + 8 + 4 + 8 + 1000 * 4);
    EXPECT_EQ (std::memcmp (b, "RIFF", 4), 0);
    EXPECT_EQ (int32At (4), bytes.getSize() - 8);
    EXPECT_EQ (std::memcmp (b + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ (int32At (16), 18u) << "the format chunk has room for its extension size";
    EXPECT_EQ (int16At (20), 3) << "WAVE_FORMAT_IEEE_FLOAT";
    EXPECT_EQ (int16At (22), 1);
    EXPECT_EQ (int32At (24), 44100u);
    // A byte rate of 44100 × 4 and a block align of 4 follow from one channel of 4-byte floats.
    EXPECT_EQ (int32At (28), 44100u * 4);
    EXPECT_EQ (int16At (32), 4);
    EXPECT_EQ (int16At (34), 32);
    EXPECT_EQ (int16At (36), 0) << "no extension";
    // The fact chunk follows the 18-byte fmt body and holds the frame count; the data header then
    // starts at byte 50 and the samples at 58.
    EXPECT_EQ (std::memcmp (b + 38, "fact", 4), 0);
    EXPECT_EQ (int32At (42), 4u);
    EXPECT_EQ (int32At (46), 1000u) << "sample frames";
    EXPECT_EQ (std::memcmp (b + 50, "data", 4), 0);
    EXPECT_EQ (int32At (54), 4000u);
    const auto in = read (input);
    EXPECT_EQ (std::memcmp (b + 58, in.getReadPointer (0), 4000), 0) << "the samples are the input's, bit for bit";

    // Both common readers take it without a word of complaint.
    for (const auto& reader : { juce::StringArray { "/usr/bin/soxi", outputFile.getFullPathName() },
                                juce::StringArray { "/usr/bin/sndfile-info", outputFile.getFullPathName() } })
    {
        juce::ChildProcess process;
        ASSERT_TRUE (process.start (reader, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)) << reader[0];
        const auto said = process.readAllProcessOutput();
        EXPECT_EQ (process.getExitCode(), 0u) << said;
        EXPECT_FALSE (said.containsIgnoreCase ("warn")) << said;
        EXPECT_FALSE (said.containsIgnoreCase ("error")) << said;
    }
}

#pragma once

#include "dsp/DspPrimitives.h"
#include "dsp/ModuleContract.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace tarngloam
{
// Octave-down and octave-up voices plus a three-tap drifting chorus, drawn from a band-limited
// copy of the input and faded in by the BLEED control: chorus first, then the sub, then the octave.
class BleedModule
{
public:
    struct Controls
    {
        float amount = 0.0f; // BLEED as 0 .. 1: chorus first, then the sub, then the octave
    };

    void prepare (const SampleRateAndBlockSize& setup);
    void reset();
    void setControls (const Controls& controls);
    void process (juce::AudioBuffer<float>& buffer, int numChannels);

    // The sub voice's cycle: its heads read up to one cycle behind the input, further than the
    // octave heads (75 ms and at most 35 % more) and the chorus taps (at most 30.4 ms) reach.
    static constexpr double subPeriodSeconds = 0.11;
    static constexpr double longestLookBackSeconds = subPeriodSeconds;

private:
    void processChannels (float* const* channels, int numChannels, int numSamples);
    // Four fractional reads, lane i from channel channelOfLane[i] delays[i] samples back.
    Lanes readDelays (const int* channelOfLane, const Lanes& delays) const;
    // voice[ch] += the two heads' reads, each times its window, head 0 first.
    void addHeadPair (float* voice, int numChannels, const float* delays, const float* windows) const;
    struct ChannelFilters
    {
        FilterLanes<SvfLowpass> lowpass;
        FilterLanes<OnePole> lowCut;
        FilterLanes<DcBlocker> dcBlocker;
    };
    void feedDelayLines (const Lanes& input, int numChannels, ChannelFilters& filters);
    // The heads' and the chorus taps' phases run ahead through the next `count` samples (up to
    // phaseChunk), their sines all taken in one call. For each sample j, from j * valuesPerSample
    // on: in `phases` the two sub heads' and the two octave heads' phases; in `sines` the sines of
    // those heads' windows (phase times pi), then of the six taps' phases (channel, then tap);
    // restarted[j] has bit h set where octave head h restarts there.
    static constexpr int phaseChunk = 32, valuesPerSample = 10, firstTap = 4;
    void runPhases (float* phases, float* sines, unsigned* restarted, int count, int numChannels, float phaseStep);
    // Both pitch voices' head pairs: the sub voice's into sub, the octave voice's into oct.
    void addPitchHeads (float* sub, float* oct, int numChannels, const float* phases, const float* sines,
                        unsigned restarted);
    void addChorus (float* chorus, int numChannels, float chorusMix, const float* sines);

    static constexpr float tapRates[2][3] = { { 0.093f, 0.127f, 0.171f }, { 0.109f, 0.143f, 0.157f } };
    // 9.3, 15.1 and 22.4 ms, converted as milliseconds * 0.001 in single precision.
    static constexpr float tapBaseDelays[3] = { 9.3f * 0.001f, 15.1f * 0.001f, 22.4f * 0.001f };

    double sampleRate = 44100.0;
    int delayLength = 0, delayMask = 0, writeIndex = 0; // the voices' power-of-two delay lines
    int subPeriod = 2048, octavePeriod = 2048;           // the pitch heads' cycles in samples
    std::vector<float> delayBuffers[2];
    DcBlocker dcBlockers[2];
    SvfLowpass inputLowpass[2];
    OnePole lowCut[2];
    float subPhase[2] {};
    float octavePhase[2] {};
    float octaveOffset[2] {};
    float tapPhase[2][3] {};
    float tapDrift[2][3] {};
    float tapDriftTarget[2][3] {};
    int tapHoldCounter[2][3] {};
    int driftHoldSamples = 1024;
    float driftSmoothing = 0.001f;
    // Seeded at construction and never again, so that the sequence runs on across prepares.
    juce::Random random { 60607 };
    ControlSmoother amount;

    bool isPrepared() const { return delayLength > 0; }

    // The tests' window on the state that no output shows.
    friend struct ModuleProbe;
};
} // namespace tarngloam

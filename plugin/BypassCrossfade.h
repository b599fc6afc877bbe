#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarngloam
{
// What a bypassed instance plays, and the switch into and out of it.
//
// The plug-in reports a latency, so the host plays every other track that much later: bypassed,
// it must give the input delayed by exactly that latency, or the track would jump ahead of the mix.
// Each switch is a linear crossfade between that delayed input and the effect's output (their
// gains add up to one: the two are alike at low settings, and a constant-power fade would swell
// there). The caller keeps the effect running while bypassed, so that its return is seamless and,
// once the fade is over, sounds exactly as if it had never been bypassed.
//
// Per block (or per piece of a long block): recordInput before the effect runs in place, then
// mixIntoOutput. Nothing here allocates after prepare.
class BypassCrossfade
{
public:
    // 20 ms: long enough that the step between two unlike signals, the dry input and a fuzzed or
    // reverberant output, is heard as a short fade rather than a click (the step's energy lies
    // below 50 Hz), short enough to follow the host's switch at once and to keep automated
    // bypass sample-tight to within a fraction of a beat.
    static constexpr double fadeSeconds = 0.02;

    // The history of the input: a power of two, longer than the longest piece plus the delay.
    static constexpr int historyLength = 16384;

    // Sizes the history (the only allocation) for a delay of delaySamples, and resets.
    void prepare (double sampleRate, int delaySamples);

    bool isPrepared() const { return ! history[0].empty(); }

    // Clears the history; the fade stands settled on the side last asked for.
    void reset();

    // Which side the fade moves towards from the next sample on.
    void setBypassed (bool shouldBeBypassed) { bypassed = shouldBeBypassed; }

    // The effect's output alone, with no fade under way: mixIntoOutput would change nothing.
    bool isEffectAlone() const { return ! bypassed && fadePosition == fadeLength; }

    // The longest piece that recordInput and mixIntoOutput can take at a time while fading or
    // bypassed.
    int longestPiece() const { return historyLength - delay; }

    // Appends the block's input (channels 0 .. numChannels - 1) to the history.
    void recordInput (const juce::AudioBuffer<float>& block, int numChannels);

    // Replaces the block just recorded with the delayed input alone, whatever the switch says: for
    // when there is no effect to fade to. The fade stands where it stood.
    void playDelayedInput (juce::AudioBuffer<float>& block, int numChannels);

    // Replaces the effect's output in the block just recorded with the crossfade: the delayed input
    // while bypassed, a mix of the two while fading. The block must be no longer than longestPiece().
    void mixIntoOutput (juce::AudioBuffer<float>& block, int numChannels);

private:
    float delayedInput (int channel, int sampleInBlock) const;

    std::vector<float> history[2];
    int writeIndex = 0;      // where the next input sample goes
    int blockStart = 0;      // where the block just recorded began
    int delay = 0;
    int fadeLength = 1;      // samples
    float fadeStep = 1.0f;   // 1 / fadeLength
    int fadePosition = 1;    // 0: bypassed, fadeLength: the effect alone
    bool bypassed = false;

    friend struct ProcessorProbe;
};
} // namespace tarngloam

/*
 * Keeps a ring buffer of recent input per channel and reads it back delayed by the reported
 * latency, crossfading that delayed input linearly against the effect's output one sample at a
 * time. recordInput stores a block and marks where it began, and delayedInput counts back from
 * that mark. mixIntoOutput steps fadePosition toward the requested side once per sample and then
 * mixes. prepare must run first: it sizes the history, and reset zeroes it and settles the fade.
 */
#include "plugin/BypassCrossfade.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{
void BypassCrossfade::prepare (double sampleRate, int delaySamples)
{
    // Capping the delay at half the history keeps longestPiece() at 8192 samples or more.
    delay = std::clamp (delaySamples, 0, historyLength / 2);
    // At 48000 Hz, 0.02 s gives 960 samples and a step of 1/960. The floor of 1 keeps the fade at
    // least one sample long at any rate.
    fadeLength = std::max (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    fadeStep = 1.0f / static_cast<float> (fadeLength);
    for (auto& channel : history)
        channel.resize (static_cast<size_t> (historyLength)); // reset clears them
    reset();
}

void BypassCrossfade::reset()
{
    for (auto& channel : history)
        std::fill (channel.begin(), channel.end(), 0.0f);
    writeIndex = 0;
    blockStart = 0;
    // The fade settles on the side last set, so a reset never starts a fade.
    fadePosition = bypassed ? 0 : fadeLength;
}

void BypassCrossfade::recordInput (const juce::AudioBuffer<float>& block, int numChannels)
{
    // historyLength is a power of two, so & mask wraps any index into the ring, including the
    // negative ones from delayedInput.
    constexpr int mask = historyLength - 1;
    const int numSamples = block.getNumSamples();
    // Of a block longer than the history, only its end can ever be read back.
    const int skipped = std::max (0, numSamples - historyLength);
    // For example, a 20000-sample block skips its first 3616 samples. The rest land where they
    // would have gone anyway, and writeIndex still advances by all 20000.
    blockStart = writeIndex;
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
    {
        const float* input = block.getReadPointer (ch);
        float* line = history[ch].data();
        for (int i = skipped; i < numSamples; ++i)
            line[(blockStart + i) & mask] = input[i];
    }
    writeIndex = (blockStart + numSamples) & mask;
}

float BypassCrossfade::delayedInput (int channel, int sampleInBlock) const
{
    constexpr int mask = historyLength - 1;
    // Sample i reads the input from delay samples earlier, which may lie in a previous block; with
    // delay 0 it reads the sample just recorded.
    return history[channel][static_cast<size_t> ((blockStart + sampleInBlock - delay) & mask)];
}

void BypassCrossfade::playDelayedInput (juce::AudioBuffer<float>& block, int numChannels)
{
    // Beyond longestPiece, the delayed reads would reach ring slots this block has already
    // overwritten.
    const int numSamples = std::min (block.getNumSamples(), longestPiece());
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
    {
        float* out = block.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
            out[i] = delayedInput (ch, i);
    }
}

void BypassCrossfade::mixIntoOutput (juce::AudioBuffer<float>& block, int numChannels)
{
    const int channels = std::min (numChannels, 2);
    float* out[2] = {};
    for (int ch = 0; ch < channels; ++ch)
        out[ch] = block.getWritePointer (ch);

    const int numSamples = std::min (block.getNumSamples(), longestPiece());
    for (int i = 0; i < numSamples; ++i)
    {
        // The position moves before the sample is used, so a switch reaches the other side after
        // fadeLength samples.
        if (bypassed && fadePosition > 0)
            --fadePosition;
        else if (! bypassed && fadePosition < fadeLength)
            ++fadePosition;

        // Settled on either side, one signal is copied as it is: no mix can touch its bits.
        if (fadePosition == fadeLength)
            continue;
        if (fadePosition == 0)
        {
            for (int ch = 0; ch < channels; ++ch)
                out[ch][i] = delayedInput (ch, i);
            continue;
        }

        // The gains always sum to one. For example, with a 960-sample fade, position 480 gives 0.5
        // of each signal.
        const float effectGain = static_cast<float> (fadePosition) * fadeStep;
        for (int ch = 0; ch < channels; ++ch)
            out[ch][i] = out[ch][i] * effectGain + delayedInput (ch, i) * (1.0f - effectGain);
    }
}
} // namespace tarngloam

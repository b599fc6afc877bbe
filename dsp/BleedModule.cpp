/*
 * Adds pitched and chorused copies of the input. The input is band-limited by a 5 kHz lowpass
 * minus a 60 Hz one-pole, then written into a power-of-two delay line per channel. Three sets of
 * heads read it back: two sub heads whose delay grows (an octave down), two octave-up heads whose
 * delay shrinks, and three chorus taps per channel moved by LFOs and random drift. Each pitch pair
 * crossfades through sine-squared windows. runPhases fills phases and sines for up to phaseChunk
 * samples ahead, and each sample then consumes one slice. The voices fade in at staggered points
 * of the smoothed control, are mixed with the dry signal, DC-blocked and normalised. Both
 * channels' filters are copied into lane form for the block and written back at its end.
 */
#include "dsp/BleedModule.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{

void BleedModule::prepare (const SampleRateAndBlockSize& setup)
{
    const double sr = setup.sampleRate;
    const float srf = static_cast<float> (sr);

    sampleRate = sr;
    // subPeriod is at least 256 samples. octavePeriod is 0.075 s, 3600 samples at 48 kHz.
    subPeriod = std::max (256, roundToNearest (sr * subPeriodSeconds));
    octavePeriod = std::max (256, roundToNearest (sr * 0.075));

    // The line holds three sub periods or 80 ms (3840 samples at 48 kHz), whichever is longer,
    // rounded up to a power of two so indices wrap with a mask.
    delayLength = nextPowerOfTwo (std::max (3 * subPeriod, static_cast<int> (sr * 0.08)));
    delayMask = delayLength - 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        delayBuffers[ch].assign (static_cast<size_t> (delayLength), 0.0f);
        dcBlockers[ch].prepare (sr);
        inputLowpass[ch].prepare (sr);
        inputLowpass[ch].setParameters (5000.0f, 0.707f);
        // The band is the lowpassed signal minus this one-pole's lowpass of it, so removing the
        // lows works by subtraction.
        lowCut[ch].coefficient = OnePole::coefficientFor (60.0f, srf);
    }

    // Each chorus drift target is held for 70 ms (3360 samples at 48 kHz) and glided towards with
    // a 150 ms time constant.
    driftHoldSamples = std::max (1, static_cast<int> (sr * 0.07));
    driftSmoothing = 1.0f - correctlyRounded::exp (-1.0f / (srf * 0.15f));

    // The amount ramps over 50 ms, 2400 samples at 48 kHz. setControls then targets 0, and reset
    // lands the ramp on it.
    amount.reset (static_cast<int> (std::floor (sr * 0.05)));
    setControls ({});
    reset();
}

void BleedModule::reset()
{
    landOnTarget (amount);

    for (int ch = 0; ch < 2; ++ch)
    {
        dcBlockers[ch].reset();
        inputLowpass[ch].reset();
        lowCut[ch].state = 0.0f;
    }
    for (auto& line : delayBuffers)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;

    static constexpr float tapPhaseOffsets[3] = { 0.0f, 0.37f, 0.74f };
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int k = 0; k < 3; ++k)
        {
            // The three taps start 0.37 of a cycle apart, and the right channel is offset by a
            // further half cycle, so the taps do not move together.
            tapPhase[ch][k] = (static_cast<float> (ch) * 0.5f + tapPhaseOffsets[k]) * twoPi;
            tapDrift[ch][k] = 0.0f;
            tapDriftTarget[ch][k] = 0.0f;
            tapHoldCounter[ch][k] = 0;
        }
    }

    // Each pair starts half a cycle apart. With windows sin^2(pi p) and sin^2(pi (p + 0.5)) =
    // cos^2(pi p), the two windows always sum to 1.
    subPhase[0] = 0.0f;
    subPhase[1] = 0.5f;
    octavePhase[0] = 0.0f;
    octavePhase[1] = 0.5f;
    octaveOffset[0] = octaveOffset[1] = 0.0f;
}

void BleedModule::setControls (const Controls& controls)
{
    amount.setTargetValue (clamp01 (controls.amount));
}

Lanes BleedModule::readDelays (const int* channelOfLane, const Lanes& delays) const
{
    const float* buffers[Lanes::width];
    const int masks[Lanes::width] = { delayMask, delayMask, delayMask, delayMask };
    for (int i = 0; i < Lanes::width; ++i)
        buffers[i] = delayBuffers[channelOfLane[i]].data();
    // Each lane reads its chosen channel's line at its own delay behind writeIndex. Nothing is
    // modified.
    return readBehindLanes (buffers, masks, writeIndex, delays);
}

void BleedModule::feedDelayLines (const Lanes& input, int numChannels, ChannelFilters& filters)
{
    // The voices are drawn from the input band-limited to roughly 60 Hz - 5 kHz.
    const auto lp = filters.lowpass.processSample (input);
    // lp minus its 60 Hz lowpass leaves roughly 60 Hz to 5 kHz. Both channels' filter states
    // advance, with an absent channel fed zeros, but only present channels are written.
    const auto band = lp - filters.lowCut.processSample (lp);
    for (int ch = 0; ch < numChannels; ++ch)
        delayBuffers[ch][static_cast<size_t> (writeIndex)] = band[ch];
}

void BleedModule::addHeadPair (float* voice, int numChannels, const float* delays, const float* windows) const
{
    // Both heads on both channels in one four-lane read: head 0 in lanes 0 and 1, head 1 in 2 and 3.
    static constexpr int channelOfLane[Lanes::width] = { 0, 1, 0, 1 };
    // Lane i takes delays[i / 2], so lanes 0 and 1 read head 0 and lanes 2 and 3 read head 1.
    const auto reads = readDelays (channelOfLane, Lanes::generate ([&] (int i) { return delays[i / 2]; }));
    for (int h = 0; h < 2; ++h)
        for (int ch = 0; ch < numChannels; ++ch)
            voice[ch] = reads[2 * h + ch] * windows[h] + voice[ch];
}

void BleedModule::runPhases (float* phases, float* sines, unsigned* restarted, int count, int numChannels,
                             float phaseStep)
{
    // The sub voice: two heads half a cycle apart, drifting away at half a sample per sample, one
    // octave down. The octave voice: the delay shrinking by one sample per sample, one octave up.
    // The chorus: three slow LFOs per channel.
    for (int j = 0; j < count; ++j)
    {
        float* phase = phases + j * valuesPerSample;
        float* arguments = sines + j * valuesPerSample;
        restarted[j] = 0;
        for (int h = 0; h < 2; ++h)
        {
            // The sub phase takes 2 * subPeriod samples per cycle. The delay subPeriod * phase + 2
            // grows by half a sample each sample, so the head reads at half speed, an octave down.
            subPhase[h] += 0.5f / static_cast<float> (subPeriod);
            if (subPhase[h] >= 1.0f)
                subPhase[h] -= 1.0f;
            phase[h] = subPhase[h];
        }
        for (int h = 0; h < 2; ++h)
        {
            // The octave delay shrinks by one sample each sample, so the head reads at double
            // speed, an octave up. A wrap is flagged in bit h of restarted[j] for addPitchHeads.
            octavePhase[h] -= 1.0f / static_cast<float> (octavePeriod);
            if (octavePhase[h] < 0.0f)
            {
                octavePhase[h] += 1.0f;
                restarted[j] |= 1u << h;
            }
            phase[2 + h] = octavePhase[h];
        }
        // Scaling by pi makes each window sin^2 fall to zero exactly where its phase wraps, so a
        // head jumps only while silent.
        for (int i = 0; i < firstTap; ++i)
            arguments[i] = phase[i] * pi;

        // Tap slots are zeroed first, so an absent channel's arguments are 0 and its tap phases
        // are not advanced.
        for (int i = firstTap; i < valuesPerSample; ++i)
            arguments[i] = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            for (int k = 0; k < 3; ++k)
            {
                tapPhase[ch][k] = phaseStep * tapRates[ch][k] + tapPhase[ch][k];
                if (tapPhase[ch][k] > twoPi)
                    tapPhase[ch][k] -= twoPi;
                arguments[firstTap + 3 * ch + k] = tapPhase[ch][k];
            }
        }
    }
    // The sines go four at a time: the last group is filled up with zeros.
    const int values = count * valuesPerSample, padded = (values + 3) / 4 * 4;
    // The sines array has four spare floats for this zero padding.
    std::fill (sines + values, sines + padded, 0.0f);
    correctlyRounded::sinOfEach (sines, sines, padded);
}

void BleedModule::addPitchHeads (float* sub, float* oct, int numChannels, const float* phases, const float* s,
                                 unsigned restarted)
{
    // Each restart of an octave head jumps by a random extra delay while its window is closed.
    for (int h = 0; h < 2; ++h)
        if ((restarted & (1u << h)) != 0)
            octaveOffset[h] = (random.nextFloat() * 0.35f) * static_cast<float> (octavePeriod);

    float subDelays[2], subWindows[2], octaveDelays[2], octaveWindows[2];
    for (int h = 0; h < 2; ++h)
    {
        subWindows[h] = s[h] * s[h];
        // The + 2 keeps every pitch head at least two samples behind the write position.
        subDelays[h] = static_cast<float> (subPeriod) * phases[h] + 2.0f;
        octaveWindows[h] = s[2 + h] * s[2 + h];
        octaveDelays[h] = (static_cast<float> (octavePeriod) * phases[2 + h] + octaveOffset[h]) + 2.0f;
    }
    addHeadPair (sub, numChannels, subDelays, subWindows);
    addHeadPair (oct, numChannels, octaveDelays, octaveWindows);
}

void BleedModule::addChorus (float* chorus, int numChannels, float chorusMix, const float* sines)
{
    const float srf = static_cast<float> (sampleRate);
    // The full chorus sweep is 8 ms, 384 samples at 48 kHz, scaled by the chorus mix.
    const float depth = (srf * 0.008f) * chorusMix;

    // The taps' drifts in channel-then-tap order (the random draws keep their sequence), then all
    // six reads in two four-lane reads.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (++tapHoldCounter[ch][k] >= driftHoldSamples)
            {
                tapHoldCounter[ch][k] = 0;
                tapDriftTarget[ch][k] = random.nextFloat();
            }
            // Every present channel's drifts are updated before any read, channel by channel, so
            // the random draws keep the same sequence.
            tapDrift[ch][k] = (tapDriftTarget[ch][k] - tapDrift[ch][k]) * driftSmoothing + tapDrift[ch][k];
        }
    }

    float delays[2 * Lanes::width] {};
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int k = 0; k < 3; ++k)
        {
            const float lfo = sines[firstTap + 3 * ch + k] * 0.5f + 0.5f;
            // The LFO and the drift are each in 0..1 and are averaged, so the modulation stays
            // between 0 and depth above the tap's base delay.
            delays[3 * ch + k] = ((lfo * 0.5f + tapDrift[ch][k] * 0.5f) * depth) + srf * tapBaseDelays[k];
        }
    }

    // The first read takes channel 0's three taps and channel 1's first tap. The second takes
    // channel 1's other two taps plus two unused zero-delay lanes, so tap k of channel ch is
    // taps[3 * ch + k].
    static constexpr int firstChannels[Lanes::width] = { 0, 0, 0, 1 };
    static constexpr int secondChannels[Lanes::width] = { 1, 1, 1, 1 };
    float taps[2 * Lanes::width];
    readDelays (firstChannels, Lanes::load (delays)).store (taps);
    if (numChannels > 1)
        readDelays (secondChannels, Lanes::load (delays + Lanes::width)).store (taps + Lanes::width);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* tap = taps + 3 * ch;
        chorus[ch] = (tap[2] + (tap[1] + (tap[0] + 0.0f))) * 0.577f;
    }
}

void BleedModule::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    if (const auto block = blockToProcess (isPrepared(), buffer, numChannels))
        processChannels (block->channels, block->numChannels, block->numSamples);
}

void BleedModule::processChannels (float* const* channels, int numChannels, int numSamples)
{
    const float phaseStep = twoPi / static_cast<float> (sampleRate);

    // Each channel's recursive filters run side by side with the other's, one lane each.
    SvfLowpass* lowpasses[2] = { &inputLowpass[0], &inputLowpass[1] };
    OnePole* lowCuts[2] = { &lowCut[0], &lowCut[1] };
    DcBlocker* blockers[2] = { &dcBlockers[0], &dcBlockers[1] };
    // The filters work on a lane copy of both channels' states. The writeBack calls after the loop
    // store it, so an early return inside the loop would lose the block's filter state.
    ChannelFilters filters { { lowpasses, numChannels }, { lowCuts, numChannels }, { blockers, numChannels } };

    alignas (16) float phases[phaseChunk * valuesPerSample], sines[phaseChunk * valuesPerSample + 4];
    unsigned restarted[phaseChunk];
    for (int i = 0; i < numSamples; ++i)
    {
        const int j = i % phaseChunk;
        if (j == 0)
            runPhases (phases, sines, restarted, std::min (phaseChunk, numSamples - i), numChannels, phaseStep);
        const float v = amount.getNextValue();
        const float control = clamp01 (v);
        // The voices fade in at staggered points: chorus reaches full at 0.35, sub runs from 0.2
        // to full at 0.7, and octave from 0.4 to full at 1. At 0.5: chorus 1, sub 0.6, octave
        // 0.167.
        const float chorusMix = clamp01 (control / 0.35f);
        const float subMix = clamp01 ((control - 0.2f) + (control - 0.2f));
        const float octaveMix = clamp01 ((control - 0.4f) / 0.6f);

        const auto input = Lanes::generate ([&] (int ch) { return ch < numChannels ? channels[ch][i] : 0.0f; });
        feedDelayLines (input, numChannels, filters);

        float sub[2] = {}, oct[2] = {}, chorus[2] = {};
        addPitchHeads (sub, oct, numChannels, phases + j * valuesPerSample, sines + j * valuesPerSample, restarted[j]);
        if (numChannels > 0)
            addChorus (chorus, numChannels, chorusMix, sines + j * valuesPerSample);

        // Normalise by the expected loudness of the voices added.
        const float subGain = subMix * 0.95f;
        const float chorusGain = chorusMix * 0.8f;
        const float octaveGain = octaveMix;
        const float norm = ((subGain * subGain + chorusGain * chorusGain) + octaveGain * octaveGain) * 0.4f + 1.0f;
        // At control 0.5: norm = (0.57^2 + 0.8^2 + 0.167^2) * 0.4 + 1, about 1.397, so gain is
        // about 0.846.
        const float gain = 1.0f / std::sqrt (norm);

        float mixed[Lanes::width] {};
        for (int ch = 0; ch < numChannels; ++ch)
            mixed[ch] = ((chorusGain * chorus[ch] + input[ch]) + subGain * sub[ch]) + octaveGain * oct[ch];
        const auto blocked = filters.dcBlocker.processSample (Lanes::load (mixed));
        // At v = 0 the dry samples are left untouched, yet the delay lines and filters keep
        // running, so the voices start from filled lines when the amount rises.
        if (v > 0.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] = blocked[ch] * gain;

        writeIndex = (writeIndex + 1) & delayMask;
    }

    filters.lowpass.writeBack (lowpasses, numChannels);
    filters.lowCut.writeBack (lowCuts, numChannels);
    filters.dcBlocker.writeBack (blockers, numChannels);
}
} // namespace tarngloam

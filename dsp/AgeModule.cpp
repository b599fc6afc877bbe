/*
 * Wears a stereo signal. Each sample is written into a per-channel power-of-two delay line and
 * read back behind the write position, with Hermite interpolation. The read position is moved by
 * three LFOs and a slowly smoothed random drift. The read sample then passes through a wow-driven
 * level dip, drive, an asymmetric soft clipper with make-up gain, and a one-pole lowpass. prepare
 * sizes the lines and must come before process, which does nothing until then. setControls may be
 * called every block: it redesigns the clipper and filter only when the amount changes. The amount
 * itself is smoothed per sample and scales the modulation depths.
 */
#include "dsp/AgeModule.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{

namespace
{
    // The tape clipper on four samples: the negative half-wave clips at three quarters of the
    // positive knee.
    Lanes asymmetricClip (const Lanes& x, float threshold)
    {
        const Lanes t = Lanes::selectLess (x, 0.0f, 0.75f * threshold, threshold);
        return softClipLanes (x, t, 0.45f * t);
    }

    // One shared reference cycle for computeMakeupGain. Its 128 samples are read in whole lane
    // groups.
    const HalfScaleSineCycle<128> referenceSine;
} // namespace

void AgeModule::prepare (const SampleRateAndBlockSize& setup)
{
    const double sr = setup.sampleRate;
    const float srf = static_cast<float> (sr);

    sampleRate = sr;
    // 0.12 s is 5760 samples at 48 kHz, rounded up to a power of two so that indices wrap with a
    // mask. That is far more than the deepest look-back of about 9 ms plus four samples.
    bufferSize = nextPowerOfTwo (static_cast<int> (0.12 * sr));
    bufferMask = bufferSize - 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        buffers[ch].assign (static_cast<size_t> (bufferSize), 0.0f);
        lowpasses[ch].coefficient = OnePole::coefficientFor (19000.0f, srf);
    }

    // Forces setAmount to redesign for the new sample rate even if the amount is unchanged. With
    // amount 0 the design is drive 1, threshold 1 and corner 19 kHz. The ramp is then reset to
    // land on 0, so any earlier setting is lost until the next setControls.
    designValid = false;
    setControls ({});

    // A new drift target is drawn every 45 ms, which is 2160 samples at 48 kHz. The max keeps the
    // period at least one sample at very low rates.
    driftPeriod = std::max (1, static_cast<int> (0.045 * sr));
    // The drift glides towards its target with a 90 ms time constant: 1 - exp(-1 / 4320), about
    // 0.00023 per sample at 48 kHz.
    driftSmoothing = 1.0f - correctlyRounded::exp (-1.0f / (0.09f * srf));

    // The amount ramps over floor(0.08 * rate) samples, 3840 at 48 kHz.
    amount.reset (static_cast<int> (std::floor (0.08 * sampleRate)));
    reset();
}

void AgeModule::reset()
{
    // Jumps the smoothed amount to its target. The random generator is deliberately not reseeded.
    landOnTarget (amount);
    for (int ch = 0; ch < 2; ++ch)
    {
        std::fill (buffers[ch].begin(), buffers[ch].end(), 0.0f);
        std::fill (std::begin (lfoPhases[ch]), std::end (lfoPhases[ch]), 0.0f);
        driftCounters[ch] = 0;
        driftTargets[ch] = 0.0f;
        driftValues[ch] = 0.0f;
        lowpasses[ch].state = 0.0f;
    }
    writeIndex = 0;
}

void AgeModule::setControls (const Controls& controls)
{
    setAmount (controls.amount);
}

// Runs only from setAmount, when the design changes. It takes the RMS of the clipped reference
// cycle against the cycle's own energy and returns the inverse ratio. The 1e-20 floors avoid
// dividing by zero, and the 0.0001 floor caps the gain at 10000.
float AgeModule::computeMakeupGain (float driveGain, float threshold)
{
    // Brings one cycle of a half-scale sine back to its own loudness after the clipper.
    double sumOut = 0.0;
    for (std::size_t j = 0; j < std::size (referenceSine.samples); j += Lanes::width)
    {
        const Lanes y = asymmetricClip (Lanes::load (referenceSine.samples + j) * driveGain, threshold);
        for (int i = 0; i < Lanes::width; ++i)
            sumOut += static_cast<double> (y[i]) * static_cast<double> (y[i]);
    }

    const double ratio = std::sqrt (std::max (sumOut, 1e-20) / std::max (referenceSine.energy, 1e-20));
    return 1.0f / std::max (static_cast<float> (ratio), 0.0001f);
}

// The target is set on every call, but drive, threshold and corner follow the target at once
// rather than the smoothed value. Only the modulation depths, the level dip and the bypass test
// follow the ramp. At a = 1: drive is 1.55, threshold 0.78, and the corner is 19000 * 0.42105263 =
// 8000 Hz.
void AgeModule::setAmount (float value)
{
    const float a = clamp01 (value);
    amount.setTargetValue (a);

    if (designValid && a == designedAmount)
        return;

    const float srf = static_cast<float> (sampleRate);
    drive = 0.55f * a + 1.0f;
    clipThreshold = correctlyRounded::pow (0.78f, a);

    // The upper clamp is 0.45 of the sample rate: 21.6 kHz at 48 kHz. It only bites at low rates,
    // for example 14.4 kHz at 32 kHz.
    const float corner = clampValue (correctlyRounded::pow (0.42105263f, a) * 19000.0f, 1.0f, 0.45f * srf);
    for (auto& lowpass : lowpasses)
        lowpass.coefficient = 1.0f - correctlyRounded::exp (-twoPi * corner / srf);

    makeupGain = computeMakeupGain (drive, clipThreshold);
    designedAmount = a;
    designValid = true;
}

void AgeModule::runLfos (float* sines, int count, int numChannels, float phaseStep)
{
    // The phases first, each replaced by its sine at the end.
    for (int j = 0; j < count; ++j)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            // Each channel has four slots per sample: three phases and a zero pad. For example, j
            // = 2, ch = 1 starts at (2 * 2 + 1) * 4 = 20. An absent channel's slots repeat its
            // frozen phase.
            float* moved = sines + (j * 2 + ch) * 4;
            for (int k = 0; k < 3; ++k)
            {
                if (ch < numChannels)
                {
                    lfoPhases[ch][k] += phaseStep * lfoRates[ch][k];
                    // A single subtraction is enough because one step moves the phase by at most
                    // 8.1 Hz * 2 pi / rate.
                    if (lfoPhases[ch][k] > twoPi)
                        lfoPhases[ch][k] -= twoPi;
                }
                moved[k] = lfoPhases[ch][k];
            }
            moved[3] = 0.0f;
        }
    }
    // The sines are taken in place over all count * 8 slots. count never exceeds lfoChunk, so the
    // caller's 256-float array is enough.
    correctlyRounded::sinOfEach (sines, sines, count * 8);
}

float AgeModule::moveReadHead (int ch, float input, const float* depths, const float* s)
{
    // The input is written before the read position is computed, so the sample just written is at
    // writeIndex.
    buffers[ch][static_cast<size_t> (writeIndex)] = input;

    float m = 0.0f;
    // Each LFO sine is mapped to 0..1 and then scaled, so m lies between 0 and the sum of the
    // three depths.
    for (int k = 0; k < 3; ++k)
        m = m + (0.5f * s[k] + 0.5f) * depths[k];

    if (++driftCounters[ch] >= driftPeriod)
    {
        driftCounters[ch] = 0;
        driftTargets[ch] = random.nextFloat();
    }
    driftValues[ch] += (driftTargets[ch] - driftValues[ch]) * driftSmoothing;

    // At 48 kHz and full amount the depths are 288, 16.8, 8.64 and 120 samples, so the head sits
    // up to about 433 samples beyond its four-sample rest offset.
    const float delay = depths[3] * driftValues[ch] + m;

    // Four samples behind the write position at rest, plus the modulated delay.
    return (static_cast<float> (writeIndex) - 4.0f) - delay;
}

void AgeModule::wear (float* channelSamples, int numChannels, const Lanes& reads, float v, const float* wowSines)
{
    // Both channels' clippers at once, lane 0 the left and lane 1 the right.
    const Lanes x = Lanes::generate ([&] (int ch)
                                     { return (1.0f - (0.5f - 0.5f * wowSines[ch % 2]) * (0.24f * v)) * reads[ch] * drive; });
    // Lanes 2 and 3 repeat the two channels (ch % 2), so the whole register carries valid data. At
    // v = 1 the dip scales the read by between 0.76 and 1 as wow swings.
    const Lanes y = asymmetricClip (x, clipThreshold) * makeupGain;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The lowpass runs even when v is 0, so its state keeps following the signal and switching
        // back on does not start from stale state.
        const float lp = lowpasses[ch].processSample (y[ch]);
        // At v = 0 the raw read is passed on, four samples late, which keeps latencySamples the
        // same in both states.
        channelSamples[ch] = v > 0.0f ? lp : reads[ch];
    }
}

void AgeModule::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    if (const auto block = blockToProcess (isPrepared(), buffer, numChannels))
        processChannels (block->channels, block->numChannels, block->numSamples);
}

void AgeModule::processChannels (float* const* channels, int numChannels, int numSamples)
{
    const float srf = static_cast<float> (sampleRate);
    const float phaseStep = twoPi / srf;
    // Lanes 2 and 3 point at the same two lines as lanes 0 and 1, so a single four-lane read
    // serves both channels.
    const float* const laneBuffers[Lanes::width] = { buffers[0].data(), buffers[1].data(), buffers[0].data(),
                                                      buffers[1].data() };
    const int laneMasks[Lanes::width] = { bufferMask, bufferMask, bufferMask, bufferMask };

    alignas (16) float lfoSines[lfoChunk * 8];
    for (int i = 0; i < numSamples; ++i)
    {
        if (i % lfoChunk == 0)
            runLfos (lfoSines, std::min (lfoChunk, numSamples - i), numChannels, phaseStep);
        const float* sines = lfoSines + (i % lfoChunk) * 8;
        const float v = amount.getNextValue();

        if (numChannels > 0)
        {
            // The depths are converted to samples and scaled by the smoothed amount each sample.
            const float depths[4] = { lfoDepthSeconds[0] * srf * v, lfoDepthSeconds[1] * srf * v,
                                      lfoDepthSeconds[2] * srf * v, driftDepthSeconds * srf * v };
            // Both channels' heads move first (the drift draws keep their order), then both read
            // in one four-lane read: lane 0 the left channel, lane 1 the right.
            float positions[2] {};
            const float wowSines[2] = { sines[0], numChannels > 1 ? sines[4] : 0.0f };
            for (int ch = 0; ch < numChannels; ++ch)
                positions[ch] = moveReadHead (ch, channels[ch][i], depths, sines + ch * 4);
            const auto reads = readHermiteLanes (laneBuffers, laneMasks,
                                                 Lanes::generate ([&] (int lane) { return positions[lane % 2]; }));
            float worn[2];
            wear (worn, numChannels, reads, v, wowSines);
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch][i] = worn[ch];
        }

        // The write index advances on every sample, even when there are no channels.
        writeIndex = (writeIndex + 1) & bufferMask;
    }
}
} // namespace tarngloam

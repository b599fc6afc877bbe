/*
 * A feedback delay network reverb whose lines, sized at prepare from base lengths scaled by rate /
 * 44100, are each read through a sine-modulated delay. Each sample passes through a pre-delay and
 * a chain of allpass diffusers per channel, then processChannels reads the lines' taps, sums
 * alternating ones into the outputs, passes the taps through damping, a loop allpass and a decay
 * gain, mixes them orthonormally, and writes them back with the diffused input added. Amount sets
 * the damping corner and brightness, recomputed only when it changes; send sets the wet-dry
 * crossfade.
 */
#include "dsp/ReverbModule.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{

void ReverbModule::prepare (const SampleRateAndBlockSize& setup)
{
    const double sr = setup.sampleRate;
    const float srf = static_cast<float> (sr);
    const double ratio = sr / 44100.0;
    // Room for the LFO swing, the same 20 samples at 44.1 kHz as the modulation depth, scaled with
    // the rate.
    const int modulationMargin = static_cast<int> (20.0f * static_cast<float> (ratio));

    sampleRate = sr;

    for (int L = 0; L < numLines; ++L)
    {
        lineLengths[L] = roundToNearest (baseLengths[L] * ratio);
        // The extra 8 samples keep the Hermite read's neighbours inside the line; the power-of-two
        // size lets lineMasks wrap indices.
        lineSizes[L] = nextPowerOfTwo (lineLengths[L] + modulationMargin + 8);
        lineMasks[L] = lineSizes[L] - 1;
        lines[L].assign (static_cast<size_t> (lineSizes[L]), 0.0f);
        lineData[L] = lines[L].data();
        lineLengthsAsFloat[L] = static_cast<float> (lineLengths[L]);
        damping[L].coefficient = OnePole::coefficientFor (4000.0f, srf);
        loopAllpassLengths[L] = std::max (4, roundToNearest (allpassLengths[L] * ratio));
        loopAllpasses[L].assign (static_cast<size_t> (loopAllpassLengths[L]), 0.0f);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int k = 0; k < numDiffuserStages; ++k)
        {
            diffuserLengths[ch][k] = std::max (4, roundToNearest (diffuserMilliseconds[ch][k] * 0.001 * sr));
            diffusers[ch][k].assign (static_cast<size_t> (diffuserLengths[ch][k]), 0.0f);
        }
        dcBlockers[ch].prepare (sr);
    }

    // Forces setAmount to redesign for the new rate even if the amount is unchanged; it also
    // replaces the damping coefficients set above.
    designValid = false;
    setControls ({});

    preDelayLength = std::max (1, roundToNearest (preDelaySeconds * sr));
    preDelaySize = nextPowerOfTwo (preDelayLength + 8);
    preDelayMask = preDelaySize - 1;
    for (auto& line : preDelays)
        line.assign (static_cast<size_t> (preDelaySize), 0.0f);

    // -60 dB after 0.6 s around each loop.
    for (int L = 0; L < numLines; ++L)
        lineGains[L] = correctlyRounded::pow (10.0f, -3.0f * static_cast<float> (loopAllpassLengths[L] + lineLengths[L])
                                            / (decaySeconds * srf));

    // Send glides over 50 ms of samples; reset() below puts it on its target at once.
    send.reset (static_cast<int> (std::floor (0.05 * sampleRate)));
    reset();
}

void ReverbModule::reset()
{
    landOnTarget (send);
    for (int L = 0; L < numLines; ++L)
    {
        std::fill (lines[L].begin(), lines[L].end(), 0.0f);
        std::fill (loopAllpasses[L].begin(), loopAllpasses[L].end(), 0.0f);
        lineWriteIndices[L] = 0;
        loopAllpassIndices[L] = 0;
        damping[L].state = 0.0f;
        // Spreading start phases by 0.41 rad per line keeps the lines from modulating in step.
        lfoPhases[L] = static_cast<float> (L) * 0.41f;
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int k = 0; k < numDiffuserStages; ++k)
        {
            std::fill (diffusers[ch][k].begin(), diffusers[ch][k].end(), 0.0f);
            diffuserIndices[ch][k] = 0;
        }
        std::fill (preDelays[ch].begin(), preDelays[ch].end(), 0.0f);
        dcBlockers[ch].reset();
    }
    preDelayWriteIndex = 0;
}

void ReverbModule::setControls (const Controls& controls)
{
    setAmount (controls.amount);
    send.setTargetValue (clamp01 (controls.send));
}

void ReverbModule::setAmount (float value)
{
    const float a = clamp01 (value);
    // The design depends on the amount alone, so an unchanged amount costs nothing.
    if (designValid && a == designedAmount)
        return;

    const float srf = static_cast<float> (sampleRate);

    // Brightness runs from 0.72 at amount 0 to 0.45 at amount 1.
    brightness = 0.72f - 0.27000004f * a;

    // The corner falls from 4000 Hz at amount 0 to 1400 Hz at amount 1; at 44.1 kHz, 4000 Hz gives
    // a coefficient of 1 − e^−0.57 ≈ 0.43.
    const float corner = clampValue (correctlyRounded::pow (0.35f, a) * 4000.0f, 1.0f, 0.45f * srf);
    const float coefficient = 1.0f - correctlyRounded::exp (-twoPi * corner / srf);
    for (auto& filter : damping)
        filter.coefficient = coefficient;

    designedAmount = a;
    designValid = true;
}

float ReverbModule::preDelay (int channel, float x)
{
    auto& line = preDelays[channel];
    line[static_cast<size_t> (preDelayWriteIndex)] = x;
    // The write index is shared by both channels, so the caller advances it only after both have
    // been delayed.
    return line[static_cast<size_t> ((preDelayWriteIndex - preDelayLength) & preDelayMask)];
}

float ReverbModule::diffuse (int channel, float x)
{
    // The stages run in series; each is an allpass, so diffusion smears the signal without
    // colouring its spectrum.
    for (int k = 0; k < numDiffuserStages; ++k)
        x = processAllpass (diffusers[channel][k].data(), diffuserLengths[channel][k], diffuserIndices[channel][k],
                            diffuserGains[k], x);
    return x;
}

void ReverbModule::runLfos (float* sines, int count, float phaseStep)
{
    // The phases first, each replaced by its sine at the end.
    for (int j = 0; j < count; ++j)
    {
        for (int first = 0; first < numLines; first += Lanes::width)
        {
            // Each line's phase advances by its own rate times 2π / sampleRate per sample.
            auto moved = Lanes::load (lfoPhases + first) + phaseStep * Lanes::load (lfoRates + first);
            moved = Lanes::selectLess (twoPi, moved, moved - twoPi, moved); // wrapped above 2 pi
            moved.store (lfoPhases + first);
            moved.store (sines + j * numLines + first);
        }
    }
    correctlyRounded::sinOfEach (sines, sines, count * numLines);
}

// The lines run four at a time, one per lane.
void ReverbModule::readModulatedTaps (float* taps, const float* sines, float depth)
{
    for (int first = 0; first < numLines; first += Lanes::width)
    {
        // Never closer than 8 samples to the write position.
        const auto delays = maxLanes (8.0f, Lanes::load (sines + first) * depth
                                                + Lanes::load (lineLengthsAsFloat + first));
        const auto writePositions = Lanes::generate ([&] (int i)
                                                     { return static_cast<float> (lineWriteIndices[first + i]); });
        readHermiteLanes (lineData + first, lineMasks + first, writePositions - delays).store (taps + first);
    }
}

void ReverbModule::runLoopFilters (float* taps)
{
    for (int first = 0; first < numLines; first += Lanes::width)
    {
        // Damping keeps `brightness` of the band above the lowpass.
        const auto x = Lanes::load (taps + first);
        auto lowpass = Lanes::generate ([&] (int i) { return damping[first + i].state; });
        const auto coefficients = Lanes::generate ([&] (int i) { return damping[first + i].coefficient; });
        // One-pole lowpass per lane; the damped result is the lowpass plus brightness times the
        // rest, so a brightness of 0.45 lets 45 % of the high band through.
        lowpass = (x - lowpass) * coefficients + lowpass;
        const auto damped = (x - lowpass) * brightness + lowpass;

        // The loop allpass (gain 0.6), then the decay gain.
        const auto delayed = Lanes::generate ([&] (int i)
                                              { return loopAllpasses[first + i][static_cast<size_t> (loopAllpassIndices[first + i])]; });
        // A Schroeder allpass: its state takes damped − 0.6·delayed, and its output 0.6·v +
        // delayed.
        const auto v = damped - 0.6f * delayed;
        for (int i = 0; i < Lanes::width; ++i)
        {
            const int L = first + i;
            damping[L].state = lowpass[i];
            loopAllpasses[L][static_cast<size_t> (loopAllpassIndices[L])] = v[i];
            if (++loopAllpassIndices[L] >= loopAllpassLengths[L])
                loopAllpassIndices[L] = 0;
        }
        ((0.6f * v + delayed) * Lanes::load (lineGains + first)).store (taps + first);
    }
}

// The sixteen ±1 weights are scaled by 1/√16 = 0.25, which keeps the mix energy-preserving, so the
// decay comes only from the line gains and damping.
void ReverbModule::mixHadamard (float* taps)
{
    // In-place fast Walsh-Hadamard transform in natural order, scaled to stay orthonormal: at
    // stage h every pair (j, j + h) becomes (a + b, a − b). Four rows of four lines; stages 1 and
    // 2 pair lanes within a row, stages 4 and 8 pair whole rows. a − b is computed as a + (−1)·b,
    // which is the same number.
    Lanes rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = Lanes::load (taps + 4 * r);

    const auto pairLanes = [] (const Lanes& row, int h)
    {
        // Lane i without bit h takes a + b, its partner with bit h takes a − b; with h = 1 lanes 0
        // and 1 become r0 + r1 and r0 − r1.
        const auto first = Lanes::generate ([&] (int i) { return row[i & ~h]; });
        const auto second = Lanes::generate ([&] (int i) { return row[i | h]; });
        const auto signs = Lanes::generate ([&] (int i) { return (i & h) != 0 ? -1.0f : 1.0f; });
        return first + second * signs;
    };
    for (int h = 1; h <= 2; h *= 2)
        for (auto& row : rows)
            row = pairLanes (row, h);

    for (int h = 1; h <= 2; h *= 2)
    {
        for (int r = 0; r < 4; ++r)
        {
            // Rows are paired with the same rule: at h = 1 rows 0 and 1, and 2 and 3; at h = 2
            // rows 0 and 2, and 1 and 3.
            if ((r & h) != 0)
                continue;
            const auto a = rows[r], b = rows[r + h];
            rows[r] = a + b;
            rows[r + h] = a - b;
        }
    }

    for (int r = 0; r < 4; ++r)
        (rows[r] * 0.25f).store (taps + 4 * r);
}

void ReverbModule::writeLines (const float* taps, float left, float right)
{
    for (int L = 0; L < numLines; ++L)
    {
        const float input = (L % 2 == 0) ? left : right;
        // Even lines take the left input and odd lines the right, each with its sign and at 0.4,
        // on top of the mixed feedback.
        lines[L][static_cast<size_t> (lineWriteIndices[L])] = (input * injectionSigns[L]) * 0.4f + taps[L];
        lineWriteIndices[L] = (lineWriteIndices[L] + 1) & lineMasks[L];
    }
}

void ReverbModule::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    if (const auto block = blockToProcess (isPrepared(), buffer, numChannels))
        processChannels (block->channels, block->numChannels, block->numSamples);
}

void ReverbModule::processChannels (float* const* channels, int numChannels, int numSamples)
{
    const float phaseStep = twoPi / static_cast<float> (sampleRate);
    // Matches modulationMargin, so the swing stays within the room prepare left for it.
    const float depth = 20.0f * static_cast<float> (sampleRate / 44100.0);

    alignas (16) float lfoSines[lfoChunk * numLines];
    for (int i = 0; i < numSamples; ++i)
    {
        // LFO sines are made 32 samples at a time; the tap read indexes into this batch by i %
        // lfoChunk.
        if (i % lfoChunk == 0)
            runLfos (lfoSines, std::min (lfoChunk, numSamples - i), phaseStep);
        const float s = send.getNextValue();

        float dry[2] = { 0.0f, 0.0f };
        for (int ch = 0; ch < numChannels; ++ch)
            dry[ch] = channels[ch][i];
        float wet[2] = { dry[0], dry[1] };

        const float pL = preDelay (0, wet[0]);
        // A mono block feeds its one channel to both pre-delays and reuses the left diffuser's
        // output, so even and odd lines get the same input.
        const float pR = preDelay (1, numChannels > 1 ? wet[1] : wet[0]);
        preDelayWriteIndex = (preDelayWriteIndex + 1) & preDelayMask;

        const float dL = diffuse (0, pL);
        const float dR = numChannels > 1 ? diffuse (1, pR) : dL;

        float taps[numLines];
        readModulatedTaps (taps, lfoSines + (i % lfoChunk) * numLines, depth);

        // The outputs come from the taps before the loop filters, with alternating signs over the
        // even lines for left and the odd ones for right.
        const float oL = 0.25f * (taps[0] - taps[2] + taps[4] - taps[6] + taps[8] - taps[10] + taps[12] - taps[14]);
        const float oR = 0.25f * (taps[1] - taps[3] + taps[5] - taps[7] + taps[9] - taps[11] + taps[13] - taps[15]);

        runLoopFilters (taps);
        mixHadamard (taps);
        writeLines (taps, dL, dR);

        // The wet signal is the diffused input at 0.6 plus the network output, with DC removed.
        wet[0] = dcBlockers[0].processSample (0.6f * dL + oL);
        if (numChannels > 1)
            wet[1] = dcBlockers[1].processSample (0.6f * dR + oR);

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = (1.0f - 0.405f * s * s) * dry[ch] + 1.25f * s * wet[ch];
    }
}
} // namespace tarngloam

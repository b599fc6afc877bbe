/*
 * Runs the fuzz over blocks of up to two channels, one control value per block, redesigning the
 * curve and input lowpasses only when that value changes. Each chunk of chunkSize samples follows
 * a hold-and-release envelope of the louder input into per-sample biases. It then lowpasses both
 * channels side by side and shapes the filtered copy. Last, it DC-blocks and soft-clips the result
 * and crossfades it with a delayed copy of the input, the mix gliding per sample towards the
 * block's target.
 */
#include "dsp/FuzzModule.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{

void FuzzModule::prepare (const SampleRateAndBlockSize& setup)
{
    const double sr = setup.sampleRate;
    const float srf = static_cast<float> (sr);

    sampleRate = sr;
    prepared = true;

    shaper.prepare (sr);
    for (auto& blocker : dcBlockers)
        blocker.prepare (sr);

    // At 48 kHz the hold lasts 1200 samples; releaseFactor multiplies the envelope once per
    // sample, so it falls to 1/e in 0.2 s.
    holdSamples = std::max (1, static_cast<int> (sr * 0.025));
    releaseFactor = correctlyRounded::exp (-1.0f / (srf * 0.2f));

    for (auto& pair : toneFilters)
        for (auto& filter : pair)
            filter.prepare (sr);

    amount.reset (static_cast<int> (std::floor (sr * 0.03)));
    setControls ({});

    // The filters were just prepared at 20 kHz, so the next block must redesign them even if the
    // control equals designedControl.
    designValid = false;
    reset();
}

void FuzzModule::reset()
{
    landOnTarget (amount);
    shaper.reset();
    for (auto& blocker : dcBlockers)
        blocker.reset();
    envelope = 0.0f;
    holdCounter = 0;
    for (auto& pair : toneFilters)
        for (auto& filter : pair)
            filter.reset();
    for (auto& line : dryDelay)
        std::fill (std::begin (line), std::end (line), 0.0f);
    dryDelayIndex = 0;
    // After a reset the mix starts fully dry and glides in over the first block.
    previousMix = 0.0f;
}

void FuzzModule::setControls (const Controls& controls)
{
    amount.setTargetValue (clamp01 (controls.amount));
}

void FuzzModule::updateBlockControls (float ctl)
{
    if (designValid && ctl == designedControl)
        return;

    curve = makeFuzzCurve (ctl);

    // The input darkens as the control rises: 20 kHz at 0, 2.5 kHz at 1.
    const float cutoff = correctlyRounded::pow (0.125f, ctl) * 20000.0f;
    for (auto& pair : toneFilters)
        for (auto& filter : pair)
            filter.setParameters (cutoff, 0.707f);

    designedControl = ctl;
    designValid = true;
}

void FuzzModule::followEnvelope (float peak)
{
    // Instant attack, hold, then exponential release.
    if (peak >= envelope)
    {
        envelope = peak;
        holdCounter = holdSamples;
    }
    else if (holdCounter > 0)
    {
        --holdCounter;
    }
    else
    {
        envelope = envelope * releaseFactor;
    }
}

void FuzzModule::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    if (const auto block = blockToProcess (isPrepared(), buffer, numChannels))
        processChannels (block->channels, block->numChannels, block->numSamples);
}

void FuzzModule::computeBiases (float* const* channels, int numChannels, int start, int count, float* biases)
{
    // One envelope for both channels, following the louder one; read before any sample changes.
    for (int i = 0; i < count; ++i)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < numChannels; ++ch)
            peak = std::max (peak, std::fabs (channels[ch][start + i]));
        followEnvelope (peak);
        // curve.bias is zero or negative, so a louder envelope pushes the shaper's input further
        // down.
        biases[i] = curve.bias * envelope;
    }
}

void FuzzModule::filterInput (float* const* channels, int numChannels, int start, int count,
                              float (*filtered)[chunkSize])
{
    // The two cascaded lowpasses of both channels side by side.
    SvfLowpass* first[2] = { &toneFilters[0][0], &toneFilters[1][0] };
    SvfLowpass* second[2] = { &toneFilters[0][1], &toneFilters[1][1] };
    // Lanes past numChannels start at 0, are fed 0 and are never written back; the two-entry
    // arrays hold at most two channels.
    FilterLanes<SvfLowpass> firstLanes (first, numChannels), secondLanes (second, numChannels);
    for (int i = 0; i < count; ++i)
    {
        const auto x = Lanes::generate ([&] (int ch) { return ch < numChannels ? channels[ch][start + i] : 0.0f; });
        const auto y = secondLanes.processSample (firstLanes.processSample (x));
        for (int ch = 0; ch < numChannels; ++ch)
            filtered[ch][i] = y[ch];
    }
    firstLanes.writeBack (first, numChannels);
    secondLanes.writeBack (second, numChannels);
}

void FuzzModule::finish (float* const* channels, int numChannels, int start, int count,
                         const float (*wet)[chunkSize], float step)
{
    // DC removal and the output knee, then the crossfade with the input 48 samples ago; the mix
    // glides from the last block's to this block's across the whole block.
    DcBlocker* blockers[2] = { &dcBlockers[0], &dcBlockers[1] };
    FilterLanes<DcBlocker> blockerLanes (blockers, numChannels);
    for (int i = 0; i < count; ++i)
    {
        const auto blocked = blockerLanes.processSample (
            Lanes::generate ([&] (int ch) { return ch < numChannels ? wet[ch][i] : 0.0f; }));
        // This reaches previousMix + step · numSamples, the block's target, on the block's last
        // sample: with previousMix 0, target 1 and 64 samples, sample 0 mixes 1/64.
        const float mix = static_cast<float> (start + i + 1) * step + previousMix;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            float* sample = channels[ch] + start + i;
            dryDelay[ch][dryDelayIndex] = *sample;
            // The slot after the one just written is the oldest in the ring, dryDelayLength − 1
            // samples back, and it is read before the index advances.
            const float delayed = dryDelay[ch][(dryDelayIndex + 1) % dryDelayLength];
            // The knee keeps the wet signal below 0.98 in magnitude.
            const float y = softClip (blocked[ch], 0.88f, 0.1f);
            *sample = (y - delayed) * mix + delayed;
        }
        dryDelayIndex = (dryDelayIndex + 1) % dryDelayLength;
    }
    blockerLanes.writeBack (blockers, numChannels);
}

void FuzzModule::processChannels (float* const* channels, int numChannels, int numSamples)
{
    // The curve changes once per block; only the dry/wet mix glides per sample.
    const float ctl = amount.getNextValue();
    // Only one value is used per block, but the smoother still advances by the whole block, so its
    // ramp keeps real time.
    amount.skip (numSamples - 1);
    updateBlockControls (ctl);

    // The mix is fully wet from a control of 0.08 up; a control of 0.04 gives a half mix.
    const float target = clamp01 (ctl / 0.08f);
    const float step = (target - previousMix) / static_cast<float> (numSamples);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - start);
        // Biases come before filterInput and finish, since the envelope follows the unfiltered
        // input and finish overwrites the channels.
        float biases[chunkSize];
        computeBiases (channels, numChannels, start, count, biases);

        float wet[2][chunkSize];
        filterInput (channels, numChannels, start, count, wet);
        float* wetChannels[2] = { wet[0], wet[1] };
        shaper.processChunk (0, numChannels, wetChannels, count, curve, biases);
        finish (channels, numChannels, start, count, wet, step);
    }

    // The next block's glide starts where this one ended.
    previousMix = target;
}
} // namespace tarngloam

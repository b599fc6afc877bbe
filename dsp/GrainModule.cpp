/*
 * Records each input channel into a power-of-two circular buffer and mixes four windowed grain
 * voices read back from it, a new grain starting each time a voice's phase wraps. runPhases
 * advances the phases and window sines 32 samples ahead, and processChannels turns them into read
 * delays, reads both channels per voice in lanes, sums, lowpasses at 8 kHz, removes DC and
 * crossfades with the dry signal by the smoothed amount. prepare must run before process, since
 * isPrepared tests the buffer size it sets.
 */
#include "dsp/GrainModule.h"

#include <algorithm>
#include <cmath>

namespace tarngloam
{

namespace
{
    // Voices 0 and 1 replay an octave up; 2 and 3 replay at pitch from a longer delay.
    constexpr float windowGains[4] = { 0.6f, 0.6f, 0.4f, 0.4f };
    constexpr float initialPhases[4] = { 0.0f, 0.5f, 0.0f, 0.5f };
} // namespace

int GrainModule::minGrainLength() const
{
    // At 44.1 kHz this is 308 samples; at 8 kHz the 56 samples it gives are raised to 64.
    return std::max (64, static_cast<int> (0.007 * sampleRate));
}

void GrainModule::prepare (const SampleRateAndBlockSize& setup)
{
    const double sr = setup.sampleRate;
    const float srf = static_cast<float> (sr);

    sampleRate = sr;
    maxGrainLength = std::max (256, roundToNearest (longestGrainSeconds * sr));
    // Three longest grains cover the deepest read, a grain plus 1.6 grains of offset plus two
    // samples; at 44.1 kHz 3 × 14112 rounds up to 65536, and bufferMask wraps indices only because
    // the size is a power of two.
    bufferSize = nextPowerOfTwo (3 * maxGrainLength);
    bufferMask = bufferSize - 1;

    for (int ch = 0; ch < 2; ++ch)
    {
        buffers[ch].assign (static_cast<size_t> (bufferSize), 0.0f);
        lowpasses[ch].coefficient = OnePole::coefficientFor (8000.0f, srf);
        dcBlockers[ch].prepare (sr);
    }

    // Half a second: 120 bpm, until the processor says otherwise.
    setControls ({ 0.0f, 0.5f * srf });
    // The ramp lasts 50 ms of samples (2205 at 44.1 kHz).
    amount.reset (static_cast<int> (std::floor (0.05 * sampleRate)));
    reset();
}

void GrainModule::reset()
{
    landOnTarget (amount);
    for (int ch = 0; ch < 2; ++ch)
    {
        lowpasses[ch].state = 0.0f;
        dcBlockers[ch].reset();
        std::fill (buffers[ch].begin(), buffers[ch].end(), 0.0f);
    }
    writeIndex = 0;
    // Voices 0 and 1, and 2 and 3, run half a grain apart; voices 0 and 2 start at 0, so they wrap
    // and draw offsets on the first sample.
    std::copy (std::begin (initialPhases), std::end (initialPhases), std::begin (grainPhases));
    std::fill (std::begin (grainOffsets), std::end (grainOffsets), 0.0f);
}

void GrainModule::setControls (const Controls& controls)
{
    // The grain length follows from the beat, so the beat comes first.
    setBeatLength (controls.samplesPerBeat);
    setAmount (controls.amount);
}

void GrainModule::setBeatLength (float samplesPerBeat)
{
    const float lo = static_cast<float> (sampleRate) * 0.05f;
    const float hi = static_cast<float> (sampleRate) * 4.0f;
    beatLength = lo > samplesPerBeat ? lo : std::min (hi, samplesPerBeat);
}

void GrainModule::setAmount (float value)
{
    control = clamp01 (value);
    amount.setTargetValue (control);

    // Amount picks one of seven fractions: 0 gives half a beat, 0.5 gives 3.4965 → index 3 (0.1875
    // beat, 4134 samples at 22050 per beat), and 1 gives 6.993 → index 6.
    const int index = std::clamp (static_cast<int> (control * 7.0f * 0.999f), 0, 6);
    const int length = static_cast<int> (std::round (grainFractions[index] * beatLength));
    const int shortest = minGrainLength();
    // The upper limit is at least shortest + 1, so the bounds cannot cross.
    grainLength = length < shortest ? shortest : std::min (length, std::max (shortest + 1, maxGrainLength));
}

void GrainModule::process (juce::AudioBuffer<float>& buffer, int numChannels)
{
    if (const auto block = blockToProcess (isPrepared(), buffer, numChannels))
        processChannels (block->channels, block->numChannels, block->numSamples);
}

// Each voice's phase falls by step per sample and wraps from below 0 back up by 1, setting its
// restart bit; the sines of π·phase are taken in one pass over the whole run.
void GrainModule::runPhases (float* phases, unsigned* restarted, float* windowSines, int count, float step)
{
    for (int j = 0; j < count; ++j)
    {
        restarted[j] = 0;
        for (int k = 0; k < 4; ++k)
        {
            grainPhases[k] -= step;
            if (grainPhases[k] < 0.0f)
            {
                grainPhases[k] += 1.0f;
                restarted[j] |= 1u << k;
            }
            phases[j * 4 + k] = grainPhases[k];
        }
        (pi * Lanes::load (phases + j * 4)).store (windowSines + j * 4);
    }
    correctlyRounded::sinOfEach (windowSines, windowSines, count * 4);
}

void GrainModule::processChannels (float* const* channels, int numChannels, int numSamples)
{
    // Grain length is read once per block, so an amount change reshapes grains only from the next
    // block.
    const float G = static_cast<float> (grainLength);
    const float step = 1.0f / G;

    // Lane i reads channel i % 2.
    const float* const laneBuffers[Lanes::width] = { buffers[0].data(), buffers[1].data(), buffers[0].data(),
                                                      buffers[1].data() };
    const int laneMasks[Lanes::width] = { bufferMask, bufferMask, bufferMask, bufferMask };

    alignas (16) float phases[phaseChunk * 4], windowSines[phaseChunk * 4];
    unsigned restarted[phaseChunk];
    for (int i = 0; i < numSamples; ++i)
    {
        const int j = i % phaseChunk;
        if (j == 0)
            runPhases (phases, restarted, windowSines, std::min (phaseChunk, numSamples - i), step);
        const float v = amount.getNextValue();

        for (int ch = 0; ch < numChannels; ++ch)
            buffers[ch][static_cast<size_t> (writeIndex)] = channels[ch][i];

        // The four voices (drawing the offsets of those that restart, in voice order), then their
        // reads on both channels at once: voices 0 and 1 in the first four lanes, 2 and 3 in the next.
        float delays[4];
        for (int k = 0; k < 4; ++k)
        {
            if ((restarted[j] & (1u << k)) != 0)
                grainOffsets[k] = random.nextFloat() * G * offsetSpans[k];
            const float phase = phases[j * 4 + k];
            // The octave-up voices' delay shrinks by one sample per sample while the write index
            // advances one, so their read moves forward two per sample; the at-pitch voices keep a
            // fixed delay of G plus offset plus two.
            delays[k] = ((k < 2 ? phase * G : G) + grainOffsets[k]) + 2.0f;
        }
        const Lanes s = Lanes::load (windowSines + j * 4);
        float windows[4];
        (s * s * Lanes::load (windowGains)).store (windows);

        float reads[8];
        for (int pair = 0; pair < 2; ++pair)
            readBehindLanes (laneBuffers, laneMasks, writeIndex,
                             Lanes::generate ([&] (int lane) { return delays[2 * pair + lane / 2]; }))
                .store (reads + Lanes::width * pair);

        float acc[2] = { 0.0f, 0.0f };
        for (int k = 0; k < 4; ++k)
            for (int ch = 0; ch < numChannels; ++ch)
                acc[ch] += reads[2 * k + ch] * windows[k];

        // At full amount wet is 0.95 and dry 1 − 0.4275 = 0.5725.
        const float wet = 0.95f * v;
        const float dry = 1.0f - 0.45f * wet;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float y = lowpasses[ch].processSample (acc[ch]);
            const float h = dcBlockers[ch].processSample (y);
            // At amount 0 the samples are left exactly as they came, while the filters still run
            // so their state stays current.
            if (v > 0.0f)
                channels[ch][i] = channels[ch][i] * dry + h * wet;
        }

        writeIndex = (writeIndex + 1) & bufferMask;
    }
}
} // namespace tarngloam

/*
 * Out-of-line helpers: power-of-two rounding, Hermite reads of circular buffers, the soft
 * clipper's knee, and the coefficients of the lowpass, DC-blocking and one-pole filters.
 */
#include "dsp/DspPrimitives.h"

#include <algorithm>

namespace tarngloam
{
int nextPowerOfTwo (int value)
{
    // Subtracting one keeps exact powers as they are, and the shifts copy the top set bit into
    // every lower bit: 5 becomes 4, then 7, then 8; 8 becomes 7, then 8.
    unsigned int v = static_cast<unsigned int> (value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int> (v + 1u);
}

float readHermite (const float* buffer, int length, int index, float fraction)
{
    float ym1, y0, y1, y2;
    if ((length & (length - 1)) == 0)
    {
        // Delay lines are powers of two: a mask wraps negative indices exactly as the remainder does.
        const int mask = length - 1;
        ym1 = buffer[(index - 1) & mask];
        y0 = buffer[index & mask];
        y1 = buffer[(index + 1) & mask];
        y2 = buffer[(index + 2) & mask];
    }
    else
    {
        ym1 = buffer[wrapIndex (index - 1, length)];
        y0 = buffer[wrapIndex (index, length)];
        y1 = buffer[wrapIndex (index + 1, length)];
        y2 = buffer[wrapIndex (index + 2, length)];
    }
    const float t = fraction;

    // Horner form with the operations in a fixed order; at t = 0 it gives y0, and at t = 1 the
    // terms sum to y1.
    const float c3 = ((y0 * 1.5f - ym1 * 0.5f) - y1 * 1.5f) + y2 * 0.5f;
    const float c2 = ((ym1 - y0 * 2.5f) + (y1 + y1)) - y2 * 0.5f;
    const float c1 = y1 * 0.5f - ym1 * 0.5f;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

float readBehind (const float* buffer, int length, int writeIndex, float delay)
{
    // Below two samples the read settles on the sample two positions back.
    if (delay < 2.0f)
        return readHermite (buffer, length, writeIndex - 3, 1.0f);

    // Clamping keeps all four points behind writeIndex; a delay of 5.25 gives index writeIndex − 6
    // and fraction 0.75, a point 5.25 samples back.
    const float d = std::min (delay, static_cast<float> (length) - 4.0f);
    const int whole = static_cast<int> (d);
    return readHermite (buffer, length, writeIndex - whole - 1, 1.0f - (d - static_cast<float> (whole)));
}

float softClipKnee (float x, float magnitude, float threshold, float width)
{
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    return sign * (correctlyRounded::tanh ((magnitude - threshold) / width) * width + threshold);
}

void SvfLowpass::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    setParameters (20000.0f, 0.707f);
    reset();
}

void SvfLowpass::setParameters (float cutoffHz, float q)
{
    const float fs = static_cast<float> (sampleRate);
    // The cutoff stays between 10 Hz and 0.475 of the rate, short of the tangent's pole at half
    // the rate.
    const float f = cutoffHz < 10.0f ? 10.0f : std::min (fs * 0.5f * 0.95f, cutoffHz);
    g = correctlyRounded::tan (f * pi / fs);
    k = 1.0f / std::max (q, 0.05f);
    a1 = 1.0f / ((k * g + 1.0f) + g * g);
}

void DcBlocker::prepare (double sampleRate)
{
    R = 1.0f - 75.398224f / static_cast<float> (sampleRate);
    reset();
}

float OnePole::coefficientFor (float cutoffHz, float rate)
{
    return 1.0f - correctlyRounded::exp (std::min (rate * 0.45f, cutoffHz) * (-twoPi) / rate);
}
} // namespace tarngloam

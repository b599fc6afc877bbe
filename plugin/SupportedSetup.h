#pragma once

namespace tarngloam
{
// The sample rates the chain is built for. Below 1 kHz the filters' corners and the shortest
// delays stop making sense; above 1.536 MHz (twice 768 kHz) the delay lines grow past what a
// plug-in should take from a host (about 35 MiB there). A host that asks for a rate outside,
// or for one that is not a number, gets the input back delayed by the latency, unprocessed,
// until it prepares again with a rate inside.
inline constexpr double lowestSampleRate = 1000.0;
inline constexpr double highestSampleRate = 1536000.0;

inline bool isSupportedSampleRate (double sampleRate)
{
    return sampleRate >= lowestSampleRate && sampleRate <= highestSampleRate; // false for NaN
}
} // namespace tarngloam

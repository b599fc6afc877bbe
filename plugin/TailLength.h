#pragma once

#include "dsp/AgeModule.h"
#include "dsp/BleedModule.h"
#include "dsp/GrainModule.h"
#include "dsp/ReverbModule.h"

namespace tarngloam
{
// Where the plug-in's tail is heard to end: this far below full scale.
inline constexpr double tailFloorDb = 96.0;

// How long the plug-in goes on sounding once its input stops (counted, as a host counts it, from
// where the input ends in the latency-compensated output). The input can reach the reverb as late
// as the stages before it reach back: the bleed's sub heads a cycle, the grains' at-pitch voices a
// grain and 1.6 more at the slowest grain, the age module's wow and drift, the reverb's pre-delay
// and diffusers. From there the network falls 60 dB every decaySeconds; counted from full scale,
// it is below the floor after decaySeconds * floor / 60.
//
// The other slow decay, the fuzz's bias residue (its level envelope released over 0.2 s, what its
// DC blocker lets through of that), starts some 24 dB down and was measured below the floor by
// 1.77 s at the worst settings, inside this.
inline constexpr double tailSeconds = BleedModule::longestLookBackSeconds + GrainModule::longestLookBackSeconds
                                      + AgeModule::longestLookBackSeconds + ReverbModule::longestLookBackSeconds
                                      + static_cast<double> (ReverbModule::decaySeconds) * tailFloorDb / 60.0;
} // namespace tarngloam

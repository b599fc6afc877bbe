#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// What the processor offers JUCE's VST3 wrapper: the block guard (Vst3BlockGuard.h) in place of the
// wrapper's own IAudioProcessor. Declared with JUCE's types alone, so that the VST3 SDK's headers
// stay inside the VST3 code and never reach the processor's includers.
namespace tarngloam
{
std::unique_ptr<juce::VST3ClientExtensions> makeVst3ClientExtensions (juce::AudioProcessor& processor);
} // namespace tarngloam

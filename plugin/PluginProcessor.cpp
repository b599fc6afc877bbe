#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include "plugin/Parameters.h"
#include "plugin/ProcessingFrame.h"
#include "plugin/SavedStateChecks.h"
#include "plugin/SupportedSetup.h"
#include "plugin/TailLength.h"

#include "dsp/DspPrimitives.h"

TarnGloamAudioProcessor::TarnGloamAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, tarngloam::stateType, tarngloam::createParameterLayout())
{
    // The tree state starts each raw value at its default sent through the normalised range and
    // back, which for some defaults is a hair off (30 comes back as 30.0000019) until the parameter
    // is first set. Setting each once makes a fresh instance hold exactly what a restored or
    // automated one holds, so it sounds the same bit for bit.
    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    bleedParam = &rawValueOf (tarngloam::Parameter::bleed);
    fuzzParam = &rawValueOf (tarngloam::Parameter::fuzz);
    grainParam = &rawValueOf (tarngloam::Parameter::grain);
    ageParam = &rawValueOf (tarngloam::Parameter::age);
}

TarnGloamAudioProcessor::~TarnGloamAudioProcessor() = default;

std::atomic<float>& TarnGloamAudioProcessor::rawValueOf (tarngloam::Parameter parameter)
{
    // Every enumerator has its parameter in the layout, so the lookup cannot come back empty.
    return *parameters.getRawParameterValue (tarngloam::infoOf (parameter).id);
}

juce::RangedAudioParameter& TarnGloamAudioProcessor::parameterOf (tarngloam::Parameter parameter)
{
    return *parameters.getParameter (tarngloam::infoOf (parameter).id);
}

const juce::String TarnGloamAudioProcessor::getName() const { return "TARNGLOAM"; }

void TarnGloamAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // The latency is reported whatever the rate, so a host keeps the track in time with the input
    // passed through after a refused rate too.
    setLatencySamples (latencySamples);
    bypass.prepare (tarngloam::isSupportedSampleRate (sampleRate) ? sampleRate : 44100.0, latencySamples);

    chainIsPrepared = tarngloam::isSupportedSampleRate (sampleRate);
    if (! chainIsPrepared)
        return;

    // No module uses the block size; an unusable one from a host costs nothing.
    const tarngloam::SampleRateAndBlockSize setup { sampleRate, std::max (1, maximumExpectedSamplesPerBlock) };
    bleed.prepare (setup);
    fuzz.prepare (setup);
    grain.prepare (setup);
    age.prepare (setup);
    reverb.prepare (setup);
}

void TarnGloamAudioProcessor::releaseResources() {}

void TarnGloamAudioProcessor::fillMissingOutputChannels (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // A mono input on a stereo output reaches the modules on both channels.
    const int ins = getTotalNumInputChannels();
    const int outs = getTotalNumOutputChannels();
    for (int ch = ins; ch < outs; ++ch)
    {
        if (ins > 0)
            buffer.copyFrom (ch, 0, buffer, 0, 0, numSamples);
        else
            buffer.clear (ch, 0, numSamples);
    }
}

void TarnGloamAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& /*midi*/)
{
    processWithBypass (buffer, false);
}

void TarnGloamAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& /*midi*/)
{
    processWithBypass (buffer, true);
}

void TarnGloamAudioProcessor::processWithBypass (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    fillMissingOutputChannels (buffer, numSamples);
    if (! bypass.isPrepared())
        return; // before the first prepare: the input as it came

    const int numChannels = std::min (std::max (getTotalNumInputChannels(), getTotalNumOutputChannels()), 2);
    tarngloam::replaceUnusableSamples (buffer, numChannels);

    bypass.setBypassed (bypassed);
    const auto controls = readControls();
    if (chainIsPrepared && bypass.isEffectAlone())
    {
        bypass.recordInput (buffer, numChannels);
        runChain (buffer, numChannels, controls);
        return;
    }

    // Bypassed or fading, the effect keeps running underneath, so that it comes back seamlessly;
    // after a prepare at a rate it cannot run at, only the delayed input plays. In pieces as long
    // as the input's history holds.
    for (int start = 0; start < numSamples; start += bypass.longestPiece())
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        std::min (bypass.longestPiece(), numSamples - start));
        bypass.recordInput (piece, numChannels);
        if (! chainIsPrepared)
        {
            bypass.playDelayedInput (piece, numChannels);
            continue;
        }
        runChain (piece, numChannels, controls);
        bypass.mixIntoOutput (piece, numChannels);
    }
}

TarnGloamAudioProcessor::BlockControls TarnGloamAudioProcessor::readControls() const
{
    return { tarngloam::controlFrom (bleedParam->load()), tarngloam::controlFrom (fuzzParam->load()),
             tarngloam::controlFrom (grainParam->load()), tarngloam::controlFrom (ageParam->load()),
             tarngloam::hostTempo (getPlayHead()) };
}

void TarnGloamAudioProcessor::runChain (juce::AudioBuffer<float>& block, int numChannels, const BlockControls& controls)
{
    // Every control is in place before the first module runs.
    bleed.setControls ({ controls.bleed });
    fuzz.setControls ({ controls.fuzz });
    grain.setControls ({ controls.grain, tarngloam::samplesPerBeat (controls.tempo, getSampleRate()) });
    age.setControls ({ controls.age });
    reverb.setControls ({ tarngloam::reverbSendLevel (controls.bleed), controls.age });

    bleed.process (block, numChannels);
    fuzz.process (block, numChannels);
    grain.process (block, numChannels);
    age.process (block, numChannels);
    reverb.process (block, numChannels);

    if (controls.bleed > 0.0f || controls.fuzz > 0.0f || controls.grain > 0.0f || controls.age > 0.0f)
        tarngloam::clipOutput (block, numChannels);
}

double TarnGloamAudioProcessor::getTailLengthSeconds() const { return tarngloam::tailSeconds; }
bool TarnGloamAudioProcessor::acceptsMidi() const { return false; }
bool TarnGloamAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TarnGloamAudioProcessor::createEditor()
{
    return new TarnGloamAudioProcessorEditor (*this);
}

bool TarnGloamAudioProcessor::hasEditor() const { return true; }

int TarnGloamAudioProcessor::getNumPrograms() { return 1; }
int TarnGloamAudioProcessor::getCurrentProgram() { return 0; }
void TarnGloamAudioProcessor::setCurrentProgram (int /*index*/) {}
const juce::String TarnGloamAudioProcessor::getProgramName (int /*index*/) { return {}; }
void TarnGloamAudioProcessor::changeProgramName (int /*index*/, const juce::String& /*newName*/) {}

void TarnGloamAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarnGloamAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Text that is not well-formed UTF-8 is nothing this plug-in wrote: ignored whole, before
    // the framework's parser could read past its end.
    if (! tarngloam::holdsWellFormedXmlText (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (tarngloam::sanitisedState (juce::ValueTree::fromXml (*xml), parameters));
}

bool TarnGloamAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    if (out != mono && out != stereo)
        return false;
    if (in != mono && in != stereo)
        return false;
    if (out == stereo)
        return true;
    return in == mono;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarnGloamAudioProcessor();
}

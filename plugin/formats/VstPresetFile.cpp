/*
 * Produces .vstpreset bytes for the processor's state in the layout JUCE's VST3 wrapper uses.
 * vst3ComponentState adds the wrapper's private-data trailer to getStateInformation's output, and
 * makeVstPreset wraps such a state in the file header and chunk list.
 */
#include "plugin/formats/VstPresetFile.h"

namespace tarngloam
{
juce::MemoryBlock vst3ComponentState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // As JUCE's wrapper appends it: a zero word, the private data tree, its size and the marker.
    static constexpr const char* privateDataMarker = "JUCEPrivateData";
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);
    juce::ValueTree privateData (privateDataMarker);
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (trailer);
    // The size counts the tree alone: the stream so far holds the 8-byte zero word plus the tree,
    // so a 40-byte tree gives 48 - 8 = 40.
    trailer.writeInt64 (static_cast<juce::int64> (trailer.getDataSize() - sizeof (juce::int64)));
    trailer << privateDataMarker;

    state.append (trailer.getData(), trailer.getDataSize());
    return state;
}

juce::MemoryBlock makeVstPreset (const juce::String& componentClassId, const juce::MemoryBlock& componentState)
{
    // Magic, version, 32-character class ID and list offset make 48 bytes, so the state starts at
    // byte 48 and the chunk list at 48 + stateSize.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto stateSize = static_cast<juce::int64> (componentState.getSize());

    juce::MemoryOutputStream file;
    file.write ("VST3", 4);
    file.writeInt (1);
    jassert (componentClassId.length() == 32);
    file.write (componentClassId.toRawUTF8(), 32);
    file.writeInt64 (headerSize + stateSize);

    file.write (componentState.getData(), componentState.getSize());

    // Two chunks: "Comp" covers the whole state, and "Cont" sits at the end with size zero.
    file.write ("List", 4);
    file.writeInt (2);
    file.write ("Comp", 4);
    file.writeInt64 (headerSize);
    file.writeInt64 (stateSize);
    file.write ("Cont", 4);
    file.writeInt64 (headerSize + stateSize);
    file.writeInt64 (0);
    return file.getMemoryBlock();
}
} // namespace tarngloam

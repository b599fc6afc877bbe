/*
 * Hosts a VST3 plug-in with the SDK's classes. Vst3Instance creates the component from the
 * module's factory, finds or creates its controller, connects the two, and registers a
 * ComponentHandler that collects restart flags. After setBuses, prepare or startWithoutSetup
 * activates the buses and the component. process wraps channel pointers and a ParameterChanges
 * into one ProcessData, and processAll cuts a whole signal into blocks for it. State travels
 * through memory streams, and parameters are found through the controller by title or by bypass
 * flag.
 */
#include "hosts/Vst3Host.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cstring>

namespace hosts
{
using Steinberg::int32;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;

// These supply queryInterface, addRef and release; here the objects are freed by their unique_ptr,
// their scope or their owning instance, whatever the count says.
IMPLEMENT_FUNKNOWN_METHODS (ParameterQueue, vst::IParamValueQueue, vst::IParamValueQueue::iid)
IMPLEMENT_FUNKNOWN_METHODS (ParameterChanges, vst::IParameterChanges, vst::IParameterChanges::iid)
IMPLEMENT_FUNKNOWN_METHODS (ComponentHandler, vst::IComponentHandler, vst::IComponentHandler::iid)

ParameterQueue::ParameterQueue (vst::ParamID id) : parameterId (id) { FUNKNOWN_CTOR }

tresult ParameterQueue::getPoint (int32 index, int32& sampleOffset, vst::ParamValue& value)
{
    // An index out of range, negative ones included, gives kResultFalse and leaves the outputs
    // untouched.
    if (index < 0 || index >= getPointCount())
        return kResultFalse;
    sampleOffset = points[static_cast<size_t> (index)].first;
    value = points[static_cast<size_t> (index)].second;
    return kResultTrue;
}

// Points are appended in call order, with no sorting by offset and no merging of duplicates.
tresult ParameterQueue::addPoint (int32 sampleOffset, vst::ParamValue value, int32& index)
{
    points.emplace_back (sampleOffset, value);
    index = getPointCount() - 1;
    return kResultTrue;
}

ParameterChanges::ParameterChanges() { FUNKNOWN_CTOR }

void ParameterChanges::add (vst::ParamID id, int32 sampleOffset, vst::ParamValue normalised)
{
    int32 index = 0;
    // The index that addParameterData fills in is reused as addPoint's output and then dropped.
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (sampleOffset, normalised, index);
}

vst::IParamValueQueue* ParameterChanges::getParameterData (int32 index)
{
    return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
}

vst::IParamValueQueue* ParameterChanges::addParameterData (const vst::ParamID& id, int32& index)
{
    // A linear search by id means a second change to the same parameter joins that parameter's
    // queue, so getParameterCount counts distinct ids.
    for (size_t i = 0; i < queues.size(); ++i)
        if (queues[i]->getParameterId() == id)
        {
            index = static_cast<int32> (i);
            return queues[i].get();
        }
    queues.push_back (std::make_unique<ParameterQueue> (id));
    index = getParameterCount() - 1;
    return queues.back().get();
}

ComponentHandler::ComponentHandler() { FUNKNOWN_CTOR }

tresult ComponentHandler::restartComponent (int32 flags)
{
    // Flags accumulate by OR and nothing here clears them; the host only records them.
    restartFlags |= flags;
    return kResultOk;
}

vst::HostApplication& hostApplication()
{
    // Created on the first call and never freed, so every factory and plug-in object that holds it
    // keeps a live host.
    static auto* host = new vst::HostApplication(); // never deleted: see the header
    return *host;
}

Vst3Instance::Vst3Instance (const VST3::Hosting::Module::Ptr& module, const VST3::UID& componentClass)
{
    auto& host = hostApplication();
    const auto& factory = module->getFactory();
    // The context is set before createInstance, so both the component and a separately created
    // controller are made by a factory that already holds it.
    factory.setHostContext (&host);
    component = factory.createInstance<vst::IComponent> (componentClass);
    // A missing component or one that refuses to initialise leaves all three pointers null.
    // isValid is then false, and the destructor's stop does nothing.
    if (! component || component->initialize (&host) != kResultOk)
    {
        component = nullptr;
        return;
    }
    // The processor is the component seen through another interface, and it may be null, which
    // isValid reports.
    processor = Steinberg::U::cast<vst::IAudioProcessor> (component);

    // The controller: the same object, or a separate class connected through messages.
    controller = Steinberg::U::cast<vst::IEditController> (component);
    if (! controller)
    {
        Steinberg::TUID controllerClass {};
        // A component that is not also its controller can name a controller class, which is
        // created from the same factory and initialised with the same host.
        if (component->getControllerClassId (controllerClass) == kResultTrue)
        {
            controller = factory.createInstance<vst::IEditController> (VST3::UID (controllerClass));
            if (controller && controller->initialize (&host) != kResultOk)
                controller = nullptr;
        }
        // They are connected in both directions so that either side can message the other, and
        // only when both expose IConnectionPoint.
        auto componentConnection = Steinberg::U::cast<vst::IConnectionPoint> (component);
        auto controllerConnection = Steinberg::U::cast<vst::IConnectionPoint> (controller);
        if (componentConnection && controllerConnection)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
    }
    if (controller)
        controller->setComponentHandler (&handler);
}

Vst3Instance::~Vst3Instance()
{
    // Teardown reverses construction: processing stops, the handler is removed, both connections
    // are undone, and then the controller and finally the component terminate.
    stop();
    if (controller)
    {
        controller->setComponentHandler (nullptr);
        auto componentConnection = Steinberg::U::cast<vst::IConnectionPoint> (component);
        auto controllerConnection = Steinberg::U::cast<vst::IConnectionPoint> (controller);
        if (componentConnection && controllerConnection)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        controller->terminate();
    }
    if (component)
        component->terminate();
}

bool Vst3Instance::setBuses (vst::SpeakerArrangement ins, vst::SpeakerArrangement outs)
{
    // Only bus 0 in each direction is set. The channel counts used by processAll change only when
    // the plug-in accepts, so a refused pair keeps the previous counts (2 and 2 at first).
    if (processor->setBusArrangements (&ins, 1, &outs, 1) != kResultTrue)
        return false;
    numInputChannels = vst::SpeakerArr::getChannelCount (ins);
    numOutputChannels = vst::SpeakerArr::getChannelCount (outs);
    return true;
}

vst::SpeakerArrangement Vst3Instance::busArrangement (bool input) const
{
    vst::SpeakerArrangement arrangement = 0;
    processor->getBusArrangement (input ? vst::kInput : vst::kOutput, 0, arrangement);
    return arrangement;
}

bool Vst3Instance::prepare (double sampleRate, int maxBlock)
{
    // Stopping first means setupProcessing always meets an inactive instance, even on a second
    // prepare.
    stop();
    rate = sampleRate;
    vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, maxBlock, sampleRate };
    if (processor->setupProcessing (setup) != kResultOk)
        return false;
    return startWithoutSetup();
}

bool Vst3Instance::startWithoutSetup()
{
    // The bus results are ignored. active is set only after setActive succeeds, so stop does
    // nothing after a failed start.
    component->activateBus (vst::kAudio, vst::kInput, 0, true);
    component->activateBus (vst::kAudio, vst::kOutput, 0, true);
    if (component->setActive (true) != kResultOk)
        return false;
    active = true;
    processor->setProcessing (true);
    return true;
}

void Vst3Instance::stop()
{
    // The guard lets the destructor and prepare call stop at any time, including repeatedly.
    if (! active)
        return;
    processor->setProcessing (false);
    component->setActive (false);
    active = false;
}

tresult Vst3Instance::process (const std::vector<float*>& inputs, const std::vector<float*>& outputs, int numSamples,
                               ParameterChanges* changes, vst::ProcessContext* context)
{
    vst::AudioBusBuffers in {}, out {};
    in.numChannels = static_cast<int32> (inputs.size());
    // The SDK field is a non-const float**; the caller's vectors must outlive the call.
    in.channelBuffers32 = const_cast<float**> (inputs.data());
    out.numChannels = static_cast<int32> (outputs.size());
    out.channelBuffers32 = const_cast<float**> (outputs.data());

    // A fresh, empty set gives the plug-in a place for its output parameter changes, which are
    // discarded on return.
    ParameterChanges outputChanges;
    vst::ProcessData data;
    data.processMode = vst::kRealtime;
    data.symbolicSampleSize = vst::kSample32;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = changes;
    data.outputParameterChanges = &outputChanges;
    data.processContext = context;
    return processor->process (data);
}

Audio Vst3Instance::processAll (const Audio& input, int blockSize, ParameterChanges* changes)
{
    Audio output;
    output.sampleRate = input.sampleRate;
    // The output is sized for the whole signal, and each block writes straight into it at its
    // position, so nothing is copied back.
    output.channels.assign (static_cast<size_t> (numOutputChannels), std::vector<float> (static_cast<size_t> (input.numSamples())));
    // Scratch copies keep the const input untouched, and the shorter last block also fits them.
    std::vector<std::vector<float>> inputCopy (static_cast<size_t> (numInputChannels),
                                               std::vector<float> (static_cast<size_t> (blockSize)));
    for (int position = 0; position < input.numSamples(); position += blockSize)
    {
        const int length = std::min (blockSize, input.numSamples() - position);
        std::vector<float*> ins, outs;
        for (size_t ch = 0; ch < inputCopy.size(); ++ch)
        {
            // When the plug-in has more input channels than the signal, the signal's last channel
            // is repeated, so a mono file feeds both sides of a stereo input.
            const auto& source = input.channels[std::min (ch, input.channels.size() - 1)];
            std::copy (source.begin() + position, source.begin() + position + length, inputCopy[ch].begin());
            ins.push_back (inputCopy[ch].data());
        }
        for (auto& channel : output.channels)
            outs.push_back (channel.data() + position);
        // Changes go with the first block only, and their offsets count from that block's start.
        // For example, 1000 samples in blocks of 256 give four blocks: 256, 256, 256 and 232.
        process (ins, outs, length, position == 0 ? changes : nullptr);
    }
    return output;
}

std::vector<char> Vst3Instance::saveState() const
{
    Steinberg::MemoryStream stream;
    // A failed getState gives an empty vector, which looks the same as an empty state.
    if (component->getState (&stream) != kResultOk)
        return {};
    return std::vector<char> (stream.getData(), stream.getData() + stream.getSize());
}

bool Vst3Instance::restoreState (const std::vector<char>& state)
{
    // Each reader gets its own stream starting at position 0, because reading moves a stream's
    // position.
    Steinberg::MemoryStream forComponent (const_cast<char*> (state.data()), static_cast<Steinberg::TSize> (state.size()));
    Steinberg::MemoryStream forController (const_cast<char*> (state.data()), static_cast<Steinberg::TSize> (state.size()));
    // The controller gets the component's state through setComponentState, so its values follow
    // the restored ones. With no controller, the component's answer alone decides.
    return component->setState (&forComponent) == kResultOk
           && (! controller || controller->setComponentState (&forController) == kResultOk);
}

vst::ParamID Vst3Instance::parameterId (const char* title) const
{
    // Titles are UTF-16, and each code unit up to the terminating zero is narrowed to char, so
    // only ASCII titles compare reliably. The first match wins, and no match gives kNoParamId.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        vst::ParameterInfo info {};
        controller->getParameterInfo (i, info);
        std::string text;
        for (const auto c : info.title)
        {
            if (c == 0)
                break;
            text += static_cast<char> (c);
        }
        if (text == title)
            return info.id;
    }
    return vst::kNoParamId;
}

vst::ParamID Vst3Instance::bypassParameterId() const
{
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        vst::ParameterInfo info {};
        // Unlike parameterId, this checks getParameterInfo's result, so an entry the controller
        // refuses is skipped.
        if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & vst::ParameterInfo::kIsBypass) != 0)
            return info.id;
    }
    return vst::kNoParamId;
}

double Vst3Instance::normalisedValue (vst::ParamID id) const { return controller->getParamNormalized (id); }
} // namespace hosts

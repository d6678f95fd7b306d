// SubMix and Send.
#include "engine/audio/plugins/submix.h"

#include <cstring>
#include <new>

#include "engine/audio/core/butterworth.h"
#include "engine/audio/core/kernels.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Every listed SubMix of the process, newest first.
LinkList sInstances;


// One entry, matching the single pName of SubMix::ConstructorParams; a change to that struct needs
// the same change here and in the parameter count of the descriptor below.
ParameterDescRunTime sSubMixParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
};
// The input side is 0 because the samples come from the mix buffer the feeders add into, not from
// a plug-in above it in the voice.
const uint8_t sSubMixMap[] = {0, CHANNELMAP_1246, CHANNELMAP_END};
PlugInDescRunTime sSubMixDesc = {"SubMix", &SubMix::Size, &SubMix::Create, nullptr, &SubMix::Process, sSubMixMap,
                                 sSubMixParameters, nullptr, nullptr, nullptr, MakeId('S', 'u', 'b', '0'),
                                 PLUGINTYPE_STANDARD, 1, 0, 0, 0, 0, 0};
const ParameterDescToolSide sSubMixTool[] = {
    {"pName", "Name", "Zero-terminated name that identifies the SubMix; optional, unique.", "N/A", 0, 0, 0, nullptr, nullptr},
};
const PlugInDescToolSide sSubMixToolSide = {
    "A mix bin: it mixes whatever Sends and Routes deliver. It stands alone at position 0 of its voice with 0 input "
    "channels and 1, 2, 4 or 6 output channels. The mastering voice's SubMix is named \"Master\".",
    sSubMixTool, nullptr};

// The order carries meaning: first the gain attribute, then the parameter of event 0 (a pointer),
// then that of event 1 (a string). The descriptor's counts 0, 1, 2 (constructor parameters,
// attributes, events) divide the table.
ParameterDescRunTime sSendParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, -100000, 100000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
};
// Indexed by EventNumber; each event takes one parameter from the table above.
EventDescRunTime sSendEvents[] = {{1, nullptr}, {1, nullptr}};
PlugInDescRunTime sSendDesc = {"Send", &Send::Size, &Send::Create, nullptr, &Send::Process, kMap1246Same,
                               sSendParameters, sSendEvents, nullptr, nullptr, MakeId('S', 'e', 'n', '0'),
                               PLUGINTYPE_STANDARD, 0, 1, 2, 0, 0, 0};
const ParameterDescToolSide sSendTool[] = {
    {"ATTRIBUTE_SETGAIN", "Gain", "Gain of the signal sent; a negative value inverts the phase.", "linear", 1, 0, 1, nullptr, nullptr},
    {"pSubMix", "Pointer to SubMix", "SubMix instance to connect to; null disconnects.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"pName", "Name", "Name of the SubMix to connect to.", "N/A", 0, 0, 0, nullptr, nullptr},
};
const EventDescToolSide sSendToolEvents[] = {
    {"EVENT_CONNECTBYPOINTER", "ConnectByPointerParams", "Connect by pointer",
     "Connects to a SubMix, first disconnecting from the current one; a null pointer disconnects."},
    {"EVENT_CONNECTBYNAME", "ConnectByNameParams", "Connect by name", "Connects to the SubMix of that name."},
};
const PlugInDescToolSide sSendToolSide = {
    "Adds its input, scaled by its gain and folded to the SubMix's channels, into a connected SubMix and passes "
    "the input on unchanged.",
    sSendTool, sSendToolEvents};

}  // namespace

// Links a free connection to a SubMix. The connection must be free, since its single link node can
// sit in one list only; callers therefore disconnect first. The SubMix must already have its mix
// buffer, because the pointer is copied here.
void SubMixConnection::Attach(SubMix* subMix) {
    QVA_CHECK(subMix->GetSystem(), mpSubMix == nullptr, "!mpSubMix", "qv::audio::core::SubMixConnection::Attach() - connection in use");
    mpSubMix = subMix;
    // Buffer and channel count are cached so that the feeders' Process can mix without going
    // through the SubMix. The cached pointer is valid only while attached, which is why a SubMix
    // detaches its feeders before it frees the buffer.
    mixBuffer = subMix->mpSubMixBuffer;
    subMixChannels = uint32_t(subMix->GetOutputChannels());
    subMix->mConnections.PushFront(&link);
}

// Undoes Attach and does nothing on a free connection, so it may be called twice. Non-null values
// must hold the feeder's last output in the SubMix's channel layout.
void SubMixConnection::Detach(const float* values) {
    if (mpSubMix == nullptr) return;
    mpSubMix->mConnections.Remove(&link);
    if (values != nullptr) {
        mpSubMix->mDeclickPending = 1;
        // Values are added, not stored, because several feeders may leave before the SubMix next
        // runs: two that end on 0.25 and 0.5 in one channel leave a step of 0.75 to smooth.
        for (uint32_t c = 0; c < subMixChannels && c < 6; ++c) mpSubMix->mDeclickValues[c] += values[c];
    }
    // Cleared only now, since the unlinking needs mpSubMix and the loop above needs
    // subMixChannels.
    mixBuffer = nullptr;
    mpSubMix = nullptr;
    subMixChannels = 0;
}

PlugInDescRunTime* SubMix::GetPlugInDescRunTime() { return &sSubMixDesc; }
const PlugInDescToolSide* SubMix::RegisterToolSide() { return LinkToolSide(&sSubMixDesc, &sSubMixToolSide); }
int SubMix::Size(const PlugInConfig*) { return int(sizeof(SubMix)); }

SubMix* SubMix::FindByName(const char* name) {
    for (LinkNode* n = sInstances.First(); n != nullptr; n = n->next) {
        // The cast works because node is the first member of InstanceNode, so both share one
        // address.
        SubMix* s = reinterpret_cast<InstanceNode*>(n)->owner;
        if (std::strcmp(s->mName, name) == 0) return s;
    }
    return nullptr;
}

// Constructs the SubMix in the memory already behind plugIn, takes over its name, allocates the
// mix buffer and posts the command that lists it. Returns false only when the buffer can't be
// allocated; null params or a null pName give an unnamed SubMix.
bool SubMix::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) SubMix();
    System* system = self->GetSystem();
    self->mListed = 0;
    const char* name = params != nullptr ? static_cast<const ConstructorParams*>(params)->pName : nullptr;
    if (name != nullptr) {
        const size_t length = std::strlen(name);
        QVA_CHECK(system, length <= 63, "strlen(pName) < 64",
                  "qv::audio::core::SubMix::ConstructorParams::pName - SubMix string name too long.");
        // A longer name is cut to 63 characters.
        std::memcpy(self->mName, name, length < 63 ? length : 63);
        // Only named instances have to be unique; any number may go without a name. The check
        // reports a duplicate and does not stop the creation.
        if (self->mName[0] != '\0')
            QVA_CHECK(system, FindByName(self->mName) == nullptr, "!pSubMix",
                      "qv::audio::core::SubMix::ConstructorParams::pName - Another SubMix instance is already using this name. It is not permissible for more than one SubMix instance to have the same name.");
    }
    self->SetName(self->mName);
    const int floats = self->GetOutputChannels() * MIXER_FRAME_SIZE;
    // One block of MIXER_FRAME_SIZE floats per output channel, laid end to end: channel c starts
    // at c * MIXER_FRAME_SIZE. Attach, both feeders and Process rely on this layout.
    self->mpSubMixBuffer = static_cast<float*>(system->Alloc(floats * int(sizeof(float)), "qv::audio::core::SubMix::mpSubMixBuffer", 128));
    if (self->mpSubMixBuffer == nullptr) return false;
    // Feeders add to the buffer instead of overwriting it, so it has to start as silence.
    std::memset(self->mpSubMixBuffer, 0, sizeof(float) * size_t(floats));
    // The instance list is changed from a command, not here, so FindByName returns this SubMix
    // only after ListCommand has run.
    PostCommand(self, &ListCommand, NoPayload{});
    self->mDeclickPending = 0;
    return true;
}

// Runs from the command queue. The owner is set before the node is pushed, because FindByName
// follows it for every listed node.
uint32_t SubMix::ListCommand(CommandRecord* record) {
    auto* self = static_cast<SubMix*>(CommandOf<NoPayload>(record)->plugIn);
    self->mInstanceNode.owner = self;
    sInstances.PushFront(&self->mInstanceNode.node);
    self->mListed = 1;
    return CommandSize<NoPayload>();
}

// Takes the SubMix out of use in a fixed order: feeders first, as they hold copies of the buffer
// pointer, then the instance list, then the buffer. Feeders are detached with null values, since
// no later frame of this SubMix could play a declick. Each Detach unlinks its node, which ends the
// loop.
void SubMix::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    while (LinkNode* n = mConnections.First()) reinterpret_cast<SubMixConnection*>(n)->Detach(nullptr);
    // The list command may not have run yet; the node is then in no list and must not be removed.
    if (mListed) sInstances.Remove(&mInstanceNode.node);
    mListed = 0;
    if (mpSubMixBuffer != nullptr) GetSystem()->Free(mpSubMixBuffer);
    mpSubMixBuffer = nullptr;
}

// Plays the frame gathered by the feeders and empties the buffer for the next one. What a feeder
// adds after this call is heard one frame later.
int SubMix::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<SubMix*>(plugIn);
    SampleBuffer* out = mixer->GetOutputBuffer();
    // The output buffer was fetched before the swap, so the pointer still names the buffer to be
    // filled below.
    mixer->SwapBuffers();
    QVA_CHECK(self->GetSystem(), self->mpSubMixBuffer != nullptr, "pThis->mpSubMixBuffer", "qv::audio::core::SubMix::Process() - no mix buffer");
    if (self->mpSubMixBuffer == nullptr) return BUFFERSTATUS_AVAILABLE;
    const int channels = self->GetOutputChannels();
    for (int c = 0; c < channels; ++c)
        std::memcpy(out->GetChannel(c), self->mpSubMixBuffer + c * MIXER_FRAME_SIZE, sizeof(float) * MIXER_FRAME_SIZE);
    // Set by Detach when a feeder left with a non-zero tail to smooth. The flag is cleared after
    // one pass, so Declick runs only in frames that follow a disconnect.
    if (self->mDeclickPending) {
        Declick(out, self->mDeclickValues, unsigned(channels), MIXER_FRAME_SIZE, self->GetSystem());
        self->mDeclickPending = 0;
    }
    // Without this the next frame's contributions would pile up on the samples just played.
    std::memset(self->mpSubMixBuffer, 0, sizeof(float) * size_t(channels) * MIXER_FRAME_SIZE);
    // The SubMix has no input whose format could carry over, so it states the channel and sample
    // counts itself: always one full frame.
    mixer->SetSrcNumChannels(channels);
    mixer->SetSrcNumSamples(MIXER_FRAME_SIZE);
    return BUFFERSTATUS_AVAILABLE;
}

PlugInDescRunTime* Send::GetPlugInDescRunTime() { return &sSendDesc; }
const PlugInDescToolSide* Send::RegisterToolSide() { return LinkToolSide(&sSendDesc, &sSendToolSide); }
int Send::Size(const PlugInConfig*) { return int(sizeof(Send)); }

Send::Send() { SetAttributeStorage(mAttributes); }

// The previous gain starts equal to the gain attribute, so the first connected frame is mixed at a
// constant 1 instead of with a ramp.
bool Send::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) Send();
    self->SetAttributeFloatNow(ATTRIBUTE_SETGAIN, 1.0f);
    self->mPreviousGain = 1.0f;
    self->mGainReset = 0;
    return true;
}

// Leaves the SubMix without a click: the last samples sent are folded to its channel layout and
// handed to Detach, which lets the SubMix smooth the step down to silence. Does nothing when not
// connected.
void Send::DisconnectWithDeclick() {
    if (!mConnection.IsConnected()) return;
    // The last values are treated as a frame one sample long, so the fold-down used for audio can
    // convert them as well: a 6-channel Send into a stereo SubMix yields two declick values.
    float src[6], dst[6];
    float* srcChannels[6];
    float* dstChannels[6];
    for (int c = 0; c < 6; ++c) {
        src[c] = mLastValues[c];
        dst[c] = 0.0f;
        srcChannels[c] = &src[c];
        dstChannels[c] = &dst[c];
    }
    // The gain is 1 because Process stored the values with the gain already applied. This must
    // come before Detach, which resets subMixChannels to 0.
    FoldDownCopy(dstChannels, srcChannels, 1.0f, mConnection.subMixChannels, unsigned(GetInputChannels()), 1, GetSystem());
    mConnection.Detach(dst);
    // A connection made and dropped again before the next Process would otherwise hand over these
    // old values a second time.
    for (float& v : mLastValues) v = 0.0f;
}

void Send::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    DisconnectWithDeclick();
}

// Turns both events into queued commands, so a connection never changes in the middle of a frame.
// Other event numbers are ignored.
void Send::EventEvent(int event, void* params) {
    if (event == EVENT_CONNECTBYPOINTER) {
        PostCommand(this, &ConnectByPointerCommand, static_cast<ConnectByPointerParams*>(params)->pSubMix);
        return;
    }
    if (event != EVENT_CONNECTBYNAME) return;
    const char* name = static_cast<ConnectByNameParams*>(params)->pName;
    // The name travels inside the command, so the caller's string need not outlive this call. A
    // null name is sent as an empty one.
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    // {function, Send, size, name with its terminator}, 8-byte multiple.
    const uint32_t size = uint32_t((sizeof(CommandRecord) + sizeof(PlugIn*) + 4 + length + 1 + 7) & ~size_t(7));
    // With an 8-byte CommandRecord and 8-byte pointers, "Master" takes 8 + 8 + 4 + 7 = 27 bytes,
    // rounded up to a slot of 32.
    auto* bytes = static_cast<uint8_t*>(GetSystem()->GetCommandSlot(size));
    // Without a slot the event is dropped and the present connection stays as it is.
    if (bytes == nullptr) return;
    reinterpret_cast<CommandRecord*>(bytes)->execute = &ConnectByNameCommand;
    PlugIn* self = this;
    // ConnectByNameCommand reads the fields back at these same offsets; the two functions must
    // change together. They go through memcpy because the record has no struct of its own.
    std::memcpy(bytes + sizeof(CommandRecord), &self, sizeof self);
    std::memcpy(bytes + sizeof(CommandRecord) + sizeof(PlugIn*), &size, 4);
    std::memcpy(bytes + sizeof(CommandRecord) + sizeof(PlugIn*) + 4, name != nullptr ? name : "", length + 1);
}

// The old connection is dropped first, as Attach demands a free one. With a null payload the
// command ends there, as a plain disconnect.
uint32_t Send::ConnectByPointerCommand(CommandRecord* record) {
    auto* c = CommandOf<PlugIn*>(record);
    auto* self = static_cast<Send*>(c->plugIn);
    self->DisconnectWithDeclick();
    if (c->payload != nullptr) self->mConnection.Attach(static_cast<SubMix*>(c->payload));
    return CommandSize<PlugIn*>();
}

uint32_t Send::ConnectByNameCommand(CommandRecord* record) {
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    PlugIn* plugIn;
    uint32_t size;
    std::memcpy(&plugIn, bytes + sizeof(CommandRecord), sizeof plugIn);
    std::memcpy(&size, bytes + sizeof(CommandRecord) + sizeof(PlugIn*), 4);
    const char* name = reinterpret_cast<const char*>(bytes + sizeof(CommandRecord) + sizeof(PlugIn*) + 4);
    auto* self = static_cast<Send*>(plugIn);
    // Happens before the lookup, so a name that isn't found leaves the Send disconnected rather
    // than on its former SubMix.
    self->DisconnectWithDeclick();
    SubMix* target = SubMix::FindByName(name);
    QVA_CHECK(self->GetSystem(), target != nullptr, "pSubMix",
              "qv::audio::core::Send::Event(EVENT_CONNECTBYNAME) - Named SubMix not found.\n");
    if (target != nullptr) self->mConnection.Attach(target);
    // The size of a by-name command varies with the name, so it is read from the record; it equals
    // the size reserved in EventEvent.
    return size;
}

// Adds the input to the SubMix's buffer and leaves the input itself alone: there is no
// SwapBuffers, so the next plug-in gets the same samples. A gain change is spread over one frame
// as a ramp.
int Send::Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed) {
    auto* self = static_cast<Send*>(plugIn);
    const float gain = self->AttributeFloat(ATTRIBUTE_SETGAIN);
    // After a gap the previous gain is out of date. Taking over the current one starts at the
    // right level: if the gain went from 1 to 0.2 while disconnected, the first new frame is mixed
    // at 0.2 throughout.
    if (upstreamUnprimed || self->mGainReset) {
        self->mPreviousGain = gain;
        self->mGainReset = 0;
    }
    if (!self->mConnection.IsConnected()) {
        // Remembers the gap, so that the first frame after a reconnect doesn't ramp from the gain
        // of the last connected frame.
        self->mGainReset = 1;
        return BUFFERSTATUS_AVAILABLE;
    }
    float* dst[6];
    float* src[6];
    const unsigned numDst = self->mConnection.subMixChannels;
    const unsigned numSrc = unsigned(self->GetInputChannels());
    for (unsigned c = 0; c < numDst && c < 6; ++c) dst[c] = self->mConnection.mixBuffer + c * MIXER_FRAME_SIZE;
    for (unsigned c = 0; c < numSrc && c < 6; ++c) src[c] = mixer->GetInputBuffer()->GetChannel(int(c));
    // Exact comparison is enough: the previous gain is a copy of the attribute, so the two are
    // equal unless it was changed.
    if (self->mPreviousGain == gain)
        FoldDownMix(dst, src, gain, numDst, numSrc, MIXER_FRAME_SIZE, self->GetSystem());
    else
        FoldDownMixRamp(dst, src, gain, self->mPreviousGain, numDst, numSrc, MIXER_FRAME_SIZE, self->GetSystem());
    self->mPreviousGain = gain;
    // The last sample of each channel, as sent, is the level a disconnect has to smooth away.
    for (unsigned c = 0; c < numSrc && c < 6; ++c) self->mLastValues[c] = src[c][MIXER_FRAME_SIZE - 1] * gain;
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins

// Route.
namespace qv::audio::plugins {
namespace {

ParameterDescRunTime sRouteParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 63, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 5, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 6, nullptr, nullptr},
};
// One event with four parameters, in the order of Route::ConnectByPointerParams.
EventDescRunTime sRouteEvents[] = {{4, nullptr}};
PlugInDescRunTime sRouteDesc = {"Route", &Route::Size, &Route::Create, nullptr, &Route::Process, kMapAnySame,
                                sRouteParameters, sRouteEvents, nullptr, nullptr, MakeId('R', 'o', 'u', '0'),
                                PLUGINTYPE_STANDARD, 0, 0, 1, 0, 0, 0};
const ParameterDescToolSide sRouteTools[] = {
    {"pSubMix", "Pointer to SubMix", "SubMix instance; null disconnects.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"sourceChannel", "Source channel", "First input channel routed.", "N/A", 0, 0, 63, nullptr, nullptr},
    {"targetChannel", "Target channel", "First SubMix channel written.", "N/A", 0, 0, 5, nullptr, nullptr},
    {"numChannels", "Number of channels", "Channels routed; target + count must not exceed the SubMix's channels.", "N/A", 0, 0, 6, nullptr, nullptr},
};
const EventDescToolSide sRouteToolEvents[] = {
    {"EVENT_CONNECTBYPOINTER", "ConnectByPointerParams", "Connect by pointer", "Connects a run of channels to a SubMix."},
};
const PlugInDescToolSide sRouteToolSide = {
    "Adds a run of its input channels, unscaled, into a run of a SubMix's channels and passes its input on.",
    sRouteTools, sRouteToolEvents};

// Carries the event's values inside the command, apart from the caller's parameter struct.
struct RoutePayload {
    PlugIn* subMix;
    float sourceChannel;
    float targetChannel;
    float numChannels;
};

}  // namespace

PlugInDescRunTime* Route::GetPlugInDescRunTime() { return &sRouteDesc; }
const PlugInDescToolSide* Route::RegisterToolSide() { return LinkToolSide(&sRouteDesc, &sRouteToolSide); }

bool Route::Create(PlugIn* plugIn, const void*) {
    new (plugIn) Route();
    return true;
}

// No fold is needed here, unlike in Send: mLastValues is already indexed by SubMix channel. Detach
// reads it before the loop clears it.
void Route::DisconnectWithDeclick() {
    mConnection.Detach(mLastValues);
    for (float& v : mLastValues) v = 0.0f;
}

void Route::ReleaseEvent() {
    PlugIn::ReleaseEvent();
    if (mConnection.IsConnected()) DisconnectWithDeclick();
}

void Route::EventEvent(int event, void* params) {
    if (event != EVENT_CONNECTBYPOINTER) return;
    const auto* p = static_cast<ConnectByPointerParams*>(params);
    PostCommand(this, &ConnectCommand, RoutePayload{p->pSubMix, p->sourceChannel, p->targetChannel, p->numChannels});
}

// Replaces the connection: the old one goes first, then the run is checked against both ends. A
// null SubMix or a refused run therefore leaves the Route disconnected.
uint32_t Route::ConnectCommand(CommandRecord* record) {
    auto* c = CommandOf<RoutePayload>(record);
    auto* self = static_cast<Route*>(c->plugIn);
    if (self->mConnection.IsConnected()) self->DisconnectWithDeclick();
    const RoutePayload& p = c->payload;
    if (p.subMix == nullptr) return CommandSize<RoutePayload>();
    System* system = self->GetSystem();
    const int outputs = self->GetOutputChannels();
    // The run must fit on both sides. From a 6-channel Route, source 4 with 2 channels passes (4 +
    // 2 = 6), while source 4 with 3 channels fails (7 > 6).
    const bool sourceOk = p.sourceChannel < float(outputs);
    const bool targetOk = p.targetChannel + p.numChannels <= float(p.subMix->GetOutputChannels());
    const bool countOk = p.sourceChannel + p.numChannels <= float(outputs);
    QVA_CHECK(system, sourceOk, "pConnectByPointerCommand->sourceChannel < pThis->GetOutputChannels()",
              "qv::audio::core::Route::Event(EVENT_CONNECTBYPOINTER) - sourceChannel out of range.\n");
    QVA_CHECK(system, targetOk, "targetChannel + numChannels <= subMixChannels",
              "qv::audio::core::Route::Event(EVENT_CONNECTBYPOINTER) - NumChannels in SubMix should be equal or greater than targetChannel + numChannels.\n");
    QVA_CHECK(system, countOk, "sourceChannel + numChannels <= outputChannels",
              "qv::audio::core::Route::Event(EVENT_CONNECTBYPOINTER) - NumChannels in the source should be equal or greater than sourceChannel + numChannels.\n");
    // A run that does not fit would read or write outside the channels: refused.
    if (!sourceOk || !targetOk || !countOk) return CommandSize<RoutePayload>();
    self->mConnection.Attach(static_cast<SubMix*>(p.subMix));
    // The narrowing to 8 bits comes after the range checks, which were made on the float values.
    self->mSourceChannel = uint8_t(p.sourceChannel);
    self->mTargetChannel = uint8_t(p.targetChannel);
    self->mNumChannels = uint8_t(p.numChannels);
    return CommandSize<RoutePayload>();
}

// Mixes each channel of the run at a gain of 1. With source 2, target 0 and 2 channels, inputs 2
// and 3 go to SubMix channels 0 and 1.
int Route::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<Route*>(plugIn);
    if (!self->mConnection.IsConnected()) return BUFFERSTATUS_AVAILABLE;
    for (int i = 0; i < self->mNumChannels; ++i) {
        const float* in = mixer->GetInputBuffer()->GetChannel(self->mSourceChannel + i);
        const int target = self->mTargetChannel + i;
        MixWithGain(self->mConnection.mixBuffer + target * MIXER_FRAME_SIZE, in, 1.0f, MIXER_FRAME_SIZE, self->GetSystem());
        // Stored under the target channel, because a disconnect passes the array on in the
        // SubMix's channel order. Channels outside the run stay 0.
        self->mLastValues[target] = in[MIXER_FRAME_SIZE - 1];
    }
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins

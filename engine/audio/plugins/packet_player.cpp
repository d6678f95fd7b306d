// PacketPlayer.
#include "engine/audio/plugins/packet_player.h"

#include <cstring>
#include <new>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {
namespace {

// Indexed by PlayParams::sampleFormat, so the order must follow the Format enum:
// FORMAT_16BIT_INT_LE is 0 and picks the first entry. A format with another sample size also needs
// a change in SubmitPackets, which counts two bytes per sample.
const CodecEntry sDecoderGuidLut[] = {{MakeId('P', '6', 'L', '0'), "Pcm16Little"}};
constexpr int kCodecs = int(sizeof sDecoderGuidLut / sizeof sDecoderGuidLut[0]);

// One attribute comes first, then the parameters of each event in event order: three for play,
// none for stop, one for submit, two for the done query. sTools describes the same seven entries
// by position, so the two tables must change together.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT64, 0, 1e300, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 192000, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, 8, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
};
// Parameter counts in EventNumber order. 3 + 0 + 1 + 2 = 6, which with the single attribute
// accounts for the seven entries of sParameters.
EventDescRunTime sEvents[] = {{3, nullptr}, {0, nullptr}, {1, nullptr}, {2, nullptr}};
// A source takes no input channels and may feed any number of outputs.
const uint8_t sMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_END};
PlugInDescRunTime sDesc = {"PacketPlayer", &PacketPlayer::Size, &PacketPlayer::Create, &PacketPlayer::PreProcess,
                           &PacketPlayer::Process, sMap, sParameters, sEvents, nullptr, nullptr,
                           MakeId('P', 'P', 'l', '0'), PLUGINTYPE_INPUT_SOURCE, 0, 1, 4, 0, 1, 0};
const EnumMemberDescToolSide sFormatMembers[] = {{"FORMAT_16BIT_INT_LE", "16-bit, little-endian", "Signed 16-bit samples, little-endian, interleaved.", 0}};
const EnumDescToolSide sFormatEnum = {"audioInfo::Format", "Sample format of the packets.", 1, sFormatMembers};
const EnumMemberDescToolSide sBooleanMembers[] = {{"BOOLEAN_FALSE", "False", "No.", 0}, {"BOOLEAN_TRUE", "True", "Yes.", 1}};
const EnumDescToolSide sBooleanEnum = {"Boolean", "A yes or no answer.", 2, sBooleanMembers};
const ParameterDescToolSide sTools[] = {
    {"ATTRIBUTE_GETTIMEPLAYED", "Time played", "Samples played since the play, over the sample rate.", "seconds", 0, 0, 0, nullptr, nullptr},
    {"sampleFormat", "Sample format", "Format of the packets' samples.", "N/A", 0, 0, 0, &sFormatEnum, nullptr},
    {"sampleRate", "Sample rate", "Samples per second of the packets.", "samples/sec", 48000, 0, 192000, nullptr, nullptr},
    {"numChannels", "Channels", "Interleaved channels of the packets.", "N/A", 2, 0, 8, nullptr, nullptr},
    {"packet", "Packet", "The packet to queue.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"packet", "Packet", "The packet asked about.", "N/A", 0, 0, 0, nullptr, nullptr},
    {"isPacketDone", "Is packet done", "True once the packet's memory may be reused.", "N/A", 0, 0, 1, &sBooleanEnum, nullptr},
};
const EventDescToolSide sToolEvents[] = {
    {"EVENT_PLAY", "PlayParams", "Play", "Fixes the packet format and starts playing the packets submitted."},
    {"EVENT_STOP", nullptr, "Stop", "Stops; every queued packet is done."},
    {"EVENT_SUBMIT", "SubmitParams", "Submit", "Queues a packet behind those submitted before."},
    {"EVENT_ISPACKETDONE", "IsPacketDoneParams", "Is packet done", "Whether the player is done with a packet."},
};
const PlugInDescToolSide sToolSide = {"Plays raw samples handed over in packets, in order and without gaps.", sTools,
                                      sToolEvents};

// Text shown by the queue checks. The condition they test is that head and tail are both null or
// both set; one without the other means a broken list.
constexpr const char* kQueueCheck = "(pQueueHead != 0 && pQueueTail != 0) || (pQueueHead == 0 && pQueueTail == 0)";

}  // namespace

// Appends at the tail in constant time. The packet's single link is overwritten here, so a packet
// must not be in a queue already when it is added; a second insertion would cut or loop the list.
void PacketPlayer::PacketQueue::Enqueue(Packet* packet, System* system) {
    QVA_CHECK(system, (mpHead != nullptr) == (mpTail != nullptr), kQueueCheck, "PacketQueue: enqueue - bad state on entry");
    packet->pNext = nullptr;
    if (mpTail != nullptr) {
        mpTail->pNext = packet;
    } else {
        mpHead = packet;
    }
    mpTail = packet;
}

// Takes the oldest packet, or returns null when the queue is empty, which StopCommand uses to end
// its drain loop.
PacketPlayer::Packet* PacketPlayer::PacketQueue::Dequeue(System* system) {
    QVA_CHECK(system, (mpHead != nullptr) == (mpTail != nullptr), kQueueCheck, "PacketQueue: dequeue - bad state on entry");
    Packet* packet = mpHead;
    if (packet == nullptr) return nullptr;
    mpHead = packet->pNext;
    // When the last packet leaves, the tail must go too; otherwise the next Enqueue would link
    // onto a packet that the queue no longer owns, and the head would stay null.
    if (mpHead == nullptr) mpTail = nullptr;
    packet->pNext = nullptr;
    QVA_CHECK(system, (mpHead != nullptr) == (mpTail != nullptr), kQueueCheck, "PacketQueue: dequeue - bad state on exit");
    return packet;
}

// Compares addresses and does not read through the packet asked about. The walk is linear in the
// queue's length.
bool PacketPlayer::PacketQueue::Contains(const Packet* packet) const {
    for (const Packet* p = mpHead; p != nullptr; p = p->pNext)
        if (p == packet) return true;
    return false;
}

PlugInDescRunTime* PacketPlayer::GetPlugInDescRunTime() { return &sDesc; }
const PlugInDescToolSide* PacketPlayer::RegisterToolSide() { return LinkToolSide(&sDesc, &sToolSide); }

// The object is rounded up to 8 bytes and followed by one float per output channel for the
// declicker. Three channels need 12 bytes there, rounded to 16.
int PacketPlayer::Size(const PlugInConfig* config) {
    return int(AlignUp(AlignUp(sizeof(PacketPlayer), 8) + sizeof(float) * config->numOutputChannels, 8));
}

// Builds the object in the block whose size Size reported, then takes the request block and the
// timer. Returning false reports failure, and each failure path leaves neither of the two behind.
bool PacketPlayer::Create(PlugIn* plugIn, const void*) {
    auto* self = new (plugIn) PacketPlayer();
    System* system = self->GetSystem();
    // Has to use the same rounding as Size, or the channel offsets would run past the end of the
    // block.
    self->mDcOffsetOffset = uint16_t(AlignUp(sizeof(PacketPlayer), 8));
    self->mDeclick.offsets = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(self) + self->mDcOffsetOffset);
    std::memset(self->mDeclick.offsets, 0, sizeof(float) * size_t(self->GetOutputChannels()));
    self->mpRequest = static_cast<RequestBlock*>(system->Alloc(int(sizeof(RequestBlock)), "PacketPlayer RequestExternal array", 16));
    if (self->mpRequest == nullptr) return false;
    *self->mpRequest = RequestBlock{};
    self->mPlay.state = REQUESTSTATE_FREE;
    self->SetAttributeDoubleNow(ATTRIBUTE_GETTIMEPLAYED, 0.0);
    // Taken now because Process later changes the output channel count to that of the packets.
    // This copy stays the upper limit that SetUp checks against.
    self->mMaxChannels = uint8_t(self->GetOutputChannels());
    self->mPreviousSampleRate = system->GetSampleRate();
    if (system->AddTimer(&self->mTimer, &Timer, self, "PacketPlayer", TIMERSTAGE_AFTERCOMMANDS, 0) != 0) {
        // Without a timer no packet would ever reach a decoder, so creation fails, and the request
        // block is given back and its pointer cleared.
        system->Free(self->mpRequest);
        self->mpRequest = nullptr;
        return false;
    }
    self->mTimerRegistered = 1;
    return true;
}

// The timer goes first because its callback uses the decoder and the request block released below.
// Clearing the flag and both pointers makes a repeated call do nothing.
void PacketPlayer::ReleaseEvent() {
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
    if (mPlay.pDecoder != nullptr) mPlay.pDecoder->Release();
    mPlay.pDecoder = nullptr;
    if (mpRequest != nullptr) GetSystem()->Free(mpRequest);
    mpRequest = nullptr;
}

// Play, stop and submit are only posted here and take effect when their command functions run. The
// done query is answered at once from the queue and the slots, which is one reason the caller must
// hold the system lock.
void PacketPlayer::EventEvent(int event, void* params) {
    QVA_REQUIRE_LOCK(GetSystem(), "qv::audio::core::PacketPlayer::EventEvent");
    switch (event) {
    case EVENT_PLAY:
        if (params != nullptr) PostCommand(this, &PlayCommand, *static_cast<PlayParams*>(params));
        break;
    case EVENT_STOP:
        PostCommand(this, &StopCommand, NoPayload{});
        break;
    case EVENT_SUBMIT: {
        Packet* packet = params != nullptr ? static_cast<SubmitParams*>(params)->packet : nullptr;
        QVA_CHECK(GetSystem(), packet != nullptr, "packet", "qv::audio::core::PacketPlayer::Event(EVENT_SUBMIT) - packet was NULL.");
        if (packet != nullptr) PostCommand(this, &SubmitCommand, packet);
        break;
    }
    case EVENT_ISPACKETDONE: {
        auto* p = static_cast<IsPacketDoneParams*>(params);
        if (p == nullptr) break;
        // A packet is busy while it waits in the queue or sits in a submitted slot. A consumed
        // slot may still name the packet, but it does not count, since Process has by then pulled
        // the last sample.
        bool done = !mQueue.Contains(p->packet);
        for (const Slot& slot : mSlots)
            if (slot.packet == p->packet && slot.state == DECODESLOT_SUBMITTED) done = false;
        p->isPacketDone = done ? 1.0f : 0.0f;
        break;
    }
    default:
        QVA_CHECK(GetSystem(), false, "0", "PacketPlayer: Unhandled Event!");
        break;
    }
}

// Accepts a play from the free or the stopped state. A request made while another is queued or
// playing is dropped and leaves that one untouched. Both paths return the record's size.
uint32_t PacketPlayer::PlayCommand(CommandRecord* record) {
    auto* command = CommandOf<PlayParams>(record);
    auto* self = static_cast<PacketPlayer*>(command->plugIn);
    const bool free = self->mPlay.state != REQUESTSTATE_QUEUED && self->mPlay.state != REQUESTSTATE_PLAYING;
    QVA_CHECK(self->GetSystem(), free, "pThis->mPlayRequestInfo.state == REQUESTSTATE_FREE",
              "PacketPlayer: got EVENT_PLAY when play already in progress");
    if (!free) return CommandSize<PlayParams>();
    // Overwriting the whole request, decoder pointer included, leaks nothing: in the two states
    // admitted above the pointer is null, either from creation or because StopCommand released the
    // decoder.
    self->mPlay = PlayRequest{};
    // Event parameters arrive as floats and are cut to integers here, so 2.0 channels becomes 2.
    // The ranges are checked later, in SetUp.
    self->mPlay.codec = uint8_t(int(command->payload.sampleFormat));
    self->mPlay.sampleRate = command->payload.sampleRate;
    self->mPlay.numChannels = uint8_t(int(command->payload.numChannels));
    // Only marks the request. The timer sees this state, builds the decoder and moves on to
    // playing, and Process decodes nothing before that.
    self->mPlay.state = REQUESTSTATE_QUEUED;
    self->mpRequest->samplesSubmitted = 0;
    self->mpRequest->codec = self->mPlay.codec;
    self->mSamplesPlayed = 0;
    return CommandSize<PlayParams>();
}

// Returns the player to a state from which PlayCommand accepts a new request, and lets go of each
// packet it held, so they all read as done afterwards.
uint32_t PacketPlayer::StopCommand(CommandRecord* record) {
    auto* self = static_cast<PacketPlayer*>(CommandOf<NoPayload>(record)->plugIn);
    // The release must come before the reset below, which wipes the only owning pointer.
    if (self->mPlay.pDecoder != nullptr) self->mPlay.pDecoder->Release();
    self->mPlay = PlayRequest{};
    self->mPlay.state = REQUESTSTATE_STOPPED;
    // Merely a second pointer to the decoder just released, so it must not outlive it.
    self->mpCurrentDecoder = nullptr;
    while (self->mQueue.Dequeue(self->GetSystem()) != nullptr) {
    }
    for (Slot& slot : self->mSlots) slot.Clear();
    // Fill and read positions restart together. If they differed, Process would look for the next
    // packet in a slot other than the one SubmitPackets fills first.
    self->mNextSlotToFill = self->mSlotConsumed = 0;
    // Arms the declicker, which Process runs ahead of any decoding, so that the cut does not end
    // in a step.
    self->mDeclick.remaining = kDeclickSamples;
    return CommandSize<NoPayload>();
}

// Works in any play state. Packets submitted before the play simply wait in the queue, because
// PlayCommand does not empty it, and the first set-up picks them up.
uint32_t PacketPlayer::SubmitCommand(CommandRecord* record) {
    auto* command = CommandOf<Packet*>(record);
    static_cast<PacketPlayer*>(command->plugIn)->mQueue.Enqueue(command->payload, command->plugIn->GetSystem());
    return CommandSize<Packet*>();
}

// Turns a queued request into a running decoder and hands it the first packets. Returns true only
// if a decoder exists, which is the timer's condition for entering the playing state. The lock
// spans the registry lookup and the creation.
bool PacketPlayer::SetUp() {
    System* system = GetSystem();
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    QVA_CHECK(system, mPlay.codec < kCodecs, "codec < numCodecs",
              "qv::audio::core::PacketPlayer::Event(EVENT_PLAY) - Unknown audio codec encountered in sample, you most "
              "likely need a newer VIRorarEvev library.");
    // The range is tested again, apart from the check above, so that an unknown codec gives a null
    // handle instead of an index past the table.
    DecoderDesc* handle = mPlay.codec < kCodecs
                              ? FindPlayerDecoder(system, sDecoderGuidLut[mPlay.codec], "qv::audio::core::PacketPlayer::Event(EVENT_PLAY) - ")
                              : nullptr;
    // Zero channels are refused as well as too many. The limit is the channel count at creation,
    // which also sized the declicker's offsets.
    const bool channelsOk = mPlay.numChannels > 0 && mPlay.numChannels <= mMaxChannels;
    QVA_CHECK(system, channelsOk, "numChannels <= mMaxChannels",
              "qv::audio::core::PacketPlayer::Event(EVENT_PLAY) - Play request has too many channels!");
    if (handle != nullptr && channelsOk) mPlay.pDecoder = registry->DecoderFactory(handle, mPlay.numChannels, kDecodeSlots, system);
    if (handle != nullptr && channelsOk)
        QVA_CHECK(system, mPlay.pDecoder != nullptr, "mPlayRequestInfo.pDecoder", "PacketPlayer: decoder creation failed");
    // The first batch follows no earlier sound, so it is submitted as not continuous; later
    // batches from the timer pass true.
    if (mPlay.pDecoder != nullptr) SubmitPackets(false);
    system->Unlock();
    return mPlay.pDecoder != nullptr;
}

// Moves packets from the queue into the slot ring until the queue is empty or the next slot is
// still in use. Needs a decoder, which SetUp guarantees before either call. Testing the slot's
// state keeps a wrapped index from overwriting a packet not yet finished.
void PacketPlayer::SubmitPackets(bool continuous) {
    while (!mQueue.IsEmpty() && mSlots[mNextSlotToFill].state == DECODESLOT_FREE) {
        Slot& slot = mSlots[mNextSlotToFill];
        mpRequest->lastSlot = mNextSlotToFill;
        mNextSlotToFill = uint8_t((mNextSlotToFill + 1) % kDecodeSlots);
        Packet* packet = mQueue.Dequeue(GetSystem());
        slot.packet = packet;
        slot.state = DECODESLOT_SUBMITTED;
        slot.played = 0;
        // A negative count is taken as an empty packet, which Process then retires without
        // decoding.
        const int samples = packet->numSamples > 0 ? packet->numSamples : 0;
        // The last argument is the size in bytes: 480 samples of stereo at two bytes each make
        // 1920. The returned index is kept so that the timer can ask the decoder about this
        // request later.
        slot.ringIndex = mPlay.pDecoder->QueueRequest(packet->pData, samples, continuous, 0, nullptr, 0,
                                                      uint32_t(samples) * mPlay.numChannels * 2u);
        mpRequest->samplesSubmitted += samples;
    }
}

// Each tick recycles finished slots first, then publishes the time, then feeds the decoder.
// Recycling has to precede feeding, since SubmitPackets fills only free slots.
void PacketPlayer::Timer(void* userData, float) {
    auto* self = static_cast<PacketPlayer*>(userData);
    // While the voice is expelled nothing is recycled, timed or fed, so the player's slots and
    // queue keep their state.
    if (self->GetVoice() != nullptr && self->GetVoice()->IsExpelled()) return;
    for (Slot& slot : self->mSlots) {
        if (slot.state != DECODESLOT_CONSUMED) continue;
        // Process being done with a slot is not enough: the slot is held until the decoder's own
        // request reads zero samples, or until there is no decoder left to ask.
        if (self->mPlay.pDecoder == nullptr || self->mPlay.pDecoder->GetRequest(slot.ringIndex)->numSamples == 0)
            slot.Clear();
    }
    if (!self->IsPlaying()) {
        self->SetAttributeDoubleNow(ATTRIBUTE_GETTIMEPLAYED, 0.0);
        return;
    }
    // 96000 samples at 48000 per second give 2.0 seconds. With a rate of zero the division is
    // skipped and the attribute keeps its last value.
    if (self->mPlay.sampleRate > 0.0f)
        self->SetAttributeDoubleNow(ATTRIBUTE_GETTIMEPLAYED, double(self->mSamplesPlayed) / self->mPlay.sampleRate);
    // The ring is full when the next slot to fill is still occupied, so there is nothing to feed
    // on this tick.
    if (self->mSlots[self->mNextSlotToFill].state != DECODESLOT_FREE) return;
    if (self->mPlay.state == REQUESTSTATE_QUEUED) {
        if (!self->SetUp()) return;
        self->mPlay.state = REQUESTSTATE_PLAYING;
        return;
    }
    self->SubmitPackets(true);
}

// Process is not told how many samples are wanted, so the number is left for it here. It is held
// in sixteen bits.
int PacketPlayer::PreProcess(PlugIn* plugIn, Mixer*, bool, int samplesWanted) {
    static_cast<PacketPlayer*>(plugIn)->mSamplesRequested = uint16_t(samplesWanted);
    return 0;
}

// Delivers samples from at most one packet per call, in the packet's own rate and channel count.
// The declicker gets the first turn, then a change of format is announced, and only then is sound
// decoded.
int PacketPlayer::Process(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* self = static_cast<PacketPlayer*>(plugIn);
    System* system = self->GetSystem();
    const int requested = self->mSamplesRequested;
    if (self->mDeclick.Run(self, mixer, requested, self->mPreviousSampleRate)) return BUFFERSTATUS_AVAILABLE;

    int decoded = 0;
    if (self->mPlay.state == REQUESTSTATE_PLAYING && self->mPlay.pDecoder != nullptr) {
        // A new format is announced with an empty buffer before any of its samples. Going from
        // 48000 Hz stereo to 44100 Hz mono, this call yields zero samples marked 44100 and mono,
        // and the next call finds both values equal and decodes.
        if (self->mPlay.sampleRate != self->mPreviousSampleRate || self->mPlay.numChannels != self->GetOutputChannels()) {
            mixer->SetSrcNumSamples(0);
            mixer->SetSrcNumChannels(self->mPlay.numChannels);
            mixer->SetSrcSampleRate(self->mPlay.sampleRate);
            self->mPreviousSampleRate = self->mPlay.sampleRate;
            self->SetOutputChannels(self->mPlay.numChannels);
            return BUFFERSTATUS_AVAILABLE;
        }
        // Steps over free slots to the oldest occupied one. Stopping at the fill position ends the
        // loop when the whole ring is free.
        while (self->mSlots[self->mSlotConsumed].state == DECODESLOT_FREE && self->mSlotConsumed != self->mNextSlotToFill)
            self->mSlotConsumed = uint8_t((self->mSlotConsumed + 1) % kDecodeSlots);
        Slot* slot = &self->mSlots[self->mSlotConsumed];
        if (slot->state == DECODESLOT_SUBMITTED) {
            self->mpCurrentDecoder = self->mPlay.pDecoder;
            int available = slot->packet->numSamples - slot->played;
            // A call does not cross a packet's end. With 480 samples in the packet, 256 played and
            // 256 wanted, it decodes the remaining 224 and leaves the rest for a later call.
            const int n = requested < available ? requested : available;
            if (n > 0) {
                decoded = self->mpCurrentDecoder->Process(mixer->GetOutputBuffer(), n);
                mixer->SwapBuffers();
            }
            mixer->SetSrcNumSamples(decoded);
            mixer->SetSrcNumChannels(self->mPlay.numChannels);
            mixer->SetSrcSampleRate(self->mPlay.sampleRate);
            self->mSamplesPlayed += decoded;
            slot->played += decoded;
            available -= decoded;
            // A loop and not a single test, because empty packets may follow the one just
            // finished. With packets of 480, 0 and 480 samples, finishing the first also retires
            // the second, and the loop ends at the third.
            while (available <= 0 && slot->state == DECODESLOT_SUBMITTED) {
                // From this store on the game may be told that the packet is done and reuse its
                // memory, so the packet is not read again below.
                slot->state = DECODESLOT_CONSUMED;
                self->mSlotConsumed = uint8_t((self->mSlotConsumed + 1) % kDecodeSlots);
                slot = &self->mSlots[self->mSlotConsumed];
                if (slot->state == DECODESLOT_SUBMITTED) available = slot->packet->numSamples - slot->played;
            }
        }
    }
    mixer->SetSrcNumChannels(self->GetOutputChannels());
    mixer->SetSrcSampleRate(self->mPreviousSampleRate);
    // Running dry is reported as unavailable only if samples were wanted. Rate and channel count
    // are already set above, so the empty buffer still carries a valid format.
    if (decoded == 0) {
        mixer->SetSrcNumSamples(0);
        if (requested > 0) return BUFFERSTATUS_UNAVAILABLE;
        return BUFFERSTATUS_AVAILABLE;
    }
    self->mDeclick.Gather(self, mixer, decoded, self->mMaxChannels);
    QVA_CHECK(system, mixer->GetSrcSampleRate() >= 0.0f, "mixer->GetSrcSampleRate() >= 0", "We have left a negative sample rate in the mixer!");
    QVA_CHECK(system, mixer->GetSrcNumChannels() == self->GetOutputChannels(), "mixer->GetSrcNumChannels() == GetOutputChannels()",
              "We have left the wrong number of channels in the mixer");
    return BUFFERSTATUS_AVAILABLE;
}

}  // namespace qv::audio::plugins

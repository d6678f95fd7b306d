// SndPlayer1: events, the play command, the feeding timer and the process
// function.
#include "engine/audio/plugins/snd_player.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/mixer.h"
#include "engine/audio/core/seek_table.h"
#include "engine/audio/core/system.h"
#include "engine/audio/core/voice.h"
#include "engine/audio/plugins/plugin_common.h"

namespace qv::audio::plugins {

using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

namespace {

// Takes play, stop and query events from the caller and turns them into requests that sit in a
// ring of slots. EventEvent runs under the system lock, gives out the handle and posts a command;
// the command function later does the real work, with Play reading the asset header, working out
// the seek and opening a stream if the asset needs one. Failures after the slot is filled, stops
// and lost streams all end in FreeRequest, the one place that gives a slot's resources back.
// Queries are answered from the published attributes and the two handles that Play records, so
// Publish and AdvanceHead must keep these in step.
constexpr const char* kPlayPrefix = "qv::audio::core::SndPlayer1::Event(EVENT_PLAY/EVENT_PLAY1) - ";
constexpr const char* kSeekPrefix = "qv::audio::core::SndPlayer1::Event(EVENT_PLAY1) - ";
constexpr const char* kWarnPrefix = "[qv::audio::core::SndPlayer1::Event(EVENT_PLAY/EVENT_PLAY1)] ";
constexpr double kMaxTime = 2251799813685248.0;  // 2^51
constexpr double kSndMaxHandle = SndPlayer1::kMaxHandle;

// A seek table carries no length of its own: like the asset it belongs to,
// it is the caller's memory, and its entries end the walk.
constexpr size_t kSeekTableBound = size_t(1) << 30;

// Joins prefix and text into one message. snprintf cuts it at 383 characters plus the terminator,
// so an overlong text is shortened and never overruns the buffer.
void Report(System* system, const char* expression, const char* prefix, const char* text) {
    char info[384];
    std::snprintf(info, sizeof info, "%s%s", prefix, text);
    ReportFailure(system, expression, info, __FILE__, __LINE__);
}

// Constructor parameter, three attributes, then the events' parameters.
ParameterDescRunTime sParameters[] = {
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 1, 20, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, kSndMaxHandle, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    // EVENT_PLAY
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_UINT32, 0, 4294967295.0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, kSndMaxHandle, nullptr, nullptr},
    // EVENT_ISREQUESTDONE
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, kSndMaxHandle, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
    // EVENT_GETREQUESTBUFFERED
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, kSndMaxHandle, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, 4294967295.0, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
    // EVENT_MODIFYSTARTTIME
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT32, 0, kSndMaxHandle, nullptr, nullptr},
    // EVENT_PLAY1
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_FLOAT64, 0, kMaxTime, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTERTOSTRING, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_POINTER, 0, 0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_UINT32, 0, 4294967295.0, nullptr, nullptr},
    {PARAMETERDIRECTION_INPUT, PARAMETERTYPE_ENUM, 0, 1, nullptr, nullptr},
    {PARAMETERDIRECTION_OUTPUT, PARAMETERTYPE_FLOAT32, 0, kSndMaxHandle, nullptr, nullptr},
};
// Parameter counts, in the order of EventNumber. They divide up sParameters after its first four
// entries: 7 + 0 + 2 + 3 + 2 + 9 = 23, which makes 27 entries in all. Adding a parameter to an
// event means changing its count here, its block in sParameters and its params struct together.
EventDescRunTime sEvents[] = {{7, nullptr}, {0, nullptr}, {2, nullptr}, {3, nullptr}, {2, nullptr}, {9, nullptr}};
const uint8_t sMap[] = {0, CHANNELMAP_ANY, CHANNELMAP_END};
// The run 1, 3, 6 near the end matches one constructor parameter, three attributes and six events,
// so it has to change along with sParameters and sEvents.
PlugInDescRunTime sDesc = {"SndPlayer1", &SndPlayer1::Size, &SndPlayer1::Create, &SndPlayer1::PreProcess,
                           &SndPlayer1::Process, sMap, sParameters, sEvents, nullptr, nullptr,
                           MakeId('S', 'n', 'P', '1'), PLUGINTYPE_INPUT_SOURCE, 1, 3, 6, 0, 1, 0};

}  // namespace

// Variable-length command payload. The path must stay the last member, because EventEvent reserves
// extra bytes behind the struct and copies the string past the end of the one-element array. That
// is also why the payload carries its own commandSize.
struct SndPlayer1::PlayCommandPayload {
    double startTime;
    double streamFileOffset;
    double seekTime;
    uint32_t streamPoolGuid;
    const void* pRamData;
    const void* pSeekTable;
    uint16_t commandSize;
    uint8_t expelMode;
    float handle;
    char path[1];  // the stream path copy, zero-terminated
};

PlugInDescRunTime* SndPlayer1::GetPlugInDescRunTime() { return &sDesc; }

// Measures the single memory block that Create lays out: the object, one declick float per output
// channel, then the RequestInternal array. Both must round in the same way. With three channels
// the floats take 12 bytes and are padded to 16, which keeps the requests, holding a double and a
// pointer, on an 8-byte boundary.
int SndPlayer1::Size(const PlugInConfig* config) {
    const auto* params = static_cast<const ConstructorParams*>(config->pConstructorParams);
    const int requests = params != nullptr ? int(params->maxRequests) : 1;
    uintptr_t size = AlignUp(sizeof(SndPlayer1), 8);
    size = AlignUp(size + sizeof(float) * config->numOutputChannels, 8);
    size = AlignUp(size + sizeof(RequestInternal) * size_t(requests < 1 ? 1 : requests), 8);
    return int(size);
}

// Builds the player in the memory sized by Size, then allocates a second block for the handle
// counter and the RequestExternal array. Returns false if that block or the timer can't be had.
bool SndPlayer1::Create(PlugIn* plugIn, const void* params) {
    auto* self = new (plugIn) SndPlayer1();
    System* system = self->GetSystem();
    const auto* p = static_cast<const ConstructorParams*>(params);
    int requests = p != nullptr ? int(p->maxRequests) : 1;
    // Clamps to 1..kMaxRequests: 0 becomes 1 and 50 becomes 20. Size has no upper clamp, so for 50
    // it reserves more than is used here, never less.
    requests = requests < 1 ? 1 : requests > kMaxRequests ? kMaxRequests : requests;
    self->mMaxRequests = uint8_t(requests);
    auto* base = reinterpret_cast<uint8_t*>(self);
    uintptr_t offset = AlignUp(sizeof(SndPlayer1), 8);
    self->mDeclick.offsets = reinterpret_cast<float*>(base + offset);
    std::memset(self->mDeclick.offsets, 0, sizeof(float) * size_t(self->GetOutputChannels()));
    offset = AlignUp(offset + sizeof(float) * size_t(self->GetOutputChannels()), 8);
    self->mpRequests = reinterpret_cast<RequestInternal*>(base + offset);
    for (int i = 0; i < requests; ++i) self->mpRequests[i] = RequestInternal{};

    // The counter is a single float but takes 16 bytes, so that the RequestExternal array after it
    // starts on a 16-byte boundary of the block.
    const size_t external = AlignUp(sizeof(float), 16) + sizeof(RequestExternal) * size_t(requests);
    auto* block = static_cast<uint8_t*>(system->Alloc(int(external), "SndPlayer1 RequestHandle and RequestExternal array", 16));
    if (block == nullptr) return false;
    std::memset(block, 0, external);
    self->mpHandleCounter = reinterpret_cast<float*>(block);
    self->mpExternal = reinterpret_cast<RequestExternal*>(block + AlignUp(sizeof(float), 16));
    self->mMaxChannels = uint8_t(self->GetOutputChannels());
    self->mPreviousSampleRate = system->GetSampleRate();
    // Registered last, because the callback gets this object and needs the request arrays in
    // place. If it fails, the block is freed and mpHandleCounter cleared, so ReleaseEvent will not
    // free it a second time.
    if (system->AddTimer(&self->mTimer, &Timer, self, "SndPlayer", TIMERSTAGE_AFTERCOMMANDS, 0) != 0) {
        system->Free(block);
        self->mpHandleCounter = nullptr;
        return false;
    }
    self->mTimerRegistered = 1;
    return true;
}

// Undoes Create. Requests go first, since FreeRequest still needs mpExternal. The pointers and the
// timer flag are cleared on the way, so a repeated call finds nothing left to release. mpRequests
// is not freed, as it lies inside the instance's own memory.
void SndPlayer1::ReleaseEvent() {
    FreeAllRequests();
    mNextRequestToFill = mNextRequestToFree = mHeadRequest = 0;
    if (mTimerRegistered) GetSystem()->RemoveTimer(&mTimer);
    mTimerRegistered = 0;
    if (mpHandleCounter != nullptr) GetSystem()->Free(mpHandleCounter);
    mpHandleCounter = nullptr;
    mpExternal = nullptr;
}

SndPlayer1::RequestInternal* SndPlayer1::GetRequestInternal(int index) {
    QVA_CHECK(GetSystem(), index < mMaxRequests, "index < mMaxRequests", "GetRequestInternal - Index out of range!");
    QVA_CHECK(GetSystem(), mpRequests != nullptr, "mRequestInternalOffset", "GetRequestInternal - mRequestInternalOffset is not set!");
    return &mpRequests[index];
}

// ---- events ---------------------------------------------------------------

void SndPlayer1::EventEvent(int event, void* params) {
    System* system = GetSystem();
    QVA_REQUIRE_LOCK(system, "qv::audio::core::SndPlayer1::EventEvent");
    switch (event) {
    case EVENT_PLAY:
    case EVENT_PLAY1: {
        // Both play events are brought into the PlayParams1 form; the older one gets a seek time
        // of 0 and no seek table, so everything below handles a single layout.
        if (params == nullptr) return;
        PlayParams1 play{};
        if (event == EVENT_PLAY) {
            const auto* p = static_cast<PlayParams*>(params);
            play = PlayParams1{p->startTime, p->streamFileOffset, 0.0, p->pStreamFilePath, p->pRamData, nullptr,
                               p->streamPoolGuid, p->expelMode, 0.0f};
        } else {
            play = *static_cast<PlayParams1*>(params);
        }
        // Handles are whole numbers kept in a float. After 4194304 the count starts again at 1, so
        // 0 is never given out; every value in that range is exactly representable in a float.
        float handle = *mpHandleCounter + 1.0f;
        if (handle > float(kMaxHandle)) handle = 1.0f;
        *mpHandleCounter = handle;
        // The handle goes back to the caller before any check, so even a request that is refused
        // below has one that can be asked about.
        if (event == EVENT_PLAY) {
            static_cast<PlayParams*>(params)->requestHandle = handle;
        } else {
            static_cast<PlayParams1*>(params)->requestHandle = handle;
        }
        // These four reports don't stop the call by themselves. Only missing RAM data ends it; a
        // negative seek time is clamped to 0 and a misaligned seek table is dropped when the
        // payload is filled.
        if (play.pRamData == nullptr) Report(system, "pRamData", kPlayPrefix, "pRamData was NULL.");
        if (play.seekTime < 0.0) Report(system, "seekTime >= 0", kSeekPrefix, "seek time was negative.");
        if (play.seekTime != 0.0 && play.pSeekTable == nullptr)
            Report(system, "pSeekTable", kSeekPrefix, "seek time specified with no seek table.");
        if ((reinterpret_cast<uintptr_t>(play.pSeekTable) & 3) != 0)
            Report(system, "!(pSeekTable & 3)", kSeekPrefix, "seek table memory must be minimally 4 byte aligned.");
        if (play.pRamData == nullptr) return;
        // A null path counts as an empty string and takes one byte for its terminator, so the
        // payload always holds a terminated path that Play can test with path[0].
        const size_t pathBytes = play.pStreamFilePath != nullptr ? std::strlen(play.pStreamFilePath) + 1 : 1;
        const uint32_t size = uint32_t(AlignUp(sizeof(PlugInCommand<PlayCommandPayload>) + pathBytes, 8));
        // commandSize is 16 bits wide, so a command too long for it is not posted at all.
        if (size > 0xFFFF) return;
        auto* slot = static_cast<PlugInCommand<PlayCommandPayload>*>(system->GetCommandSlot(size));
        if (slot == nullptr) return;
        slot->record.execute = &PlayCommand;
        slot->plugIn = this;
        PlayCommandPayload& c = slot->payload;
        c.startTime = play.startTime;
        c.streamFileOffset = play.streamFileOffset;
        c.seekTime = play.seekTime < 0.0 ? 0.0 : play.seekTime;
        c.streamPoolGuid = play.streamPoolGuid;
        c.pRamData = play.pRamData;
        c.pSeekTable = (reinterpret_cast<uintptr_t>(play.pSeekTable) & 3) != 0 ? nullptr : play.pSeekTable;
        c.commandSize = uint16_t(size);
        c.expelMode = uint8_t(play.expelMode != 0.0f ? 1 : 0);
        c.handle = handle;
        std::memcpy(c.path, play.pStreamFilePath != nullptr ? play.pStreamFilePath : "", pathBytes);
        return;
    }
    // Stopping is a command too, not an immediate action, so requests posted earlier are not
    // disturbed from inside the event.
    case EVENT_STOP:
        PostCommand(this, &StopCommand, NoPayload{});
        return;
    case EVENT_ISREQUESTDONE: {
        auto* p = static_cast<IsRequestDoneParams*>(params);
        if (p == nullptr) return;
        const float current = AttributeFloat(ATTRIBUTE_GETCURRENTREQUEST);
        const double length = AttributeDouble(ATTRIBUTE_GETSAMPLELENGTH);
        // Handles grow with each play, so one below the current request's has already had its
        // turn.
        bool done = p->requestHandle < current;
        // Play sets mExecutingHandle on entry but mLastAcceptedHandle only on success, so a handle
        // between the two was refused. Say 6 was accepted and 7 found the queue full: 7 > 6 and 7
        // <= 7 make it dropped. Handle 8, whose command has not run yet, is above mExecutingHandle
        // and stays not done.
        const bool dropped = p->requestHandle > mLastAcceptedHandle && p->requestHandle <= mExecutingHandle;
        // A length of 0 means that nothing is published. A finished last request still equals the
        // current handle, and this is what tells it from one that is playing. A dropped request is
        // likewise done only once the length is 0.
        if ((p->requestHandle == current || dropped) && length == 0.0) done = true;
        p->isRequestDone = done ? 1.0f : 0.0f;
        return;
    }
    case EVENT_GETREQUESTBUFFERED: {
        auto* p = static_cast<GetRequestBufferedParams*>(params);
        if (p == nullptr) return;
        // Zeroed first, so a handle that matches no active request reads as 0 bytes and not
        // buffered.
        p->streamBytesBuffered = 0.0f;
        p->isFullyBuffered = 0.0f;
        for (int i = 0; i < mMaxRequests; ++i) {
            if (!IsRequestActive(i) || mpRequests[i].handle != p->requestHandle) continue;
            const RequestExternal& ext = mpExternal[i];
            if (ext.playType == SNDPLAYER_PLAYTYPE_RAM) {
                p->isFullyBuffered = 1.0f;
            } else if (ext.playType == SNDPLAYER_PLAYTYPE_STREAM || ext.playType == SNDPLAYER_PLAYTYPE_GIGASAMPLE) {
                // A gigasample that lies wholly in memory gets no stream in Play, so there is
                // nothing left to wait for.
                if (ext.stream == nullptr) {
                    p->isFullyBuffered = 1.0f;
                    p->streamBytesBuffered = float(ext.streamBytesBuffered);
                    break;
                }
                // Bytes in chunks already taken from the stream are counted in
                // streamBytesBuffered; what the stream still holds for this request is added to
                // them. With 3000 taken and 5000 gettable the answer is 8000.
                const int64_t gettable = int64_t(Stream::GetRequestGettable(ext.stream, ext.streamerRequestId));
                QVA_CHECK(system, gettable >= 0, "gettable >= 0", "Stream::Gettable returned a negative value!");
                p->streamBytesBuffered = float(int64_t(ext.streamBytesBuffered) + gettable);
                // A stalled stream counts as fully buffered even if its request isn't done.
                const bool full = Stream::GetRequestStatus(ext.stream, ext.streamerRequestId) == Stream::REQUESTSTATE_DONE ||
                                  Stream::GetState(ext.stream) == Stream::STATE_STALLED;
                p->isFullyBuffered = full ? 1.0f : 0.0f;
            } else {
                QVA_CHECK(system, false, "0", "Unknown playtype");
            }
            break;
        }
        return;
    }
    case EVENT_MODIFYSTARTTIME: {
        auto* p = static_cast<ModifyStartTimeParams*>(params);
        if (p != nullptr) PostCommand(this, &ModifyStartTimeCommand, *p);
        return;
    }
    default:
        QVA_CHECK(system, false, "0", "SndPlayer1: Unhandled Event!");
        return;
    }
}

// Empties the queue and puts the player back to its idle state. With every slot free, all ring
// indices return to 0, so the next play fills the same slot that the head points at. The length
// attribute becomes 0, which lets EVENT_ISREQUESTDONE report the current handle as done.
uint32_t SndPlayer1::StopCommand(CommandRecord* record) {
    auto* self = static_cast<SndPlayer1*>(CommandOf<NoPayload>(record)->plugIn);
    self->FreeAllRequests();
    self->mNextRequestToFill = self->mNextRequestToFree = self->mHeadRequest = 0;
    self->SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLEPOSITION, 0.0);
    self->SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLELENGTH, 0.0);
    self->mSamplesPlayed = 0;
    self->mPublishedSamples = 0;
    self->mNextSlotToFill = self->mSlotConsumed = 0;
    self->mpCurrentDecoder = nullptr;
    // The sound is cut at whatever level it had, so the declick count is started here.
    self->mDeclick.remaining = kDeclickSamples;
    return CommandSize<NoPayload>();
}

uint32_t SndPlayer1::ModifyStartTimeCommand(CommandRecord* record) {
    auto* command = CommandOf<ModifyStartTimeParams>(record);
    auto* self = static_cast<SndPlayer1*>(command->plugIn);
    for (int i = 0; i < self->mMaxRequests; ++i) {
        RequestInternal& r = self->mpRequests[i];
        // Only a request whose start time is still ahead can be moved. With a start time of 10.0,
        // a change arriving at 9.5 is taken and one arriving at 10.0 is ignored. A handle that is
        // no longer queued changes nothing.
        if (self->IsRequestActive(i) && r.handle == command->payload.requestHandle &&
            self->GetSystem()->GetTime() < r.startTime)
            r.startTime = command->payload.newStartTime;
    }
    return CommandSize<ModifyStartTimeParams>();
}

// ---- the play command --------------------------------------------------------

uint32_t SndPlayer1::PlayCommand(CommandRecord* record) {
    // Returns the stored size and not CommandSize, as the other commands do, because the path
    // makes each play command a different length.
    auto* command = CommandOf<PlayCommandPayload>(record);
    static_cast<SndPlayer1*>(command->plugIn)->Play(command->payload);
    return command->payload.commandSize;
}

void SndPlayer1::Play(const PlayCommandPayload& c) {
    System* system = GetSystem();
    // loopStart is -1 for each request that doesn't loop, so 0 or more marks a looping one that is
    // still in the queue.
    for (int i = 0; i < mMaxRequests; ++i)
        if (IsRequestActive(i))
            QVA_CHECK(system, mpRequests[i].loopStart < 0, "pRequestInternal->loopStart < 0",
                      "It is illegal to queue any further requests while a looping sample is already in the queue.");
    // Recorded before any early return, so that a refused request can be recognised later by its
    // handle.
    mExecutingHandle = c.handle;
    const int slot = mNextRequestToFill;
    RequestInternal& r = *GetRequestInternal(slot);
    // Slots are filled in ring order, so if the next one is still taken the queue is full and the
    // new request is dropped. A finished request that has not been freed also blocks its slot.
    if (r.state != REQUESTSTATE_FREE) {
        if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
            std::printf("%sWarning - Request queue full, ignoring EVENT_PLAY/EVENT_PLAY1 call.\n", kWarnPrefix);
        return;
    }
    RequestExternal& ext = mpExternal[slot];
    AssetHeader h;
    // The slot is untouched up to here, so a bad header can simply return. Once the state is
    // REQUESTSTATE_QUEUED below, every failure has to go through FreeRequest.
    if (!ReadHeader(static_cast<const uint8_t*>(c.pRamData), mMaxChannels, &h, system)) return;
    r = RequestInternal{};
    ext = RequestExternal{};
    r.startTime = c.startTime;
    r.handle = c.handle;
    r.sampleRate = float(h.sampleRate);
    r.numSamples = h.numSamples;
    r.loopStart = h.looped ? h.loopStart : -1;
    r.numChannels = uint8_t(h.channels);
    r.state = REQUESTSTATE_QUEUED;
    ext.streamFileOffset = c.streamFileOffset;
    ext.expelMode = c.expelMode;
    ext.codec = uint8_t(h.codec);
    ext.playType = uint8_t(h.playType);
    ext.ramSamples = h.ramSamples;
    ext.loopStartStreamOffset = h.loopStartStreamOffset;
    ext.firstRamBlock = static_cast<const uint8_t*>(c.pRamData) + h.headerBytes;
    ext.nextRamBlock = ext.firstRamBlock;
    ext.firstBlockResets = 1;

    // Turns seconds into a sample index, rounding down: 0.5 s at 48000 Hz gives sample 24000.
    // Gigasamples and looped assets fall back to 0 and play from the start.
    int seekSample = int(double(r.sampleRate) * c.seekTime);
    QVA_CHECK(system, seekSample >= 0, "0 <= seekSample", "negative seek sample");
    if (seekSample < 0) seekSample = 0;
    if (seekSample > 0 && h.playType == SNDPLAYER_PLAYTYPE_GIGASAMPLE) {
        Report(system, "playType != SNDPLAYER_PLAYTYPE_GIGASAMPLE", kSeekPrefix, "Seeking into giga samples not supported.");
        seekSample = 0;
    }
    if (seekSample > 0 && h.looped) {
        Report(system, "loopStart < 0", kSeekPrefix, "Seeking into looped samples not supported.");
        seekSample = 0;
    }
    // A seek to or past the end leaves nothing to play. The slot is freed and mNextRequestToFill
    // stays put, so the next play uses the same slot.
    if (seekSample >= r.numSamples) {
        if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
            std::printf("[qv::audio::core::SndPlayer1::Event(EVENT_PLAY1)] Warning - Given seek time is beyond the end of the sample, Skipping request.\n");
        r.numSamples = 0;
        FreeRequest(slot);
        return;
    }
    // Without a table the seek has no effect and the asset plays from its first sample. With one,
    // feeding starts at the table entry: samplesSubmitted counts everything before the entry as
    // already submitted, and decoderStartSample holds the samples to discard after it.
    if (seekSample > 0 && c.pSeekTable != nullptr) {
        SeekResult seek;
        SeekTable::Find(static_cast<const uint8_t*>(c.pSeekTable), kSeekTableBound, seekSample, &seek, system);
        r.entryStartSample = seek.entryStartSample;
        ext.samplesSubmitted = seek.entryStartSample;
        r.decoderStartSample = seek.discardSamples;
        ext.prerollSamples = seek.prerollSamples;
        ext.seekOffset = seek.streamSampleOffset;
        ext.seekData = const_cast<uint8_t*>(seek.data);
        ext.seekByte = seek.version;
        ext.firstBlockResets = seek.lastEntry == 1 ? 1 : 0;
        // Moves the first block in memory forward. For streamed data the same seekOffset is added
        // to the file offset further down.
        ext.nextRamBlock = ext.firstRamBlock + ext.seekOffset;
    }

    if (h.playType != SNDPLAYER_PLAYTYPE_RAM) {
        // A gigasample needs the disc only for what is not in memory: 12000 of 48000 samples in
        // RAM needs a stream, 48000 of 48000 does not.
        const bool needsStream = h.playType == SNDPLAYER_PLAYTYPE_STREAM || h.ramSamples < h.numSamples;
        if (needsStream) {
            if (c.streamPoolGuid == 0)
                Report(system, "streamPoolGuid", kPlayPrefix, "Stream pool GUID must be non-zero when playing streamed files.");
            StreamPool* pool = c.streamPoolGuid != 0 ? StreamPool::GetInstance(c.streamPoolGuid) : nullptr;
            if (pool == nullptr && c.streamPoolGuid != 0)
                Report(system, "pStreamPool", kPlayPrefix, "No stream pool could not be located with the given GUID.");
            // The voice's priority decides how the request competes for a stream; without a voice
            // 100 is used.
            const float priority = GetVoice() != nullptr ? GetVoice()->GetPriority() : 100.0f;
            // A missing pool and a pool with no stream to give both lead to a null desc, so one
            // failure path serves both.
            StreamDesc* desc = pool != nullptr ? pool->AcquireStream(priority, &StreamLost, this) : nullptr;
            if (desc == nullptr) {
                if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
                    std::printf("%sWarning - Could not allocate stream buffer. Request will not play.\n", kWarnPrefix);
                FreeRequest(slot);
                return;
            }
            // Stored before the steps that can still fail, because FreeRequest gives the stream
            // back only if it finds both pool and poolStream set.
            ext.pool = pool;
            ext.poolStream = desc;
            ext.stream = desc->stream;
            // The path in c belongs to the command, while a looped request needs it for later
            // reads, so it keeps its own copy. FreeRequest frees it.
            if (h.looped) {
                const size_t bytes = std::strlen(c.path) + 1;
                ext.loopPath = static_cast<char*>(system->Alloc(int(bytes), "SndPlayer1 StreamLoopFileName", 4));
                if (ext.loopPath == nullptr) {
                    if (system->IsDebugFeatureEnabled(DEBUGFEATURE_RANGEWARNINGS))
                        std::printf("%sWarning - Out of memory. Request will not play.\n", kWarnPrefix);
                    FreeRequest(slot);
                    return;
                }
                std::memcpy(ext.loopPath, c.path, bytes);
            }
            // Example: an asset at file offset 4096 with a seekOffset of 1000 is read from 5096.
            const double offset = c.streamFileOffset + double(ext.seekOffset);
            QVA_CHECK(system, offset >= 0.0, "streamFileOffset >= 0", "Invalid streamFileOffset.");
            QVA_CHECK(system, c.path[0] != '\0', "pStreamFileName[0]", "Invalid pStreamFileName.");
            if (offset < 0.0 || c.path[0] == '\0') {
                FreeRequest(slot);
                return;
            }
            // A looped gigasample whose loop starts in memory reads its
            // streamed part at the end of each pass; every other asset
            // starts its first read now.
            const bool loopInRam = h.looped && h.playType == SNDPLAYER_PLAYTYPE_GIGASAMPLE && h.loopStart < h.ramSamples;
            if (!loopInRam || ext.samplesSubmitted < h.numSamples)
                ext.streamerRequestId = Stream::QueueFile(ext.stream, c.path, uint64_t(offset), &ParseChunk, this);
            // When the loop start lies in the streamed part, two more reads from that point are
            // queued behind the first, so data for the next passes follows on directly. seekOffset
            // is left out because a looped asset never has one.
            const bool loopInStream = h.looped && !loopInRam;
            for (int i = 0; loopInStream && i < 2; ++i) {
                const uint32_t id = Stream::QueueFile(ext.stream, c.path,
                                                      uint64_t(c.streamFileOffset + double(h.loopStartStreamOffset)),
                                                      &ParseChunk, this);
                // Keeps the id of the earliest read, and takes a later one only if none is held
                // yet.
                if (ext.streamerRequestId == 0) ext.streamerRequestId = id;
            }
        }
    }
    // Reached only by accepted requests. With four slots, slot 3 is followed by slot 0.
    mNextRequestToFill = uint8_t((mNextRequestToFill + 1) % mMaxRequests);
    mLastAcceptedHandle = c.handle;
}

// ---- freeing requests --------------------------------------------------------

void SndPlayer1::FreeRequest(int slot) {
    System* system = GetSystem();
    RequestInternal& r = *GetRequestInternal(slot);
    RequestExternal& ext = mpExternal[slot];
    QVA_CHECK(system, r.state != REQUESTSTATE_FREE, "pRequestInternal->state != REQUESTSTATE_FREE", "freeing a free request");
    // mpCurrentDecoder may point at this same decoder, so it is cleared before the release to
    // leave no dangling pointer.
    if (r.pDecoder != nullptr) {
        if (mpCurrentDecoder == r.pDecoder) mpCurrentDecoder = nullptr;
        r.pDecoder->Release();
        r.pDecoder = nullptr;
    }
    // Gives back each decode slot that belongs to this request. Chunks have to be returned before
    // the stream goes back to its pool, and a slot without a chunk has only its fields to reset.
    for (DecodeSlot& s : mSlots) {
        if (s.state == DECODESLOT_FREE || s.request != slot) continue;
        if (s.chunk != nullptr) {
            ext.streamBytesBuffered -= int32_t(s.chunk->size);
            Stream::ReleaseChunk(s.stream, s.chunk);
        }
        s = DecodeSlot{};
    }
    // Both pointers are null for requests without a stream, and StreamLost clears them on purpose
    // so that this step is skipped.
    if (ext.poolStream != nullptr && ext.pool != nullptr) {
        system->Lock();
        ext.pool->ReleaseStream(ext.poolStream);
        system->Unlock();
    }
    ext.poolStream = nullptr;
    ext.stream = nullptr;
    ext.pool = nullptr;
    if (ext.loopPath != nullptr) system->Free(ext.loopPath);
    ext.loopPath = nullptr;
    r.state = REQUESTSTATE_FREE;
    // Runs on every way out, including a play that failed after its slot was filled: with
    // EXPELMODE_DIE the voice then starts to decay.
    if (ext.expelMode == EXPELMODE_DIE && GetVoice() != nullptr) GetVoice()->BeginDecay();
}

void SndPlayer1::FreeAllRequests() {
    // mpExternal is null if Create could not get its block, and then no request can have been
    // queued.
    if (mpExternal == nullptr) return;
    for (int i = 0; i < mMaxRequests; ++i)
        if (mpRequests[i].state != REQUESTSTATE_FREE) FreeRequest(i);
}

// The pool takes the stream back for a more important owner.
void SndPlayer1::StreamLost(void* userData) {
    auto* self = static_cast<SndPlayer1*>(userData);
    for (int i = 0; i < self->mMaxRequests; ++i) {
        RequestExternal& ext = self->mpExternal[i];
        if (self->mpRequests[i].state == REQUESTSTATE_FREE || ext.poolStream == nullptr) continue;
        ext.poolStream = nullptr;  // no longer ours to release
        ext.pool = nullptr;
        self->FreeRequest(i);
    }
}

// Moves on to the next slot in the ring. The attributes drop to 0 first; if no active request
// follows, the handle attribute keeps its old value beside a length of 0, the pair that
// EVENT_ISREQUESTDONE reads as finished.
void SndPlayer1::AdvanceHead() {
    mHeadRequest = uint8_t((mHeadRequest + 1) % mMaxRequests);
    SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLEPOSITION, 0.0);
    SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLELENGTH, 0.0);
    mSamplesPlayed = 0;
    if (IsRequestActive(mHeadRequest)) Publish(mHeadRequest);
}

// Makes a request the one that queries see. Position and length are in seconds: 96000 samples at
// 48000 Hz are published as 2.0. The rate test avoids a division by zero.
void SndPlayer1::Publish(int slot) {
    const RequestInternal& r = mpRequests[slot];
    mPublishedHandle = r.handle;
    mPublishedRate = r.sampleRate;
    mPublishedSamples = r.numSamples;
    SetAttributeFloatNow(ATTRIBUTE_GETCURRENTREQUEST, r.handle);
    if (r.sampleRate > 0.0f) {
        SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLEPOSITION, double(mSamplesPlayed) / r.sampleRate);
        SetAttributeDoubleNow(ATTRIBUTE_GETSAMPLELENGTH, double(r.numSamples) / r.sampleRate);
    }
}

}  // namespace qv::audio::plugins

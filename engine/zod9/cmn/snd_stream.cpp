/*
 * Plays sound files that arrive in chunks: queued requests feed a chunk source, and a server
 * client takes the ready chunks in order and turns them into packets. A header chunk moves the
 * stream on to its next request and decides whether the running sound continues or restarts; a
 * data chunk is played in place, its memory held until the packet player gives it back. Played
 * frames are charged to the oldest request, which leaves the active list when its total is
 * reached. The stream's state is 0 before a sound was started, 1 after a start and 2 while a new
 * format waits for the old frames to drain.
 */
#include <cstring>
#include <new>

#include "engine/audio/core/endian.h"
#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/snd_packet_player.h"
#include "engine/zod9/cmn/snd_stream_internal.h"
#include "engine/zod9/cmn/snd_system.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

constexpr uint32_t kMaxChunkSize = 0x1000000;
constexpr uint32_t kMaxReadyBytes = 4000000;
// Chunks one stream may take per server pass while no sound runs and so no packet space can be
// asked for.
constexpr int kChunkBudget = 8;
constexpr int kMaxFramePasses = 200;
constexpr uint32_t kContinues = 0x80000000u;

// What a data chunk carries just before its first channel's samples, so
// that the packet's release finds the chunk again.
struct ChunkReleaseInfo {
    Stream::ChunkInfo* chunk;
    // Just the low 8 bits, the stream's slot, are used on release, so the request itself may
    // already be finished by then.
    SNDREQUESTHANDLE request;
};

// The index is the public stream number and also the low 8 bits of each request handle, so a slot
// number has to fit in 8 bits.
StreamObject* gStreams[kMaxStreamsLimit] = {};
int gSlotCount = 0;
int gStreamsInUse = 0;

// Rounds up to a multiple of 16: 20 gives 32, 16 stays 16.
int Round16(int bytes) { return (bytes + 15) & ~15; }
// Both the size calculation and the layout in SNDSTRM_create use this, and later loops write one
// send per bus, so the bus count has to stay the same from the size query until the stream is
// gone.
int SendBytes() { return Round16(MIX_getbuscount() * int(sizeof(float))); }

// Stream files are little-endian, their "GSTR" kind big-endian.
using qv::audio::core::ReadBigEndian32;
using qv::audio::core::ReadNative32;

// The size test comes first, so a match also promises a full 8-byte chunk head.
bool IsTag(const Stream::ChunkInfo* chunk, const char* tag) {
    return chunk->size >= 8 && std::memcmp(chunk->pData, tag, 4) == 0;
}

// The node must be in no list, since its links are overwritten.
void PushHead(RequestList* list, StreamRequest* node) {
    if (node == nullptr) {
        SND_REPORT("SNDLINKI_push - PUSHED A NULL NODE.\n");
        return;
    }
    node->previous = nullptr;
    node->next = list->head;
    if (list->head != nullptr) list->head->previous = node;
    list->head = node;
    if (list->tail == nullptr) list->tail = node;
    ++list->count;
}

void PushTail(RequestList* list, StreamRequest* node) {
    if (node == nullptr) {
        SND_REPORT("SNDLINKI_pushtail - PUSHED A NULL NODE.\n");
        return;
    }
    node->next = nullptr;
    node->previous = list->tail;
    if (list->tail != nullptr) list->tail->next = node;
    list->tail = node;
    if (list->head == nullptr) list->head = node;
    ++list->count;
}

// Expects the node to be in this very list. A missing neighbour means the node was the head or the
// tail, so that end of the list moves instead.
void Unlink(RequestList* list, StreamRequest* node) {
    if (node->previous != nullptr) node->previous->next = node->next;
    else list->head = node->next;
    if (node->next != nullptr) node->next->previous = node->previous;
    else list->tail = node->previous;
    node->next = node->previous = nullptr;
    --list->count;
}

StreamRequest* TakeHead(RequestList* list) {
    StreamRequest* node = list->head;
    if (node != nullptr) Unlink(list, node);
    return node;
}

// Compares the whole handle with its serial, so the handle of a finished request does not match
// the request that reuses its node.
StreamRequest* FindActive(StreamObject* s, SNDREQUESTHANDLE handle) {
    for (StreamRequest* r = s->active.head; r != nullptr; r = r->next)
        if (r->handle == handle) return r;
    return nullptr;
}

// Gives bytes per second, used to turn waiting bytes into time. The factor over 256 is the bytes
// per sample: representation 8 at 48000 Hz stereo gives 48000 * 2 * 512 >> 8 = 192000,
// representation 4 gives 19125. An unknown representation gives 0, which switches prebuffering off
// for the request.
int CalcDataRate(const SNDSAMPLEFORMAT& f) {
    const int rate = f.samplerate, channels = f.channels;
    switch (f.samplerep) {
        case 10: return rate * channels * 136 >> 8;
        case 4: return rate * channels * 51 >> 8;
        case 22: return rate * channels * 102 >> 8;
        case 8: return rate * channels * 512 >> 8;
        case 16:
        case 23: return channels * 8;
        default:
            SND_REPORT("SNDSTRMI_calcdatarate - UNRECOGNIZED SAMPLE REPRESENTATION %i.\n", f.samplerep);
            return 0;
    }
}

void RemoveRequest(SNDREQUESTHANDLE handle) {
    const int index = handle & 0xFF;
    StreamObject* s = handle >= 0 ? SNDSTRMI_get(index) : nullptr;
    if (s == nullptr) {
        SND_REPORT("SNDSTRMI_removerequest - INVALID SNDREQUESTHANDLE %i.\n", handle);
        return;
    }
    StreamRequest* node = FindActive(s, handle);
    if (node == nullptr) {
        SND_REPORT("SNDSTRMI_removerequest - REQUEST %i NOT FOUND.\n", handle);
        return;
    }
    Unlink(&s->active, node);
    PushHead(&s->freeList, node);
    // With no current request, the next header chunk takes the head of the active list instead of
    // following a node that is now free.
    if (s->currentRequest == node) s->currentRequest = nullptr;
}

// The samples pointer is that of the packet's first channel, and the record lies directly before
// it. It is copied out because that address need not be aligned. The stream must still be in its
// slot, which is why Reset returns the packets before SNDSTRM_destroy empties the slot.
void ReleaseCallback(const void* samples, void*) {
    ChunkReleaseInfo info;
    std::memcpy(&info, static_cast<const uint8_t*>(samples) - sizeof info, sizeof info);
    StreamObject* s = info.request >= 0 ? SNDSTRMI_get(info.request & 0xFF) : nullptr;
    if (s == nullptr) {
        SND_REPORT("SNDSTRMI_releasecallback - INVALID SNDREQUESTHANDLE %i.\n", info.request);
        return;
    }
    Stream::ReleaseChunk(s->fs, info.chunk);
}

// Spreads the played frames over the requests from the oldest on. If 300 frames were played and
// the head has 100 submitted, its last ones, the head takes 100 and is removed, and the next
// request takes the other 200.
void FramesCallback(int, int frames, void* context) {
    auto* s = static_cast<StreamObject*>(context);
    for (int pass = 0; frames > 0 && s->active.head != nullptr; ++pass) {
        StreamRequest* head = s->active.head;
        // A head with nothing submitted and its total not yet reached takes no frames and is not
        // removed, so the loop would not end. After 200 passes that request is dropped together
        // with the frames left over.
        if (pass >= kMaxFramePasses) {
            SNDI_warn("[SNDSTRMI_framescallback] STUCK IN LOOP, RESETTING.\n");
            RemoveRequest(head->handle);
            return;
        }
        const int taken = frames < head->submitted ? frames : head->submitted;
        if (taken <= 0) SND_REPORT("SNDSTRMI_framescallback - NUMFRAMES <= 0.\n");
        head->framesPlayed += taken > 0 ? taken : 0;
        head->submitted -= taken > 0 ? taken : 0;
        frames -= taken > 0 ? taken : 0;
        if (head->totalFrames <= 0) SND_REPORT("SNDSTRMI_framescallback - totalframes <= 0.\n");
        if (head->framesPlayed >= head->totalFrames) RemoveRequest(head->handle);
    }
}

// Starts the sound of the current format with the stream's settings.
void Service(StreamObject* s) {
    s->voice = SNDPKTPLAY_start(s->packetHandle, &s->current, &s->currentAttr, &s->options);
    if (s->voice < 0) {
        SND_REPORT("SNDSTRMI_service - COULDN'T START PACKET LAYER. ENSURE APPROPRIATE PLAY LOCATION IS SET UP "
                   "CORRECTLY AND THERE ARE ENOUGH VOICES OF THE APPROPRIATE TYPE CONFIGURED.\n");
        // State 1 holds although no sound runs, so a header with the same format does not try
        // again; one that differs does so by way of state 2.
        s->state = 1;
        return;
    }
    const int master = SNDI_checkhandle(s->voice);
    SNDVOICE* m = SNDVOICEI_get(master);
    for (int i = 0; m != nullptr && i < m->channels; ++i) {
        const int member = m->members[i];
        SNDVOICE* v = SNDVOICEI_get(member);
        // A negative source means that no stream channel belongs to this voice: it gets full
        // volume and keeps its azimuth.
        const int source = SNDSTRMI_membersource(m->channels, i);
        for (int b = 0; b < MIX_getbuscount(); ++b) v->fxsends[b] = s->sends[b];
        SNDSTRMI_setvoicevolume(member, source >= 0 ? s->channels[source].volume : 1.0f);
        if (s->defaultAzimuths == 0 && source >= 0) {
            const SourceChannel& c = s->channels[source];
            const uint16_t layout = uint16_t(uint16_t(kChannelAzimuthOffsets[m->channels][i]));
            // 182.04445 is 65536 / 360, turning degrees into a 16-bit angle: 90 degrees becomes
            // 16384. The channel's place in the layout is added unless the channel was set
            // individually, and a sum above 65535 wraps round the circle.
            if (c.azimuth != kDefaultAzimuth)
                v->azimuth = uint16_t(SNDI_ftoround(c.azimuth * 182.04445f) + (c.individual == 0 ? layout : 0));
            else
                v->azimuth = layout;
            SNDI_speakergains(member);
            SNDI_applygains(member);
        }
    }
    if (s->filter.priority != 0) SNDCTRL_filteradd(s->voice, &s->filter);
    s->state = 1;
}

void ParseHeader(StreamObject* s, Stream::ChunkInfo* chunk) {
    // Headers and requests go in step: the first header belongs to the head of the list, each
    // later one to the request after the current one.
    StreamRequest* next = s->currentRequest == nullptr ? s->active.head : s->currentRequest->next;
    if (next == nullptr) {
        SND_REPORT("SNDSTRMI_parseheader - INVALID NODE DETECTED \n");
        Stream::ReleaseChunk(s->fs, chunk);
        return;
    }
    s->currentRequest = next;
    // Has to come before the parse, which fills the attributes anew and would lose the pointers to
    // the old stretch data.
    SNDI_freetimestretch(&s->nextAttr);
    SNDSAMPLEDATA data;
    int kind = 0;
    SNDI_patch2hdr(nullptr, chunk->pData + 8, chunk->pData + chunk->size, &s->next, &s->nextAttr, &data, &kind);
    next->gstr = uint8_t(kind);
    next->totalFrames = data.frames;
    next->dataSubmitted = 0;
    // User data is handed out while the chunk is still held, and the entries are cleared so that
    // user data alone does not make the attributes differ in the compare below.
    for (int i = 0; i < 4; ++i) {
        if (s->nextAttr.userdata[i] == nullptr) continue;
        SNDUSERDATA record{3, s->nextAttr.userdata[i], s->nextAttr.userdatalength[i], next->handle};
        SNDSYS_senduserdata(&record);
        s->nextAttr.userdata[i] = nullptr;
        s->nextAttr.userdatalength[i] = 0;
    }
    Stream::ReleaseChunk(s->fs, chunk);
    next->dataRate = CalcDataRate(s->next);
    // Stretch data belongs to one request's frames, so its presence counts as a difference even if
    // all else is equal.
    bool stretched = false;
    for (const uint8_t* t : s->nextAttr.timestretch) stretched = stretched || t != nullptr;
    const bool differs = std::memcmp(&s->next, &s->current, sizeof s->next) != 0 ||
                         std::memcmp(&s->nextAttr, &s->currentAttr, sizeof s->nextAttr) != 0 || stretched;
    if (differs) {
        // A sound of the old format may still have frames to play. The new format waits in next
        // and nextAttr, and Server takes no more chunks from this stream until it has switched
        // over.
        if (s->current.samplerate != 0 && s->state != 0) {
            s->state = 2;  // the sound restarts once the earlier request has drained
            if (s->voice >= 0) SNDPKTPLAYI_enddata(s->packetHandle);
            return;
        }
        s->current = s->next;
        s->currentAttr = s->nextAttr;
        for (const uint8_t*& t : s->nextAttr.timestretch) t = nullptr;  // the current attributes own them now
    }
    // In state 1 with an unchanged format nothing is started: the new request's packets simply
    // follow in the running sound.
    if (s->state != 1) Service(s);
}

}  // namespace

// After the 8-byte chunk head come the frame count, one 4-byte offset per channel and then the
// samples, with offsets counted from the end of the offset table. For a stereo chunk of 1020 bytes
// the samples start at byte 20; offsets 0 and 500 give bytes 20 and 520, with 1000 and 500 bytes
// readable. A channel's bound is the end of the chunk, not the start of the next channel.
int SNDSTRMI_cutdata(const uint8_t* chunk, uint32_t size, int channels, bool bigEndian, StreamDataChunk* out) {
    *out = StreamDataChunk{};
    // The test for size < 8 has to precede size - 8, which is unsigned and would wrap. Stereo
    // needs at least 8 + 4 + 8 = 20 bytes.
    if (channels < 1 || channels > 6 || size < 8 || size - 8 < uint32_t(4 + 4 * channels)) return STREAMDATA_SHORT;
    const uint8_t* payload = chunk + 8;
    const uint8_t* end = chunk + size;
    const uint32_t frames = bigEndian ? ReadBigEndian32(payload) : ReadNative32(payload);
    if ((frames & ~kContinues) == 0) return STREAMDATA_EMPTY;
    const uint8_t* table = payload + 4 + 4 * channels;
    for (int c = 0; c < channels; ++c) {
        const uint32_t offset = bigEndian ? ReadBigEndian32(payload + 4 + 4 * c) : ReadNative32(payload + 4 + 4 * c);
        // An offset equal to the remaining length is refused too, so an accepted channel has at
        // least one byte. On this return earlier channels may be filled in, but frames is still 0.
        if (offset >= uint32_t(end - table)) return STREAMDATA_OUTSIDE;
        out->samples[c] = table + offset;
        out->bytes[c] = uint32_t(end - (table + offset));
    }
    out->frames = frames & ~kContinues;
    return STREAMDATA_OK;
}

namespace {

// The chunk changes hands here: each early return releases it at once, while after a successful
// submit it belongs to the packet until ReleaseCallback runs.
void ParseData(StreamObject* s, Stream::ChunkInfo* chunk) {
    StreamRequest* r = s->currentRequest;
    const int channels = s->current.channels < 1 ? 1 : s->current.channels > 6 ? 6 : s->current.channels;
    StreamDataChunk cut{};
    const int result = r != nullptr ? SNDSTRMI_cutdata(chunk->pData, chunk->size, channels, r->gstr != 0, &cut)
                                    : STREAMDATA_SHORT;
    if (result == STREAMDATA_SHORT) {
        SND_REPORT("SNDSTRMI_parsedata - INVALID SNDREQUESTHANDLE %i.\n", r != nullptr ? r->handle : -1);
        Stream::ReleaseChunk(s->fs, chunk);
        return;
    }
    if (result == STREAMDATA_OUTSIDE) {
        // The samples would lie outside the chunk: the chunk is not played.
        SND_REPORT("SNDSTRMI_parsedata - CHANNEL DATA OUTSIDE THE CHUNK.\n");
        Stream::ReleaseChunk(s->fs, chunk);
        return;
    }
    if (result == STREAMDATA_EMPTY) {
        Stream::ReleaseChunk(s->fs, chunk);
        return;
    }
    const uint32_t frames = cut.frames;
    SNDPACKET packet{};
    for (int c = 0; c < channels; ++c) packet.psamples[c] = cut.samples[c];
    const auto* first = static_cast<const uint8_t*>(packet.psamples[0]);
    // The release record needs room between the chunk's start and the first channel's samples.
    // With mono data at offset 0 that room is 8 + 4 + 4 = 16 bytes.
    if (uintptr_t(first - chunk->pData) < sizeof(ChunkReleaseInfo)) {
        qv::audio::core::System::GetInstance()->Assert(
            "sizeof(Zod9::ChunkReleaseInfo) <= (reinterpret_cast<uintptr_t>(packet.psamples[0]) - "
            "reinterpret_cast<uintptr_t>(pChunkInfo->pData))",
            "", __FILE__, __LINE__);
        Stream::ReleaseChunk(s->fs, chunk);
        return;
    }
    const ChunkReleaseInfo info{chunk, r->handle};
    // This writes over the chunk's own offset table, which is no longer needed because cut holds
    // the pointers and bounds.
    std::memcpy(const_cast<uint8_t*>(first) - sizeof info, &info, sizeof info);
    // The first packet of a request goes without the continuation bit, so it begins a new run of
    // data; the later ones carry it.
    packet.numframes = (frames & ~kContinues) | (r->dataSubmitted != 0 ? kContinues : 0u);
    // The unpackers read each channel's samples no further than the chunk's end.
    const int number = SNDPKTPLAYI_submitbounded(s->packetHandle, &packet, cut.bytes);
    if (number < 0) {
        SND_REPORT("SNDSTRMI_parsedata - ERROR %i SUBMITTING PACKET.\n", number);
        Stream::ReleaseChunk(s->fs, chunk);
        return;
    }
    // Counted after the submit succeeded, so a refused packet leaves no frames for FramesCallback
    // to wait for.
    r->submitted += int32_t(frames & ~kContinues);
    r->dataSubmitted = 1;
}

// Tells whether to hold back the current request's data. The data rate comes from the header, so
// the header itself is taken without waiting.
bool Prebuffering(StreamObject* s) {
    StreamRequest* r = s->currentRequest;
    if (r == nullptr || r->dataRate == 0 || r->prebuffer == 0) return false;
    // A negative prebuffer holds the request until SNDSTRM_setprebuffer gives it another value.
    if (r->prebuffer < 0) return true;
    uint32_t ready = Stream::GetGettableBytes(s->fs);
    if (ready > kMaxReadyBytes) ready = kMaxReadyBytes;
    const int state = Stream::GetState(s->fs);
    // At 19125 bytes per second and a prebuffer of 500 ms, 9562 ready bytes count as 499 ms and
    // wait, 9563 count as 500 and go. The wait also ends when the source has stalled, or is idle
    // with no free request left, as more data may then never come.
    const bool wait = uint64_t(ready) * 1000 / uint32_t(r->dataRate) < uint64_t(r->prebuffer) &&
                      state != Stream::STATE_STALLED && (s->freeList.count > 0 || state != Stream::STATE_IDLE);
    // Once the wait is over it stays over, so a later dip in the ready bytes does not hold up a
    // request that is already playing.
    if (!wait) r->prebuffer = 0;
    return wait;
}

void Server() {
    for (int i = 0; i < gSlotCount; ++i) {
        StreamObject* s = gStreams[i];
        if (s == nullptr || s->active.count == 0) continue;
        if (s->state == 2) {
            // While old frames are outstanding no chunk is taken, so data of the new format cannot
            // reach the old sound.
            if (SNDPKTPLAY_framesoutstanding(s->packetHandle) > 0) continue;
            s->current = s->next;
            s->currentAttr = s->nextAttr;
            // Ownership of the stretch data has moved to the current attributes; a pointer left
            // here would be freed by the next header or by Reset.
            for (const uint8_t*& t : s->nextAttr.timestretch) t = nullptr;
            // Stopping ends the old voice but keeps the player, which Service starts again on the
            // same handle.
            SNDPKTPLAY_stop(s->packetHandle);
            Service(s);
        }
        if (Prebuffering(s)) continue;
        // With a sound running, the budget is the free packet space, so each data chunk taken has
        // a place to go.
        int budget = s->state == 1 && s->voice >= 0 ? SNDPKTPLAY_submitspace(s->packetHandle) : kChunkBudget;
        bool first = true;
        while (budget-- > 0) {
            Stream::ChunkInfo* chunk = Stream::GetChunk(s->fs);
            if (chunk == nullptr) {
                if (first) break;
                continue;
            }
            first = false;
            if (IsTag(chunk, "SCDl")) {
                ParseData(s, chunk);
            } else if (IsTag(chunk, "SCHl")) {
                ParseHeader(s, chunk);
                // Ends the pass after a header, because it may have set state 2 or brought a
                // prebuffer time; both are checked before the next chunk is taken.
                break;
            } else {
                // After a request's end chunk its sound gets no further data
                // until a next request continues it.
                if (IsTag(chunk, "SCEl") && s->state == 1 && s->voice >= 0) SNDPKTPLAYI_enddata(s->packetHandle);
                Stream::ReleaseChunk(s->fs, chunk);
            }
        }
    }
}

// Stops the sound and gives every chunk back; the requests are forgotten.
int Reset(StreamObject* s) {
    if (s->voice >= 0) {
        // Order matters: callbacks already queued are delivered first, then the packets still held
        // are released, and the player is stopped last.
        SNDPKTPLAYI_docallbacks();
        SNDPKTPLAYI_releasequeued(s->packetHandle);
        SNDPKTPLAY_stop(s->packetHandle);
    }
    s->voice = -1;
    // Requests on a source that remains the caller's are left for the caller to cancel.
    if (s->callersStream == 0 && s->fs != nullptr) Stream::CancelAllRequests(s->fs);
    SNDI_freetimestretch(&s->nextAttr);
    while (StreamRequest* r = TakeHead(&s->active)) PushHead(&s->freeList, r);
    s->currentRequest = nullptr;
    s->state = 0;
    // A sample rate of 0 stands for no format yet: the next header then starts a sound at once
    // instead of waiting for a drain.
    std::memset(&s->current, 0, sizeof s->current);
    std::memset(&s->next, 0, sizeof s->next);
    std::memset(&s->currentAttr, 0, sizeof s->currentAttr);
    std::memset(&s->nextAttr, 0, sizeof s->nextAttr);
    return 0;
}

// Registered in gSnd as long as at least one stream exists.
void DestroyAll() {
    for (int i = 0; i < gSlotCount; ++i)
        if (gStreams[i] != nullptr) SNDSTRM_destroy(i);
}

// Mode 0 queues a file, with data as its path, and mode 1 a memory block. Any other mode adopts a
// request the caller has already queued on the source, its id passed in length.
SNDREQUESTHANDLE Queue(int stream, int prebuffer, const void* data, uint32_t length, int mode, int64_t offset) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    SNDlock();
    StreamObject* s = SNDSTRMI_get(stream);
    SNDREQUESTHANDLE result;
    if (s == nullptr) {
        result = SND_INVALIDHANDLE;
    } else if (s->freeList.count == 0) {
        result = SND_QUEUEFULL;
    } else {
        uint32_t id = 0;
        if (mode == 0)
            id = Stream::QueueFile(s->fs, static_cast<const char*>(data), uint64_t(offset), &sndStreamChunkParser, s);
        else if (mode == 1)
            id = Stream::QueueMem(s->fs, data, length, &sndStreamChunkParser, s);
        else
            id = length;
        s->lastQueueResult = int32_t(id);
        // An id of 0 means nothing was queued. The node is taken from the free list after this
        // test, so a failure leaves both lists as they were.
        if (id == 0) {
            result = -1;
        } else {
            StreamRequest* node = TakeHead(&s->freeList);
            *node = StreamRequest{};
            PushTail(&s->active, node);
            node->fsRequest = id;
            // Steps of 256 keep the low 8 bits free for the slot: in slot 2 the first handle is
            // 256 | 2 = 258, the next 514, and handle & 0xFF gives 2 again.
            s->serial += 256;
            // Negative results are error codes, so the serial starts over at 0 rather than yield a
            // negative handle.
            if (s->serial < 0) s->serial = 0;
            node->handle = s->index | s->serial;
            if (node->handle < 0) SND_REPORT("SNDSTRMI_queue - sndrequesthandle < 0 (%i %i).\n", s->index, s->serial);
            node->prebuffer = prebuffer;
            result = node->handle;
        }
    }
    SNDunlock();
    return result;
}

}  // namespace

// Gives null for a number out of range as well as for an empty slot, so callers need one test for
// both.
StreamObject* SNDSTRMI_get(int stream) { return stream >= 0 && stream < gSlotCount ? gStreams[stream] : nullptr; }

void SNDSTRMI_init(int slots) {
    gSlotCount = slots < 0 ? 0 : slots > kMaxStreamsLimit ? kMaxStreamsLimit : slots;
    std::memset(gStreams, 0, sizeof gStreams);
    gStreamsInUse = 0;
}

// Clears the table without touching the streams; their sources and the server client are let go in
// SNDSTRM_destroy.
void SNDSTRMI_shutdown() {
    std::memset(gStreams, 0, sizeof gStreams);
    gSlotCount = 0;
    gStreamsInUse = 0;
}

// Cuts the byte stream into chunks by the size in each head, which counts the 8 head bytes too. A
// chunk of 120 bytes with 100 available is not reported until the rest is there. The size is read
// the same way for both kinds of file; the big-endian kind differs in the payload.
Stream::ParseReturnValue sndStreamChunkParser(const uint8_t* data, uint32_t available, uint32_t, void*,
                                              Stream::FilterFunction filter, void* filterContext,
                                              uint32_t* chunkSize) {
    if (available < 8) return Stream::PARSE_NONE;
    if (filter != nullptr && !filter(filterContext, data)) return Stream::PARSE_NONE;
    const uint32_t size = ReadNative32(data + 4);
    if (size >= kMaxChunkSize || size < 8) {
        // A size that cannot be a chunk ends the request with what has arrived.
        SND_REPORT("sndStreamChunkParser - Invalid chunk size\n");
        *chunkSize = available;
        return Stream::PARSE_LAST_CHUNK;
    }
    if (size > available) return Stream::PARSE_NONE;
    *chunkSize = size;
    // The end chunk closes the request, so bytes after it are not parsed as part of it.
    return std::memcmp(data, "SCEl", 4) == 0 ? Stream::PARSE_LAST_CHUNK : Stream::PARSE_CHUNK;
}

}  // namespace Zod9

using namespace Zod9;

// Adds up the parts in the order SNDSTRM_create lays them out: stream object, bus sends, request
// nodes, packet player. A change to one has to be made in both. The read buffer of a stream with
// its own source is not included.
int SNDSTRM_memsize(int maxrequests, int packets) {
    return int(sizeof(StreamObject)) + SendBytes() + (maxrequests > 0 ? maxrequests : 0) * int(sizeof(StreamRequest)) +
           SNDPKTPLAY_memsize(packets);
}

// The extra 16 bytes cover the up to 15 that SNDSTRM_create skips to reach an aligned start.
int SNDSTRM_memsizealigned(int maxrequests, int packets) { return SNDSTRM_memsize(maxrequests, packets) + 16; }

// Builds the stream inside the caller's block, which must outlive it. The slot is filled near the
// end, so a failure before that leaves the table unchanged.
int SNDSTRM_create(SNDPLAYOPTS* options, int maxrequests, int packets, void* memory, int size,
                   TapStruct* callersStream, int callersStreamFlag, int readBlockSize) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    bool usable = true;
    if (maxrequests < 1 || maxrequests > kMaxRequests) {
        SND_REPORT("SNDSTRM_create... - maxrequests OF %i IS OUT OF RANGE. VALID RANGE IS 1..127.\n", maxrequests);
        usable = false;
    }
    if (memory == nullptr) {
        SND_REPORT("SNDSTRM_create... - pmem WAS NULL.\n");
        usable = false;
    }
    if (options == nullptr || options->pitchmult > 0x4000) {
        SND_REPORT("SNDSTRM_create... - SNDPLAYOPTS.pitchmult OVER 0x4000 NOT SUPPORTED.\n");
        usable = options != nullptr && usable;
    }
    if (readBlockSize < 0) SND_REPORT("SNDSTRM_create... - invalid readBlockSize.\n");
    // The caller's block may start anywhere: the stream starts on 16 bytes.
    auto* base = static_cast<uint8_t*>(memory);
    // An address ending in 9 skips 7 bytes, an aligned one none. The skipped bytes come off the
    // size before it is checked.
    const int skip = base != nullptr ? int((16 - reinterpret_cast<uintptr_t>(base) % 16) % 16) : 0;
    base += skip;
    size -= skip;
    const int need = SNDSTRM_memsize(maxrequests, packets);
    // With a source handed in, the fixed parts are enough; otherwise the rest of the block becomes
    // the read buffer and must hold the source's minimum.
    if (usable && (callersStream != nullptr ? size < need : size < need + int(Stream::MIN_BUFFER_SIZE) + 16)) {
        SND_REPORT("SNDSTRM_create... - INSUFFICIENT AMOUNT OF MEMORY FOR STREAMING.\n");
        usable = false;
    }
    if (!usable) return SND_INVALIDHANDLE;
    SNDlock();
    int index = -1;
    for (int i = 0; i < gSlotCount && index < 0; ++i)
        if (gStreams[i] == nullptr) index = i;
    if (index < 0) {
        SNDunlock();
        SND_REPORT("SNDSTRM_create... - NO MORE AVAILABLE STREAM CHANNELS.\n");
        return SND_NOTHINGFREE;
    }
    auto* s = new (base) StreamObject{};
    s->index = index;
    s->sends = reinterpret_cast<float*>(base + sizeof(StreamObject));
    auto* nodes = reinterpret_cast<StreamRequest*>(base + sizeof(StreamObject) + SendBytes());
    // Pushed from last to first, so the first node ends up at the head.
    for (int i = maxrequests - 1; i >= 0; --i) PushHead(&s->freeList, new (&nodes[i]) StreamRequest{});
    uint8_t* packetBlock = reinterpret_cast<uint8_t*>(nodes + maxrequests);
    // The stream itself is the callbacks' userdata, and FramesCallback casts it back.
    s->packetHandle = SNDPKTPLAY_create(&ReleaseCallback, &FramesCallback, s, packetBlock, SNDPKTPLAY_memsize(packets));
    if (s->packetHandle < 0) {
        SNDunlock();
        SND_REPORT("SNDSTRM_create... - FAILED TO CREATE THE STREAM.\n");
        return s->packetHandle;
    }
    // A stream handed over without the flag becomes the stream's own.
    s->callersStream = uint8_t(callersStream != nullptr && callersStreamFlag != 0 ? 1 : 0);
    if (callersStream != nullptr) {
        s->fs = callersStream;
    } else {
        uint8_t* buffer = packetBlock + Round16(SNDPKTPLAY_memsize(packets));
        const int bufferSize = int(base + size - buffer) & ~15;
        s->fs = Stream::Create(uint32_t(maxrequests + 2), buffer, uint32_t(bufferSize),
                               uint32_t(readBlockSize < 0 ? 0 : readBlockSize));
        if (s->fs == nullptr) {
            // The packet player already exists at this point and has to be given back with the
            // failed stream.
            SNDPKTPLAY_destroy(s->packetHandle);
            SNDunlock();
            SND_REPORT("SNDSTRM_create... - FAILED TO CREATE THE STREAM.\n");
            return SND_INVALIDHANDLE;
        }
        Stream::SetPriorityThreshold(s->fs, uint32_t(bufferSize / 3));
    }
    // Set before the Reset below, which with a negative voice leaves the packet player alone.
    s->voice = -1;
    s->serial = 0;
    s->options = *options;
    // Levels run from 0 to 127, so 127 gives a gain of 1.0.
    for (int b = 0; b < MIX_getbuscount(); ++b) s->sends[b] = float(options->fxlevel0) / 127.0f;
    for (int c = 0; c < 6; ++c) {
        SourceChannel& channel = s->channels[c];
        channel = SourceChannel{};
        channel.volume = float(options->vol) / 127.0f;
        channel.number = uint8_t(c);
        channel.azimuth = kDefaultAzimuth;
        channel.owner = s;
    }
    s->defaultAzimuths = 1;
    // The first stream installs the server client for all of them, and the last one destroyed
    // takes it out again.
    if (gStreamsInUse++ == 0) {
        iSNDserveraddclient(&Server);
        gSnd.destroyAllStreams = &DestroyAll;
    }
    gStreams[index] = s;
    Reset(s);
    SNDunlock();
    return index;
}

int SNDSTRM_createownstream(SNDPLAYOPTS* options, int maxrequests, int packets, void* memory, int size,
                            int readBlockSize) {
    return SNDSTRM_create(options, maxrequests, packets, memory, size, nullptr, 0, readBlockSize);
}

// Passes the flag, so the source stays the caller's: neither Reset nor SNDSTRM_destroy cancels or
// destroys it.
int SNDSTRM_createwithstream(TapStruct* stream, SNDPLAYOPTS* options, int maxrequests, int packets, void* memory,
                             int size) {
    return SNDSTRM_create(options, maxrequests, packets, memory, size, stream, 1, 0);
}

int SNDSTRM_destroy(int stream) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    SNDlock();
    StreamObject* s = SNDSTRMI_get(stream);
    if (s == nullptr) {
        SNDunlock();
        return SND_INVALIDHANDLE;
    }
    // Must run while the stream is still in its slot, since the release of its chunks looks it up
    // there.
    Reset(s);
    // A step other than 0 marks a channel whose client is still registered; the client lies in the
    // stream's block and has to go before that block is reused.
    for (SourceChannel& c : s->channels)
        if (c.step != 0.0f) {
            SNDI_clientremove(&c.client);
            c.step = 0.0f;
        }
    if (--gStreamsInUse == 0) {
        iSNDserverremoveclient(&Server);
        gSnd.destroyAllStreams = nullptr;
    }
    SNDPKTPLAY_destroy(s->packetHandle);
    gStreams[stream] = nullptr;
    TapStruct* own = s->callersStream == 0 ? s->fs : nullptr;
    SNDunlock();
    // Done after the lock is given back, so that tearing down the source does not hold up others
    // waiting for it.
    if (own != nullptr) Stream::Destroy(own);
    return 0;
}

SNDREQUESTHANDLE SNDSTRM_queuefile(int stream, int prebufferMs, const char* path, int offset) {
    return Queue(stream, prebufferMs, path, 0, 0, int64_t(offset));
}

// The size counts from the offset, not from the start of the memory: offset 100 and size 400 read
// bytes 100 to 499.
SNDREQUESTHANDLE SNDSTRM_queuemem(int stream, int prebufferMs, const void* memory, int size, int offset) {
    if (memory == nullptr || size <= 0) return -1;
    return Queue(stream, prebufferMs, static_cast<const uint8_t*>(memory) + offset, uint32_t(size), 1, 0);
}

SNDREQUESTHANDLE SNDSTRM_queuestream(int stream, int prebufferMs, uint32_t requestId) {
    return Queue(stream, prebufferMs, nullptr, requestId, 2, 0);
}

int SNDSTRM_setprebuffer(SNDREQUESTHANDLE request, int ms) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    SNDlock();
    StreamObject* s = request >= 0 ? SNDSTRMI_get(request & 0xFF) : nullptr;
    StreamRequest* r = s != nullptr ? FindActive(s, request) : nullptr;
    // Stored in 16 bits, so the usable range ends at 32767 ms. A negative value holds the request,
    // and 0 lets it go at the next server pass.
    if (r != nullptr) r->prebuffer = int16_t(ms);
    SNDunlock();
    return r != nullptr ? 0 : SND_INVALIDHANDLE;
}

// The caller holds the System lock. A stream with no requests or no format yet returns 0 with the
// remaining fields zero.
int SNDSTRM_status(int stream, SNDSTRMSTATUS* status) {
    *status = SNDSTRMSTATUS{};
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, "SNDSTRM_status");
    StreamObject* s = SNDSTRMI_get(stream);
    if (s == nullptr) return SND_INVALIDHANDLE;
    status->numrequests = s->active.count;
    if (s->active.count == 0) return 0;
    status->headrequest = s->active.head->handle;
    if (s->current.samplerate == 0) return 0;
    const int outstanding = s->voice >= 0 ? SNDPKTPLAY_framesoutstanding(s->packetHandle) : 0;
    if (outstanding > int(kMaxReadyBytes)) SND_REPORT("SNDSTRM_status - TOO MUCH BUFFERED, MATH OVERFLOW.\n");
    // 24000 outstanding frames at 48000 Hz give 500 ms.
    status->msbuffered = outstanding > 0 ? uint32_t(uint64_t(outstanding) * 1000 / s->current.samplerate) : 0;
    // With nothing outstanding in the player, the bytes waiting in the source are turned into time
    // by the head request's data rate.
    if (status->msbuffered == 0 && s->active.head->dataRate > 0) {
        uint32_t ready = Stream::GetGettableBytes(s->fs);
        if (ready > kMaxReadyBytes) ready = kMaxReadyBytes;
        status->msbuffered = uint32_t(uint64_t(ready) * 1000 / uint32_t(s->active.head->dataRate));
    }
    return 0;
}

int SNDSTRM_requeststatus(SNDREQUESTHANDLE request, SNDREQUESTSTATUS* status) {
    *status = SNDREQUESTSTATUS{};
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, "SNDSTRM_requeststatus");
    StreamObject* s = request >= 0 ? SNDSTRMI_get(request & 0xFF) : nullptr;
    if (s == nullptr) return SND_INVALIDHANDLE;
    StreamRequest* r = FindActive(s, request);
    if (r == nullptr) {
        // 3 means the request is no longer active: it has been played or dropped, or the stream
        // was reset.
        status->status = 3;
        return 0;
    }
    // Status 0 covers a request that is queued but has no data submitted yet.
    if (r->dataSubmitted == 0) return 0;
    const bool head = r == s->active.head;
    status->status = head ? 2 : 1;
    // The head is played in the current format. A request behind it is measured by the format
    // parsed last, which may still be waiting to take over.
    const int rate = head ? s->current.samplerate : s->next.samplerate;
    if (rate <= 0) return 0;
    status->position = SNDI_ftoround(float(r->framesPlayed) * 1000.0f / float(rate));
    // With 96000 frames in total, 24000 played and 48000 Hz, the position is 500 ms and 1500 ms
    // are left.
    status->left = SNDI_ftoround(float(r->totalFrames - r->framesPlayed) * 1000.0f / float(rate));
    status->submitted = SNDI_ftoround(float(r->submitted) * 1000.0f / float(rate));
    return 0;
}

// Replaces the threshold of a third of the buffer that SNDSTRM_create sets for a source of its
// own. It takes no lock, so the caller has to keep the stream from being destroyed meanwhile; the
// two setters below work the same way.
int SNDSTRM_setgreedylevel(int stream, int bytes) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    StreamObject* s = SNDSTRMI_get(stream);
    if (s == nullptr) return SND_INVALIDHANDLE;
    Stream::SetPriorityThreshold(s->fs, uint32_t(bytes < 0 ? 0 : bytes));
    return 0;
}

int SNDSTRM_setreadpriority(int stream, int high) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    StreamObject* s = SNDSTRMI_get(stream);
    if (s == nullptr) return SND_INVALIDHANDLE;
    if (high != 0)
        Stream::EnableHighPriority(s->fs);
    else
        Stream::DisableHighPriority(s->fs);
    return 0;
}

int SNDSTRM_setpriorities(int stream, int low, int high) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    StreamObject* s = SNDSTRMI_get(stream);
    if (s == nullptr) return SND_INVALIDHANDLE;
    Stream::SetPriority(s->fs, low, high);
    return 0;
}

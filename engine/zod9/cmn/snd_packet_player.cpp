/*
 * Plays sounds whose samples arrive as a queue of caller-owned packets. A player lives in a block
 * supplied by the caller: a record followed by a ring of packet slots, entered in a table indexed
 * by handle. Create comes first, then start, which allocates the voices, and then submit, which
 * fills the ring. The playing side pulls packets for each channel through the PacketSource table
 * and reports frames as they are used up. Release and frame notices are queued during this and
 * delivered later by SNDPKTPLAYI_docallbacks.
 */
#include "engine/zod9/cmn/snd_packet_player.h"

#include <cstring>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

// A packet's frame field holds the count in its low 31 bits and the continuation flag on top:
// 0x80000400 is 1024 frames with the flag set.
constexpr uint32_t kFramesMask = 0x7FFFFFFFu;
constexpr uint32_t kContinuationBit = 0x80000000u;
constexpr int kMinimumPackets = 8;
// Shared by all players. Notices that arrive while it is full are reported and dropped, so
// docallbacks has to run often enough.
constexpr int kCallbackQueueSize = 96;
constexpr uint8_t kPacketPriority = 101;  // above every bank sound: never stolen

struct PacketSlot {
    int32_t number;
    uint32_t frames;  // with the continuation bit
    // Borrowed pointers: the slot copies the addresses, not the samples, so the caller must keep
    // the data until it is released.
    const void* samples[6];
    uint32_t bytes[6];  // readable bytes of each channel's data, 0 unbounded
};

// Each channel walks the ring at its own pace. taken counts the packets since the start, readpos
// is the next slot to read and queued is how many are still ahead.
struct ChannelCursor {
    int32_t taken;
    uint16_t readpos;
    uint16_t queued;
};

// The caller's block starts with this record; the ring fills the rest.
struct PacketRecord {
    int32_t voicehandle;
    int32_t nextnumber;
    // released and takenbyall are packet counts that trail the slowest channel. A packet is first
    // taken by all channels, and its release is queued on a later call of SNDPKTPLAYI_get.
    int32_t released;
    int32_t takenbyall;
    ChannelCursor channel[6];
    uint16_t capacity;
    // The one member whose frame reports are counted, since each channel reports the same stretch
    // of playback.
    uint8_t countingmember;
    uint16_t releasepos;
    uint16_t writepos;
    // Frames not yet taken by all channels. A packet's frames move from here to framestaken, where
    // they stay until they are reported as used.
    int32_t framesqueued;
    int32_t framestaken;
    SNDPKTRELEASECB release;
    SNDPKTFRAMESCB frames;
    void* userdata;
    SNDSAMPLEFORMAT format;
    // Owned by the record once start has copied the pointers; SNDPKTPLAY_stop frees them.
    uint8_t* timestretch[6];
    int32_t timestretchbytes[6];
    uint8_t dataended;  // the submitter sends no further packet

    // The slots lie directly behind the record in the caller's block, which is the layout that
    // SNDPKTPLAY_memsize and SNDPKTPLAY_create count on.
    PacketSlot* Ring() { return reinterpret_cast<PacketSlot*>(this + 1); }
    // The format comes from the caller, and this clamp to 1 to 6 keeps loops within the
    // six-element arrays.
    int Channels() const { return format.channels < 1 ? 1 : format.channels > 6 ? 6 : format.channels; }
};

struct CallbackRequest {
    uint8_t kind;  // 1 release, 0 frames played
    int16_t handle;
    // The address of the first channel's samples for a release, or the number of frames for a
    // frame notice.
    intptr_t value;
};

PacketRecord* gPlayers[kMaxStreamsLimit] = {};
int gSlotCount = 0;
CallbackRequest gCallbacks[kCallbackQueueSize];
int gCallbackCount = 0;

void QueueCallback(uint8_t kind, int handle, intptr_t value, const char* fullMessage) {
    if (gCallbackCount >= kCallbackQueueSize) {
        SND_REPORT("%s", fullMessage);
        return;
    }
    gCallbacks[gCallbackCount++] = CallbackRequest{kind, int16_t(handle), value};
}

// The slot's record, or null (reported) for a handle outside the table or
// an empty slot.
PacketRecord* CheckHandle(int handle, int line) {
    if (handle < 0 || handle >= gSlotCount || gPlayers[handle] == nullptr) {
        SNDI_report(__FILE__, line, "SNDXXXx.LIB CHECKPACKINSTHANDLE - HANDLE OF %i OUT OF RANGE, %s LINE %i\n", handle,
                    __FILE__, line);
        return nullptr;
    }
    return gPlayers[handle];
}

void RequireLock(const char* name) {
    qv::audio::core::System* system = qv::audio::core::System::GetInstance();
    if (system != nullptr) QVA_REQUIRE_LOCK(system, name);
}

// The slowest channel decides: with 3 and 5 packets taken, the answer is true for 2 and false for
// 3.
bool EveryChannelTookMoreThan(const PacketRecord& p, int32_t count) {
    for (int c = 0; c < p.Channels(); ++c)
        if (p.channel[c].taken <= count) return false;
    return true;
}

bool HasSound(const PacketRecord& p) { return p.voicehandle >= 0; }

const void* SourceGet(int handle, int channel, int* frames, int* continuation, int* bytes) {
    return SNDPKTPLAYI_get(handle, channel, frames, continuation, bytes);
}

int SourceDataEnded(int handle) {
    // Looks the player up directly, so a stale handle gives 0 without a report.
    const PacketRecord* p = handle >= 0 && handle < gSlotCount ? gPlayers[handle] : nullptr;
    return p != nullptr && p->dataended != 0 ? 1 : 0;
}

const PacketSource kSource = {&SourceGet,
                              &SNDPKTPLAYI_freeframes,
                              &SNDPKTPLAYI_voicetopackethandle,
                              &SNDDRV_getsamplechan,
                              &SNDDRV_getmastervoice,
                              &SNDPKTPLAY_framesoutstanding,
                              &SourceDataEnded,
                              &SNDPKTPLAY_submitspace};

// Master and members of a new packet sound (the priority keeps it from
// being stolen; the volume goes straight to the program volume).
void SetUpVoices(int master, const PacketRecord& p, const SNDSAMPLEATTR& attr, const SNDPLAYOPTS& o) {
    SNDVOICE* m = SNDVOICEI_get(master);
    const int channels = p.Channels();
    // Length and loop are left open, because a packet sound has no fixed end; what it plays is set
    // by the packets.
    m->loopend = -1;
    m->endframe = 0;
    m->samplerate = p.format.samplerate;
    m->samplerep = p.format.samplerep;
    m->panazimuth = 0;
    m->bank = -1;
    m->patchnum = -1;
    m->detune = attr.detune;
    m->lineardetune = 0;
    m->pitchmult = o.pitchmult;
    m->timemult = o.timemult;
    m->group = 0;
    m->groupmaster = 0;
    m->pitchlfo = nullptr;
    m->pitchlfolen = 0;
    m->pitchlfodepth = 0;
    const float progvol = float(o.vol) / 127.0f;
    for (int i = 0; i < channels; ++i) {
        SNDVOICE* v = SNDVOICEI_get(m->members[i]);
        v->chanazoffset[i] = int16_t(attr.azimuth[i] - uint16_t(kChannelAzimuthOffsets[channels][i]));
        m->chanazoffset[i] = v->chanazoffset[i];
        v->drylevel = o.drylevel;
        v->builtinvol = int8_t(attr.vol > 127 ? 127 : attr.vol);
        v->progvol = progvol;
        v->volcurve = nullptr;
        v->fadestep = 0.0f;
        // One flat segment with the longest tick count and no slope, so the envelope stays at full
        // level.
        v->envsegments = 1;
        v->releaseseg = 0;
        v->curseg = 0;
        v->envvol = 127 << 16;
        v->envslope = 0;
        v->ticksleft = 0x7FFFFFFF;
        v->envelope = nullptr;
        v->vollfo = nullptr;
        v->vollfolen = 0;
        v->finalvol = progvol;
        v->samplerate = p.format.samplerate;
        v->samplerep = p.format.samplerep;
        v->endframe = 0;
        v->loopend = -1;
        v->lfe = i == 5 ? 1 : 0;
        v->fxlevel = o.fxlevel0;
        if (MIX_getbuscount() > 0) v->fxsends[0] = float(o.fxlevel0) / 127.0f;
    }
    // Both branches set the base direction first, and the loop after them adds each channel's own
    // offset to it.
    if (channels == 1) {
        m->azimuth = o.azimuth;
    } else {
        SetDefaultAzimuths(master);
    }
    for (int i = 0; i < channels; ++i) {
        SNDVOICE* v = SNDVOICEI_get(m->members[i]);
        v->azimuth = uint16_t(v->azimuth + v->chanazoffset[i]);
    }
    SNDI_computepitch(master);
}

}  // namespace

void SNDPKTPLAYI_init(int slots) {
    // The table has a fixed size, so the wanted count is clamped to it. Handles are checked
    // against this number.
    gSlotCount = slots < 0 ? 0 : slots > kMaxStreamsLimit ? kMaxStreamsLimit : slots;
    std::memset(gPlayers, 0, sizeof gPlayers);
    gCallbackCount = 0;
    SetPacketSource(&kSource);
}

void SNDPKTPLAYI_shutdown() {
    // The source is withdrawn before the table is cleared, so that new pulls do not go to players
    // that are gone.
    SetPacketSource(nullptr);
    std::memset(gPlayers, 0, sizeof gPlayers);
    gSlotCount = 0;
    gCallbackCount = 0;
}

}  // namespace Zod9

using namespace Zod9;

// A ring of n slots holds at most n - 1 packets at once, so ask for one more than should be
// queued.
int SNDPKTPLAY_memsize(int packets) {
    return int(sizeof(PacketRecord)) + (packets > 0 ? packets : 0) * int(sizeof(PacketSlot));
}

// Builds the player inside the caller's block and returns its table index, or SND_NOTHINGFREE if
// the table is full. The block stays the caller's and must outlive the player.
int SNDPKTPLAY_create(SNDPKTRELEASECB release, SNDPKTFRAMESCB frames, void* userdata, void* block, int blocksize) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    if (block == nullptr || reinterpret_cast<uintptr_t>(block) % alignof(PacketRecord) != 0 ||
        blocksize < int(sizeof(PacketRecord))) {
        SND_REPORT("SNDPKTPLAY_create - THE BLOCK IS NULL, MISALIGNED OR SMALLER THAN THE PLAYER RECORD.\n");
        return SND_INVALIDHANDLE;
    }
    // Whole slots that fit behind the record; leftover bytes are unused. The count is then capped
    // at what the 16-bit ring positions can hold.
    const int capacity = (blocksize - int(sizeof(PacketRecord))) / int(sizeof(PacketSlot));
    // A smaller ring still works (a ring of one slot takes no packet at all).
    if (capacity < kMinimumPackets) SND_REPORT("SNDPKTPLAY_create - SPACE FOR AT LEAST 8 PACKETS IS REQUIRED.\n");
    SNDlock();
    int handle = SND_NOTHINGFREE;
    for (int i = 0; i < gSlotCount; ++i) {
        if (gPlayers[i] != nullptr) continue;
        auto* p = new (block) PacketRecord{};
        p->capacity = uint16_t(capacity > 0xFFFF ? 0xFFFF : capacity);
        p->release = release;
        p->frames = frames;
        p->userdata = userdata;
        // Zero would be a valid voice handle, so "no sound" needs its own value after the zeroing
        // construction.
        p->voicehandle = -1;
        gPlayers[i] = p;
        handle = i;
        break;
    }
    SNDunlock();
    return handle;
}

// Resets the ring and counters, then allocates the voices and starts them with no data. Packet
// numbers begin again at 0, so packets are submitted after this call and not before.
int SNDPKTPLAY_start(int handle, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr, SNDPLAYOPTS* options) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    RequireLock("SNDPKTPLAY_start");
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p == nullptr || format == nullptr || attr == nullptr || options == nullptr) return SND_NOTHINGFREE;
    SNDI_checkplayopts(options);
    p->format = *format;
    p->nextnumber = 0;
    p->released = p->takenbyall = 0;
    p->framesqueued = p->framestaken = 0;
    p->releasepos = p->writepos = 0;
    p->dataended = 0;
    for (int c = 0; c < 6; ++c) {
        p->channel[c] = ChannelCursor{};
        p->timestretch[c] = const_cast<uint8_t*>(attr->timestretch[c]);
        p->timestretchbytes[c] = attr->timestretchlength[c];
    }
    int32_t voicehandle = -1;
    const int master = SNDVOICEI_alloc(p->Channels(), kPacketPriority, &voicehandle, 0, gSnd.voiceCount);
    if (master < 0) {
        p->voicehandle = SND_NOTHINGFREE;
        return SND_NOTHINGFREE;
    }
    p->voicehandle = voicehandle;
    const SNDVOICE* m = SNDVOICEI_get(master);
    // Picks the member with the highest voice index as the one that counts frames. With members 4,
    // 9 and 6 it is member 1.
    int highest = -1;
    for (int i = 0; i < p->Channels(); ++i)
        if (m->members[i] > highest) {
            highest = m->members[i];
            p->countingmember = uint8_t(i);
        }
    if (attr->vol > 127) SND_REPORT("SNDPKTPLAY_start - VOL OF %i IN SNDSAMPLEATTR IS INVALID.\n", attr->vol);
    SetUpVoices(master, *p, *attr, *options);
    SNDSTARTDATA start{};
    // No sample pointers are passed: the data reaches the voices later, through the packet source.
    start.playtype = 0;
    for (int c = 0; c < p->Channels(); ++c) {
        start.timestretch[c] = p->timestretch[c];
        start.timestretchbytes[c] = p->timestretchbytes[c];
    }
    start.endframe = 0;
    start.loopstart = -1;
    start.loopend = -1;
    start.version = attr->platformversion;
    start.lowpass = options->lowpasscutoff;
    start.highpass = options->highpasscutoff;
    SNDPLATFORM_start(master, &start);
    return voicehandle;
}

int SNDPKTPLAY_submit(int handle, const SNDPACKET* packet) { return SNDPKTPLAYI_submitbounded(handle, packet, nullptr); }

// Appends one packet for all channels and returns its number, counted from 0 since the start, or
// an error code. The content checks only report, so a packet with no frames still enters the ring.
// channelBytes gives the readable size for each channel, and null leaves the sizes unbounded.
int SNDPKTPLAYI_submitbounded(int handle, const SNDPACKET* packet, const uint32_t* channelBytes) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    RequireLock("SNDPKTPLAY_submit");
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p == nullptr || packet == nullptr) return SND_INVALIDHANDLE;
    if (!HasSound(*p)) SND_REPORT("SNDPKTPLAY_submit - DO NOT SUBMIT PACKETS BEFORE STARTING.\n");
    const uint32_t frames = packet->numframes & kFramesMask;
    if (frames == 0) SND_REPORT("SNDPKTPLAY_submit - SNDPACKET.numframes OF %i IS NOT VALID.\n", int(frames));
    if (packet->psamples[0] == nullptr) SND_REPORT("SNDPKTPLAY_submit - SNDPACKET.psamples[0] WAS NULL.\n");
    // One slot always stays free of queued packets. It protects the packet that all channels have
    // taken but that is not yet released; without it, a full ring would overwrite that slot before
    // its address went back to the caller.
    for (int c = 0; c < p->Channels(); ++c)
        if (p->channel[c].queued >= p->capacity - 1) return SND_QUEUEFULL;
    PacketSlot& slot = p->Ring()[p->writepos];
    slot.number = p->nextnumber;
    slot.frames = packet->numframes;
    for (int c = 0; c < 6; ++c) {
        slot.samples[c] = c < p->Channels() ? packet->psamples[c] : nullptr;
        slot.bytes[c] = channelBytes != nullptr && c < p->Channels() ? channelBytes[c] : 0;
    }
    for (int c = 0; c < p->Channels(); ++c) ++p->channel[c].queued;
    p->framesqueued += int32_t(frames);
    // A new packet takes back an earlier end-of-data mark.
    p->dataended = 0;
    const int number = p->nextnumber++;
    if (++p->writepos >= p->capacity) p->writepos = 0;
    return number;
}

void SNDPKTPLAYI_enddata(int handle) {
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p != nullptr) p->dataended = 1;
}

int SNDPKTPLAY_submitspace(int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    RequireLock("SNDPKTPLAY_submitspace");
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p == nullptr) return SND_INVALIDHANDLE;
    if (!HasSound(*p)) SND_REPORT("SNDPKTPLAY_submitspace - DO NOT CALL BEFORE SNDPKTPLAY_start.\n");
    // The channel with the most packets ahead limits the space. With 8 slots and 3 and 5 packets
    // queued, 8 - 1 - 5 = 2 more fit.
    int largest = 0;
    for (int c = 0; c < p->Channels(); ++c)
        if (p->channel[c].queued > largest) largest = p->channel[c].queued;
    return p->capacity - 1 - largest;
}

int SNDPKTPLAY_framesoutstanding(int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    RequireLock("SNDPKTPLAY_framesoutstanding");
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p == nullptr) return SND_INVALIDHANDLE;
    if (!HasSound(*p)) SND_REPORT("SNDPKTPLAY_framesoutstanding - DO NOT CALL BEFORE SNDPKTPLAY_start.\n");
    // Covers both packets still waiting and frames already handed out but not yet reported as
    // used.
    return p->framesqueued + p->framestaken;
}

int SNDPKTPLAY_stop(int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    RequireLock("SNDPKTPLAY_stop");
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p == nullptr) return SND_INVALIDHANDLE;
    if (!HasSound(*p)) {
        SND_REPORT("SNDPKTPLAY_stop - DO NOT CALL BEFORE SNDPKTPLAY_start.\n");
        return 0;
    }
    // The order matters: the sound ends first, then the waiting notices are delivered while the
    // record is intact, and after that the handle and the time-stretch data are dropped.
    SNDstop(p->voicehandle);
    SNDPKTPLAYI_docallbacks();
    p->voicehandle = -1;
    for (uint8_t*& data : p->timestretch) {
        if (data != nullptr) SNDI_free(data);
        data = nullptr;
    }
    return 0;
}

// Calls the release callback at once, without the queue, for each packet not yet released, oldest
// first. With 8 slots, a release position of 6 and 3 packets pending, it visits slots 6, 7 and 0.
void SNDPKTPLAYI_releasequeued(int handle) {
    PacketRecord* p = handle >= 0 && handle < gSlotCount ? gPlayers[handle] : nullptr;
    if (p == nullptr || p->release == nullptr) return;
    int32_t pending = p->nextnumber - p->released;
    for (uint16_t at = p->releasepos; pending > 0; --pending) {
        p->release(p->Ring()[at].samples[0], p->userdata);
        if (++at >= p->capacity) at = 0;
    }
    p->released = p->nextnumber;
    p->releasepos = p->writepos;
}

int SNDPKTPLAY_destroy(int handle) {
    if (!gSnd.initialized) return SND_NOTINITIALIZED;
    SNDlock();
    // Empties the table entry and frees nothing, as the block is the caller's. Notices still
    // queued for this handle are skipped by docallbacks while the entry is empty.
    if (CheckHandle(handle, __LINE__) != nullptr) gPlayers[handle] = nullptr;
    SNDunlock();
    return 0;
}

// Hands a channel its next packet, or null when none is queued. Before that it may queue the
// release of the oldest packet, and afterwards it updates the frame counts.
const void* SNDPKTPLAYI_get(int handle, int channel, int* frames, int* continuation, int* bytes) {
    if (!gSnd.initialized) return nullptr;
    PacketRecord* p = CheckHandle(handle, __LINE__);
    if (p == nullptr || channel < 0 || channel >= p->Channels()) return nullptr;
    // The oldest packet is done once every channel has moved past it.
    if (EveryChannelTookMoreThan(*p, p->released)) {
        // This runs before the empty test, so the last packet is released even when a channel asks
        // again and finds nothing. At most one packet is released per call, which is enough
        // because one call can move the slowest channel by one packet at most.
        if (p->release != nullptr)
            QueueCallback(1, handle, reinterpret_cast<intptr_t>(p->Ring()[p->releasepos].samples[0]),
                          "SNDPKTPLAYI_get - INTERNAL ERROR, OUT OF CALLBACK REQUEST LIST SPACE.\n");
        if (++p->releasepos >= p->capacity) p->releasepos = 0;
        ++p->released;
    }
    ChannelCursor& cursor = p->channel[channel];
    if (cursor.queued == 0) return nullptr;
    const PacketSlot& slot = p->Ring()[cursor.readpos];
    if (frames != nullptr) *frames = int(slot.frames & kFramesMask);
    if (continuation != nullptr) *continuation = (slot.frames & kContinuationBit) != 0 ? 1 : 0;
    if (bytes != nullptr) {
        // No stated size, or one above the limit, is passed on as the unbounded value, which also
        // keeps the cast to int in range.
        const uint32_t b = slot.bytes[channel];
        *bytes = b == 0 || b > uint32_t(kUnboundedPacketBytes) ? kUnboundedPacketBytes : int(b);
    }
    ++cursor.readpos;
    ++cursor.taken;
    // The frames move once per packet, when the last channel takes it. In a stereo packet of 1024
    // frames the first channel's call changes nothing, and the second moves 1024 from queued to
    // taken.
    if (EveryChannelTookMoreThan(*p, p->takenbyall)) {
        ++p->takenbyall;
        const int32_t moved = int32_t(slot.frames & kFramesMask);
        p->framesqueued -= moved;
        p->framestaken += moved;
    }
    if (cursor.readpos >= p->capacity) cursor.readpos = 0;
    --cursor.queued;
    // Null already means an empty queue, so a packet with no data for this channel returns a
    // marker pointer instead.
    return slot.samples[channel] != nullptr ? slot.samples[channel] : NoChannelData();
}

void SNDPKTPLAYI_freeframes(int handle, int member, int frames) {
    if (!gSnd.initialized) return;
    PacketRecord* p = CheckHandle(handle, __LINE__);
    // Reports from the other members are ignored; otherwise a stereo sound would subtract its
    // frames twice.
    if (p == nullptr || member != p->countingmember) return;
    p->framestaken -= frames;
    if (p->frames == nullptr) return;
    if (frames < 0 || frames > 65535)
        SND_REPORT("SNDPKTPLAYI_freeframes - INTERNAL ERROR, FRAMES OF %i OUT OF RANGE.\n", frames);
    // The caller's callback is not run here; the count waits in the queue for docallbacks.
    QueueCallback(0, handle, frames, "SNDPKTPLAYI_freeframes - INTERNAL ERROR, OUT OF CALLBACK REQUEST LIST SPACE.\n");
}

int SNDPKTPLAYI_voicetopackethandle(int voice) {
    // A linear search that matches the voice against the one SNDI_checkhandle returns for each
    // player's stored handle. Players without a sound are skipped.
    for (int i = 0; i < gSlotCount; ++i)
        if (gPlayers[i] != nullptr && HasSound(*gPlayers[i]) && SNDI_checkhandle(gPlayers[i]->voicehandle) == voice)
            return i;
    SND_REPORT("SNDPKTPLAYI_voicetopackethandle - COULDN'T FIND HANDLE.\n");
    return -1;
}

void SNDPKTPLAYI_docallbacks() {
    // A callback may submit or stop: work on a copy so the queue can refill.
    const int count = gCallbackCount;
    CallbackRequest pending[kCallbackQueueSize];
    std::memcpy(pending, gCallbacks, sizeof(CallbackRequest) * size_t(count));
    // Emptied before the first callback runs, so that requests queued by a callback are kept for
    // the next round and not wiped.
    gCallbackCount = 0;
    for (int i = 0; i < count; ++i) {
        const CallbackRequest& r = pending[i];
        // Looked up again for each request, because an earlier callback may have destroyed the
        // player.
        PacketRecord* p = r.handle >= 0 && r.handle < gSlotCount ? gPlayers[r.handle] : nullptr;
        if (p == nullptr) continue;
        if (r.kind == 1) {
            if (p->release != nullptr) p->release(reinterpret_cast<const void*>(r.value), p->userdata);
        } else if (p->frames != nullptr) {
            p->frames(r.handle, int(r.value), p->userdata);
        }
    }
}

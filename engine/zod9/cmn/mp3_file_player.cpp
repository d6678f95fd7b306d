// The MP3 format player of the generic file player: whole MPEG audio frames
// go to one packet player, whose voice decodes them in the mixer (sample
// representation 16). From memory the frames are walked in the image; from
// a stream the parse function cuts one chunk per frame (tags and junk in
// chunks of their own) and a 100 Hz client hands the frames on.
#include <cstring>
#include <new>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/format_headers.h"
#include "engine/zod9/cmn/format_player_base.h"
#include "engine/zod9/cmn/generic_player.h"
#include "engine/zod9/cmn/snd_packet_player.h"
#include "engine/zod9/cmn/snd_tags.h"
#include "engine/zod9/mix/unpackers.h"
#include "engine/zod9/mix/variable_clients.h"

namespace Zod9 {
namespace {

using Formats::MpegFrameHeader;
using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

constexpr int kMemPackets = 10;
// One more than kSlots: the packet player gets memory for 11 packets while Feed stops at 10 in
// flight.
constexpr int kStreamPackets = 11;
constexpr int kSlots = 10;
constexpr int kMaxFrameBytes = 1440;
// Goes into the top bit of a packet's frame count for each packet after the first; the lower bits
// still hold the count.
constexpr uint32_t kContinues = 0x80000000u;

// The instance and its packet player share one allocation: the object comes first and the packet
// player's memory starts at BlockOffset. Memory mode works with image, imageSize and position;
// stream mode works with expected, slot, client and stream.
struct Mp3Player : FormatPlayerBase {
    // Memory: follows position. Stream: the bytes of the submitted frame chunks, without tags and
    // junk.
    int64_t consumed;
    int64_t samples;  // of frames played (memory) or submitted (stream)
    // Header of the latest frame that Submit got through. GetPosition and GetLength calculate from
    // it, so they have nothing to work with until one frame is submitted.
    MpegFrameHeader last;
    const uint8_t* image;
    int64_t imageSize;
    int64_t position;  // memory: the next frame's offset
    int64_t fileSize;
    int64_t expected;  // stream: bytes not yet cut into chunks
    // Stream chunks whose bytes a packet still points at; a null entry is free. ChunkDone finds
    // the chunk again by its data address.
    Stream::ChunkInfo* slot[kSlots];
    int32_t inFlight;
    // Not lowered on release, so zero means that no packet has gone out yet.
    int32_t submitted;
    // Part of the instance, so it must be removed from the client list before the instance is
    // freed.
    SNDCLIENT client;
    bool clientAdded;
    TapStruct* stream;

    uint8_t* PacketBlock() { return reinterpret_cast<uint8_t*>(this) + BlockOffset(); }
    // Rounds the object size up to a multiple of 16: 200 becomes 208, and 208 stays 208.
    static int BlockOffset() { return (int(sizeof(Mp3Player)) + 15) & ~15; }
};

// The channel count and rate come from a frame header, so a frame must be classified before the
// voice can start. On failure voice stays negative, which Feed reads as not started.
bool StartVoice(Mp3Player* p, const MpegFrameHeader& h) {
    FillPlayRecords(p, h.channels, h.samplerate, 16);
    p->voice = SNDPKTPLAY_start(p->packetHandle, &p->format, &p->attr, &p->options);
    return p->voice >= 0;
}

// The packet points at the frame bytes, so the caller must keep them in place until the release
// callback. On false no counter has changed and the frame is still the caller's to deal with.
bool Submit(Mp3Player* p, const uint8_t* frame, const MpegFrameHeader& h) {
    // A frame starts with eleven set bits: FF FB passes because FB & E0 is E0, while FF 1B fails
    // because 1B & E0 is 0.
    if ((frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0)) {
        SND_REPORT("GP MP3: INVALID MPEG DATA!\n");
        return false;
    }
    SNDPACKET packet{};
    // With 1152 samples the first packet carries 0x00000480 and the later ones 0x80000480.
    packet.numframes = uint32_t(h.samplesPerFrame) | (p->submitted > 0 ? kContinues : 0u);
    packet.psamples[0] = frame;
    if (SNDPKTPLAY_submit(p->packetHandle, &packet) < 0) return false;
    ++p->submitted;
    ++p->inFlight;
    p->last = h;
    return true;
}

// The next frame of a memory image at or after `at` (tags and junk skipped);
// -1 when none is left.
int64_t NextFrame(const Mp3Player* p, int64_t at, MpegFrameHeader* h, bool reportLostSync) {
    while (at < p->imageSize) {
        const uint8_t* data = p->image + at;
        const size_t available = size_t(p->imageSize - at);
        switch (Formats::ClassifyMpeg(data, available, h)) {
            case Formats::MPEG_FRAME:
                // A frame cut short by the end of the image is not returned, so playback ends with
                // the last whole one. The lower limit also makes sure that callers who add
                // frameBytes move forward.
                if (int64_t(h->frameBytes) > int64_t(available) || h->frameBytes <= 4) return -1;
                return at;
            // An ID3 version 1 tag closes a file, so no audio is looked for behind it.
            case Formats::MPEG_ID3V1: return -1;
            case Formats::MPEG_ID3V2: {
                const int64_t length = Formats::Id3v2Length(data, available);
                if (length <= 0) return -1;
                // A tag length that runs past the image needs no check of its own: the loop
                // condition fails and the result is -1.
                at += length;
                break;
            }
            case Formats::MPEG_RIFF: {
                const int64_t start = Formats::RiffMpegStart(data, available);
                if (start <= 0) return -1;
                at += start;
                break;
            }
            default: {
                const int64_t skip = Formats::MpegResync(data, available);
                if (skip <= 0) {
                    if (reportLostSync) SND_REPORT("GP MP3: invalid MP3 data, can't find sync!\n");
                    return -1;
                }
                at += skip;
            }
        }
    }
    return -1;
}

// Both conditions count: when the image is used up, the last packets are still waiting to be
// played.
void FinishIfDrained(Mp3Player* p, bool nothingLeft) {
    if (nothingLeft && p->inFlight == 0) p->status = GenericPlayer::kFinished;
}

// The release callback of memory mode. Each returned packet is replaced by at most one new frame,
// which keeps the queue at the depth StartMem gave it.
void FrameDone(const void*, void* context) {
    auto* p = static_cast<Mp3Player*>(context);
    --p->inFlight;
    p->samples += p->last.samplesPerFrame;
    MpegFrameHeader h;
    const int64_t at = NextFrame(p, p->position, &h, false);
    if (at >= 0 && Submit(p, p->image + at, h)) {
        p->position = at + h.frameBytes;
        p->consumed = p->position;
        return;
    }
    // Also reached when the packet player refuses the frame. With position at the end, later
    // callbacks find no frame, so the player drains and finishes.
    p->position = p->imageSize;
    FinishIfDrained(p, true);
}

// Null means that the instance memory is missing; a failed packet player shows as a negative
// packetHandle instead. The status starts as finished, so a player that its start function gives
// up on already reads as over.
Mp3Player* Allocate(PlayParams* params, int packets, SNDPKTRELEASECB release) {
    const int bytes = Mp3Player::BlockOffset() + SNDPKTPLAY_memsize(packets);
    void* memory = SNDI_alloc(bytes, "MP3 Player Instance");
    if (memory == nullptr) return nullptr;
    auto* p = new (memory) Mp3Player{};
    p->params = params;
    p->status = GenericPlayer::kFinished;
    p->voice = -1;
    p->packetHandle = SNDPKTPLAY_create(release, nullptr, p, p->PacketBlock(), SNDPKTPLAY_memsize(packets));
    return p;
}

// The image is not copied and must stay in place while the player runs, since packets and
// NextFrame read from it. Unplayable data still gives a player, already finished, which has to be
// stopped like any other.
void* StartMem(PlayParams* params, const uint8_t* data, int bytes) {
    Mp3Player* p = Allocate(params, kMemPackets, &FrameDone);
    if (p == nullptr) return nullptr;
    p->image = data;
    p->imageSize = bytes;
    p->fileSize = bytes;
    MpegFrameHeader h;
    const int64_t first = p->packetHandle >= 0 ? NextFrame(p, 0, &h, true) : -1;
    if (first < 0 || !StartVoice(p, h)) {
        p->consumed = bytes;  // nothing playable: finished at once
        return p;
    }
    p->status = GenericPlayer::kPlaying;
    int64_t at = first;
    for (int i = 0; i < kMemPackets && at >= 0; ++i) {
        // Leaving here keeps `at` on the frame that did not go out, so position points to it and
        // FrameDone tries it next.
        if (SNDPKTPLAY_submitspace(p->packetHandle) <= 0 || !Submit(p, p->image + at, h)) break;
        at += h.frameBytes;
        at = NextFrame(p, at, &h, false);
    }
    p->position = at >= 0 ? at : p->imageSize;
    p->consumed = p->position;
    return p;
}

// Stream mode -----------------------------------------------------------------

bool StreamEnded(const Mp3Player* p) { return p->expected <= 0 && Stream::GetGettableBytes(p->stream) == 0; }

// The release callback of stream mode. It returns the chunk to the stream but submits nothing;
// Feed refills the free slot on a later tick.
void ChunkDone(const void* samples, void* context) {
    auto* p = static_cast<Mp3Player*>(context);
    bool found = false;
    for (Stream::ChunkInfo*& chunk : p->slot)
        if (chunk != nullptr && chunk->pData == samples) {
            Stream::ReleaseChunk(p->stream, chunk);
            chunk = nullptr;
            found = true;
            break;
        }
    if (!found) SND_REPORT("MP3Player: didn't release a chunk!\n");
    --p->inFlight;
    if (p->inFlight == 0 && StreamEnded(p)) p->status = GenericPlayer::kFinished;
}

// 100 Hz: hands the cut frames to the packet player.
void Feed(void* context) {
    auto* p = static_cast<Mp3Player*>(context);
    while (Stream::GetGettableBytes(p->stream) > 0 && p->inFlight < kSlots) {
        int free = -1;
        for (int i = 0; i < kSlots && free < 0; ++i)
            if (p->slot[i] == nullptr) free = i;
        // Space is asked for once a voice exists; the first frame has to pass because it starts
        // the voice. Returning before GetChunk leaves the chunk in the stream for the next tick.
        if (free < 0 || (p->voice >= 0 && SNDPKTPLAY_submitspace(p->packetHandle) <= 0)) return;
        Stream::ChunkInfo* chunk = Stream::GetChunk(p->stream);
        if (chunk == nullptr) {
            SND_REPORT("GP MP3: Streamer claims there is gettable data, but GetChunk failed!\n");
            return;
        }
        MpegFrameHeader h;
        if (Formats::ClassifyMpeg(chunk->pData, chunk->size, &h) != Formats::MPEG_FRAME) {
            Stream::ReleaseChunk(p->stream, chunk);  // a tag or junk: nothing to play
            continue;
        }
        if (h.frameBytes != int(chunk->size) && !StreamEnded(p)) SND_REPORT("ChunkSize does not match!\n");
        if (h.frameBytes > kMaxFrameBytes) SND_REPORT("GP MP3: suspiciosly large MP3 frame!\n");
        // If the voice does not start, this frame is dropped and the next one tries again.
        if (p->voice < 0 && !StartVoice(p, h)) {
            Stream::ReleaseChunk(p->stream, chunk);
            continue;
        }
        // The slot is filled before the submit because ChunkDone looks there. A refused packet is
        // undone by hand, or the chunk would stay out of the stream until Stop.
        p->slot[free] = chunk;
        if (!Submit(p, chunk->pData, h)) {
            SND_REPORT("PKTPLAY_submit ERROR!\n");
            Stream::ReleaseChunk(p->stream, chunk);
            p->slot[free] = nullptr;
            continue;
        }
        p->samples += h.samplesPerFrame;
        p->consumed += chunk->size;
        // Revives a player that had run dry; other states, such as a pause, are left alone.
        p->status = p->status == GenericPlayer::kFinished ? GenericPlayer::kPlaying : p->status;
    }
    // Needed when the last chunks were tags or junk: they make no packet, so no ChunkDone follows
    // to finish the player.
    if (p->inFlight == 0 && StreamEnded(p)) p->status = GenericPlayer::kFinished;
}

// Takes none of the first bytes (consumed is 0): the frames all arrive through Parse and Feed. The
// voice is still missing on return, although the status already says playing.
void* StartStream(PlayParams* params, const uint8_t*, int, const char*, TapStruct* stream, int* consumed,
                  int fileSize) {
    *consumed = 0;
    Mp3Player* p = Allocate(params, kStreamPackets, &ChunkDone);
    if (p == nullptr) return nullptr;
    if (p->packetHandle < 0) SND_REPORT("GenericPlayer: MP3: Couldn't create packet player!\n");
    p->stream = stream;
    p->streamMode = 1;
    // A negative size means unknown, and the stream's current size stands in for it.
    p->fileSize = fileSize >= 0 ? fileSize : int64_t(Stream::GetCurrentSize(stream));
    p->expected = p->fileSize;
    p->status = GenericPlayer::kPlaying;
    p->client = SNDCLIENT{nullptr, nullptr, &Feed, p};
    SNDI_clientadd(&p->client);
    p->clientAdded = true;
    return p;
}

// Returns 0 to wait for more data, 1 when a chunk was cut and more follow, and 2 when the cut is
// the last one.
int Parse(const uint8_t* data, uint32_t available, uint32_t, void* state, uint32_t* chunkSize) {
    auto* p = static_cast<Mp3Player*>(state);
    *chunkSize = 0;
    if (available < 4) return 0;
    // Cuts `bytes` off the file: the last cut ends the request.
    auto cut = [&](int64_t bytes) {
        *chunkSize = uint32_t(bytes);
        p->expected -= bytes;
        // With 834 bytes expected and frames of 417, the first cut leaves 417 and returns 1, the
        // second leaves 0 and returns 2.
        return p->expected > 0 ? 1 : 2;
    };
    MpegFrameHeader h;
    switch (Formats::ClassifyMpeg(data, available, &h)) {
        case Formats::MPEG_FRAME:
            if (h.frameBytes > kMaxFrameBytes) SND_REPORT("Surely MP3 blocksize is too big!\n");
            if (h.frameBytes <= 4) return cut(available);
            // A frame is cut whole or not at all, because Feed submits each chunk as one packet.
            if (uint32_t(h.frameBytes) > available) return 0;
            return cut(h.frameBytes);
        case Formats::MPEG_ID3V1:
            *chunkSize = available;  // the audio ends here
            // Clearing the rest lets StreamEnded become true once the waiting chunks are fetched.
            p->expected = 0;
            return 2;
        case Formats::MPEG_ID3V2: {
            const int64_t length = Formats::Id3v2Length(data, available);
            if (length < 0 || length > int64_t(available)) return 0;
            return cut(length);
        }
        case Formats::MPEG_RIFF: {
            if (available < 20) return 0;
            if (std::memcmp(data + 8, "WAVE", 4) != 0) {
                *chunkSize = available;
                p->expected = 0;
                return 2;
            }
            const int64_t start = Formats::RiffMpegStart(data, available);
            if (start <= 0) return 0;
            return cut(start);
        }
        default: {
            const int64_t skip = Formats::MpegResync(data, available);
            if (skip <= 0) return 0;
            return cut(skip);
        }
    }
}

// The packet player goes first, since its packets point into the chunks released after it. The
// client must be gone before the memory is freed, because Feed receives this instance as its
// context.
int Stop(void* state) {
    auto* p = static_cast<Mp3Player*>(state);
    if (p == nullptr) return 0;
    if (p->status != GenericPlayer::kStopped) {
        if (p->packetHandle >= 0) {
            if (p->voice >= 0) SNDPKTPLAY_stop(p->packetHandle);
            SNDPKTPLAY_destroy(p->packetHandle);
            p->packetHandle = -1;
        }
        if (p->stream != nullptr)
            for (Stream::ChunkInfo*& chunk : p->slot)
                if (chunk != nullptr) Stream::ReleaseChunk(p->stream, chunk);
        if (p->clientAdded) SNDI_clientremove(&p->client);
        p->clientAdded = false;
        p->status = GenericPlayer::kStopped;
    }
    // The instance was built with placement new, so the destructor is called by hand before the
    // block is freed.
    p->~Mp3Player();
    SNDI_free(p);
    return 0;
}

// 100 frames of 1152 samples at 44100 Hz give 2.61 seconds. In stream mode samples grows on
// submit, so the position runs ahead of what is heard by the queued frames.
int GetPosition(void* state, float* seconds) {
    auto* p = static_cast<Mp3Player*>(state);
    *seconds = p->last.samplerate > 0 ? float(p->samples) / float(p->last.samplerate) : 0.0f;
    return 0;
}
// An estimate that treats the whole file, tags included, as frames of the latest size: 4170000
// bytes in frames of 417 are 10000 frames, at 1152 samples and 44100 Hz about 261 seconds. Until a
// frame is submitted the result is -1 with an error code.
int GetLength(void* state, float* seconds) {
    auto* p = static_cast<Mp3Player*>(state);
    *seconds = -1.0f;
    if (p->last.samplerate <= 0) return RESULT_INVALIDOBJECT;
    if (p->streamMode != 0 && (p->status == GenericPlayer::kStopped || p->status == GenericPlayer::kFinished))
        return 0;
    if (p->last.frameBytes <= 0) return 0;
    *seconds = float(double(p->fileSize) / p->last.frameBytes * p->last.samplesPerFrame / p->last.samplerate);
    return 0;
}

// Filled by position, so the order must match the fields of PlayerDriver.
const PlayerDriver kMp3Driver = {&StartMem,        &StartStream,      &FormatPause,       &FormatResume,
                                 &Stop,            &FormatSetDry,     &FormatSetWet,      &FormatSetPitch,
                                 &FormatSetVolume, &FormatSetLowPass, &FormatSetHighPass, &FormatGetStatus,
                                 &GetPosition,     &GetLength,        &Parse};

// Three frame headers in a row, an ID3 version 2 tag, or a RIFF/WAVE file
// whose format tag says MPEG.
int DetectMp3(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format) {
    int count = 0;
    bool recognised = false;
    int64_t at = 0;
    while (count < 3 && at < bytes && !recognised) {
        MpegFrameHeader h;
        const size_t available = size_t(bytes - at);
        switch (Formats::ClassifyMpeg(data + at, available, &h)) {
            case Formats::MPEG_FRAME:
                ++count;
                // At least one byte, so that a header without a length cannot stall the scan.
                at += h.frameBytes > 0 ? h.frameBytes : 1;
                break;
            case Formats::MPEG_ID3V2: recognised = true; break;
            case Formats::MPEG_RIFF:
                // Headers counted before the RIFF start no longer help: the format tag alone
                // decides.
                count = 0;
                recognised = Formats::RiffMpegStart(data + at, available) > 0;
                at = bytes;  // the scan ends with the RIFF walk
                break;
            default: ++at;
        }
    }
    if (!recognised && count < 3) return 0;
    *driver = &kMp3Driver;
    *format = kFormatMp3;
    // One below the 100 that DetectAiff and DetectWave return.
    return 99;
}

PlayerDriverLink gMp3Link{nullptr, nullptr, &DetectMp3};

}  // namespace

// The flag keeps the decoder link and the registration of gMp3Link to a single run, however often
// this is called.
int GenericPlayer::LinkMp3Player() {
    static bool linked = false;
    if (!linked) {
        SNDSYS_linklayer3();
        RegisterFormat(&gMp3Link);
    }
    linked = true;
    return RESULT_OK;
}

}  // namespace Zod9

/*
 * Converts integer PCM from AIFF and WAVE files to 16-bit samples in four fixed buffers and plays
 * them through a packet player. Both formats share one instance type and one set of functions,
 * with a flag for the byte order and sign rules. From memory, the start function fills the buffers
 * and each released packet refills its own buffer from the image. From a stream, the start
 * function submits what the first bytes hold, Parse cuts the rest into chunks, and Feed converts
 * them into free buffers, called by both Parse and the release callback. The player is finished
 * when no packet is in flight and no sample bytes remain.
 */
#include "engine/zod9/cmn/pcm_file_players.h"

#include <cstring>
#include <new>

#include "engine/zod9/cmn/base/snd_codes.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/cmn/format_headers.h"
#include "engine/zod9/cmn/format_player_base.h"
#include "engine/zod9/cmn/snd_packet_player.h"
#include "engine/zod9/cmn/snd_tags.h"
#include "engine/zod9/cmn/snd_voice.h"
#include "engine/zod9/coda/pcm_converters.h"

namespace Zod9 {
namespace {

using qv::core::filesys::Stream;
using qv::core::filesys::TapStruct;

constexpr int kBuffers = 4;
constexpr int kBufferBytes = 4096;
constexpr int kDecodeBytes = kBuffers * kBufferBytes;
constexpr int kPackets = 12;
// Counts samples over all channels: 2048 samples of 16 bits fill one buffer of 4096 bytes, which
// is 1024 frames in stereo.
constexpr int kChunkFrames = 2048;
constexpr uint32_t kContinues = 0x80000000u;

// Holds two allocations: the object with the packet player's memory behind it, and the decode
// buffers. A buffer belongs to the packet player from a successful submit until its release
// callback.
struct PcmPlayer : FormatPlayerBase {
    // Counts file bytes that were submitted, without the header.
    int32_t consumed;
    int32_t framesOut;
    bool aiff;
    int32_t channels;
    int32_t bytesPerSample;
    int32_t frames;
    float rate;
    // Sample bytes still to be taken from the file: by a submit in memory mode, and by the
    // pre-fill and then Parse in stream mode.
    int64_t remaining;
    // File bytes per piece, a multiple of the frame size. The converted size differs: 6144 bytes
    // of 24-bit data become 4096.
    int32_t chunkSize;
    CIntDecS16* converter;
    uint8_t* buffers;
    uint8_t inUse[kBuffers];
    // The stream chunk that buffer i was converted from, handed back when the packet returns. Null
    // for pre-filled buffers and in memory mode.
    Stream::ChunkInfo* chunk[kBuffers];
    int32_t inFlight;
    Stream::ChunkInfo* held;
    int32_t catchingUp;
    // Feed calls still to go before the held chunk is returned; starts at the number of pre-filled
    // packets.
    int32_t catchUpCount;
    int32_t packetsSent;
    const uint8_t* cursor;  // memory image: the next sample
    TapStruct* stream;

    int FrameBytes() const { return channels * bytesPerSample; }
    // Channel c's 16-bit samples inside buffer i; strides are kept even so
    // every channel starts on a sample boundary.
    int16_t* Channel(int i, int c) const {
        // Five channels give 819, made even as 818. The largest 16-bit piece then has 4090 bytes,
        // or 409 frames, which is exactly 818 bytes per channel.
        const int stride = (kBufferBytes / channels) & ~1;
        return reinterpret_cast<int16_t*>(buffers + i * kBufferBytes + c * stride);
    }
    uint8_t* PacketBlock() { return reinterpret_cast<uint8_t*>(this) + BlockOffset(); }
    static int BlockOffset() { return (int(sizeof(PcmPlayer)) + 15) & ~15; }
};

const char* Name(const PcmPlayer* p) { return p->aiff ? "AIFF" : "WAVE"; }

void ReleaseMem(const void* samples, void* context);
void ReleaseStreamed(const void* samples, void* context);

// The buffer whose first channel the released packet pointed at, or -1.
int BufferOf(const PcmPlayer* p, const void* samples) {
    for (int i = 0; i < kBuffers; ++i)
        if (samples == p->Channel(i, 0)) return i;
    SND_REPORT("GP %s:Couldn't work out which coda buffer is being released!\n", Name(p));
    return -1;
}

// Converts `bytes` of interleaved file data into buffer i and submits it.
void SubmitPiece(PcmPlayer* p, int i, const uint8_t* data, int bytes) {
    const int frames = bytes / p->FrameBytes();
    // Six entries are enough because Prepare turns away files with more channels.
    int16_t* channels[6];
    for (int c = 0; c < p->channels; ++c) channels[c] = p->Channel(i, c);
    p->converter->SetInput(data, bytes, frames);
    p->converter->Decode(channels, frames);
    SNDPACKET packet{};
    // The first packet goes out without the flag and each later one with it, even after the queue
    // has run empty.
    packet.numframes = uint32_t(frames) | (p->packetsSent > 0 ? kContinues : 0u);
    for (int c = 0; c < p->channels; ++c) packet.psamples[c] = channels[c];
    if (SNDPKTPLAY_submit(p->packetHandle, &packet) < 0) return;
    p->inUse[i] = 1;
    ++p->inFlight;
    ++p->packetsSent;
    p->framesOut += frames;
    p->consumed += bytes;
}

// The next piece of a memory image: whole frames, at most the chunk size
// (half of it for 8-bit data once the first packets are out).
int NextPieceBytes(const PcmPlayer* p, bool refill) {
    int64_t piece = p->chunkSize;
    if (refill && p->bytesPerSample == 1) piece /= 2;
    piece -= piece % p->FrameBytes();
    return int(piece < p->remaining ? piece : p->remaining);
}

void FinishIfDrained(PcmPlayer* p) {
    if (p->inFlight == 0 && p->remaining <= 0) p->status = GenericPlayer::kFinished;
}

// AIFF stores signed big-endian samples; WAVE stores little-endian ones, with 8-bit data unsigned.
// Other sample sizes give null, which makes Prepare fail.
CIntDecS16* MakeConverter(const PcmPlayer* p) {
    CIntDecS16::Kind kind;
    switch (p->bytesPerSample) {
        case 1: kind = p->aiff ? CIntDecS16::kSigned8 : CIntDecS16::kUnsigned8; break;
        case 2: kind = p->aiff ? CIntDecS16::kSigned16Big : CIntDecS16::kSigned16Little; break;
        case 3: kind = p->aiff ? CIntDecS16::kSigned24Big : CIntDecS16::kSigned24Little; break;
        default: return nullptr;
    }
    CIntDecS16* converter = CIntDecS16::Create(kind);
    if (converter != nullptr) {
        const int16_t channels = int16_t(p->channels);
        converter->SetChannels(&channels);
    }
    return converter;
}

// Allocates the instance with its packet player and decode buffers; null
// when the memory is not there (reported).
PcmPlayer* Allocate(PlayParams* params, bool aiff, bool fromStream) {
    const int bytes = PcmPlayer::BlockOffset() + SNDPKTPLAY_memsize(kPackets);
    void* memory = SNDI_alloc(bytes, aiff ? "AIFF Player Instance" : "WAVE Player Instance");
    if (memory == nullptr) return nullptr;
    auto* p = new (memory) PcmPlayer{};
    p->params = params;
    p->aiff = aiff;
    p->status = GenericPlayer::kFinished;
    // Zero would count as a valid handle or voice, so both start at -1.
    p->packetHandle = -1;
    p->voice = -1;
    p->streamMode = fromStream ? 1 : 0;
    p->buffers = static_cast<uint8_t*>(SNDI_alloc(kDecodeBytes, aiff ? "Aiff Player decode buffers"
                                                                       : "Wave Player decode buffers"));
    if (p->buffers == nullptr) {
        if (!fromStream)
            SND_REPORT("MEM PLAYER ERROR. Not enough memory on sound heap.\n");
        else if (aiff)
            SND_REPORT("AIFF PLAYER ERROR. Not enough memory on sound heap.\n");
        else
            SND_REPORT("WAVE PLAYER ERROR. Not enough memory on sound heap.\n");
        return p;
    }
    p->packetHandle = SNDPKTPLAY_create(fromStream ? &ReleaseStreamed : &ReleaseMem, nullptr, p, p->PacketBlock(),
                                        SNDPKTPLAY_memsize(kPackets));
    if (p->packetHandle < 0) SND_REPORT("GP %s: Could not create packet player!", Name(p));
    return p;
}

// Header, records, voice and converter; false when the file must not play.
bool Prepare(PcmPlayer* p, const uint8_t* data, int bytes, Formats::PcmHeader* header) {
    if (p->buffers == nullptr || p->packetHandle < 0) return false;
    const int parsed = p->aiff ? Formats::ParseAiffHeader(data, size_t(bytes), p->streamMode != 0, header)
                               : Formats::ParseWaveHeader(data, size_t(bytes), p->streamMode != 0, header);
    // Written as a negation so that a rate that is not a number is refused too. One to six
    // channels keeps FrameBytes above zero and fits the channel array in SubmitPiece.
    if (parsed != 0 || header->channels < 1 || header->channels > 6 || !(header->samplerate > 0.0f)) return false;
    p->channels = header->channels;
    p->bytesPerSample = header->bytesPerSample;
    p->frames = int32_t(header->frames);
    p->rate = header->samplerate;
    p->remaining = header->dataBytes;
    p->chunkSize = p->bytesPerSample * kChunkFrames;
    // Pieces hold whole frames, so no channel ever shifts into the next.
    p->chunkSize -= p->chunkSize % p->FrameBytes();
    // AIFF streams and memory images with 8-bit samples pass this test.
    if (p->streamMode != 0 && !p->aiff && p->bytesPerSample == 1) {
        SND_REPORT("ERROR 8-BIT WAVE FILES NOT SUPPORTED BY PlayFile.\n");
        return false;
    }
    p->converter = MakeConverter(p);
    if (p->converter == nullptr) return false;
    FillPlayRecords(p, p->channels, int(header->samplerate), 8);
    p->voice = SNDPKTPLAY_start(p->packetHandle, &p->format, &p->attr, &p->options);
    return p->voice >= 0;
}

// The image must stay in place after the return, because ReleaseMem goes on reading at cursor. A
// file that Prepare refuses gives a finished player, not null.
void* StartMem(PlayParams* params, const uint8_t* data, int bytes, bool aiff) {
    PcmPlayer* p = Allocate(params, aiff, false);
    if (p == nullptr) return nullptr;
    Formats::PcmHeader header;
    if (!Prepare(p, data, bytes, &header)) return p;
    p->cursor = data + header.dataOffset;
    for (int i = 0; i < kBuffers && p->remaining > 0; ++i) {
        const int piece = NextPieceBytes(p, false);
        if (piece <= 0) break;
        SubmitPiece(p, i, p->cursor, piece);
        p->cursor += piece;
        p->remaining -= piece;
    }
    p->status = GenericPlayer::kPlaying;
    // A file without sample data submits nothing, so no callback would come to finish it; this
    // call does.
    FinishIfDrained(p);
    return p;
}

// The release callback of memory mode. The returned buffer is free again before the same one is
// refilled, so the callback needs no search for a free buffer.
void ReleaseMem(const void* samples, void* context) {
    auto* p = static_cast<PcmPlayer*>(context);
    const int i = BufferOf(p, samples);
    if (i < 0) return;
    p->inUse[i] = 0;
    --p->inFlight;
    const int piece = p->remaining > 0 ? NextPieceBytes(p, true) : 0;
    if (piece > 0) {
        SubmitPiece(p, i, p->cursor, piece);
        p->cursor += piece;
        p->remaining -= piece;
    }
    // Comes after the refill, which may have raised inFlight again.
    FinishIfDrained(p);
}

// Hands the stream's chunks to the free buffers; the first chunk (header and
// pre-filled audio) is held until the pre-filled packets have come back.
void Feed(PcmPlayer* p) {
    if (p->catchingUp != 0) {
        if (p->held == nullptr) p->held = Stream::GetChunk(p->stream);
        // The count drops once per call while the chunk is in hand. With three pre-filled packets
        // the third such call returns the chunk and goes straight on to fill buffers.
        if (p->held != nullptr && --p->catchUpCount <= 0) {
            if (!p->aiff && int(p->held->size) < p->chunkSize) SND_REPORT("INVALID CHUNK SIZE - STREAMER ERROR?!\n");
            Stream::ReleaseChunk(p->stream, p->held);
            p->held = nullptr;
            p->catchingUp = 0;
        }
        if (p->catchingUp != 0) return;
    }
    for (int i = 0; i < kBuffers; ++i) {
        if (p->inUse[i] != 0) continue;
        Stream::ChunkInfo* chunk = Stream::GetChunk(p->stream);
        if (chunk == nullptr) return;
        if (int(chunk->size) != p->chunkSize && p->remaining > 0) SND_REPORT("INVALID CHUNK SIZE!\n");
        // A chunk never holds more than one buffer's worth of samples.
        const int bytes = int(chunk->size) < p->chunkSize ? int(chunk->size) : p->chunkSize;
        // Stored before the submit so that the release callback finds it.
        p->chunk[i] = chunk;
        // Trims to whole frames: 4095 bytes of 16-bit stereo are submitted as 4092.
        SubmitPiece(p, i, chunk->pData, bytes - bytes % p->FrameBytes());
        // Still 0 means that the packet was refused, so the chunk goes back at once and the buffer
        // stays free.
        if (p->inUse[i] == 0) {
            Stream::ReleaseChunk(p->stream, chunk);
            p->chunk[i] = nullptr;
        }
    }
}

// Plays as much as the first bytes hold without waiting for the stream, and reports header plus
// pre-filled audio as consumed. Parse continues with the rest through the lowered remaining count.
void* StartStream(PlayParams* params, const uint8_t* first, int bytes, TapStruct* stream, int* consumed, bool aiff) {
    PcmPlayer* p = Allocate(params, aiff, true);
    *consumed = 0;
    if (p == nullptr) return nullptr;
    p->stream = stream;
    Formats::PcmHeader header;
    if (!Prepare(p, first, bytes, &header)) {
        // Makes Parse end the request with whatever is available.
        p->remaining = 0;
        return p;
    }
    int64_t offset = int64_t(header.dataOffset);
    int prefilled = 0;
    for (int i = 0; i < kBuffers && p->remaining > 0; ++i) {
        const int piece = int(p->chunkSize < p->remaining ? p->chunkSize : p->remaining);
        // Takes whole pieces only. With a 44-byte header, 16384 bytes and pieces of 4096, three
        // fit and end at 12332; the fourth would need 16428, so it is left to Parse.
        if (offset + piece > bytes || piece <= 0) break;
        SubmitPiece(p, i, first + offset, piece);
        offset += piece;
        p->remaining -= piece;
        ++prefilled;
    }
    *consumed = int(offset);
    p->catchingUp = 1;
    p->catchUpCount = prefilled;
    p->status = GenericPlayer::kPlaying;
    return p;
}

// The release callback of stream mode. The buffer is marked free before Feed runs, so Feed can use
// it, and the finish test follows because Feed may have submitted again.
void ReleaseStreamed(const void* samples, void* context) {
    auto* p = static_cast<PcmPlayer*>(context);
    const int i = BufferOf(p, samples);
    if (i < 0) return;
    --p->inFlight;
    if (p->chunk[i] != nullptr) Stream::ReleaseChunk(p->stream, p->chunk[i]);
    p->chunk[i] = nullptr;
    p->inUse[i] = 0;
    Feed(p);
    FinishIfDrained(p);
}

// Returns 0 to wait, 1 after a cut with more to come, and 2 for the last one. With 10000 bytes
// remaining and chunks of 4096, the cuts are 4096, 4096 and 1808, the last with 2.
int Parse(const uint8_t*, uint32_t available, uint32_t, void* state, uint32_t* chunkSize) {
    auto* p = static_cast<PcmPlayer*>(state);
    int result;
    *chunkSize = 0;
    if (p->remaining <= 0) {
        // Nothing (more) to play: the request ends with what is there.
        *chunkSize = available;
        result = 2;
    } else if (p->remaining > p->chunkSize) {
        result = int(available) >= p->chunkSize ? 1 : 0;
        if (result == 1) {
            *chunkSize = uint32_t(p->chunkSize);
            p->remaining -= p->chunkSize;
        }
    } else if (int64_t(available) >= p->remaining) {
        *chunkSize = uint32_t(p->remaining);
        p->remaining = 0;
        result = 2;
    } else {
        result = 0;
    }
    // Fills buffers that found no chunk earlier. Once all packets have come back, no release
    // callback is left to call Feed, so this call restarts the flow.
    if (p->catchingUp == 0) Feed(p);
    return result;
}

// The packet player is destroyed before the chunks and buffers go, because its packets point into
// the buffers. A null state is accepted and does nothing.
int Stop(void* state) {
    auto* p = static_cast<PcmPlayer*>(state);
    if (p == nullptr) return 0;
    p->catchingUp = 0;
    if (p->status != GenericPlayer::kStopped) {
        CIntDecS16::Destroy(p->converter);
        p->converter = nullptr;
        if (p->packetHandle >= 0) {
            if (p->voice >= 0) SNDPKTPLAY_stop(p->packetHandle);
            SNDPKTPLAY_destroy(p->packetHandle);
            p->packetHandle = -1;
        }
        if (p->stream != nullptr) {
            if (p->held != nullptr) Stream::ReleaseChunk(p->stream, p->held);
            for (Stream::ChunkInfo*& chunk : p->chunk)
                if (chunk != nullptr) Stream::ReleaseChunk(p->stream, chunk);
        }
        SNDI_free(p->buffers);
        p->buffers = nullptr;
        p->status = GenericPlayer::kStopped;
    }
    // Pairs with the placement new in Allocate.
    p->~PcmPlayer();
    SNDI_free(p);
    return 0;
}

// Counts frames when they are submitted, so the value runs ahead by what is queued: four stereo
// 16-bit buffers are 4096 frames, or 93 ms at 44100 Hz.
int GetPosition(void* state, float* seconds) {
    auto* p = static_cast<PcmPlayer*>(state);
    *seconds = p->rate > 0.0f ? float(p->framesOut) / p->rate : 0.0f;
    return 0;
}
// Gives -1 when the length is unknown, and for a stream that has finished or stopped; a memory
// player keeps its length after the end. The return value is 0 in both cases.
int GetLength(void* state, float* seconds) {
    auto* p = static_cast<PcmPlayer*>(state);
    if ((p->streamMode != 0 && (p->status == GenericPlayer::kStopped || p->status == GenericPlayer::kFinished)) ||
        p->frames == 0 || !(p->rate > 0.0f))
        *seconds = -1.0f;
    else
        *seconds = float(p->frames) / p->rate;
    return 0;
}

void* StartAiffMem(PlayParams* params, const uint8_t* data, int bytes) { return StartMem(params, data, bytes, true); }
void* StartWaveMem(PlayParams* params, const uint8_t* data, int bytes) { return StartMem(params, data, bytes, false); }
// The stream name and file size are not used, since the length comes from the header.
void* StartAiffStream(PlayParams* params, const uint8_t* first, int bytes, const char*, TapStruct* stream,
                      int* consumed, int) {
    return StartStream(params, first, bytes, stream, consumed, true);
}
void* StartWaveStream(PlayParams* params, const uint8_t* first, int bytes, const char*, TapStruct* stream,
                      int* consumed, int) {
    return StartStream(params, first, bytes, stream, consumed, false);
}

// Both tables are filled by position and differ just in their two start functions.
const PlayerDriver kAiffDriver = {&StartAiffMem,     &StartAiffStream, &FormatPause,     &FormatResume,
                                  &Stop,             &FormatSetDry,    &FormatSetWet,    &FormatSetPitch,
                                  &FormatSetVolume,  &FormatSetLowPass, &FormatSetHighPass, &FormatGetStatus,
                                  &GetPosition,      &GetLength,       &Parse};
const PlayerDriver kWaveDriver = {&StartWaveMem,     &StartWaveStream, &FormatPause,     &FormatResume,
                                  &Stop,             &FormatSetDry,    &FormatSetWet,    &FormatSetPitch,
                                  &FormatSetVolume,  &FormatSetLowPass, &FormatSetHighPass, &FormatGetStatus,
                                  &GetPosition,      &GetLength,       &Parse};

// The length is tested first, so the compare stays inside the data.
bool Matches(const uint8_t* data, int bytes, int at, const char* tag) {
    return bytes >= at + 4 && std::memcmp(data + at, tag, 4) == 0;
}

PlayerDriverLink gAiffLink{nullptr, nullptr, &DetectAiff};
PlayerDriverLink gWaveLink{nullptr, nullptr, &DetectWave};

}  // namespace

// Needs at least 12 bytes. The compressed variant, marked AIFC, does not match.
int DetectAiff(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format) {
    if (!Matches(data, bytes, 0, "FORM") || !Matches(data, bytes, 8, "AIFF")) return 0;
    *driver = &kAiffDriver;
    *format = kFormatAiff;
    return 100;
}

int DetectWave(const uint8_t* data, int bytes, const PlayerDriver** driver, int* format) {
    // 22 bytes are needed because the format tag is read from offsets 20 and 21.
    if (!Matches(data, bytes, 0, "RIFF") || !Matches(data, bytes, 8, "WAVE") || bytes < 22) return 0;
    // The tag is little-endian: 01 00 gives 1. A WAVE file with an MPEG tag gets 0 here, which
    // leaves it to DetectMp3.
    if ((data[20] | data[21] << 8) != 1) return 0;
    *driver = &kWaveDriver;
    *format = kFormatWave;
    return 100;
}

// Repeated calls return the same result without registering gAiffLink again.
int GenericPlayer::LinkAiffPlayer() {
    static bool linked = false;
    if (!linked) RegisterFormat(&gAiffLink);
    linked = true;
    return RESULT_OK;
}

int GenericPlayer::LinkWavePlayer() {
    static bool linked = false;
    if (!linked) RegisterFormat(&gWaveLink);
    linked = true;
    return RESULT_OK;
}

}  // namespace Zod9

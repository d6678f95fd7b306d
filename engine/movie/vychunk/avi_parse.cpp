// The RIFF/AVI walker: reads the main and stream headers from the header
// region and splits the movie list into video ("db"/"dc") and audio ("wb")
// chunks. Lists other than "movi" are entered; other chunks are stepped
// over by their size rounded up to even. The header region (through the
// "movi" form code) is parsed in one call, so it must be buffered whole.
#include "engine/core/debug/assert.h"
#include "engine/movie/vychunk/vychunk_parse.h"

namespace qv::movie {

namespace {

using Stream = qv::core::filesys::Stream;

// Both "avih" and "strh" payloads are read to this length: 14 fields of 4 bytes in the first, 48
// bytes of fields plus four 16-bit frame values in the second.
constexpr uint32_t kAviRecordSize = 56;
constexpr uint32_t kAviVideoFormatSize = 40;
constexpr uint32_t kAviAudioFormatFixed = 16;

// Codes keep their first character in the low byte, so the third and fourth sit in bits 16 to 31.
// For "01wb" the test sees 'w' and 'b' and ignores the leading "01".
bool EndsWith2(uint32_t code, char a, char b) {
    return uint8_t(code >> 16) == uint8_t(a) && uint8_t(code >> 24) == uint8_t(b);
}
bool IsVideoDataId(uint32_t id) { return EndsWith2(id, 'd', 'b') || EndsWith2(id, 'd', 'c'); }
bool IsAudioDataId(uint32_t id) { return EndsWith2(id, 'w', 'b'); }

// Sequential little-endian reads over the buffered bytes; a read past the
// end reports false and reads nothing.
class ByteReader {
  public:
    ByteReader(const uint8_t* data, uint32_t available) : mData(data), mAvailable(available) {}
    uint64_t Pos() const { return mPos; }
    uint64_t Left() const { return mPos < mAvailable ? mAvailable - mPos : 0; }
    // The position may pass the end; Left() then answers 0 instead of wrapping. At() is valid only
    // for as many bytes as Left() reports.
    void Skip(uint64_t bytes) { mPos += bytes; }
    void Seek(uint64_t pos) { mPos = pos; }
    bool ReadChunkHeader(uint32_t* code, uint32_t* size) {
        if (Left() < 8) return false;
        *code = ReadLE32(mData + mPos);
        *size = ReadLE32(mData + mPos + 4);
        mPos += 8;
        return true;
    }
    bool ReadCode(uint32_t* code) {
        if (Left() < 4) return false;
        *code = ReadLE32(mData + mPos);
        mPos += 4;
        return true;
    }
    const uint8_t* At() const { return mData + mPos; }

  private:
    const uint8_t* mData;
    uint64_t mAvailable;
    uint64_t mPos = 0;
};

void ReadStreamHeader(const uint8_t* p, AviStreamHeader* h) {
    h->type = ReadLE32(p);
    h->handler = ReadLE32(p + 4);
    h->flags = ReadLE32(p + 8);
    h->priority = ReadLE16(p + 12);
    h->language = ReadLE16(p + 14);
    h->initialFrames = ReadLE32(p + 16);
    h->scale = ReadLE32(p + 20);
    h->rate = ReadLE32(p + 24);
    h->start = ReadLE32(p + 28);
    h->length = ReadLE32(p + 32);
    h->suggestedBufferSize = ReadLE32(p + 36);
    h->quality = ReadLE32(p + 40);
    h->sampleSize = ReadLE32(p + 44);
    for (int i = 0; i < 4; ++i) h->frame[i] = static_cast<int16_t>(ReadLE16(p + 48 + 2 * i));
}

// Needs 16 readable bytes at p; the extra size is read only from 18 on. The copy is cut to the
// array and to the chunk, while extraSize keeps the stored value: with extraSize 100 in a 50-byte
// chunk, 100 becomes 64, then 32 bytes are copied. Code that walks extra must not take extraSize
// as its bound.
void ReadAudioFormat(const uint8_t* p, uint32_t chunkSize, AviAudioFormat* f) {
    f->formatTag = ReadLE16(p);
    f->channels = ReadLE16(p + 2);
    f->samplesPerSec = ReadLE32(p + 4);
    f->avgBytesPerSec = ReadLE32(p + 8);
    f->blockAlign = ReadLE16(p + 12);
    f->bitsPerSample = ReadLE16(p + 14);
    if (chunkSize < 18) return;
    f->extraSize = ReadLE16(p + 16);
    uint32_t extra = f->extraSize;
    if (extra > sizeof f->extra) extra = sizeof f->extra;
    if (extra > chunkSize - 18) extra = chunkSize - 18;
    for (uint32_t i = 0; i < extra; ++i) f->extra[i] = p[18 + i];
}

// Ends the request with a chunk of everything buffered (the stream needs a
// chunk of at least one byte with every answer).
StreamParseResult EndRequest(uint32_t available, uint32_t* chunkSize) {
    *chunkSize = available;
    return Stream::PARSE_LAST_CHUNK;
}

}  // namespace

// A data chunk takes two calls. The first cuts its 8-byte header and notes kind and remaining in
// the state; the next, accepted by the filter for that kind, cuts the payload and clears the
// state. PARSE_NONE consumes nothing, so the same bytes are walked again from the start later, and
// header fields already stored are simply written again.
StreamParseResult AviStreamerParseFunc(const uint8_t* data, uint32_t available, uint32_t, void*,
                                       Stream::FilterFunction filter, void* filterData, uint32_t* chunkSize) {
    auto* state = static_cast<AviParseState*>(filterData);
    // AviHeaderFilter reads a four-byte code, so this test has to come before the filter call.
    if (available < 4) return Stream::PARSE_NONE;
    if (!filter(filterData, data)) return Stream::PARSE_NONE;

    if (state->kind == kVyChunkVideo || state->kind == kVyChunkAudio) {
        if (available < state->remaining) return Stream::PARSE_NONE;
        *chunkSize = state->remaining;
        state->Clear();
        return Stream::PARSE_CHUNK;
    }

    ByteReader reader(data, available);
    uint32_t lastStreamType = 0;  // of the last "strh" read in this call
    while (reader.Left() >= 8) {
        const uint64_t chunkStart = reader.Pos();
        uint32_t id = 0, size = 0;
        // The loop condition has already ensured the 8 bytes, so the result needs no test.
        reader.ReadChunkHeader(&id, &size);
        if (id == FourCC("RIFF") || id == FourCC("LIST")) {
            uint32_t form = 0;
            if (!reader.ReadCode(&form)) return Stream::PARSE_NONE;
            // The cut ends right after the form code, so the next call starts on the first chunk
            // inside the movie list.
            if (form == FourCC("movi")) {
                *chunkSize = static_cast<uint32_t>(reader.Pos());
                return Stream::PARSE_CHUNK;
            }
            continue;  // enter the list
        }
        if (id == FourCC("idx1")) return EndRequest(available, chunkSize);

        // Done in 64 bits: size 5 gives 6, and 0xFFFFFFFF gives 0x100000000 where 32 bits would
        // wrap to 0. Once the next test passes, the value is no larger than available, so the
        // later narrowing loses nothing. That test also means a data header is cut only when its
        // payload is buffered too.
        const uint64_t rounded = (uint64_t(size) + 1) & ~uint64_t(1);
        if (reader.Left() < rounded) return Stream::PARSE_NONE;
        if (IsVideoDataId(id) || IsAudioDataId(id)) {
            if (chunkStart != 0) {
                // Chunks stepped over before this one go out first, as one chunk.
                *chunkSize = static_cast<uint32_t>(chunkStart);
                return Stream::PARSE_CHUNK;
            }
            // An empty data chunk leaves the state clear, since no payload call may follow; the
            // next bytes are then read as a new chunk header.
            if (rounded != 0) {
                state->kind = IsVideoDataId(id) ? kVyChunkVideo : kVyChunkAudio;
                state->remaining = static_cast<uint32_t>(rounded);
            }
            *chunkSize = 8;
            return Stream::PARSE_CHUNK;
        }
        if (id == FourCC("avih")) {
            // With the payload known to be buffered, this size test keeps all 14 field reads
            // inside the chunk. The other records below are guarded the same way.
            if (size < kAviRecordSize) return EndRequest(available, chunkSize);
            for (int i = 0; i < 14; ++i) state->mainHeader.fields[i] = ReadLE32(reader.At() + 4 * i);
            reader.Skip(kAviRecordSize);
            continue;
        }
        if (id == FourCC("strh")) {
            if (size < kAviRecordSize) return EndRequest(available, chunkSize);
            lastStreamType = ReadLE32(reader.At());
            if (lastStreamType == FourCC("vids")) {
                ReadStreamHeader(reader.At(), &state->videoHeader);
                state->hasVideo = true;
            } else if (lastStreamType == FourCC("auds")) {
                ReadStreamHeader(reader.At(), &state->audioHeader);
                state->hasAudio = true;
            }
            reader.Skip(kAviRecordSize);
            continue;
        }
        // A "strf" has no type of its own and belongs to the "strh" before it. Formats of other
        // stream types fall through to the plain skip at the end of the loop.
        if (id == FourCC("strf") && lastStreamType == FourCC("vids")) {
            if (size < kAviVideoFormatSize) return EndRequest(available, chunkSize);
            for (uint32_t i = 0; i < kAviVideoFormatSize; ++i) state->videoFormat.bytes[i] = reader.At()[i];
            reader.Skip(kAviVideoFormatSize);
            continue;
        }
        if (id == FourCC("strf") && lastStreamType == FourCC("auds")) {
            if (size < kAviAudioFormatFixed) return EndRequest(available, chunkSize);
            ReadAudioFormat(reader.At(), size, &state->audioFormat);
            reader.Skip(rounded);  // an odd-sized format is padded like any chunk
            continue;
        }
        reader.Skip(rounded);
    }
    return Stream::PARSE_NONE;
}

// Payload bytes carry no tag, so the choice rests on the kind noted when the header was cut.
bool AviStreamerVideoFilterFunc(void* filterData, const uint8_t*) {
    return static_cast<AviParseState*>(filterData)->kind == kVyChunkVideo;
}

bool AviStreamerAudioFilterFunc(void* filterData, const uint8_t*) {
    return static_cast<AviParseState*>(filterData)->kind == kVyChunkAudio;
}

// Accepting resets the state, which sends the parse function into its chunk walk. Refusing leaves
// kind and remaining alone, so a pending payload can still be claimed by the video or audio
// filter.
bool AviHeaderFilter(void* filterData, const uint8_t* data) {
    const uint32_t code = ReadLE32(data);
    if (code != FourCC("RIFF") && !IsVideoDataId(code) && !IsAudioDataId(code)) return false;
    static_cast<AviParseState*>(filterData)->Clear();
    return true;
}

}  // namespace qv::movie

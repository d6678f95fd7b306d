// Header parsing of the generic player's format players: the WAVE and AIFF
// headers, found by scanning for their chunk tags, and MPEG audio frame
// headers with the tags that may precede them (ID3, RIFF).
//
// Files are outside data: every read stays inside the bytes given, and a
// header whose counts do not fit them is refused or cut to what is there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zod9::Formats {

// Offset of the first match of a four-character tag, scanning one byte at a
// time; "data" counts only when the byte after it is not 0. -1 when absent.
int64_t FindTag(const uint8_t* bytes, size_t size, const char* tag);

struct PcmHeader {
    int channels;
    float samplerate;
    int bitsPerSample;   // AIFF only
    int bytesPerSample;  // 1..4
    uint32_t frames;
    size_t dataOffset;  // first sample
    uint32_t dataBytes;  // channels x frames x bytes per sample, within the bytes given
};

// 0, or -1 after the matching report ("WAVE PLAYER ERROR. ..."); the header
// must not be played then.
int ParseWaveHeader(const uint8_t* bytes, size_t size, bool fromStream, PcmHeader* out);
int ParseAiffHeader(const uint8_t* bytes, size_t size, bool fromStream, PcmHeader* out);

// The 80-bit IEEE 754 extended value of AIFF sample rates.
float AiffExtendedToFloat(const uint8_t* ten);

struct MpegFrameHeader {
    int version;  // 0 MPEG-2.5, 2 MPEG-2, 3 MPEG-1
    int samplerate;
    int bitrate;  // kbit/s
    int frameBytes;
    int samplesPerFrame;
    int channels;
};

enum MpegKind { MPEG_ID3V1 = -1, MPEG_ID3V2 = -2, MPEG_RIFF = -3, MPEG_NONE = 0, MPEG_FRAME = 1 };

// Classifies the four bytes at p (fewer available: MPEG_NONE) and fills the
// header for a frame.
int ClassifyMpeg(const uint8_t* p, size_t available, MpegFrameHeader* header);
// Bytes of an ID3 version 2 tag (synchsafe size + 10); -1 when fewer than 10 bytes.
int64_t Id3v2Length(const uint8_t* p, size_t available);
// The first offset whose four bytes classify as anything but MPEG_NONE, or -1.
int64_t MpegResync(const uint8_t* bytes, size_t size);
// Offset of the audio in a RIFF-wrapped MP3 ("WAVE", format tag 85), or -1.
int64_t RiffMpegStart(const uint8_t* bytes, size_t size);

// Default azimuth byte of a channel of a file with `channels` channels (the
// azimuth is the byte x 256); 1 for counts without a fold-down (reported).
int AzimuthFoldDown(int channels, int channel);

}  // namespace Zod9::Formats

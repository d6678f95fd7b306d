/*
 * Parses a frame header, gathers the frame's main data and turns it into up to two granules of 576
 * samples for each channel. ParseHeader fills the stream fields that the rest of the decoder
 * reads, so StartStream, which picks its frame layout from lsf, needs a parsed header before it.
 * DecodeFrame parses its own header, reads the side information, appends the main data to the
 * reservoir ring and then decodes from a straight copy of the unread bytes. The reservoir carries
 * over between frames, because a frame's data may begin in bytes that came with earlier ones.
 */
#include "engine/audio/decoders/mpeg_frame_decoder.h"

#include <cstring>

#include "engine/audio/decoders/layer3_tables.h"
#include "engine/audio/decoders/request.h"

namespace qv::audio::core::layer3 {
namespace {

// kbit/s by [lsf][layer - 1][index]; entries 0 and 15 are 0.
const int16_t kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

}  // namespace

int MpegFrameDecoder::ParseHeader(uint32_t header) {
    if ((header & 0xFFE00000u) != 0xFFE00000u) return -1;
    mpeg1Id = uint8_t((header >> 19) & 1);
    mLayer = uint8_t(4 - ((header >> 17) & 3));
    protectionBit = uint8_t((header >> 16) & 1);
    bitrateIndex = uint8_t((header >> 12) & 15);
    paddingBit = uint8_t((header >> 9) & 1);
    mode = uint8_t((header >> 6) & 3);
    modeExtension = uint8_t((header >> 4) & 3);
    if (mLayer == 4 || bitrateIndex == 15) return -1;
    if (header & (1u << 20)) {
        lsf = uint8_t(1 - mpeg1Id);
        mpeg25 = 0;
    } else {
        lsf = 1;
        mpeg25 = 1;
    }
    const int f = int(header >> 10) & 3;
    // Rate code 3 is reserved; MPEG-2.5 only for the decoders that take it.
    if ((mpeg25 && !acceptMpeg25) || f == 3) return -1;
    // The two indexes order the rates differently: kSampleRates has the MPEG-1 rates first, the
    // band tables the low ones. 44100 Hz (f = 0, lsf = 0) is rate index 0 but band row 3.
    sampleRateIndex = uint8_t(mpeg25 ? f + 6 : f + 3 * lsf);
    bandRow = uint8_t(mpeg25 ? f + 6 : f + (lsf ? 0 : 3));
    numChannels = mode == 3 ? 1 : 2;
    sampleRate = kSampleRates[sampleRateIndex];
    // Bitrate index 0 names no rate, so no length can be computed. The channel count and sample
    // rate are already stored by then, even though the call returns -1.
    if (bitrateIndex == 0) return -1;
    bitrateKbps = kBitrates[lsf][mLayer - 1][bitrateIndex];
    int result;
    if (mLayer == 1) {
        bytesConsumed = (bitrateKbps * 12000 / sampleRate + paddingBit) * 4;
        result = 384;
    } else {
        // At 128 kbit/s and 44100 Hz this gives 417 bytes; without padding, 413 remain after the
        // header. Layer III at the low rates has half the samples and so half the bytes, halved
        // before the padding byte is added.
        bytesConsumed = bitrateKbps * 144000 / sampleRate;
        result = 1152;
        if (mLayer == 3 && lsf) {
            bytesConsumed >>= 1;
            result = 576;
        }
        bytesConsumed += paddingBit;
    }
    bytesConsumed -= 4;
    return result;
}

void MpegFrameDecoder::StartStream() {
    ClearPolyphaseHistory(historyChannels);
    samplesPerFrame = lsf ? 576 : 1152;
    numGranules = lsf ? 1 : 2;
    ResetPhases();
    reservoir.writeIndex = reservoir.total = reservoir.readBytes = 0;
}

int MpegFrameDecoder::DecodeFrame(const uint8_t* frame, const uint8_t* end) {
    const ByteBounds bounds{end};
    if (ParseHeader(bounds.BigEndian32(frame)) < 0) return kRejected;
    if (mLayer != 3) return kNotLayer3;
    samplesPerFrame = lsf ? 576 : 1152;
    numGranules = lsf ? 1 : 2;
    bits.SetBuffer(frame + 4, end);
    if (protectionBit == 0) bits.GetBits(16);
    const int mainDataBegin = int(bits.GetBits(lsf ? 8 : 9));
    bits.GetBits(lsf ? (numChannels == 1 ? 1 : 2) : (numChannels == 1 ? 5 : 3));
    if (!lsf)
        for (int ch = 0; ch < numChannels; ++ch)
            for (uint8_t& f : scfsi[ch]) f = uint8_t(bits.GetBits(1));
    bool sideInfoValid = true;
    for (int gr = 0; gr < numGranules && sideInfoValid; ++gr)
        for (int ch = 0; ch < numChannels && sideInfoValid; ++ch) sideInfoValid = ReadGranuleRecord(granules[ch][gr]);

    const int sideInfoBytes = lsf ? (numChannels == 1 ? 9 : 17) : (numChannels == 1 ? 17 : 32);
    int mainBytes = bytesConsumed - sideInfoBytes - (protectionBit == 0 ? 2 : 0);
    if (mainBytes < 0) mainBytes = 0;
    const uint8_t* main = frame + 4 + (protectionBit == 0 ? 2 : 0) + sideInfoBytes;
    MainDataReservoir& r = reservoir;
    // The bytes are stored before the frame is judged, so a frame that ends up silent still
    // supplies the data later frames point back to.
    for (int i = 0; i < mainBytes; ++i) {
        r.ring[r.writeIndex] = bounds.At(main + i);
        r.writeIndex = (r.writeIndex + 1) & 2047;
    }
    // Counts the unread older bytes this frame does not use. With total 1000, readBytes 900 and
    // mainDataBegin 60, 40 are passed over and reading starts at 940. It has to be taken before
    // total grows by this frame's bytes.
    const int discard = r.total - r.readBytes - mainDataBegin;
    r.total += mainBytes;
    if (discard < 0 || !sideInfoValid) {
        // The frame's main data is not all here (or its side information
        // is damaged): it decodes as silence; the next frame's
        // main_data_begin says where its own data starts.
        std::memset(frameOut, 0, sizeof frameOut);
        return kNoMainData;
    }
    r.readBytes += discard;
    // The bytes from the reader's position on, laid out in a line for the
    // core's bit reader.
    uint8_t line[2048];
    const int available = r.total - r.readBytes > 2048 ? 2048 : r.total - r.readBytes;
    // The mask also wraps a negative difference: write index 100 with 300 unread bytes gives -200
    // & 2047 = 1848.
    const int firstIndex = (r.writeIndex - (r.total - r.readBytes)) & 2047;
    for (int i = 0; i < available; ++i) line[i] = r.ring[(firstIndex + i) & 2047];
    bits.SetBuffer(line, line + available);

    alignas(16) float xr[3 * 576];
    for (int gr = 0; gr < numGranules; ++gr) {
        DecodeSpectrum(gr, xr);
        for (int ch = 0; ch < numChannels && ch < historyChannels; ++ch)
            SynthesizeChannel(ch, gr, xr + 576 * ch, xr + 2 * 576, frameOut + 1152 * ch + 576 * gr);
    }
    bits.AlignToByte();
    r.readBytes += bits.BitPosition() / 8;
    if (r.readBytes > r.total) r.readBytes = r.total;
    // Both counters drop by the same amount, which keeps them small. The code depends only on
    // their difference, and the ring position is kept separately in writeIndex.
    if (r.total > 4096) {
        r.total -= 2048;
        r.readBytes -= 2048;
    }
    return kDecoded;
}

}  // namespace qv::audio::core::layer3

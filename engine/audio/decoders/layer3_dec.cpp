// The MPEG Layer III decoder: frame headers, the frame walk, side
// information, the bit reservoir and the order in which the core's stages
// run. A frame whose header is rejected ends the request in silence (there
// is no sync search: frames follow each other as their lengths say); a
// frame whose main data begins before the reservoir's oldest byte (the
// first frames after a cut) decodes as silence.
#include "engine/audio/decoders/layer3_dec.h"

#include <cstring>
#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/layer3_tables.h"
#include "engine/audio/decoders/request.h"

namespace qv::audio::core {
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

Layer3Dec* Instance(Decoder* decoder) {
    return reinterpret_cast<Layer3Dec*>(AlignUp(reinterpret_cast<uintptr_t>(decoder->GetCodecState()), 16));
}

int SizeFunction(int, int* alignment) {
    *alignment = 16;
    return int(sizeof(Decoder) + 16 + sizeof(Layer3Dec));
}
bool CreateFunction(Decoder* decoder) {
    new (Instance(decoder)) Layer3Dec(decoder, decoder->GetNumChannels());
    return true;
}
void ReleaseFunction(Decoder* decoder) { Instance(decoder)->~Layer3Dec(); }
int DecodeFunction(Decoder* decoder, SampleBuffer* out, int) { return Instance(decoder)->Decode(out); }

}  // namespace

Layer3Dec::Layer3Dec(Decoder* decoder, int channels) : mDecoder(decoder) {
    System* system = decoder->GetSystem();
    const int historyChannelCount = channels < 2 ? channels : 2;
    historyChannels = historyChannelCount;
    if (!AllocatePolyphaseHistory(system, historyChannelCount, false))
        system->Assert("result >=0", "Layer3Dec::Layer3Dec: Allocation of Layer3 Polyphase Filter Failed.", __FILE__, __LINE__);
    if (!AllocateHybridHistory(system, historyChannelCount))
        system->Assert("result >=0", "Layer3Dec::Layer3Dec: Allocation of Layer3 MDCT Buffers Failed.", __FILE__, __LINE__);
}

Layer3Dec::~Layer3Dec() { FreeHistories(mDecoder->GetSystem()); }

int Layer3Dec::ParseHeader(uint32_t header) {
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
    // MPEG-2.5 rates have no band tables and rate code 3 is reserved.
    if (mpeg25 || f == 3) return -1;
    sampleRateIndex = uint8_t(f + 3 * lsf);
    bandRow = uint8_t(f + (lsf ? 0 : 3));
    numChannels = mode == 3 ? 1 : 2;
    sampleRate = layer3::kSampleRates[sampleRateIndex];
    if (bitrateIndex == 0) return -1;
    bitrateKbps = kBitrates[lsf][mLayer - 1][bitrateIndex];
    int result;
    if (mLayer == 1) {
        bytesConsumed = (bitrateKbps * 12000 / sampleRate + paddingBit) * 4;
        result = 384;
    } else {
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

int Layer3Dec::OpenStream(const uint8_t* data) {
    bits.SetBuffer(data, mEnd);
    if (data == nullptr) return -1;
    const ByteBounds bounds{mEnd};
    if (ParseHeader(bounds.BigEndian32(data)) < 0) return -1;
    ClearPolyphaseHistory(historyChannels);
    samplesPerFrame = lsf ? 576 : 1152;
    numGranules = lsf ? 1 : 2;
    ResetPhases();
    mReservoir.writeIndex = mReservoir.total = mReservoir.readBytes = 0;
    return 0;
}

int Layer3Dec::DecodeFrame() {
    const ByteBounds bounds{mEnd};
    if (ParseHeader(bounds.BigEndian32(mFrameCursor)) < 0) return -1;
    if (mLayer != 3) {
        mDecoder->GetSystem()->Assert("mLayer == 3", "", __FILE__, __LINE__);
        return -1;
    }
    samplesPerFrame = lsf ? 576 : 1152;
    numGranules = lsf ? 1 : 2;
    bits.SetBuffer(mFrameCursor + 4, mEnd);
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
    const uint8_t* main = mFrameCursor + 4 + (protectionBit == 0 ? 2 : 0) + sideInfoBytes;
    MainDataReservoir& r = mReservoir;
    for (int i = 0; i < mainBytes; ++i) {
        r.ring[r.writeIndex] = bounds.At(main + i);
        r.writeIndex = (r.writeIndex + 1) & 2047;
    }
    const int discard = r.total - r.readBytes - mainDataBegin;
    r.total += mainBytes;
    if (discard < 0 || !sideInfoValid) {
        // The frame's main data is not all here (or its side information
        // is damaged): it decodes as silence; the next frame's
        // main_data_begin says where its own data starts.
        std::memset(mFrame, 0, sizeof mFrame);
        return 0;
    }
    r.readBytes += discard;
    // The bytes from the reader's position on, laid out in a line for the
    // core's bit reader.
    uint8_t line[2048];
    const int available = r.total - r.readBytes > 2048 ? 2048 : r.total - r.readBytes;
    const int firstIndex = (r.writeIndex - (r.total - r.readBytes)) & 2047;
    for (int i = 0; i < available; ++i) line[i] = r.ring[(firstIndex + i) & 2047];
    bits.SetBuffer(line, line + available);

    alignas(16) float xr[3 * 576];
    for (int gr = 0; gr < numGranules; ++gr) {
        DecodeSpectrum(gr, xr);
        for (int ch = 0; ch < numChannels && ch < historyChannels; ++ch)
            SynthesizeChannel(ch, gr, xr + 576 * ch, xr + 2 * 576, mFrame + 1152 * ch + 576 * gr);
    }
    bits.AlignToByte();
    r.readBytes += bits.BitPosition() / 8;
    if (r.readBytes > r.total) r.readBytes = r.total;
    if (r.total > 4096) {
        r.total -= 2048;
        r.readBytes -= 2048;
    }
    return 1;
}

int Layer3Dec::Decode(SampleBuffer* out) {
    if (mSamplesLeft <= 0) {
        Decoder::RequestDesc* request = mDecoder->TakeNextRequest();
        if (request == nullptr) return 0;
        mFrameCursor = static_cast<const uint8_t*>(request->pSrc);
        mEnd = RequestDataEnd(request);
        mSamplesLeft = request->numSamples;
        OpenStream(mFrameCursor);
    }
    const int channels = mDecoder->GetNumChannels();
    const int result = mFrameCursor != nullptr ? DecodeFrame() : -1;
    const int frameSamples = samplesPerFrame;
    if (result < 0) {
        // No frame to walk to: the rest of the request is silence.
        const int n = mSamplesLeft < frameSamples ? mSamplesLeft : frameSamples;
        for (int c = 0; c < channels; ++c) std::memset(out->GetChannel(c), 0, sizeof(float) * size_t(n));
        mSamplesLeft -= n;
        mFrameCursor = nullptr;
        return n;
    }
    for (int c = 0; c < channels; ++c) {
        // A mono stream plays on both channels of a stereo decoder; further
        // channels are silent.
        const int source = c < numChannels ? c : 0;
        float* dst = out->GetChannel(c);
        if (c >= 2)
            std::memset(dst, 0, sizeof(float) * size_t(frameSamples));
        else
            std::memcpy(dst, mFrame + 1152 * source, sizeof(float) * size_t(frameSamples));
        ScaleInPlace(dst, 1.0f / 32768.0f, frameSamples);
    }
    mFrameCursor += bytesConsumed + 4;
    mSamplesLeft -= frameSamples;
    return frameSamples;
}

DecoderDesc* Layer3Dec::GetDecoderDesc() {
    static DecoderDesc desc = {&SizeFunction, &CreateFunction, &ReleaseFunction, &DecodeFunction,
                               nullptr,       MakeId('M', 'P', '3', '0'), 1152};
    return &desc;
}

}  // namespace qv::audio::core

// The MPEG Layer III decoder of the audio core: the walk over a request's
// frames. A frame whose header is rejected ends the request in silence
// (there is no sync search: frames follow each other as their lengths say);
// a frame whose main data begins before the reservoir's oldest byte (the
// first frames after a cut) decodes as silence.
#include "engine/audio/decoders/layer3_dec.h"

#include <cstring>
#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/request.h"

namespace qv::audio::core {
namespace {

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

int Layer3Dec::OpenStream(const uint8_t* data) {
    bits.SetBuffer(data, mEnd);
    if (data == nullptr) return -1;
    const ByteBounds bounds{mEnd};
    if (ParseHeader(bounds.BigEndian32(data)) < 0) return -1;
    StartStream();
    return 0;
}

int Layer3Dec::DecodeFrame() {
    const int result = layer3::MpegFrameDecoder::DecodeFrame(mFrameCursor, mEnd);
    if (result == kNotLayer3) {
        mDecoder->GetSystem()->Assert("mLayer == 3", "", __FILE__, __LINE__);
        return -1;
    }
    return result;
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
            std::memcpy(dst, frameOut + 1152 * source, sizeof(float) * size_t(frameSamples));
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

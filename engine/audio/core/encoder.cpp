// Encoder registry, encoder base and the 16-bit adapter.
#include "engine/audio/core/encoder.h"

#include <new>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/core/system.h"

namespace qv::audio::core {

// Codec descriptors go into a linked list, and encoders are made from them by id lookup and the
// descriptor's create function. The factories stamp system, channel count, sample rate and
// descriptor onto the new encoder, which the later size, quality and release calls read. The
// adapter owns one encoder and turns planar 16-bit input into interleaved float chunks for it.
// Blocks come from the System and go back to it, so each Release needs its system pointer until
// the last Free.
EncoderRegistry* EncoderRegistry::CreateInstance(System* system) {
    void* memory = system->Alloc(int(sizeof(EncoderRegistry)), "qv::audio::core::EncoderRegistry", 16);
    if (memory == nullptr) return nullptr;
    auto* registry = new (memory) EncoderRegistry();
    registry->mpSystem = system;
    return registry;
}

void EncoderRegistry::Release() {
    // Copied out first, because the member may not be read once the destructor has run.
    System* system = mpSystem;
    this->~EncoderRegistry();
    system->Free(this);
}

// Links the caller's descriptor itself into the list through its link field, so it has to outlive
// the registry. The newest one becomes the head.
EncoderDesc* EncoderRegistry::RegisterEncoder(EncoderDesc* desc) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::EncoderRegistry::RegisterEncoder");
    if (desc == nullptr) return nullptr;
    // A known id returns the descriptor already registered. This also keeps one descriptor from
    // being linked twice, which could make its link point to itself and lookups run forever.
    if (EncoderDesc* existing = GetEncoderHandle(desc->id)) return existing;
    desc->link = mpHead;
    mpHead = desc;
    if (mpTail == nullptr) mpTail = desc;
    ++mCount;
    return desc;
}

EncoderDesc* EncoderRegistry::GetEncoderHandle(uint32_t id) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::EncoderRegistry::GetEncoderHandle");
    for (EncoderDesc* d = mpHead; d != nullptr; d = d->link)
        if (d->id == id) return d;
    return nullptr;
}

Encoder* EncoderRegistry::EncoderFactory(EncoderDesc* handle, int numChannels, int sampleRate, System* system) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::EncoderRegistry::EncoderFactory");
    QVA_CHECK(system, handle != nullptr, "encoderHandle", "qv::audio::core::EncoderRegistry::EncoderFactory() - null encoder handle");
    if (handle == nullptr) return nullptr;
    Encoder* encoder = handle->createFunction(numChannels, sampleRate, system);
    if (encoder != nullptr) {
        // Stamped after createFunction returns, so these values replace what the codec's own
        // creation put there. The channel count is kept in 8 bits.
        encoder->system = system;
        encoder->numChannels = uint8_t(numChannels);
        encoder->sampleRate = uint32_t(sampleRate);
        encoder->desc = handle;
    }
    return encoder;
}

EncoderExtended* EncoderRegistry::EncoderExtendedFactory(EncoderDesc* handle, int numChannels, int sampleRate,
                                                         System* system) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::EncoderRegistry::EncoderExtendedFactory");
    QVA_CHECK(system, handle != nullptr, "encoderHandle", "qv::audio::core::EncoderRegistry::EncoderExtendedFactory() - null encoder handle");
    if (handle == nullptr) return nullptr;
    // The adapter is allocated before the encoder, so a failed creation leaves just one plain
    // block to give back.
    EncoderExtended* adapter = EncoderExtended::CreateInstance(system);
    if (adapter == nullptr) return nullptr;
    Encoder* encoder = handle->createFunction(numChannels, sampleRate, system);
    if (encoder == nullptr) {
        // Freed directly, since the adapter's Release reads mpEncoder, which is still null here.
        system->Free(adapter);
        return nullptr;
    }
    adapter->mpEncoder = encoder;
    encoder->system = system;
    encoder->numChannels = uint8_t(numChannels);
    encoder->sampleRate = uint32_t(sampleRate);
    encoder->desc = handle;
    return adapter;
}

void Encoder::Release() { system->Free(this); }

// The rate part is cut to a whole number and the codec's extra bytes are added: 1024 samples at
// 16000 bytes/s and 48000 Hz give 341, plus 20480 for two channels with the default extra, 20821
// in all. sampleRate must not be 0.
int Encoder::GetMaxEncodedBytes(int samples) {
    return int(float(samples) * bytesPerSecond / float(sampleRate)) + GetExtraBytes();
}

void Encoder::SetQuality(float q) {
    QVA_CHECK(system, q <= 1.0f, "(quality <= 1.0f)", "qv::audio::core::Encoder::SetQuality() - quality above 1");
    QVA_CHECK(system, q >= 0.0f, "(quality >= 0.0f)", "qv::audio::core::Encoder::SetQuality() - quality below 0");
    quality = q;
    // Quality replaces an earlier target value: the flag is cleared while targetValue keeps its
    // number.
    targetValueSet = 0;
}

EncoderExtended* EncoderExtended::CreateInstance(System* system) {
    void* memory = system->Alloc(int(sizeof(EncoderExtended)), "qv::audio::core::EncoderExtended", 16);
    return memory != nullptr ? new (memory) EncoderExtended() : nullptr;
}

void EncoderExtended::Release() {
    // Read before the encoder is released, as the pointer lives in the encoder's block.
    System* system = mpEncoder->system;
    if (mpFrames != nullptr) system->Free(mpFrames);
    mpEncoder->Release();
    system->Free(this);
}

int EncoderExtended::Encode16(int16_t** channels, void* pDst, int numSamples, int* bytesEncoded, void* sideBuffer,
                              int* sideBytes) {
    constexpr int kMaxChannels = 64;
    constexpr int kFrames = 256;
    // The frame buffer holds 64 channels: an encoder with more cannot go through here.
    const int nc = mpEncoder->numChannels;
    QVA_CHECK(mpEncoder->system, nc <= kMaxChannels, "numChannels <= 64",
              "qv::audio::core::EncoderExtended::Encode16() - At most 64 channels.");
    // Local copies of the channel pointers advance through the input, so the caller's array stays
    // unchanged.
    const int16_t* in[kMaxChannels];
    for (int c = 0; c < nc && c < kMaxChannels; ++c) in[c] = channels[c];
    *bytesEncoded = 0;
    if (sideBytes != nullptr) *sideBytes = 0;
    int total = 0;
    if (nc > kMaxChannels) return 0;
    // The frame buffer is the adapter's own, taken on first use: a thread-local one would add its 64 KiB to
    // every thread's static block, and a thread with a small stack could not start once the library is loaded.
    if (mpFrames == nullptr && nc > 0) {
        mpFrames = static_cast<float*>(mpEncoder->system->Alloc(int(sizeof(float)) * kFrames * nc,
                                                                "qv::audio::core::EncoderExtended frames", 16));
        if (mpFrames == nullptr) return 0;
    }
    float* frames = mpFrames;
    auto* dst = static_cast<uint8_t*>(pDst);
    auto* side = static_cast<uint8_t*>(sideBuffer);
    while (numSamples > 0) {
        // 600 samples run as chunks of 256, 256 and 88.
        const int chunk = numSamples < kFrames ? numSamples : kFrames;
        for (int c = 0; c < nc; ++c) {
            float last = 0.0f;
            // Scales to [-1, 1): -32768 becomes -1.0 and 16384 becomes 0.5.
            for (int i = 0; i < chunk; ++i) frames[i * nc + c] = last = float(*in[c]++) * (1.0f / 32768.0f);
            // A short last chunk is filled up to 256 frames with each channel's last sample, so
            // the encoder finds no stale data and no jump to zero behind it.
            for (int i = chunk; i < kFrames; ++i) frames[i * nc + c] = last;
        }
        int bytes = 0, sideCount = 0;
        // The encoder is told the real chunk length, not the padded one. Each call writes where
        // the previous one ended.
        total += mpEncoder->Encode(frames, dst, chunk, &bytes, side, &sideCount);
        *bytesEncoded += bytes;
        dst += bytes;
        if (sideBytes != nullptr) *sideBytes += sideCount;
        if (side != nullptr) side += sideCount;
        numSamples -= kFrames;
    }
    return total;
}

}  // namespace qv::audio::core

// The encoder framework: static codec descriptors, their registry, the
// abstract encoder the codecs derive and an adapter that also takes planar
// 16-bit input.
#pragma once

#include <cstdint>

namespace qv::audio::core {

// Defines what a codec supplies, a descriptor and an Encoder subclass, and how callers reach it. A
// descriptor is registered, looked up by id and passed to a factory, which returns either the bare
// encoder or an adapter around it. The adapter forwards its calls to the encoder, and only
// Encode16 does conversion work of its own. Whichever object the factory returned is the one to
// release.
class System;
class Encoder;

struct EncoderDesc {
    uint32_t id;
    Encoder* (*createFunction)(int numChannels, int sampleRate, System* system);
    // Next descriptor in the registry's list. It is part of the descriptor, so a descriptor can be
    // in one registry at a time.
    EncoderDesc* link;
    uint8_t flags[4];  // the last one: seekable
};

class Encoder {
  public:
    // pSrc is interleaved, numChannels floats per frame. sideBuffer can be null, as Encode16
    // passes its caller's pointer on.
    virtual int Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void* sideBuffer,
                       int* sideBytes) = 0;
    virtual int Flush(void* pDst, int* bytesEncoded, void* sideBuffer, int* sideBytes) = 0;
    // Added on top of the rate estimate in GetMaxEncodedBytes; two channels give 20480 bytes.
    virtual int GetExtraBytes() { return numChannels * 10240; }
    virtual int GetMaxSideDataBytes(int) { return 0; }
    // Frees the block through the System; no destructor runs.
    virtual void Release();
    // Release does not come here, so a codec that holds further blocks must free them in its own
    // Release.
    virtual ~Encoder() = default;

    float GetBytesPerSecond() const { return bytesPerSecond; }
    int GetMaxEncodedBytes(int samples);
    void SetQuality(float q);
    void SetTargetValue(int v) {
        targetValue = v;
        targetValueSet = 1;
    }
    bool IsSeekable() const { return desc != nullptr && desc->flags[3] != 0; }

    float bytesPerSecond = 0.0f;
    float quality = 0.0f;
    int32_t targetValue = 0;
    System* system = nullptr;
    const EncoderDesc* desc = nullptr;
    uint32_t sampleRate = 0;
    uint8_t numChannels = 0;
    uint8_t targetValueSet = 0;
};

class EncoderExtended {
  public:
    static EncoderExtended* CreateInstance(System* system);
    void Release();
    int GetExtraBytes() { return mpEncoder->GetExtraBytes(); }
    float GetBytesPerSecond() const { return mpEncoder->GetBytesPerSecond(); }
    // The extra 256 samples cover the padding of the last chunk in Encode16: 600 samples occupy
    // 768 padded frames, and the bound is taken for 856.
    int GetMaxEncodedBytes(int samples) { return mpEncoder->GetMaxEncodedBytes(samples + 256); }
    int GetMaxSideDataBytes(int samples) { return mpEncoder->GetMaxSideDataBytes(samples + 256); }
    bool IsSeekable() const { return mpEncoder->IsSeekable(); }
    void SetQuality(float q) { mpEncoder->SetQuality(q); }
    void SetTargetValue(int v) { mpEncoder->SetTargetValue(v); }
    int Encode(const float* pSrc, void* pDst, int samples, int* bytesEncoded, void* sideBuffer, int* sideBytes) {
        return mpEncoder->Encode(pSrc, pDst, samples, bytesEncoded, sideBuffer, sideBytes);
    }
    int Encode16(int16_t** channels, void* pDst, int numSamples, int* bytesEncoded, void* sideBuffer, int* sideBytes);
    int Flush(void* pDst, int* bytesEncoded, void* sideBuffer, int* sideBytes) {
        return mpEncoder->Flush(pDst, bytesEncoded, sideBuffer, sideBytes);
    }
    // The adapter keeps ownership; its Release also releases this encoder.
    Encoder* GetEncoder() const { return mpEncoder; }

  private:
    friend class EncoderRegistry;
    Encoder* mpEncoder = nullptr;
    // Null until the first Encode16, then 256 frames for the encoder's channel count, kept until
    // Release.
    float* mpFrames = nullptr;
};

class EncoderRegistry {
  public:
    static EncoderRegistry* CreateInstance(System* system);
    void Release();
    EncoderDesc* RegisterEncoder(EncoderDesc* desc);
    EncoderDesc* GetEncoderHandle(uint32_t id);
    Encoder* EncoderFactory(EncoderDesc* encoderHandle, int numChannels, int sampleRate, System* system);
    EncoderExtended* EncoderExtendedFactory(EncoderDesc* encoderHandle, int numChannels, int sampleRate, System* system);
    int GetCount() const { return mCount; }

  private:
    EncoderDesc* mpHead = nullptr;
    EncoderDesc* mpTail = nullptr;
    int32_t mCount = 0;
    System* mpSystem = nullptr;
};

}  // namespace qv::audio::core

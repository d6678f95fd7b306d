// The decoder framework: static codec descriptors, their registry, the
// decoder instance with its ring of requests, and a pull adapter that
// delivers planar or interleaved float or 16-bit samples. Codecs register
// here; everything runs under the System lock.
#pragma once

#include <cstdint>

#include "engine/audio/core/sample_buffer.h"

namespace qv::audio::core {

class System;
class Decoder;

struct DecoderDesc {
    int (*sizeFunction)(int numChannels, int* alignment);
    bool (*createFunction)(Decoder* decoder);
    void (*releaseFunction)(Decoder* decoder);
    int (*decodeFunction)(Decoder* decoder, SampleBuffer* out, int numSamples);
    DecoderDesc* link;
    uint32_t id;
    uint16_t samplesPerBlock;
};

class Decoder {
  public:
    struct RequestDesc {
        const void* pSrc;
        void* pSeekData;
        int32_t startSample;
        int32_t numSamples;
        uint8_t continuous;
        uint8_t seekByte;
        // Bytes readable from pSrc, or 0 when the caller does not say; the
        // compressed codecs never read past a stated size.
        uint32_t srcBytes;
    };

    virtual void OnRequestQueued(uint8_t ringIndex);
    virtual ~Decoder() = default;

    uint8_t QueueRequest(const void* pSrc, int numSamples, bool continuous, int startSample = 0,
                         void* pSeekData = nullptr, uint8_t seekByte = 0, uint32_t srcBytes = 0);
    int Process(SampleBuffer* out, int numSamples);
    void ConsumeSamples(int n);
    RequestDesc* GetRequest(int index) { return &Ring()[index]; }
    RequestDesc* NextRequestIndex(uint8_t& index);
    RequestDesc* TakeNextRequest();
    // The request whose samples are being handed out, or null; moves nothing.
    RequestDesc* GetDecodingRequestDesc();
    System* GetSystem() const { return mpSystem; }
    int GetNumChannels() const { return mNumChannels; }
    int GetPosition() const { return mPosition; }
    int GetDecodedSamplesAvailable() const { return mDecodedSamplesAvailable; }
    uint32_t GetId() const { return mId; }
    void Release();
    // The codec's state lies directly behind the base record.
    void* GetCodecState() { return this + 1; }

  private:
    friend class DecoderRegistry;
    Decoder() = default;
    RequestDesc* Ring() { return reinterpret_cast<RequestDesc*>(reinterpret_cast<uint8_t*>(this) + mRingOffset); }
    SampleBuffer* BlockBuffer() { return reinterpret_cast<SampleBuffer*>(reinterpret_cast<uint8_t*>(this) + mBlockBufferOffset); }

    System* mpSystem = nullptr;
    Decoder* mpInstance = nullptr;
    void (*mpReleaseFunction)(Decoder*) = nullptr;
    float* mpBlockStorage = nullptr;
    int (*mpDecodeFunction)(Decoder*, SampleBuffer*, int) = nullptr;
    uint32_t mId = 0;
    int32_t mPosition = 0;
    uint32_t mTotalSize = 0;
    int32_t mRingOffset = 0;
    int32_t mBlockBufferOffset = 0;
    uint16_t mDecodedSamplesAvailable = 0;
    uint8_t mNumChannels = 0;
    uint8_t mWriteIndex = 0;
    uint8_t mDecodeIndex = 0;
    uint8_t mPlayIndex = 0;
    uint8_t mMaxRequests = 0;
    bool mBlockMode = false;
};

class DecoderExtended {
  public:
    static DecoderExtended* CreateInstance(System* system, int numChannels);
    uint8_t QueueRequest(const void* pSrc, int numSamples, bool continuous);
    int Decode(float** channels, int numSamples);
    int DecodeInterleaved(float* out, int numSamples);
    int Decode16(int16_t** channels, int numSamples);
    int DecodeInterleaved16(int16_t* out, int numSamples);
    void Release();
    Decoder* GetDecoder() const { return mpDecoder; }

  private:
    friend class DecoderRegistry;
    template <typename Store>
    int Pull(int numSamples, bool stopOnEmpty, Store store);

    Decoder* mpDecoder = nullptr;
    SampleBuffer* mpPullBuffer = nullptr;
    float* mpPullSamples = nullptr;
};

class DecoderRegistry {
  public:
    static DecoderRegistry* CreateInstance(System* system);
    void Release();
    DecoderDesc* RegisterDecoder(DecoderDesc* desc);
    DecoderDesc* GetDecoderHandle(uint32_t id);
    Decoder* DecoderFactory(DecoderDesc* decoderHandle, unsigned numChannels, unsigned maxRequests, System* system);
    DecoderExtended* DecoderExtendedFactory(DecoderDesc* decoderHandle, unsigned numChannels, unsigned maxRequests,
                                            System* system);
    int GetCount() const { return mCount; }

  private:
    DecoderDesc* mpHead = nullptr;
    DecoderDesc* mpTail = nullptr;
    int32_t mCount = 0;
    System* mpSystem = nullptr;
};

// Float to signed 16 bits as the pulls convert: scaled by 32768, clamped,
// truncated toward zero.
int16_t FloatToShort(float x);

}  // namespace qv::audio::core

// Decoder registry, decoder instances and the pull adapter.
#include "engine/audio/core/decoder.h"

#include <cstring>
#include <new>

#include "engine/audio/core/system.h"

namespace qv::audio::core {
namespace {
// Keeps a list of codec descriptions, builds decoders from them and plays queued source requests
// through them. Each decoder owns a ring of requests with three cursors: QueueRequest fills at
// mWriteIndex, TakeNextRequest hands out at mDecodeIndex, and Process plays at mPlayIndex. A
// nonzero numSamples marks a slot as occupied, and ConsumeSamples frees it by writing 0.
// DecoderExtended wraps one decoder, pulls from it in pieces of at most kPullSamples through its
// own buffer, and stores them as float or 16-bit, per channel or interleaved.
constexpr int kPullSamples = 1024;
}

// Scales by 32768, clamps and truncates toward zero. 0.5 gives 16384 and -1.0 gives -32768, while
// 1.0 would give 32768, which does not fit, and becomes 32767.
int16_t FloatToShort(float x) {
    const float y = float(x * 32768.0);
    if (y > 32767.0f) return 32767;
    if (y < -32768.0f) return -32768;
    return int16_t(y);
}

DecoderRegistry* DecoderRegistry::CreateInstance(System* system) {
    void* memory = system->Alloc(int(sizeof(DecoderRegistry)), "qv::audio::core::DecoderRegistry", 16);
    if (memory == nullptr) return nullptr;
    auto* registry = new (memory) DecoderRegistry();
    registry->mpSystem = system;
    return registry;
}

void DecoderRegistry::Release() {
    // Read before the destructor ends the object's lifetime, since Free still needs it.
    System* system = mpSystem;
    this->~DecoderRegistry();
    system->Free(this);
}

// Links the caller's description itself rather than a copy, so it must outlive the registry and
// cannot be in two registries at once. If the id is already known, the earlier description is
// returned and the new one is not linked, so callers should go on with the returned pointer.
DecoderDesc* DecoderRegistry::RegisterDecoder(DecoderDesc* desc) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::DecoderRegistry::RegisterDecoder");
    QVA_CLIB_CHECK(desc != nullptr, "pnode");
    if (desc == nullptr) return nullptr;
    if (DecoderDesc* existing = GetDecoderHandle(desc->id)) return existing;
    desc->link = mpHead;
    mpHead = desc;
    if (mpTail == nullptr) mpTail = desc;
    ++mCount;
    return desc;
}

DecoderDesc* DecoderRegistry::GetDecoderHandle(uint32_t id) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::DecoderRegistry::GetDecoderHandle");
    for (DecoderDesc* d = mpHead; d != nullptr; d = d->link)
        if (d->id == id) return d;
    return nullptr;
}

// Puts the codec state, the request ring and, in block mode, a SampleBuffer header into one
// allocation. Returns null on failure. The 255 limit on maxRequests comes from the 8-bit ring
// indices.
Decoder* DecoderRegistry::DecoderFactory(DecoderDesc* handle, unsigned numChannels, unsigned maxRequests, System* system) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::DecoderRegistry::DecoderFactory");
    QVA_CHECK(system, handle != nullptr, "decoderHandle", "qv::audio::core::DecoderRegistry::DecoderFactory() - null decoder handle");
    const bool channelsOk = numChannels > 0 && numChannels <= unsigned(MAX_ROUTE_CHANNELS);
    QVA_CHECK(system, channelsOk, "((numChannels > 0) && (numChannels <= MAX_ROUTE_CHANNELS))", "qv::audio::core::DecoderRegistry::DecoderFactory() - invalid channel count");
    QVA_CHECK(system, maxRequests <= 255, "maxRequests <= 255", "qv::audio::core::DecoderRegistry::DecoderFactory() - maxRequests must be less than 256.");
    if (handle == nullptr || !channelsOk || maxRequests > 255 || maxRequests == 0) return nullptr;

    int alignment = 16;
    // The codec may raise the alignment through the pointer. Its size must include the Decoder
    // itself, which sits at the start of the memory, as the ring begins right behind it: a size of
    // 100 puts the ring at offset 104.
    const int codecSize = handle->sizeFunction(int(numChannels), &alignment);
    uintptr_t size = AlignUp(uintptr_t(codecSize), 8) + maxRequests * sizeof(Decoder::RequestDesc);
    const bool blockMode = handle->samplesPerBlock != 0;
    if (blockMode) {
        size = AlignUp(size, 16) + sizeof(SampleBuffer);
        if (alignment < 16) alignment = 16;
    }
    void* memory = system->Alloc(int(size), "qv::audio::core::Decoder", alignment);
    if (memory == nullptr) return nullptr;
    auto* decoder = new (memory) Decoder();
    // Set before createFunction runs because a failed creation goes through Release, which uses
    // these fields. The codec's release function must therefore cope with a half-created state.
    decoder->mpReleaseFunction = handle->releaseFunction;
    decoder->mpBlockStorage = nullptr;
    decoder->mNumChannels = uint8_t(numChannels);
    decoder->mpSystem = system;
    decoder->mRingOffset = int32_t(AlignUp(uintptr_t(codecSize), 8));
    // The ring, its size and its cursors are set up only after this call, so createFunction must
    // not queue or take requests.
    if (!handle->createFunction(decoder)) {
        decoder->Release();
        return nullptr;
    }
    decoder->mpInstance = decoder;
    decoder->mpDecodeFunction = handle->decodeFunction;
    decoder->mId = handle->id;
    decoder->mTotalSize = uint32_t(size);
    decoder->mDecodedSamplesAvailable = 0;
    decoder->mPosition = 0;
    decoder->mWriteIndex = decoder->mDecodeIndex = decoder->mPlayIndex = 0;
    decoder->mMaxRequests = uint8_t(maxRequests);
    decoder->mBlockMode = blockMode;
    // Repeats the layout arithmetic of the size computation above; the two must change together.
    const uintptr_t ringEnd = uintptr_t(decoder->mRingOffset) + maxRequests * sizeof(Decoder::RequestDesc);
    if (blockMode) {
        decoder->mBlockBufferOffset = int32_t(AlignUp(ringEnd, 16));
        decoder->mpBlockStorage = static_cast<float*>(system->Alloc(
            int(numChannels * handle->samplesPerBlock * sizeof(float)), "Decoder block storage", 128));
        if (decoder->mpBlockStorage == nullptr) {
            decoder->Release();
            return nullptr;
        }
        SampleBuffer::Construct(decoder->BlockBuffer(), int(numChannels), handle->samplesPerBlock,
                                decoder->mpBlockStorage, system);
    }
    // Zero marks the slots free; without it QueueRequest could take leftover memory for a pending
    // request.
    for (unsigned i = 0; i < maxRequests; ++i) {
        decoder->Ring()[i].pSrc = nullptr;
        decoder->Ring()[i].numSamples = 0;
    }
    return decoder;
}

DecoderExtended* DecoderRegistry::DecoderExtendedFactory(DecoderDesc* handle, unsigned numChannels,
                                                         unsigned maxRequests, System* system) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::DecoderRegistry::DecoderExtendedFactory");
    QVA_CHECK(system, handle != nullptr, "decoderHandle", "qv::audio::core::DecoderRegistry::DecoderExtendedFactory() - null decoder handle");
    const bool channelsOk = numChannels > 0 && numChannels <= unsigned(MAX_ROUTE_CHANNELS);
    QVA_CHECK(system, channelsOk, "((numChannels > 0) && (numChannels <= MAX_ROUTE_CHANNELS))", "qv::audio::core::DecoderRegistry::DecoderExtendedFactory() - invalid channel count");
    if (handle == nullptr || !channelsOk) return nullptr;
    DecoderExtended* adapter = DecoderExtended::CreateInstance(system, int(numChannels));
    if (adapter == nullptr) return nullptr;
    DecoderRegistry* registry = system->GetDecoderRegistry();
    adapter->mpDecoder = registry != nullptr ? registry->DecoderFactory(handle, numChannels, maxRequests, system) : nullptr;
    if (adapter->mpDecoder == nullptr) {
        // Freed directly, since DecoderExtended::Release works through mpDecoder, which is null
        // here.
        system->Free(adapter);
        return nullptr;
    }
    return adapter;
}

// Empty hook, called by QueueRequest once the slot is filled but before mWriteIndex moves on.
void Decoder::OnRequestQueued(uint8_t) {}

// Returns the slot index, or 0 without queuing if the next slot is still occupied. numSamples is
// the end position counted from the start of the source, not the length to play: startSample 100
// with numSamples 1000 yields 900 samples. It must be above 0 for the slot to count as taken.
uint8_t Decoder::QueueRequest(const void* pSrc, int numSamples, bool continuous, int startSample, void* pSeekData,
                              uint8_t seekByte, uint32_t srcBytes) {
    RequestDesc* entry = &Ring()[mWriteIndex];
    if (entry->numSamples != 0) return 0;
    const uint8_t index = mWriteIndex;
    entry->pSrc = pSrc;
    entry->pSeekData = pSeekData;
    entry->startSample = startSample;
    entry->numSamples = numSamples;
    entry->continuous = continuous ? 1 : 0;
    entry->seekByte = seekByte;
    entry->srcBytes = srcBytes;
    OnRequestQueued(index);
    // Equal cursors mean the ring was empty, so this request plays next and sets the position.
    // Otherwise ConsumeSamples does so when playback reaches it.
    if (mWriteIndex == mPlayIndex) mPosition = startSample;
    NextRequestIndex(mWriteIndex);
    return index;
}

// Advances the given cursor with wrap-around, for 3 slots 0, 1, 2, 0, and returns the slot there,
// which may be empty.
Decoder::RequestDesc* Decoder::NextRequestIndex(uint8_t& index) {
    index = uint8_t(index + 1 >= mMaxRequests ? 0 : index + 1);
    return &Ring()[index];
}

// Moves only the decode cursor, so a codec can fetch source data ahead of playback. The slot stays
// occupied until ConsumeSamples finishes it.
Decoder::RequestDesc* Decoder::TakeNextRequest() {
    RequestDesc* entry = &Ring()[mDecodeIndex];
    if (entry->numSamples == 0) return nullptr;
    NextRequestIndex(mDecodeIndex);
    return entry;
}

Decoder::RequestDesc* Decoder::GetDecodingRequestDesc() {
    RequestDesc* entry = &Ring()[mPlayIndex];
    return entry->numSamples != 0 ? entry : nullptr;
}

// Advances playback within the current request and, at its end, frees the slot and moves to the
// next. In block mode the caller must lower mDecodedSamplesAvailable first, or the check at the
// end of a request fires.
void Decoder::ConsumeSamples(int n) {
    RequestDesc* entry = &Ring()[mPlayIndex];
    QVA_CHECK(mpSystem, n <= entry->numSamples - mPosition, "numSamples <= remainingSamplesInRequest", "qv::audio::core::Decoder::ConsumeSamples() - more samples consumed than the request holds");
    mPosition += n;
    if (mPosition >= entry->numSamples) {
        entry->numSamples = 0;
        RequestDesc* next = NextRequestIndex(mPlayIndex);
        // With nothing queued the position falls back to 0, and the next QueueRequest sets it.
        mPosition = next->numSamples != 0 ? next->startSample : 0;
        QVA_CHECK(mpSystem, mDecodedSamplesAvailable == 0, "mDecodedSamplesAvailable == 0", "qv::audio::core::Decoder::ConsumeSamples() - decoded samples left over at the end of a request");
    }
}

// Returns the samples written per channel. Without block mode a call stops at the end of the
// current request; in block mode it runs on into following requests until numSamples is reached or
// the data ends.
int Decoder::Process(SampleBuffer* out, int numSamples) {
    if (!mBlockMode) {
        RequestDesc* entry = &Ring()[mPlayIndex];
        if (entry->numSamples == 0) return 0;
        int n = entry->numSamples - mPosition;
        if (numSamples < n) n = numSamples;
        mpDecodeFunction(this, out, n);
        ConsumeSamples(n);
        return n;
    }
    SampleBuffer* block = BlockBuffer();
    int total = 0;
    if (mDecodedSamplesAvailable > 0) {
        int n = mDecodedSamplesAvailable < numSamples ? mDecodedSamplesAvailable : numSamples;
        // Leftovers sit at the end of the block. If 300 samples were valid and 100 were used, 200
        // remain and copying resumes at 100.
        const int from = block->GetNumSamples() - mDecodedSamplesAvailable;
        for (int c = 0; c < mNumChannels; ++c)
            std::memcpy(out->GetChannel(c), block->GetChannel(c) + from, sizeof(float) * size_t(n));
        mDecodedSamplesAvailable = uint16_t(mDecodedSamplesAvailable - n);
        ConsumeSamples(n);
        total = n;
    }
    while (total < numSamples && Ring()[mPlayIndex].numSamples != 0) {
        RequestDesc* entry = &Ring()[mPlayIndex];
        const int got = mpDecodeFunction(this, block, numSamples - total);
        // Cuts what the codec produced down to what the request still holds, dropping padding: 512
        // decoded with 300 remaining counts as 300. The count is kept in 16 bits, so a block must
        // stay below 65536 samples.
        int available = entry->numSamples - mPosition;
        if (got < available) available = got;
        if (available < 0) available = 0;
        mDecodedSamplesAvailable = uint16_t(available);
        // Records the valid length, from which the next call works out where the leftovers begin.
        block->SetNumSamples(available);
        int n = numSamples - total;
        if (available < n) n = available;
        for (int c = 0; c < mNumChannels; ++c)
            std::memcpy(out->GetChannel(c) + total, block->GetChannel(c), sizeof(float) * size_t(n));
        mDecodedSamplesAvailable = uint16_t(mDecodedSamplesAvailable - n);
        ConsumeSamples(n);
        total += n;
        // A codec that yields nothing would hold the loop for ever.
        if (got <= 0) break;
    }
    return total;
}

// The codec cleans up first, while the object and block storage still exist. It must not free the
// decoder itself, as that happens last here.
void Decoder::Release() {
    System* system = mpSystem;
    if (mpReleaseFunction != nullptr) mpReleaseFunction(this);
    if (mpBlockStorage != nullptr) system->Free(mpBlockStorage);
    system->Free(this);
}

// Object, buffer header and samples share one allocation. The size is computed from offset 0 while
// the carving below uses real addresses; both agree because the base is aligned to 128, the
// largest alignment used. The caller still has to set mpDecoder.
DecoderExtended* DecoderExtended::CreateInstance(System* system, int numChannels) {
    uintptr_t size = sizeof(DecoderExtended);
    size = AlignUp(size, 16) + sizeof(SampleBuffer);
    size = AlignUp(size, 128) + uintptr_t(numChannels) * kPullSamples * sizeof(float);
    void* memory = system->Alloc(int(size), "qv::audio::core::DecoderExtended", 128);
    if (memory == nullptr) return nullptr;
    auto* adapter = new (memory) DecoderExtended();
    uintptr_t cursor = reinterpret_cast<uintptr_t>(memory) + sizeof(DecoderExtended);
    void* header;
    CarveAligned(header, cursor, sizeof(SampleBuffer), 16);
    CarveAligned(adapter->mpPullSamples, cursor, uintptr_t(numChannels) * kPullSamples * sizeof(float), 128);
    adapter->mpPullBuffer = SampleBuffer::Construct(header, numChannels, kPullSamples, adapter->mpPullSamples, system);
    return adapter;
}

// Plays from sample 0 and passes no seek data.
uint8_t DecoderExtended::QueueRequest(const void* pSrc, int numSamples, bool continuous) {
    return mpDecoder->QueueRequest(pSrc, numSamples, continuous, 0, nullptr, 0);
}

// Splits a request of 3000 into 1024, 1024 and 952, giving store the running offset and the piece
// length. A short piece ends the loop, so without block mode the result stops at a request's end
// even if another is queued. With stopOnEmpty false, an empty piece still reaches store, with n =
// 0.
template <typename Store>
int DecoderExtended::Pull(int numSamples, bool stopOnEmpty, Store store) {
    int total = 0;
    while (numSamples > 0) {
        const int chunk = numSamples < kPullSamples ? numSamples : kPullSamples;
        const int n = mpDecoder->Process(mpPullBuffer, chunk);
        if (stopOnEmpty && n <= 0) break;
        store(total, n);
        numSamples -= n;
        total += n;
        if (n < chunk) break;
    }
    return total;
}

// Each channel pointer needs room for numSamples floats; the return value says how many were
// written.
int DecoderExtended::Decode(float** channels, int numSamples) {
    const int nc = mpDecoder->GetNumChannels();
    return Pull(numSamples, false, [&](int total, int n) {
        for (int c = 0; c < nc; ++c) std::memcpy(channels[c] + total, mpPullBuffer->GetChannel(c), sizeof(float) * size_t(n));
    });
}

int DecoderExtended::DecodeInterleaved(float* out, int numSamples) {
    const int nc = mpDecoder->GetNumChannels();
    return Pull(numSamples, false, [&](int, int n) {
        // Sample i of channel c lands at c + nc * i, so in stereo the right sample 3 is at index
        // 7.
        for (int c = 0; c < nc; ++c) {
            const float* in = mpPullBuffer->GetChannel(c);
            for (int i = 0; i < n; ++i) out[c + nc * i] = in[i];
        }
        // out is captured by reference and advanced past each piece, which is why the offset
        // argument is ignored.
        out += nc * n;
    });
}

int DecoderExtended::Decode16(int16_t** channels, int numSamples) {
    const int nc = mpDecoder->GetNumChannels();
    return Pull(numSamples, true, [&](int total, int n) {
        for (int c = 0; c < nc; ++c) {
            const float* in = mpPullBuffer->GetChannel(c);
            for (int i = 0; i < n; ++i) channels[c][total + i] = FloatToShort(in[i]);
        }
    });
}

int DecoderExtended::DecodeInterleaved16(int16_t* out, int numSamples) {
    const int nc = mpDecoder->GetNumChannels();
    return Pull(numSamples, true, [&](int, int n) {
        for (int c = 0; c < nc; ++c) {
            const float* in = mpPullBuffer->GetChannel(c);
            for (int i = 0; i < n; ++i) out[c + nc * i] = FloatToShort(in[i]);
        }
        out += nc * n;
    });
}

// The system is fetched through the decoder, so this must happen before the decoder goes. The pull
// buffer needs no Free of its own, being part of the adapter's allocation.
void DecoderExtended::Release() {
    System* system = mpDecoder->GetSystem();
    mpDecoder->Release();
    system->Free(this);
}

}  // namespace qv::audio::core

// The VyLayer3 version 0 decoder: frames, channel pairs, the start-up skip
// and the uncompressed sample blocks that replace decoded ones.
//
// Reads of the request's bytes are bounded by its stated size, writes stay
// inside the output arrays, and a frame that cannot be decoded (a pair's
// buffers cannot be allocated, or the data is used up) ends the block in
// silence instead of stalling the framework.
#include "engine/audio/decoders/vylayer3_dec.h"

#include <cstring>
#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/request.h"
#include "engine/audio/decoders/vylayer3_granule_dec.h"

namespace qv::audio::core {
namespace {

// Decodes version 0 frames into the caller's SampleBuffer, one request at a time. Decode takes a
// request and passes its bytes to Open, which builds the arrays and pair decoders once and keeps
// them for later requests; DecodeFrame then walks the channel pairs and DecodePair the granules of
// each. The pairs share the one cursor mInputData, so they have to be decoded in stream order. The
// request is counted down twice, in samplesLeft and in mMaxSamples, and the two must stay in step
// because Open refuses new data while mMaxSamples is positive.
constexpr int kStartupDelaySamples = 1105;
// A frame decodes to at most two granules; the third gives room for raw samples placed further on.
// At position 576 with a destination of 576, a run of 576 raw samples ends exactly at 1728.
constexpr int kArraySamples = 3 * VYLAYER3_BLOCKSAMPLES;

struct VyLayer3DecState {
    CVyLayer3DecF* frameDecoder;
    const uint8_t* input;
    int32_t samplesLeft;
    CVyLayer3DecF frame;
};

VyLayer3DecState* State(Decoder* decoder) { return static_cast<VyLayer3DecState*>(decoder->GetCodecState()); }

void Report(System* system, const char* expression) { system->Assert(expression, nullptr, __FILE__, __LINE__); }

}  // namespace

// Starts the stream over but keeps the arrays and decoders. needsOpen sends each pair's next
// granule through the granule decoder's Open, and clearing mMaxSamples lets this class's Open
// accept new data. On the zeroed state that Create passes in, the loop does nothing.
void CVyLayer3DecF::Reset() {
    for (int i = 0; i < numInstances && pDecoderInstanceArray != nullptr; ++i) {
        VyLayer3PairState& p = pDecoderInstanceArray[i];
        p.skip = kStartupDelaySamples;
        p.available = 0;
        p.needsOpen = 1;
        // A pending block belongs to the stream that ends here.
        FreeRaw(p);
    }
    mMaxSamples = 0;
}

// A null pointer is the mark for "no block pending", so this may be called at any time, also
// twice.
void CVyLayer3DecF::FreeRaw(VyLayer3PairState& p) {
    if (p.mpRawIntData != nullptr) mSystem->Free(p.mpRawIntData);
    p.mpRawIntData = nullptr;
    p.rawCount = p.rawCopied = p.rawDestination = 0;
}

// The arrays, pair states and decoders share one allocation. Raw blocks and decoder destructors
// therefore have to be dealt with before it is freed, and the destructors are called by hand
// because the decoders were made with placement new. Clearing the pointer makes a second call
// harmless.
void CVyLayer3DecF::Destroy() {
    if (mppResidueArrays == nullptr) return;
    for (int i = 0; i < numInstances; ++i) {
        FreeRaw(pDecoderInstanceArray[i]);
        pDecoderInstanceArray[i].decoder->~CVyLayer3GranuleDec();
    }
    mSystem->Free(mppResidueArrays);
    mppResidueArrays = nullptr;
}

int CVyLayer3DecF::Open(const uint8_t* data, const uint8_t* end, int samples, int channels, System* system) {
    if (mMaxSamples > 0) return -1;
    mInputData = data;
    mEnd = end;
    mMaxSamples = samples;
    // Later requests only rebind the bytes and the sample count; the channel layout of the first
    // successful call stays.
    if (mppResidueArrays != nullptr) return 0;
    mSystem = system;
    numChannels = channels;
    // An odd count is rounded up so the last pair has a second array to decode into: 5 channels
    // give 6 arrays and 3 pairs, and the sixth array is never copied out.
    numChannelsEven = (channels + 1) & ~1;
    numInstances = channels <= 2 ? 1 : (channels + 1) / 2;
    // The four sizes added here and the four pieces carved below must match in order, size and
    // alignment, or the pieces would run past the allocation.
    uintptr_t size = 0;
    AddAlignedSize(size, sizeof(float*) * size_t(numChannelsEven), 16);
    AddAlignedSize(size, sizeof(float) * kArraySamples * size_t(numChannelsEven), 16);
    AddAlignedSize(size, sizeof(VyLayer3PairState) * size_t(numInstances), 16);
    AddAlignedSize(size, AlignUp(sizeof(CVyLayer3GranuleDec), 16) * size_t(numInstances), 16);
    void* memory = system->Alloc(int(size), "CVyLayer3DecF-Arrays", 16);
    if (memory == nullptr) return -1;
    // Pair fields not set in the loop below, such as readOffset and the raw counts, rely on this
    // zeroing.
    std::memset(memory, 0, size);
    uintptr_t cursor = reinterpret_cast<uintptr_t>(memory);
    float* arrays;
    uint8_t* decoders;
    CarveAligned(mppResidueArrays, cursor, sizeof(float*) * size_t(numChannelsEven), 16);
    CarveAligned(arrays, cursor, sizeof(float) * kArraySamples * size_t(numChannelsEven), 16);
    CarveAligned(pDecoderInstanceArray, cursor, sizeof(VyLayer3PairState) * size_t(numInstances), 16);
    CarveAligned(decoders, cursor, AlignUp(sizeof(CVyLayer3GranuleDec), 16) * size_t(numInstances), 16);
    for (int c = 0; c < numChannelsEven; ++c) mppResidueArrays[c] = arrays + size_t(c) * kArraySamples;
    for (int i = 0; i < numInstances; ++i) {
        VyLayer3PairState& p = pDecoderInstanceArray[i];
        p.decoder = new (decoders + AlignUp(sizeof(CVyLayer3GranuleDec), 16) * size_t(i)) CVyLayer3GranuleDec(system);
        p.skip = kStartupDelaySamples;
        p.available = 0;
        p.mpRawIntData = nullptr;
        p.needsOpen = 1;
    }
    return 0;
}

int CVyLayer3DecF::DecodePair(float* out0, float* out1, int pair, int granuleCount, int* outSamples) {
    VyLayer3PairState& p = pDecoderInstanceArray[pair];
    CVyLayer3GranuleDec* dec = p.decoder;
    const ByteBounds bounds{mEnd};
    float* outs[2] = {out0, out1};
    int bytes = 0, position = 0;
    *outSamples = 0;
    for (int g = 0; g < granuleCount; ++g) {
        const uint8_t marker = bounds.At(mInputData);
        // An unknown marker is reported and then handled like 0x00, as a plain granule.
        if (marker != 0x00 && marker != 0xEE) Report(mSystem, "((*mInputData == 0x00) || (*mInputData == 0xee))");
        ++mInputData;
        ++bytes;
        if (p.needsOpen) {
            const int openResult = dec->Open(mInputData, mEnd);
            if (openResult < 0) {
                Report(mSystem, "(openResult >= 0)");
                // The marker byte is given back here; DecodeFrame then rewinds to the start of the
                // whole frame.
                --mInputData;
                return -1;
            }
            p.needsOpen = 0;
        } else {
            dec->SetBuffer(mInputData, mEnd);
        }
        dec->DecodeGranule();
        if (dec->bytesConsumed < 0) Report(mSystem, "(bytesConsumed >= 0)");
        mInputData += dec->bytesConsumed;
        bytes += dec->bytesConsumed;
        // Nothing is lost by overwriting these: the end of each pass has copied out or skipped all
        // of the previous granule.
        p.available = VYLAYER3_BLOCKSAMPLES;
        p.readOffset = 0;
        const int channels = dec->historyChannels < 2 ? dec->historyChannels : 2;

        if (marker == 0xEE) {
            if (p.mpRawIntData != nullptr) {
                Report(mSystem, "(pDecoderInstanceArray[decoderIndex].mpRawIntData == 0)");
                FreeRaw(p);
            }
            // The raw block is a count N, a destination D, then N 16-bit samples for each channel,
            // one whole channel after the other. For N = 100 in stereo it takes 8 + 400 = 408
            // bytes.
            uint32_t n = bounds.BigEndian32(mInputData);
            const uint32_t d = bounds.BigEndian32(mInputData + 4);
            const int granuleChannels = dec->numChannels;
            // The samples must lie in the data: a larger count is cut to it.
            // A block cut inside its own count fields holds no samples.
            const uintptr_t left = uintptr_t(mEnd) > uintptr_t(mInputData) ? uintptr_t(mEnd) - uintptr_t(mInputData) : 0;
            const uint64_t room = left > 8 ? (left - 8) / (2 * uint64_t(granuleChannels)) : 0;
            if (n > room) n = uint32_t(room);
            // At this cap, two channels of floats need 8388624 bytes, which fits the int size that
            // Alloc is given.
            if (n > (1u << 20)) n = 1u << 20;
            // The extra 16 bytes keep the size above zero when N is 0.
            p.mpRawIntData = static_cast<float*>(mSystem->Alloc(int(sizeof(float) * n * uint32_t(channels) + 16),
                                                                "CVyLayer3DecF-rawSamples", 16));
            if (p.mpRawIntData == nullptr) return -1;
            p.rawCount = int32_t(n);
            // The comparison is unsigned, so a value with the top bit set is cut too instead of
            // turning into a negative offset.
            p.rawDestination = d > uint32_t(kArraySamples) ? kArraySamples : int32_t(d);
            p.rawCopied = 0;
            // Samples of channels without a place are read but not stored, while the advance below
            // counts them, so the cursor still lands on the next record.
            for (int c = 0; c < granuleChannels; ++c)
                for (uint32_t j = 0; j < n; ++j) {
                    const float v = float(int16_t(bounds.BigEndian16(mInputData + 8 + 2 * (uint64_t(c) * n + j))));
                    if (c < channels) p.mpRawIntData[size_t(c) * n + j] = v;
                }
            const uint64_t advance = 8 + 2 * uint64_t(n) * uint64_t(granuleChannels);
            mInputData += advance;
            bytes += int(advance);
        }

        // After a reset 1105 samples are dropped. The first granule takes 576 of them and yields
        // nothing; the second drops the remaining 529 and yields 47.
        if (p.skip > 0 && p.skip < p.available) {
            p.readOffset += p.skip;
            p.available -= p.skip;
            p.skip = 0;
        } else if (p.skip >= p.available) {
            p.skip -= p.available;
            p.available = 0;
        }
        *outSamples += p.available;

        if (p.available > 0) {
            const int n = p.available < VYLAYER3_BLOCKSAMPLES ? p.available : VYLAYER3_BLOCKSAMPLES;
            for (int c = 0; c < channels; ++c)
                std::memcpy(outs[c] + position, dec->mDecodedFrame + 576 * c + p.readOffset, sizeof(float) * size_t(n));
            // Raw samples go over the decoded ones, so this has to follow the copy above. Each
            // granule uses up at most n of them: with n = 576, a block of 1000 gives 576 now and
            // keeps 424 pending.
            if (p.mpRawIntData != nullptr) {
                int m = n < p.rawCount - p.rawCopied ? n : p.rawCount - p.rawCopied;
                const int at = position + p.rawDestination;
                if (at + m > kArraySamples) m = kArraySamples - at;
                for (int c = 0; c < channels && m > 0; ++c)
                    std::memcpy(outs[c] + at, p.mpRawIntData + size_t(c) * size_t(p.rawCount) + p.rawCopied,
                                sizeof(float) * size_t(m));
                // The count before the cut at the array's end is what is used up. Samples that did
                // not fit are dropped, and a block whose destination lies past the end cannot stay
                // pending for good.
                p.rawCopied += n < p.rawCount - p.rawCopied ? n : p.rawCount - p.rawCopied;
                if (p.rawCopied >= p.rawCount) FreeRaw(p);
            }
            position += n;
            p.readOffset += n;
            p.available -= n;
        }
    }
    return bytes;
}

int CVyLayer3DecF::DecodeFrame(SampleBuffer* out, int* outSamples) {
    if (mMaxSamples <= 0) Report(mSystem, "mMaxSamples > 0");
    const ByteBounds bounds{mEnd};
    const uint8_t* frameStart = mInputData;
    int granuleCount = 0, total = 1;
    *outSamples = 0;
    for (int i = 0, pair = 0; i < numChannelsEven; i += 2, ++pair) {
        const uint8_t count = bounds.At(mInputData);
        if (count != 1 && count != 2) Report(mSystem, "((*mInputData == 0x01) || (*mInputData == 0x02))");
        // The first pair sets the granule count for the whole frame. A later pair that differs is
        // reported but decoded with this count, and anything other than 2 counts as 1.
        if (pair == 0)
            granuleCount = count == 2 ? 2 : 1;
        else if (count != granuleCount)
            Report(mSystem, "(granuleCount == *mInputData)");
        ++mInputData;
        int samples = 0;
        const int bytes = DecodePair(mppResidueArrays[i], mppResidueArrays[i + 1], pair, granuleCount, &samples);
        if (bytes < 0) {
            mInputData = frameStart;
            return -1;
        }
        *outSamples = samples;
        for (int c = i; c < i + 2 && c < numChannels; ++c)
            std::memcpy(out->GetChannel(c), mppResidueArrays[c], sizeof(float) * size_t(samples));
        // total started at 1 for the first pair's count byte; each further pair adds its own.
        total += bytes + (pair > 0 ? 1 : 0);
    }
    // The last frame may hold more than the request wants: 1152 decoded samples with 1000 left are
    // delivered as 1000.
    if (*outSamples > mMaxSamples) *outSamples = mMaxSamples;
    if (mMaxSamples >= 0) mMaxSamples -= *outSamples;
    return total;
}

int VyLayer3Dec::GetSize(int, int* alignment) {
    *alignment = 16;
    // The size is the same for every channel count, because Open allocates the per-channel arrays
    // separately.
    return int(sizeof(Decoder) + sizeof(VyLayer3DecState));
}

bool VyLayer3Dec::Create(Decoder* decoder) {
    VyLayer3DecState* s = State(decoder);
    // Must come before Reset: the null pointers and zero counts are what Reset, Open and Destroy
    // test to see that nothing is allocated yet.
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->frameDecoder = &s->frame;
    s->frame.mSystem = decoder->GetSystem();
    s->frame.Reset();
    return true;
}

void VyLayer3Dec::Release(Decoder* decoder) { State(decoder)->frame.Destroy(); }

int VyLayer3Dec::Decode(Decoder* decoder, SampleBuffer* out, int) {
    VyLayer3DecState* s = State(decoder);
    CVyLayer3DecF& f = s->frame;
    if (s->samplesLeft <= 0) {
        Decoder::RequestDesc* r = decoder->TakeNextRequest();
        if (r == nullptr) return 0;
        // A request that does not continue the last one starts a new stream, so the start-up
        // samples are dropped again.
        if (!r->continuous) {
            s->input = nullptr;
            s->samplesLeft = 0;
            f.Reset();
        }
        s->input = static_cast<const uint8_t*>(r->pSrc);
        s->samplesLeft = r->numSamples;
        // Without this, a count left over from the previous request would make Open refuse the new
        // bytes.
        f.mMaxSamples = 0;
        if (f.Open(s->input, RequestDataEnd(r), s->samplesLeft, decoder->GetNumChannels(), decoder->GetSystem()) < 0 ||
            s->input == nullptr)
            f.mInputData = f.mEnd;
    }
    int samples = 0;
    // A frame can deliver nothing, such as a one-granule frame right after a reset, so frames are
    // decoded until samples appear or the data ends.
    while (samples <= 0) {
        if (f.mInputData >= f.mEnd || f.mppResidueArrays == nullptr) {
            // Data used up or no buffers: the rest of the block is silence.
            samples = s->samplesLeft < 1152 ? s->samplesLeft : 1152;
            for (int c = 0; c < decoder->GetNumChannels(); ++c)
                std::memset(out->GetChannel(c), 0, sizeof(float) * size_t(samples));
            // Keeps this count in step with samplesLeft, which is lowered after the loop.
            f.mMaxSamples -= samples;
            break;
        }
        const int bytes = f.DecodeFrame(out, &samples);
        if (bytes < 0) {
            f.mInputData = f.mEnd;
            samples = 0;
            continue;
        }
        // Decoded and raw samples both hold 16-bit values up to here: 16384 becomes 0.5.
        for (int c = 0; c < decoder->GetNumChannels(); ++c) ScaleInPlace(out->GetChannel(c), 1.0f / 32768.0f, samples);
        s->input += bytes;
    }
    s->samplesLeft -= samples;
    return samples;
}

DecoderDesc* VyLayer3Dec::GetDecoderDesc() {
    static DecoderDesc desc = {&VyLayer3Dec::GetSize, &VyLayer3Dec::Create, &VyLayer3Dec::Release, &VyLayer3Dec::Decode,
                               nullptr, MakeId('V', 'L', '3', '0'), 1152};
    return &desc;
}

}  // namespace qv::audio::core

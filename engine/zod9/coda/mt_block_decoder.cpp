/*
 * Decodes a predictive bitstream into floats one 432-sample frame at a time and hands them out in
 * pieces of the size asked for. SetInput aims the bit reader and, when flagged, reads the stream
 * header; Decode then alternates between copying pending samples and calling DecodeFrame.
 * DecodeFrame builds the excitation in mExcitation, keeps its tail as history and filters the
 * frame in place. In header mode NextBlock runs right after each frame, so a patch lands before
 * the samples are copied out. Excitation history, filter memory and reflection coefficients carry
 * over between inputs until a stream header clears them.
 */
#include "engine/zod9/coda/mt_block_decoder.h"

#include <new>

#include "engine/audio/core/endian.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/coda/codec_copy.h"

namespace Zod9 {

namespace {

// Codes 33 to 63 mirror 31 down to 1 with the sign turned; 0 and 32 are 0.
constexpr float kReflectionHalf[32] = {
    0.0f,       -0.996776f, -0.990327f, -0.983879f, -0.977431f, -0.970982f, -0.964534f, -0.958085f,
    -0.951637f, -0.930754f, -0.904960f, -0.879167f, -0.853373f, -0.827579f, -0.801786f, -0.775992f,
    -0.750198f, -0.724405f, -0.698611f, -0.670635f, -0.619048f, -0.567460f, -0.515873f, -0.464286f,
    -0.412698f, -0.361111f, -0.309524f, -0.257937f, -0.206349f, -0.154762f, -0.103175f, -0.051587f,
};

// A 4-bit index times this step spans 0 to 1, as 15 x 0.06666667 is 1.
constexpr float kPitchGainStep = 0.06666667f;
// Half-band interpolator of the parity that a half-rate subframe leaves out.
constexpr float kInterpolate1 = 0.59738594f;
constexpr float kInterpolate3 = 0.11459156f;
constexpr float kInterpolate5 = 0.01803268f;

}  // namespace

// Code 40 gives -kReflectionHalf[24], or 0.412698. Code 32 needs its own case because 64 - 32
// would index one past the table.
float MtReflectionCoefficient(int code) {
    code &= 63;
    if (code < 32) return kReflectionHalf[code];
    return code == 32 ? 0.0f : -kReflectionHalf[64 - code];
}

CMTBLKDecf* CMTBLKDecf::Create() {
    void* memory = SNDI_codecalloc(int(sizeof(CMTBLKDecf)), "CMTBLKDecf");
    return memory != nullptr ? new (memory) CMTBLKDecf() : nullptr;
}

void CMTBLKDecf::Destroy(CMTBLKDecf* decoder) {
    if (decoder == nullptr) return;
    // Placement new built the object in hook memory, so the destructor is called by hand before
    // the memory goes back to the hook.
    decoder->~CMTBLKDecf();
    SNDI_codecfree(decoder);
}

uint8_t CMTBLKDecf::ByteAt(const uint8_t* p) const { return p >= mpInputStart && p < mpInputEnd ? *p : 0; }

void CMTBLKDecf::StartBits(const uint8_t* at) {
    mBitWindow = ByteAt(at);
    mBitCount = 8;
    mpCursor = at < mpInputEnd ? at + 1 : mpInputEnd;
}

// Takes n bits, at most 8: a read refills a single byte, which restores the minimum of 8 valid
// bits only if no more than 8 were used. Past the input the refill is zero and the cursor stays
// put.
uint32_t CMTBLKDecf::ReadBits(int n) {
    const uint32_t value = mBitWindow & ((1u << n) - 1u);
    mBitWindow >>= n;
    mBitCount -= n;
    if (mBitCount < 8) {
        mBitWindow |= uint32_t(ByteAt(mpCursor)) << mBitCount;
        if (mpCursor < mpInputEnd) ++mpCursor;
        mBitCount += 8;
    }
    return value;
}

int CMTBLKDecf::SetInput(const uint8_t* data, int byteBudget, int samples) {
    if (data == nullptr || mRemaining > 0) return -1;
    mRemaining = samples > 0 ? samples : 0;
    // Samples left over from a frame of the previous input are dropped here.
    mPending = 0;
    mpInputStart = data;
    mpInputEnd = data + (byteBudget > 0 ? byteBudget : 0);
    mpBlockStart = data;
    if (mHeaderMode != 0) {
        mPatchPending = ByteAt(data) == kPatchMarker ? 1 : 0;
        StartBits(data + 1);
    } else {
        StartBits(data);
    }
    // The header bits come first in the bitstream, so the reader must already be started and no
    // frame decoded yet.
    if (mReadHeader != 0) {
        ReadStreamHeader();
        mReadHeader = 0;
    }
    return 0;
}

void CMTBLKDecf::ReadStreamHeader() {
    mHalfRate = int32_t(ReadBits(1));
    // The threshold lands in 17 to 32; DecodeFrame compares each frame's first code with it.
    mThreshold = 32 - int32_t(ReadBits(4));
    mGain[0] = float(ReadBits(4) + 1) * 8.0f;
    // The gains form a geometric series: a start of 8 to 128 and a ratio of 1.04 to 1.103 per
    // entry.
    const float growth = float(double(ReadBits(6)) * 0.001 + 1.04);
    for (int i = 1; i < kGainEntries; ++i) mGain[i] = mGain[i - 1] * growth;
    for (int i = 0; i < kOrder; ++i) mReflection[i] = mMemory[i] = 0.0f;
    for (int i = 0; i < kHistorySamples; ++i) mExcitation[i] = 0.0f;
}

// Fills every step-th place of e from start. Without entropy coding a value is 0, 2 or -2; with
// it, state 1 means the last value came from a long code, which changes how the next short codes
// are read.
void CMTBLKDecf::ReadExcitation(float* e, int start, int step, bool entropy) {
    int position = start;
    int state = 0;
    while (position < kSubframeSamples) {
        int value = 0;
        if (!entropy) {
            if (ReadBits(1) != 0) value = ReadBits(1) != 0 ? 2 : -2;
            e[position] = float(value);
            position += step;
            continue;
        }
        const uint32_t first = ReadBits(1);
        bool shortCode = true;
        // After a short code or a zero run, two bits decide: 00 is 0, 01 is -1, 10 is 1, and 11
        // opens a long code.
        if (state == 0) {
            const uint32_t second = ReadBits(1);
            if (first == 0)
                value = second != 0 ? -1 : 0;
            else if (second == 0)
                value = 1;
            else
                shortCode = false;
        } else if (first == 0) {
            // After a long code, 0 is followed by a flag and, if that is set, a sign; a leading 1
            // goes straight to another long code.
            if (ReadBits(1) != 0) value = ReadBits(1) != 0 ? 1 : -1;
        } else {
            shortCode = false;
        }
        if (shortCode) {
            e[position] = float(value);
            position += step;
            state = 0;
            continue;
        }
        // Up to six ones are counted: 0 to 4 give magnitudes 2 to 6, five start an open-ended
        // count from 7, and six announce a zero run of 7 to 70 places.
        int ones = 0;
        while (ones < 6 && ReadBits(1) != 0) ++ones;
        if (ones == 6) {
            // A run of zeros, cut to what fits before the subframe's end; a
            // run that fits nothing still takes the one place left, so the
            // subframe always moves on.
            int run = int(ReadBits(6)) + 7;
            if (step * run + position > kSubframeSamples) run = (kSubframeSamples - position) / step;
            if (run == 0) run = 1;
            for (int i = 0; i < run; ++i) e[position + i * step] = 0.0f;
            position += run * step;
            state = 0;
            continue;
        }
        int magnitude = ones + 2;
        if (ones == 5) {
            // This count ends even on a short input, because bits past the end read as 0.
            int more = 0;
            while (ReadBits(1) != 0) ++more;
            magnitude = 7 + more;
        }
        value = ReadBits(1) != 0 ? magnitude : -magnitude;
        e[position] = float(value);
        position += step;
        state = 1;
    }
}

void CMTBLKDecf::DecodeFrame() {
    const int c0 = int(ReadBits(6));
    const bool entropy = c0 < mThreshold;
    float target[kOrder];
    target[0] = MtReflectionCoefficient(c0);
    for (int i = 1; i < 4; ++i) target[i] = MtReflectionCoefficient(int(ReadBits(6)));
    // Five bits offset by 16 reach codes 16 to 47 only, so these coefficients stay between
    // -0.750198 and 0.724405.
    for (int i = 4; i < kOrder; ++i) target[i] = MtReflectionCoefficient(16 + int(ReadBits(5)));
    float step[kOrder];
    for (int i = 0; i < kOrder; ++i) step[i] = (target[i] - mReflection[i]) * 0.25f;

    for (int s = 0; s < 4; ++s) {
        // Lags run from 108 to 363. With at least a subframe of lag, the prediction never reads a
        // sample that the same subframe has yet to write.
        const int lag = kSubframeSamples + int(ReadBits(8));
        const float pitchGain = float(ReadBits(4)) * kPitchGainStep;
        float gain = mGain[ReadBits(6)];
        float e[kSubframeSamples] = {};
        if (mHalfRate != 0) {
            const int coded = int(ReadBits(1));
            const bool otherZero = ReadBits(1) != 0;
            ReadExcitation(e, coded, 2, entropy);
            // The missing places are interpolated from neighbours at odd distances, which are all
            // coded places, so the fill order does not matter. If the flag is set they stay zero
            // and the gain is not halved.
            if (!otherZero) {
                auto at = [&e](int j) { return j >= 0 && j < kSubframeSamples ? e[j] : 0.0f; };
                for (int m = 1 - coded; m < kSubframeSamples; m += 2)
                    e[m] = kInterpolate1 * (at(m - 1) + at(m + 1)) - kInterpolate3 * (at(m - 3) + at(m + 3)) +
                           kInterpolate5 * (at(m - 5) + at(m + 5));
                gain *= 0.5f;
            }
        } else {
            ReadExcitation(e, 0, 1, entropy);
        }
        // Lags that reach before the history (only the first subframe can)
        // predict from silence.
        for (int n = 0; n < kSubframeSamples; ++n) {
            // In the first subframe a lag of 363 puts the first sample's source at 324 - 363 =
            // -39, before the array.
            const int index = kHistorySamples + kSubframeSamples * s + n;
            const float past = index - lag >= 0 ? mExcitation[index - lag] : 0.0f;
            mExcitation[index] = pitchGain * past + gain * e[n];
        }
    }
    // The history must be saved before synthesis, which overwrites the frame's excitation with
    // output; the next frame predicts from excitation.
    SNDI_codeccopy(mExcitation, mExcitation + kFrameSamples, sizeof(float) * kHistorySamples);

    float* out = mExcitation + kHistorySamples;
    for (int block = 0; block < kFrameSamples / kOrder; ++block) {
        // Coefficients glide to the new set over the first four blocks of 12 samples: from 0 to
        // 0.4 they pass 0.1, 0.2 and 0.3. Block 3 then assigns the target itself, so rounding does
        // not build up over frames.
        if (block < 4)
            for (int i = 0; i < kOrder; ++i) mReflection[i] += step[i];
        if (block == 3)
            for (int i = 0; i < kOrder; ++i) mReflection[i] = target[i];
        Synthesise(out + block * kOrder, kOrder);
    }
}

void CMTBLKDecf::Synthesise(float* block, int samples) {
    // Step-up recursion from the lattice to direct-form coefficients; the
    // conversion is shared by the whole block.
    float a[kOrder + 1] = {};
    float previous[kOrder + 1];
    for (int m = 1; m <= kOrder; ++m) {
        const float k = mReflection[m - 1];
        for (int i = 1; i < m; ++i) previous[i] = a[i];
        // The copy is needed because a[i] and a[m - i] each use the other's old value. With
        // coefficients 0.5 and 0.2, a[1] becomes 0.5 + 0.2 x 0.5 = 0.6 and a[2] is 0.2.
        for (int i = 1; i < m; ++i) a[i] = previous[i] + k * previous[m - i];
        a[m] = k;
    }
    for (int n = 0; n < samples; ++n) {
        float feedback = 0.0f;
        for (int j = 1; j <= kOrder; ++j) feedback += a[j] * mMemory[j - 1];
        const float y = block[n] - feedback;
        for (int j = kOrder - 1; j > 0; --j) mMemory[j] = mMemory[j - 1];
        mMemory[0] = y;
        block[n] = y;
    }
}

// Overwrites finished output only: the excitation history and mMemory keep their decoded values,
// so later frames are predicted as if there had been no patch.
void CMTBLKDecf::ApplyPatch() {
    namespace endian = qv::audio::core;
    // Offsets from the block start, so that a patch reaching past the input
    // never forms a pointer beyond it.
    const long available = mpInputEnd - mpBlockStart;
    auto byteAt = [&](long offset) { return offset < available ? mpBlockStart[offset] : uint8_t(0); };
    uint8_t head[4];
    for (int i = 0; i < 4; ++i) head[i] = byteAt(i);
    mPatchOffset = int16_t(endian::ReadBigEndian16(head));
    mPatchCount = int16_t(endian::ReadBigEndian16(head + 2));
    const int count = mPatchCount > 0 ? mPatchCount : 0;
    float* frame = mExcitation + kHistorySamples;
    for (int i = 0; i < count; ++i) {
        const int at = mPatchOffset + i;
        const uint8_t sample[2] = {byteAt(4 + 2L * i), byteAt(5 + 2L * i)};
        if (at >= 0 && at < kFrameSamples) frame[at] = float(int16_t(endian::ReadBigEndian16(sample)));
    }
    // The skip covers the whole declared patch, including samples that fell outside the frame; a
    // count of 10 moves on 24 bytes.
    const long skip = 4 + 2L * count;
    mpBlockStart = available > skip ? mpBlockStart + skip : mpInputEnd;
    mPatchPending = 0;
}

void CMTBLKDecf::NextBlock() {
    // Frames end on a byte boundary: the byte before the cursor is the one
    // after the frame's bits.
    mpBlockStart = mpCursor > mpInputStart ? mpCursor - 1 : mpInputStart;
    if (mPatchPending != 0) ApplyPatch();
    mPatchPending = ByteAt(mpBlockStart) == kPatchMarker ? 1 : 0;
    StartBits(mpBlockStart < mpInputEnd ? mpBlockStart + 1 : mpInputEnd);
}

// A first call for 500 samples decodes two frames, copies 432 and then 68, and leaves 364 pending
// for the next call.
int CMTBLKDecf::Decode(float** output, int count) {
    if (count > mRemaining) count = mRemaining;
    if (count <= 0) return 0;
    float* out = *output;
    const float* frame = mExcitation + kHistorySamples;
    int written = 0;
    while (count > 0) {
        const int n = count < mPending ? count : mPending;
        if (n > 0) {
            SNDI_codeccopy(out + written, frame + kFrameSamples - mPending, sizeof(float) * size_t(n));
            mPending -= n;
            count -= n;
            written += n;
        }
        if (count > 0) {
            DecodeFrame();
            mPending = kFrameSamples;
            // Without header mode the next frame simply continues at the next bit.
            if (mHeaderMode != 0) NextBlock();
        }
    }
    mRemaining -= written;
    return written;
}

}  // namespace Zod9

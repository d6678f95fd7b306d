// Request handling, unit syntax, seeking, start-up delay and sample
// accounting of the VyLayer3 version 1 and 2 decoders.
//
// Every read of the request's bytes is bounded by its stated size: a unit
// or block past the end reads as zeros, and a step that makes no progress
// delivers silence for the rest of the request instead of looping.
#include "engine/audio/decoders/vylayer31_dec.h"

#include <cstring>
#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/sample_buffer.h"
#include "engine/audio/core/system.h"
#include "engine/audio/decoders/request.h"
#include "engine/audio/decoders/vylayer32_block.h"
#include "engine/audio/decoders/vylayer3_core.h"

namespace qv::audio::core {
namespace {

// Decoded granules and stored PCM samples are both kept at 16-bit scale while a unit is put
// together. Decode applies this factor once, after the PCM has been placed.
constexpr float kOutputScale = 1.0f / 32768.0f;

// Reporting does not leave the calling function, so each caller goes on with its own handling once
// Assert returns.
void Report(Decoder* decoder, const char* expression) {
    decoder->GetSystem()->Assert(expression, nullptr, "decvylayer3process", __LINE__);
}

// The size is rounded up to 16 so that every core in the single 16-byte aligned block is itself
// aligned. Create uses it both for the allocation and for the slot addresses, which must agree.
size_t InstanceSlot() { return AlignUp(sizeof(VyLayer3Core), 16); }

void ResetStreamState(VyLayer31State* s) {
    s->mDelaySamples = STARTUP_DELAY_SAMPLES;
    s->mSkipSamples = 0;
}

// Turns the samples to skip into g whole granules that are passed over undecoded, moves mSrc
// behind them and leaves the remainder in mSkipSamples for DecodeUnit to drop. It needs mSrc, mEnd
// and mSkipSamples of the new request to be set already.
void Seek(Decoder* decoder, VyLayer31State* s) {
    const Decoder::RequestDesc* request = decoder->GetDecodingRequestDesc();
    const auto* table = request != nullptr ? static_cast<const uint8_t*>(request->pSeekData) : nullptr;
    if (table == nullptr && s->mVersion == USE_VYLAYER31) {
        // Units cannot be passed over without a table: decode through and
        // drop the samples instead.
        return;
    }
    // This condition matches g <= 1 below. The granule passed over then pays only for start-up
    // delay, so 576 comes off the delay and the skip count stays as it is. From g = 2 on, the
    // whole delay lies in the granules passed over.
    if (s->mStreamStart && s->mSkipSamples < 576 * 2 - STARTUP_DELAY_SAMPLES && s->mVersion != USE_VYLAYER32PCM)
        s->mDelaySamples -= 576;
    else
        s->mDelaySamples = 0;
    int g, accounted;
    if (s->mStreamStart && s->mVersion != USE_VYLAYER32PCM) {
        g = (s->mSkipSamples + STARTUP_DELAY_SAMPLES) / 576;
        // The granules passed over contain the start-up delay too, so only the rest of them counts
        // against the skip. What remains is (skip + delay) mod 576. Away from a stream start it is
        // simpler: a skip of 1500 passes over 2 granules and leaves 348 samples.
        accounted = g > 1 ? g * 576 - STARTUP_DELAY_SAMPLES : 0;
    } else {
        g = s->mSkipSamples / 576;
        accounted = g * 576;
    }
    s->mSkipSamples -= accounted;
    // Version 1 tables have an entry for each granule, the others one for every ten. For g = 25
    // two entries cover 20 granules and 5 are walked; for g = 20 one entry is used and 10 are
    // walked. For g = 0 the division truncates to 0.
    int entries = s->mVersion == USE_VYLAYER31 ? g : (g - 1) / 10;
    if (table == nullptr) entries = 0;
    if (table != nullptr && (reinterpret_cast<uintptr_t>(table) & 1) != 0)
        Report(decoder, "(reinterpret_cast<uint32_t>( GetDecodingRequestDesc()->pSeekData) & 0x01) == 0");
    int64_t total = 0;
    // Entries are signed 16-bit big-endian byte distances, and their sum is the offset from the
    // start of the request.
    for (int e = 0; e < entries; ++e) total += int16_t(uint16_t(table[2 * e] << 8 | table[2 * e + 1]));
    const ByteBounds bounds{s->mEnd};
    const int walk = g - 10 * entries;
    const uint8_t* p = s->mSrc + total;
    // Each granule has one unit per core, and the low 12 bits of a unit's first two bytes are its
    // size. Bytes past the end read as zero, so a size of 0 stops the advance there; later steps
    // meet the same zero and do not move either.
    for (int step = 0; step < walk && s->mVersion != USE_VYLAYER31; ++step)
        for (int i = 0; i < s->mCoreCount; ++i) {
            const int size = bounds.BigEndian16(p) & 0x0FFF;
            if (size == 0) break;
            p += size;
        }
    s->mSrc = p;
}

// Samples of a 16-bit big-endian value stored as a float of the same value.
float Sample16(const ByteBounds& b, const uint8_t* p) { return float(int16_t(b.BigEndian16(p))); }

// What one core's unit produced and dropped. DecodeUnit leaves mDelaySamples and mSkipSamples
// untouched, because all cores decode the same stretch of time and must see the same values;
// Decode subtracts the drops once after the last core. The byte count is 64-bit because a stored
// 32-bit sample count goes into it.
struct UnitResult {
    int64_t bytes = 0;
    int samplesDecoded = 0;
    int delayDropped = 0;
    int skipDropped = 0;
};

// Decodes the unit at src for one core and returns its usable samples moved to the front of each
// channel. The order matters: granule first, then the delay and skip counts, then stored PCM at
// its uncut positions, and the shift last.
UnitResult DecodeUnit(Decoder* decoder, VyLayer31State* s, const uint8_t* src, float* channels[2], VyLayer3Core* core,
                      int numChannels) {
    UnitResult r;
    const ByteBounds bounds{s->mEnd};
    if (s->mSkipSamples >= SAMPLES_PER_GRANULE && decoder->GetDecodingRequestDesc() != nullptr &&
        decoder->GetDecodingRequestDesc()->pSeekData != nullptr)
        Report(decoder, "mSkipSamples < SAMPLES_PER_GRANULE");
    bool override = false;
    const uint8_t* granule = nullptr;
    uint8_t header[6];
    VyLayer32Block block(decoder->GetSystem());
    if (s->mVersion == USE_VYLAYER31) {
        // A marker of 0xEE announces stored PCM behind the granule. Any other value but 0x00 is
        // reported and then treated as a plain granule.
        const uint8_t marker = bounds.At(src);
        if (marker != 0x00 && marker != 0xEE) Report(decoder, "((*pSrc == 0x00) || (*pSrc == 0xee))");
        override = marker == 0xEE;
        granule = src + 1;
        r.bytes = 1;
    } else {
        for (int i = 0; i < 6; ++i) header[i] = bounds.At(src + i);
        r.bytes = block.ReadBlockHeader(header);
        // A granule offset of 0 means that the block has no granule, and the channels are cleared
        // so that stored PCM lands on silence.
        if (block.GetGranuleOffset() != 0) granule = src + block.GetGranuleOffset();
    }
    if (granule != nullptr) {
        if (s->mStreamStart)
            core->BeginStream(granule, s->mEnd);
        else
            core->SetBuffer(granule, s->mEnd);
        core->DecodeGranule(channels[0], channels[1]);
        if (core->mChannels != numChannels) Report(decoder, "retcode < 0 || pVyLayer3CoreDecoder->mChannels == numChannels");
    } else {
        for (int c = 0; c < numChannels; ++c) std::memset(channels[c], 0, sizeof(float) * 576);
    }

    // lead counts samples to cut from the front, silence those at the front to be zeroed.
    int lead = 0, silence = 0;
    if (s->mVersion == USE_VYLAYER31) {
        r.samplesDecoded = 576;
        // A delay of 700 takes two units: the first is dropped whole, the second loses 124 samples
        // and keeps 452.
        if (s->mDelaySamples > 0 && s->mDelaySamples < 576) {
            r.delayDropped = s->mDelaySamples;
            r.samplesDecoded = 576 - s->mDelaySamples;
            lead = s->mDelaySamples;
        } else if (s->mDelaySamples >= 576) {
            r.delayDropped = 576;
            r.samplesDecoded = 0;
        }
    } else {
        r.samplesDecoded = block.GetNumSamples();
        if (r.samplesDecoded > 576) r.samplesDecoded = 576;
        if (block.GetBlockOffsetMode() == BLOCKOFFSETMODE_IGNORE) lead = block.GetOffsetSamples();
        if (block.GetBlockOffsetMode() == BLOCKOFFSETMODE_SILENCE) silence = block.GetOffsetSamples();
    }
    // The skip applies to what the delay has left. With a delay of 100 and a skip of 50, lead
    // becomes 150 and 426 samples remain.
    if (s->mSkipSamples > 0) {
        if (s->mSkipSamples < r.samplesDecoded) {
            r.skipDropped = s->mSkipSamples;
            r.samplesDecoded -= s->mSkipSamples;
            lead += s->mSkipSamples;
        } else {
            r.skipDropped = r.samplesDecoded;
            r.samplesDecoded = 0;
        }
    }

    // PCM never lands outside the 576 samples of a channel.
    auto place = [&](int channel, int64_t position, float value) {
        if (channel < numChannels && position >= 0 && position < 576) channels[channel][position] = value;
    };
    if (s->mVersion == USE_VYLAYER31) {
        r.bytes += core->bytesConsumed;
        // Behind the granule stand a 32-bit count, a 32-bit offset and then the samples, one
        // channel after the other. Positions count from the end of the dropped delay. The loop
        // ends at sample 576 however large the stored count is, while the unit's length still
        // includes all of it: 10 stereo samples take 8 + 40 bytes.
        if (override) {
            const uint8_t* p = src + r.bytes;
            const uint32_t count = bounds.BigEndian32(p);
            const uint32_t offset = bounds.BigEndian32(p + 4);
            const int coreChannels = core->mChannels;
            for (int c = 0; c < coreChannels; ++c)
                for (uint32_t j = 0; j < count && int64_t(offset) + j + r.delayDropped < 576; ++j)
                    place(c, int64_t(r.delayDropped) + offset + j, Sample16(bounds, p + 8 + 2 * (uint64_t(c) * count + j)));
            r.bytes += 8 + 2 * int64_t(count) * coreChannels;
        }
    } else if (block.GetPcmSamples() > 0) {
        // Here the PCM is interleaved, unlike the version 1 layout, and starts at the block's
        // offset.
        const int blockChannels = block.GetNumChannels();
        if (!(1 <= numChannels && numChannels <= 2)) Report(decoder, "1 <= numChannels && numChannels <= 2");
        const uint8_t* p = src + block.GetPcmDataOffset();
        for (int f = 0; f < block.GetPcmSamples(); ++f)
            for (int c = 0; c < blockChannels; ++c)
                place(c, block.GetOffsetSamples() + f, Sample16(bounds, p + 2 * (f * blockChannels + c)));
    }
    if (lead > 576) lead = 576;
    if (silence > 576) silence = 576;
    // Keeps the move below inside the 576 samples of a channel. Source and destination can
    // overlap, hence memmove.
    if (r.samplesDecoded > 576 - lead) r.samplesDecoded = 576 - lead;
    if (r.samplesDecoded > 0 && lead > 0)
        for (int c = 0; c < numChannels; ++c)
            std::memmove(channels[c], channels[c] + lead, sizeof(float) * size_t(r.samplesDecoded));
    // Silence is counted from the uncut start, so the part already removed with lead comes off:
    // 200 silent samples with 50 skipped leave 150 to clear.
    if (silence - lead > 0)
        for (int c = 0; c < numChannels; ++c) std::memset(channels[c], 0, sizeof(float) * size_t(silence - lead));
    return r;
}

// The descriptor's create function takes only the decoder, so each format gets a wrapper that
// supplies its version.
bool CreateVersion0(Decoder* d) { return VyLayer31Dec::Create(d, USE_VYLAYER31); }
bool CreateVersion1(Decoder* d) { return VyLayer31Dec::Create(d, USE_VYLAYER32PCM); }
bool CreateVersion2(Decoder* d) { return VyLayer31Dec::Create(d, USE_VYLAYER32SPIKE); }

}  // namespace

// The core pointers lie behind the state, rounded up to 8 bytes, one for each pair of channels or
// part of one: five channels need three. Create computes the same offset, so the two must change
// together.
int VyLayer31Dec::GetSize(int numChannels, int* alignment) {
    *alignment = 16;
    return int(AlignUp(sizeof(Decoder) + sizeof(VyLayer31State), 8) + sizeof(VyLayer3Core*) * size_t((numChannels + 1) / 2));
}

bool VyLayer31Dec::Create(Decoder* decoder, int8_t version) {
    auto* s = static_cast<VyLayer31State*>(decoder->GetCodecState());
    // Clearing also sets mRemainingSamples to 0, which makes the first Decode call take a request.
    std::memset(s, 0, sizeof *s);
    s->mVersion = version;
    s->mChannelCount = decoder->GetNumChannels();
    s->mCoreCount = (s->mChannelCount + 1) / 2;
    s->mCores = reinterpret_cast<VyLayer3Core**>(reinterpret_cast<uint8_t*>(decoder) +
                                                  AlignUp(sizeof(Decoder) + sizeof(VyLayer31State), 8));
    System* system = decoder->GetSystem();
    auto* memory = static_cast<uint8_t*>(system->Alloc(int(InstanceSlot() * size_t(s->mCoreCount)), "VyLayer3Core Instances", 16));
    // The pointers are cleared before the allocation is checked, so Release finds a null first
    // core after a failure and returns.
    for (int i = 0; i < s->mCoreCount; ++i) s->mCores[i] = nullptr;
    if (memory == nullptr) return false;
    for (int i = 0; i < s->mCoreCount; ++i) {
        uint8_t* slot = memory + InstanceSlot() * size_t(i);
        std::memset(slot, 0, InstanceSlot());
        // Only an odd channel count has a mono core, the last one. Five channels give index 2,
        // which is the third core; six give 3, which no core has.
        s->mCores[i] = new (slot) VyLayer3Core(system, i == s->mChannelCount / 2 ? 1 : 2);
    }
    s->mStreamStart = false;
    s->mDelaySamples = STARTUP_DELAY_SAMPLES;
    s->mSkipSamples = 0;
    return true;
}

// The first core's pointer is also the address of the whole allocation. The cores were built in
// place, so their destructors are called by hand before the block is freed once. Clearing the
// first pointer makes a second call do nothing.
void VyLayer31Dec::Release(Decoder* decoder) {
    auto* s = static_cast<VyLayer31State*>(decoder->GetCodecState());
    if (s->mCores == nullptr || s->mCores[0] == nullptr) return;
    void* memory = s->mCores[0];
    for (int i = 0; i < s->mCoreCount; ++i) s->mCores[i]->~VyLayer3Core();
    decoder->GetSystem()->Free(memory);
    s->mCores[0] = nullptr;
}

// Delivers at most 576 samples a call. Passes repeat until one yields samples, because the
// start-up delay or a skip can use up whole units.
int VyLayer31Dec::Decode(Decoder* decoder, SampleBuffer* out, int) {
    auto* s = static_cast<VyLayer31State*>(decoder->GetCodecState());
    if (s->mRemainingSamples <= 0) {
        Decoder::RequestDesc* r = decoder->TakeNextRequest();
        if (r == nullptr) {
            Report(decoder, "pRequestDesc");
            return 0;
        }
        // Only a request that does not continue the last one restarts the cores and the delay
        // count.
        if (!r->continuous) {
            s->mStreamStart = true;
            ResetStreamState(s);
        }
        if (r->pSrc == nullptr) {
            Report(decoder, "pRequestDesc->pSrc");
            return 0;
        }
        s->mSrc = static_cast<const uint8_t*>(r->pSrc);
        s->mEnd = RequestDataEnd(r);
        s->mSkipSamples = r->startSample;
        s->mRemainingSamples = r->numSamples - r->startSample;
        if (s->mSkipSamples > 0) Seek(decoder, s);
    }
    int delayDropped = 0, skipDropped = 0, samplesDecoded = 0;
    for (int pass = 0; samplesDecoded <= 0; ++pass) {
        if (s->mRemainingSamples <= 0) {
            Report(decoder, "pThis->mRemainingSamples > 0");
            return 0;
        }
        if (s->mSrc >= s->mEnd) {
            // The request's bytes are used up: the rest of it is silence.
            samplesDecoded = s->mRemainingSamples < 576 ? s->mRemainingSamples : 576;
            for (int c = 0; c < s->mChannelCount; ++c) std::memset(out->GetChannel(c), 0, sizeof(float) * size_t(samplesDecoded));
            break;
        }
        const uint8_t* before = s->mSrc;
        int lastSamplesDecoded = 0;
        for (int i = 0; i < s->mCoreCount; ++i) {
            s->mpCurrentCore = s->mCores[i];
            const int channels = i == s->mChannelCount / 2 ? 1 : 2;
            float scratch[576];
            // A mono core still gets two output pointers; the second leads to scratch and is not
            // delivered.
            float* pointers[2] = {out->GetChannel(2 * i), channels == 2 ? out->GetChannel(2 * i + 1) : scratch};
            const UnitResult unit = DecodeUnit(decoder, s, s->mSrc, pointers, s->mpCurrentCore, channels);
            if (i > 0 && lastSamplesDecoded != unit.samplesDecoded) Report(decoder, "(lastSamplesDecoded == samplesDecoded)");
            lastSamplesDecoded = samplesDecoded = unit.samplesDecoded;
            delayDropped = unit.delayDropped;
            skipDropped = unit.skipDropped;
            const uint64_t room = uintptr_t(s->mEnd) - uintptr_t(s->mSrc);
            // The step is limited to the bytes left, so mSrc stops at mEnd at the latest and the
            // next pass delivers silence. A negative length turns into a huge unsigned one and is
            // limited the same way.
            s->mSrc += uint64_t(unit.bytes) < room ? uint64_t(unit.bytes) : room;
        }
        // Cleared only after the loop, since every core has to begin its stream on the first
        // granule.
        s->mStreamStart = false;
        if (s->mDelaySamples > 0) s->mDelaySamples -= delayDropped;
        if (s->mSkipSamples > 0) s->mSkipSamples -= skipDropped;
        if (samplesDecoded > 0)
            for (int c = 0; c < s->mChannelCount; ++c) ScaleInPlace(out->GetChannel(c), kOutputScale, samplesDecoded);
        // Data that ended or a step that moved nothing: the rest of the
        // request is silence.
        if (samplesDecoded <= 0 && (s->mSrc == before || pass > 4096)) {
            samplesDecoded = s->mRemainingSamples < 576 ? s->mRemainingSamples : 576;
            for (int c = 0; c < s->mChannelCount; ++c) std::memset(out->GetChannel(c), 0, sizeof(float) * size_t(samplesDecoded));
        }
    }
    // The last unit can hold more than the request still wants: with 300 samples left, 576 decoded
    // ones count as 300.
    if (samplesDecoded > s->mRemainingSamples) samplesDecoded = s->mRemainingSamples;
    if (s->mRemainingSamples >= 0) s->mRemainingSamples -= samplesDecoded;
    return samplesDecoded;
}

// The three descriptors share size, release and decode functions. The version stored by their
// create functions selects the syntax at run time.
DecoderDesc* VyLayer31Dec::GetDecoderDesc() {
    static DecoderDesc desc = {&VyLayer31Dec::GetSize, &CreateVersion0, &VyLayer31Dec::Release, &VyLayer31Dec::Decode,
                               nullptr, MakeId('V', 'L', '3', '1'), 576};
    return &desc;
}
DecoderDesc* VyLayer32PcmDec::GetDecoderDesc() {
    static DecoderDesc desc = {&VyLayer31Dec::GetSize, &CreateVersion1, &VyLayer31Dec::Release, &VyLayer31Dec::Decode,
                               nullptr, MakeId('L', '3', '2', 'P'), 576};
    return &desc;
}
DecoderDesc* VyLayer32SpikeDec::GetDecoderDesc() {
    static DecoderDesc desc = {&VyLayer31Dec::GetSize, &CreateVersion2, &VyLayer31Dec::Release, &VyLayer31Dec::Decode,
                               nullptr, MakeId('L', '3', '2', 'S'), 576};
    return &desc;
}

}  // namespace qv::audio::core

// SndPlayer1's asset header: bit-packed, most significant bit first.
#include <cstring>

#include "engine/audio/core/audio_check.h"
#include "engine/audio/plugins/snd_player.h"

namespace qv::audio::plugins {
namespace {

// Reads n bits (n <= 32) from a bit position; the first bit read ends up
// the most significant one of the result.
class BitGetter {
  public:
    // The data has no length here, so the caller must supply enough bytes for every field it
    // reads.
    explicit BitGetter(const uint8_t* data) : mData(data) {}
    uint32_t Get(int numBits, System* system) {
        QVA_CHECK(system, numBits <= 32, "numBits <= 32", "BitGetter: too many bits");
        uint64_t value = 0;
        // Takes what is left of the current byte in each pass. The 18-bit sample rate starts at
        // bit 14, so it is read as 2 bits, then 8, then 8, each appended below the earlier ones.
        for (int left = numBits; left > 0;) {
            const uint8_t byte = mData[mPosition >> 3];
            const int bitInByte = int(mPosition & 7);
            const int take = left < 8 - bitInByte ? left : 8 - bitInByte;
            // The shift drops the bits after the field and the mask those before it. Six bits at
            // the start of a byte give a shift of 2 and a mask of 63.
            const uint32_t bits = (uint32_t(byte) >> (8 - bitInByte - take)) & ((1u << take) - 1);
            value = (value << take) | bits;
            mPosition += uint32_t(take);
            left -= take;
        }
        return uint32_t(value);
    }
    uint32_t GetBitPosition() const { return mPosition; }

  private:
    const uint8_t* mData;
    uint32_t mPosition = 0;
};

constexpr const char* kInfoPrefix = "qv::audio::core::SndPlayer1::GetFileInfo() - ";

void Report(System* system, const char* expression, const char* prefix, const char* text) {
    char info[256];
    std::snprintf(info, sizeof info, "%s%s", prefix, text);
    ReportFailure(system, expression, info, __FILE__, __LINE__);
}

}  // namespace

// Reads only the fixed first 64 bits. It knows no channel limit and does not look at loop or
// gigasample fields, so it can succeed on an asset that ReadHeader refuses. On failure info stays
// zeroed.
bool SndPlayer1::GetFileInfo(const void* pRamData, FileInfo* info) {
    System* system = System::GetInstance();
    *info = FileInfo{};
    if (pRamData == nullptr) return false;
    BitGetter bits(static_cast<const uint8_t*>(pRamData));
    const uint32_t version = bits.Get(4, system);
    if (version != 0) {
        Report(system, "version == 0", kInfoPrefix, "Unsupported asset header version, file may be corrupt.");
        return false;
    }
    bits.Get(4, system);  // codec
    // Stored as the count minus one, so 0 means mono and the six bits cover 1 to 64 channels.
    const int channels = int(bits.Get(6, system)) + 1;
    const int rate = int(bits.Get(18, system));
    // 18 bits reach 262143, so the upper limit is a real test. The 29-bit sample count below can't
    // turn negative, which means its test catches just 0.
    if (rate < 1 || rate > 199999) {
        Report(system, "(sampleRate > 0) && (sampleRate < 200000)", kInfoPrefix, "Unsupported sample rate, file may be corrupt.");
        return false;
    }
    bits.Get(3, system);  // play type and loop flag
    const int samples = int(bits.Get(29, system));
    if (samples <= 0) {
        Report(system, "numSamples > 0", kInfoPrefix, "Invalid number of samples, file may be corrupt.");
        return false;
    }
    *info = FileInfo{channels, rate, samples};
    return true;
}

// Reads the fields in stored order; each optional one is present only if earlier fields call for
// it, so no read can be moved or skipped. A failure leaves the header partly filled, and the
// caller must not use it.
bool SndPlayer1::ReadHeader(const uint8_t* data, int maxChannels, AssetHeader* h, System* system) {
    *h = AssetHeader{};
    BitGetter bits(data);
    auto fail = [&](const char* expression, const char* text) {
        ReportFailure(system, expression, text, __FILE__, __LINE__);
        return false;
    };
    if (bits.Get(4, system) != 0) return fail("version == 0", "Unsupported asset header version, file may be corrupt.");
    h->codec = int(bits.Get(4, system));
    h->channels = int(bits.Get(6, system)) + 1;
    if (h->channels > maxChannels)
        return fail("numChannels <= mMaxChannels",
                    "Play request has too many channels! Max allowed is the number specified when this PlugIn was created!");
    h->sampleRate = int(bits.Get(18, system));
    if (h->sampleRate < 1 || h->sampleRate > 199999)
        return fail("(sampleRate > 0) && (sampleRate < 200000)", "Unsupported sample rate, file may be corrupt.");
    h->playType = int(bits.Get(2, system));
    if (h->playType > SNDPLAYER_PLAYTYPE_GIGASAMPLE)
        return fail("playType <= SNDPLAYER_PLAYTYPE_GIGASAMPLE", "Invalid play type (must be ram giga or stream), file may be corrupt.");
    h->looped = int(bits.Get(1, system));
    h->numSamples = int(bits.Get(29, system));
    if (h->numSamples <= 0) return fail("numSamples > 0", "Invalid number of samples, file may be corrupt.");
    h->loopStart = -1;
    if (h->looped) {
        // A stored value of 2^31 or more turns negative in the cast, so the test for < 0 catches
        // it as well. The same holds for ramSamples.
        h->loopStart = int32_t(bits.Get(32, system));
        if (h->loopStart < 0 || h->loopStart >= h->numSamples)
            return fail("(loopStart >= 0) && (loopStart < numSamples)", "Invalid loop point, file may be corrupt.");
    }
    h->ramSamples = h->playType == SNDPLAYER_PLAYTYPE_RAM ? h->numSamples : 0;
    if (h->playType == SNDPLAYER_PLAYTYPE_GIGASAMPLE) {
        h->ramSamples = int32_t(bits.Get(32, system));
        if (h->ramSamples < 0 || h->ramSamples > h->numSamples)
            return fail("(ramSamples >= 0) && (ramSamples <= numSamples)", "Invalid number of samples, file may be corrupt.");
    }
    // The offset is stored only if the loop starts in streamed data. With 12000 samples in RAM, a
    // loop start of 20000 has one and a loop start of 6000 does not. Play makes the same
    // distinction when it queues its loop reads.
    const bool loopInStream = h->looped && (h->playType == SNDPLAYER_PLAYTYPE_STREAM ||
                                            (h->playType == SNDPLAYER_PLAYTYPE_GIGASAMPLE && h->loopStart >= h->ramSamples));
    if (loopInStream) {
        const uint32_t offset = bits.Get(32, system);
        if (offset >= (1u << 30)) return fail("loopStartStreamOffset < (1 << 30)", "Invalid stream offset, file may be corrupt.");
        h->loopStartStreamOffset = int32_t(offset);
    }
    QVA_CHECK(system, !(bits.GetBitPosition() & 7), "!(bitGetter.GetBitPosition() & 7)", "Asset header does not end on a byte.");
    // The fixed part is 8 bytes and each optional field adds 4. A plain RAM asset has 8, a looped
    // stream 8 + 4 + 4 = 16, and a gigasample that loops in its streamed part 20. The first
    // encoded block follows directly.
    h->headerBytes = int((bits.GetBitPosition() + 7) >> 3);
    return true;
}

}  // namespace qv::audio::plugins

// The legacy VyLayer3 decoder of the legacy codec layer. Its stream is a plain
// run of units: a granule unit (one lead byte whose value is not looked at,
// then one VyLayer3 granule of one channel or one channel pair), each
// optionally followed by a patch unit (0xEE, big-endian offset o and count n,
// then n raw samples per channel, interleaved) that replaces samples 576 - o
// to 576 - o + n - 1 of the granule just decoded. Samples come out as floats
// on the 16-bit scale; the first 1105 after each reset are dropped.
//
// The input is outside data: granules are decoded within the byte bound,
// and a patch is clipped to the input and to the decoded frame.
#pragma once

#include <cstdint>

namespace qv::audio::core {
class CVyLayer3GranuleDec;
}

namespace Zod9 {

class CVyLayer3DecF {
  public:
    static constexpr int kGranuleSamples = 576;
    static constexpr int kStartSkip = 1105;
    static constexpr uint8_t kPatchMarker = 0xEE;
    static constexpr int kMinimumBound = 10;

    // Through the codec allocation hook ("CVyLayer3DecF"); null when refused.
    static CVyLayer3DecF* Create();
    static void Destroy(CVyLayer3DecF* decoder);

    // Forgets the input; the next granule opens the stream again.
    void Reset();
    // 0; -1 while the current input is unfinished; -2 for a bound below 10.
    // A negative sample count delivers everything.
    int SetInput(const uint8_t* data, int byteBound, int samples);
    // Up to `count` samples to each channel's output; the count per channel.
    int Decode(float* const* outputs, int count);
    // 1 or 2, from the first granule's header (1 before any).
    int GetNumChannels() const;

  private:
    CVyLayer3DecF() = default;
    ~CVyLayer3DecF();
    // Decodes the granule unit at the input and any patch after it.
    void NextGranule();
    void ApplyPatch();

    qv::audio::core::CVyLayer3GranuleDec* mpGranules = nullptr;
    const uint8_t* mpInput = nullptr;
    int32_t mBytesLeft = 0;
    int32_t mSamplesLeft = 0;
    int32_t mAvailable = 0;
    int32_t mReadPosition = 0;
    int32_t mSkip = 0;
    uint8_t mFirstGranule = 1;
};

}  // namespace Zod9

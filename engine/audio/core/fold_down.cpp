// Channel fold-down and fold-up between 1, 2, 4 and 6 channels. Each map
// entry packs destination (bits 7..5), source (4..2) and gain index (1..0).
#include <cstring>

#include "engine/audio/core/audio_util.h"
#include "engine/audio/core/kernels.h"

namespace qv::audio::core {
namespace {

// Converts a block between channel layouts by walking a list of packed routes, with one copy or
// mix per route. The source and destination counts select a group, which is an inclusive range of
// indices into the route table. FoldDownMix and FoldDownMixRamp add to what the destination
// already holds, while FoldDownCopy replaces it and clears outputs that no route reaches. A start
// index of 255 marks a pair of counts without routes, and the mixing functions return on it before
// walking.
constexpr int FOLDDOWNGAIN_MAX = 2;
constexpr unsigned MAX_CHANNELS = 6;
const float sFoldDownGains[FOLDDOWNGAIN_MAX] = {1.0f, 0.707f};

// E(1, 4, 0) is 32 + 16 = 48; readers get back 48 >> 5 = 1, (48 >> 2) & 7 = 4 and 48 & 3 = 0.
constexpr uint8_t E(int dst, int src, int gain) { return uint8_t(dst << 5 | src << 2 | gain); }

// Entry order matters, because sFoldDownGroups refers to entries by index: inserting one shifts
// every range after it. Equal counts share the identity run at 40, so 2 -> 2 uses 40..41 and 4 ->
// 4 uses 40..43.
const uint8_t sFoldDownMaps[46] = {
    E(0, 0, 1), E(1, 0, 1),                                      // 1 -> 2
    E(0, 0, 1), E(1, 0, 1),                                      // 1 -> 4
    E(1, 0, 0),                                                  // 1 -> 6
    E(0, 0, 0), E(0, 1, 0),                                      // 2 -> 1
    E(0, 0, 0), E(1, 1, 0),                                      // 2 -> 4
    E(0, 0, 0), E(2, 1, 0),                                      // 2 -> 6
    E(0, 0, 0), E(0, 1, 0), E(0, 2, 0), E(0, 3, 0),              // 4 -> 1
    E(0, 0, 0), E(1, 1, 0), E(0, 2, 0), E(1, 3, 0),              // 4 -> 2
    E(0, 0, 0), E(2, 1, 0), E(3, 2, 0), E(4, 3, 0),              // 4 -> 6
    E(0, 1, 0), E(0, 2, 0), E(0, 4, 0), E(0, 3, 0), E(0, 0, 0),  // 6 -> 1
    E(0, 1, 1), E(0, 0, 0), E(0, 3, 0), E(1, 1, 1), E(1, 2, 0), E(1, 4, 0),  // 6 -> 2
    E(0, 1, 1), E(0, 0, 0), E(2, 3, 0), E(1, 1, 1), E(1, 2, 0), E(3, 4, 0),  // 6 -> 4
    E(0, 0, 0), E(1, 1, 0), E(2, 2, 0), E(3, 3, 0), E(4, 4, 0), E(5, 5, 0),  // identity
};

// 255 lies beyond the 46 entries, so it cannot be confused with a real index.
constexpr FoldDownGroup kNone{255, 255};
// [source count - 1][destination count - 1]
const FoldDownGroup sFoldDownGroups[6][6] = {
    {{40, 40}, {0, 1}, kNone, {2, 3}, kNone, {4, 4}},
    {{5, 6}, {40, 41}, kNone, {7, 8}, kNone, {9, 10}},
    {kNone, kNone, kNone, kNone, kNone, kNone},
    {{11, 14}, {15, 18}, kNone, {40, 43}, kNone, {19, 22}},
    {kNone, kNone, kNone, kNone, kNone, kNone},
    {{23, 27}, {28, 33}, kNone, {34, 39}, kNone, {40, 45}},
};

bool IsFoldCount(unsigned n) { return n == 1 || n == 2 || n == 4 || n == 6; }

}  // namespace

// The result points into static storage and is never null, so callers test mappingStartIndex
// instead. For 6 -> 2 the lookup is [5][1], giving entries 28..33.
const FoldDownGroup* GetFoldDownGroup(unsigned numSrc, unsigned numDst) {
    const bool ok = numSrc != 0 && numSrc <= MAX_CHANNELS && numDst != 0 && numDst <= MAX_CHANNELS;
    QVA_CHECK(nullptr, ok,
              "(numSourceChannels != 0) && (numSourceChannels <= MAX_CHANNELS) && (numDestinationChannels != 0) && (numDestinationChannels <= MAX_CHANNELS)",
              "qv::audio::core::GetFoldDownGroup() - invalid channel count");
    if (!ok) return &kNone;
    const FoldDownGroup* group = &sFoldDownGroups[numSrc - 1][numDst - 1];
    QVA_CHECK(nullptr, group->mappingStartIndex != 255, "pFoldDownGroup->mappingStartIndex != 255",
              "qv::audio::core::GetFoldDownGroup() - no mapping for these channel counts");
    return group;
}

uint8_t GetFoldDownMap(int mapIndex) {
    const int count = int(sizeof(sFoldDownMaps) / sizeof(sFoldDownMaps[0]));
    QVA_CHECK(nullptr, mapIndex >= 0 && mapIndex < count,
              "mapIndex < (static_cast<int>(sizeof(sFoldDownMaps) / sizeof(sFoldDownMaps[0])))",
              "qv::audio::core::GetFoldDownMap() - map index out of range");
    return (mapIndex >= 0 && mapIndex < count) ? sFoldDownMaps[mapIndex] : uint8_t(0);
}

// The packed gain field can hold 0..3 but only 0 and 1 have a value; other indices return 0, which
// silences the route.
float GetFoldDownGain(int index) {
    QVA_CHECK(nullptr, index >= 0 && index < FOLDDOWNGAIN_MAX, "foldDownGain >= 0 && foldDownGain < FOLDDOWNGAIN_MAX",
              "qv::audio::core::GetFoldDownGain() - gain index out of range");
    return (index >= 0 && index < FOLDDOWNGAIN_MAX) ? sFoldDownGains[index] : 0.0f;
}

void FoldDownMix(float** dst, float** src, float gain, unsigned numDst, unsigned numSrc, int n, System* system) {
    const FoldDownGroup* group = GetFoldDownGroup(numSrc, numDst);
    if (group->mappingStartIndex == 255) return;
    // Several routes may feed one destination and their sum is not normalised: 4 -> 1 adds four
    // channels at full gain, so four samples of 0.5 make 2.0 times gain.
    for (int i = group->mappingStartIndex; i <= group->mappingEndIndex; ++i) {
        const uint8_t m = GetFoldDownMap(i);
        MixWithGain(dst[m >> 5], src[(m >> 2) & 7], gain * GetFoldDownGain(m & 3), n, system);
    }
}

void FoldDownMixRamp(float** dst, float** src, float target, float start, unsigned numDst, unsigned numSrc, int n,
                     System* system) {
    const FoldDownGroup* group = GetFoldDownGroup(numSrc, numDst);
    if (group->mappingStartIndex == 255) return;
    // The step is a 65th of the change, so the ramp stops just short of it.
    const float s = (target - start) * 0.015384615f;
    for (int i = group->mappingStartIndex; i <= group->mappingEndIndex; ++i) {
        const uint8_t m = GetFoldDownMap(i);
        const float f = GetFoldDownGain(m & 3);
        // Start and step are scaled by the same route gain, so all routes ramp together. If start
        // equals target the step is 0 and the mix runs at constant gain.
        MixWithGainRamp(dst[m >> 5], src[(m >> 2) & 7], start * f, f * s, unsigned(n), system);
    }
}

void FoldDownCopy(float** dst, float** src, float gain, unsigned numDst, unsigned numSrc, int n, System* system) {
    // Every pairing of 1, 2, 4 and 6 has a group, so the 255 test is not needed in this branch.
    if (IsFoldCount(numSrc) && IsFoldCount(numDst)) {
        bool written[MAX_CHANNELS] = {};
        const FoldDownGroup* group = GetFoldDownGroup(numSrc, numDst);
        for (int i = group->mappingStartIndex; i <= group->mappingEndIndex; ++i) {
            const uint8_t m = GetFoldDownMap(i);
            const int d = m >> 5;
            const float g = gain * GetFoldDownGain(m & 3);
            // The first route to a destination copies, which discards its old contents; later ones
            // add. Mixing from the start would let stale samples through.
            if (!written[d]) CopyWithGain(dst[d], src[(m >> 2) & 7], g, n, system);
            else MixWithGain(dst[d], src[(m >> 2) & 7], g, n, system);
            written[d] = true;
        }
        // For 1 -> 6 only output 1 has a route, so the other five are cleared here.
        for (unsigned d = 0; d < numDst; ++d)
            if (!written[d]) std::memset(dst[d], 0, sizeof(float) * size_t(n));
        return;
    }
    // Other counts map channel to channel: 3 -> 5 clears outputs 3 and 4, and 5 -> 3 drops sources
    // 3 and 4.
    if (numSrc < numDst) {
        for (unsigned c = 0; c < numSrc; ++c) CopyWithGain(dst[c], src[c], gain, n, system);
        for (unsigned c = numSrc; c < numDst; ++c) std::memset(dst[c], 0, sizeof(float) * size_t(n));
    } else {
        for (unsigned c = 0; c < numDst; ++c) CopyWithGain(dst[c], src[c], gain, n, system);
    }
}

}  // namespace qv::audio::core

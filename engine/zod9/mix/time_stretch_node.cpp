#include "engine/zod9/mix/time_stretch_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"

namespace Zod9 {

namespace {

enum class StretchStep { kPlain, kShorten, kLengthen };

struct StretchDecision {
    StretchStep step;
    int32_t lag;  // k: frames added (lengthen) or left out (shorten)
};

// One segment's decision; moves the lag cursor and the drift.
StretchDecision DecideStretch(const TimeStretchNode& node, const uint8_t** cursor, float* drift, int32_t remaining) {
    const int32_t L = node.segment;
    const float plain = *drift + float(L) - node.ratio * float(L);
    const bool lagLeft = node.lagsEnd == nullptr || *cursor < node.lagsEnd;
    if (remaining < 2 * L || !lagLeft) {
        *drift = plain;
        return {StretchStep::kPlain, 0};
    }
    // A lag past the segment would make the cross-fade write before its
    // output: crafted data is held to one segment.
    const int32_t k = std::min<int32_t>(**cursor + L / 2, L);
    if (node.ratio >= 1.0f) {
        const float longer = *drift + float(L + k) - node.ratio * float(L);
        ++*cursor;
        if (std::fabs(longer) <= std::fabs(plain)) {
            *drift = longer;
            return {StretchStep::kLengthen, k};
        }
        *drift = plain;
        return {StretchStep::kPlain, 0};
    }
    const float shorter = *drift + float(2 * L - k) - 2.0f * node.ratio * float(L);
    if (std::fabs(shorter) <= std::fabs(plain)) {
        *drift = shorter;
        *cursor += 2;
        return {StretchStep::kShorten, k};
    }
    ++*cursor;
    *drift = plain;
    return {StretchStep::kPlain, 0};
}

// Joins `source` to what follows at a distance of |k|: the weight rises
// (k <= 0) or falls (k > 0) by 1/L a frame across both loops.
void CrossfadeStretch(const float* source, const float* next, float* destination, int32_t L, int32_t k) {
    const int32_t m = k < 0 ? -k : k;
    float w = k <= 0 ? 0.0f : 1.0f;
    const float step = (k <= 0 ? 1.0f : -1.0f) / float(L);
    for (int32_t i = m; i < L; ++i, w += step) destination[i - m] = (1.0f - w) * source[i - m] + w * source[i];
    for (int32_t i = 0; i < m; ++i, w += step)
        destination[L - m + i] = (1.0f - w) * source[L - m + i] + w * next[i];
}

void ApplyStretch(TimeStretchNode* node, StretchDecision decision) {
    const int32_t L = node->segment;
    const float* source = node->carried > 0 ? node->carry : node->input;
    const float* next = node->carried > 0 ? node->input : node->input + L;
    switch (decision.step) {
        case StretchStep::kPlain:
            std::memcpy(node->out, source, sizeof(float) * size_t(L));
            node->remaining -= L;
            node->available = L;
            node->input = next;
            break;
        case StretchStep::kShorten: {
            const int32_t m = decision.lag;
            CrossfadeStretch(source, next, node->out, L, -m);
            std::memcpy(node->out + L, next + m, sizeof(float) * size_t(L - m));
            node->remaining -= 2 * L;
            node->available = 2 * L - m;
            node->input = next + L;
            break;
        }
        case StretchStep::kLengthen: {
            const int32_t k = decision.lag;
            std::memcpy(node->out, source, sizeof(float) * size_t(k));
            CrossfadeStretch(source, next, node->out + k, L, k);
            node->remaining -= L;
            node->available = L + k;
            node->input = next;
            break;
        }
    }
    node->carried = 0;
    node->readIndex = 0;
}

// Input frames the next `frames` output frames take.
int32_t StretchInputNeeded(const TimeStretchNode& node, int32_t frames) {
    if (node.available >= frames) return 0;
    const int32_t L = node.segment;
    int32_t wanted = frames - node.available;
    const uint8_t* cursor = node.cursor;
    float drift = node.drift;
    int32_t remaining = node.remaining;
    int32_t total = 0;
    StretchStep last = StretchStep::kPlain;
    while (wanted > 0 && remaining >= L) {
        const StretchDecision d = DecideStretch(node, &cursor, &drift, remaining);
        last = d.step;
        const int32_t consumed = d.step == StretchStep::kShorten ? 2 * L : L;
        const int32_t produced = consumed + (d.step == StretchStep::kShorten ? -d.lag : d.lag);
        total += consumed;
        remaining -= consumed;
        wanted = std::max(0, wanted - produced);
    }
    if (last == StretchStep::kLengthen) total += L;
    if (wanted > 0) total += std::min(remaining, wanted);
    return std::max(0, total - node.carried);
}

int32_t CopyStretched(TimeStretchNode* node, float* output, int32_t wanted) {
    const int32_t count = std::min(node->available, wanted);
    std::memcpy(output, node->out + node->readIndex, sizeof(float) * size_t(count));
    node->readIndex += count;
    node->available -= count;
    return count;
}

int32_t ProduceStretched(TimeStretchNode* node, float* output, int32_t frames) {
    const int32_t L = node->segment;
    int32_t produced = CopyStretched(node, output, frames);
    StretchStep last = StretchStep::kPlain;
    bool decided = false;
    while (produced < frames && node->remaining >= L) {
        const StretchDecision d = DecideStretch(*node, &node->cursor, &node->drift, node->remaining);
        ApplyStretch(node, d);
        last = d.step;
        decided = true;
        produced += CopyStretched(node, output + produced, frames - produced);
    }
    // The segment a lengthening peeked into is kept: the next pull's input
    // starts behind it.
    if (decided && last == StretchStep::kLengthen) {
        std::memcpy(node->carry, node->input, sizeof(float) * size_t(L));
        node->carried = L;
        node->input += L;
    }
    if (produced < frames) {
        const int32_t straight = std::min(node->remaining, frames - produced);
        if (straight > 0) {
            std::memcpy(output + produced, node->input, sizeof(float) * size_t(straight));
            node->input += straight;
            node->remaining -= straight;
            produced += straight;
        }
    }
    return produced;
}

// Makes the own buffer hold `frames` input frames and, in its second half,
// the input's scratch for as many.
bool GrowOwnBuffer(TimeStretchNode* node, int32_t frames) {
    const int32_t floats = 2 * ((frames & ~63) + 64);
    if (node->ownCapacity >= floats) return true;
    void* block = node->ownBuffer;
    int capacity = node->ownCapacity;
    if (!SNDI_growarray("Stretch SrcBuf", &block, &capacity, floats, int(sizeof(float)))) return false;
    node->ownBuffer = static_cast<float*>(block);
    node->ownCapacity = capacity;
    return true;
}

// Pulls `frames` input frames into the own buffer behind those held.
int PullIntoOwnBuffer(TimeStretchNode* node, int32_t frames) {
    SNDFILTERSTATE* input = node->h.input1;
    float* at = node->ownBuffer + node->held;
    if (input == nullptr) {
        std::memset(at, 0, sizeof(float) * size_t(frames));
        return frames;
    }
    const int r = input->process(input, frames, node->ownBuffer + node->ownCapacity / 2, at, node->h.port);
    if (r > 0) node->unreported = r;
    return r;
}

int TimeStretchProcess(SNDFILTERSTATE* h, int frames, float* scratch, float* output, int port) {
    auto* node = reinterpret_cast<TimeStretchNode*>(h);
    if (node->remaining <= 0) {
        if (h->input1 == nullptr) return frames;
        return h->input1->process(h->input1, frames, scratch, output, port);
    }
    int32_t needed = StretchInputNeeded(*node, frames);
    if (node->packet >= 0 && needed > node->held) {
        const PacketSource* source = GetPacketSource();
        if (source != nullptr && source->framesoutstanding != nullptr) {
            // The frames outstanding still count those of the last pull: the
            // unpacker reports them taken only when it is pulled again.
            const int32_t ready = std::max<int32_t>(source->framesoutstanding(node->packet) - node->unreported, 0);
            if (node->held + ready < needed) {
                if (source->dataended == nullptr || source->dataended(node->packet) == 0) {
                    // More may come: the voice waits. A ring too small for the
                    // pull cannot take more until the voice takes from it, so
                    // what it holds is taken ahead and kept for the pull.
                    const bool ringFull = source->submitspace != nullptr && source->submitspace(node->packet) <= 0;
                    if (!ringFull || ready == 0) return 0;
                    if (!GrowOwnBuffer(node, needed)) return 0;
                    const int r = PullIntoOwnBuffer(node, ready);
                    if (r > 0) node->held += std::min<int32_t>(r, ready);
                    return 0;
                }
                // The sound gets no further data: the frames the stretch data
                // counts beyond those there never come, and the stretch ends
                // with these.
                node->remaining = std::min(node->remaining, node->carried + node->held + ready);
                needed = StretchInputNeeded(*node, frames);
            }
        }
    }
    if (needed > 0 || node->held > 0) {
        float* buffer = scratch;
        float* upstreamScratch = output;
        if (node->held > 0 || needed * int32_t(sizeof(float)) > node->scratchCapacity) {
            // The input's own scratch needs room for the whole pull too.
            if (!GrowOwnBuffer(node, needed)) return 0;
            buffer = node->ownBuffer;
            const int32_t rest = needed - node->held;
            if (rest > 0) {
                const int r = PullIntoOwnBuffer(node, rest);
                if (r <= 0) return r;
            }
        } else if (h->input1 != nullptr) {
            const int r = h->input1->process(h->input1, needed, upstreamScratch, buffer, h->port);
            if (r <= 0) return r;
            node->unreported = r;
        } else {
            std::memset(buffer, 0, sizeof(float) * size_t(needed));
        }
        node->held = 0;
        node->input = buffer;
    }
    const int32_t produced = ProduceStretched(node, output, frames);
    if (produced < frames) std::memset(output + produced, 0, sizeof(float) * size_t(frames - produced));
    node->input = nullptr;
    return frames;
}

void TimeStretchDestroy(SNDFILTERSTATE* h) {
    auto* node = reinterpret_cast<TimeStretchNode*>(h);
    SNDI_free(node->ownBuffer);
    node->ownBuffer = nullptr;
    node->ownCapacity = 0;
}

}  // namespace

void SFILTER_timestretchinit(TimeStretchNode* node, const uint8_t* data, int bytes, int32_t packet) {
    node->h.process = &TimeStretchProcess;
    node->h.destroy = &TimeStretchDestroy;
    node->packet = packet;
    node->ratio = 1.0f;
    node->drift = 0.0f;
    node->carried = node->available = node->readIndex = node->unreported = 0;
    node->input = nullptr;
    node->ownBuffer = nullptr;
    node->ownCapacity = 0;
    node->held = 0;
    node->scratchCapacity = kTimeStretchScratchBytes;
    node->segment = 0;
    node->remaining = 0;
    node->cursor = node->lagsEnd = nullptr;
    // Data that cannot be read plays the sample at its own length.
    if (data == nullptr || (bytes > 0 && bytes < 6)) return;
    if (data[0] != 1) {
        SND_REPORT("SFILTER_timestretchinit - TIME STRETCH DATA VERSION %i UNSUPPORTED.\n", int(data[0]));
        return;
    }
    node->segment = 2 * int32_t(data[1]);
    const uint32_t frames = uint32_t(data[2]) << 24 | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5];
    // Without a segment no decision could ever consume input.
    node->remaining = node->segment > 0 ? int32_t(std::min<uint32_t>(frames, 0x7FFFFFFFu)) : 0;
    node->cursor = data + 6;
    node->lagsEnd = bytes > 0 ? data + bytes : nullptr;
}

void SFILTER_timestretchratio(TimeStretchNode* node, int ratio) {
    node->ratio = float(ratio) / 4096.0f;
    if (node->ratio < 0.5f || node->ratio > 2.0f)
        SND_REPORT("SFILTER_timestretchratio - ILLEGAL STRETCH RATIO %f\n", double(node->ratio));
}

}  // namespace Zod9

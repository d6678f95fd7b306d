/*
 * Builds networks of filter nodes from effect images, keeps them in one list per bus and mixes
 * their sound into the output channels. MIX_createFxglobals has to run first, as MIX_initreverb
 * refuses to build until then. MIX_initreverb checks the header, picks a configuration, walks to
 * its records and lets InitFx make and link the nodes, then lists the effect and installs
 * SNDMIXI_modlapifxadd as the hook. The hook hands each listed effect to RunEffect, which pulls
 * samples backwards from the output nodes to the source reading the bus send. A listed record owns
 * its nodes until MIX_removefx or MIX_destroyFxglobals frees both.
 */
#include "engine/zod9/mix/effects.h"

#include <cstring>
#include <initializer_list>

#include "engine/audio/core/endian.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/filter_nodes.h"
#include "engine/zod9/mix/mixer.h"

namespace Zod9 {
namespace {

using qv::audio::core::ReadBigEndian16;
using qv::audio::core::ReadBigEndian32;

// Size of the list array: a bus number has to be below it before it may index gFx.lists, whatever
// bus count the mixer reports.
constexpr int kMaxBusesHere = 8;
// More records than this are not a usable effect file.
constexpr uint32_t kMaxRecords = 1024;

// The list heads own their records, chained through next. The created flag lets MIX_initreverb and
// MIX_destroyFxglobals refuse calls made outside the create and destroy pair.
struct FxGlobals {
    bool created = false;
    EffectRecord* lists[kMaxBusesHere] = {};
};
FxGlobals gFx;

// Output numbers 1..6 per (configuration a, channels b); 0: no entry.
int OutputRow(int a, int b, int c) {
    // The range test keeps the three indices inside the table, and b < a has no layout. Rows
    // shorter than six are filled with zeros by the language, so a = 2, b = 5 gives entry 1 for c
    // = 1, entry 4 for c = 2 and 0 for c = 3.
    if (a < 1 || a > 6 || b < 1 || b > 6 || c < 1 || c > 6 || b < a) return 0;
    static const int kRows[6][6][6] = {
        // a = 1
        {{1}, {1}, {1}, {1}, {1}, {1}},
        // a = 2
        {{0}, {1, 2}, {1, 3}, {1, 3}, {1, 4}, {1, 4}},
        // a = 3
        {{0}, {0}, {1, 2, 3}, {1, 0, 3}, {2, 1, 4}, {2, 1, 4}},
        // a = 4
        {{0}, {0}, {0}, {1, 2, 3, 4}, {1, 3, 4, 5}, {1, 3, 4, 5}},
        // a = 5
        {{0}, {0}, {0}, {0}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
        // a = 6
        {{0}, {0}, {0}, {0}, {0}, {1, 2, 3, 4, 5, 6}},
    };
    return kRows[a - 1][b - 1][c - 1];
}

// Six big-endian filter counts sit at bytes 8 to 31 and six connection counts at 32 to 55, which
// ends the 56-byte header. A count above the int range turns negative here, so MIX_initreverb
// compares it as unsigned before it is used.
int FilterCount(const uint8_t* header, int configuration) {
    return int(ReadBigEndian32(header + 8 + 4 * (configuration - 1)));
}
int ConnectionCount(const uint8_t* header, int configuration) {
    return int(ReadBigEndian32(header + 32 + 4 * (configuration - 1)));
}

// Reads bounded by the image's size when it is known.
struct Image {
    const uint8_t* data;
    int64_t size;  // < 0: unknown
    // The sum is taken in 64 bits, so an offset that has already run past the image gives false
    // instead of wrapping. With an unknown size the answer is true for any range.
    bool Has(int64_t offset, int64_t bytes) const { return size < 0 || (offset >= 0 && offset + bytes <= size); }
};

// Makes one node from its record; null means an unknown kind or no memory, and InitFx then leaves
// that slot empty. Frequencies and the rate are passed on multiplied by 256, as the init functions
// expect.
SNDFILTERSTATE* MakeNode(int kind, const uint8_t* record, int rate) {
    const int rateX256 = rate * 256;
    // Parameters are signed 16-bit big-endian values: bytes 03 E8 read as 1000, and FF FF as -1.
    auto p = [record](int offset) { return int(int16_t(ReadBigEndian16(record + offset))); };
    int bytes;
    switch (kind) {
        case 0: bytes = int(sizeof(SrcNode)); break;
        case 1: bytes = int(sizeof(OnePoleNode)); break;
        case 2:
        case 3:
        case 4: bytes = int(sizeof(FirNode)); break;
        case 5: bytes = int(sizeof(ResonatorNode)); break;
        case 6: bytes = int(sizeof(GainNode)); break;
        case 7: bytes = int(sizeof(EchoNode)); break;
        case 8:
        case 9: bytes = int(sizeof(BufferNode)); break;
        default: SND_REPORT("SNDMIXI_initfx - UNKNOWN FILTER TYPE %i\n", kind); return nullptr;
    }
    void* memory = SNDI_alloc(bytes, "Software Effect Filter State");
    if (memory == nullptr) return nullptr;
    // Has to come before the init functions. They leave the links untouched, and some compare the
    // stored process pointer to tell a new node from one being designed again; SFILTER_echoinit
    // would even free a block on the strength of it.
    std::memset(memory, 0, size_t(bytes));
    switch (kind) {
        case 0: SFILTER_srcinit(static_cast<SrcNode*>(memory)); break;
        case 1: SFILTER_onepoleinit(static_cast<OnePoleNode*>(memory), p(4) * 256, rateX256, p(6)); break;
        case 2: SFILTER_firinit(static_cast<FirNode*>(memory), FIR_LOWPASS, p(2) * 256, rateX256, 0); break;
        case 3: SFILTER_firinit(static_cast<FirNode*>(memory), FIR_HIGHPASS, p(2) * 256, rateX256, 0); break;
        case 4: SFILTER_firinit(static_cast<FirNode*>(memory), FIR_BANDPASS, p(4) * 256, p(6) * 256, rateX256); break;
        case 5:
            SFILTER_resonatorinit(static_cast<ResonatorNode*>(memory), p(2) * 256, rateX256, p(4) * 256, p(6));
            break;
        case 6: SFILTER_gaininit(static_cast<GainNode*>(memory), p(2)); break;
        // A failed delay allocation needs no handling here, since EchoProcess copies its input
        // through when there is no delay line.
        case 7: SFILTER_echoinit(static_cast<EchoNode*>(memory), p(2), rateX256, p(4) * 256); break;
        case 8: SFILTER_mixerinit(static_cast<BufferNode*>(memory)); break;
        case 9: SFILTER_splitterinit(static_cast<BufferNode*>(memory)); break;
        default: break;
    }
    return static_cast<SNDFILTERSTATE*>(memory);
}

// Also works on a half-built network: empty slots are skipped and both arrays may be missing. The
// outputs array holds second pointers to nodes in filters, so its entries must not be freed again.
// The destroy function runs before the node is freed because it reads the node to find the buffer
// it owns.
void FreeNetwork(EffectRecord* effect) {
    if (effect->filters != nullptr) {
        for (int i = 0; i < effect->filterCount; ++i) {
            SNDFILTERSTATE* node = effect->filters[i];
            if (node == nullptr) continue;
            if (node->destroy != nullptr) node->destroy(node);
            SNDI_free(node);
        }
        SNDI_free(effect->filters);
        effect->filters = nullptr;
    }
    SNDI_free(effect->outputs);
    effect->outputs = nullptr;
}

// Whether node `target` is among the nodes `from` pulls from, directly or
// further up (inputs held as record indices, -1 for none). A connection
// that would close a loop is left out: pulling around it would never end.
bool PullsFrom(int from, int target, const int32_t* inputs, int count, int32_t* stack, uint8_t* seen) {
    // A node is marked when pushed, so it enters the stack at most once and count entries are
    // enough. With 0 feeding 1 and 1 feeding 2, a new connection from 2 to 0 starts at 2, climbs
    // to 1 and then 0, finds the target and is refused. A node connected to itself is caught at
    // the first pop.
    std::memset(seen, 0, size_t(count));
    int depth = 0;
    stack[depth++] = from;
    seen[from] = 1;
    while (depth > 0) {
        const int node = stack[--depth];
        if (node == target) return true;
        for (int slot = 0; slot < 2; ++slot) {
            const int up = inputs[2 * node + slot];
            if (up >= 0 && seen[up] == 0) {
                seen[up] = 1;
                stack[depth++] = up;
            }
        }
    }
    return false;
}

// Builds the network of the configuration whose records start at `at`.
bool InitFx(int rate, const Image& image, int64_t at, int bus, EffectRecord* effect) {
    // Reads the filter records, then the connection records that follow them. On false the caller
    // frees what has been built so far, so both arrays are cleared before filterCount tells
    // FreeNetwork how far to look.
    const int configuration = effect->configurationRun;
    const int channels = MIX_getchannelcount();
    const int filters = FilterCount(effect->header, configuration);
    const int connections = ConnectionCount(effect->header, configuration);
    // Seven entries because FX_outputentry numbers them from 1 to 6 and keeps 0 for "none".
    effect->outputs = static_cast<SNDFILTERSTATE**>(SNDI_alloc(7 * int(sizeof(SNDFILTERSTATE*)), "Software Effect State (phead)"));
    effect->filters = static_cast<SNDFILTERSTATE**>(
        SNDI_alloc((filters > 0 ? filters : 1) * int(sizeof(SNDFILTERSTATE*)), "Software Effect (pfilterlist)"));
    if (effect->outputs == nullptr || effect->filters == nullptr) return false;
    std::memset(effect->outputs, 0, 7 * sizeof(SNDFILTERSTATE*));
    std::memset(effect->filters, 0, size_t(filters > 0 ? filters : 1) * sizeof(SNDFILTERSTATE*));
    effect->filterCount = filters;
    // The record was zeroed, and 0 would be a valid index.
    effect->sourceIndex = -1;
    for (int i = 0; i < filters; ++i) {
        // The kind and assignment bytes have to be inside the image before the kind can tell the
        // full record size, which is then checked in turn.
        if (!image.Has(at, 2)) return false;
        const uint8_t* record = image.data + at;
        const int kind = record[0];
        const int size = FX_recordbytes(kind);
        if (!image.Has(at, size)) return false;
        SNDFILTERSTATE* node = MakeNode(kind, record, rate);
        effect->filters[i] = node;
        at += size;
        // The slot stays null but still counts, so the record indices used by the connections keep
        // their meaning.
        if (node == nullptr) continue;
        if (kind == 0 && effect->sourceIndex < 0) effect->sourceIndex = i;
        const int assignment = record[1];
        // Kind 9 packs two output numbers into one byte, low half first, since a splitter can
        // drive two outputs. An assignment of 0x21 gives numbers 1 and 2, which in configuration 2
        // on four channels land in entries 1 and 3.
        const int numbers[2] = {kind == 9 ? (assignment & 15) : assignment, kind == 9 ? (assignment >> 4) : 0};
        for (int number : numbers) {
            if (number == 0) continue;
            const int entry = FX_outputentry(configuration, channels, number);
            if (entry != 0) effect->outputs[entry] = node;
        }
    }
    // Scratch for the loop check: two inputs, a stack and marks per record.
    const int scratchBytes = filters * int(2 * sizeof(int32_t) + sizeof(int32_t) + 1) + 16;
    void* scratch = connections > 0 && filters > 0 ? SNDI_alloc(scratchBytes, "Software Effect Scratch") : nullptr;
    if (connections > 0 && filters > 0 && scratch == nullptr) return false;
    // One block is cut into three parts, the 32-bit arrays first and the byte marks last so that
    // the integers stay aligned. Ten filters take 80 bytes of inputs, 40 of stack and 10 of marks
    // out of 146.
    int32_t* inputs = static_cast<int32_t*>(scratch);
    int32_t* stack = inputs != nullptr ? inputs + 2 * filters : nullptr;
    uint8_t* seen = stack != nullptr ? reinterpret_cast<uint8_t*>(stack + filters) : nullptr;
    // Zero would name the first record as an input, so free slots hold -1.
    for (int i = 0; inputs != nullptr && i < 2 * filters; ++i) inputs[i] = -1;
    bool complete = true;
    for (int i = 0; i < connections; ++i) {
        // Leaves the loop instead of returning, so that the scratch block is still freed below.
        if (!image.Has(at, kFxConnectionBytes)) {
            complete = false;
            break;
        }
        const uint8_t* record = image.data + at;
        at += kFxConnectionBytes;
        const uint32_t from = ReadBigEndian32(record);
        const uint32_t to = ReadBigEndian32(record + 4);
        const int outSlot = record[8];
        const int inSlot = record[9];
        // A connection that cannot be made is skipped and the effect is built without it; only a
        // cut-off image fails the build. The unsigned comparison also rejects indices with the top
        // bit set.
        if (from >= uint32_t(filters) || to >= uint32_t(filters)) continue;
        SNDFILTERSTATE* up = effect->filters[from];
        SNDFILTERSTATE* down = effect->filters[to];
        if (up == nullptr || down == nullptr || (outSlot != 1 && outSlot != 2) || (inSlot != 1 && inSlot != 2)) continue;
        SNDFILTERSTATE*& upOut = outSlot == 1 ? up->output1 : up->output2;
        SNDFILTERSTATE*& downIn = inSlot == 1 ? down->input1 : down->input2;
        // Each slot takes one link, and the first connection to claim it wins.
        if (upOut != nullptr || downIn != nullptr) continue;
        // Tested before the link is made, against the inputs accepted so far. Once every accepted
        // link passes, a pull through the network is sure to end.
        if (PullsFrom(int(from), int(to), inputs, filters, stack, seen)) continue;
        upOut = down;
        downIn = up;
        down->port = uint8_t(outSlot);
        // Mirrors the link for later loop checks: input slot 2 of record 3 is kept at index 7.
        inputs[2 * to + (inSlot - 1)] = int32_t(from);
    }
    SNDI_free(scratch);
    if (!complete) return false;
    // Puts the shared idle count at its limit, so the hook runs no network until the count is
    // lowered elsewhere. The send is cleared so that the new effect does not start on old signal.
    MIX_seteffectidle(kFxIdleSlices);
    if (float* send = MIX_getbussend(bus)) std::memset(send, 0, sizeof(float) * kMixSliceFrames);
    for (int c = 0; c < 6; ++c) effect->currentLevel[c] = effect->targetLevel[c] = 1.0f;
    effect->levelRamp = 0;
    return true;
}

// Adds to the destination, which may already hold other sound. The step is a seventeenth of the
// change, so sixteen ramped frames lead evenly into the target: from 0 to 1.7 they use 0.1 up to
// 1.6, and frame 16 onwards uses 1.7.
void AddAtLevel(const float* signal, float* destination, int frames, float current, float target, bool ramp) {
    int k = 0;
    if (ramp) {
        const float step = (target - current) / 17.0f;
        float level = current;
        for (; k < 16 && k < frames; ++k) {
            level += step;
            destination[k] += signal[k] * level;
        }
    }
    for (; k < frames; ++k) destination[k] += signal[k] * target;
}

// Pulls each output node once, adds the result to its own channel and to the channels FX_fanout
// names, and marks those as written so they are not pulled again.
void RunEffect(int bus, EffectRecord* effect, int frames) {
    const int channels = MIX_getchannelcount();
    if (effect->filters == nullptr || FilterCount(effect->header, effect->configurationRun) == 0) {
        SND_REPORT("SNDMIXI_modlapifxadd - NO STRUCTURE AVAILABLE FOR THIS NUMBER OF OUTPUT CHANNELS\n");
        return;
    }
    float* scratch = MIX_gettempbuffer(0);
    float* result = MIX_gettempbuffer(1);
    bool written[6] = {};
    const bool ramp = effect->levelRamp != 0;
    for (int p = 0; p < channels && p < 6; ++p) {
        SNDFILTERSTATE* node = effect->outputs[p + 1];
        if (written[p] || node == nullptr) continue;
        // Every output chain reads the send from its start: a source pulled
        // by two chains must not walk past the send buffer.
        if (effect->sourceIndex >= 0)
            reinterpret_cast<SrcNode*>(effect->filters[effect->sourceIndex])->data = MIX_getbussend(bus);
        const int r = node->process(node, frames, scratch, result, p + 1);
        // A count of zero or less means there is nothing to add, but the channel is still marked
        // and still takes over its target level.
        if (r > 0) {
            AddAtLevel(result, MIX_getoutputbuffer(p), frames, effect->currentLevel[p], effect->targetLevel[p], ramp);
            int further[5];
            const int count = FX_fanout(effect->configurationRun, channels, p, further);
            for (int i = 0; i < count; ++i) {
                if (further[i] >= channels) continue;
                // Copies use the levels of source channel p, not those of the channel they are
                // added to.
                AddAtLevel(result, MIX_getoutputbuffer(further[i]), frames, effect->currentLevel[p],
                           effect->targetLevel[p], ramp);
                written[further[i]] = true;
            }
        }
        written[p] = true;
        if (ramp) effect->currentLevel[p] = effect->targetLevel[p];
    }
    // Cleared after the loop because all channels share this one flag.
    effect->levelRamp = 0;
}

}  // namespace

// Has to agree with the offsets MakeNode reads: kinds 1, 4, 5 and 7 have parameters at byte 4 or
// beyond, the others end by byte 4. Both the walk in MIX_initreverb and the one in InitFx step by
// this size, so a wrong value would misplace every later record.
int FX_recordbytes(int kind) {
    switch (kind) {
        case 1:
        case 4:
        case 5:
        case 7: return 8;
        default: return 4;
    }
}

int FX_outputentry(int a, int b, int c) { return OutputRow(a, b, c); }

// Complements the output table. For a = 2 and b = 5 the two outputs drive channels 0 and 3;
// channel 0 is copied to 1 and 2 and channel 3 to 4, so all five get sound. Source channels
// without copies return 0 and leave the array unset.
int FX_fanout(int a, int b, int p, int further[5]) {
    int n = 0;
    auto add = [&](std::initializer_list<int> channels) {
        for (int c : channels) further[n++] = c;
    };
    const bool five = b == 5 || b == 6;
    if (a == 1 && p == 0 && b >= 2) {
        for (int c = 1; c < b; ++c) further[n++] = c;
    } else if (a == 2) {
        if (b == 3 && p == 0) add({1});
        if (b == 4 && p == 0) add({1});
        if (b == 4 && p == 2) add({3});
        if (five && p == 0) add({1, 2});
        if (five && p == 3) add({4});
    } else if (a == 3) {
        if (b == 4 && p == 0) add({1});
        if (b == 4 && p == 2) add({3});
        if (five && p == 1) add({2});
        if (five && p == 3) add({4});
    } else if (a == 4) {
        if (five && p == 0) add({1});
    }
    return n;
}

// Clears the heads without freeing anything, so it must not be called while effects are listed.
void MIX_createFxglobals() {
    for (EffectRecord*& list : gFx.lists) list = nullptr;
    gFx.created = true;
}

bool MIX_fxglobalscreated() { return gFx.created; }

void MIX_destroyFxglobals() {
    if (!gFx.created) {
        SND_REPORT("MIX_destroyFxglobals - INTERNAL ERROR: func. called before MIX_createFxglobals.\n");
        return;
    }
    for (int bus = 0; bus < kMaxBusesHere; ++bus) {
        // The head moves on before the record is freed, since next lives inside the record.
        while (EffectRecord* effect = gFx.lists[bus]) {
            gFx.lists[bus] = effect->next;
            FreeNetwork(effect);
            SNDI_free(effect);
        }
        // The mixer may have fewer buses than there are lists.
        if (bus < MIX_getbuscount()) MIX_setbusactive(bus, false);
    }
    MIX_seteffecthook(nullptr);
    gFx.created = false;
}

// An odd output rate is reported but does not stop the build; the other failed checks return null.
// Nothing is allocated until the header, the bus and the configuration have been accepted.
EffectRecord* MIX_initreverb(int outputRate, int bus, const uint8_t* image, int imageBytes) {
    if (outputRate < 8000 || outputRate > 192000) SND_REPORT("MIX_initreverb - outputrate OF %i INVALID.\n", outputRate);
    const Image file{image, imageBytes > 0 ? int64_t(imageBytes) : -1};
    if (image == nullptr || !file.Has(0, kFxHeaderBytes) || image[0] != 'F' || image[1] != 'X') {
        SND_REPORT("MIX_initreverb - EFFECT HEADER ID IS INCORRECT.\n");
        return nullptr;
    }
    if (image[2] != kFxVersion) {
        SND_REPORT("MIX_initreverb - EFFECT FILE VERSION OF %i NOT SUPPORTED.\n", int(image[2]));
        return nullptr;
    }
    if (bus < 0 || bus >= MIX_getbuscount() || bus >= kMaxBusesHere || !gFx.created) return nullptr;
    // All six pairs are checked, also those of unused configurations, because the walk below steps
    // over their records. The limit also keeps the later size sums within int.
    for (int c = 1; c <= kFxConfigurations; ++c)
        if (uint32_t(FilterCount(image, c)) > kMaxRecords || uint32_t(ConnectionCount(image, c)) > kMaxRecords) {
            SND_REPORT("MIX_initreverb - EFFECT HEADER ID IS INCORRECT.\n");
            return nullptr;
        }
    // The mixer's channel count when the file has filters for it, else the
    // largest smaller configuration that has some.
    const int channels = MIX_getchannelcount();
    int configuration = 0;
    for (int c = channels; c >= 1 && configuration == 0; --c)
        if (c <= kFxConfigurations && FilterCount(image, c) != 0) configuration = c;
    if (configuration == 0) {
        SND_REPORT("MIX_initreverb - EFFECT FILE HAS NO MONO CASE.  RE-EXPORT IT FROM THE EFFECT EDITOR WITH A MONO "
                   "CONFIGURATION.\n");
        return nullptr;
    }
    // Records are packed configuration after configuration, filters before connections. If
    // configuration 1 has filters of kinds 0, 6 and 1 and two connections, configuration 2 starts
    // at 56 + 4 + 4 + 8 + 24 = 96.
    int64_t at = kFxHeaderBytes;
    for (int c = 1; c < configuration; ++c) {
        for (int i = 0; i < FilterCount(image, c); ++i) {
            // Checking the kind byte is enough here. A step past the end is caught by the next
            // check, in this loop or in InitFx.
            if (!file.Has(at, 1)) return nullptr;
            at += FX_recordbytes(image[at]);
        }
        at += int64_t(ConnectionCount(image, c)) * kFxConnectionBytes;
    }
    auto* effect = static_cast<EffectRecord*>(SNDI_alloc(int(sizeof(EffectRecord)), "FX linklist node"));
    if (effect == nullptr) return nullptr;
    // Null array pointers and a zero count are what FreeNetwork needs when InitFx fails early.
    std::memset(effect, 0, sizeof *effect);
    // InitFx and RunEffect read the counts from this copy, and the nodes take plain values, so the
    // image is no longer needed once this function returns.
    std::memcpy(effect->header, image, kFxHeaderBytes);
    effect->configurationFree = effect->configurationRun = configuration;
    if (!InitFx(outputRate, file, at, bus, effect)) {
        // A file that ends inside its records builds no effect.
        SND_REPORT("MIX_initreverb - EFFECT FILE IS TRUNCATED.\n");
        FreeNetwork(effect);
        SNDI_free(effect);
        return nullptr;
    }
    // Listed after the build has succeeded, so the hook cannot meet an incomplete effect.
    effect->next = gFx.lists[bus];
    gFx.lists[bus] = effect;
    MIX_seteffecthook(&SNDMIXI_modlapifxadd);
    MIX_setbusactive(bus, true);
    return effect;
}

// Counts slices up to kFxIdleSlices and stops running effects once there: a count of 2998 becomes
// 2999 and still runs, the next call reaches 3000 and returns. Code here only raises the count, so
// waking the effects is up to the rest of the mixer.
void SNDMIXI_modlapifxadd(int frames) {
    int idle = MIX_geteffectidle();
    if (idle < kFxIdleSlices) ++idle;
    MIX_seteffectidle(idle);
    if (idle >= kFxIdleSlices) return;
    for (int bus = 0; bus < MIX_getbuscount() && bus < kMaxBusesHere; ++bus) {
        if (gFx.lists[bus] == nullptr) continue;
        for (EffectRecord* effect = gFx.lists[bus]; effect != nullptr; effect = effect->next) RunEffect(bus, effect, frames);
        // Cleared after the last effect of the bus, because they all read the same send.
        if (float* send = MIX_getbussend(bus)) std::memset(send, 0, sizeof(float) * size_t(frames));
    }
}

// The bus has to be the one the effect was built on: the record is freed at the end whether or not
// the search finds it in that list.
void MIX_removefx(int bus, EffectRecord* effect) {
    if (effect == nullptr || bus < 0 || bus >= kMaxBusesHere) return;
    FreeNetwork(effect);
    if (float* send = MIX_getbussend(bus)) std::memset(send, 0, sizeof(float) * kMixSliceFrames);
    // Walks the links themselves rather than the records, so the head and a later entry are
    // unlinked the same way.
    for (EffectRecord** link = &gFx.lists[bus]; *link != nullptr; link = &(*link)->next)
        if (*link == effect) {
            *link = effect->next;
            break;
        }
    SNDI_free(effect);
    if (gFx.lists[bus] == nullptr) MIX_setbusactive(bus, false);
}

// Takes effect over the next run. For a channel filled by fan-out the level of its source channel
// counts instead: with configuration 1 on two channels, channel 1 follows the level of channel 0.
void MIX_setfxoutputlevel(int channel, float level, EffectRecord* effect) {
    if (effect == nullptr || channel < 0 || channel >= 6) return;
    effect->targetLevel[channel] = level;
    effect->levelRamp = 1;
}

EffectRecord* MIX_getbusfx(int bus) { return bus >= 0 && bus < kMaxBusesHere ? gFx.lists[bus] : nullptr; }

}  // namespace Zod9

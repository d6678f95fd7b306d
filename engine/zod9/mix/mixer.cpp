// The legacy software mixer: state, slices, gain ramps, de-click and the
// per-voice chain operations.
#include "engine/zod9/mix/mixer.h"

#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

#include "engine/audio/core/system.h"
#include "engine/zod9/cmn/base/packet_source.h"
#include "engine/zod9/cmn/base/snd_report.h"
#include "engine/zod9/cmn/base/snd_settings.h"
#include "engine/zod9/cmn/base/snd_util.h"
#include "engine/zod9/mix/effects.h"
#include "engine/zod9/mix/filter_nodes.h"
#include "engine/zod9/mix/time_stretch_node.h"
#include "engine/zod9/mix/unpackers.h"

namespace Zod9 {
namespace {

// Raw size before alignment. In the worst case 71 bytes are lost, which leaves 4213 usable bytes,
// or 1053 whole floats.
constexpr int kTempBlockBytes = 4284;
// Room for the 1024 bytes that MIX_init clears plus up to 63 bytes lost to alignment: 1088 - 63 =
// 1025.
constexpr int kOutputBlockBytes = 1088;
// The working pointer lies up to 8 + 63 bytes into a temporary block.
static_assert(kTempBlockBytes - 71 >= kMixTempFloats * int(sizeof(float)));
static_assert(kTimeStretchScratchBytes <= kMixTempFloats * int(sizeof(float)));
constexpr int kMaxBuses = 8;

// One effect bus. Voices add into send; residual holds the level left by stopped voices until a
// slice fades it out. An inactive bus keeps its residual until it is active again.
struct Bus {
    bool active;
    float send[kMixSliceFrames];
    float residual;
};

struct MixerState {
    bool initialized = false;
    void (*voicefinished)(int) = nullptr;
    int voices = 0;
    int channels = 0;
    uint32_t features = 0;
    bool featureKernels = true;
    // The block pointers are what the allocator returned and must be the ones freed; temp and
    // output point inside them at 64-byte boundaries and are the ones to mix with.
    void* tempBlock[2] = {};
    float* temp[2] = {};
    void* outputBlock[6] = {};
    float* output[6] = {};
    float residual[6] = {};
    MIXVOICE* voice = nullptr;
    void (*mixadd)(int, float, const float*, float*) = &MIXI_mixadd_scalar;
    void (*effecthook)(int) = nullptr;
    int effectIdle = 0;
};

MixerState gMix;
// Also fixes the layout of the wet gains behind the voice array, so it must not change between
// MIX_init and MIX_shutdown.
int gBusCount = 1;
Bus gBuses[kMaxBuses];

// Adds the offset, then rounds up to a multiple of 64. Address 0x1000 with offset 8 gives 0x1040;
// with offset 0 it stays 0x1000.
float* AlignUp64(void* block, int offset) {
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(block) + uintptr_t(offset) + 63) & ~uintptr_t(63));
}

// Returns the voice when it is active (state 1 or 2), else reports.
MIXVOICE* Active(int voice, const char* message) {
    if (!gMix.initialized || voice < 0 || voice >= gMix.voices || gMix.voice[voice].state == 0) {
        SND_REPORT("%s", message);
        return nullptr;
    }
    return &gMix.voice[voice];
}

// The destroy callback runs first, while the node's memory is still there. The node must be
// unlinked already, or its whole chain must be on the way out.
void FreeNode(SNDFILTERSTATE* node) {
    if (node->destroy != nullptr) node->destroy(node);
    SNDI_free(node);
}

// Fades a leftover level to silence over the first 16 samples, so a voice that stops does not end
// in a step. A residual of 17 adds 16, 15, and so on down to 1. The residual is then zeroed, since
// the fade must run once.
void ApplyResidual(float* buffer, float* residual) {
    const float r = *residual;
    if (r == 0.0f) return;
    for (int k = 0; k < 16; ++k) buffer[k] += r * float(16 - k) / 17.0f;
    *residual = 0.0f;
}

// The 16-frame gain ramp of a voice whose gains changed; 0 or 16 frames used.
int VolRamp(MIXVOICE* v, float* const* outputs) {
    float* A = gMix.temp[0];
    float* B = gMix.temp[1];
    // Pulls 16 frames through the chain, with the result in B. These frames are consumed, so the
    // caller must ask for 16 fewer and mix them 16 frames further on.
    const int r = v->head->process(v->head, 16, A, B, 0);
    if (r > 0 && (r & 15) != 0) SND_REPORT("SNDMIXI_volramp - A FILTER PRODUCED A NON MULTIPLE OF 16 SAMPLES.\n");
    // Nothing came out, so there is no signal to ramp: the gains jump to their targets, and
    // returning 0 makes the slice pull its full length, where an ended source is handled.
    if (r <= 0) {
        std::memcpy(v->drygain, v->targetdrygain, sizeof v->drygain);
        for (int b = 0; b < gBusCount; ++b) v->wetgain[b] = v->targetwetgain[b];
        return 0;
    }
    v->lastsample = B[15];
    auto ramp = [&](float* current, float target, float* destination) {
        if (*current != target) {
            // Dividing by 17 keeps both end points out of the ramp. From 0 to 1.7 the step is 0.1
            // and the 16 frames get 0.1 to 1.6; the rest of the slice goes on at 1.7.
            const float d = (target - *current) / 17.0f;
            for (int k = 0; k < 16; ++k) destination[k] += (*current + d * float(k + 1)) * B[k];
            *current = target;
        } else if (target != 0.0f) {
            gMix.mixadd(16, target, B, destination);
        }
    };
    // Gains of inactive buses are not ramped, so their current value stays behind the target.
    for (int b = 0; b < gBusCount; ++b)
        if (gBuses[b].active) ramp(&v->wetgain[b], v->targetwetgain[b], gBuses[b].send);
    for (int c = 0; c < gMix.channels; ++c) ramp(&v->drygain[c], v->targetdrygain[c], outputs[c]);
    return 16;
}

}  // namespace

// Adds the scaled source to the destination, working from the end down. For a count of 18, samples
// 17 and 16 go singly, then four groups of four.
void MIXI_mixadd_scalar(int count, float gain, const float* source, float* destination) {
    int i = count;
    while ((i & 3) != 0) {
        --i;
        destination[i] += gain * source[i];
    }
    while (i > 0) {
        i -= 4;
        destination[i + 3] += gain * source[i + 3];
        destination[i + 2] += gain * source[i + 2];
        destination[i + 1] += gain * source[i + 1];
        destination[i] += gain * source[i];
    }
}

// Same sum as the scalar version, four floats at a time where alignment allows. The odd samples
// are taken from the end, not the front, so that the vector loop can start at the aligned base:
// for a count of 18 it covers 0 to 15.
void MIXI_mixadd_sse(int count, float gain, const float* source, float* destination) {
    const bool aligned = ((reinterpret_cast<uintptr_t>(source) | reinterpret_cast<uintptr_t>(destination)) & 15) == 0;
    int i = count;
    while ((i & 15) != 0) {
        --i;
        destination[i] += gain * source[i];
    }
    // _mm_load_ps and _mm_store_ps need 16-byte aligned addresses, so one misaligned buffer sends
    // the whole count through the single-sample loop.
    if (!aligned) {
        while (i > 0) {
            --i;
            destination[i] += gain * source[i];
        }
        return;
    }
    const __m128 g = _mm_set1_ps(gain);
    for (int k = 0; k < i; k += 4) {
        const __m128 s = _mm_load_ps(source + k);
        const __m128 d = _mm_load_ps(destination + k);
        _mm_store_ps(destination + k, _mm_add_ps(d, _mm_mul_ps(g, s)));
    }
}

// Widens 16-bit samples to float without scaling: -32768 becomes -32768.0.
void MIXI_convert16(int count, const int16_t* source, float* destination) {
    // Sample data inside a bank need not be 2-byte aligned: read bytewise.
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    auto at = [&](int i) {
        int16_t v;
        std::memcpy(&v, bytes + 2 * i, 2);
        return float(v);
    };
    int i = count;
    while ((i & 7) != 0) {
        --i;
        destination[i] = at(i);
    }
    for (int k = 0; k < i; ++k) destination[k] = at(k);
}

// Clamps to 1..kMaxBuses, so 0 gives 1 and 20 gives 8. It does not test whether the mixer is
// running; GlobalFxProcessor::SetMaxBuses refuses the change by then.
void MIX_setbuscount(int buses) { gBusCount = buses < 1 ? 1 : buses > kMaxBuses ? kMaxBuses : buses; }
int MIX_getbuscount() { return gBusCount; }
void MIX_setbusactive(int bus, bool active) {
    if (bus >= 0 && bus < gBusCount) gBuses[bus].active = active;
}
float* MIX_getbussend(int bus) { return bus >= 0 && bus < gBusCount ? gBuses[bus].send : nullptr; }
void MIX_seteffecthook(void (*hook)(int)) { gMix.effecthook = hook; }
int MIX_getchannelcount() { return gMix.channels; }
float* MIX_getoutputbuffer(int channel) {
    return channel >= 0 && channel < gMix.channels ? gMix.output[channel] : nullptr;
}
float* MIX_gettempbuffer(int index) { return index == 0 || index == 1 ? gMix.temp[index] : nullptr; }
int MIX_geteffectidle() { return gMix.effectIdle; }
void MIX_seteffectidle(int slices) { gMix.effectIdle = slices; }
const MIXVOICE* MIX_getvoice(int voice) {
    return gMix.initialized && voice >= 0 && voice < gMix.voices ? &gMix.voice[voice] : nullptr;
}
int MIX_getvoicecount() { return gMix.voices; }
uint32_t MIX_getfeatures() { return gMix.features; }
bool MIX_isinitialized() { return gMix.initialized; }
// The choice is remembered, and MIX_init applies it again once the features are known. SSE mixing
// needs both the request and feature bit 2.
void MIX_usefeaturekernels(bool use) {
    gMix.featureKernels = use;
    gMix.mixadd = use && (gMix.features & 2u) != 0 ? &MIXI_mixadd_sse : &MIXI_mixadd_scalar;
}

// Builds the mixer in one go: effect globals, buffers, voices, decoder links, then the mix kernel.
// Allocation results are judged together at the end, so the steps between must cope with null
// buffers.
void MIX_init(const MIXINIT* init) {
    MIX_createFxglobals();
    SNDI_setcodecalloc(&SNDI_alloc);
    SNDI_setcodecfree(&SNDI_free);
    gMix.voicefinished = init->voicefinished;
    gMix.voices = init->voices;
    gMix.channels = init->channels > 6 ? 6 : init->channels;
    // With usesse at 0 the mask drops bit 2, so MIX_usefeaturekernels falls back to the scalar mix
    // even on a processor that has SSE.
    gMix.features = gSnd.processorFeatures & (gSnd.settings.usesse != 0 ? 3u : 1u);
    SNDlock();
    for (Bus& bus : gBuses) {
        bus.active = false;
        bus.residual = 0.0f;
        std::memset(bus.send, 0, sizeof bus.send);
    }
    for (int i = 0; i < 2; ++i) {
        gMix.tempBlock[i] = SNDI_alloc(kTempBlockBytes, "Mixer Temporary Buffer");
        SNDI_print("[Zod9::System::Init] Using slow RAM for temporary mixer buffer %i.\n", i);
        gMix.temp[i] = gMix.tempBlock[i] != nullptr ? AlignUp64(gMix.tempBlock[i], 8) : nullptr;
    }
    for (int c = 0; c < gMix.channels; ++c) {
        gMix.outputBlock[c] = SNDI_alloc(kOutputBlockBytes, "Mixer Output Buffer");
        SNDI_print("[Zod9::System::Init] Using slow RAM for mixer buffer %i.\n", c);
        gMix.output[c] = gMix.outputBlock[c] != nullptr ? AlignUp64(gMix.outputBlock[c], 0) : nullptr;
        gMix.residual[c] = 0.0f;
    }
    gMix.voice = nullptr;
    if (gMix.voices != 0) {
        // One block holds the voices and, behind them, two runs of gBusCount floats per voice, so
        // a single free releases both. With 2 buses, voice 1 has its current wet gains at floats 4
        // and 5 and its targets at 6 and 7.
        const int bytes = gMix.voices * int(sizeof(MIXVOICE)) + gMix.voices * 2 * gBusCount * int(sizeof(float));
        gMix.voice = static_cast<MIXVOICE*>(SNDI_alloc(bytes, "Mixer Voice State"));
        if (gMix.voice != nullptr) {
            std::memset(gMix.voice, 0, size_t(bytes));
            float* wet = reinterpret_cast<float*>(gMix.voice + gMix.voices);
            for (int v = 0; v < gMix.voices; ++v) {
                gMix.voice[v].wetgain = wet;
                gMix.voice[v].targetwetgain = wet + gBusCount;
                wet += 2 * gBusCount;
            }
        }
    }
    SNDunlock();
    SNDSYS_linkpcm();
    SNDSYS_linkxa();
    SNDSYS_linkmt();
    MIX_usefeaturekernels(gMix.featureKernels);
    for (int c = 0; c < gMix.channels; ++c)
        if (gMix.output[c] != nullptr) std::memset(gMix.output[c], 0, 1024);
    gMix.effectIdle = 0;
    // Zero voices is a valid setup, in which a null voice array does not count as a failure.
    const bool complete = gMix.temp[0] != nullptr && gMix.temp[1] != nullptr &&
                          (gMix.voices == 0 || gMix.voice != nullptr);
    bool outputs = true;
    for (int c = 0; c < gMix.channels; ++c) outputs = outputs && gMix.output[c] != nullptr;
    gMix.initialized = complete && outputs;
    if (!gMix.initialized) {
        // A mixer without its memory stays silent rather than half built.
        MIX_shutdown();
    }
}

// Also the clean-up path of a failed MIX_init, so buffers and voices may be partly missing here.
// Chains are freed directly and not through MIX_stop, so voicefinished is not called and no
// residual is left.
void MIX_shutdown() {
    SNDlock();
    // A mixer that failed to start was shut down already.
    if (MIX_fxglobalscreated()) MIX_destroyFxglobals();
    if (gMix.voice != nullptr) {
        for (int v = 0; v < gMix.voices; ++v) {
            MIXVOICE& voice = gMix.voice[v];
            SNDFILTERSTATE* node = voice.head;
            while (node != nullptr) {
                // The link must be read before FreeNode releases the node that holds it.
                SNDFILTERSTATE* next = node->input1;
                FreeNode(node);
                node = next;
            }
            voice.head = nullptr;
            voice.state = 0;
        }
    }
    SNDI_free(gMix.voice);
    gMix.voice = nullptr;
    for (void*& block : gMix.tempBlock) {
        SNDI_free(block);
        block = nullptr;
    }
    for (void*& block : gMix.outputBlock) {
        SNDI_free(block);
        block = nullptr;
    }
    std::memset(gMix.temp, 0, sizeof gMix.temp);
    std::memset(gMix.output, 0, sizeof gMix.output);
    gMix.initialized = false;
    // The hook does not survive a shutdown and has to be set again afterwards.
    gMix.effecthook = nullptr;
    SNDunlock();
}

// Cuts a request into slices of at most kMixSliceFrames; only the last can be shorter. The
// pointers are advanced in a local copy, so the caller's array stays as it was.
void MIX_audio(float* const* outputs, int frames) {
    if ((frames & 15) != 0) SND_REPORT("MIX_audio - FRAMES OF %i NOT A MULTIPLE OF 16.\n", frames);
    float* out[6] = {};
    for (int c = 0; c < gMix.channels; ++c) out[c] = outputs[c];
    while (frames > 0) {
        MIX_audioslice(out, frames < kMixSliceFrames ? frames : kMixSliceFrames);
        for (int c = 0; c < gMix.channels; ++c) out[c] += kMixSliceFrames;
        frames -= kMixSliceFrames;
    }
}

// Mixes one slice. Residual fades go in first, then each playing voice is pulled and added to the
// channels and bus sends, then the effect hook runs, and last the channels are scaled into the
// caller's buffers. Returns the channel count.
int MIX_audioslice(float* const* outputs, int n) {
    if (n > kMixSliceFrames) SND_REPORT("MIX_audioslice - TOO MANY FRAMES.\n");
    if (n < 16) SND_REPORT("MIX_audioslice - FRAMES LESS THAN 16.\n");
    if ((n & 15) != 0) SND_REPORT("MIX_audioslice - FRAMES NOT A MULTIPLE OF 16.\n");
    // Without a working mixer the caller still gets silence, not whatever its buffers held.
    if (!gMix.initialized) {
        for (int c = 0; c < gMix.channels; ++c) std::memset(outputs[c], 0, sizeof(float) * size_t(n));
        return gMix.channels;
    }
    if (n > kMixSliceFrames) n = kMixSliceFrames;
    // Short slices still leave the de-click fade room for its 16 samples.
    const int cleared = n < 16 ? 16 : n;
    // Adds to the sends without clearing them, unlike the channel buffers below.
    for (int b = 0; b < gBusCount; ++b)
        if (gBuses[b].active) ApplyResidual(gBuses[b].send, &gBuses[b].residual);
    for (int c = 0; c < gMix.channels; ++c) {
        std::memset(gMix.output[c], 0, sizeof(float) * size_t(cleared));
        ApplyResidual(gMix.output[c], &gMix.residual[c]);
    }
    float* A = gMix.temp[0];
    float* B = gMix.temp[1];
    for (int i = 0; i < gMix.voices; ++i) {
        MIXVOICE* v = &gMix.voice[i];
        // State 1 means prepared but not started. A voice whose decoder could not be made can
        // reach state 2 with an empty chain and is passed over here.
        if (v->state != 2 || v->head == nullptr) continue;
        int s = 0;
        if (v->gainschanged != 0) {
            // The ramp covers the first 16 frames and needs that much room. In a slice of 64
            // frames it leaves 48 for the steady gains below, written from frame 16 on.
            s = n >= 16 ? VolRamp(v, gMix.output) : 0;
            v->gainschanged = 0;
            if (v->state != 2) continue;
        }
        const int m = n - s;
        // A slice of just 16 frames is used up by the ramp.
        if (m <= 0) continue;
        const int r = v->head->process(v->head, m, A, B, 0);
        if (r < 0) {
            // MIX_stop comes before the callback, so the callback finds the voice idle, with its
            // chain freed and its last level moved into the residuals.
            MIX_stop(i);
            if (gMix.voicefinished != nullptr) gMix.voicefinished(i);
        } else if (r > 0) {
            // Every positive count means the whole request is in B (the
            // unpackers answer 1 for a full buffer).
            MIX_checkoutput(m, 4, B);
            // Kept for MIX_stop, which turns it into the residual to fade.
            v->lastsample = B[m - 1];
            // An offset of 16 floats is 64 bytes, so the destination stays aligned for the SSE
            // kernel after a ramp.
            for (int c = 0; c < gMix.channels; ++c)
                if (v->targetdrygain[c] != 0.0f) gMix.mixadd(m, v->targetdrygain[c], B, gMix.output[c] + s);
            for (int b = 0; b < gBusCount; ++b)
                if (gBuses[b].active && v->targetwetgain[b] != 0.0f) {
                    gMix.mixadd(m, v->targetwetgain[b], B, gBuses[b].send + s);
                    // A voice fed a bus in this slice, so the idle count starts again.
                    gMix.effectIdle = 0;
                }
        }
    }
    // Must run after the voices, when the sends hold this slice, and before the copy below, so
    // that what it adds to the channel buffers is heard.
    if (gMix.effecthook != nullptr) gMix.effecthook(n);
    for (int c = 0; c < gMix.channels; ++c) {
        float* destination = outputs[c];
        const float* source = gMix.output[c];
        for (int k = 0; k < n; ++k) destination[k] = source[k] * kMixOutputScale;
    }
    return gMix.channels;
}

// Keeps the chain sorted by rising priority from the head, which is the output end; input1 leads
// back towards the decoder. Into 40, 160, 240 a node of 80 goes between 40 and 160, so it filters
// resampled sound and feeds the low pass. On a tie the new node goes on the output side.
void MIXI_insertnode(MIXVOICE* voice, SNDFILTERSTATE* node) {
    SNDFILTERSTATE* lower = nullptr;
    SNDFILTERSTATE* walk = voice->head;
    while (walk != nullptr && walk->priority < node->priority) {
        lower = walk;
        walk = walk->input1;
    }
    node->input1 = walk;
    node->output1 = lower;
    if (walk != nullptr) walk->output1 = node;
    if (lower != nullptr)
        lower->input1 = node;
    else
        voice->head = node;
}

// Unlinks the node but does not free it; that is left to the caller. Its links are cleared, so a
// walk cannot continue from it.
void MIXI_removenode(MIXVOICE* voice, SNDFILTERSTATE* node) {
    if (node->output1 != nullptr)
        node->output1->input1 = node->input1;
    else
        voice->head = node->input1;
    if (node->input1 != nullptr) node->input1->output1 = node->output1;
    node->input1 = node->output1 = nullptr;
}

// Prepares a voice: builds its decoder and, if there is data for it, a time stretch node, and
// leaves it in state 1. Gains and filters can be set from then on, but nothing sounds until
// MIX_play. The combinations reported as illegal are still built.
void MIX_playinit(int index, int samplerep, int playtype, const void* data, const void* loopdata,
                  const uint8_t* timestretch, int channels, int frames, int loopstart, int loopend, int version,
                  int port, int databytes, int timestretchbytes) {
    if (!gMix.initialized || index < 0 || index >= gMix.voices) {
        SND_REPORT("MIX_playinit - VOICE IS ALREADY ACTIVE.\n");
        return;
    }
    MIXVOICE* v = &gMix.voice[index];
    if (v->state != 0) {
        // The old chain would leak if cleared; stop it first.
        SND_REPORT("MIX_playinit - VOICE IS ALREADY ACTIVE.\n");
        // Also zeroes the target gains, so a reused voice starts silent until new gains are set.
        MIX_stop(index);
    }
    v->head = v->decoder = v->timestretch = v->resample = v->lowpass = v->highpass = nullptr;
    v->getframe = nullptr;
    MIXPLAYINIT record{data,    loopdata, channels, frames, loopstart, loopend, index, int32_t(gMix.features),
                       version, nullptr,  databytes};
    SNDFILTERSTATE* node = SNDI_makeunpacker(samplerep, playtype, loopend, &record, "Mixer Decoder Instance Data",
                                             uint8_t(port), "MIX_play - UNSUPPORTED SAMPLEREP.\n");
    if (node != nullptr) {
        // The getframe slot of the record starts as null and is read back after SNDI_makeunpacker
        // has run.
        v->getframe = record.getframe;
        v->decoder = node;
        MIXI_insertnode(v, node);
    }
    if (timestretch != nullptr) {
        if (loopend > 0)
            SND_REPORT("Play - A LOOPED SAMPLE WITH TIME STRETCH DATA WAS ENCOUNTERED, THIS IS ILLEGAL.\n");
        if (channels == 2 && SNDI_codecrow(samplerep) == 5)
            SND_REPORT("Play - A STEREO VYLAYER3 FILE WITH TIME STRETCH DATA WAS ENCOUNTERED, THIS IS ILLEGAL.\n");
        if (channels > 1 && playtype != 1)
            SND_REPORT("Play - A MULTI-CHANNEL STREAMED SAMPLE WITH TIME STRETCH DATA WAS ENCOUNTERED, TIME STRETCH "
                       "ONLY SUPPORTED WITH MONO STREAMS.\n");
        auto* stretch = static_cast<TimeStretchNode*>(
            SNDI_alloc(int(sizeof(TimeStretchNode)), "Mixer Time Stretch Instance Data"));
        if (stretch != nullptr) {
            std::memset(stretch, 0, sizeof *stretch);
            stretch->h.priority = kPriorityTimeStretch;
            stretch->h.port = uint8_t(port);
            // Stays -1 for playtype 1 or when no packet source is set; otherwise it is the packet
            // handle of the voice's master.
            int32_t packet = -1;
            const PacketSource* source = GetPacketSource();
            if (playtype != 1 && source != nullptr) packet = source->voicetopackethandle(source->mastervoice(index));
            SFILTER_timestretchinit(stretch, timestretch, timestretchbytes, packet);
            v->timestretch = &stretch->h;
            MIXI_insertnode(v, &stretch->h);
        }
    }
    v->state = 1;
}

// Starts a prepared voice. Current gains are set straight to their targets and the change flag is
// cleared, so the first slice plays at full gain with no ramp. Called on a voice that is already
// playing, it skips a pending ramp in the same way.
void MIX_play(int index) {
    MIXVOICE* v = Active(index, "MIX_play - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr) return;
    v->lastsample = 0.0f;
    v->gainschanged = 0;
    std::memcpy(v->drygain, v->targetdrygain, sizeof v->drygain);
    for (int b = 0; b < gBusCount; ++b) v->wetgain[b] = v->targetwetgain[b];
    v->state = 2;
}

void MIX_stop(int index) {
    MIXVOICE* v = Active(index, "MIX_stop - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr) return;
    // The last sample times its current gain is the level the output would drop from. With a last
    // sample of 1000 and a gain of 0.5 the residual grows by 500. It is added, not assigned,
    // because several voices may stop before the next slice.
    for (int b = 0; b < gBusCount; ++b) gBuses[b].residual += v->wetgain[b] * v->lastsample;
    for (int c = 0; c < gMix.channels; ++c) gMix.residual[c] += v->drygain[c] * v->lastsample;
    SNDFILTERSTATE* node = v->head;
    while (node != nullptr) {
        SNDFILTERSTATE* next = node->input1;
        FreeNode(node);
        node = next;
    }
    // These point into the chain just freed, and the setters take a non-null pointer as a live
    // node.
    v->head = v->decoder = v->timestretch = v->resample = v->lowpass = v->highpass = nullptr;
    v->getframe = nullptr;
    std::memset(v->targetdrygain, 0, sizeof v->targetdrygain);
    for (int b = 0; b < gBusCount; ++b) v->targetwetgain[b] = 0.0f;
    v->state = 0;
}

// Stores only the target; the next slice ramps to it. Several calls between slices end in one ramp
// to the last value.
void SNDMIX_setdrygain(int index, int channel, float gain) {
    MIXVOICE* v = Active(index, "SNDMIX_setdrygain - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr || channel < 0 || channel >= 6) return;
    v->targetdrygain[channel] = gain;
    v->gainschanged = 1;
}

void SNDMIX_setwetgain(int index, int bus, float gain) {
    MIXVOICE* v = Active(index, "SNDMIX_setwetgain - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr || bus < 0 || bus >= gBusCount) return;
    v->targetwetgain[bus] = gain;
    v->gainschanged = 1;
}

void MIXI_setpitch(int index, uint32_t pitch) {
    MIXVOICE* v = Active(index, "MIXI_setpitch - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr) return;
    // Pitch is 16.16 fixed point, so 65536 is normal speed and this limit is four times that.
    if (pitch > 262144u) {
        pitch = 262144u;
        SNDI_warn("[SND pitch] Warning - PITCH SET ABOVE SOFTWARE MIXER CAPABILITY, CLAMPING...\n");
    }
    // The node is made on first use and kept until the voice stops, even if the pitch returns to
    // 65536. Quality is read only at this point, so a later change of the setting does not reach a
    // voice that has its resampler. If memory runs out the voice plays on unpitched.
    if (v->resample == nullptr) {
        auto* node = static_cast<ResampleNode*>(SNDI_alloc(int(sizeof(ResampleNode)), "Resample Filter State"));
        if (node == nullptr) return;
        std::memset(node, 0, sizeof *node);
        node->h.priority = kPriorityResample;
        SFILTER_resampleinit(node, gSnd.settings.resamplequality >= 50);
        v->resample = &node->h;
        MIXI_insertnode(v, &node->h);
    }
    SFILTER_resamplepitch(reinterpret_cast<ResampleNode*>(v->resample), pitch);
}

void MIX_setlowpass(int index, float amount) {
    MIXVOICE* v = Active(index, "MIX_setlowpass - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr) return;
    // Fully open means no filter: the node is taken out of the chain, not left running.
    if (amount >= 1.0f) {
        if (v->lowpass != nullptr) {
            MIXI_removenode(v, v->lowpass);
            FreeNode(v->lowpass);
            v->lowpass = nullptr;
        }
        return;
    }
    if (v->lowpass == nullptr) {
        auto* node = static_cast<OnePoleNode*>(SNDI_alloc(int(sizeof(OnePoleNode)), "Mixer Lowpass Filter State"));
        if (node == nullptr) return;
        std::memset(node, 0, sizeof *node);
        node->h.priority = kPriorityLowpass;
        v->lowpass = &node->h;
        MIXI_insertnode(v, &node->h);
    }
    const float rate = qv::audio::core::System::GetInstance()->GetSampleRate();
    // The amount is a fraction of half the sample rate. Times 128, not 256, does the halving: 0.5
    // at 48000 gives 24000 * 128 = 3072000, which is 12000 x 256.
    SFILTER_onepoleinit(reinterpret_cast<OnePoleNode*>(v->lowpass), SNDI_ftoround(amount * rate) * 128,
                        SNDI_ftoround(rate) * 256, 256);
}

void MIX_sethighpass(int index, int cutoff) {
    MIXVOICE* v = Active(index, "MIX_sethighpass - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr) return;
    // Zero or less switches the filter off and frees its node.
    if (cutoff <= 0) {
        if (v->highpass != nullptr) {
            MIXI_removenode(v, v->highpass);
            FreeNode(v->highpass);
            v->highpass = nullptr;
        }
        return;
    }
    if (v->highpass == nullptr) {
        auto* node = static_cast<FirNode*>(SNDI_alloc(int(sizeof(FirNode)), "Highpass Filter State"));
        if (node == nullptr) return;
        std::memset(node, 0, sizeof *node);
        node->h.priority = kPriorityHighpass;
        v->highpass = &node->h;
        MIXI_insertnode(v, &node->h);
    }
    const float rate = qv::audio::core::System::GetInstance()->GetSampleRate();
    // The cutoff is in whole hertz here and is scaled to the x 256 form: 200 becomes 51200.
    SFILTER_firinit(reinterpret_cast<FirNode*>(v->highpass), FIR_HIGHPASS, cutoff * 256, SNDI_ftoround(rate) * 256,
                    0);
}

// Has no effect on a voice that was prepared without time stretch data.
void MIX_settimemult(int index, int ratio) {
    MIXVOICE* v = Active(index, "MIX_settimemult - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr || v->timestretch == nullptr) return;
    SFILTER_timestretchratio(reinterpret_cast<TimeStretchNode*>(v->timestretch), ratio);
}

// Puts a caller's filter into the voice's chain. The checks do not stop at the first failure, so
// one call reports each problem it finds.
void MIX_filteradd(int index, int32_t argument, const SNDFILTERDEF* def) {
    MIXVOICE* v = Active(index, "MIX_filteradd - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr || def == nullptr) return;
    bool ok = true;
    if (def->filterinit == nullptr || def->process == nullptr) {
        SND_REPORT("SNDSTRM/CTRL_filteradd - SNDFILTERDEF.filterinit FUNCTION POINTER IS INVALID.\n");
        ok = false;
    }
    if (def->statesize < int32_t(sizeof(SNDFILTERSTATE))) {
        SND_REPORT("SNDSTRM/CTRL_filteradd - SNDFILTERDEF.statesize VALUE OF %i IS INVALID.\n", def->statesize);
        ok = false;
    }
    // Multiples of 5 are kept for the built-in nodes at 40, 80, 160, 200 and 240. A filter at 81
    // is accepted and sits between the resampler and the high pass.
    if (def->priority >= 240 || def->priority <= 20 || def->priority % 5 == 0) {
        SND_REPORT("SNDSTRM/CTRL_filteradd - ILLEGAL PRIORITY, MULTIPLES OF 5 AND VALUES <= 20 AND >= 240 RESERVED.\n");
        ok = false;
    }
    for (SNDFILTERSTATE* n = v->head; n != nullptr; n = n->input1)
        if (n->priority == def->priority) {
            SND_REPORT("SNDSTRM/CTRL_filteradd - PRIORITY %i ALREADY IN USE.\n", def->priority);
            ok = false;
        }
    // A definition that failed its checks would corrupt the chain; it is left out.
    if (!ok) return;
    auto* state = static_cast<SNDFILTERSTATE*>(SNDI_alloc(def->statesize, "User Provided Filter State"));
    if (state == nullptr) {
        SND_REPORT("SNDSTRM/CTRL_filteradd - filterinit() CALLBACK MUST RETURN VALID MEMORY ADDRESS.\n");
        return;
    }
    std::memset(state, 0, size_t(def->statesize));
    def->filterinit(state, def->userdata, argument);
    // Written after filterinit, so values the callback put in these fields do not last. The
    // chain's order depends on the priority being the one checked above.
    state->priority = uint16_t(def->priority);
    state->process = def->process;
    state->destroy = def->destroy;
    state->port = 0;
    MIXI_insertnode(v, state);
}

void MIX_filterremove(int index, int priority) {
    MIXVOICE* v = Active(index, "MIX_filterremove - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr) return;
    for (SNDFILTERSTATE* n = v->head; n != nullptr; n = n->input1)
        if (n->priority == priority) {
            MIXI_removenode(v, n);
            FreeNode(n);
            // The node is gone, so the walk must end here. Priorities are compared for built-in
            // nodes too.
            return;
        }
    SND_REPORT("SNDSTRM/CTRL_filterremove - FILTER OF PRIORITY %i NOT FOUND.\n", priority);
}

// Returns -1 when the voice is idle or its decoder offers no frame position.
int MIX_getframe(int index) {
    MIXVOICE* v = Active(index, "MIX_getframe - VOICE IS NOT ACTIVE.\n");
    if (v == nullptr || v->getframe == nullptr || v->decoder == nullptr) return -1;
    return v->getframe(v->decoder);
}

// Reports bad samples but leaves them as they are, and stops at the first one. With a scale of 4
// the accepted range is -131072 to 131068.
void MIX_checkoutput(int frames, int scale, const float* buffer) {
    const float high = 32767.0f * float(scale);
    const float low = -32768.0f * float(scale);
    for (int i = frames - 1; i >= 0; --i) {
        uint32_t bits;
        // Comparisons with a NaN are false, so the range tests cannot catch one; the bit pattern
        // 0xFFC00000 is compared for that.
        std::memcpy(&bits, &buffer[i], 4);
        if (buffer[i] > high || buffer[i] < low || bits == 0xFFC00000u || bits == 0xFF800000u) {
            SND_REPORT("MIX_audio - OUTPUT FLOATS INVALID.\n");
            return;
        }
    }
}

}  // namespace Zod9

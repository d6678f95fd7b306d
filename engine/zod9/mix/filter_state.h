// The header every node of the legacy mixer starts with, and the pull
// contract: process(node, frames, scratch, output, port) returns the frames
// produced (negative: the source ended; 0: nothing yet). A node asks its
// input 1 to write into the node's scratch buffer, passing (output, scratch),
// so the two buffers swap at every stage, and writes its result into output.
#pragma once

#include <cstdint>

struct SNDFILTERSTATE;
using SNDFILTERPROCESS = int (*)(SNDFILTERSTATE* node, int frames, float* scratch, float* output, int port);
using SNDFILTERDESTROY = void (*)(SNDFILTERSTATE* node);

struct SNDFILTERSTATE {
    SNDFILTERPROCESS process;
    SNDFILTERDESTROY destroy;
    SNDFILTERSTATE* input1;
    SNDFILTERSTATE* input2;
    SNDFILTERSTATE* output1;
    SNDFILTERSTATE* output2;
    uint16_t priority;
    uint8_t port;
    uint8_t flag;
};

// A caller's per-voice filter.
struct SNDFILTERDEF {
    int32_t userdata;
    int32_t statesize;  // bytes, at least sizeof(SNDFILTERSTATE)
    int32_t priority;   // 21..239, not a multiple of 5
    void (*filterinit)(SNDFILTERSTATE* state, int32_t userdata, int32_t argument);
    SNDFILTERPROCESS process;
    SNDFILTERDESTROY destroy;
};

// Pulls `frames` from a node's input 1 into its scratch buffer.
inline int SNDI_pullinput(SNDFILTERSTATE* node, int frames, float* scratch, float* output) {
    if (node->input1 == nullptr) return frames;
    return node->input1->process(node->input1, frames, output, scratch, node->port);
}

// Built-in chain priorities.
constexpr uint16_t kPriorityLowpass = 40;
constexpr uint16_t kPriorityHighpass = 80;
constexpr uint16_t kPriorityResample = 160;
constexpr uint16_t kPriorityTimeStretch = 200;
constexpr uint16_t kPriorityDecoder = 240;

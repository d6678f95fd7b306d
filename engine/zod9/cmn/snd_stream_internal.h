// The stream records shared by the stream operations and their controls.
#pragma once

#include <cstdint>

#include "engine/filesys/stream.h"
#include "engine/zod9/cmn/snd_stream.h"
#include "engine/zod9/cmn/snd_tags.h"
#include "engine/zod9/mix/variable_clients.h"

namespace Zod9 {

constexpr float kDefaultAzimuth = -1000000.0f;
constexpr int kMaxRequests = 127;

struct alignas(16) StreamRequest {
    StreamRequest* next;
    StreamRequest* previous;
    uint32_t fsRequest;
    SNDREQUESTHANDLE handle;
    int32_t dataRate;  // bytes per second
    int32_t framesPlayed;
    int32_t totalFrames;
    int32_t submitted;  // frames submitted and not yet played
    int32_t prebuffer;  // ms; negative holds the request
    uint8_t dataSubmitted;
    uint8_t gstr;
};

struct RequestList {
    StreamRequest* head;
    StreamRequest* tail;
    int32_t count;
};

struct StreamObject;

struct SourceChannel {
    float azimuth;
    uint8_t individual;
    uint8_t number;
    float volume;
    SNDCLIENT client;
    float target;
    float step;
    StreamObject* owner;
};

struct alignas(16) StreamObject {
    int32_t lastQueueResult;
    qv::core::filesys::TapStruct* fs;
    int32_t voice;
    int32_t packetHandle;
    int32_t serial;
    uint8_t state;  // 0 no sound, 1 playing, 2 a new header waits for the drain
    uint8_t callersStream;
    uint8_t defaultAzimuths;
    SNDSAMPLEFORMAT current;
    SNDSAMPLEFORMAT next;
    SNDSAMPLEATTR currentAttr;
    SNDSAMPLEATTR nextAttr;
    SNDPLAYOPTS options;
    float* sends;
    SNDFILTERDEF filter;
    RequestList active;
    RequestList freeList;
    StreamRequest* currentRequest;
    SourceChannel channels[6];
    int32_t index;
};

// The stream in slot `stream`, or null.
StreamObject* SNDSTRMI_get(int stream);
// The source channel a member of a sound with `channels` channels plays;
// -1 for a layout without a mapping.
int SNDSTRMI_membersource(int channels, int member);
// The member playing `source`, or -1.
int SNDSTRMI_sourcemember(int channels, int source);
// Program and final volume of a mixer voice, then its gains.
void SNDSTRMI_setvoicevolume(int voice, float volume);

// A data chunk cut into a packet: its frame count (with the continuation bit
// clear), each channel's samples and how many bytes of the chunk follow them.
struct StreamDataChunk {
    uint32_t frames;
    const uint8_t* samples[6];
    uint32_t bytes[6];
};
enum { STREAMDATA_OK = 0, STREAMDATA_EMPTY = 1, STREAMDATA_SHORT = -1, STREAMDATA_OUTSIDE = -2 };
// Cuts the chunk of `size` bytes at `chunk` (its 8-byte chunk header
// included) for `channels` channels (1 to 6); outside data, read only
// within the chunk.
int SNDSTRMI_cutdata(const uint8_t* chunk, uint32_t size, int channels, bool bigEndian, StreamDataChunk* out);

}  // namespace Zod9

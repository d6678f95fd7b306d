// SndPlayer1: the general sample player, a source plug-in that plays a queue
// of requests one after another, stitched sample-accurately. Each request
// is one sample asset: a bit-packed header and encoded blocks in memory, and
// for streamed assets a part on disc read through a StreamPool stream. The
// "SndPlayer" timer feeds blocks to the request's decoder and retires
// finished requests; the process function pulls the decoded samples.
#pragma once

#include <cstdint>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/stream_pool.h"
#include "engine/audio/core/timer.h"
#include "engine/audio/plugins/player_common.h"
#include "engine/filesys/stream.h"

namespace qv::audio::plugins {

using namespace qv::audio::core;

// Holds a ring of request slots, a small set of decode slots and the state shared by events,
// commands, timer and process function. A request is split over two arrays with the same index:
// RequestInternal inside the instance's memory and RequestExternal in a separate block. Callers
// fill one of the params structs and pass it to EventEvent, which hands the work to a static
// command function. A slot is filled at mNextRequestToFill, and the request at mHeadRequest is the
// one published in the attributes. A handle, not a slot number, identifies a request to the
// outside.
class SndPlayer1 final : public PlugIn {
  public:
    enum Attribute { ATTRIBUTE_GETCURRENTREQUEST = 0, ATTRIBUTE_GETSAMPLEPOSITION = 1, ATTRIBUTE_GETSAMPLELENGTH = 2 };
    // The values follow the order of the event descriptors, so a new event has to be added at the
    // end of both.
    enum EventNumber {
        EVENT_PLAY = 0,
        EVENT_STOP = 1,
        EVENT_ISREQUESTDONE = 2,
        EVENT_GETREQUESTBUFFERED = 3,
        EVENT_MODIFYSTARTTIME = 4,
        EVENT_PLAY1 = 5,
    };
    enum PlayType { SNDPLAYER_PLAYTYPE_RAM = 0, SNDPLAYER_PLAYTYPE_STREAM = 1, SNDPLAYER_PLAYTYPE_GIGASAMPLE = 2 };
    enum ExpelMode { EXPELMODE_LIVE = 0, EXPELMODE_DIE = 1 };
    // The order matters: IsRequestActive takes the range 1 to 3 as active. REQUESTSTATE_FINISHED
    // is neither active nor free, so queries skip such a slot while Play still can't fill it.
    enum RequestState : uint8_t {
        REQUESTSTATE_FREE = 0,
        REQUESTSTATE_QUEUED = 1,
        REQUESTSTATE_FEEDING = 2,
        REQUESTSTATE_FEEDCOMPLETE = 3,
        REQUESTSTATE_FINISHED = 4,
    };
    static constexpr int kMaxRequests = 20;
    // 2^22, well inside the range in which a float holds each whole number exactly, so handles can
    // be compared with ==.
    static constexpr int kMaxHandle = 4194304;

#pragma pack(push, 4)
    // The packing to 4 bytes applies to all the params structs. It removes the tail padding:
    // ModifyStartTimeParams takes 12 bytes where natural 8-byte alignment would give 16. Callers
    // must be built with the same layout.
    struct ConstructorParams {
        float maxRequests;
    };
    struct PlayParams {
        double startTime;
        double streamFileOffset;
        const char* pStreamFilePath;
        const void* pRamData;
        uint32_t streamPoolGuid;
        float expelMode;
        float requestHandle;  // out
    };
    // Not an extension of PlayParams at the end: seekTime sits third, before the path, so the two
    // structs can't be cast to each other.
    struct PlayParams1 {
        double startTime;
        double streamFileOffset;
        double seekTime;
        const char* pStreamFilePath;
        const void* pRamData;
        const void* pSeekTable;  // 4-byte aligned
        uint32_t streamPoolGuid;
        float expelMode;
        float requestHandle;  // out
    };
    struct IsRequestDoneParams {
        float requestHandle;
        float isRequestDone;  // out
    };
    struct GetRequestBufferedParams {
        float requestHandle;
        float streamBytesBuffered;  // out
        float isFullyBuffered;      // out
    };
    struct ModifyStartTimeParams {
        double newStartTime;
        float requestHandle;
    };
#pragma pack(pop)

    struct FileInfo {
        int32_t numChannels;
        int32_t sampleRate;
        int32_t numSamples;
    };
    // The asset header, as the player reads it.
    struct AssetHeader {
        int codec, channels, sampleRate, playType, looped, numSamples;
        // loopStart is -1 without a loop. ramSamples equals numSamples for a RAM asset and is 0
        // for a stream. headerBytes is the distance from the header to the first encoded block.
        int loopStart, ramSamples, loopStartStreamOffset, headerBytes;
    };

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static const PlugInDescToolSide* RegisterToolSide();
    static int Size(const PlugInConfig* config);
    static bool Create(PlugIn* plugIn, const void* params);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed, int samplesWanted);
    static int Process(PlugIn* plugIn, Mixer* mixer, bool upstreamUnprimed);
    void EventEvent(int event, void* params) override;
    void ReleaseEvent() override;
    int GetTimerCost() override { return int(mTimer.lastCycles); }

    // Usable without an instance; false when the header is not one.
    static bool GetFileInfo(const void* pRamData, FileInfo* info);
    // Reads and checks a header; false (after reporting) when it is unusable.
    static bool ReadHeader(const uint8_t* data, int maxChannels, AssetHeader* header, System* system);

    int GetRequestState(int slot) const { return mpRequests[slot].state; }

  private:
    // Create resets each entry, and Play resets it again before use, so nothing carries over from
    // the slot's previous request.
    struct RequestInternal {
        double startTime;
        float handle;
        float sampleRate;
        int32_t numSamples;
        int32_t loopStart;  // -1 when not looped
        int32_t decoderStartSample;
        // First sample of the seek table entry that feeding starts from; 0 when the request plays
        // from the beginning.
        int32_t entryStartSample;
        uint16_t scratchSize;
        uint8_t state;
        uint8_t numChannels;
        Decoder* pDecoder;
    };
    // Has the same index as RequestInternal. The RAM block pointers lead into the caller's asset,
    // which must stay valid while the request is queued or playing.
    struct RequestExternal {
        double streamFileOffset;
        const uint8_t* firstRamBlock;
        int32_t loopStartStreamOffset;
        int32_t ramSamples;
        int32_t samplesSubmitted;
        // Bytes in chunks held by decode slots; FreeRequest subtracts each chunk that it returns.
        int32_t streamBytesBuffered;
        // Owned copy of the stream path, set only for looped assets that use a stream.
        char* loopPath;
        StreamPool* pool;
        // Set together with pool while this request owns a stream. Both are null once it is
        // released or lost.
        StreamDesc* poolStream;
        qv::core::filesys::TapStruct* stream;
        uint32_t streamerRequestId;
        const uint8_t* nextRamBlock;
        const uint8_t* loopRamBlock;
        void* seekData;
        int32_t prerollSamples;
        int32_t seekOffset;
        uint8_t seekByte;
        uint8_t codec;
        uint8_t playType;
        uint8_t lastDecodeSlot;
        uint8_t expelMode;
        // 1 for a request that plays from its start; after a seek it is 1 only if the table lookup
        // reports lastEntry as 1.
        uint8_t firstBlockResets;
    };
    // One block on its way through a decoder. The request member ties it to its slot, which lets
    // FreeRequest find and return its chunk.
    struct DecodeSlot {
        qv::core::filesys::Stream::ChunkInfo* chunk;
        qv::core::filesys::TapStruct* stream;
        int32_t samples;  // of the block that the decoder hands out
        int32_t played;
        uint8_t ringIndex;
        uint8_t state;
        uint8_t request;
    };
    struct PlayCommandPayload;

    SndPlayer1() { SetAttributeStorage(mAttributes); }
    RequestInternal* GetRequestInternal(int index);
    bool IsRequestActive(int slot) const { return mpRequests[slot].state >= 1 && mpRequests[slot].state <= 3; }
    static uint32_t PlayCommand(CommandRecord* record);
    static uint32_t StopCommand(CommandRecord* record);
    static uint32_t ModifyStartTimeCommand(CommandRecord* record);
    static void Timer(void* userData, float frameDuration);
    static void StreamLost(void* userData);
    static qv::core::filesys::Stream::ParseReturnValue ParseChunk(const uint8_t* data, uint32_t available,
                                                                 uint32_t requestId, void* context,
                                                                 qv::core::filesys::Stream::FilterFunction filter,
                                                                 void* filterContext, uint32_t* chunkSize);
    void Play(const PlayCommandPayload& command);
    bool SetUpRequest(int slot);
    bool FeedRequest(int slot, bool* complete);
    bool SubmitStreamChunk(int slot, bool reset);
    bool SubmitBlock(int slot, const uint8_t* block, qv::core::filesys::Stream::ChunkInfo* chunk, bool reset,
                     bool useSeek);
    bool QueueLoopRead(int slot);
    void FreeRequest(int slot);
    void FreeAllRequests();
    void AdvanceHead();
    void Publish(int slot);

    // One 8-byte cell per attribute, matching the Attribute enum: a float handle and two doubles.
    alignas(8) uint64_t mAttributes[3] = {};
    TimerHandle mTimer;
    RequestExternal* mpExternal = nullptr;
    DecodeSlot mSlots[kDecodeSlots] = {};
    Decoder* mpCurrentDecoder = nullptr;
    float mPublishedHandle = 0.0f;
    float mPublishedRate = 0.0f;
    int32_t mSamplesPlayed = 0;
    int32_t mPublishedSamples = 0;
    // Start of the block that also contains mpExternal. Freeing this pointer frees both, so they
    // are cleared together.
    float* mpHandleCounter = nullptr;
    // Handle of the last play command that ran, accepted or not.
    float mExecutingHandle = 0.0f;
    // Handle of the last request that Play queued in full. Any gap up to mExecutingHandle stands
    // for refused requests.
    float mLastAcceptedHandle = 0.0f;
    float mPreviousSampleRate = 0.0f;
    uint16_t mSamplesRequested = 0;
    RequestInternal* mpRequests = nullptr;
    // Output channels at creation; Play refuses an asset with more.
    uint8_t mMaxChannels = 0;
    uint8_t mNextRequestToFill = 0;
    uint8_t mNextRequestToFree = 0;
    uint8_t mHeadRequest = 0;
    uint8_t mMaxRequests = 1;
    Declick mDeclick;
    uint8_t mNextSlotToFill = 0;
    uint8_t mSlotConsumed = 0;
    uint8_t mTimerRegistered = 0;
};

}  // namespace qv::audio::plugins

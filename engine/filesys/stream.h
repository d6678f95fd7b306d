// Streams files or memory blocks through one ring buffer. Requests are read
// block after block through one asynchronous operation; a parse function
// cuts the new data into chunks and routes each to a tap, whose user takes
// chunks out with GetChunk and gives them back with ReleaseChunk.
//
// The reads, opens and closes run on the file's device thread; users call
// GetChunk and ReleaseChunk on their own threads. Shared state changes under
// the stream's (recursive) mutex; the parse function runs without it.
#pragma once

#include <cstdint>

namespace qv::core::filesys {

class StreamData;

struct TapStruct {
    TapStruct* mpNext = nullptr;
    StreamData* mpStream = nullptr;
    uint32_t mTapNumber = 0;
    uint32_t mGettable = 0;            // bytes in chunks not yet taken
    struct ChunkRecord* mpNextChunk = nullptr;
    uint32_t mLastFailedRequestId = 0;  // a request of this stream that could not be read through
};

class Stream {
  public:
    enum : uint32_t { BUFFERALIGN = 16, MAX_REQUESTS = 256, MIN_BUFFER_SIZE = 6144 };
    static constexpr uint32_t STREAM_ID = ('S' << 24) | ('T' << 16) | ('R' << 8) | 'M';

    enum State : int { STATE_IDLE = 0, STATE_READING = 1, STATE_STALLED = 2 };
    enum RequestState : int {
        REQUESTSTATE_FREE = 0,
        REQUESTSTATE_QUEUED = 1,
        REQUESTSTATE_ACTIVE = 2,
        REQUESTSTATE_DONE = 3,
        REQUESTSTATE_CANCELLED = 4,
        // The parse function cut nothing from a buffer full of its own data;
        // the request was dropped (see TapStruct::mLastFailedRequestId).
        REQUESTSTATE_FAILED = 5,
    };
    enum ParseReturnValue : int { PARSE_NONE = 0, PARSE_CHUNK = 1, PARSE_LAST_CHUNK = 2 };

    struct ChunkInfo {
        uint32_t reqId;
        uint32_t size;
        uint8_t* pData;
    };

    using FilterFunction = bool (*)(void* filterContext, const uint8_t* chunkData);
    // Offered the unparsed data at the data tail; answers whether it cuts a
    // chunk of *chunkSize bytes for the filter's tap.
    using ParseFunction = ParseReturnValue (*)(const uint8_t* data, uint32_t available, uint32_t requestId,
                                               void* parseContext, FilterFunction filter, void* filterContext,
                                               uint32_t* chunkSize);

    // Tap 1 of a new stream; null when its header cannot be allocated.
    static TapStruct* Create(uint32_t requestCount, void* buffer, uint32_t bufferSize, uint32_t readBlockSize,
                             ParseFunction parse = nullptr, void* parseContext = nullptr);
    static void Destroy(TapStruct* tap);
    static TapStruct* AddTap(TapStruct* tap);

    static void SetFilter(TapStruct* tap, uint32_t tapNumber, FilterFunction filter, void* filterContext);
    static void SetFilter(TapStruct* tap, FilterFunction filter, void* filterContext);
    static void SetPriority(TapStruct* tap, int priorityLow, int priorityHigh);
    static void SetPriorityThreshold(TapStruct* tap, uint32_t bytes);
    static void EnableHighPriority(TapStruct* tap);
    static void DisableHighPriority(TapStruct* tap);

    static uint32_t QueueFile(TapStruct* tap, const char* path, uint64_t offset, ParseFunction parse = nullptr,
                              void* parseContext = nullptr);
    static uint32_t QueueMem(TapStruct* tap, const void* data, uint32_t length, ParseFunction parse = nullptr,
                             void* parseContext = nullptr);
    static void CancelRequest(TapStruct* tap, uint32_t requestId);
    static void CancelAllRequests(TapStruct* tap);

    static ChunkInfo* GetChunk(TapStruct* tap);
    static void ReleaseChunk(TapStruct* tap, ChunkInfo* chunk);

    static uint32_t GetGettableBytes(TapStruct* tap);
    static int GetRequestStatus(TapStruct* tap, uint32_t requestId);
    static uint32_t GetRequestGettable(TapStruct* tap, uint32_t requestId);
    static int GetState(TapStruct* tap);
    static bool IsIdle(TapStruct* tap);
    static uint32_t GetBufferSize(TapStruct* tap);
    static uint32_t GetBufferedBytes(TapStruct* tap);
    static uint64_t GetCurrentSize(TapStruct* tap);
    static uint32_t GetTapNumber(TapStruct* tap);
    static uint32_t GetNextChunkRequestId(TapStruct* tap);
    static uint32_t GetReadBlockSize(TapStruct* tap);

    // Cuts chunks of exactly 2048 bytes.
    static ParseReturnValue DefaultParse(const uint8_t* data, uint32_t available, uint32_t requestId,
                                         void* parseContext, FilterFunction filter, void* filterContext,
                                         uint32_t* chunkSize);
    static constexpr uint32_t kDefaultChunkSize = 2048;
};

}  // namespace qv::core::filesys

// The inside of a stream: the header behind every tap, its request, filter
// and chunk records, and the ring-buffer reader.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/filesys/async_op.h"
#include "engine/filesys/list_single.h"
#include "engine/filesys/stream.h"
#include "engine/thread/sync/mutex.h"

namespace qv::core::filesys {

struct Handle;

struct ChunkRecord {
    enum Status : int { GETTABLE = 0, RECEIVED = 1, RELEASED = 2 };
    ChunkRecord* mpNext = nullptr;
    Status mStatus = GETTABLE;
    uint32_t mTap = 0;
    Stream::ChunkInfo mInfo{};
};

struct FilterRecord {
    FilterRecord* mpNext = nullptr;
    Stream::FilterFunction mpFilter = nullptr;
    void* mpContext = nullptr;
    uint32_t mTap = 1;
};

struct RequestStruct {
    enum Kind : int { kFile = 0, kMemory = 1 };
    static constexpr uint32_t kMaxPath = 256;

    uint32_t mId = 0;
    int mState = Stream::REQUESTSTATE_FREE;
    RequestStruct* mpPrev = nullptr;
    RequestStruct* mpNext = nullptr;  // active list, or the free list
    Kind mKind = kFile;
    char mPath[kMaxPath] = {};
    const uint8_t* mpMemory = nullptr;
    uint64_t mOffsetOrLength = 0;
    uint8_t* mpDataStart = nullptr;
    bool mbEndReached = false;
    Stream::ParseFunction mpParse = nullptr;
    void* mpParseContext = nullptr;
    uint32_t mGettable = 0;
};

class StreamData {
  public:
    enum OpKind : int { kOpNone, kOpOpen, kOpClose, kOpRead };

    uint32_t mId = Stream::STREAM_ID;
    Vy::Thread::Mutex mMutex;
    RequestStruct* mpRequests = nullptr;
    uint32_t mNumRequests = 0;
    detail::ListSingle<FilterRecord> mFilters;
    detail::ListSingle<TapStruct> mTaps;
    detail::ListSingle<ChunkRecord> mChunks;
    uint8_t* mpActualStart = nullptr;
    uint8_t* mpStart = nullptr;
    uint8_t* mpEnd = nullptr;
    int mState = Stream::STATE_IDLE;
    int mPriorityLow = -1000;
    int mPriorityHigh = 1000;
    uint32_t mThreshold = 0;
    bool mbUrgent = false;
    uint32_t mBuffered = 0;
    uint8_t* mpDataHead = nullptr;
    uint8_t* mpDataTail = nullptr;
    uint8_t* mpDataEnd = nullptr;
    RequestStruct* mpFirst = nullptr;
    RequestStruct* mpCurrent = nullptr;
    RequestStruct* mpLast = nullptr;
    RequestStruct* mpFree = nullptr;
    Stream::ParseFunction mpDefaultParse = nullptr;
    void* mpDefaultParseContext = nullptr;
    char mOpenPath[RequestStruct::kMaxPath] = {};
    Handle* mpOpenHandle = nullptr;
    uint64_t mPosition = 0;
    AsyncOp mOp;
    OpKind mOpKind = kOpNone;  // what the operation is doing; kOpNone when it is not in flight
    std::atomic<bool> mbOpUsed{false};
    uint32_t mReadLength = 0;
    uint32_t mReadBlockSize = 0;
    uint64_t mCurrentSize = 0;

    RequestStruct* FindRequest(uint32_t id);
    RequestStruct* TakeFreeRequest();
    void FreeRequest(RequestStruct* request);
    TapStruct* FindTap(uint32_t number);

    // The reader. Each runs under the mutex except where noted.
    void StartNext(int priority);
    void Restart(int priority);
    // The room the next read would get, counting the move of the unparsed
    // bytes to the front that Restart would make.
    int64_t RoomForNextRead() const;
    // Whether a stalled reader should go on now (after its released chunks
    // have been dropped). It waits for half the ring, so that one wake-up
    // of the device's thread reads several blocks, unless a tap has run dry
    // (its user may be waiting), the stream is urgent, or nothing is left
    // to release (Restart reports that case).
    bool ShouldResumeStalled() const;
    // Where the unparsed bytes go when the back of the ring has no room for a
    // block and they fit before the oldest live data; null otherwise.
    uint8_t* FrontStartForMove() const;
    // What a finished read leaves for the cut: the request, its unparsed
    // data, and whether the read came to the end or the request was cancelled.
    struct CutView {
        RequestStruct* r;
        const uint8_t* data;
        uint32_t available;
        bool endReached;
        bool cancelled;
    };
    void ReadDone(uint32_t count);  // takes the mutex itself; parses without it
    // Counts a finished read into the ring; false when no request is current.
    bool TakeReadLocked(uint32_t count, CutView* view);
    // Cuts the new data into chunks, parsing without the mutex, then reads on
    // or starts the next request.
    void CutChunks(CutView view);
    // After the cut. `outcome`: 0 the request wants more data, 1 it is
    // finished, -1 it was cancelled or failed.
    void GoOn(RequestStruct* r, int outcome);  // takes the mutex
    void GoOnLocked(RequestStruct* r, int outcome);
    void OnOpDone();
    void SetUrgent(bool urgent);
    void DropReleasedChunks();
    void ReleaseGettableChunks(uint32_t requestId);
    void RepairTapNextChunks();
    void CheckTaps();

    static void OpCallback(AsyncOp* op);
};

}  // namespace qv::core::filesys

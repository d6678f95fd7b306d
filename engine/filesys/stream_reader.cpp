// The stream's reader: request records, starting requests, making room in
// the ring, reading one block at a time and cutting the new data into
// chunks. Everything here runs under the stream's mutex, apart from
// CutChunks, which parses without it.
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/handle.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/queries.h"
#include "engine/filesys/stream_data.h"

namespace qv::core::filesys {
namespace {

// Request ids: a process-wide counter in bits 8-31, never 0 there.
std::atomic<uint32_t> sRequestCounter{0};

uint32_t NextRequestIdBase() {
    for (;;) {
        const uint32_t value = sRequestCounter.fetch_add(256) + 256;
        if (value != 0) return value;
    }
}

uint8_t* AlignUp16(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 15) & ~uintptr_t(15));
}
uint8_t* AlignDown16(uint8_t* p) { return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(15)); }

bool IsFinished(int state) {
    return state == Stream::REQUESTSTATE_DONE || state == Stream::REQUESTSTATE_CANCELLED ||
           state == Stream::REQUESTSTATE_FAILED;
}

struct Lock {
    explicit Lock(StreamData* s) : mutex(s->mMutex) { mutex.Lock(); }
    ~Lock() { mutex.Unlock(); }
    Vy::Thread::Mutex& mutex;
};

constexpr const char* kDeadlockText =
    "The streamer is deadlocked.  There is no more data waiting to be released and there is still not enough room "
    "to read in another block of data to the end of the previously-read data.  Make the stream buffer larger.";

}  // namespace

RequestStruct* StreamData::FindRequest(uint32_t id) {
    RequestStruct* r = &mpRequests[id & 0xFF];
    if ((id & 0xFF) >= mNumRequests || r->mId != id || r->mState == Stream::REQUESTSTATE_FREE) return nullptr;
    return r;
}

RequestStruct* StreamData::TakeFreeRequest() {
    RequestStruct* r = mpFree;
    if (r == nullptr) return nullptr;
    mpFree = r->mpNext;
    r->mId = NextRequestIdBase() | static_cast<uint32_t>(r - mpRequests);
    r->mState = Stream::REQUESTSTATE_QUEUED;
    r->mbEndReached = false;
    r->mGettable = 0;
    r->mpDataStart = nullptr;
    r->mpPrev = mpLast;
    r->mpNext = nullptr;
    if (mpLast != nullptr)
        mpLast->mpNext = r;
    else
        mpFirst = r;
    mpLast = r;
    return r;
}

void StreamData::FreeRequest(RequestStruct* r) {
    if (r->mpPrev != nullptr)
        r->mpPrev->mpNext = r->mpNext;
    else
        mpFirst = r->mpNext;
    if (r->mpNext != nullptr)
        r->mpNext->mpPrev = r->mpPrev;
    else
        mpLast = r->mpPrev;
    if (mpCurrent == r) mpCurrent = nullptr;
    r->mState = Stream::REQUESTSTATE_FREE;
    r->mpPrev = nullptr;
    r->mpNext = mpFree;
    mpFree = r;
}

TapStruct* StreamData::FindTap(uint32_t number) {
    for (TapStruct* t = mTaps.GetHead(); t != nullptr; t = t->mpNext)
        if (t->mTapNumber == number) return t;
    return nullptr;
}

void StreamData::SetUrgent(bool urgent) {
    mbUrgent = urgent;
    if (urgent && mOpKind != kOpNone) mOp.SetPriority(mPriorityHigh);
}

void StreamData::DropReleasedChunks() {
    while (mChunks.GetHead() != nullptr && mChunks.GetHead()->mStatus == ChunkRecord::RELEASED) {
        ChunkRecord* c = mChunks.RemoveHead();
        c->~ChunkRecord();
        Manager::Free(c);
    }
    // The oldest data still needed: the first live chunk, or the unparsed data.
    mpDataHead = mChunks.GetHead() != nullptr ? mChunks.GetHead()->mInfo.pData : AlignDown16(mpDataTail);
    // Requests whose data is all gone.
    for (RequestStruct* r = mpFirst; r != nullptr;) {
        RequestStruct* next = r->mpNext;
        if (r != mpCurrent && IsFinished(r->mState)) {
            bool live = false;
            for (ChunkRecord* c = mChunks.GetHead(); c != nullptr && !live; c = c->mpNext)
                live = c->mInfo.reqId == r->mId;
            if (!live) FreeRequest(r);
        }
        r = next;
    }
}

// `requestId` 0: every request.
void StreamData::ReleaseGettableChunks(uint32_t requestId) {
    for (ChunkRecord* c = mChunks.GetHead(); c != nullptr; c = c->mpNext) {
        if (c->mStatus != ChunkRecord::GETTABLE || (requestId != 0 && c->mInfo.reqId != requestId)) continue;
        c->mStatus = ChunkRecord::RELEASED;
        if (TapStruct* t = FindTap(c->mTap)) t->mGettable -= c->mInfo.size;
        if (RequestStruct* r = FindRequest(c->mInfo.reqId)) r->mGettable -= c->mInfo.size;
        mBuffered -= c->mInfo.size;
    }
}

void StreamData::RepairTapNextChunks() {
    for (TapStruct* t = mTaps.GetHead(); t != nullptr; t = t->mpNext) {
        if (t->mpNextChunk != nullptr && t->mpNextChunk->mStatus == ChunkRecord::GETTABLE) continue;
        t->mpNextChunk = nullptr;
        if (t->mGettable == 0) continue;
        for (ChunkRecord* c = mChunks.GetHead(); c != nullptr; c = c->mpNext) {
            if (c->mTap == t->mTapNumber && c->mStatus == ChunkRecord::GETTABLE) {
                t->mpNextChunk = c;
                break;
            }
        }
    }
}

void StreamData::CheckTaps() {
#ifdef ZQ_DEBUG
    for (TapStruct* t = mTaps.GetHead(); t != nullptr; t = t->mpNext) {
        uint32_t tmp_gettable = 0;
        for (ChunkRecord* c = mChunks.GetHead(); c != nullptr; c = c->mpNext)
            if (c->mTap == t->mTapNumber && c->mStatus == ChunkRecord::GETTABLE) tmp_gettable += c->mInfo.size;
        QV_ASSERT_MSG(t->mGettable == tmp_gettable, "tap->gettable == tmp_gettable");
    }
#endif
}

void StreamData::StartNext(int priority) {
    RequestStruct* r = mpFirst;
    while (r != nullptr && r->mState != Stream::REQUESTSTATE_QUEUED) r = r->mpNext;
    if (r == nullptr) {
        mState = Stream::STATE_IDLE;
        mpCurrent = nullptr;
        DropReleasedChunks();
        return;
    }
    mpCurrent = r;
    mState = Stream::STATE_READING;
    mpDataTail = AlignUp16(mpDataTail);
    r->mpDataStart = mpDataTail;
    r->mState = Stream::REQUESTSTATE_ACTIVE;
    r->mbEndReached = false;
    mpDataEnd = mpDataTail;
    if (r->mKind == RequestStruct::kMemory) {
        mPosition = 0;
        mCurrentSize = r->mOffsetOrLength;
        Restart(priority);
        return;
    }
    mPosition = r->mOffsetOrLength;
    if (std::strcmp(r->mPath, mOpenPath) == 0 && mpOpenHandle != nullptr) {
        Restart(priority);
        return;
    }
    std::strcpy(mOpenPath, r->mPath);
    mbOpUsed.store(true);
    if (mpOpenHandle != nullptr) {
        Handle* open = mpOpenHandle;
        mpOpenHandle = nullptr;
        mOpKind = kOpClose;
        mOp.Close(open, &StreamData::OpCallback, this, priority);
    } else {
        mOpKind = kOpOpen;
        mOp.Open(mOpenPath, 0, &StreamData::OpCallback, this, priority);
    }
}

uint8_t* StreamData::FrontStartForMove() const {
    const int64_t unparsed = mpDataEnd - mpDataTail;
    if (mpDataEnd < mpDataHead || (mpDataHead - mpStart) - 17 < unparsed) return nullptr;
    // With nothing unparsed the move copies nothing, so the reader goes back
    // to the front as soon as a block fits there: a consumer that keeps up
    // then has its reads land in the few blocks the cache still holds rather
    // than in the whole ring.
    const bool backFull = (mpEnd - mpDataEnd) - 16 < mReadBlockSize;
    if (!backFull && (unparsed != 0 || (mpDataHead - mpActualStart) - 17 < mReadBlockSize)) return nullptr;
    // A file's data end stays on a 16-byte boundary after the move.
    uint8_t* start = mpActualStart;
    if (mpCurrent != nullptr && mpCurrent->mKind == RequestStruct::kFile && (unparsed % 16) != 0)
        start += 16 - unparsed % 16;
    return start;
}

int64_t StreamData::RoomForNextRead() const {
    if (uint8_t* start = FrontStartForMove()) {
        // Nothing older is live once no chunk is left.
        const uint8_t* head = mChunks.IsEmpty() ? mpEnd : mpDataHead;
        return (head - (start + (mpDataEnd - mpDataTail))) - 17;
    }
    return mpDataEnd < mpDataHead ? (mpDataHead - mpDataEnd) - 17 : (mpEnd - mpDataEnd) - 16;
}

bool StreamData::ShouldResumeStalled() const {
    if (mBuffered == 0 || mbUrgent) return true;
    const int64_t room = RoomForNextRead();
    if (room < mReadBlockSize) return false;
    for (const TapStruct* t = mTaps.GetHead(); t != nullptr; t = t->mpNext)
        if (t->mGettable == 0) return true;
    const int64_t half = (mpEnd - mpActualStart) / 2 - 2 * Stream::BUFFERALIGN;
    return room >= half;
}

void StreamData::Restart(int priority) {
    RequestStruct* r = mpCurrent;
    QV_ASSERT(r != nullptr);
    if (r == nullptr) return;
    DropReleasedChunks();

    const int64_t block = mReadBlockSize;
    // Out of room at the back: move the unparsed bytes to the front when they
    // fit before the oldest live data.
    if (uint8_t* start = FrontStartForMove()) {
        const size_t unparsed = static_cast<size_t>(mpDataEnd - mpDataTail);
        std::memmove(start, mpDataTail, unparsed);
        mpStart = start;
        mpDataTail = start;
        mpDataEnd = start + unparsed;
        if (mChunks.IsEmpty()) mpDataHead = mpEnd;  // nothing older is live
    }
    const int64_t room = RoomForNextRead();
    if (room < block) {
        if (mBuffered == 0) {
            // The parse function holds a buffer full of data it will not cut,
            // and nothing is left to release: this request can never go on.
            QV_FAIL_MSG("%s", kDeadlockText);
            r->mState = Stream::REQUESTSTATE_FAILED;
            mpDataTail = mpDataEnd;
            for (TapStruct* t = mTaps.GetHead(); t != nullptr; t = t->mpNext) t->mLastFailedRequestId = r->mId;
            StartNext(mPriorityHigh);
            return;
        }
        mState = Stream::STATE_STALLED;
        return;
    }

    if (r->mKind == RequestStruct::kMemory) {
        const uint64_t rest = r->mOffsetOrLength - mPosition;
        const uint32_t count = static_cast<uint32_t>(rest < static_cast<uint64_t>(room) ? rest : room);
        std::memcpy(mpDataEnd, r->mpMemory + mPosition, count);
        ReadDone(count);
        return;
    }
    QV_ASSERT_MSG((reinterpret_cast<uintptr_t>(mpDataEnd) & 15) == 0, "Misaligned read");
    mReadLength = mReadBlockSize;
    mOpKind = kOpRead;
    mbOpUsed.store(true);
    mOp.Read(mpOpenHandle, mpDataEnd, mPosition & ~uint64_t(3), mReadLength, &StreamData::OpCallback, this,
             priority);
}

void StreamData::OpCallback(AsyncOp* op) {
    // The next operation is queued under the stream's mutex; its device is
    // told after the mutex is let go, so a user waiting for the mutex gets it
    // sooner.
    const Device::DeferredWakeScope wakeAfterUnlock;
    static_cast<StreamData*>(op->GetUserData())->OnOpDone();
}

void StreamData::OnOpDone() {
    CutView view;
    {
        Lock lock(this);
        const OpKind kind = mOpKind;
        mOpKind = kOpNone;
        RequestStruct* r = mpCurrent;
        const bool cancelled = r == nullptr || r->mState == Stream::REQUESTSTATE_CANCELLED;
        switch (kind) {
            case kOpNone:
                return;
            case kOpClose:
                if (cancelled) {
                    mOpenPath[0] = '\0';
                    StartNext(mPriorityHigh);
                    return;
                }
                mOpKind = kOpOpen;
                mOp.Open(mOpenPath, 0, &StreamData::OpCallback, this, mPriorityHigh);
                return;
            case kOpOpen: {
                Handle* handle = mOp.GetStatus() == AsyncOp::OPSTATUS_COMPLETE ? mOp.GetResultHandle() : nullptr;
                if (handle == nullptr) {
                    // A file that cannot be opened is skipped.
                    mOpenPath[0] = '\0';
                    if (r != nullptr) FreeRequest(r);
                    StartNext(mPriorityHigh);
                    return;
                }
                mpOpenHandle = handle;
                mCurrentSize = GetSize(handle);
                if (cancelled)
                    StartNext(mPriorityHigh);
                else
                    Restart(mPriorityHigh);
                return;
            }
            case kOpRead: {
                // The read's result goes into the stream in the same locked
                // step that ends the operation.
                const uint32_t count =
                    mOp.GetStatus() == AsyncOp::OPSTATUS_COMPLETE ? static_cast<uint32_t>(mOp.GetResultSize()) : 0;
                if (!TakeReadLocked(count, &view)) return;
                break;
            }
        }
    }
    CutChunks(view);
}

void StreamData::ReadDone(uint32_t count) {
    CutView view;
    {
        Lock lock(this);
        if (!TakeReadLocked(count, &view)) return;
    }
    CutChunks(view);
}

bool StreamData::TakeReadLocked(uint32_t count, CutView* view) {
    RequestStruct* r = mpCurrent;
    if (r == nullptr) return false;
    bool endReached;
    if (r->mKind == RequestStruct::kFile) {
        endReached = count < mReadLength;
        const uint32_t wanted = static_cast<uint32_t>(mPosition & 3);
        const uint32_t skipped = wanted < count ? wanted : count;
        mpDataTail += skipped;
        mPosition += count - skipped;
    } else {
        endReached = mPosition + count >= r->mOffsetOrLength;
        mPosition += count;
    }
    mpDataEnd += count;
    r->mbEndReached = endReached;
    // Only this thread moves the data tail and end while the request is
    // read, so the view stays true after the unlock; a cancel is seen at the
    // next locked step.
    *view = {r, mpDataTail, static_cast<uint32_t>(mpDataEnd - mpDataTail), endReached,
             r->mState == Stream::REQUESTSTATE_CANCELLED};
    return true;
}

void StreamData::CutChunks(CutView view) {
    RequestStruct* const r = view.r;
    const uint8_t* data = view.data;
    uint32_t available = view.available;
    const bool endReached = view.endReached;
    if (view.cancelled) {
        GoOn(r, -1);
        return;
    }
    // The parse function runs without the mutex; each chunk it cuts is added
    // under it. When the data is used up by a chunk and more is to come, the
    // next read is started in the same locked step: nothing is parsed between.
    for (;;) {
        if (available == 0) {
            GoOn(r, endReached ? 1 : 0);
            return;
        }
        Stream::ParseReturnValue answer = Stream::PARSE_NONE;
        uint32_t size = 0;
        uint32_t tapNumber = 1;
        for (FilterRecord* f = mFilters.GetHead(); f != nullptr; f = f->mpNext) {
            answer = r->mpParse(data, available, r->mId, r->mpParseContext, f->mpFilter, f->mpContext, &size);
            if (answer != Stream::PARSE_NONE) {
                tapNumber = f->mTap;
                break;
            }
        }
        bool last = answer == Stream::PARSE_LAST_CHUNK;
        if (answer == Stream::PARSE_NONE) {
            if (!endReached) {
                GoOn(r, 0);
                return;
            }
            size = available;
            tapNumber = 1;
            last = true;
        } else {
            QV_ASSERT_MSG(size != 0, "Error - returned chunk size is 0.  Must be at least 1 byte.");
            QV_ASSERT_MSG(size <= available,
                          "Error - returned chunk size is larger than the amount of parsable data.");
            if (size == 0) size = 1;
            if (size > available) size = available;
        }
        void* memory = Manager::Allocate(sizeof(ChunkRecord));
        Lock lock(this);
        if (r->mState == Stream::REQUESTSTATE_CANCELLED) {
            Manager::Free(memory);
            GoOnLocked(r, -1);
            return;
        }
        TapStruct* tap = FindTap(tapNumber);
        if (memory == nullptr || tap == nullptr) {
            Manager::Free(memory);
            r->mState = Stream::REQUESTSTATE_FAILED;
            for (TapStruct* t = mTaps.GetHead(); t != nullptr; t = t->mpNext) t->mLastFailedRequestId = r->mId;
            GoOnLocked(r, -1);
            return;
        }
        auto* c = new (memory) ChunkRecord;
        c->mTap = tapNumber;
        c->mInfo = {r->mId, size, mpDataTail};
        mChunks.AddTail(c);
        if (tap->mGettable == 0) tap->mpNextChunk = c;
        tap->mGettable += size;
        r->mGettable += size;
        mpDataTail += size;
        mBuffered += size;
        if (mBuffered >= mThreshold) mbUrgent = false;
        data = mpDataTail;
        available = static_cast<uint32_t>(mpDataEnd - mpDataTail);
        if (last || available == 0) {
            GoOnLocked(r, last || endReached ? 1 : 0);
            return;
        }
    }
}

void StreamData::GoOn(RequestStruct* r, int outcome) {
    Lock lock(this);
    GoOnLocked(r, outcome);
}

void StreamData::GoOnLocked(RequestStruct* r, int outcome) {
    if (outcome == 0 && r->mState == Stream::REQUESTSTATE_ACTIVE) {
        Restart(mPriorityHigh - 1);
        return;
    }
    if (r->mState == Stream::REQUESTSTATE_ACTIVE) r->mState = Stream::REQUESTSTATE_DONE;
    StartNext(mPriorityHigh);
}

}  // namespace qv::core::filesys

// The public face of the stream: creation, taps, filters, priorities,
// queueing, cancelling and the chunk hand-out. The reader is in
// stream_reader.cpp.
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/core/debug/assert.h"
#include "engine/filesys/device.h"
#include "engine/filesys/manager.h"
#include "engine/filesys/stream_data.h"
#include "engine/thread/thread.h"

namespace qv::core::filesys {
namespace {

struct Lock {
    explicit Lock(StreamData* s) : mutex(s->mMutex) { mutex.Lock(); }
    ~Lock() { mutex.Unlock(); }
    Vy::Thread::Mutex& mutex;
};

// Turns a tap into its stream for the public calls. The conditions are tested again after the
// asserts, so that where asserts do nothing a bad handle gives null and the caller returns its
// neutral value.
StreamData* StreamOf(TapStruct* tap) {
    QV_ASSERT_MSG(tap != nullptr, "Invalid handle");
    if (tap == nullptr) return nullptr;
    StreamData* s = tap->mpStream;
    QV_ASSERT_MSG(s != nullptr && s->mId == Stream::STREAM_ID, "Invalid stream handle");
    return (s != nullptr && s->mId == Stream::STREAM_ID) ? s : nullptr;
}

// Builds a record in memory from the file-system allocator. It must be given back with
// DeleteRecord, not with delete.
template <typename T>
T* NewRecord() {
    void* memory = Manager::Allocate(sizeof(T));
    return memory != nullptr ? new (memory) T : nullptr;
}

template <typename T>
void DeleteRecord(T* record) {
    // Null is accepted, which lets Create clean up after a partly failed set of allocations.
    if (record == nullptr) return;
    record->~T();
    Manager::Free(record);
}

// The reader was stalled or idle and this user thread now drives it: the
// previous step's callback may still be returning on the worker, so wait for
// the operation to finish before starting it again (without the mutex, which
// that callback may want).
void Kick(StreamData* s, bool startNext, int priority) {
    if (s->mbOpUsed.load()) s->mOp.WaitForCompletion();
    // The worker is woken after the mutex is let go: its callback takes it.
    const Device::DeferredWakeScope wakeAfterUnlock;
    // Declared after the wake scope and therefore destroyed before it: the mutex is unlocked
    // first, then the deferred wake goes out.
    Lock lock(s);
    // Callers pass true when the reader was idle or its current request has been cancelled, and
    // false when a stalled reader is to go on with the request it has.
    if (startNext)
        s->StartNext(priority);
    else
        s->Restart(priority);
}

// Under the mutex: whether a stalled reader should go on now; if so it is
// marked reading and `priority` is what its restart uses.
bool TakeOverStalledReader(StreamData* s, int* priority) {
    // Setting STATE_READING before the mutex is released makes the caller the only driver: another
    // thread arriving before Kick finds the state changed and gets false. `priority` is written
    // only when the answer is true.
    if (s->mState != Stream::STATE_STALLED || !s->ShouldResumeStalled()) return false;
    s->mState = Stream::STATE_READING;
    *priority = s->mbUrgent ? s->mPriorityHigh : s->mPriorityLow;
    return true;
}

}  // namespace

TapStruct* Stream::Create(uint32_t requestCount, void* buffer, uint32_t bufferSize, uint32_t readBlockSize,
                          ParseFunction parse, void* parseContext) {
    QV_ASSERT_MSG(buffer != nullptr && (reinterpret_cast<uintptr_t>(buffer) & (BUFFERALIGN - 1)) == 0,
                  "Stream buffer must be aligned to Stream::BUFFERALIGN bytes");
    QV_ASSERT_MSG(bufferSize >= MIN_BUFFER_SIZE, "Stream buffer must be at least 6K in size");
    QV_ASSERT_MSG(requestCount >= 2 && requestCount <= 255, "Number of requests must be between 2 and 255");
    if (buffer == nullptr || (reinterpret_cast<uintptr_t>(buffer) & (BUFFERALIGN - 1)) != 0 ||
        bufferSize < MIN_BUFFER_SIZE || requestCount < 2 || requestCount > 255)
        return nullptr;
    uint32_t block = readBlockSize;
    // A sixth of the buffer, rounded up to whole 2048-byte chunks: 65536 / 6 = 10922 becomes
    // 12288, and the minimum buffer of 6144 gives 1024, which becomes 2048.
    if (block == 0) block = (bufferSize / 6 + kDefaultChunkSize - 1) / kDefaultChunkSize * kDefaultChunkSize;
    // Whole reads keep the data end on a 16-byte boundary.
    QV_ASSERT_MSG((block & (BUFFERALIGN - 1)) == 0, "Read block size must be a multiple of 16");
    block = (block + BUFFERALIGN - 1) & ~(BUFFERALIGN - 1);
    QV_ASSERT_MSG(bufferSize / 3 >= block, "Buffer is too small");
    // The ring must hold at least three read blocks. The smallest buffer just passes with its
    // default block: 6144 / 3 = 2048.
    if (bufferSize / 3 < block) return nullptr;

    StreamData* s = NewRecord<StreamData>();
    TapStruct* tap = NewRecord<TapStruct>();
    FilterRecord* filter = NewRecord<FilterRecord>();
    auto* requests = static_cast<RequestStruct*>(Manager::Allocate(sizeof(RequestStruct) * requestCount));
    // All four allocations are tried before the results are looked at. The requests are still raw
    // memory here, so they are freed without running destructors.
    if (s == nullptr || tap == nullptr || filter == nullptr || requests == nullptr) {
        DeleteRecord(s);
        DeleteRecord(tap);
        DeleteRecord(filter);
        Manager::Free(requests);
        return nullptr;
    }
    std::memset(buffer, 0x55, bufferSize);
    s->mpRequests = requests;
    s->mNumRequests = requestCount;
    // Pushing from the last element down leaves the free list in array order: with three requests,
    // 2, 1 and 0 are pushed and the list reads 0, 1, 2.
    for (uint32_t i = requestCount; i-- > 0;) {
        RequestStruct* r = new (&requests[i]) RequestStruct;
        r->mpNext = s->mpFree;
        s->mpFree = r;
    }
    s->mpActualStart = s->mpStart = static_cast<uint8_t*>(buffer);
    // The end is rounded down to the alignment, so a buffer of 6150 bytes is used as 6144. Head,
    // tail and data end all start at the same place, which is the empty ring.
    s->mpEnd = s->mpActualStart + (bufferSize & ~(BUFFERALIGN - 1));
    s->mpDataHead = s->mpDataTail = s->mpDataEnd = s->mpStart;
    s->mReadBlockSize = block;
    s->mpDefaultParse = parse != nullptr ? parse : &Stream::DefaultParse;
    s->mpDefaultParseContext = parseContext;
    // This record has no function yet; the first SetFilter call takes it over instead of
    // allocating one.
    s->mFilters.AddTail(filter);
    tap->mpStream = s;
    tap->mTapNumber = 1;
    s->mTaps.AddTail(tap);
    return tap;
}

// Takes down the whole stream, so every tap made by AddTap becomes invalid too, not just the one
// passed in. The order matters: cancel, let the reader come to rest, close the file, and only then
// free the records that the reader uses.
void Stream::Destroy(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    CancelAllRequests(tap);
    for (;;) {
        bool busy;
        {
            // Held only for the look at the state and released before the sleep, because the
            // reader's callback needs the mutex to finish.
            Lock lock(s);
            busy = s->mOpKind != StreamData::kOpNone || s->mState == STATE_READING;
        }
        if (!busy) break;
        Vy::Thread::Sleep(1);
    }
    // The state can already be at rest while the last callback is still returning on the worker.
    // The operation is a member of the stream, so it must be finished before the stream is freed.
    if (s->mbOpUsed.load()) s->mOp.WaitForCompletion();
    if (s->mpOpenHandle != nullptr) {
        s->mOp.Close(s->mpOpenHandle);
        // The close runs through the same asynchronous operation and has to be waited for as well.
        s->mOp.WaitForCompletion();
        s->mpOpenHandle = nullptr;
    }
    bool allReleased = true;
    while (ChunkRecord* c = s->mChunks.RemoveHead()) {
        // A chunk that a user took with GetChunk and has not given back makes this false. Its
        // record is deleted all the same, so ChunkInfo pointers do not outlive the stream.
        allReleased = allReleased && c->mStatus == ChunkRecord::RELEASED;
        DeleteRecord(c);
    }
    QV_ASSERT_MSG(allReleased, "Internal error");
    while (FilterRecord* f = s->mFilters.RemoveHead()) DeleteRecord(f);
    while (TapStruct* t = s->mTaps.RemoveHead()) {
        t->mpStream = nullptr;
        DeleteRecord(t);
    }
    // The requests were built one by one with placement new in a single block, so each is
    // destroyed by hand before the block is freed.
    for (uint32_t i = 0; i < s->mNumRequests; ++i) s->mpRequests[i].~RequestStruct();
    Manager::Free(s->mpRequests);
    s->mId = 0;
    DeleteRecord(s);
}

TapStruct* Stream::AddTap(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return nullptr;
    Lock lock(s);
    TapStruct* added = NewRecord<TapStruct>();
    if (added == nullptr) return nullptr;
    added->mpStream = s;
    // Numbers follow the order of creation: Create hands out 1, the first AddTap 2. SetFilter
    // addresses taps by this number.
    added->mTapNumber = s->mTaps.GetCount() + 1;
    s->mTaps.AddTail(added);
    return added;
}

// Only an idle stream takes a new filter, since the parse function is handed the filter while the
// mutex is not held. A further call for the same tap adds another filter and does not replace the
// earlier one.
void Stream::SetFilter(TapStruct* tap, uint32_t tapNumber, FilterFunction filter, void* filterContext) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    Lock lock(s);
    QV_ASSERT_MSG(s->mState == STATE_IDLE, "stream must be idle to set a filter");
    QV_ASSERT_MSG(s->FindTap(tapNumber) != nullptr, "invalid tap number");
    if (s->mState != STATE_IDLE || s->FindTap(tapNumber) == nullptr) return;
    FilterRecord* record = s->mFilters.GetHead();
    if (record == nullptr || record->mpFilter != nullptr) {
        record = NewRecord<FilterRecord>();
        if (record == nullptr) return;
    } else {
        // The unused record from Create is taken out and appended again below, so filters stand in
        // the order in which they were set.
        s->mFilters.Remove(record);
    }
    record->mpFilter = filter;
    record->mpContext = filterContext;
    record->mTap = tapNumber;
    s->mFilters.AddTail(record);
}

void Stream::SetFilter(TapStruct* tap, FilterFunction filter, void* filterContext) {
    if (StreamOf(tap) != nullptr) SetFilter(tap, tap->mTapNumber, filter, filterContext);
}

// A larger number is a higher priority.
void Stream::SetPriority(TapStruct* tap, int priorityLow, int priorityHigh) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    QV_ASSERT_MSG(priorityLow <= priorityHigh, "prioritylow is a higher priority than priorityhigh.");
    Lock lock(s);
    s->mPriorityLow = priorityLow;
    s->mPriorityHigh = priorityHigh;
}

// The stream is urgent while fewer than `bytes` are buffered: with a threshold of 4096, 2048
// buffered bytes make it urgent and 4096 do not.
void Stream::SetPriorityThreshold(TapStruct* tap, uint32_t bytes) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    int priority;
    {
        Lock lock(s);
        s->mThreshold = bytes;
        s->SetUrgent(s->mBuffered < bytes);
        // A stalled reader that waits for more room goes on for an urgent stream.
        if (!s->mbUrgent || !TakeOverStalledReader(s, &priority)) return;
    }
    // Called after the block above has released the mutex, because Kick may wait for a callback
    // that wants it.
    Kick(s, false, priority);
}

void Stream::EnableHighPriority(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    int priority;
    {
        Lock lock(s);
        s->SetUrgent(true);
        if (!TakeOverStalledReader(s, &priority)) return;
    }
    Kick(s, false, priority);
}

void Stream::DisableHighPriority(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    Lock lock(s);
    s->SetUrgent(false);
}

// Returns the request's id, or 0 when the arguments are refused or no request is free. The path is
// copied into the request, so the caller's string is not needed afterwards.
uint32_t Stream::QueueFile(TapStruct* tap, const char* path, uint64_t offset, ParseFunction parse,
                           void* parseContext) {
    StreamData* s = StreamOf(tap);
    QV_ASSERT_MSG(path != nullptr && std::strlen(path) < RequestStruct::kMaxPath, "Invalid file path");
    if (s == nullptr || path == nullptr || std::strlen(path) >= RequestStruct::kMaxPath) return 0;
    uint32_t id;
    int priority;
    {
        Lock lock(s);
        RequestStruct* r = s->TakeFreeRequest();
        if (r == nullptr) return 0;
        r->mKind = RequestStruct::kFile;
        std::strcpy(r->mPath, path);
        r->mOffsetOrLength = offset;
        r->mpParse = parse != nullptr ? parse : s->mpDefaultParse;
        // The context goes with the function: without a parse function of its own the request uses
        // both defaults from Create, and the parseContext passed here is ignored.
        r->mpParseContext = parse != nullptr ? parseContext : s->mpDefaultParseContext;
        id = r->mId;
        if (s->mState != STATE_IDLE) return id;
        // Claimed under the mutex, so that of two threads queueing on an idle stream just one
        // starts the reader; the other sees it reading and only leaves its request in the queue.
        s->mState = STATE_READING;
        priority = s->mbUrgent ? s->mPriorityHigh : s->mPriorityLow;
    }
    Kick(s, true, priority);
    return id;
}

uint32_t Stream::QueueMem(TapStruct* tap, const void* data, uint32_t length, ParseFunction parse,
                          void* parseContext) {
    StreamData* s = StreamOf(tap);
    QV_ASSERT_MSG(length != 0 && data != nullptr, "Must pass a valid stream length");
    if (s == nullptr || length == 0 || data == nullptr) return 0;
    uint32_t id;
    {
        Lock lock(s);
        RequestStruct* r = s->TakeFreeRequest();
        if (r == nullptr) return 0;
        r->mKind = RequestStruct::kMemory;
        r->mPath[0] = '\0';
        // Only the pointer is kept, so the caller's block must stay valid until the stream has
        // read it. The length shares the field that holds the start offset for a file.
        r->mpMemory = static_cast<const uint8_t*>(data);
        r->mOffsetOrLength = length;
        r->mpParse = parse != nullptr ? parse : s->mpDefaultParse;
        r->mpParseContext = parse != nullptr ? parseContext : s->mpDefaultParseContext;
        id = r->mId;
        if (s->mState != STATE_IDLE) return id;
        s->mState = STATE_READING;
    }
    Kick(s, true, 0);
    return id;
}

// A request that is still queued is freed at once. One that is active or done is only marked, and
// its chunks not yet taken are released; chunks a user already holds must still go back through
// ReleaseChunk.
void Stream::CancelRequest(TapStruct* tap, uint32_t requestId) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    int priority;
    {
        Lock lock(s);
        RequestStruct* r = s->FindRequest(requestId);
        if (r == nullptr) return;
        if (r->mState == REQUESTSTATE_QUEUED) {
            s->FreeRequest(r);
            return;
        }
        if (r->mState != REQUESTSTATE_ACTIVE && r->mState != REQUESTSTATE_DONE) return;
        r->mState = REQUESTSTATE_CANCELLED;
        s->ReleaseGettableChunks(r->mId);
        // Must follow the release, as a tap's mpNextChunk may point at a chunk that has just been
        // released.
        s->RepairTapNextChunks();
        // A stalled reader would wait for its cancelled request forever.
        if (s->mState != STATE_STALLED || r != s->mpCurrent) return;
        s->mState = STATE_READING;
        priority = s->mbUrgent ? s->mPriorityHigh : s->mPriorityLow;
    }
    Kick(s, true, priority);
}

void Stream::CancelAllRequests(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return;
    Lock lock(s);
    for (RequestStruct* r = s->mpFirst; r != nullptr;) {
        // Read before FreeRequest, because the free list is linked through the same mpNext.
        RequestStruct* next = r->mpNext;
        if (r->mState == REQUESTSTATE_QUEUED)
            s->FreeRequest(r);
        else if (r->mState == REQUESTSTATE_ACTIVE || r->mState == REQUESTSTATE_DONE)
            r->mState = REQUESTSTATE_CANCELLED;
        r = next;
    }
    s->ReleaseGettableChunks(0);
    s->RepairTapNextChunks();
    // A stalled reader has nothing left to go on with, so it is put to rest here without a Kick. A
    // reader in STATE_READING is left to notice the cancelled request itself, which is why Destroy
    // polls afterwards.
    if (s->mState == STATE_STALLED) {
        s->mState = STATE_IDLE;
        s->mpCurrent = nullptr;
        s->DropReleasedChunks();
    }
}

// Does not wait: null means that this tap has nothing to take right now. The bytes stay in the
// ring and count in mBuffered until ReleaseChunk.
Stream::ChunkInfo* Stream::GetChunk(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return nullptr;
    ChunkRecord* c;
    int priority;
    {
        Lock lock(s);
        s->CheckTaps();
        c = tap->mpNextChunk;
        if (tap->mGettable == 0 || c == nullptr) return nullptr;
        c->mStatus = ChunkRecord::RECEIVED;
        tap->mGettable -= c->mInfo.size;
        if (RequestStruct* r = s->FindRequest(c->mInfo.reqId)) r->mGettable -= c->mInfo.size;
        tap->mpNextChunk = nullptr;
        // The counter tells whether a search is worthwhile. With two chunks of 2048 bytes the
        // first call leaves 2048 and looks for the next chunk; the second leaves 0, skips the walk
        // and may wake a stalled reader.
        if (tap->mGettable != 0) {
            for (ChunkRecord* n = c->mpNext; n != nullptr; n = n->mpNext) {
                if (n->mTap == tap->mTapNumber && n->mStatus == ChunkRecord::GETTABLE) {
                    tap->mpNextChunk = n;
                    break;
                }
            }
        }
        // A stalled reader waiting for more room goes on once this tap has
        // run dry: its user may now wait for the next chunk.
        if (tap->mGettable != 0 || !TakeOverStalledReader(s, &priority)) return &c->mInfo;
    }
    Kick(s, false, priority);
    // Still valid without the mutex: the chunk is marked RECEIVED and belongs to the caller until
    // it is released.
    return &c->mInfo;
}

void Stream::ReleaseChunk(TapStruct* tap, ChunkInfo* chunk) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr || chunk == nullptr) return;
    int priority;
    {
        Lock lock(s);
        const bool inBuffer = chunk->pData >= s->mpActualStart && chunk->pData < s->mpEnd;
        QV_ASSERT_MSG(inBuffer, "chunk does not belong to specified stream");
        if (!inBuffer) return;
        // Steps back from the embedded mInfo to its record, so the pointer must be the very one
        // GetChunk returned, not a copy of the structure.
        auto* c = reinterpret_cast<ChunkRecord*>(reinterpret_cast<uint8_t*>(chunk) - offsetof(ChunkRecord, mInfo));
        QV_ASSERT_MSG(c->mStatus == ChunkRecord::RECEIVED, "chunk has already been released");
        if (c->mStatus != ChunkRecord::RECEIVED) return;
        c->mStatus = ChunkRecord::RELEASED;
        s->mBuffered -= c->mInfo.size;
        // Releasing can only raise the urgency. With a threshold of 4096 and 6144 bytes buffered,
        // giving back one 2048-byte chunk changes nothing, and giving back the next one leaves
        // 2048 and makes the stream urgent.
        if (s->mBuffered < s->mThreshold) s->SetUrgent(true);
        if (s->mState != STATE_STALLED) return;
        // Dropped before the question below, so that the decision to resume sees the room just
        // gained.
        s->DropReleasedChunks();
        if (!TakeOverStalledReader(s, &priority)) return;
    }
    Kick(s, false, priority);
}

uint32_t Stream::GetGettableBytes(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return 0;
    Lock lock(s);
    return tap->mGettable;
}

int Stream::GetRequestStatus(TapStruct* tap, uint32_t requestId) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return 0;
    Lock lock(s);
    const RequestStruct* r = s->FindRequest(requestId);
    // An unknown id reads the same as a free request, so a caller cannot tell one that has been
    // freed from one that never existed.
    return r != nullptr ? r->mState : REQUESTSTATE_FREE;
}

uint32_t Stream::GetRequestGettable(TapStruct* tap, uint32_t requestId) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return 0;
    Lock lock(s);
    const RequestStruct* r = s->FindRequest(requestId);
    return r != nullptr ? r->mGettable : 0;
}

int Stream::GetState(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return STATE_IDLE;
    Lock lock(s);
    return s->mState;
}

// Looks at this tap alone: chunks waiting on other taps, or taken and not yet released, do not
// count.
bool Stream::IsIdle(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return true;
    Lock lock(s);
    return s->mState == STATE_IDLE && tap->mGettable == 0;
}

// Can be up to 15 bytes less than the size given to Create, because the end was rounded down.
uint32_t Stream::GetBufferSize(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    return s != nullptr ? static_cast<uint32_t>(s->mpEnd - s->mpActualStart) : 0;
}

// Includes chunks that users hold, since only a release lowers the count.
uint32_t Stream::GetBufferedBytes(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return 0;
    Lock lock(s);
    return s->mBuffered;
}

uint64_t Stream::GetCurrentSize(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return 0;
    Lock lock(s);
    return s->mCurrentSize;
}

uint32_t Stream::GetTapNumber(TapStruct* tap) { return StreamOf(tap) != nullptr ? tap->mTapNumber : 0; }

uint32_t Stream::GetNextChunkRequestId(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    if (s == nullptr) return 0;
    Lock lock(s);
    return tap->mpNextChunk != nullptr ? tap->mpNextChunk->mInfo.reqId : 0;
}

uint32_t Stream::GetReadBlockSize(TapStruct* tap) {
    StreamData* s = StreamOf(tap);
    return s != nullptr ? s->mReadBlockSize : 0;
}

Stream::ParseReturnValue Stream::DefaultParse(const uint8_t*, uint32_t available, uint32_t, void*, FilterFunction,
                                              void*, uint32_t* chunkSize) {
    // A remainder shorter than a chunk is left uncut: from 5000 bytes two calls take 4096, and the
    // third sees 904 and answers PARSE_NONE. The filter is not consulted.
    if (available < kDefaultChunkSize) return PARSE_NONE;
    *chunkSize = kDefaultChunkSize;
    return PARSE_CHUNK;
}

}  // namespace qv::core::filesys

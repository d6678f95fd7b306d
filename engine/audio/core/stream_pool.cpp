// Stream pool.
#include "engine/audio/core/stream_pool.h"

#include <new>

#include "engine/audio/core/audio_util.h"
#include "engine/core/ref/small_count.h"
#include "engine/filesys/stream.h"

namespace qv::audio::core {
namespace {

using qv::core::filesys::Stream;

// Every live pool of the process; changed only inside the System lock.
LinkList sPools;

}  // namespace

// The cast works because the link node is the first member of ListNode, so both have the same
// address. New pools go in at the front, so with a duplicate guid the newest one is found.
StreamPool* StreamPool::GetInstance(uint32_t guid) {
    for (LinkNode* n = sPools.First(); n != nullptr; n = n->next) {
        StreamPool* pool = reinterpret_cast<ListNode*>(n)->owner;
        if (pool->mGuid == guid) return pool;
    }
    return nullptr;
}

// The pool, its descriptors and all stream buffers live in one block, so a single Free returns
// everything. The upper limits come from the storage: mNumStreams is 8 bits wide, and maxRequests
// + 1, as passed to Stream::Create, stays at 255 or less.
StreamPool* StreamPool::CreateInstance(uint32_t guid, int numStreams, int bufferBytes, int maxRequests, System* system,
                                       ICoreAllocator* allocator, int readBlockSize) {
    QVA_REQUIRE_LOCK(system, "qv::audio::core::StreamPool::CreateInstance");
    QVA_CHECK(system, guid != 0, "guid", "qv::audio::core::StreamPool::CreateInstance() - the guid may not be 0.");
    QVA_CHECK(system, numStreams > 0, "numStreams > 0", "qv::audio::core::StreamPool::CreateInstance() - At least one stream must be specified.");
    QVA_CHECK(system, bufferBytes >= 6 * 1024, "bufferBytes >= (6 * 1024)", "qv::audio::core::StreamPool::CreateInstance() - bufferBytes must be at least 6K.");
    QVA_CHECK(system, !(bufferBytes & (Stream::BUFFERALIGN - 1)), "!(bufferBytes & (qv::core::filesys::Stream::BUFFERALIGN - 1))",
              "qv::audio::core::StreamPool::CreateInstance() - bufferBytes must be a multiple of qv::core::filesys::Stream::BUFFERALIGN.");
    QVA_CHECK(system, maxRequests > 0, "maxRequests > 0", "qv::audio::core::StreamPool::CreateInstance() - At least one request must be specified.");
    QVA_CHECK(system, readBlockSize >= 0, "readBlockSize >= 0", "qv::audio::core::StreamPool::CreateInstance() - readBlockSize may not be negative.");
    QVA_CHECK(system, GetInstance(guid) == nullptr, "!GetInstance(guid)", "qv::audio::core::StreamPool::CreateInstance - GUID already present.");
    // What cannot be built is refused (a duplicate guid still gets its pool).
    if (guid == 0 || numStreams <= 0 || numStreams > 255 || bufferBytes < 6 * 1024 ||
        (bufferBytes & (Stream::BUFFERALIGN - 1)) || maxRequests <= 0 || maxRequests > 254)
        return nullptr;

    // These additions must match the CarveAligned calls below in order, size and alignment, or the
    // last buffer would run past the block.
    uintptr_t size = sizeof(StreamPool);
    AddAlignedSize(size, sizeof(StreamDesc) * size_t(numStreams), 8);
    AddAlignedSize(size, size_t(bufferBytes) * size_t(numStreams), 16);
    void* memory = system->Alloc(int(size), "qv::audio::core::StreamPool", 16, allocator);
    if (memory == nullptr) return nullptr;
    auto* pool = new (memory) StreamPool();
    pool->mpSystem = system;
    pool->mpAllocator = allocator;
    pool->mGuid = guid;
    pool->mNumStreams = uint8_t(numStreams);
    uintptr_t cursor = reinterpret_cast<uintptr_t>(memory) + sizeof(StreamPool);
    CarveAligned(pool->mpStreams, cursor, sizeof(StreamDesc) * size_t(numStreams), 8);
    uint8_t* buffers;
    CarveAligned(buffers, cursor, size_t(bufferBytes) * size_t(numStreams), 16);
    for (int i = 0; i < numStreams; ++i) {
        StreamDesc* d = new (&pool->mpStreams[i]) StreamDesc{};
        // Buffer i starts i * bufferBytes into the buffer area; with 8192-byte buffers, stream 2
        // starts at 16384.
        d->stream = Stream::Create(uint32_t(maxRequests + 1), buffers + size_t(i) * size_t(bufferBytes),
                                   uint32_t(bufferBytes), 0);
        if (d->stream == nullptr) {
            // Only the streams before i exist at this point. The pool is not in sPools yet, so
            // there is nothing to unlink.
            for (int k = 0; k < i; ++k) Stream::Destroy(pool->mpStreams[k].stream);
            pool->~StreamPool();
            system->Free(memory, allocator);
            return nullptr;
        }
    }
    pool->mListNode.owner = pool;
    // The pool becomes visible to GetInstance only after every stream has been created.
    sPools.PushFront(&pool->mListNode.node);
    return pool;
}

// Both the free and the takeover path of AcquireStream end here. The descriptor must come in with
// a count of 0, so that the new owner holds exactly one reference.
void StreamPool::Acquire(StreamDesc* d, float priority, StreamLostCallback lostCallback, void* userData) {
    QVA_CHECK(mpSystem, d->refCount == 0, "pStreamDesc->refCount == 0", "qv::audio::core::StreamPool::AcquireStream() - stream still referenced");
    d->inUse = 1;
    ++d->refCount;
    d->priority = priority;
    d->lostCallback = lostCallback;
    d->userData = userData;
    d->acquisitionTime = mpSystem->GetTime();
}

// Three attempts are made in order: share a stream that is in use with the same non-null userData,
// take an idle one, or take over a less important one. Sharing only raises the count; the first
// owner's priority, callback and acquisition time stay in force. Null means that nothing could be
// lent.
StreamDesc* StreamPool::AcquireStream(float priority, StreamLostCallback lostCallback, void* userData) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::StreamPool::AcquireStream");
    QVA_CHECK(mpSystem, lostCallback != nullptr, "pStreamLostCallback", "qv::audio::core::StreamPool::AcquireStream() - a lost callback must be given.");
    if (userData != nullptr)
        for (int i = 0; i < mNumStreams; ++i)
            if (mpStreams[i].inUse && mpStreams[i].userData == userData) {
                // The 16-bit count refuses a hold past its maximum.
                return qv::core::ref::TryHold(mpStreams[i].refCount) ? &mpStreams[i] : nullptr;
            }
    for (int i = 0; i < mNumStreams; ++i)
        if (!mpStreams[i].inUse) {
            Acquire(&mpStreams[i], priority, lostCallback, userData);
            return &mpStreams[i];
        }
    StreamDesc* victim = nullptr;
    for (int i = 0; i < mNumStreams; ++i) {
        StreamDesc* d = &mpStreams[i];
        // Only a strictly lower priority can lose its stream, so equal requests never displace
        // each other. Among the candidates the lowest priority loses, and on a tie the one
        // acquired earliest: with 20, 10 and 10 held and 30 asked, the older of the two tens goes.
        if (d->priority >= priority) continue;
        if (victim == nullptr || d->priority < victim->priority ||
            (d->priority == victim->priority && d->acquisitionTime < victim->acquisitionTime))
            victim = d;
    }
    // Streams at priority 100 or above are never taken, even by a higher request. Testing the
    // victim is enough, because it has the lowest priority of the candidates.
    if (victim == nullptr || victim->priority >= 100.0f) return nullptr;
    // The callback runs while the descriptor still holds the old owner's data, before Acquire
    // overwrites it.
    if (victim->lostCallback != nullptr) victim->lostCallback(victim->userData);
    Stream::CancelAllRequests(victim->stream);
    // All shares of the old owners end at once, whatever the count was. Those owners must not call
    // ReleaseStream for this loan afterwards, since it would drop the new owner's reference.
    victim->refCount = 0;
    victim->inUse = 0;
    Acquire(victim, priority, lostCallback, userData);
    return victim;
}

void StreamPool::ReleaseStream(StreamDesc* d) {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::StreamPool::ReleaseStream");
    QVA_CHECK(mpSystem, d->refCount > 0, "pStreamDesc->refCount > 0", "qv::audio::core::StreamPool::ReleaseStream() - stream not acquired");
    // Only the last holder frees the slot. The stream object itself stays alive for the next loan
    // and is destroyed with the pool.
    if (qv::core::ref::Drop(d->refCount) == qv::core::ref::DropResult::kLast) {
        Stream::CancelAllRequests(d->stream);
        d->inUse = 0;
    }
}

// This only queues the work; the pool stays in the list and usable until the command runs.
void StreamPool::Release() {
    QVA_REQUIRE_LOCK(mpSystem, "qv::audio::core::StreamPool::Release");
    mpSystem->QueueCommand(&ReleaseCommand, this);
}

uint32_t StreamPool::ReleaseCommand(CommandRecord* record) {
    // QueueCommand was given the pool pointer as its argument, and it is read from directly behind
    // the record header. The return value is the size of both together.
    StreamPool* pool = *reinterpret_cast<StreamPool**>(record + 1);
    // Unlinking comes first, so a lost callback that looks up this guid no longer finds the pool.
    sPools.Remove(&pool->mListNode.node);
    for (int i = 0; i < pool->mNumStreams; ++i) {
        StreamDesc* d = &pool->mpStreams[i];
        if (d->inUse && d->lostCallback != nullptr) d->lostCallback(d->userData);
    }
    pool->mpSystem->AddTimer(&pool->mTimer, &ReleaseTimer, pool, "StreamPool Release", TIMERSTAGE_AFTERCOMMANDS, 1);
    // The matching -1 is in ReleaseTimer. System::Release keeps processing frames while releases
    // are pending, so the System outlives the pool.
    pool->mpSystem->AddPendingRelease(1);
    return sizeof(CommandRecord) + sizeof(StreamPool*);
}

// Each run starts again from the first stream and gives up at the first busy one. Nothing is
// destroyed until a single pass has found all streams idle, because a read in flight may still
// write into a buffer in the pool's block.
void StreamPool::ReleaseTimer(void* userData, float) {
    auto* pool = static_cast<StreamPool*>(userData);
    for (int i = 0; i < pool->mNumStreams; ++i) {
        Stream::CancelAllRequests(pool->mpStreams[i].stream);
        if (!Stream::IsIdle(pool->mpStreams[i].stream)) return;  // a read is in flight: next frame
    }
    for (int i = 0; i < pool->mNumStreams; ++i) Stream::Destroy(pool->mpStreams[i].stream);
    // These are copied out because the pool's members are gone once its destructor has run. The
    // timer is removed before that, since its handle is part of the pool.
    System* system = pool->mpSystem;
    ICoreAllocator* allocator = pool->mpAllocator;
    system->RemoveTimer(&pool->mTimer);
    system->AddPendingRelease(-1);
    pool->~StreamPool();
    system->Free(pool, allocator);
}

}  // namespace qv::audio::core

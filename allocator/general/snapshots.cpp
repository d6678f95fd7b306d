// Snapshots and reports of GeneralAllocator. A copied snapshot is a list of
// BlockInfo entries taken under the heap lock; a live one is a cursor that
// ReportNext moves through the heap without the lock, so its user keeps other
// threads out for the whole report. Snapshot memory is caller storage or an
// internal chunk, which reports leave out unless asked for internal blocks.
#include <cstring>

#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
// Entries of room kept beyond the counted blocks: the snapshot's own chunk
// may split a free chunk in two between counting and filling.
constexpr size_t kSpareBlockInfos = 4;

// The list of mapped regions links trailers, not chunks. A trailer's mnPriorSize leads back to its
// chunk, and the chunk's own mnPriorSize leads back to the start of the region.
Chunk* MMapChunkOfTrailer(Chunk* trailer) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<char*>(trailer) - trailer->mnPriorSize);
}
void* MMapRegionOf(Chunk* chunk) { return reinterpret_cast<char*>(chunk) - chunk->mnPriorSize; }
}  // namespace

// The internal test comes first, so an internal chunk stays hidden even when allocated and free
// are both asked for. With neither of those two flags nothing matches. The walk in TakeSnapshot
// makes the same choice in its own code, and the two must stay in step.
bool GeneralAllocator::ChunkMatchesReportFlags(const Chunk* chunk, uint32_t flags) {
    if ((chunk->mnSize & kChunkFlagInternal) && !(flags & kReportFlagInternal)) return false;
    if ((flags & kReportFlagAllocated) && (flags & kReportFlagFree)) return true;
    const bool allocated = ChunkIsAllocated(chunk);
    if (flags & kReportFlagAllocated) return allocated;
    if (flags & kReportFlagFree) return !allocated;
    return false;
}

// Used for copied entries and for the one entry that a live report fills again and again, which is
// why the old contents are cleared first. core is the first chunk of the core block, or the start
// of the region for a mapped chunk.
void GeneralAllocator::FillChunkInfo(const Chunk* chunk, BlockInfo* info, void* core) {
    *info = BlockInfo{};
    info->mpCore = core;
    info->mpChunk = const_cast<Chunk*>(chunk);
    const size_t size = GetChunkSize(chunk);
    info->mnBlockSize = size;
    if (GetChunkIsMMapped(chunk) || ChunkIsAllocated(chunk)) {
        info->mBlockType = (chunk->mnSize & kChunkFlagInternal) ? kBlockTypeInternal : kBlockTypeAllocated;
        info->mpData = GetDataPtrFromChunkPtr(chunk);
        info->mnDataSize = GetUsableSize(info->mpData);
        if (GetChunkIsMMapped(chunk)) {
            // A mapped block is reported with its whole region: an offset of 48 and a chunk of
            // 8000 give 8048 plus kMMapTrailerSize.
            info->mnBlockSize = chunk->mnPriorSize + size + kMMapTrailerSize;
            info->mbMemoryMapped = 1;
        }
    } else {
        info->mBlockType = kBlockTypeFree;
        // A free chunk keeps its list links in the Chunk structure, so its data is counted from
        // behind that, while an allocated chunk's data starts earlier.
        info->mpData = reinterpret_cast<char*>(const_cast<Chunk*>(chunk)) + sizeof(Chunk);
        info->mnDataSize = size - sizeof(Chunk);
    }
}

GeneralAllocator::Snapshot* GeneralAllocator::TakeSnapshot(uint32_t reportFlags, bool copy, void* storage,
                                                           size_t storageSize) {
    ScopedMutexLock lock(mpMutex);
    Snapshot* snapshot = nullptr;
    bool userStorage = false;
    // Sets snapshot to memory of at least size bytes. Caller storage that is too small is reported
    // and then passed over for an internal chunk; false means that this allocation failed as well.
    auto obtain = [&](size_t size, const char* expression) -> bool {
        if (storage && storageSize >= size) {
            snapshot = static_cast<Snapshot*>(storage);
            userStorage = true;
        } else {
            if (storage) AssertionFailure(expression, kGAErrorSnapshotMemoryExhaustion, storage);
            snapshot = static_cast<Snapshot*>(MallocInternal(size, kAllocationFlagInternal));
            if (!snapshot) return false;
            // The mark in the header is what lets reports tell the snapshot's own chunk from the
            // program's blocks.
            GetChunkPtrFromDataPtr(snapshot)->mnSize |= kChunkFlagInternal;
        }
        // Zero is the starting state: no current chunk, index 0, not live, not owned by a report.
        // The fields below must be set after this, or it would wipe them.
        memset(static_cast<void*>(snapshot), 0, size);
        snapshot->mnMagicNumber = Snapshot::kSnapshotMagicNumber;
        snapshot->mnSnapshotSize = size;
        snapshot->mnReportFlags = reportFlags;
        snapshot->mbUserStorage = userStorage;
        return true;
    };

    if (!copy) {
        if (!obtain(sizeof(Snapshot), "nStorageSize >= sizeof(Snapshot)")) return nullptr;
        // A live snapshot stores no blocks, just the place where ReportNext starts: the oldest
        // core block and the first mapped trailer.
        snapshot->mbLive = true;
        snapshot->mpCurrentCoreBlock = OldestCoreBlock();
        snapshot->mpCurrentMMapChunk = mHeadMMapChunk.mpNextChunk;
        return snapshot;
    }

    // Parked chunks are given back before counting, so that both passes see them as ordinary free
    // memory.
    if (ParkedChunksExist()) ClearFastBins();
    // The same walk counts (entries null) and then fills.
    auto walk = [&](BlockInfo* entries, size_t capacity) -> size_t {
        size_t n = 0;
        auto emit = [&]() -> BlockInfo* {
            BlockInfo* slot = entries && n < capacity ? &entries[n] : nullptr;
            // n goes on counting past the capacity, so the caller can tell from the result that
            // entries were lost.
            ++n;
            return slot;
        };
        for (CoreBlock* block = OldestCoreBlock(); block != &mHeadCoreBlock; block = block->mpPrevCoreBlock) {
            if (reportFlags & kReportFlagCore) {
                if (BlockInfo* info = emit()) {
                    *info = BlockInfo{};
                    info->mpCore = info->mpChunk = block->mpFirstChunk;
                    info->mnBlockSize = block->mnSize;
                    info->mBlockType = kBlockTypeCore;
                }
            }
            // The core entry above is made even for a block of size 0, but there are no chunks to
            // walk in it.
            if (!(reportFlags & (kReportFlagAllocated | kReportFlagFree)) || block->mnSize == 0) continue;
            const Chunk* fence = GetFenceChunk(block);
            for (Chunk* chunk = block->mpFirstChunk; chunk < fence;) {
                const size_t size = GetChunkSize(chunk);
                // A size of 0 would keep the loop on the same chunk for good.
                if (size < kMinChunkSize) break;
                const bool allocated = ChunkIsAllocated(chunk);
                const bool wanted = allocated ? (reportFlags & kReportFlagAllocated) : (reportFlags & kReportFlagFree);
                if (wanted && (!(chunk->mnSize & kChunkFlagInternal) || (reportFlags & kReportFlagInternal))) {
                    if (BlockInfo* info = emit()) FillChunkInfo(chunk, info, block->mpFirstChunk);
                }
                // The links are looked at in free chunks alone, because in an allocated one that
                // memory belongs to the user.
                if (!allocated && chunk->mpNextChunk == chunk) break;  // the top ends its block
                chunk = GetChunkAtOffset(chunk, size);
            }
        }
        if (reportFlags & kReportFlagAllocated) {
            for (Chunk* t = mHeadMMapChunk.mpNextChunk; t != &mHeadMMapChunk; t = t->mpNextChunk) {
                Chunk* chunk = MMapChunkOfTrailer(t);
                if ((chunk->mnSize & kChunkFlagInternal) && !(reportFlags & kReportFlagInternal)) continue;
                if (BlockInfo* info = emit()) FillChunkInfo(chunk, info, MMapRegionOf(chunk));
            }
        }
        return n;
    };

    const size_t counted = walk(nullptr, 0);
    // With 10 blocks counted there is room for 14. If taking the snapshot's chunk splits a free
    // one, the second pass can find 11 and still fit; 15 would be reported and cut to 14.
    const size_t capacity = counted + kSpareBlockInfos;
    if (!obtain(sizeof(Snapshot) + sizeof(BlockInfo) * capacity, "nStorageSize >= nSizeOfSnapshot")) return nullptr;
    snapshot->mnBlockInfoCount = capacity;
    if (counted == 0) return snapshot;  // zeroed entries, which no flags select
    const size_t found = walk(snapshot->mBlockInfo, capacity);
    if (found > capacity) AssertionFailure("nBlockIndex <= pSnapshot->mnBlockInfoCount", kGAErrorInternal, snapshot);
    snapshot->mnBlockInfoCount = found < capacity ? found : capacity;
    return snapshot;
}

// Null, a foreign or already released snapshot and one in caller storage are left alone, so
// ReportEnd can call this without asking which kind it has.
void GeneralAllocator::FreeSnapshot(Snapshot* snapshot) {
    if (!snapshot || snapshot->mnMagicNumber != Snapshot::kSnapshotMagicNumber || snapshot->mbUserStorage) return;
    ScopedMutexLock lock(mpMutex);
    snapshot->mnMagicNumber = 0;  // a second release is ignored, not a double free
    FreeInternal(snapshot);
}

// A snapshot passed in is used as it stands, and the flags, copy and storage arguments then have
// no effect. One taken here is marked as owned, which makes ReportEnd release it.
GeneralAllocator::Snapshot* GeneralAllocator::ReportBegin(Snapshot* snapshot, uint32_t reportFlags, bool copy,
                                                          void* storage, size_t storageSize) {
    if (!snapshot) {
        snapshot = TakeSnapshot(reportFlags, copy, storage, storageSize);
        if (snapshot) snapshot->mbOwnedByReport = true;
        return snapshot;
    }
    return snapshot->mnMagicNumber == Snapshot::kSnapshotMagicNumber ? snapshot : nullptr;
}

// Returns the next matching block, or null at the end. From a live snapshot the result is entry 0
// of the snapshot itself and is overwritten by the next call, so the caller must copy what it
// wants to keep.
const GeneralAllocator::BlockInfo* GeneralAllocator::ReportNext(Snapshot* context, uint32_t reportFlags) {
    if (!context) return nullptr;
    if (context->mnMagicNumber != Snapshot::kSnapshotMagicNumber) {
        AssertionFailure("pSnapshot->mnMagicNumber == Snapshot::kSnapshotMagicNumber", kGAErrorInvalidReportContext,
                         context);
        return nullptr;
    }
    if (!context->mbLive) {
        while (context->mnBlockInfoIndex < context->mnBlockInfoCount) {
            const BlockInfo* info = &context->mBlockInfo[context->mnBlockInfoIndex++];
            // This relies on the block types being bits that agree with the report flags.
            if (info->mBlockType & reportFlags) return info;
        }
        return nullptr;
    }

    // A live report can narrow the flags its snapshot was taken with, not widen them.
    const uint32_t flags = reportFlags & context->mnReportFlags;
    while (context->mpCurrentCoreBlock != &mHeadCoreBlock) {
        CoreBlock* block = context->mpCurrentCoreBlock;
        if (block->mnSize != 0) {
            Chunk* fence = GetFenceChunk(block);
            Chunk* chunk = context->mpCurrentChunk;
            // A null current chunk means that this block has not been started. Otherwise it is the
            // chunk returned last, and the search goes on behind it.
            if (!chunk) {
                chunk = block->mpFirstChunk;
                if (GetChunkIsFenceChunk(chunk))
                    AssertionFailure("!GetChunkIsFenceChunk(pSnapshot->mpCurrentChunk)", kGAErrorCorruptedHeap, chunk);
            } else if (chunk < fence) {
                chunk = GetNextChunk(chunk);
                if (!FindCoreBlockForAddress(chunk))
                    AssertionFailure("FindCoreBlockForAddress(pSnapshot->mpCurrentChunk)", kGAErrorChunkOutsideHeap,
                                     chunk);
            }
            while (chunk < fence && GetChunkSize(chunk) >= kMinChunkSize && !ChunkMatchesReportFlags(chunk, flags))
                chunk = GetNextChunk(chunk);
            if (chunk < fence && GetChunkSize(chunk) >= kMinChunkSize) {
                context->mpCurrentChunk = chunk;
                FillChunkInfo(chunk, &context->mBlockInfo[0], block->mpFirstChunk);
                return &context->mBlockInfo[0];
            }
        }
        context->mpCurrentCoreBlock = block->mpPrevCoreBlock;
        // Without this reset the next block would be entered with a chunk of the previous one.
        context->mpCurrentChunk = nullptr;
    }
    if (flags & kReportFlagAllocated) {
        while (context->mpCurrentMMapChunk != &mHeadMMapChunk) {
            Chunk* trailer = context->mpCurrentMMapChunk;
            // The cursor moves on before the chunk is tested or returned, so a skipped chunk does
            // not come up again and a later call need not read this trailer.
            context->mpCurrentMMapChunk = trailer->mpNextChunk;
            Chunk* chunk = MMapChunkOfTrailer(trailer);
            if (!GetChunkIsMMapped(chunk)) AssertionFailure("GetChunkIsMMapped(pChunk)", kGAErrorCorruptedChunk, chunk);
            if ((chunk->mnSize & kChunkFlagInternal) && !(flags & kReportFlagInternal)) continue;
            FillChunkInfo(chunk, &context->mBlockInfo[0], MMapRegionOf(chunk));
            return &context->mBlockInfo[0];
        }
    }
    return nullptr;
}

void GeneralAllocator::ReportEnd(Snapshot* context) {
    if (!context || context->mnMagicNumber != Snapshot::kSnapshotMagicNumber) return;
    if (context->mbOwnedByReport) {
        FreeSnapshot(context);
    } else {
        // The index steers copies alone; a live snapshot's cursor stays where it is.
        context->mnBlockInfoIndex = 0;  // a copy can be read again
    }
}

// Returns false when the function stopped the report by answering false, but also when there is no
// function or no snapshot. ReportEnd is reached after an early stop too, so the snapshot taken
// here is released either way.
bool GeneralAllocator::ReportHeap(ReportFunction function, void* context, uint32_t reportFlags, bool copy,
                                  void* storage, size_t storageSize) {
    if (!function) return false;
    Snapshot* snapshot = ReportBegin(nullptr, reportFlags, copy, storage, storageSize);
    if (!snapshot) return false;
    bool answer = true;
    while (const BlockInfo* info = ReportNext(snapshot, reportFlags)) {
        answer = function(info, context);
        if (!answer) break;
    }
    ReportEnd(snapshot);
    return answer;
}

}  // namespace Vy::Allocator

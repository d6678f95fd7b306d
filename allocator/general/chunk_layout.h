// Chunk layout and every size constant of the general allocator, derived in
// this one place from the word size and the 16-byte alignment. Tests take
// their expectations from these constants.
//
// A chunk is a header of two words (size of the chunk before, own size with
// flag bits) followed by the caller's data; a free chunk also keeps two list
// links where the data would be. The size word of the following chunk tells
// whether this chunk is in use (its kChunkFlagPrevInUse bit), and the prior
// size word of the following chunk always holds this chunk's size (a footer),
// for free and in-use chunks alike, so the data area ends before that word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

struct Chunk {
    size_t mnPriorSize;  // size of the chunk before (0 for a core's first chunk); for a
                         // map-region chunk, its distance from the region start
    size_t mnSize;       // size | flag bits
    Chunk* mpPrevChunk;  // list links, only while free or parked in a fast bin
    Chunk* mpNextChunk;
};

// Sizes that follow the word size.
inline constexpr size_t kWordSize = sizeof(size_t);
inline constexpr size_t kChunkHeaderSize = offsetof(Chunk, mpPrevChunk);  // data pointer offset
inline constexpr size_t kMinAlignment = 2 * kWordSize;                    // every chunk and data pointer
inline constexpr size_t kAlignMask = kMinAlignment - 1;
inline constexpr size_t kMinChunkSize = sizeof(Chunk);  // also the smallest leftover that is split off
inline constexpr size_t kFenceChunkSize = kChunkHeaderSize;
inline constexpr size_t kMMapTrailerSize = kMinChunkSize;  // chunk-shaped record after a map-region chunk
inline constexpr size_t kMinAllocSize = kMinChunkSize;     // slack added to an aligned request
// Bytes every Malloc adds to the caller's size before sizing the chunk.
inline constexpr size_t kMallocPadding = sizeof(uint32_t);

static_assert(kChunkHeaderSize == 2 * kWordSize);
static_assert(kChunkHeaderSize % kMinAlignment == 0, "data pointers keep the chunk alignment");
static_assert(kMinChunkSize % kMinAlignment == 0);

// Flag bits of Chunk::mnSize.
inline constexpr size_t kChunkFlagPrevInUse = 0x1;
inline constexpr size_t kChunkFlagMMapped = 0x2;
inline constexpr size_t kChunkFlagInternal = 0x4;
inline constexpr size_t kChunkFlagFastBin = size_t(1) << (8 * sizeof(size_t) - 1);
inline constexpr size_t kChunkLowFlags = kChunkFlagPrevInUse | kChunkFlagMMapped | kChunkFlagInternal;
inline constexpr size_t kChunkSizeMask = ~kAlignMask & ~kChunkFlagFastBin;
static_assert(kChunkLowFlags <= kAlignMask, "flags fit below the alignment");

// A request, after kMallocPadding is added, must stay below this.
inline constexpr size_t kRequestLimit = (kChunkSizeMask - 2 * kMinChunkSize) & ~kAlignMask;

// Fast bins: one exact chunk size each, from kMinChunkSize up in kMinAlignment steps.
inline constexpr unsigned kFastBinCount = 10;
inline constexpr size_t kLargestFastBinChunkSize = kMinChunkSize + (kFastBinCount - 1) * kMinAlignment;
inline constexpr size_t kLargestFastBinRequestSize = kLargestFastBinChunkSize - kChunkHeaderSize;
// Fast bins serve requests up to 16 words by default (the word-size form of
// 64 bytes on a 4-byte-word machine), so the same small objects stay in the
// first eight fast bins whatever the word size; the last two bins are used
// only when the limit is raised.
inline constexpr size_t kDefaultMaxFastBinRequestSize = 16 * sizeof(void*);

// Bins: 0 unused, 1 unsorted, 2-63 small (one exact size each), 64-126 large.
inline constexpr unsigned kBinCount = 128;
inline constexpr unsigned kUnsortedBin = 1;
inline constexpr unsigned kSmallBinCount = 64;
inline constexpr size_t kSmallBinLimit = kSmallBinCount * kMinAlignment;  // chunk sizes below are small
inline constexpr unsigned kBinBitmapWords = kBinCount / 32;

// Allocation flags of every request.
inline constexpr uint32_t kAllocationFlagHigh = 0x00000001;
inline constexpr uint32_t kAllocationFlagEndFit = 0x00000002;
inline constexpr uint32_t kAllocationFlagExactFit = 0x00000004;
inline constexpr uint32_t kAllocationFlagMMap = 0x00000008;
inline constexpr uint32_t kAllocationFlagRetried = 0x40000000;
inline constexpr uint32_t kAllocationFlagInternal = 0x80000000;

// Core blocks and map regions.
inline constexpr size_t kCoreGranularity = 65536;  // reservations and growth steps are multiples
inline constexpr size_t kDefaultNewCoreSize = 16 * 1024 * 1024;
inline constexpr size_t kDefaultCoreIncrementSize = 4 * 1024 * 1024;
inline constexpr size_t kDefaultTrimThreshold = 256 * 1024;
inline constexpr size_t kDefaultTopPad = 64 * 1024;
inline constexpr size_t kDefaultMMapThreshold = 128 * 1024;
inline constexpr uint32_t kDefaultMMapMaxAllowed = 65536;
inline constexpr size_t kTrimMinimumFreeSize = 65536;  // a merged chunk this large may trigger a trim
inline constexpr size_t kFindTopChunkPreferredSize = 8192;
inline constexpr size_t kMaxAlignment = 1024 * 1024;
inline constexpr uint32_t kDefaultMaxMallocFailureCount = 256;

// Most a handed-out chunk may exceed the padded request: alignment round-up
// plus an unsplit leftover smaller than kMinChunkSize.
inline constexpr size_t kMaxChunkOverRequest = kChunkHeaderSize + kMinChunkSize;

inline constexpr size_t AlignUp(size_t n, size_t alignment) { return (n + alignment - 1) & ~(alignment - 1); }
inline constexpr size_t AlignDown(size_t n, size_t alignment) { return n & ~(alignment - 1); }
inline bool IsAligned(const void* p, size_t alignment) {
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}
inline constexpr bool IsPowerOf2(size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// Chunk size for a byte count that already includes kMallocPadding (or that
// is sized without it, as reallocation and aggregates do).
inline constexpr size_t ChunkSizeForRequest(size_t n) {
    const size_t size = (n + kChunkHeaderSize + kAlignMask) & ~kAlignMask;
    return size < kMinChunkSize ? kMinChunkSize : size;
}
// The caller size whose Malloc chunk is exactly `chunkSize` (a multiple of kMinAlignment).
inline constexpr size_t RequestSizeForChunk(size_t chunkSize) {
    return chunkSize - kChunkHeaderSize - kMallocPadding;
}
static_assert(ChunkSizeForRequest(RequestSizeForChunk(kMinChunkSize * 4) + kMallocPadding) == kMinChunkSize * 4);

inline constexpr unsigned FastBinIndex(size_t chunkSize) { return unsigned(chunkSize / kMinAlignment) - 2; }
static_assert(FastBinIndex(ChunkSizeForRequest(kDefaultMaxFastBinRequestSize)) == kFastBinCount - 3);
static_assert(FastBinIndex(ChunkSizeForRequest(kLargestFastBinRequestSize)) == kFastBinCount - 1);
inline constexpr bool SizeIsWithinSmallBinRange(size_t chunkSize) { return chunkSize < kSmallBinLimit; }
inline constexpr unsigned SmallBinIndex(size_t chunkSize) { return unsigned(chunkSize / kMinAlignment); }
// Large bins get coarser as sizes grow: 16 of 64 bytes' spacing past the small
// range, then 512, 4 KiB, 32 KiB and 256 KiB steps, and one bin for the rest.
inline constexpr unsigned LargeBinIndex(size_t s) {
    if ((s >> 6) <= 48) return 48 + unsigned(s >> 6);
    if ((s >> 9) <= 20) return 91 + unsigned(s >> 9);
    if ((s >> 12) <= 10) return 110 + unsigned(s >> 12);
    if ((s >> 15) <= 4) return 119 + unsigned(s >> 15);
    if ((s >> 18) <= 2) return 124 + unsigned(s >> 18);
    return 126;
}
inline constexpr unsigned BinIndex(size_t chunkSize) {
    return SizeIsWithinSmallBinRange(chunkSize) ? SmallBinIndex(chunkSize) : LargeBinIndex(chunkSize);
}
static_assert(SmallBinIndex(kSmallBinLimit - kMinAlignment) == kSmallBinCount - 1);
// Reuse cache: a few recently freed chunks of each exact size below the
// small-bin limit, parked like fast-bin chunks, so that a request of a size
// just freed is one list pop even after a large request has merged the fast bins.
inline constexpr unsigned kReuseClassCount = unsigned(kSmallBinLimit / kMinAlignment) - 2;
inline constexpr uint32_t kReuseClassDepth = 14;  // chunks kept per size at most
static_assert(kReuseClassDepth < 256, "lengths are kept in bytes");
inline constexpr unsigned ReuseClassIndex(size_t chunkSize) { return unsigned(chunkSize / kMinAlignment) - 2; }
static_assert(ReuseClassIndex(kMinChunkSize) == 0 && ReuseClassIndex(kSmallBinLimit - kMinAlignment) == kReuseClassCount - 1);
static_assert(kReuseClassCount <= 64, "one bit per class in a 64-bit mask");

static_assert(LargeBinIndex(kSmallBinLimit) == kSmallBinCount, "large bins follow the small ones");

// Chunk accessors.
inline size_t GetChunkSize(const Chunk* c) { return c->mnSize & kChunkSizeMask; }
inline Chunk* GetChunkAtOffset(const Chunk* c, size_t offset) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(c) + offset);
}
inline Chunk* GetNextChunk(const Chunk* c) { return GetChunkAtOffset(c, GetChunkSize(c)); }
inline bool GetPrevChunkIsInUse(const Chunk* c) { return (c->mnSize & kChunkFlagPrevInUse) != 0; }
inline bool GetChunkIsMMapped(const Chunk* c) { return (c->mnSize & kChunkFlagMMapped) != 0; }
inline bool GetChunkIsFastBin(const Chunk* c) { return (c->mnSize & kChunkFlagFastBin) != 0; }
inline bool GetChunkIsInUse(const Chunk* c) { return GetPrevChunkIsInUse(GetNextChunk(c)); }
inline void SetChunkSizeKeepFlags(Chunk* c, size_t size) {
    c->mnSize = (c->mnSize & (kChunkLowFlags | kChunkFlagFastBin)) | size;
}
inline void SetChunkInUse(Chunk* c) { GetNextChunk(c)->mnSize |= kChunkFlagPrevInUse; }
inline void ClearChunkInUse(Chunk* c) { GetNextChunk(c)->mnSize &= ~kChunkFlagPrevInUse; }
// Writes `size` into the prior-size word of the chunk that follows.
inline void SetChunkFooter(Chunk* c, size_t size) { GetChunkAtOffset(c, size)->mnPriorSize = size; }
inline void* GetDataPtrFromChunkPtr(const Chunk* c) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(c) + kChunkHeaderSize);
}
inline Chunk* GetChunkPtrFromDataPtr(const void* p) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(p) - kChunkHeaderSize);
}

}  // namespace Vy::Allocator

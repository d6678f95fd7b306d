// Text descriptions of chunks: DescribeChunk writes one line of fields
// separated by the trace field delimiter, each only when it fits whole with
// room to spare, so a short buffer holds the leading fields and stays
// terminated. TraceAllocatedMemory hands one such line per block to a trace
// function.
#include <cstdio>
#include <cstring>

#include "allocator/general/general_allocator.h"

namespace Vy::Allocator {

namespace {
// Formats chunks as delimited text, building each field in a local array and copying it to the
// output only if it fits. DescribeData does this for one data pointer, and TraceAllocatedMemory
// for each block of a report snapshot, both under the heap mutex. DescribeChunk takes no lock
// itself.
constexpr size_t kDumpTextSize = 256;
constexpr size_t kTraceLineSize = 4000;
// A field is written only when the buffer keeps this much room beyond it.
constexpr size_t kFieldSlack = 2;
// The blank field that marks a free chunk is written only when more than this many bytes remain.
constexpr size_t kFreeMarkRoom = 10;
}  // namespace

void GeneralAllocator::DataDump(const void* data, size_t length, char* narrow, char16_t* wide, size_t bufferSize) {
    MakeHexDump(data, length, narrow, wide, bufferSize);
}

size_t GeneralAllocator::DescribeChunk(const Chunk* chunk, char* buffer, size_t bufferSize, bool appendLineEnd) {
    if (!buffer || bufferSize == 0) return 0;
    buffer[0] = 0;
    size_t length = 0;
    char field[kDumpTextSize + 64];
    // The snprintf call in the argument fills `field` before this body runs. With 40 bytes left, a
    // 37-character field is copied and a 38-character one is dropped. At least 3 bytes therefore
    // remain after any copy, enough for the record delimiter and the terminator.
    auto append = [&](int count, size_t minimumRoom) {
        if (count < 1) {
            AssertionFailure("nCount > 0", kGAErrorInternal, chunk);
            return;
        }
        // snprintf returns the length the full text would have had, so a cut-off field is limited
        // to what the array really holds.
        const size_t n = size_t(count) < sizeof field ? size_t(count) : sizeof field - 1;
        const size_t room = bufferSize - length;
        if (room <= n + kFieldSlack || room <= minimumRoom) return;
        memcpy(buffer + length, field, n);
        length += n;
        buffer[length] = 0;
    };
    const char delimiter = mcTraceFieldDelimiter;
    const void* data = GetDataPtrFromChunkPtr(chunk);
    // Counts the data area, not the chunk: a 48-byte chunk with a 16-byte header prints 32 and, in
    // hex, 20.
    const size_t size = GetChunkSize(chunk) - kChunkHeaderSize;
    const bool allocated = GetChunkIsMMapped(chunk) || ChunkIsAllocated(chunk);

    append(snprintf(field, sizeof field, "addr: 0x%08llx%c", static_cast<unsigned long long>(
                                                                 reinterpret_cast<uintptr_t>(data)),
                    delimiter),
           0);
    append(snprintf(field, sizeof field, "size: %10zu (%8zx)%c", size, size, delimiter), 0);
    if (bufferSize - length > kDumpTextSize + kFieldSlack) {
        char dump[kDumpTextSize];
        DataDump(data, size, dump, nullptr, sizeof dump);
        append(snprintf(field, sizeof field, "data: %s%c", dump, delimiter), 0);
    }
    const bool internal = (chunk->mnSize & kChunkFlagInternal) != 0;
    if (internal || GetChunkIsMMapped(chunk))
        append(snprintf(field, sizeof field, "attr: %s %s%c", internal ? "internal" : "",
                        GetChunkIsMMapped(chunk) ? "mapped" : "", delimiter),
               0);
    if (!allocated) append(snprintf(field, sizeof field, " %c", delimiter), kFreeMarkRoom);
    if (appendLineEnd) {
        if (bufferSize - length >= 2) {
            buffer[length++] = mcTraceRecordDelimiter;
            buffer[length] = 0;
        } else {
            AssertionFailure("nBufferLength > 0", kGAErrorInternal, chunk);
        }
    }
    return length;
}

// A null pointer returns 0 and leaves the buffer unwritten, without even a terminator.
size_t GeneralAllocator::DescribeData(const void* data, char* buffer, size_t bufferSize) {
    if (!data) return 0;
    ScopedMutexLock lock(mpMutex);
    return DescribeChunk(GetChunkPtrFromDataPtr(data), buffer, bufferSize, true);
}

// The callback runs with the heap mutex held.
void GeneralAllocator::TraceAllocatedMemory(TraceFunction function, void* context, void* storage, size_t storageSize,
                                            uint32_t reportFlags) {
    ScopedMutexLock lock(mpMutex);
    if (ParkedChunksExist()) ClearFastBins();
    if (!function) function = mpTraceFunction;
    // Falls back separately from the function, so a caller's function passed with a null context
    // receives the stored context.
    if (!context) context = mpTraceFunctionContext;
    if (!function) return;
    Snapshot* snapshot = ReportBegin(nullptr, reportFlags, false, storage, storageSize);
    if (!snapshot) return;
    char line[kTraceLineSize];
    while (const BlockInfo* info = ReportNext(snapshot, kReportFlagAll)) {
        if (info->mBlockType == kBlockTypeInternal && !mbTraceInternalMemory) continue;
        DescribeChunk(info->mpChunk, line, sizeof line, true);
        // The same line buffer is reused for the next block, so the callback must copy any text it
        // wants to keep.
        function(line, context);
    }
    ReportEnd(snapshot);
}

}  // namespace Vy::Allocator

// NonLocalAllocator: text descriptions of blocks. Describing is the one place
// that reads the managed memory itself (the hex dump of a block's first bytes).
#include <cstdio>
#include <cstring>

#include "allocator/debug/debug_records.h"
#include "allocator/nonlocal/nonlocal_allocator.h"
#include "allocator/platform/call_stack.h"

namespace Vy::Allocator {

namespace {
// Turns a node into one line of labelled fields for a trace callback or a caller's buffer.
// DescribeNode builds the line and AppendDebugFields continues it at the same running count. A
// field whose worst-case length does not fit is dropped whole, and the count stays below the
// buffer size so that the terminator has room. The mutex is taken again in nested calls, so it has
// to be recursive.
constexpr size_t kTraceBufferSize = 4000;
constexpr size_t kHexDumpSize = 256;
}  // namespace

void NonLocalAllocator::AppendDebugFields(const Node* node, char* buffer, size_t bufferSize, size_t* usedBytes) {
    using Debug = GeneralAllocatorDebug;
    char* begin;
    char* lengthWord;
    if (!DebugBlockBounds(node, &begin, &lengthWord, false)) return;
    size_t& used = *usedBytes;
    auto room = [&] { return bufferSize - used; };
    auto append = [&](size_t bound, const char* format, auto... args) {
        if (room() <= bound) return;
        const int written = snprintf(buffer + used, room(), format, args...);
        if (written > 0) used += size_t(written) < room() ? size_t(written) : room() - 1;
    };
    size_t n = 0;
    if (const char* field = DebugRecords::Find(lengthWord, Debug::kDebugDataIdFlags, &n); field && n == 4) {
        uint32_t flags;
        memcpy(&flags, field, sizeof flags);
        // The longest result, "flags: high end-fit" and the delimiter, takes 20 characters, so
        // this check lets the pieces below use a bound of 0.
        if (flags && room() > 23) {
            append(0, "flags:");
            if (flags & kAllocationFlagHigh) append(0, " high");
            if (flags & kAllocationFlagEndFit) append(0, " end-fit");
            append(0, "%c", mcFieldDelimiter);
        }
    }
    if (const char* field = DebugRecords::Find(lengthWord, Debug::kDebugDataIdName, &n); field && n > 1) {
        char name[256];
        const size_t length = n < sizeof name ? n : sizeof name;
        memcpy(name, field, length);
        // The last copied byte is overwritten, not trusted to be a terminator: a 300-byte record
        // is cut to 256 bytes and yields 255 characters.
        name[length - 1] = 0;
        append(strlen(name) + 12, "name: %s%c", name, mcFieldDelimiter);
    }
    if (const char* field = DebugRecords::Find(lengthWord, Debug::kDebugDataIdPlace, &n);
        field && n == sizeof(FileLineInfo)) {
        FileLineInfo place;
        memcpy(&place, field, sizeof place);
        // The record holds only the pointer, so the file name string must outlive the block.
        if (place.mpFile)
            append(strlen(place.mpFile) + 22, "loc: %s, %d%c", place.mpFile, int(place.mnLine), mcFieldDelimiter);
    }
    if (const char* field = DebugRecords::Find(lengthWord, Debug::kDebugDataIdCallStack, &n);
        field && n >= sizeof(void*) && room() > 32) {
        void* stack[kCallStackCapacity];
        const size_t count = (n < sizeof stack ? n : sizeof stack) / sizeof(void*);
        memcpy(stack, field, count * sizeof(void*));
        append(0, "stack: ");
        // Four bytes are held back so that the delimiter still fits after a stack text that fills
        // its share.
        if (room() > 4) used += DescribeCallStack(stack, count, buffer + used, room() - 4);
        append(0, "%c", mcFieldDelimiter);
    }
}

size_t NonLocalAllocator::DescribeNode(const Node* node, char* buffer, size_t bufferSize, bool appendLineEnd) {
    ScopedMutexLock lock(mpMutex);
    size_t used = 0;
    auto room = [&] { return bufferSize - used; };
    auto append = [&](size_t bound, const char* format, auto... args) {
        if (room() <= bound) return;
        const int written = snprintf(buffer + used, room(), format, args...);
        if (written > 0) used += size_t(written) < room() ? size_t(written) : room() - 1;
    };
    // A block without user data is dumped from its own start, while its addr field prints zeros.
    // Otherwise the size excludes alignment slack: a 192-byte node with data 64 bytes in shows
    // 128, guard included.
    const char* data = node->mpData ? static_cast<const char*>(node->mpData) : node->mpAddress;
    const size_t dataSize = node->Size() - size_t(data - node->mpAddress);
    // Addresses are printed at full width.
    append(2 * sizeof(void*) + 10, "addr: 0x%0*zx%c", int(2 * sizeof(void*)), reinterpret_cast<size_t>(node->mpData),
           mcFieldDelimiter);
    append(30, "size: %10zu (%8zx)%c", dataSize, dataSize, mcFieldDelimiter);
    if (room() > kHexDumpSize + 9) {
        char dump[kHexDumpSize];
        MakeHexDump(data, dataSize, dump, nullptr, sizeof dump);
        append(kHexDumpSize + 9, "data: %s%c", dump, mcFieldDelimiter);
    }
    if (!node->IsAllocated()) append(10, "<space>%c", mcFieldDelimiter);
    AppendDebugFields(node, buffer, bufferSize, &used);
    if (appendLineEnd) append(1, "%c", mcLineEnd);
    // With a buffer size of 0 nothing is written at all, not even the terminator.
    if (bufferSize) buffer[used] = 0;
    return used;
}

void NonLocalAllocator::TraceAllocatedMemory(TraceFunction function, void* context, uint32_t reportFlags) {
    ScopedMutexLock lock(mpMutex);
    if (!function) function = mpTraceFunction;
    // The context falls back separately from the function, so a caller's own function with a null
    // context receives the stored context.
    if (!context) context = mpTraceContext;
    if (!function) return;
    char text[kTraceBufferSize];
    ReportContext report;
    ReportBegin(&report, reportFlags);
    while (const BlockInfo* info = ReportNext(&report, kReportFlagAll)) {
        // One stack buffer is reused for each block, so the callback must copy text it wants to
        // keep. It runs with the mutex held.
        DescribeNode(info->mpNode, text, sizeof text, true);
        function(text, context);
    }
    ReportEnd(&report);
}

size_t NonLocalAllocator::DescribeAllocation(const void* data, char* buffer, size_t bufferSize) {
    ScopedMutexLock lock(mpMutex);
    const Node* node = HashFind(data);
    // An unknown address returns 0 and leaves the buffer untouched.
    return node ? DescribeNode(node, buffer, bufferSize, true) : 0;
}

}  // namespace Vy::Allocator

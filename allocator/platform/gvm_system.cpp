// Time, page size and address space on Linux: clock_gettime, sysconf, mmap
// and mprotect. Region queries read /proc/self/maps with plain system calls
// into a stack buffer, because they run inside the allocator and must not
// allocate.
#include "allocator/platform/gvm_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace Vy::Allocator {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ull;

// Reads hex digits from `p` up to the first other character and leaves `p` there, so the caller
// can check the separator that follows. False when there is no digit or the number does not fit.
bool ParseHex(const char*& p, const char* end, uintptr_t* value) {
    const char* start = p;
    uintptr_t result = 0;
    while (p < end) {
        const char c = *p;
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else break;
        // Tested before the shift, which would push the top four bits out. With 64-bit addresses
        // 16 significant digits fit and a 17th is refused, while leading zeros do no harm.
        if (result > (UINTPTR_MAX >> 4)) return false;
        result = (result << 4) | digit;
        ++p;
    }
    *value = result;
    return p != start;
}

// Calls `visit` for each line of /proc/self/maps until it returns false.
template <typename Visit>
void ForEachMapsLine(Visit visit) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    size_t held = 0;
    bool skipping = false;  // inside the rest of a line longer than the buffer
    bool go = true;
    while (go) {
        // New bytes go behind the `held` bytes of an unfinished line, so a line split between two
        // reads reaches `visit` whole.
        const ssize_t got = read(fd, buffer + held, sizeof buffer - held);
        if (got <= 0) break;
        held += size_t(got);
        size_t consumed = 0;
        for (;;) {
            const char* newline = static_cast<const char*>(memchr(buffer + consumed, '\n', held - consumed));
            if (!newline) break;
            const size_t lineLength = size_t(newline - (buffer + consumed));
            // While `skipping`, the text up to the next newline is the tail of a line already
            // visited by its start, so it is passed over and normal visiting resumes behind it.
            if (!skipping && !visit(buffer + consumed, lineLength)) {
                go = false;
                break;
            }
            skipping = false;
            consumed += lineLength + 1;
        }
        // No newline in a full buffer: without this branch the next read would have room for 0
        // bytes, and its result of 0 would look like the end of the file.
        if (consumed == 0 && held == sizeof buffer) {
            // Its start (range and permissions) is all that matters; skip the rest.
            if (!skipping && !visit(buffer, held)) break;
            skipping = true;
            held = 0;
            continue;
        }
        // Moves the unfinished line to the front to make room for the next read.
        memmove(buffer, buffer + consumed, held - consumed);
        held -= consumed;
    }
    close(fd);
}

}  // namespace

uint32_t GetTimeInSeconds() {
    timespec now{};
    // CLOCK_BOOTTIME goes on counting while the system is suspended.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return uint32_t(now.tv_sec);
}

uint64_t GetTimeInMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The sum is made in whole seconds before scaling, so 1970-01-01 00:00:00 gives
    // 11644473600000000. Nanoseconds are cut, not rounded: 1999 ns count as 1 microsecond.
    return (uint64_t(now.tv_sec) + kSecondsFrom1601To1970) * 1000000ull + uint64_t(now.tv_nsec) / 1000u;
}

size_t GetPageSize() {
    static const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    return pageSize;
}

void* GVMReserveMemory(size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Pages fresh from GVMReserveMemory or GVMDecommitMemory read as zero on their first use after
// this.
bool GVMCommitMemory(void* address, size_t size) {
    return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

// MAP_FIXED replaces whatever is mapped in the range, so the range must lie wholly inside the
// caller's own reservation. The address space stays taken, and a later commit finds zeroed pages.
bool GVMDecommitMemory(void* address, size_t size) {
    // Mapping fresh inaccessible pages over the range drops the old pages at once.
    void* p = mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
    return p == address;
}

void* GVMMapMemory(size_t size) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool GVMReleaseMemory(void* address, size_t size) { return munmap(address, size) == 0; }

bool ParseMemoryRegionLine(const char* line, size_t length, MemoryRegionInfo* info) {
    const char* p = line;
    const char* end = line + length;
    MemoryRegionInfo result;
    if (!ParseHex(p, end, &result.mStart)) return false;
    if (p >= end || *p != '-') return false;
    ++p;
    if (!ParseHex(p, end, &result.mEnd)) return false;
    if (result.mEnd < result.mStart) return false;
    // Four characters must be left: the space and three permission letters. The letter after those
    // (private or shared) is not looked at.
    if (end - p < 4 || *p != ' ') return false;
    ++p;
    if (end - p < 3) return false;
    // `*info` is assigned only after this last check, so a refused line leaves the caller's record
    // untouched.
    if ((p[0] != 'r' && p[0] != '-') || (p[1] != 'w' && p[1] != '-') || (p[2] != 'x' && p[2] != '-')) return false;
    result.mbReadable = p[0] == 'r';
    result.mbWritable = p[1] == 'w';
    result.mbExecutable = p[2] == 'x';
    *info = result;
    return true;
}

// Walks the mappings until one holds the address or starts above it. A mapping's end is exclusive:
// 0x2000 is not in 1000-2000. When the list cannot be opened the answer is false, as for an
// unmapped address.
bool QueryMemoryRegion(const void* address, MemoryRegionInfo* info) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    bool found = false;
    ForEachMapsLine([&](const char* line, size_t length) {
        MemoryRegionInfo region;
        if (!ParseMemoryRegionLine(line, length, &region)) return true;
        if (a >= region.mStart && a < region.mEnd) {
            *info = region;
            found = true;
            return false;
        }
        return region.mStart <= a;  // the list is sorted by address
    });
    return found;
}

// `next` is the first byte not yet accounted for. For address 0x1000 and size 0x3000 with mappings
// 1000-2000 rw- and 2000-4000 ---, it moves to 0x2000 and then 0x4000, which reaches the end; the
// second mapping clears `accessible`, so the result is kReserved.
MemoryState QueryMemoryState(const void* address, size_t size) {
    uintptr_t next = reinterpret_cast<uintptr_t>(address);
    const uintptr_t end = next + size;
    // An empty range, or one that wraps past the top of the address space, counts as free.
    if (size == 0 || end < next) return MemoryState::kFree;
    bool covered = false;
    bool accessible = true;
    ForEachMapsLine([&](const char* line, size_t length) {
        MemoryRegionInfo region;
        if (!ParseMemoryRegionLine(line, length, &region)) return true;
        if (region.mEnd <= next) return true;
        // The list is sorted, so a mapping that starts above `next` proves that the byte at `next`
        // is unmapped.
        if (region.mStart > next) return false;  // a hole
        if (!(region.mbReadable && region.mbWritable)) accessible = false;
        next = region.mEnd;
        if (next >= end) {
            covered = true;
            return false;
        }
        return true;
    });
    if (!covered) return MemoryState::kFree;
    return accessible ? MemoryState::kCommitted : MemoryState::kReserved;
}

}  // namespace Vy::Allocator

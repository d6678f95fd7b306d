// The operating-system services under the allocator library: time stamps, the
// page size, and address space that is reserved first and committed later.
// Reserved space is mapped without access, so touching it before a commit
// faults instead of silently handing out memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vy::Allocator {

// Seconds since the system started.
uint32_t GetTimeInSeconds();
// Wall-clock time in microseconds since 1601-01-01 (UTC).
uint64_t GetTimeInMicroseconds();
// The system page size.
size_t GetPageSize();

// Address space: sizes are multiples of the page size and addresses page aligned.
// Reserve gives inaccessible space or null.
void* GVMReserveMemory(size_t size);
// Makes reserved space readable and writable; false on failure.
bool GVMCommitMemory(void* address, size_t size);
// Returns committed space to the reserved state, dropping its contents.
bool GVMDecommitMemory(void* address, size_t size);
// Reserves and commits in one call (a map region); null on failure.
void* GVMMapMemory(size_t size);
// Releases a whole reservation or map region.
bool GVMReleaseMemory(void* address, size_t size);

// One mapping of the process's address space.
struct MemoryRegionInfo {
    uintptr_t mStart = 0;
    uintptr_t mEnd = 0;
    bool mbReadable = false;
    bool mbWritable = false;
    bool mbExecutable = false;
};

// Parses one line of the kernel's mapping list ("start-end perms ...");
// false when the line does not begin with a well-formed range and permissions.
bool ParseMemoryRegionLine(const char* line, size_t length, MemoryRegionInfo* info);

// Finds the mapping that holds `address`; false when it is not mapped.
bool QueryMemoryRegion(const void* address, MemoryRegionInfo* info);

enum class MemoryState { kFree, kReserved, kCommitted };

// State of [address, address + size): committed when every byte is mapped
// readable and writable, reserved when all of it is mapped but some part is
// not accessible, free when some part is not mapped at all.
MemoryState QueryMemoryState(const void* address, size_t size);

}  // namespace Vy::Allocator

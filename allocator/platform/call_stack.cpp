// Stack capture, stack descriptions and class names, over the symbol library
// loader. Class names come from the C++ run-time type record that sits just
// before the address a virtual-table pointer holds, so they need no exported
// symbols; every word is read only after the mapping that holds it is checked.
#include "allocator/platform/call_stack.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "allocator/platform/dbghelp_loader.h"
#include "allocator/platform/gvm_system.h"

namespace Vy::Allocator {

namespace {

int gDbgHelpUserCount = 0;

// "0x" and two hex digits per address byte.
constexpr size_t kAddressTextLength = 2 + 2 * sizeof(void*);

bool IsInReadableMemory(const void* address, size_t size, bool mustBeReadOnly) {
    MemoryRegionInfo region;
    if (!QueryMemoryRegion(address, &region)) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    if (a + size < a || a + size > region.mEnd) return false;
    return region.mbReadable && !(mustBeReadOnly && region.mbWritable);
}

// Reads "<length><identifier>" at `p`; false for anything else.
bool ReadSourceName(const char*& p, const char** name, size_t* length) {
    size_t n = 0;
    if (*p < '1' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + size_t(*p - '0');
        if (n > 4096) return false;
        ++p;
    }
    if (strnlen(p, n) < n) return false;
    *name = p;
    *length = n;
    p += n;
    return true;
}

// The innermost class name of a mangled type name: "16GeneralAllocator" or
// "N2Vy9Allocator16GeneralAllocatorE". Templates and other forms are refused.
bool InnermostClassName(const char* mangled, const char** name, size_t* length) {
    const char* p = mangled;
    if (*p == '*') ++p;  // marks a type name local to its library
    if (*p != 'N') return ReadSourceName(p, name, length) && *p == 0;
    ++p;
    bool any = false;
    while (*p != 'E') {
        if (!ReadSourceName(p, name, length)) return false;
        any = true;
    }
    return any && p[1] == 0;
}

}  // namespace

void AddRefDbgHelp() {
    if (gDbgHelpUserCount++ == 0) GetDbgHelpLoader().Load();
}

void ReleaseDbgHelp() {
    if (gDbgHelpUserCount > 0 && --gDbgHelpUserCount == 0) GetDbgHelpLoader().Unload();
}

__attribute__((noinline)) size_t GetCallStack(void** addresses, size_t capacity) {
    DbgHelpLoader& loader = GetDbgHelpLoader();
    if (!loader.mpModule) loader.Load();
    if (capacity == 0) return 0;
    if (!loader.mpBacktrace) {
        addresses[0] = nullptr;
        return 0;
    }
    const int limit = capacity > size_t(INT_MAX) ? INT_MAX : int(capacity);
    const int got = loader.mpBacktrace(addresses, limit);
    // The first frame is this function; the last slot is kept for the 0 entry.
    size_t stored = got > 1 ? size_t(got - 1) : 0;
    if (stored > capacity - 1) stored = capacity - 1;
    if (stored > 0) memmove(addresses, addresses + 1, stored * sizeof(void*));
    addresses[stored] = nullptr;
    return stored;
}

size_t DescribeCallStack(void* const* addresses, size_t count, char* buffer, size_t bufferSize) {
    if (bufferSize == 0) return 0;
    buffer[0] = 0;
    DbgHelpLoader& loader = GetDbgHelpLoader();
    if (!loader.mpModule) loader.Load();
    loader.InitializeSymbols();
    if (!loader.mbSymbolsInitialized) return 0;

    size_t written = 0;
    size_t room = bufferSize - 1;
    char piece[kSymbolNameCapacity + 64];
    char name[kSymbolNameCapacity];
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && room > 0) {
            buffer[written++] = ' ';
            buffer[written] = 0;
            --room;
        }
        int length = -1;
        const void* start = nullptr;
        if (loader.GetSymbolName(addresses[i], name, sizeof name, &start)) {
            const intptr_t displacement = static_cast<const char*>(addresses[i]) - static_cast<const char*>(start);
            length = snprintf(piece, sizeof piece, "%s() + %d", name, int(displacement));
        } else if (room > kAddressTextLength) {
            length = snprintf(piece, sizeof piece, "0x%0*zx", int(2 * sizeof(void*)),
                              size_t(reinterpret_cast<uintptr_t>(addresses[i])));
        }
        if (length > 0 && size_t(length) < room) {
            memcpy(buffer + written, piece, size_t(length) + 1);
            written += size_t(length);
            room -= size_t(length);
        }
    }
    return written;
}

bool GetClassNameFromVTable(const void* object, size_t objectSize, char* destination, size_t destinationSize) {
    if (objectSize < sizeof(void*) || destinationSize == 0 || !object) return false;
    if (!IsInReadableMemory(object, sizeof(void*), false)) return false;
    const void* const* vtable;
    memcpy(&vtable, object, sizeof vtable);
    if (reinterpret_cast<uintptr_t>(vtable) % alignof(void*) != 0) return false;
    // The run-time type record pointer sits one word before the table.
    if (!IsInReadableMemory(vtable - 1, 2 * sizeof(void*), true)) return false;
    MemoryRegionInfo code;
    if (!QueryMemoryRegion(vtable[0], &code) || !code.mbExecutable) return false;
    const void* const* typeInfo = static_cast<const void* const*>(vtable[-1]);
    if (!typeInfo || reinterpret_cast<uintptr_t>(typeInfo) % alignof(void*) != 0) return false;
    if (!IsInReadableMemory(typeInfo, 2 * sizeof(void*), false)) return false;
    const char* mangled = static_cast<const char*>(typeInfo[1]);
    if (!mangled || !IsInReadableMemory(mangled, 1, false)) return false;
    const char* name = nullptr;
    size_t length = 0;
    if (!InnermostClassName(mangled, &name, &length) || length == 0) return false;
    if (length > destinationSize - 1) length = destinationSize - 1;
    memcpy(destination, name, length);
    destination[length] = 0;
    return true;
}

}  // namespace Vy::Allocator

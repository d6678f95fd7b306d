// Process id and environment on the C library; memory that may not be
// readable is copied by the kernel through a pipe, which fails with EFAULT
// instead of faulting.
#include "platform/process/process.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

uint32_t GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

bool GetEnvironmentText(const char* name, char* buffer, size_t bufferSize) {
    const char* value = getenv(name);
    if (value == nullptr) return false;
    if (bufferSize > 0) {
        const size_t length = strnlen(value, bufferSize - 1);
        memcpy(buffer, value, length);
        buffer[length] = '\0';
    }
    return true;
}

bool SetEnvironmentText(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

void ClearEnvironmentText(const char* name) { unsetenv(name); }

bool CopyReadableMemory(const void* address, void* copy, size_t size) {
    if (address == nullptr) return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    // A pipe holds at least 4096 bytes, so one write of a chunk never blocks.
    // The write is the raw system call: the kernel reads the bytes and
    // answers EFAULT for unreadable ones, and no checking layer in between
    // looks at an address that may be wild.
    bool readable = true;
    uintptr_t from = reinterpret_cast<uintptr_t>(address);  // may be wild: no pointer arithmetic on it
    char* to = static_cast<char*>(copy);
    while (size > 0 && readable) {
        const size_t chunk = size < 4096 ? size : 4096;
        readable = syscall(SYS_write, ends[1], reinterpret_cast<const void*>(from), chunk) == static_cast<long>(chunk) &&
                   read(ends[0], to, chunk) == static_cast<ssize_t>(chunk);
        from += chunk;
        to += chunk;
        size -= chunk;
    }
    close(ends[0]);
    close(ends[1]);
    return readable;
}

}  // namespace platform

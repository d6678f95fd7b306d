// Process id and environment on the C library; readability is asked of the
// kernel by writing the bytes into a pipe, which fails with EFAULT instead
// of faulting.
#include "platform/process/process.h"

#include <fcntl.h>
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

bool IsReadableMemory(const void* address, size_t size) {
    if (address == nullptr) return false;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    // A pipe holds at least 4096 bytes, so one write of a small block never blocks.
    bool readable = true;
    const char* at = static_cast<const char*>(address);
    while (size > 0 && readable) {
        const size_t piece = size < 4096 ? size : 4096;
        readable = write(ends[1], at, piece) == static_cast<ssize_t>(piece);
        if (readable) {
            char sink[4096];
            readable = read(ends[0], sink, piece) == static_cast<ssize_t>(piece);
        }
        at += piece;
        size -= piece;
    }
    close(ends[0]);
    close(ends[1]);
    return readable;
}

}  // namespace platform

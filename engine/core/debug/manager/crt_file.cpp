// POSIX open, write and close behind the engine's open flags.
#include "engine/core/debug/manager/crt_file.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace qv::core::debug::crt {

int32_t Open(const char* path, uint32_t engineFlags) {
    int flags = O_CLOEXEC;
    if (engineFlags & kOpenReadWrite) flags |= O_RDWR;
    else if (engineFlags & kOpenWriteOnly) flags |= O_WRONLY;
    if (engineFlags & kOpenAppend) flags |= O_APPEND;
    if (engineFlags & kOpenCreate) flags |= O_CREAT;
    if (engineFlags & kOpenTruncate) flags |= O_TRUNC;
    const int handle = ::open(path, flags, 0644);
    return handle >= 0 ? handle : -1;
}

bool Write(int32_t handle, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(handle, p, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

void Close(int32_t handle) { ::close(handle); }

}  // namespace qv::core::debug::crt

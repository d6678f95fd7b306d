// File output device.
#include "engine/core/debug/manager/file_device.h"

#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/crt_file.h"

namespace qv::core::debug {

FileDevice::FileDevice(const char* path, int32_t mode, uint32_t flags) : Device(0, flags) { Init(path, mode); }

FileDevice::FileDevice(const char* path, uint32_t cacheSize, int32_t mode, uint32_t flags)
    : Device(cacheSize, flags) {
    Init(path, mode);
}

void FileDevice::Init(const char* path, int32_t mode) {
    uint32_t openFlags = crt::kOpenWriteOnly | crt::kOpenCreate | crt::kOpenTruncate;
    if (mode == kModeBinary) openFlags |= crt::kOpenBinary;
    mHandle = path != nullptr ? crt::Open(path, openFlags) : -1;
    QV_ASSERT_FLAGS(mHandle >= 0, kBreakNever, "cannot open file %s, device disabled", path ? path : "(null)");
    if (mHandle < 0) Disable();
}

FileDevice::~FileDevice() {
    Flush();
    ScopedCriticalSection lock(mLock);
    if (mHandle >= 0) crt::Close(mHandle);
    mHandle = -1;
}

void FileDevice::Output(const char* text, uint32_t length) {
    ScopedCriticalSection lock(mLock);
    QV_ASSERT_MSG(mHandle >= 0, "illegal file handle");
    if (mHandle < 0 || length == 0) return;
    crt::Write(mHandle, text, length);
}

}  // namespace qv::core::debug

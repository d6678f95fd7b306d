// The device base: format buffer, optional cache and the cached write.
#include "engine/core/debug/manager/device.h"

#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/debug_memory.h"
#include "engine/core/debug/manager/formatter.h"
#include "engine/core/debug/manager/manager.h"
#include "engine/core/memory/core_allocator.h"
#include "engine/stdc/memory_functions.h"
#include "engine/stdc/string_functions.h"

namespace qv::core::debug {
namespace {

uint32_t gFormatBufferSize = 4096;  // for devices created from now on

}  // namespace

void* Device::operator new(size_t size) noexcept {
    return detail::AllocateDebugMemory(
        size, "qv::core::debug::Device",
        "Set the debug Manager allocator (using Manager::CreateInstance()) before creating any debug devices");
}

void Device::operator delete(void* block) { detail::FreeDebugMemory(block); }

Device::Device() { DeviceInit(0, FLAG_NONE); }

Device::Device(uint32_t flags) {
    QV_ASSERT_MSG(flags == FLAG_NONE || flags == FLAG_THREADSAFE, "invalid device flags %u", flags);
    DeviceInit(0, flags);
}

Device::Device(uint32_t cacheSize, uint32_t flags) { DeviceInit(cacheSize, flags); }

void Device::DeviceInit(uint32_t cacheSize, uint32_t flags) {
    mAllocator = Manager::GetAllocator();
    if (mAllocator != nullptr) {
        const uint32_t size = gFormatBufferSize;
        mFormatBuffer = static_cast<char*>(
            mAllocator->Alloc(size, "qv::core::debug::Device::DeviceInit", 0, detail::kDebugAllocAlignment));
        if (mFormatBuffer != nullptr) mFormatBufferSize = size;
        if (cacheSize > 0) {
            mCacheStart = static_cast<char*>(mAllocator->Alloc(cacheSize, "qv::core::debug::Device::DeviceInit",
                                                               0, detail::kDebugAllocAlignment));
            if (mCacheStart != nullptr) mCacheSize = cacheSize;
            mCacheWrite = mCacheStart;
        }
        if (Manager* manager = Manager::GetInstance()) mFormatter = manager->GetFormatter();
    }
    if (flags & FLAG_THREADSAFE) mLock.Initialize();
}

Device::~Device() {
    if (mAllocator != nullptr) {
        if (mCacheStart != nullptr) mAllocator->Free(mCacheStart, mCacheSize);
        if (mFormatBuffer != nullptr) mAllocator->Free(mFormatBuffer, mFormatBufferSize);
    }
    mCacheStart = mCacheWrite = nullptr;
    mFormatBuffer = nullptr;
    mFormatter = nullptr;
    mLock.Delete();
}

void Device::Print(Channel* channel, const char* format, va_list args) {
    ScopedCriticalSection lock(mLock);
    if (mFormatter == nullptr || mFormatBuffer == nullptr) return;
    if (mFormatter->Format(mFormatBuffer, mFormatBufferSize, channel, format, args))
        Write(mFormatBuffer, stdc::StringLength(mFormatBuffer));
}

void Device::Write(const char* text, uint32_t length) {
    ScopedCriticalSection lock(mLock);
    if (mCacheStart == nullptr) {
        Output(text, length);
        return;
    }
    if (length > mCacheSize) {
        Flush();
        Output(text, length);
        return;
    }
    const uint32_t used = static_cast<uint32_t>(mCacheWrite - mCacheStart);
    if (mCacheSize - used < length) Flush();
    stdc::MemoryCopy(mCacheWrite, text, length);
    mCacheWrite += length;
}

void Device::Flush() {
    ScopedCriticalSection lock(mLock);
    if (mCacheStart == nullptr) return;
    Output(mCacheStart, static_cast<uint32_t>(mCacheWrite - mCacheStart));
    mCacheWrite = mCacheStart;
}

void Device::SetFormatBufferSize(uint32_t size) { gFormatBufferSize = size; }

}  // namespace qv::core::debug

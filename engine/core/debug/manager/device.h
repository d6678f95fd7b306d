// An output device of the debug channels: formats a message into its own
// buffer and writes it, through an optional cache, to its raw Output.
//
// Devices belong to whoever created them; channels hold only pointers. The
// device lock (only with FLAG_THREADSAFE) guards the cache and the output and
// is always taken after the channel's and the Manager's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/core/debug/manager/optional_critical_section.h"

namespace Vy::Allocator {
class ICoreAllocator;
}

namespace qv::core::debug {

class Channel;
class IFormatter;

class Device {
  public:
    enum : uint32_t { FLAG_NONE = 0, FLAG_THREADSAFE = 1 };

    // From the debug Manager's allocator; null (after a report) without a Manager.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    Device();
    explicit Device(uint32_t flags);
    Device(uint32_t cacheSize, uint32_t flags);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // The cached write: texts that fit gather in the cache, a text longer
    // than the cache is written at once after the cache is flushed.
    virtual void Write(const char* text, uint32_t length);
    // Outputs what the cache holds (also when it holds nothing).
    virtual void Flush();
    // The raw output of the concrete device: exactly `length` bytes, the text
    // need not be terminated.
    virtual void Output(const char* text, uint32_t length) = 0;

    void Print(Channel* channel, const char* format, va_list args);

    void SetFormatter(IFormatter* formatter) { mFormatter = formatter; }
    IFormatter* GetFormatter() const { return mFormatter; }
    char* GetFormatBuffer() const { return mFormatBuffer; }
    uint32_t GetFormatBufferSize() const { return mFormatBufferSize; }
    bool IsEnabled() const { return mEnabled; }
    void Disable() { mEnabled = false; }

    // Size of the format buffer of devices created from now on (4096 at start).
    static void SetFormatBufferSize(uint32_t size);

  protected:
    OptionalCriticalSection mLock;

  private:
    void DeviceInit(uint32_t cacheSize, uint32_t flags);

    bool mEnabled = true;
    IFormatter* mFormatter = nullptr;
    char* mFormatBuffer = nullptr;
    uint32_t mFormatBufferSize = 0;
    char* mCacheStart = nullptr;
    char* mCacheWrite = nullptr;
    uint32_t mCacheSize = 0;
    // The allocator the buffers came from, so they go back to it even when
    // the device outlives the Manager.
    Vy::Allocator::ICoreAllocator* mAllocator = nullptr;
};

}  // namespace qv::core::debug

// A named debug channel that fans each message out to up to 16 devices.
//
// A channel registers with the Manager for its whole life; a name disabled
// through Manager::DisableChannel disables channels created later under it.
// The channel lock (only with the thread-safe flag) guards the device slots
// and each print; it is taken after the Manager's and before a device's.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/core/debug/manager/format_flags.h"
#include "engine/core/debug/manager/optional_critical_section.h"

namespace qv::core::debug {

class Device;

class Channel {
  public:
    enum : uint32_t { FLAG_NONE = 0, FLAG_THREADSAFE = 1 };
    static constexpr int kMaxDevices = 16;
    static constexpr int kNameSize = 32;  // names are cut to 31 characters

    // From the debug Manager's allocator; null (after a report) without a Manager.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    Channel(const char* name, Device* device = nullptr, uint32_t flags = FLAG_NONE);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // False (after a trace to "system") when all slots are used.
    bool AddDevice(Device* device);
    bool RemoveDevice(Device* device);
    Device* GetFirstDevice();
    Device* GetNextDevice();

    // Formats through each enabled device; the format is the engine's own
    // (engine/stdc/string_print.h) and never outside text.
    void Printf(const char* format, ...);
    void VPrint(const char* format, va_list args);
    // Raw text to each enabled device, unformatted.
    void Output(const char* text, uint32_t length);
    void Flush();

    void SetLocation(const char* file, int32_t line);
    void Enable() { mEnabled = true; }
    void Disable() { mEnabled = false; }
    bool IsEnabled() const { return mEnabled; }
    const char* GetName() const { return mName; }
    const char* GetFile() const { return mFile; }
    int32_t GetLine() const { return mLine; }
    bool IsLocationSet() const { return mLocationSet; }
    FormatFlags GetFormat() const { return mFormat; }
    void SetFormat(const FormatFlags& flags);

    // Held by the Manager's hooks around location, message and newline of one trace.
    OptionalCriticalSection& GetLock() { return mLock; }

  private:
    // Changed under mLock; read without it as a quick "nothing to print",
    // also while another thread adds the first device.
    std::atomic<int32_t> mDeviceCount{0};
    int32_t mDeviceIterator = 0;
    bool mEnabled = true;
    bool mLocationSet = false;  // between SetLocation and the next Printf
    char mName[kNameSize] = {};
    Device* mDevices[kMaxDevices] = {};
    const char* mFile = nullptr;
    int32_t mLine = 0;
    OptionalCriticalSection mLock;
    FormatFlags mFormat;
};

}  // namespace qv::core::debug

// The debug Manager: a process-wide singleton that owns the registered
// channels (up to 64), the names disabled before their channels exist, the
// default channel "system" over a thread-safe device writing to the debugger
// output, the formatter devices lay messages out with, and the assert handler.
//
// CreateInstance installs the Manager's trace, message and assert hooks in
// the dispatch layer (engine/core/debug/assert.h); DestroyInstance leaves them
// installed, so later traces report the missing instance and are dropped.
// All memory comes from the allocator given to CreateInstance.
//
// Lock order: Manager, then channel, then device. The Manager lock guards the
// channel table, the disabled names and the default format flags.
#pragma once

#include <atomic>

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "engine/core/debug/manager/format_flags.h"

namespace Vy::Allocator {
class ICoreAllocator;
}

namespace qv::core::debug {

class Channel;
class Device;
class IAssertHandler;
class IFormatter;

class Manager {
  public:
    static constexpr int MAXCHANNELS = 64;
    static constexpr int kDisabledNameSize = 32;

    // A second call reports and returns the Manager that exists, untouched.
    static Manager* CreateInstance(Vy::Allocator::ICoreAllocator* allocator);
    // Null, after a report, when there is no Manager.
    static Manager* GetInstance();
    static void DestroyInstance();
    static Vy::Allocator::ICoreAllocator* GetAllocator();

    static void SetDefaultFormat(const FormatFlags& flags);
    static FormatFlags GetDefaultFormat();

    // The assert hook's work: the handler prints and decides, then every
    // channel is flushed. Without a complete Manager the report goes straight
    // to the debugger output and bit 0 of the flags decides.
    static bool ReportAssert(const char* expression, const char* file, const char* function, int line,
                             const char* format, va_list args, int breakFlags);

    // Replaces the handler (deleting the current one when the Manager owns
    // it); the new one stays the caller's.
    void SetAssertHandler(IAssertHandler* handler);
    IAssertHandler* GetAssertHandler() const { return mAssertHandler; }
    Channel* GetDefaultChannel() const { return mDefaultChannel; }
    Device* GetDefaultDevice() const { return mDefaultDevice; }
    IFormatter* GetFormatter() const { return mFormatter; }

    bool RegisterChannel(Channel* channel);
    bool DeleteChannel(Channel* channel);
    // Disables the channel of that name now, or any created under it later.
    void DisableChannel(const char* name);
    // Exact, case-sensitive; the first registered channel of that name.
    Channel* FindChannel(const char* name);
    void FlushAllAndBreak();

  private:
    Manager();
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block);

    void FlushAllChannels();
    bool IsDisabledName(const char* name) const;

    Channel* mChannels[MAXCHANNELS];  // null marks a free slot
    char mDisabledNames[MAXCHANNELS][kDisabledNameSize];
    int32_t mDisabledChannelCount;
    Device* mDefaultDevice;
    Channel* mDefaultChannel;
    IAssertHandler* mAssertHandler;
    bool mOwnsAssertHandler;
    IFormatter* mFormatter;

    // Read by the hooks of every thread; written under the Manager lock.
    static std::atomic<Manager*> sInstance;
};

// With a Manager: the text, unchanged, on the default channel, then every
// channel is flushed and the debugger is asked to break. Without one: the
// text to the debugger output and a break.
void FatalMessage(const char* text);

// The debugger output (standard error and the platform's log file).
void OutputDebugText(const char* text);
void OutputDebugText(const char* text, size_t length);

}  // namespace qv::core::debug

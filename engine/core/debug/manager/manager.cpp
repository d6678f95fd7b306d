// The Manager singleton, its hooks into the dispatch layer and the memory of
// every debug object.
#include "engine/core/debug/manager/manager.h"

#include <new>

#include "engine/core/debug/assert.h"
#include "engine/core/debug/manager/assert_handler.h"
#include "engine/core/debug/manager/channel.h"
#include "engine/core/debug/manager/debug_memory.h"
#include "engine/core/debug/manager/debug_output_device.h"
#include "engine/core/debug/manager/formatter.h"
#include "engine/core/debug/manager/optional_critical_section.h"
#include "engine/core/memory/core_allocator.h"
#include "engine/stdc/string_functions.h"
#include "engine/stdc/string_print.h"
#include "platform/debug/debug_output.h"

namespace qv::core::debug {
namespace {

// Process-wide beside the Manager. The lock lives as long as the process so
// a late user never finds it destroyed; CreateInstance initialises it and
// holds it while the Manager is built, DestroyInstance while it is torn down.
std::atomic<Vy::Allocator::ICoreAllocator*> gAllocator{nullptr};
OptionalCriticalSection gManagerLock;
FormatFlags gDefaultFormat;  // guarded by gManagerLock

constexpr uint32_t kReportBufferSize = 2048;

// True on a thread while it prints a trace: a trace is a note of progress,
// which goes to the log file (the terminal shows it only when asked), where
// messages and failed checks go to the terminal as well.
thread_local bool tTracing = false;

template <typename T>
T* NewFromAllocator(const char* name) {
    void* block = gAllocator.load()->Alloc(sizeof(T), name, 0, detail::kDebugAllocAlignment);
    return block != nullptr ? new (block) T() : nullptr;
}

template <typename T>
void DeleteFromAllocator(T* object) {
    if (object == nullptr) return;
    object->~T();
    gAllocator.load()->Free(object, sizeof(T));
}

// Location, message and newline of one trace stay together under the
// channel lock.
void PrintTraced(Channel* channel, const char* file, int line, const char* format, va_list args) {
    ScopedCriticalSection lock(channel->GetLock());
    channel->SetLocation(file, line);
    channel->VPrint(format, args);
    channel->Printf("\n");
}

// The Manager lock is held across the whole trace (lock order Manager,
// channel, device), so another thread's DestroyInstance waits until the
// channel found here is no longer in use. Without the lock at entry there is
// no Manager to use, even if one is being created at this moment.
void ManagerTraceHook(const char* channelName, const char* file, int line, const char* format, va_list args) {
    ScopedCriticalSection lock(gManagerLock);
    Manager* manager = Manager::GetInstance();
    if (manager == nullptr || !lock.Entered()) return;
    Channel* channel = channelName != nullptr ? manager->FindChannel(channelName) : manager->GetDefaultChannel();
    if (channel == nullptr) return;
    tTracing = true;
    PrintTraced(channel, file, line, format, args);
    tTracing = false;
}

void ManagerMessageHook(Channel* channel, const char* file, int line, const char* format, va_list args) {
    if (channel != nullptr) {
        PrintTraced(channel, file, line, format, args);
        return;
    }
    ScopedCriticalSection lock(gManagerLock);
    Manager* manager = Manager::GetInstance();
    if (manager == nullptr || !lock.Entered()) return;
    channel = manager->GetDefaultChannel();
    if (channel != nullptr) PrintTraced(channel, file, line, format, args);
}

bool ManagerAssertHook(const char* expression, const char* file, const char* function, int line, const char* format,
                va_list args, int breakFlags) {
    return Manager::ReportAssert(expression, file, function, line, format, args, breakFlags);
}

// Reports a Manager misuse with the expression "User Abort"; `message` is
// printed as it is.
void ReportUserAbort(const char* function, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Manager::ReportAssert("User Abort", __FILE__, function, line, format, args, kBreakOnFailure);
    va_end(args);
}

}  // namespace

void* detail::AllocateDebugMemory(size_t size, const char* name, const char* missingAllocatorMessage) {
    Vy::Allocator::ICoreAllocator* allocator = gAllocator;
    QV_ASSERT_MSG(allocator != 0, "%s", missingAllocatorMessage);
    if (allocator == nullptr) return nullptr;
    return allocator->Alloc(size, name, 0, kDebugAllocAlignment);
}

void detail::FreeDebugMemory(void* block) {
    if (block == nullptr) return;
    Vy::Allocator::ICoreAllocator* allocator = gAllocator;
    QV_ASSERT_MSG(allocator != 0, "debug Manager has no allocator.");
    if (allocator != nullptr) allocator->Free(block);
}

std::atomic<Manager*> Manager::sInstance{nullptr};

void* Manager::operator new(size_t size) noexcept {
    QV_ASSERT_MSG(sizeof(Manager) == size, "new called with incorrect size");
    return gAllocator.load()->Alloc(size, "qv::core::debug::Manager", 0, detail::kDebugAllocAlignment);
}

void Manager::operator delete(void* block) {
    if (block != nullptr) gAllocator.load()->Free(block, sizeof(Manager));
}

Manager::Manager()
    : mChannels{}, mDisabledNames{}, mDisabledChannelCount(0), mDefaultDevice(nullptr),
      mDefaultChannel(nullptr), mAssertHandler(nullptr), mOwnsAssertHandler(false), mFormatter(nullptr) {}

Manager::~Manager() {
    delete mDefaultChannel;  // unregisters itself while the instance still exists
    delete mDefaultDevice;
    DeleteFromAllocator(static_cast<DefaultFormatter*>(mFormatter));
    if (mOwnsAssertHandler) DeleteFromAllocator(static_cast<DefaultAssertHandler*>(mAssertHandler));
}

Manager* Manager::CreateInstance(Vy::Allocator::ICoreAllocator* allocator) {
    QV_ASSERT_MSG(sInstance == 0, "instance already exists.");
    if (sInstance != nullptr) return sInstance;  // its lock may be held: leave it alone
    if (allocator == nullptr) return nullptr;
    gManagerLock.Initialize();
    ScopedCriticalSection lock(gManagerLock);
    gAllocator = allocator;

    Manager* manager = new Manager();
    if (manager == nullptr) {
        gAllocator = nullptr;
        return nullptr;
    }
    sInstance = manager;
    manager->mAssertHandler = NewFromAllocator<DefaultAssertHandler>("qv::core::debug::IAssertHandler");
    manager->mOwnsAssertHandler = true;
    manager->mFormatter = NewFromAllocator<DefaultFormatter>("qv::core::debug::IFormatter");
    manager->mDefaultDevice = new DebugOutputDevice(0, Device::FLAG_THREADSAFE);
    manager->mDefaultChannel = new Channel("system", manager->mDefaultDevice, Channel::FLAG_NONE);

    SetTraceHook(ManagerTraceHook);
    SetMessageHook(ManagerMessageHook);
    SetAssertHook(ManagerAssertHook);
    return manager;
}

Manager* Manager::GetInstance() {
    QV_ASSERT_MSG(sInstance != 0, "instance does not exist, call Manager::CreateInstance() first.");
    return sInstance;
}

void Manager::DestroyInstance() {
    QV_ASSERT_MSG(sInstance != 0, "instance does not exist, call Manager::CreateInstance() first.");
    ScopedCriticalSection lock(gManagerLock);
    Manager* manager = sInstance;
    if (manager == nullptr) return;
    delete manager;
    sInstance = nullptr;
    gAllocator = nullptr;
    // Deleted while held: the guard still releases it, so a later
    // CreateInstance on any thread can take it again.
    gManagerLock.Delete();
}

Vy::Allocator::ICoreAllocator* Manager::GetAllocator() { return gAllocator; }

void Manager::SetDefaultFormat(const FormatFlags& flags) {
    ScopedCriticalSection lock(gManagerLock);
    gDefaultFormat = flags;
}

FormatFlags Manager::GetDefaultFormat() {
    ScopedCriticalSection lock(gManagerLock);
    return gDefaultFormat;
}

bool Manager::ReportAssert(const char* expression, const char* file, const char* function, int line,
                           const char* format, va_list args, int breakFlags) {
    {
        // Held around the handler too: a DestroyInstance on another thread
        // must not free the handler or the channels while they report.
        ScopedCriticalSection lock(gManagerLock);
        Manager* manager = lock.Entered() ? sInstance.load() : nullptr;
        if (manager != nullptr && manager->mAssertHandler != nullptr && manager->mDefaultChannel != nullptr &&
            manager->mDefaultDevice != nullptr) {
            const bool doBreak =
                manager->mAssertHandler->HandleAssert(expression, file, function, line, format, args, breakFlags);
            manager->FlushAllChannels();
            return doBreak;
        }
    }
    char buffer[kReportBufferSize];
    stdc::Snprintf(buffer, kReportBufferSize - 1, "%s(%d): Assert %s in function %s:", file, line, expression,
                   function);
    OutputDebugText(buffer);
    if (format != nullptr) {
        stdc::Vsnprintf(buffer, kReportBufferSize - 1, format, args);
        OutputDebugText(buffer);
    }
    return (breakFlags & kBreakOnFailure) != 0;
}

void Manager::SetAssertHandler(IAssertHandler* handler) {
    if (mOwnsAssertHandler) DeleteFromAllocator(static_cast<DefaultAssertHandler*>(mAssertHandler));
    mAssertHandler = handler;
    mOwnsAssertHandler = false;
}

bool Manager::IsDisabledName(const char* name) const {
    for (int32_t i = 0; i < mDisabledChannelCount; ++i)
        if (stdc::StringCompare(mDisabledNames[i], name) == 0) return true;
    return false;
}

bool Manager::RegisterChannel(Channel* channel) {
    bool outOfChannels = false;
    {
        ScopedCriticalSection lock(gManagerLock);
        int freeSlot = -1;
        for (int i = 0; i < MAXCHANNELS; ++i) {
            if (mChannels[i] == channel) return false;
            if (mChannels[i] == nullptr && freeSlot < 0) freeSlot = i;
        }
        if (freeSlot >= 0) {
            mChannels[freeSlot] = channel;
            if (IsDisabledName(channel->GetName())) channel->Disable();
            return true;
        }
        outOfChannels = true;
    }
    if (outOfChannels) ReportUserAbort(__func__, __LINE__, "%s", "out of channels.");
    return false;
}

bool Manager::DeleteChannel(Channel* channel) {
    {
        ScopedCriticalSection lock(gManagerLock);
        for (Channel*& slot : mChannels) {
            if (slot == channel) {
                slot = nullptr;
                return true;
            }
        }
    }
    ReportUserAbort(__func__, __LINE__, "%s", "channel not found.");
    return false;
}

void Manager::DisableChannel(const char* name) {
    ScopedCriticalSection lock(gManagerLock);
    if (Channel* channel = FindChannel(name)) {
        channel->Disable();
        return;
    }
    if (IsDisabledName(name)) return;
    QV_ASSERT_MSG(mDisabledChannelCount < MAXCHANNELS, "too many channels.");
    if (mDisabledChannelCount >= MAXCHANNELS) return;
    char* slot = mDisabledNames[mDisabledChannelCount++];
    stdc::StringnCopy(slot, name, kDisabledNameSize - 1);
    slot[kDisabledNameSize - 1] = 0;
}

Channel* Manager::FindChannel(const char* name) {
    ScopedCriticalSection lock(gManagerLock);
    for (Channel* channel : mChannels)
        if (channel != nullptr && stdc::StringCompare(channel->GetName(), name) == 0) return channel;
    return nullptr;
}

void Manager::FlushAllChannels() {
    for (Channel* channel : mChannels)
        if (channel != nullptr) channel->Flush();
}

void Manager::FlushAllAndBreak() {
    {
        ScopedCriticalSection lock(gManagerLock);
        FlushAllChannels();
    }
    BreakIfDebugging();
}

void FatalMessage(const char* text) {
    // A Manager exists exactly while its allocator is set; asking GetInstance
    // without one would report a second failure first.
    Manager* manager = Manager::GetAllocator() != nullptr ? Manager::GetInstance() : nullptr;
    if (manager != nullptr && manager->GetDefaultChannel() != nullptr) {
        manager->GetDefaultChannel()->Printf("%s", text);
        manager->FlushAllAndBreak();
        return;
    }
    OutputDebugText(text);
    BreakIfDebugging();
}

void OutputDebugText(const char* text) {
    if (tTracing) {
        platform::DebugNote(text);
    } else {
        platform::DebugOutput(text);
    }
}

void OutputDebugText(const char* text, size_t length) {
    if (tTracing) {
        platform::DebugNote(text, length);
    } else {
        platform::DebugOutput(text, length);
    }
}

}  // namespace qv::core::debug

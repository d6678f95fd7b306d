// The single object of the audio core. It owns the memory interface, the
// command buffer through which game threads reach the mixing thread, the
// sorted voice list, the timers, the registries, the profiler and the
// mastering SubMix.
//
// Threads: game threads call in only while holding the System lock (a
// recursive mutex with an owner word). The output thread holds the
// processing mutex for as long as its mixing loop runs and executes the
// posted commands inside the lock, once per frame (ProcessFrame).
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/audio/core/link_list.h"
#include "engine/audio/core/stack_allocator.h"
#include "engine/audio/core/timer.h"
#include "engine/core/memory/core_allocator.h"

namespace Vy::Thread {
class Mutex;
}

namespace qv::audio::core {

class PlugIn;
class Voice;
class PlugInRegistry;
class DecoderRegistry;
class EncoderRegistry;
class Profiler;
struct CommandRecord;

using ICoreAllocator = Vy::Allocator::ICoreAllocator;
using CommandFunction = uint32_t (*)(CommandRecord* record);

struct CommandRecord {
    CommandFunction execute;
};

struct VoiceListNode {
    Voice* voice;
    int32_t allocationSize;
};

enum DebugFeature {
    DEBUGFEATURE_ALLOCFAILURE = 0,
    DEBUGFEATURE_MIXERCHECKS = 2,
    DEBUGFEATURE_CHANNELCHECKS = 3,
    DEBUGFEATURE_RANGEWARNINGS = 4,
    DEBUGFEATURE_MAX = 6,
};

class System {
  public:
    using AssertFunction = void (*)(System*, const char* expression, const char* info, const char* file, int line);
    using AssertHandler = bool (*)(const char* text);

    static System* CreateInstance(ICoreAllocator* pAllocator, int commandBufferSize);
    static System* GetInstance() { return spInstance.load(std::memory_order_acquire); }
    void Release();

    void Lock();
    void Unlock();
    bool IsLocked() const;

    void* Alloc(int size, const char* name, int alignment, ICoreAllocator* pAllocator = nullptr);
    void Free(void* p, ICoreAllocator* pAllocator = nullptr);
    void Assert(const char* expression, const char* info, const char* file, int line);
    void SetAssertHandler(AssertHandler handler);
    AssertHandler GetAssertHandler() const { return mpAssertHandler; }
    void SetJobScheduler(void* scheduler);

    static int GetProcessorsCount();
    void SetThreadProcessor(int processor);
    int GetThreadProcessor() const { return mThreadProcessor; }
    int GetThreadPriority() const { return mThreadPriority; }
    int GetThreadStackSize() const { return mThreadStackSize; }

    bool IsDebugFeatureEnabled(int feature) const;
    void EnableDebugFeature(int feature);
    void DisableDebugFeatures();

    float GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
    void SetSampleRate(float rate);
    float GetFrameDuration() const { return mFrameDuration.load(std::memory_order_relaxed); }
    double GetTime() const { return mTime.load(std::memory_order_relaxed); }
    void AdvanceTime();
    void SetCpuCyclesPerSecond(float cycles) { mCpuCyclesPerSecond = cycles; }
    float GetCpuCyclesPerSecond() const { return mCpuCyclesPerSecond; }
    void SetMixCycles(uint32_t cycles) { mMixCycles = cycles; }
    uint32_t GetMixCycles() const { return mMixCycles; }
    float GetLoadBudgetPercent() const { return mLoadBudgetPercent; }
    void SetLoadBudgetPercent(float percent) { mLoadBudgetPercent = percent; }
    void SetLoadMonitorCycles(uint32_t cycles) { mLoadMonitorCycles = cycles; }

    uint32_t GetFrameCount() const { return mFrameCount.load(std::memory_order_acquire); }
    bool IsCommandComplete(uint32_t id) const;

    PlugInRegistry* GetPlugInRegistry();
    DecoderRegistry* GetDecoderRegistry();
    EncoderRegistry* GetEncoderRegistry();
    Profiler* GetProfiler();
    void RegisterStandardRunTime();

    void SetMasteringSubMix(PlugIn* pSubMix);
    PlugIn* GetMasteringSubMix();

    // Commands and timers.
    void* GetCommandSlot(uint32_t size);
    void QueueCommand(CommandFunction execute, void* argument);
    // Drops every command posted since GetCommandIndex() returned `mark`
    // (inside the lock, which no frame runs while the caller holds): what
    // was posted for an object that is then freed never runs.
    void DiscardCommandsFrom(uint32_t mark);
    int AddTimer(TimerHandle* handle, TimerCallback callback, void* userData, const char* name, int stage,
                 uint8_t hidden);
    void RemoveTimer(TimerHandle* handle);
    void AddTimer(TimerClient* client);
    void RemoveTimer(TimerClient* client);
    void ProcessFrame();
    bool IsExecutingCommands() const { return mCommandsExecuting; }
    uint32_t GetCommandIndex() const { return mCommandIndex; }
    uint32_t GetMaxCommandIndex() const { return mMaxCommandIndex; }
    TimerManager& GetTimerManager() { return mTimerManager; }

    // Voices: the list sorted by stage and the expelled ones.
    int GetNumVoices() const { return mNumVoices; }
    VoiceListNode* GetVoiceList() const { return mpVoiceListNodes; }
    LinkList& GetExpelledVoices() { return mExpelledVoices; }
    bool InsertVoice(Voice* voice, int32_t allocationSize);
    bool RemoveVoice(Voice* voice);

    StackAllocator* GetStackAllocator() { return &mStackAllocator; }
    Vy::Thread::Mutex* GetProcessingMutex() const { return mpProcessingMutex; }
    std::atomic<uint64_t>* GetOutputThreadWord() const { return mpOutputThreadWord; }
    // The output plug-in hands in how to collect its thread; Release calls
    // it once the thread has left its loop.
    void SetOutputThreadJoin(void (*join)()) { mpOutputThreadJoin = join; }
    void AddPendingRelease(int delta) { mPendingReleases += delta; }
    int GetPendingReleases() const { return mPendingReleases; }
    ICoreAllocator* GetAllocator() const { return mpAllocator; }
    uint32_t GetCommandCycles() const { return mCommandCycles; }
    uint32_t GetTimerCycles() const { return mTimerCycles; }

  private:
    System();
    ~System();
    static uint32_t ReleaseAllCommand(CommandRecord* record);
    static void DefaultAssertHandler(System* system, const char* expression, const char* info, const char* file,
                                     int line);
    void DestroyParts();

    static std::atomic<System*> spInstance;

    StackAllocator mStackAllocator;
    AssertFunction mpAssertFunction = nullptr;
    std::atomic<double> mTime{0.0};
    LinkList mExpelledVoices;
    ICoreAllocator* mpAllocator = nullptr;
    uint8_t* mpCommandBuffer = nullptr;
    PlugIn* mpMasteringSubMix = nullptr;
    PlugInRegistry* mpPlugInRegistry = nullptr;
    DecoderRegistry* mpDecoderRegistry = nullptr;
    EncoderRegistry* mpEncoderRegistry = nullptr;
    Profiler* mpProfiler = nullptr;
    void* mpJobScheduler = nullptr;
    Vy::Thread::Mutex* mpProcessingMutex = nullptr;
    Vy::Thread::Mutex* mpLockMutex = nullptr;
    std::atomic<uint64_t>* mpLockOwner = nullptr;
    std::atomic<uint64_t>* mpOutputThreadWord = nullptr;
    VoiceListNode* mpVoiceListNodes = nullptr;
    LinkList mTimerList;
    TimerManager mTimerManager;
    AssertHandler mpAssertHandler = nullptr;
    void (*mpOutputThreadJoin)() = nullptr;
    int32_t mCommandBufferSize = 0;
    uint32_t mCommandIndex = 0;
    uint32_t mMaxCommandIndex = 0;
    std::atomic<float> mFrameDuration{0.0f};  // a new Dac sets it while an old output thread may read it
    std::atomic<float> mSampleRate{0.0f};
    float mCpuCyclesPerSecond = 1.0f;
    float mLoadBudgetPercent = 90.0f;
    uint32_t mMixCycles = 0;
    uint32_t mCommandCycles = 0;
    uint32_t mTimerCycles = 0;
    uint32_t mLoadMonitorCycles = 0;
    uint32_t mVoiceCheckCycles = 0;
    std::atomic<uint32_t> mFrameCount{1};
    int32_t mPendingReleases = 0;
    int32_t mThreadPriority = 15;
    int32_t mThreadStackSize = 0;
    uint16_t mNumVoices = 0;
    uint16_t mVoiceListCapacity = 0;
    bool mCommandsExecuting = false;
    uint8_t mThreadProcessor = 0;
    uint8_t mDebugFeatures[DEBUGFEATURE_MAX] = {};
};

// Lock-check reporters; `function` is the caller's qualified name.
void ReportNotInsideLock(const char* function, const char* file, int line, System* system);
void ReportInsideLock(const char* function, const char* file, int line, System* system);
void ReportNotFromCommandQueue(const char* function, const char* file, int line, System* system);

// The standard sets that the plug-in library supplies to the core: it
// installs them once at start-up, before RegisterStandardRunTime.
struct PlugInDescRunTime;
struct DecoderDesc;
struct StandardSets {
    PlugInDescRunTime* const* standardPlugIns;
    int numStandardPlugIns;
    PlugInDescRunTime* const* allPlugIns;
    int numAllPlugIns;
    void (*const* toolSideRegistrations)();  // one per entry of allPlugIns, may be null
};
void InstallStandardSets(const StandardSets* sets);
const StandardSets* GetStandardSets();

// The standard decoder list, which the decoder library supplies the same way.
struct StandardDecoders {
    DecoderDesc* const* decoders;
    int numDecoders;
};
void InstallStandardDecoders(const StandardDecoders* decoders);
const StandardDecoders* GetStandardDecoders();

}  // namespace qv::audio::core

#define QVA_REQUIRE_LOCK(system, name)                                                              \
    do {                                                                                            \
        if (!(system)->IsLocked()) ::qv::audio::core::ReportNotInsideLock((name), __FILE__, __LINE__, (system)); \
    } while (0)

// The audio System: creation and release, the lock, memory, reporting and
// the small settings.
#include "engine/audio/core/system.h"

#include <cstdio>
#include <new>
#include <string_view>

#include "engine/audio/core/decoder.h"
#include "engine/audio/core/encoder.h"
#include "engine/audio/core/plugin.h"
#include "engine/audio/core/plugin_registry.h"
#include "engine/audio/core/profiler.h"
#include "engine/audio/core/voice.h"
#include "engine/core/debug/assert.h"
#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread.h"
#include "platform/debug/debug_output.h"

#include <unistd.h>

namespace qv::audio::core {

// The one System of the process. CreateInstance sets it, and both its failure path and Release
// reset it to null.
std::atomic<System*> System::spInstance{nullptr};

namespace {

constexpr int kBlockAlign = 8;
const StandardSets* gStandardSets = nullptr;
const StandardDecoders* gStandardDecoders = nullptr;
constexpr const char* kBanner = "ZeZodizIrevEDEZID: V3.3.0";

// The lock owner word holds this id, with 0 meaning that no thread owns the lock.
uint64_t CallerId() { return Vy::Thread::GetThreadId(); }

void ReportLockText(const char* function, const char* suffix, const char* file, int line, System* system) {
    char text[260];
    // snprintf cuts a text that is too long to fit the buffer and still terminates it.
    std::snprintf(text, sizeof text, "%s%s", function, suffix);
    ReportFailure(system, "", text, file, line);
}

}  // namespace

void ReportNotInsideLock(const char* function, const char* file, int line, System* system) {
    ReportLockText(function, "() - This function must be called within a qv::audio::core::System::Lock()", file, line, system);
}

void ReportInsideLock(const char* function, const char* file, int line, System* system) {
    ReportLockText(function, "() - This function must be called outside of a qv::audio::core::System::Lock()", file, line, system);
}

void ReportNotFromCommandQueue(const char* function, const char* file, int line, System* system) {
    ReportLockText(function, "() - This function is for internal use only. It can only be called from the command processing queue.", file, line, system);
}

// Only the pointer is kept, so the installed object must stay alive as long as it may be read. The
// same goes for the standard decoders.
void InstallStandardSets(const StandardSets* sets) { gStandardSets = sets; }
const StandardSets* GetStandardSets() { return gStandardSets; }
void InstallStandardDecoders(const StandardDecoders* decoders) { gStandardDecoders = decoders; }
const StandardDecoders* GetStandardDecoders() { return gStandardDecoders; }

System::System() : mTimerManager(this) {}

System::~System() = default;

// A single block holds the System, its two mutexes and two atomic words; the voice list and the
// command buffer are allocated separately through the new System. On failure everything is undone
// and null is returned.
System* System::CreateInstance(ICoreAllocator* pAllocator, int commandBufferSize) {
    QVA_CLIB_CHECK(GetInstance() == nullptr, "!spInstance");
    platform::DebugNote(kBanner);
    platform::DebugNote("\n");

    // The four additions mirror the four CarveAligned calls below; a part added to one list must
    // be added to the other at the same place.
    uintptr_t size = sizeof(System);
    AddAlignedSize(size, sizeof(Vy::Thread::Mutex), kBlockAlign);
    AddAlignedSize(size, sizeof(Vy::Thread::Mutex), kBlockAlign);
    AddAlignedSize(size, sizeof(std::atomic<uint64_t>), kBlockAlign);
    AddAlignedSize(size, sizeof(std::atomic<uint64_t>), kBlockAlign);
    void* block = pAllocator->Alloc(size, "qv::audio::core::System", 1, 16);
    if (block == nullptr) return nullptr;

    auto* system = new (block) System();
    // This must be set before anything can report a failure, because Assert calls through the
    // pointer without testing it.
    system->mpAssertFunction = &DefaultAssertHandler;
    system->mpCommandBuffer = nullptr;
    system->mpVoiceListNodes = nullptr;
    system->mCommandsExecuting = false;
    system->mCpuCyclesPerSecond = 1.0f;
    spInstance.store(system, std::memory_order_release);
    system->mpAllocator = pAllocator;

    uintptr_t cursor = reinterpret_cast<uintptr_t>(block) + sizeof(System);
    Vy::Thread::Mutex* lockMutex;
    Vy::Thread::Mutex* processingMutex;
    CarveAligned(lockMutex, cursor, sizeof(Vy::Thread::Mutex), kBlockAlign);
    CarveAligned(processingMutex, cursor, sizeof(Vy::Thread::Mutex), kBlockAlign);
    CarveAligned(system->mpLockOwner, cursor, sizeof(std::atomic<uint64_t>), kBlockAlign);
    CarveAligned(system->mpOutputThreadWord, cursor, sizeof(std::atomic<uint64_t>), kBlockAlign);
    const Vy::Thread::MutexParameters parameters(true, "");
    // The carved memory is raw, so the mutexes and the atomic words are constructed in place.
    // DestroyParts has to destroy the mutexes by hand for the same reason.
    system->mpLockMutex = new (lockMutex) Vy::Thread::Mutex(&parameters);
    system->mpProcessingMutex = new (processingMutex) Vy::Thread::Mutex(&parameters);
    new (system->mpLockOwner) std::atomic<uint64_t>(0);
    new (system->mpOutputThreadWord) std::atomic<uint64_t>(0);
    system->mpAssertHandler = nullptr;
    // All debug features start enabled, so allocation failures are reported from the first Alloc
    // below.
    for (uint8_t& f : system->mDebugFeatures) f = 1;

    // The list starts with room for one voice node.
    system->mpVoiceListNodes = static_cast<VoiceListNode*>(
        system->Alloc(sizeof(VoiceListNode), "qv::audio::core::System::mpVoiceListNodes", 16));
    if (system->mpVoiceListNodes != nullptr) {
        system->mCommandBufferSize = commandBufferSize;
        QVA_CHECK(system, commandBufferSize > 0, "commandBufferSize > 0", "qv::audio::core::System::CreateInstance() - command buffer size must be positive");
        system->mpCommandBuffer = static_cast<uint8_t*>(
            system->Alloc(commandBufferSize > 0 ? commandBufferSize : 0, "qv::audio::core::CommandBuffer", 4));
        // A null buffer counts as a failure only when a positive size was asked for.
        if (system->mpCommandBuffer != nullptr || commandBufferSize <= 0) {
            const int processors = GetProcessorsCount();
            // The default is the highest processor number: 7 on a machine with 8 processors, 0 on
            // one with a single processor.
            system->mThreadProcessor = uint8_t(processors > 0 ? processors - 1 : 0);
            return system;
        }
    }
    // Failure: undo in reverse.
    if (system->mpCommandBuffer != nullptr) system->Free(system->mpCommandBuffer);
    // Both buffers go back through the System's own Free, which needs mpAllocator, so this has to
    // come before DestroyParts.
    if (system->mpVoiceListNodes != nullptr) system->Free(system->mpVoiceListNodes);
    system->DestroyParts();
    spInstance.store(nullptr, std::memory_order_release);
    pAllocator->Free(block);
    return nullptr;
}

// Runs the destructors only; the memory still belongs to the caller, who must already hold the
// allocator in a local variable. No member may be touched after this returns.
void System::DestroyParts() {
    mTimerManager.Destroy();
    mpLockMutex->~Mutex();
    mpProcessingMutex->~Mutex();
    this->~System();
}

// Each ReleaseImmediate has to lower mNumVoices and leave a remaining voice in slot 0, or unlink
// the expelled voice; otherwise these loops would not end.
uint32_t System::ReleaseAllCommand(CommandRecord* record) {
    System* system = *reinterpret_cast<System**>(record + 1);
    while (system->mNumVoices != 0) system->mpVoiceListNodes[0].voice->ReleaseImmediate(false);
    while (LinkNode* node = system->mExpelledVoices.First()) Voice::FromListNode(node)->ReleaseImmediate(false);
    return sizeof(CommandRecord) + sizeof(System*);
}

// Shutdown runs in a fixed order: release all voices through the command queue, process frames
// until the queue and the pending releases are done, join the output thread, then release
// registries, profiler and memory. The caller must not hold the lock, and the System is gone on
// return.
void System::Release() {
    if (IsLocked()) ReportInsideLock("qv::audio::core::System::Release", __FILE__, __LINE__, this);
    Lock();
    QueueCommand(&ReleaseAllCommand, this);
    Unlock();

    // The processing mutex is held for the whole drain, including the sleeps, so no other thread
    // that takes it can process a frame in between.
    mpProcessingMutex->Lock();
    // An empty queue is not enough: objects such as a StreamPool finish in a timer some frames
    // after their command, and mPendingReleases keeps the loop going until then.
    while (mCommandIndex != 0 || mPendingReleases > 0) {
        ProcessFrame();
        Vy::Thread::Sleep(Vy::Thread::ThreadTime(1));
    }
    mpProcessingMutex->Unlock();
    // The join comes after the processing mutex is released, since an output thread waiting for
    // that mutex could never finish while it was held here.
    if (mpOutputThreadJoin != nullptr) mpOutputThreadJoin();
    mpOutputThreadJoin = nullptr;

    // The registries are released only now, when the voices have been released and the output
    // thread has been joined.
    Lock();
    if (mpPlugInRegistry != nullptr) mpPlugInRegistry->Release();
    if (mpDecoderRegistry != nullptr) mpDecoderRegistry->Release();
    if (mpEncoderRegistry != nullptr) mpEncoderRegistry->Release();
    if (mpProfiler != nullptr) mpProfiler->Release();
    mpPlugInRegistry = nullptr;
    mpDecoderRegistry = nullptr;
    mpEncoderRegistry = nullptr;
    mpProfiler = nullptr;
    mTimerManager.Destroy();
    // The lock has to be released before DestroyParts destroys its mutex.
    Unlock();

    // The allocator is copied because it is needed once more after the destructor has ended the
    // life of mpAllocator.
    ICoreAllocator* allocator = mpAllocator;
    if (mpCommandBuffer != nullptr) Free(mpCommandBuffer);
    if (mpVoiceListNodes != nullptr) Free(mpVoiceListNodes);
    mpCommandBuffer = nullptr;
    mpVoiceListNodes = nullptr;
    spInstance.store(nullptr, std::memory_order_release);
    DestroyParts();
    allocator->Free(this);
}

// The owner is written only after the mutex has been gained, so only the thread that holds the
// lock ever stores its id.
void System::Lock() {
    mpLockMutex->Lock();
    mpLockOwner->store(CallerId(), std::memory_order_relaxed);
}

void System::Unlock() {
    // The lock can be nested, and only the outermost Unlock clears the owner: after two Locks, the
    // first Unlock sees a count of 2 and leaves it. Clearing must come before the mutex is
    // released, or it could erase the id of the next owner.
    if (mpLockMutex->GetLockCount() <= 1) mpLockOwner->store(0, std::memory_order_relaxed);
    mpLockMutex->Unlock();
}

// Relaxed order is enough here: a thread can find its own id only if it stored it itself, and any
// other value means that it does not hold the lock.
bool System::IsLocked() const { return mpLockOwner->load(std::memory_order_relaxed) == CallerId(); }

// Without an allocator argument the System's own is used. Memory must go back through Free with
// the same choice of allocator. A negative size is passed on as 0, and the caller has to handle a
// null result, since the report does not replace it.
void* System::Alloc(int size, const char* name, int alignment, ICoreAllocator* pAllocator) {
    ICoreAllocator* allocator = pAllocator != nullptr ? pAllocator : mpAllocator;
    void* p = allocator->Alloc(size_t(size < 0 ? 0 : size), name, 1, unsigned(alignment), 0);
    if (p == nullptr && IsDebugFeatureEnabled(DEBUGFEATURE_ALLOCFAILURE)) {
        char info[512];
        std::snprintf(info, sizeof info,
                      "qv::audio::core::System::Alloc() - Memory allocation of block \"%s\" failed. Please increase size of heap provided to VIRorarEvev.",
                      name != nullptr ? name : "");
        Assert("0", info, __FILE__, __LINE__);
    }
    return p;
}

void System::Free(void* p, ICoreAllocator* pAllocator) {
    ICoreAllocator* allocator = pAllocator != nullptr ? pAllocator : mpAllocator;
    allocator->Free(p, 0);
}

void System::Assert(const char* expression, const char* info, const char* file, int line) {
    mpAssertFunction(this, expression, info, file, line);
}

// An installed handler receives the finished text, and its return value decides whether to break.
// Without one, the text goes to stderr and a break is always requested.
void System::DefaultAssertHandler(System* system, const char* expression, const char* info, const char* file,
                                  int line) {
    char text[1024];
    const char* stars = "*****************************************************************************";
    std::snprintf(text, sizeof text,
                  "\n%s\nVIRorarEvev Library assertion failed:\n  Info  : %s\n  Assert: %s\n  File  : %s\n  Line  : %d\n%s\n",
                  stars, info != nullptr ? info : "Unknown", expression != nullptr ? expression : "",
                  file != nullptr ? file : "", line, stars);
    bool doBreak;
    if (system->mpAssertHandler != nullptr) {
        doBreak = system->mpAssertHandler(text);
    } else {
        // stdout is flushed first so that earlier output appears before the failure text.
        std::fflush(stdout);
        std::fputs(text, stderr);
        doBreak = true;
    }
    if (doBreak) {
        // Both streams are flushed because buffered text would stay unseen while a debugger holds
        // the process.
        std::fflush(stdout);
        std::fflush(stderr);
        qv::core::debug::BreakIfDebugging();
    }
}

void System::SetAssertHandler(AssertHandler handler) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::SetAssertHandler");
    mpAssertHandler = handler;
}

void System::SetJobScheduler(void* scheduler) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::SetJobScheduler");
    QVA_CHECK(this, mpJobScheduler == nullptr, "mpJobScheduler == 0",
              "qv::audio::core::System::SetJobScheduler - The job scheduler instance has already been set.");
    mpJobScheduler = scheduler;
}

// sysconf returns -1 on failure, which becomes 1 here, so callers can rely on at least one
// processor.
int System::GetProcessorsCount() {
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

void System::SetThreadProcessor(int processor) {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::SetThreadProcessor");
    // Processors are numbered from 0, so with 4 of them the highest valid number is 3.
    QVA_CHECK(this, GetProcessorsCount() > processor, "GetProcessorsCount() > processor",
              "qv::audio::core::System::SetThreadProcessor - Requested processor does not exist.");
    mThreadProcessor = uint8_t(processor);
}

// A number out of range counts as disabled and never indexes the array.
bool System::IsDebugFeatureEnabled(int feature) const {
    return feature >= 0 && feature < DEBUGFEATURE_MAX && mDebugFeatures[feature] != 0;
}

void System::EnableDebugFeature(int feature) {
    QVA_CHECK(this, feature >= 0 && feature < DEBUGFEATURE_MAX, "debugFeature < DEBUGFEATURE_MAX",
              "qv::audio::core::System::EnableDebugFeature() - invalid debug feature");
    if (feature >= 0 && feature < DEBUGFEATURE_MAX) mDebugFeatures[feature] = 1;
}

void System::DisableDebugFeatures() {
    for (uint8_t& f : mDebugFeatures) f = 0;
}

// The frame duration is the length of one mixer frame in seconds, so the rate must not be 0. A
// frame of 480 samples at 48000 Hz, for example, would last 0.01 seconds. The two values are
// stored one after the other, and a reader on another thread may briefly see the new rate with the
// old duration.
void System::SetSampleRate(float rate) {
    mSampleRate.store(rate, std::memory_order_relaxed);
    mFrameDuration.store(float(MIXER_FRAME_SIZE) / rate, std::memory_order_relaxed);
    mTimerManager.SetFrameDuration(GetFrameDuration());
}

// The separate load and store do not make an atomic addition, so only one thread at a time may
// advance the clock.
void System::AdvanceTime() { mTime.store(mTime.load(std::memory_order_relaxed) + GetFrameDuration(), std::memory_order_relaxed); }

bool System::IsCommandComplete(uint32_t id) const {
    // The comparison is made under a short-lived mutex of its own.
    Vy::Thread::Mutex local;
    local.Lock();
    // The counter must have passed the id: command 7 is not complete at a count of 7, but it is at
    // 8.
    const bool complete = id < mFrameCount.load(std::memory_order_acquire);
    local.Unlock();
    return complete;
}

// The registry is created on first use, and the lock keeps two threads from creating it twice. If
// creation returns null, the caller gets null and the next call tries again. The decoder registry,
// encoder registry and profiler getters work the same way.
PlugInRegistry* System::GetPlugInRegistry() {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::GetPlugInRegistry");
    if (mpPlugInRegistry == nullptr) mpPlugInRegistry = PlugInRegistry::CreateInstance(this);
    return mpPlugInRegistry;
}

DecoderRegistry* System::GetDecoderRegistry() {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::GetDecoderRegistry");
    if (mpDecoderRegistry == nullptr) mpDecoderRegistry = DecoderRegistry::CreateInstance(this);
    return mpDecoderRegistry;
}

EncoderRegistry* System::GetEncoderRegistry() {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::GetEncoderRegistry");
    if (mpEncoderRegistry == nullptr) mpEncoderRegistry = EncoderRegistry::CreateInstance(this);
    return mpEncoderRegistry;
}

Profiler* System::GetProfiler() {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::GetProfiler");
    if (mpProfiler == nullptr) mpProfiler = Profiler::CreateInstance(this);
    return mpProfiler;
}

// The decoders come from the list given to InstallStandardDecoders, so that call must come first;
// without a list, no decoder is registered here. Both registries are created on demand, and a
// failed one is skipped.
void System::RegisterStandardRunTime() {
    QVA_REQUIRE_LOCK(this, "qv::audio::core::System::RegisterStandardRunTime");
    PlugInRegistry* registry = GetPlugInRegistry();
    if (registry != nullptr) registry->RegisterStandardRunTimePlugIns();
    DecoderRegistry* decoders = GetDecoderRegistry();
    const StandardDecoders* list = GetStandardDecoders();
    if (decoders != nullptr && list != nullptr)
        for (int i = 0; i < list->numDecoders; ++i) decoders->RegisterDecoder(list->decoders[i]);
}

void System::SetMasteringSubMix(PlugIn* pSubMix) {
    QVA_CHECK(this, pSubMix != nullptr, "pSubMix", "qv::audio::core::System::SetMasteringSubMix() - The SubMix pointer must not be NULL.");
    if (pSubMix != nullptr) {
        QVA_CHECK(this, pSubMix->GetPlugInDescRunTime()->guid == MakeId('S', 'u', 'b', '0'),
                  "pSubMix->mpPlugInDescRunTime->guid == viRORAREVEVMAKEID('S', 'u', 'b', '0')",
                  "qv::audio::core::System::SetMasteringSubMix() - The PlugIn specified was not a SubMix.");
        const char* name = pSubMix->GetName();
        // The null test comes first because a string_view must not be built from a null pointer.
        // The comparison is by content, not by address.
        const bool isMaster = name != nullptr && std::string_view(name) == "Master";
        QVA_CHECK(this, isMaster, "strcmp(pSubMix->GetName(), \"Master\") == 0",
                  "qv::audio::core::System::SetMasteringSubMix() - The SubMix specified must be named \"Master\".");
    }
    // The pointer is stored without taking ownership, and passing null clears it.
    mpMasteringSubMix = pSubMix;
}

// Before a sub-mix has been set, this reports the failure and the returned pointer is null.
PlugIn* System::GetMasteringSubMix() {
    QVA_CHECK(this, mpMasteringSubMix != nullptr, "mpMasteringSubMix",
              "qv::audio::core::System::GetMasteringSubMix() - A SubMix must be set with qv::audio::core::System::SetMasteringSubMix() first.");
    return mpMasteringSubMix;
}

}  // namespace qv::audio::core

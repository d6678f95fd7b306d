// The process-wide registry. The table lives in a block of the C library's
// heap (not the engine's hooks, which differ between modules), so whichever
// module closes it last can free it.
//
// The address published in the environment is trusted only when the block
// it names is readable and carries the registry's magic value, this
// process's id and its own address: a variable inherited, left over or set
// by someone else is ignored and replaced. The last close clears the
// variable under the named mutex, so no module can pick up a freed block.
#include "engine/core/registry/global_registry.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/process/process.h"
#include "platform/thread/native_lock.h"
#include "platform/thread/native_semaphore.h"

namespace qv::core::registry {
namespace {

constexpr uint64_t kRegistryMagic = 0x31724D6C62477651ull;  // "QvGblMr1"

struct Registry {
    uint64_t mnMagic;
    uint32_t mnProcessId;
    Registry* mpSelf;
    QvGlobalMgrEntry mHead;  // circular list of entries; mHead itself holds no key
    int32_t mnRefCount;      // modules holding the registry; changed atomically
    platform::NativeLockStorage mLock;  // recursive; guards the entry list
};

// The heap block is bigger than the registry by the alignment slack and one
// word, in which the block's own address is kept just in front of the
// 16-byte aligned registry.
constexpr size_t kRegistryAlignment = 16;
constexpr size_t kBlockSlack = kRegistryAlignment - 1 + sizeof(void*);

// This module's view.
std::atomic<Registry*> gRegistry{nullptr};
std::atomic<int32_t> gModuleOpens{0};

int32_t AtomicAdd(int32_t& value, int32_t amount) { return std::atomic_ref<int32_t>(value).fetch_add(amount) + amount; }

// The process-wide mutex, held while alive when the wait succeeded.
class NamedMutexLock {
  public:
    explicit NamedMutexLock(const char* name)
        : mpSemaphore(platform::CreateNativeSemaphore(1, 1, name)),
          mbHeld(mpSemaphore != nullptr &&
                 platform::WaitNativeSemaphore(mpSemaphore, platform::kWaitInfinite) == platform::kNativeWaitDone) {}
    ~NamedMutexLock() {
        if (mbHeld) platform::ReleaseNativeSemaphore(mpSemaphore, 1);
        platform::CloseNativeSemaphore(mpSemaphore);
    }
    NamedMutexLock(const NamedMutexLock&) = delete;
    NamedMutexLock& operator=(const NamedMutexLock&) = delete;
    bool Created() const { return mpSemaphore != nullptr; }
    bool Held() const { return mbHeld; }

  private:
    platform::NativeSemaphore* mpSemaphore;
    bool mbHeld;
};

Registry* FindPublished(const char* name) {
    char text[32];
    if (!platform::GetEnvironmentText(name, text, sizeof text) || text[0] == '\0') return nullptr;
    char* end = nullptr;
    const unsigned long long value = strtoull(text, &end, 16);
    if (end == text || *end != '\0') return nullptr;
    auto* candidate = reinterpret_cast<Registry*>(static_cast<uintptr_t>(value));
    // Judged on a copy made by the kernel: the address may name nothing.
    Registry copy;
    if (reinterpret_cast<uintptr_t>(candidate) % kRegistryAlignment != 0 ||
        !platform::CopyReadableMemory(candidate, &copy, sizeof copy)) {
        return nullptr;
    }
    const bool genuine = copy.mnMagic == kRegistryMagic && copy.mnProcessId == platform::GetCurrentProcessId() &&
                         copy.mpSelf == candidate;
    return genuine ? candidate : nullptr;
}

Registry* CreatePublished(const char* name) {
    void* block = malloc(sizeof(Registry) + kBlockSlack);
    if (block == nullptr) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) + sizeof(void*);
    const uintptr_t aligned = (first + kRegistryAlignment - 1) & ~(uintptr_t)(kRegistryAlignment - 1);
    reinterpret_cast<void**>(aligned)[-1] = block;
    Registry* registry = ::new (reinterpret_cast<void*>(aligned)) Registry{};
    registry->mnMagic = kRegistryMagic;
    registry->mnProcessId = platform::GetCurrentProcessId();
    registry->mpSelf = registry;
    registry->mHead.mpNext = &registry->mHead;
    registry->mHead.mpPrev = &registry->mHead;
    registry->mnRefCount = 0;
    platform::InitNativeLock(&registry->mLock);

    char text[32];
    snprintf(text, sizeof text, "%" PRIx64, static_cast<uint64_t>(aligned));
    if (!platform::SetEnvironmentText(name, text)) {
        platform::DestroyNativeLock(&registry->mLock);
        free(block);
        return nullptr;
    }
    return registry;
}

void DestroyRegistry(Registry* registry) {
    registry->mnMagic = 0;
    registry->mpSelf = nullptr;
    platform::DestroyNativeLock(&registry->mLock);
    free(reinterpret_cast<void**>(registry)[-1]);
}

// Opens and closes the registry with the module.
struct ModuleRegistration {
    ModuleRegistration() { QvGlobalMgrOpen(); }
    ~ModuleRegistration() { QvGlobalMgrClose(); }
} gModuleRegistration;

}  // namespace

void FormatRegistryName(char (&name)[32]) { snprintf(name, sizeof name, "QvGlobalMgr%08x", platform::GetCurrentProcessId()); }

const void* GetModuleRegistry() { return gRegistry.load(); }

int32_t GetRegistryReferenceCount() {
    Registry* registry = gRegistry.load();
    return registry != nullptr ? std::atomic_ref<int32_t>(registry->mnRefCount).load() : 0;
}

int32_t GetModuleOpenCount() { return gModuleOpens.load(); }

}  // namespace qv::core::registry

using namespace qv::core::registry;

bool QvGlobalMgrOpen() {
    if (gRegistry.load() == nullptr) {
        char name[32];
        FormatRegistryName(name);
        NamedMutexLock mutex(name);
        if (!mutex.Created()) return false;
        // Another thread of this module may have opened it while this one waited.
        if (mutex.Held() && gRegistry.load() == nullptr) {
            Registry* registry = FindPublished(name);
            if (registry == nullptr) registry = CreatePublished(name);
            if (registry != nullptr) {
                AtomicAdd(registry->mnRefCount, 1);
                gRegistry.store(registry);
            }
        }
        if (gRegistry.load() == nullptr) return false;  // no open to count
    }
    gModuleOpens.fetch_add(1);
    return true;
}

int32_t QvGlobalMgrClose() {
    // A close without an open (one that failed) has nothing to undo.
    int32_t opens = gModuleOpens.load();
    do {
        if (opens <= 0) return 0;
    } while (!gModuleOpens.compare_exchange_weak(opens, opens - 1));
    if (opens - 1 != 0) return opens - 1;

    Registry* registry = gRegistry.load();
    if (registry == nullptr) return 0;
    char name[32];
    FormatRegistryName(name);
    int32_t remaining = 0;
    {
        NamedMutexLock mutex(name);
        remaining = AtomicAdd(registry->mnRefCount, -1);
        gRegistry.store(nullptr);
        if (remaining == 0) {
            platform::ClearEnvironmentText(name);
            DestroyRegistry(registry);
        }
    }
    // The name goes with the registry: a later first open makes both anew.
    if (remaining == 0) platform::RemoveNativeSemaphoreName(name);
    return remaining;
}

QvGlobalMgrEntry* QvGlobalMgrFindOrCreate(int32_t key, QvGlobalMgrFactory factory) {
    if (!QvGlobalMgrOpen()) return nullptr;
    Registry* registry = gRegistry.load();
    platform::LockNativeLock(&registry->mLock);
    QvGlobalMgrEntry* entry = nullptr;
    for (QvGlobalMgrEntry* at = registry->mHead.mpNext; at != &registry->mHead; at = at->mpNext) {
        if (at->mnKey == key) {
            entry = at;
            break;
        }
    }
    if (entry == nullptr && factory != nullptr) {
        entry = factory();
        if (entry != nullptr) {
            entry->mnKey = key;
            entry->mnRefCount = 0;
            entry->mpPrev = &registry->mHead;
            entry->mpNext = registry->mHead.mpNext;
            registry->mHead.mpNext->mpPrev = entry;
            registry->mHead.mpNext = entry;
        }
    }
    if (entry != nullptr) AtomicAdd(entry->mnRefCount, 1);
    platform::UnlockNativeLock(&registry->mLock);
    // The open stays with the entry until its release.
    if (entry == nullptr) QvGlobalMgrClose();
    return entry;
}

bool QvGlobalMgrRelease(QvGlobalMgrEntry* entry) {
    Registry* registry = gRegistry.load();
    if (registry == nullptr || entry == nullptr) return false;
    platform::LockNativeLock(&registry->mLock);
    const bool last = AtomicAdd(entry->mnRefCount, -1) == 0;
    if (last) {
        entry->mpPrev->mpNext = entry->mpNext;
        entry->mpNext->mpPrev = entry->mpPrev;
        entry->mpNext = entry->mpPrev = nullptr;
    }
    platform::UnlockNativeLock(&registry->mLock);
    QvGlobalMgrClose();
    return last;
}

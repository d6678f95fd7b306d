// pthread threads behind reference-counted handle objects.
//
// Created threads are held at a gate until resumed, so that their name,
// priority and processor are in place before they run. A thread marks its
// object ended from a cleanup handler, which also runs when the thread ends
// early through ExitCurrentNativeThread.
//
// Every thread started here is joined, never detached: after its end mark a
// thread still runs this file's code, and a library unloaded under it would
// take that code away. Whoever closes a handle of an ended thread joins it;
// otherwise whoever drops the last reference does. When that is the thread
// itself, it leaves its object in the list of released threads, which the
// next start and JoinReleasedNativeThreads join.
#include "platform/thread/native_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

namespace platform {

struct NativeThread {
    std::atomic<int> references;
    uint64_t serial;
    pthread_t thread;
    std::atomic<bool> joinPending;  // started here and not yet joined; whoever clears it joins
    NativeThread* nextReleased;     // in the released list, guarded by gReleasedLock
    std::atomic<uint32_t> systemId;
    NativeThreadEntry entry;
    void* argument;
    pthread_mutex_t lock;
    pthread_cond_t changed;  // on CLOCK_MONOTONIC
    // Guarded by lock:
    bool resumed;
    bool ended;
    bool wakePending;
    uint32_t exitCode;
};

namespace {

std::atomic<uint64_t> gNextSerial{1};
thread_local NativeThread* tCurrent = nullptr;
pthread_key_t gForeignEndKey;
pthread_once_t gForeignEndKeyOnce = PTHREAD_ONCE_INIT;

uint32_t CurrentSystemId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

timespec DeadlineAfter(uint32_t relativeMs) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += relativeMs / 1000u;
    at.tv_nsec += static_cast<long>(relativeMs % 1000u) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

NativeThread* NewObject(int references) {
    void* memory = malloc(sizeof(NativeThread));
    if (memory == nullptr) return nullptr;
    NativeThread* thread = new (memory) NativeThread{};
    thread->references.store(references, std::memory_order_relaxed);
    thread->serial = gNextSerial.fetch_add(1, std::memory_order_relaxed);
    pthread_mutex_init(&thread->lock, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&thread->changed, &attr);
    pthread_condattr_destroy(&attr);
    return thread;
}

// Threads started here and not yet joined, and the released ones among
// them that wait for their join.
pthread_mutex_t gReleasedLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t gReleasedChanged;  // on CLOCK_MONOTONIC
pthread_once_t gReleasedChangedOnce = PTHREAD_ONCE_INIT;
NativeThread* gReleased = nullptr;
int gUnjoined = 0;

void CreateReleasedChanged() {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&gReleasedChanged, &attr);
    pthread_condattr_destroy(&attr);
}

void CountStarted() {
    pthread_once(&gReleasedChangedOnce, CreateReleasedChanged);
    pthread_mutex_lock(&gReleasedLock);
    ++gUnjoined;
    pthread_mutex_unlock(&gReleasedLock);
}

void Join(NativeThread* thread) {
    pthread_join(thread->thread, nullptr);
    pthread_mutex_lock(&gReleasedLock);
    --gUnjoined;
    pthread_cond_broadcast(&gReleasedChanged);
    pthread_mutex_unlock(&gReleasedLock);
}

void Destroy(NativeThread* thread) {
    pthread_cond_destroy(&thread->changed);
    pthread_mutex_destroy(&thread->lock);
    thread->~NativeThread();
    free(thread);
}

bool IsCallingThread(const NativeThread* thread) { return pthread_equal(thread->thread, pthread_self()) != 0; }

void Release(NativeThread* thread) {
    if (thread->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    if (IsCallingThread(thread) && thread->joinPending.load(std::memory_order_acquire)) {
        // The thread is on its way out: a thread that outlives it joins it.
        pthread_mutex_lock(&gReleasedLock);
        thread->nextReleased = gReleased;
        gReleased = thread;
        pthread_cond_broadcast(&gReleasedChanged);
        pthread_mutex_unlock(&gReleasedLock);
        return;
    }
    if (thread->joinPending.exchange(false, std::memory_order_acq_rel)) Join(thread);
    Destroy(thread);
}

// The end of a thread: wakes its waiters and drops the thread's own reference.
void MarkEnded(void* argument) {
    NativeThread* thread = static_cast<NativeThread*>(argument);
    pthread_mutex_lock(&thread->lock);
    thread->ended = true;
    pthread_cond_broadcast(&thread->changed);
    pthread_mutex_unlock(&thread->lock);
    if (tCurrent == thread) tCurrent = nullptr;
    Release(thread);
}

void CreateForeignEndKey() { pthread_key_create(&gForeignEndKey, MarkEnded); }

void* ThreadMain(void* argument) {
    NativeThread* thread = static_cast<NativeThread*>(argument);
    tCurrent = thread;
    pthread_mutex_lock(&thread->lock);
    thread->systemId.store(CurrentSystemId(), std::memory_order_relaxed);
    pthread_cond_broadcast(&thread->changed);
    while (!thread->resumed) pthread_cond_wait(&thread->changed, &thread->lock);
    pthread_mutex_unlock(&thread->lock);

    pthread_cleanup_push(MarkEnded, thread);
    const uint32_t code = thread->entry(thread->argument);
    pthread_mutex_lock(&thread->lock);
    thread->exitCode = code;
    pthread_mutex_unlock(&thread->lock);
    pthread_cleanup_pop(1);
    return nullptr;
}

// Nice values for the seven priority levels; others are refused.
bool NiceForPriority(int priority, int* nice) {
    switch (priority) {
        case -15: *nice = 19; return true;
        case -2: *nice = 10; return true;
        case -1: *nice = 5; return true;
        case 0: *nice = 0; return true;
        case 1: *nice = -5; return true;
        case 2: *nice = -10; return true;
        case 15: *nice = -20; return true;
        default: return false;
    }
}

int PriorityForNice(int nice) {
    if (nice <= -15) return 15;
    if (nice <= -8) return 2;
    if (nice <= -3) return 1;
    if (nice < 3) return 0;
    if (nice < 8) return -1;
    if (nice < 15) return -2;
    return -15;
}

bool SetPriorityOf(uint32_t systemId, int priority) {
    int nice;
    if (systemId == 0 || !NiceForPriority(priority, &nice)) return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(systemId), nice) == 0;
}

int GetPriorityOf(uint32_t systemId) {
    if (systemId == 0) return kNativePriorityUnknown;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(systemId));
    if (nice == -1 && errno != 0) return kNativePriorityUnknown;
    return PriorityForNice(nice);
}

// The processors this process may run on, read once at start-up.
struct ProcessorSet {
    cpu_set_t allowed;
    int count;
    ProcessorSet() {
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
            CPU_ZERO(&allowed);
            CPU_SET(0, &allowed);
        }
        count = CPU_COUNT(&allowed);
        if (count < 1) count = 1;
    }
};

const ProcessorSet& Processors() {
    static const ProcessorSet set;
    return set;
}

bool SetProcessorOf(pthread_t thread, int processor) {
    const ProcessorSet& set = Processors();
    if (processor == kNoProcessorPreference) {
        return pthread_setaffinity_np(thread, sizeof set.allowed, &set.allowed) == 0;
    }
    if (processor < 0 || processor >= set.count) return false;
    int seen = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set.allowed)) continue;
        if (seen++ == processor) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return pthread_setaffinity_np(thread, sizeof one, &one) == 0;
        }
    }
    return false;
}

}  // namespace

NativeThread* CreateNativeThread(NativeThreadEntry entry, void* argument, uint32_t stackSize) {
    if (entry == nullptr) return nullptr;
    // One reference for the handle returned, one for the running thread.
    NativeThread* thread = NewObject(2);
    if (thread == nullptr) return nullptr;
    thread->entry = entry;
    thread->argument = argument;
    thread->joinPending.store(true, std::memory_order_relaxed);
    // Threads that ended since the last start are joined here, so that a
    // program that starts many short threads keeps few waiting.
    JoinReleasedNativeThreads(0);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize != 0) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_t size = (static_cast<size_t>(stackSize) + page - 1) / page * page;
        if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&attr, size);
    }
    const int rc = pthread_create(&thread->thread, &attr, ThreadMain, thread);
    pthread_attr_destroy(&attr);
    if (rc == 0) CountStarted();
    if (rc != 0) {
        thread->joinPending.store(false, std::memory_order_relaxed);
        thread->references.store(1, std::memory_order_relaxed);
        Release(thread);
        return nullptr;
    }
    // The kernel id is known once the thread reaches its gate.
    pthread_mutex_lock(&thread->lock);
    while (thread->systemId.load(std::memory_order_relaxed) == 0) {
        pthread_cond_wait(&thread->changed, &thread->lock);
    }
    pthread_mutex_unlock(&thread->lock);
    return thread;
}

void ResumeNativeThread(NativeThread* thread) {
    if (thread == nullptr) return;
    pthread_mutex_lock(&thread->lock);
    thread->resumed = true;
    pthread_cond_broadcast(&thread->changed);
    pthread_mutex_unlock(&thread->lock);
}

NativeThread* OpenCurrentNativeThread() {
    if (tCurrent != nullptr) {
        tCurrent->references.fetch_add(1, std::memory_order_relaxed);
        return tCurrent;
    }
    pthread_once(&gForeignEndKeyOnce, CreateForeignEndKey);
    // One reference for the handle returned, one that the thread drops at its end.
    NativeThread* thread = NewObject(2);
    if (thread == nullptr) return nullptr;
    thread->thread = pthread_self();
    thread->systemId.store(CurrentSystemId(), std::memory_order_relaxed);
    thread->resumed = true;
    tCurrent = thread;
    pthread_setspecific(gForeignEndKey, thread);
    return thread;
}

void CloseNativeThread(NativeThread* thread) {
    if (thread == nullptr) return;
    // An ended thread may still be between its end mark and its exit: the
    // handle's owner waits for the exit here rather than leave the thread
    // to let itself go.
    if (!IsCallingThread(thread) && HasNativeThreadEnded(thread, nullptr) &&
        thread->joinPending.exchange(false, std::memory_order_acq_rel)) {
        Join(thread);
    }
    Release(thread);
}

int JoinReleasedNativeThreads(uint32_t relativeMs) {
    pthread_once(&gReleasedChangedOnce, CreateReleasedChanged);
    const timespec at = DeadlineAfter(relativeMs);
    pthread_mutex_lock(&gReleasedLock);
    for (;;) {
        while (NativeThread* thread = gReleased) {
            gReleased = thread->nextReleased;
            pthread_mutex_unlock(&gReleasedLock);
            Join(thread);
            Destroy(thread);
            pthread_mutex_lock(&gReleasedLock);
        }
        if (gUnjoined == 0 || relativeMs == 0) break;
        if (pthread_cond_timedwait(&gReleasedChanged, &gReleasedLock, &at) == ETIMEDOUT && gReleased == nullptr) break;
    }
    const int left = gUnjoined;
    pthread_mutex_unlock(&gReleasedLock);
    return left;
}

namespace {

// The end of the program, or the unload of the library, joins the released
// threads that no stop has joined yet.
struct ReleasedThreadsJoiner {
    ~ReleasedThreadsJoiner() { JoinReleasedNativeThreads(0); }
} gReleasedThreadsJoiner;

}  // namespace

uint64_t GetNativeThreadSerial(const NativeThread* thread) { return thread != nullptr ? thread->serial : 0; }

uint32_t GetNativeThreadSystemId(const NativeThread* thread) {
    return thread != nullptr ? thread->systemId.load(std::memory_order_relaxed) : 0;
}

int WaitNativeThread(NativeThread* thread, uint32_t relativeMs) {
    if (thread == nullptr) return kNativeWaitFailed;
    const timespec at = DeadlineAfter(relativeMs == kWaitInfinite ? 0 : relativeMs);
    int result = kNativeWaitDone;
    pthread_mutex_lock(&thread->lock);
    while (!thread->ended) {
        if (relativeMs == 0) {
            result = kNativeWaitTimeout;
            break;
        }
        const int rc = relativeMs == kWaitInfinite ? pthread_cond_wait(&thread->changed, &thread->lock)
                                                   : pthread_cond_timedwait(&thread->changed, &thread->lock, &at);
        if (rc == ETIMEDOUT && !thread->ended) {
            result = kNativeWaitTimeout;
            break;
        }
    }
    pthread_mutex_unlock(&thread->lock);
    return result;
}

bool HasNativeThreadEnded(NativeThread* thread, uint32_t* exitCode) {
    if (thread == nullptr) return false;
    pthread_mutex_lock(&thread->lock);
    const bool ended = thread->ended;
    if (ended && exitCode != nullptr) *exitCode = thread->exitCode;
    pthread_mutex_unlock(&thread->lock);
    return ended;
}

void ExitCurrentNativeThread(uint32_t exitCode) {
    if (NativeThread* thread = tCurrent) {
        pthread_mutex_lock(&thread->lock);
        thread->exitCode = exitCode;
        pthread_mutex_unlock(&thread->lock);
    }
    pthread_exit(nullptr);
}

bool SetNativeThreadName(NativeThread* thread, const char* name) {
    if (thread == nullptr || name == nullptr) return false;
    char shortName[16];
    strncpy(shortName, name, sizeof shortName - 1);
    shortName[sizeof shortName - 1] = '\0';
    return pthread_setname_np(thread->thread, shortName) == 0;
}

bool SetNativeThreadPriority(NativeThread* thread, int priority) {
    return thread != nullptr && SetPriorityOf(GetNativeThreadSystemId(thread), priority);
}

int GetNativeThreadPriority(NativeThread* thread) {
    if (thread == nullptr || HasNativeThreadEnded(thread, nullptr)) return kNativePriorityUnknown;
    return GetPriorityOf(GetNativeThreadSystemId(thread));
}

bool SetCurrentThreadPriority(int priority) { return SetPriorityOf(CurrentSystemId(), priority); }
int GetCurrentThreadPriority() { return GetPriorityOf(CurrentSystemId()); }

int GetProcessorCount() { return Processors().count; }

bool SetNativeThreadProcessor(NativeThread* thread, int processor) {
    return thread != nullptr && !HasNativeThreadEnded(thread, nullptr) && SetProcessorOf(thread->thread, processor);
}

bool SetCurrentThreadProcessor(int processor) { return SetProcessorOf(pthread_self(), processor); }

int SleepAlertable(uint32_t relativeMs) {
    NativeThread* thread = tCurrent;
    // A sleep of 0 gives the rest of the time slice to another ready thread:
    // the engine's wait loops spin on it while a worker makes progress.
    if (thread == nullptr && relativeMs == 0) {
        sched_yield();
        return 0;
    }
    if (thread == nullptr) {
        timespec left{static_cast<time_t>(relativeMs / 1000u), static_cast<long>(relativeMs % 1000u) * 1000000L};
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
        return 0;
    }
    const timespec at = DeadlineAfter(relativeMs);
    int woken = 0;
    pthread_mutex_lock(&thread->lock);
    for (;;) {
        if (thread->wakePending) {
            thread->wakePending = false;
            woken = 1;
            break;
        }
        if (relativeMs == 0 || pthread_cond_timedwait(&thread->changed, &thread->lock, &at) == ETIMEDOUT) {
            woken = thread->wakePending ? 1 : 0;
            thread->wakePending = false;
            break;
        }
    }
    pthread_mutex_unlock(&thread->lock);
    if (relativeMs == 0 && woken == 0) sched_yield();
    return woken;
}

void WakeNativeThread(NativeThread* thread) {
    if (thread == nullptr) return;
    pthread_mutex_lock(&thread->lock);
    thread->wakePending = true;
    pthread_cond_broadcast(&thread->changed);
    pthread_mutex_unlock(&thread->lock);
}

}  // namespace platform

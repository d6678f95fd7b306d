// A registry of objects by name under its own mutex: each entry keeps its own
// copy of the name (from allocator 0); the objects are not owned. Adding a
// name again replaces the earlier object. Registries hold a handful of
// entries, so a list is all they need. No object is called under the mutex
// (an object may register or remove others): ForEach calls with it free,
// and Remove waits for such a call to the removed object on another thread.
#pragma once

#include <cstring>

#include "engine/thread/sync/mutex.h"
#include "engine/thread/thread.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/core_report.h"

namespace Vy::kivaux::runtime {

template <class T>
class NameRegistry {
  public:
    NameRegistry() = default;
    ~NameRegistry() { Clear(); }
    NameRegistry(const NameRegistry&) = delete;
    NameRegistry& operator=(const NameRegistry&) = delete;

    // False when the entry could not be allocated.
    bool Add(const char* name, T* object) {
        Vy::Thread::ScopedLock lock(mMutex);
        for (Entry* e = mHead; e != nullptr; e = e->next) {
            if (std::strcmp(e->name, name) == 0) {
                e->object = object;
                return true;
            }
        }
        const size_t length = std::strlen(name);
        auto* entry = static_cast<Entry*>(CoreAlloc(sizeof(Entry) + length + 1, "NameRegistry"));
        if (entry == nullptr) return false;
        entry->name = reinterpret_cast<char*>(entry + 1);
        std::memcpy(entry->name, name, length + 1);
        entry->object = object;
        entry->next = mHead;
        mHead = entry;
        return true;
    }
    // The removed object, or null; no ForEach on another thread still calls
    // it when this returns.
    T* Remove(const char* name) {
        T* object = nullptr;
        {
            Vy::Thread::ScopedLock lock(mMutex);
            for (Entry** link = &mHead; *link != nullptr; link = &(*link)->next) {
                if (std::strcmp((*link)->name, name) == 0) {
                    Entry* entry = *link;
                    object = entry->object;
                    *link = entry->next;
                    CoreFree(entry);
                    break;
                }
            }
        }
        while (object != nullptr && CalledElsewhere(object)) Vy::Thread::Sleep(1);
        return object;
    }
    T* Find(const char* name) {
        Vy::Thread::ScopedLock lock(mMutex);
        for (Entry* e = mHead; e != nullptr; e = e->next) {
            if (std::strcmp(e->name, name) == 0) return e->object;
        }
        return nullptr;
    }
    // Calls f(object) for every entry listed when the walk starts and still
    // listed when its turn comes, with the mutex free.
    template <class F>
    void ForEach(F&& f) {
        T* objects[kWalkLimit];
        int32_t count = 0;
        {
            Vy::Thread::ScopedLock lock(mMutex);
            Entry* e = mHead;
            for (; e != nullptr && count < kWalkLimit; e = e->next) objects[count++] = e->object;
            if (e != nullptr) CoreReport("NameRegistry::ForEach: more entries than a walk holds");
        }
        for (int32_t i = 0; i < count; ++i) {
            Call call{objects[i], Vy::Thread::GetThreadId(), nullptr};
            if (!BeginCall(call)) continue;
            f(call.object);
            EndCall(call);
        }
    }
    void Clear() {
        Vy::Thread::ScopedLock lock(mMutex);
        while (mHead != nullptr) {
            Entry* next = mHead->next;
            CoreFree(mHead);
            mHead = next;
        }
    }

  private:
    // More entries than a registry ever holds.
    static constexpr int32_t kWalkLimit = 32;
    struct Entry {
        char* name;
        T* object;
        Entry* next;
    };
    // A call of ForEach under way, on its caller's stack.
    struct Call {
        T* object;
        Vy::Thread::ThreadId thread;
        Call* next;
    };

    // Lists the call unless its object was removed meanwhile.
    bool BeginCall(Call& call) {
        Vy::Thread::ScopedLock lock(mMutex);
        bool listed = false;
        for (Entry* e = mHead; e != nullptr && !listed; e = e->next) listed = e->object == call.object;
        if (!listed) return false;
        call.next = mCalls;
        mCalls = &call;
        return true;
    }
    void EndCall(Call& call) {
        Vy::Thread::ScopedLock lock(mMutex);
        for (Call** link = &mCalls; *link != nullptr; link = &(*link)->next) {
            if (*link == &call) {
                *link = call.next;
                return;
            }
        }
    }
    bool CalledElsewhere(const T* object) {
        const Vy::Thread::ThreadId self = Vy::Thread::GetThreadId();
        Vy::Thread::ScopedLock lock(mMutex);
        for (Call* c = mCalls; c != nullptr; c = c->next) {
            if (c->object == object && c->thread != self) return true;
        }
        return false;
    }

    Entry* mHead = nullptr;
    Call* mCalls = nullptr;  // ForEach calls under way
    Vy::Thread::Mutex mMutex;
};

}  // namespace Vy::kivaux::runtime

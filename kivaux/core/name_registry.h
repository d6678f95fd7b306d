// A registry of objects by name under its own mutex: each entry keeps its own
// copy of the name (from allocator 0); the objects are not owned. Adding a
// name again replaces the earlier object. Registries hold a handful of
// entries, so a list is all they need.
#pragma once

#include <cstring>

#include "engine/thread/sync/mutex.h"
#include "kivaux/core/core_memory.h"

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
    // The removed object, or null.
    T* Remove(const char* name) {
        Vy::Thread::ScopedLock lock(mMutex);
        for (Entry** link = &mHead; *link != nullptr; link = &(*link)->next) {
            if (std::strcmp((*link)->name, name) == 0) {
                Entry* entry = *link;
                T* object = entry->object;
                *link = entry->next;
                CoreFree(entry);
                return object;
            }
        }
        return nullptr;
    }
    T* Find(const char* name) {
        Vy::Thread::ScopedLock lock(mMutex);
        for (Entry* e = mHead; e != nullptr; e = e->next) {
            if (std::strcmp(e->name, name) == 0) return e->object;
        }
        return nullptr;
    }
    // Calls f(object) for every entry under the mutex.
    template <class F>
    void ForEach(F&& f) {
        Vy::Thread::ScopedLock lock(mMutex);
        for (Entry* e = mHead; e != nullptr; e = e->next) f(e->object);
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
    struct Entry {
        char* name;
        T* object;
        Entry* next;
    };
    Entry* mHead = nullptr;
    Vy::Thread::Mutex mMutex;
};

}  // namespace Vy::kivaux::runtime

// The five plain factory functions that every thread-library class offers:
// create (library allocator, default parameters), destroy (null-safe),
// size, construct in caller memory and destruct without freeing. One
// template serves every class: Vy::Thread::MutexFactory::Create() and so on.
#pragma once

#include <cstddef>
#include <new>

#include "engine/thread/thread_allocator.h"

namespace Vy::Thread {

template <class T>
struct PlainFactory {
    static T* Create() {
        void* memory = Allocate(sizeof(T), "Vy::Thread::PlainFactory");
        return memory != nullptr ? ::new (memory) T() : nullptr;
    }
    static void Destroy(T* object) {
        if (object == nullptr) return;
        object->~T();
        Free(object, sizeof(T));
    }
    static size_t GetSize() { return sizeof(T); }
    static T* Construct(void* memory) { return memory != nullptr ? ::new (memory) T() : nullptr; }
    static void Destruct(T* object) {
        if (object != nullptr) object->~T();
    }
};

class Thread;
class TlsSlot;
using ThreadFactory = PlainFactory<Thread>;
using TlsSlotFactory = PlainFactory<TlsSlot>;

}  // namespace Vy::Thread

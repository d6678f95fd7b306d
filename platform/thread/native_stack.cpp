// Stack bounds from the thread's attributes (the main thread's come from
// its mapping), rather than from a walk of saved frame pointers, which
// stops short or runs wild in code built without them.
#include "platform/thread/native_stack.h"

#include <pthread.h>

namespace platform {

bool GetCurrentThreadStackBounds(uintptr_t* low, uintptr_t* high) {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return false;
    void* base = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0;
    pthread_attr_destroy(&attributes);
    if (!known) return false;
    *low = reinterpret_cast<uintptr_t>(base);
    *high = reinterpret_cast<uintptr_t>(base) + size;
    return true;
}

}  // namespace platform

// TLS slots over pthread keys; a slot index is the key value.
#include "platform/thread/native_tls.h"

#include <pthread.h>

namespace platform {

// An index is cast back to a key on each use, so a key wider than 32 bits would lose bits on the
// way.
static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a TLS index holds a pthread key");

uint32_t NativeTlsAlloc() {
    pthread_key_t key;
    // No destructor is registered, so a value still stored when its thread ends is left to whoever
    // set it.
    if (pthread_key_create(&key, nullptr) != 0) return kNativeTlsInvalid;
    return static_cast<uint32_t>(key);
}

void NativeTlsFree(uint32_t index) {
    if (index != kNativeTlsInvalid) pthread_key_delete(static_cast<pthread_key_t>(index));
}

void* NativeTlsGetValue(uint32_t index) {
    // Null is also what a thread reads before it sets the slot.
    if (index == kNativeTlsInvalid) return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(index));
}

bool NativeTlsSetValue(uint32_t index, void* value) {
    if (index == kNativeTlsInvalid) return false;
    return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0;
}

}  // namespace platform

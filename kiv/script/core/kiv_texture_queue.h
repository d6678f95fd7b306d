// A queue of host textures whose freeing waits for the render side: a ring
// of fixed size under a spin lock, taking textures between Open and Close.
// The host frees them outside the lock, one at a time, so pfnFreeTexture may
// take locks of its own or queue again.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_spin_lock.h"

class KivTextureQueue {
  public:
    static constexpr int32_t kCapacity = 1024;
    enum class Added { Queued, Closed, Full };

    constexpr KivTextureQueue() = default;
    KivTextureQueue(const KivTextureQueue&) = delete;
    KivTextureQueue& operator=(const KivTextureQueue&) = delete;

    // Takes textures from now on; an open queue keeps what it holds.
    void Open();
    // Takes no more textures, then frees what it holds.
    void Close();
    // Refused when closed or full: the caller frees the texture itself.
    Added Add(void* texture);
    // Frees every queued texture through the host, oldest first, and those
    // queued meanwhile.
    void Drain();
    int32_t Count();

    // Frees one texture through the host (when the host frees textures).
    static void FreeNow(void* texture);

  private:
    // Takes the oldest queued texture off the ring; false when empty.
    bool Take(void** texture);

    KivSpinLock mLock;
    void* mTextures[kCapacity] = {};
    int32_t mFirst = 0;  // index of the oldest
    int32_t mCount = 0;
    bool mOpen = false;
};

// The free-texture queue: a fixed array under one mutex.
#include "kiv/movie/data/kiv_free_textures.h"

#include "engine/thread/sync/mutex.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"

namespace {

Vy::Thread::Mutex& QueueMutex() {
    static Vy::Thread::Mutex mutex;
    return mutex;
}

void* gpFreeTextureArray[kKivMaxFreeTextures];
int32_t gnCurrFreeTexture = 0;
bool gbFreeTextureQueueExists = false;

void FreeNow(void* texture) {
    if (gKivFuncs.pfnFreeTexture != nullptr) gKivFuncs.pfnFreeTexture(texture);
}

}  // namespace

void KivCreateFreeTextureQueue() {
    Vy::Thread::ScopedLock lock(QueueMutex());
    gnCurrFreeTexture = 0;
    gbFreeTextureQueueExists = true;
}

void KivDestroyFreeTextureQueue() {
    KivFlushFreeTextures();
    Vy::Thread::ScopedLock lock(QueueMutex());
    gbFreeTextureQueueExists = false;
}

void KivReleaseTexture(void* texture) {
    if (!KivIsSimulationThread()) {
        FreeNow(texture);
        return;
    }
    {
        Vy::Thread::ScopedLock lock(QueueMutex());
        KIV_ASSERT_AS(gbFreeTextureQueueExists, "gpFreeTextureArray != NULL && \"THIS HAS ALREADY BEEN DELETED!\"");
        KIV_ASSERT_AS(!gbFreeTextureQueueExists || gnCurrFreeTexture < kKivMaxFreeTextures,
                      "gnCurrFreeTexture < gnMaxFreeTextureArrSize");
        if (gbFreeTextureQueueExists && gnCurrFreeTexture < kKivMaxFreeTextures) {
            gpFreeTextureArray[gnCurrFreeTexture++] = texture;
            return;
        }
    }
    // No room: freed here rather than lost or freed twice.
    FreeNow(texture);
}

void KivFlushFreeTextures() {
    Vy::Thread::ScopedLock lock(QueueMutex());
    for (int32_t i = 0; i < gnCurrFreeTexture; ++i) FreeNow(gpFreeTextureArray[i]);
    gnCurrFreeTexture = 0;
}

int32_t KivGetQueuedTextureCount() {
    Vy::Thread::ScopedLock lock(QueueMutex());
    return gnCurrFreeTexture;
}

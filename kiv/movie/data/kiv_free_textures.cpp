// The movie layer's free-texture queue.
#include "kiv/movie/data/kiv_free_textures.h"

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/core/kiv_texture_queue.h"

namespace {

// constinit guarantees static initialization, so the queue object exists before any dynamic
// initializer can use it.
constinit KivTextureQueue sQueue;

}  // namespace

void KivCreateFreeTextureQueue() { sQueue.Open(); }

void KivDestroyFreeTextureQueue() { sQueue.Close(); }

void KivReleaseTexture(void* texture) {
    if (KivIsSimulationThread()) {
        const KivTextureQueue::Added added = sQueue.Add(texture);
        if (added == KivTextureQueue::Added::Queued) return;
        // Neither report returns: Closed and Full both carry on to FreeNow below. Only Queued
        // leaves early, because from then on the queue owns the texture.
        KIV_ASSERT_AS(added != KivTextureQueue::Added::Closed,
                      "gpFreeTextureArray != NULL && \"THIS HAS ALREADY BEEN DELETED!\"");
        KIV_ASSERT_AS(added != KivTextureQueue::Added::Full, "gnCurrFreeTexture < gnMaxFreeTextureArrSize");
    }
    // Off the simulation thread, or no room: freed here rather than lost.
    KivTextureQueue::FreeNow(texture);
}

void KivFlushFreeTextures() { sQueue.Drain(); }

int32_t KivGetQueuedTextureCount() { return sQueue.Count(); }

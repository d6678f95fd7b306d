// Textures belong to the render side. A bitmap un-fixed on the simulation
// thread queues its texture here; the render tick frees the queue through
// the host. Elsewhere a texture is freed at once.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_texture_queue.h"

constexpr int32_t kKivMaxFreeTextures = KivTextureQueue::kCapacity;

void KivCreateFreeTextureQueue();
// Refuses further queueing and frees what is still queued.
void KivDestroyFreeTextureQueue();
// Queues (simulation thread) or frees `texture`. A full or destroyed queue
// is reported and the texture freed at once, so it is freed exactly once.
void KivReleaseTexture(void* texture);
// The render tick: frees every queued texture through pfnFreeTexture (with
// the queue's lock free).
void KivFlushFreeTextures();
int32_t KivGetQueuedTextureCount();

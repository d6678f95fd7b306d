// The UI runtime's public start-up and shut-down. Three stages run in a fixed
// order: the allocator (the two pools), then the update half (strings,
// string pool, shared values, natives, interpreter, optional default target)
// on the simulation thread, then the render half (transform stack, deferred
// texture-free list) on the render thread. Shut-down runs the halves in
// either order (the shared teardown belongs to whichever stops last) and
// frees the allocator last. Broken preconditions are reported through
// pfnAssertFailed and the operation goes on.
#pragma once

#include <cstdint>

#include "kiv/script/core/kiv_texture_queue.h"
#include "kiv/script/core/kiv_user_functions.h"

class KivValueGCAllocator;
class KivValueVector;

// Fifteen sizes and six flags; the defaults size every fixed table.
struct KivInitParmsT {
    int32_t iButtonSetSize = 512;
    int32_t iInputSetSize = 512;
    int32_t iListenerSetSize = 64;
    int32_t iActionQueueSize = 256;
    int32_t iMaxIntervalTimers = 64;
    int32_t iButtonInstanceListSize = 256;
    int32_t iMaxNewMovieClips = 384;
    int32_t iMaxQueuedInputs = 64;
    int32_t iValueStackSize = 384;
    int32_t iObjectStackSize = 32;
    int32_t iDelayedReleaseSize = 256;
    int32_t iStringPoolSize = 1024;
    int32_t iRegArraySize = 128;
    int32_t iLookupArraySize = 128;
    int32_t iMaxZombies = 8;
    uint8_t bInteractiveTextFields = 0;
    uint8_t bDumpExternalReferences = 0;
    uint8_t bCustomControls = 0;
    uint8_t bReserved = 0;
    uint8_t bLenientFrameNumbers = 0;
    uint8_t bInterpreterSkipFlag = 0;
};

KivValueGCAllocator* KivInitializeAllocator(uint32_t gcPoolSize, uint32_t gcOverflowSize, uint32_t poolSize,
                                            uint32_t overflowSize);
void KivShutdownAllocator();

// A null `params` means all defaults.
void KivInitialize(const KivInitParmsT* params, bool createDefaultTarget);
void KivInitializeUpdate(const KivInitParmsT* params, bool createDefaultTarget);
void KivInitializeRender();
void KivShutdown();
void KivShutdownUpdate();
void KivShutdownRender();
// Tears down every target, movie and script value and rebuilds a fresh
// default target, with the runtime still started (simulation thread).
void KivReset();

const char* KivGetVersionString();
bool _KivValidate();

// Runtime state read by the other runtime parts.
namespace KivRuntime {
const KivInitParmsT& Params();
bool IsUpdateInitialized();
bool IsRenderInitialized();
bool IsShuttingDown();
void SetShuttingDown(bool on);
// The zombie vector (null when iMaxZombies is 0).
KivValueVector* ZombieVector();
}  // namespace KivRuntime

// The deferred texture-free list: textures queued on the simulation thread
// are freed by the next render tick (at most 1024 queued; further ones are
// freed at once); on the render thread they are freed at once.
constexpr int32_t kKivMaxDeferredTextures = KivTextureQueue::kCapacity;
void KivQueueTextureFree(void* hostTexture);
void KivFreeQueuedTextures();

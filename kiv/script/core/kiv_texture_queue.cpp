// The texture queue's ring.
#include "kiv/script/core/kiv_texture_queue.h"

#include "kiv/script/core/kiv_user_functions.h"

void KivTextureQueue::Open() {
    KivSpinLockScope lock(mLock);
    mOpen = true;
}

void KivTextureQueue::Close() {
    {
        KivSpinLockScope lock(mLock);
        mOpen = false;
    }
    Drain();
}

KivTextureQueue::Added KivTextureQueue::Add(void* texture) {
    KivSpinLockScope lock(mLock);
    if (!mOpen) return Added::Closed;
    if (mCount == kCapacity) return Added::Full;
    mTextures[(mFirst + mCount++) % kCapacity] = texture;
    return Added::Queued;
}

bool KivTextureQueue::Take(void** texture) {
    KivSpinLockScope lock(mLock);
    if (mCount == 0) return false;
    *texture = mTextures[mFirst];
    mFirst = (mFirst + 1) % kCapacity;
    --mCount;
    return true;
}

void KivTextureQueue::Drain() {
    void* texture = nullptr;
    while (Take(&texture)) FreeNow(texture);
}

int32_t KivTextureQueue::Count() {
    KivSpinLockScope lock(mLock);
    return mCount;
}

void KivTextureQueue::FreeNow(void* texture) {
    if (gKivFuncs.pfnFreeTexture != nullptr) gKivFuncs.pfnFreeTexture(texture);
}

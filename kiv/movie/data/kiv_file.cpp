// Movie files: counting, delivery, destruction, export look-up.
#include "kiv/movie/data/kiv_file.h"

#include <cstring>
#include <new>

#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/host/kiv_movie_host.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/gc/kiv_file_list_lock.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/memory/kiv_runtime_pools.h"

// The object is built inside pool storage, which Destroy hands back with KivFreeSized after
// running the destructor by hand. Ordinary delete must therefore not be used on a file.
KivFile* KivFile::Create(const char* name, KivFileOwner* owner) {
    void* storage = KivAllocateSized(sizeof(KivFile));
    if (storage == nullptr) return nullptr;
    return new (storage) KivFile(name, owner);
}

KivFile::KivFile(const char* name, KivFileOwner* owner) : mName(name != nullptr ? name : ""), mOwner(owner) {
    // The work item is a member of the file and carries the file as its argument, so the last
    // release has its deferred destruction ready at hand.
    mDestruction.run = [](void* file) { static_cast<KivFile*>(file)->Destroy(); };
    mDestruction.argument = this;
}

KivFile::~KivFile() = default;

void KivFile::Release() {
    KivFileListScopedLock lock;
    // fetch_sub gives the count before the subtraction, so 1 means this call dropped the last
    // reference. The lock spans both the count and the removal from the list.
    const int32_t before = mRefCount.fetch_sub(1, std::memory_order_acq_rel);
    KIV_ASSERT_AS(before > 0, "mnRefCount > 0");
    if (before != 1) return;
    // Out of its list at once, so no walk finds it; the rest gives the movie
    // back to the host, which must not happen under the lock.
    if (mOwner != nullptr) mOwner->RemoveFile(this);
    // Keep the file alive while the un-fix drops references that may point
    // back at it (characters whose textures it supplies).
    mRefCount.store(1, std::memory_order_relaxed);
    // `lock` is still held at this point, so Destroy waits until the thread has let go of it. Once
    // queued, the file belongs to that work item and must not be used further here.
    KivFileListRunUnlocked(&mDestruction);
}

void KivFile::Destroy() {
    switch (mState) {
        case WaitingForImports:
        case Resolved:
        case Zombie:
        case Unloaded:
            if (mImage != nullptr) {
                // The un-fix still reads import records out of the data buffer, so it has to
                // finish before the buffer goes back to the host below.
                KivMovieImage::Unfix(mImage);
                mImage = nullptr;
            }
            break;
        case WaitingForData:
            KivMoviePrintf("TODO: should have cancelled load of '%s'\n", mName.c_str());
            break;
        default:
            break;
    }
    // Delivered data goes back to the host even when its fix-up refused it.
    if (mData != nullptr && gKivFuncs.pfnFreeAnimation != nullptr) gKivFuncs.pfnFreeAnimation(mHostHandle);
    this->~KivFile();
    KivFreeSized(this);
}

void KivFile::SetData(const uint8_t* data, uint32_t dataSize, const uint8_t* constants, uint32_t constantSize,
                      void* hostHandle) {
    mData = data;
    mDataSize = dataSize;
    mHostHandle = hostHandle;
    // A refused fix-up leaves mImage null while mData stays set. GiveDataBack and Destroy rely on
    // that pair to return the buffer.
    mImage = KivMovieImage::Fixup(this, data, dataSize, constants, constantSize, hostHandle, mOwner);
}

void KivFile::GiveDataBack() {
    // While an image exists its records still live in the buffer, so nothing is given back. A
    // second call finds mData null and does nothing.
    if (mData == nullptr || mImage != nullptr) return;
    if (gKivFuncs.pfnFreeAnimation != nullptr) gKivFuncs.pfnFreeAnimation(mHostHandle);
    mData = nullptr;
    mDataSize = 0;
    mHostHandle = nullptr;
}

KivCharacter* KivFile::GetMainCharacter() const { return mImage != nullptr ? mImage->GetMainCharacter() : nullptr; }

KivCharacter* KivFile::FindExport(const char* name) const {
    if (mImage != nullptr && name != nullptr) {
        for (int32_t i = 0; i < mImage->GetExportCount(); ++i) {
            const char* exported = mImage->GetExportName(i);
            // The first export with an equal name wins; nameless ones are passed over.
            if (exported == nullptr || std::strcmp(exported, name) != 0) continue;
            const int32_t id = mImage->GetExportId(i);
            KIV_ASSERT_AS(id >= 0 && id < mImage->GetCharacterCount(),
                          "mCharacter->animation.aExports[i].nID >= 0 && mCharacter->animation.aExports[i].nID < "
                          "mCharacter->animation.nCharacters");
            // The exported id may itself name an import slot, which stays null until that movie
            // has resolved its own imports.
            KivCharacter* found = mImage->GetCharacter(id);
            KIV_ASSERT_AS(found != nullptr, "pRet");
            return found;
        }
    }
    KivMoviePrintf("Couldn't find export named '%s' in '%s'\n", name != nullptr ? name : "", mName.c_str());
    KIV_ASSERT_AS(false, "NOT_REACHED");
    return nullptr;
}

bool KivFile::ImportsFile(const KivFile* other) const {
    if (mImage == nullptr || other == nullptr) return false;
    for (int32_t i = 0; i < mImage->GetImportCount(); ++i) {
        const char* name = mImage->GetImportMovieName(i);
        // Names are compared, not file pointers, so the answer does not depend on the imports
        // having been resolved.
        if (name != nullptr && KivPathEqual(name, other->GetName().c_str())) return true;
    }
    return false;
}

/*
 * Loads a movie's archive through asynchronous callbacks and turns it into a package that the
 * animation target can pick up. CreateAnimationPackage asks the policy's factory for the archive;
 * one callback object receives it and starts the movie and constants loads, and a second collects
 * both results. The last completion wraps the two assets in an AnimationPackage and queues it on
 * the target. A failure seen after the factory lookup hands the file empty data instead. Each
 * callback object deletes itself when its work is done, so nothing may use it afterwards. Textures
 * are kept per package in a locked list, looked up by id.
 */
#include "kivaux/core/animation_package.h"

#include "kiv/movie/loader/kiv_loader.h"
#include "kivaux/core/animation_policy.h"
#include "kivaux/core/animation_target.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/core_report.h"

namespace Vy::kivaux::runtime {

PackageTextureTable::~PackageTextureTable() {
    // Only the list entries are freed; the textures they point to are left alone. The mutex is not
    // taken, so no other thread may still be using the table.
    while (mHead != nullptr) {
        Entry* next = mHead->next;
        CoreFree(mHead);
        mHead = next;
    }
}

ITexture* PackageTextureTable::GetTexture(int32_t id) {
    Vy::Thread::ScopedLock lock(mMutex);
    for (Entry* e = mHead; e != nullptr; e = e->next) {
        if (e->id == id) return e->texture;
    }
    // Null means an unknown id, or an id whose stored texture is null.
    return nullptr;
}

void PackageTextureTable::SetTexture(int32_t id, ITexture* texture) {
    // The lock spans both the search and the insertion, so two threads that set the same new id
    // cannot add two entries for it.
    Vy::Thread::ScopedLock lock(mMutex);
    for (Entry* e = mHead; e != nullptr; e = e->next) {
        if (e->id == id) {
            // The earlier pointer is overwritten without being released.
            e->texture = texture;
            return;
        }
    }
    auto* entry = static_cast<Entry*>(CoreAlloc(sizeof(Entry), "mpTextureTable"));
    if (entry == nullptr) return;
    *entry = Entry{id, texture, mHead};
    mHead = entry;
}

// The new object takes over both assets and one reference on the package. It does not add that
// reference itself: the creator calls AddRef once construction has succeeded, and the destructor
// releases it.
AnimationPackage::AnimationPackage(IAssetPackage* package, IAsset* movie, IAsset* constants, const KivFilePtr& file)
    : mpPackage(package),
      mpMovieAsset(movie),
      mpConstantAsset(constants),
      mFile(file),
      mpTextureTable(CoreNew<PackageTextureTable>("mpTextureTable")),
      mpIdTable(package != nullptr ? package->GetAssetIdTable() : nullptr) {
    if (mpIdTable == nullptr) CoreReport("AnimationPackage::AnimationPackage: NULL IAssetIdTable");
}

AnimationPackage::~AnimationPackage() {
    // The assets are deleted before the reference on the package they came from is given up.
    CoreDelete(mpTextureTable);
    CoreDelete(mpConstantAsset);
    CoreDelete(mpMovieAsset);
    if (mFile) CoreReport("AnimationPackage::~AnimationPackage: file reference still held");
    if (mpPackage != nullptr) mpPackage->Release();
}

void AnimationPackage::DropConstantsAndFile() {
    // The pointer is cleared so that the destructor does not delete the constants a second time,
    // and dropping the file here keeps the destructor from reporting it. The movie asset and the
    // package stay.
    CoreDelete(mpConstantAsset);
    mpConstantAsset = nullptr;
    mFile.Reset();
}

int32_t AnimationPackage::LoadAsset(int32_t index, IAsset** asset) {
    *asset = nullptr;
    if (mpIdTable == nullptr) {
        CoreReport("AnimationPackage::LoadAsset: NULL IAssetIdTable");
        return -1;
    }
    // `index` is a position in the id table, not an asset id. The result is the package's own
    // status, or -1 above when there is no table.
    return mpPackage->LoadAsset(mpIdTable->GetAssetId(index), asset);
}

// Ends the file's wait without data, passing null pointers and zero sizes.
void HandOverEmpty(const KivFilePtr& file) { KivSetAnimationData(file, nullptr, 0, nullptr, 0, nullptr); }

void AnimationPackage::CreateAnimationPackage(const char* movieName, const KivFilePtr& file,
                                              AnimationTargetImpl* target) {
    IAssetPackageFactory* factory = target->GetPolicy()->mpPackageFactory;
    if (factory == nullptr) {
        // The file stays waiting: nothing will ever deliver it.
        CoreReport("AnimationPackage::CreateAnimationPackage: NULL IAssetPackageFactory");
        return;
    }
    auto* callback = CoreNew<AssetPackageLoadedCallbackImpl>("AssetPackageLoadedCallbackImpl", target, file);
    if (callback == nullptr) {
        HandOverEmpty(file);
        return;
    }
    // The callback may already have run and deleted itself when this returns, so it is not touched
    // again.
    factory->CreatePackage(movieName, callback);
}

// The status argument is ignored; a null package is what marks failure.
void AssetPackageLoadedCallbackImpl::OnAssetPacakgeLoadComplete(IAssetPackage* package, int32_t) {
    if (package != nullptr) {
        IAssetIdTable* ids = package->GetAssetIdTable();
        if (ids == nullptr) CoreReport("AnimationTargetImpl::OnAssetPacakgeLoadComplete: NULL IAssetIdTable");
        auto* assets = ids != nullptr ? CoreNew<AssetLoadedCallbackImpl>("AssetLoadedCallbackImpl", mFile, mpTarget, ids)
                                      : nullptr;
        if (assets != nullptr) {
            const int32_t movieId = ids->GetMovieAssetId();
            const int32_t constantsId = ids->GetConstantsAssetId();
            package->LoadAsset(movieId, assets);
            package->LoadAsset(constantsId, assets);
        } else {
            HandOverEmpty(mFile);
        }
        // The assets hold their own references on the package.
        package->Release();
    } else {
        HandOverEmpty(mFile);
    }
    CoreDelete(this);
}

AssetLoadedCallbackImpl::AssetLoadedCallbackImpl(const KivFilePtr& file, AnimationTargetImpl* target,
                                                 IAssetIdTable* ids)
    : mFile(file), mpTarget(target), mpIds(ids) {
    if (ids == nullptr) CoreReport("IAssetIdTable must not be null");
}

void AssetLoadedCallbackImpl::OnAssetLoadComplete(IAsset* asset, int32_t status) {
    if (mOutstanding.load() <= 0) {
        CoreReport("AnimationTargetImpl::OnAssetLoadComplete: Unexpected callback");
        CoreDelete(asset);
        return;
    }
    if (status >= 0 && asset != nullptr) {
        const int32_t id = asset->GetId();
        // Each slot is filled once. A repeated asset or one with another id is deleted here, since
        // this object owns whatever it is handed, and it still counts as a completion below.
        if (id == mpIds->GetMovieAssetId() && mpKivAssetData == nullptr) {
            mpKivAssetData = asset;
        } else if (id == mpIds->GetConstantsAssetId() && mpConstAssetData == nullptr) {
            mpConstAssetData = asset;
        } else {
            if (id == mpIds->GetMovieAssetId())
                CoreReport("AnimationTargetImpl::OnAssetLoadComplete: Expected NULL mpKivAssetData");
            else if (id == mpIds->GetConstantsAssetId())
                CoreReport("AnimationTargetImpl::OnAssetLoadComplete: Expected NULL mpConstAssetData");
            else
                CoreReport("AnimationTargetImpl::OnAssetLoadComplete: Unexpected asset id");
            CoreDelete(asset);
        }
    } else {
        CoreDelete(asset);
    }
    // fetch_sub returns the value before the subtraction: with two loads outstanding the first
    // completion computes 2 - 1 = 1 and leaves, the second 1 - 1 = 0 and goes on. Only one thread
    // can see 0, so the finishing step runs once.
    if (mOutstanding.fetch_sub(1) - 1 != 0) return;

    bool ok = true;
    // `status` belongs to the last completion only. An earlier load that failed is noticed by its
    // empty slot in the next test.
    if (status < 0) {
        CoreReport("AnimationTargetImpl::EndLoadAnimation: Asset-load callback reported failure");
        ok = false;
    } else if (mpKivAssetData == nullptr || mpConstAssetData == nullptr) {
        CoreReport("AnimationTargetImpl::OnAssetLoadComplete: no Kiv or const data found!");
        ok = false;
    }
    AnimationPackage* package = nullptr;
    if (ok) {
        IAssetPackage* owner = mpKivAssetData->GetPackage();
        // The package keeps its own reference on the archive for its life.
        package = CoreNew<AnimationPackage>("AnimationPackage", owner, mpKivAssetData, mpConstAssetData, mFile);
        // Ownership moves only if the package was made: clearing the slots marks the assets as
        // handed over. If creation failed they are still set, and the cleanup below deletes them.
        if (package != nullptr) {
            owner->AddRef();
            mpKivAssetData = nullptr;
            mpConstAssetData = nullptr;
        }
    }
    if (package != nullptr) {
        mpTarget->PushPendingPackage(package);
    } else {
        CoreDelete(mpKivAssetData);
        CoreDelete(mpConstAssetData);
        HandOverEmpty(mFile);
    }
    CoreDelete(this);
}

}  // namespace Vy::kivaux::runtime

// One movie's data on the host side. Loading a movie opens its package
// through the target's package factory, loads the movie and constant assets
// asynchronously and queues an AnimationPackage on the target; the target's
// next update hands both buffers to the runtime with the package as the
// file's host handle. The package then serves the runtime's texture and
// geometry requests for that movie until the runtime frees it.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/thread/sync/mutex.h"
#include "kiv/movie/data/kiv_file.h"
#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/render_interfaces.h"

namespace Vy::kivaux::runtime {

class AnimationTargetImpl;

// Texture id to texture, under its own mutex (bound on the simulation
// thread, read on the render thread). Does not own the textures.
class PackageTextureTable final : public TextureSource {
  public:
    PackageTextureTable() = default;
    ~PackageTextureTable() override;
    PackageTextureTable(const PackageTextureTable&) = delete;
    PackageTextureTable& operator=(const PackageTextureTable&) = delete;

    ITexture* GetTexture(int32_t id) override;
    int32_t GetTextureCount() const override { return 1; }
    void SetTexture(int32_t id, ITexture* texture);

  private:
    struct Entry {
        int32_t id;
        ITexture* texture;
        Entry* next;
    };
    Entry* mHead = nullptr;
    Vy::Thread::Mutex mMutex;
};

class AnimationPackage {
  public:
    AnimationPackage(IAssetPackage* package, IAsset* movie, IAsset* constants, const KivFilePtr& file);
    ~AnimationPackage();
    AnimationPackage(const AnimationPackage&) = delete;
    AnimationPackage& operator=(const AnimationPackage&) = delete;

    // Starts the load of one movie for `target`.
    static void CreateAnimationPackage(const char* movieName, const KivFilePtr& file, AnimationTargetImpl* target);

    // The asset for the runtime's character number `index`, loaded at once.
    int32_t LoadAsset(int32_t index, IAsset** asset);
    void BindTexture(int32_t id, ITexture* texture) { mpTextureTable->SetTexture(id, texture); }
    PackageTextureTable* GetTextureTable() const { return mpTextureTable; }

    IAsset* GetMovieAsset() const { return mpMovieAsset; }
    IAsset* GetConstantAsset() const { return mpConstantAsset; }
    const KivFilePtr& GetFile() const { return mFile; }
    // After the hand-over: the constant data and the file are not needed.
    void DropConstantsAndFile();

  private:
    IAssetPackage* mpPackage;
    IAsset* mpMovieAsset;
    IAsset* mpConstantAsset;
    KivFilePtr mFile;
    PackageTextureTable* mpTextureTable;
    IAssetIdTable* mpIdTable;
};

// Tells the runtime that `file` has no data (a failed load).
void HandOverEmpty(const KivFilePtr& file);

// The package-opened callback of one movie load.
class AssetPackageLoadedCallbackImpl final : public IAssetPackageLoadedCallback {
  public:
    AssetPackageLoadedCallbackImpl(AnimationTargetImpl* target, const KivFilePtr& file)
        : mpTarget(target), mFile(file) {}
    void OnAssetPacakgeLoadComplete(IAssetPackage* package, int32_t result) override;

  private:
    AnimationTargetImpl* mpTarget;
    KivFilePtr mFile;
};

// Collects the movie and constant assets of one movie load (any order).
class AssetLoadedCallbackImpl final : public IAssetLoadedCallback {
  public:
    AssetLoadedCallbackImpl(const KivFilePtr& file, AnimationTargetImpl* target, IAssetIdTable* ids);
    void OnAssetLoadComplete(IAsset* asset, int32_t status) override;

  private:
    IAsset* mpKivAssetData = nullptr;
    IAsset* mpConstAssetData = nullptr;
    KivFilePtr mFile;
    AnimationTargetImpl* mpTarget;
    IAssetIdTable* mpIds;
    std::atomic<int32_t> mOutstanding{2};
};

}  // namespace Vy::kivaux::runtime

// A whole-archive asset package: the archive image in memory, counted
// references (the opener's plus one per live asset), and assets cut out of
// it by id: ids 0 and 1 are the first two entries (movie data and constant
// file), any other id the entry named by the id in decimal.
#pragma once

#include <atomic>
#include <cstdint>

#include "kivaux/core/asset_interfaces.h"

namespace Vy::kivaux::runtime {

// Movie 0, constants 1, the runtime's character n is asset n + 1.
class QvAssetIdTable final : public IAssetIdTable {
  public:
    int32_t GetMovieAssetId() const override { return 0; }
    int32_t GetConstantsAssetId() const override { return 1; }
    int32_t GetAssetId(int32_t index) const override { return index + 1; }
    static QvAssetIdTable* Get();
};

class QvPackage final : public IAssetPackage {
  public:
    // Takes the image over (allocator category 16); reference count 1.
    QvPackage(uint8_t* image, uint64_t size);
    ~QvPackage() override;
    QvPackage(const QvPackage&) = delete;
    QvPackage& operator=(const QvPackage&) = delete;

    void AddRef() override { mRefCount.fetch_add(1); }
    void Release() override;
    int32_t LoadAsset(int32_t id, IAsset** asset) override;
    void LoadAsset(int32_t id, IAssetLoadedCallback* callback) override;
    uint32_t GetNumAssets() const override;
    IAssetIdTable* GetAssetIdTable() const override { return QvAssetIdTable::Get(); }
    int32_t GetRefCount() const { return mRefCount.load(); }

  private:
    uint8_t* mpImage;
    uint64_t mSize;
    std::atomic<int32_t> mRefCount{1};
};

// Where entry `id` lies in an archive image by the package rule; offset and
// size 0 when there is no such entry or it does not lie inside the image.
void LocatePackageEntry(const uint8_t* image, uint64_t imageSize, int32_t id, uint32_t* offset, uint32_t* size);

}  // namespace Vy::kivaux::runtime

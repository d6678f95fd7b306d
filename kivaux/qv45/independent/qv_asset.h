// An asset of the engine adapter: a run of bytes inside a loaded package,
// with its size and id. The package holds one reference for every live
// asset. An asset whose bytes are an engine arena is renumbered when the
// arena id generator exists, and releases the arena when it goes.
#pragma once

#include <cstdint>

#include "kivaux/core/asset_interfaces.h"

namespace Vy::kivaux::runtime {

class QvAsset final : public IAsset {
  public:
    // The package must already hold the reference this asset gives back.
    QvAsset(uint32_t size, uint8_t* data, int32_t id, IAssetPackage* package);
    ~QvAsset() override;
    QvAsset(const QvAsset&) = delete;
    QvAsset& operator=(const QvAsset&) = delete;

    uint32_t GetSize() const override { return mSize; }
    uint8_t* GetData() const override { return mpData; }
    int32_t GetId() const override { return mId; }
    IAssetPackage* GetPackage() const override { return mpPackage; }

    // True when the bytes start with the engine arena signature.
    static bool IsArena(const uint8_t* data, uint32_t size);
    // The arena id field of an arena image, and its update.
    static uint32_t ArenaId(const uint8_t* data);
    static void SetArenaId(uint8_t* data, uint32_t id);

  private:
    uint32_t mSize;
    uint8_t* mpData;
    int32_t mId;
    IAssetPackage* mpPackage;
};

}  // namespace Vy::kivaux::runtime

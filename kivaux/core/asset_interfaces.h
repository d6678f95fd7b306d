// The interfaces through which the auxiliary core reaches packaged data: an
// asset (a run of bytes with an id, owned by its package), a package, the
// rule that turns the runtime's character numbers into asset ids, the
// completion callbacks, and the package factory. The engine adapter
// implements them.
#pragma once

#include <cstdint>

#include "kivaux/core/kivaux_object.h"

namespace Vy::kivaux::runtime {

class IAssetPackage;

class IAsset : public IObject {
  public:
    const char* GetTypeName() const override { return "IAsset"; }
    virtual uint32_t GetSize() const = 0;
    virtual uint8_t* GetData() const = 0;
    virtual int32_t GetId() const = 0;
    virtual IAssetPackage* GetPackage() const = 0;
};

class IAssetIdTable {
  public:
    virtual ~IAssetIdTable() = default;
    virtual int32_t GetMovieAssetId() const = 0;
    virtual int32_t GetConstantsAssetId() const = 0;
    virtual int32_t GetAssetId(int32_t index) const = 0;
};

class IAssetLoadedCallback : public IObject {
  public:
    const char* GetTypeName() const override { return "IAssetLoadedCallback"; }
    // status 0 or more: the asset arrived; negative: it did not.
    virtual void OnAssetLoadComplete(IAsset* asset, int32_t status) = 0;
};

class IAssetPackageLoadedCallback : public IObject {
  public:
    const char* GetTypeName() const override { return "IAssetPackageLoadedCallback"; }
    // result 0: the package is open; -1: it is null and the open failed.
    virtual void OnAssetPacakgeLoadComplete(IAssetPackage* package, int32_t result) = 0;
};

class IAssetPackage : public IObject {
  public:
    const char* GetTypeName() const override { return "IAssetPackage"; }
    // References: the opener's, one per live asset, and one per holder.
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    // 0 with the asset in `asset`, -1 on failure.
    virtual int32_t LoadAsset(int32_t id, IAsset** asset) = 0;
    virtual void LoadAsset(int32_t id, IAssetLoadedCallback* callback) = 0;
    virtual void UnloadAsset(int32_t id) {}
    virtual uint32_t GetNumAssets() const = 0;
    virtual IAssetIdTable* GetAssetIdTable() const = 0;
    // Told that an item's asset has been turned into something else.
    virtual void OnAssetConsumed(int32_t id) {}
};

class IAssetPackageFactory : public IObject {
  public:
    const char* GetTypeName() const override { return "IAssetPackageFactory"; }
    virtual void CreatePackage(const char* name, IAssetPackageLoadedCallback* callback) = 0;
    virtual void AddSearchPath(const char* path) = 0;
    virtual void ClearSearchPath() = 0;
};

}  // namespace Vy::kivaux::runtime

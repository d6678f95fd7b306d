// The segmented package factory: loads an archive on a thread of its own in
// two segments. The default segment (the file up to the entry "sg1", or the
// whole file without one) is held as one block; each entry after "sg1" is an
// engine arena read into memory of its own, fixed up at load time and
// stripped of its disposable memory.
#pragma once

#include <atomic>
#include <cstdint>

#include "kivaux/core/asset_interfaces.h"
#include "kivaux/qv45/independent/qv_package_path.h"

namespace Vy::kivaux::runtime {

struct DefaultSegmentData {
    uint32_t mnSize = 0;
    uint8_t* mpBase = nullptr;
};

struct DisposableSegmentData {
    uint8_t** nonDisp = nullptr;  // each arena's main memory
    int32_t* ids = nullptr;
    uint32_t count = 0;
};

class QvPackageSegmented;

// The arenas of a package: released together once every disposable asset
// made from them is gone; it holds one reference on the package meanwhile.
class QvDisposableSegment final : public IAssetPackage {
  public:
    QvDisposableSegment(QvPackageSegmented* package, DisposableSegmentData* data);
    ~QvDisposableSegment() override;
    void AddRef() override {}
    void Release() override;
    int32_t LoadAsset(int32_t id, IAsset** asset) override;
    void LoadAsset(int32_t id, IAssetLoadedCallback* callback) override;
    uint32_t GetNumAssets() const override;
    IAssetIdTable* GetAssetIdTable() const override;
    DisposableSegmentData* GetData() const { return mpData; }

  private:
    QvPackageSegmented* mpPackage;
    DisposableSegmentData* mpData;
    std::atomic<int32_t> mCount;
};

class QvPackageSegmented final : public IAssetPackage {
  public:
    // Takes the three blocks over.
    QvPackageSegmented(uint8_t* header, uint32_t headerSize, DefaultSegmentData* defaultData,
                       DisposableSegmentData* disposableData);
    ~QvPackageSegmented() override;
    QvPackageSegmented(const QvPackageSegmented&) = delete;
    QvPackageSegmented& operator=(const QvPackageSegmented&) = delete;

    void AddRef() override { mRefCount.fetch_add(1); }
    void Release() override;
    int32_t LoadAsset(int32_t id, IAsset** asset) override;
    void LoadAsset(int32_t id, IAssetLoadedCallback* callback) override;
    uint32_t GetNumAssets() const override;
    IAssetIdTable* GetAssetIdTable() const override;
    IAsset* CreateAsset(uint32_t offset, uint32_t size, int32_t id);

  private:
    uint8_t* mpHeader;
    uint32_t mHeaderSize;
    DefaultSegmentData* mpDefault;
    DisposableSegmentData* mpDisposable;
    std::atomic<int32_t> mRefCount{1};
    QvDisposableSegment* mpSegment = nullptr;
};

class QvAssetPackageFactorySegmented final : public IAssetPackageFactory {
  public:
    explicit QvAssetPackageFactorySegmented(bool createIdGenerator = false);
    ~QvAssetPackageFactorySegmented() override;
    QvAssetPackageFactorySegmented(const QvAssetPackageFactorySegmented&) = delete;
    QvAssetPackageFactorySegmented& operator=(const QvAssetPackageFactorySegmented&) = delete;

    void CreatePackage(const char* name, IAssetPackageLoadedCallback* callback) override;
    void AddSearchPath(const char* path) override;
    void ClearSearchPath() override;
    char* GetFullyQualifiedPath(const char* name) const;

  private:
    char* mszBaseDir;
};

}  // namespace Vy::kivaux::runtime

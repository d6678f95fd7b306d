/*
 * Hands out pieces of an in-memory archive image as assets. A load looks the id up with
 * LocatePackageEntry, takes a package reference for the new asset and builds it from a pointer
 * into the image, so the image has to outlive it. The last Release deletes the package, whose
 * destructor frees the image.
 */
#include "kivaux/qv45/independent/qv_package.h"

#include "engine/bigfile/big.h"
#include "engine/stdc/string_convert.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_asset.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

QvAssetIdTable* QvAssetIdTable::Get() {
    static QvAssetIdTable table;
    return &table;
}

void LocatePackageEntry(const uint8_t* image, uint64_t imageSize, int32_t id, uint32_t* offset, uint32_t* size) {
    *offset = 0;
    *size = 0;
    qv::core::Big big;
    if (!big.SetFile(image, static_cast<size_t>(imageSize))) return;
    uint32_t o = 0;
    uint32_t s = 0;
    const char* found;
    if (id == 0 || id == 1) {
        found = big.LocateEntry(nullptr, id, &o, &s);
    } else {
        // Sixteen characters hold the longest int32_t in decimal, "-2147483648", which takes 11
        // and a terminator.
        char name[16];
        qv::core::stdc::ConvertIToA(id, name, 10);
        found = big.LocateEntry(name, 0, &o, &s);
    }
    // The table is outside data: an entry that leaves the image is missing.
    if (found == nullptr || static_cast<uint64_t>(o) + s > imageSize) return;
    *offset = o;
    *size = s;
}

QvPackage::QvPackage(uint8_t* image, uint64_t size) : mpImage(image), mSize(size) {}

QvPackage::~QvPackage() {
    QVAUX_CHECK(mRefCount.load() == 0, "(muRefCount==0)");
    if (Vy::Allocator::ICoreAllocator* allocator = Core::GetAllocator(16)) allocator->Free(mpImage, 0);
}

void QvPackage::Release() {
    // fetch_sub answers the count before the subtraction, so of two threads releasing at once only
    // the one that takes it from 1 to 0 deletes.
    if (mRefCount.fetch_sub(1) - 1 == 0) CoreDelete(this);
}

int32_t QvPackage::LoadAsset(int32_t id, IAsset** asset) {
    uint32_t offset = 0;
    uint32_t size = 0;
    // An id without an entry leaves offset and size 0, and the asset is still made, with size 0;
    // -1 comes only from a failed creation.
    LocatePackageEntry(mpImage, mSize, id, &offset, &size);
    AddRef();
    *asset = CoreNew<QvAsset>("QvAsset", size, mpImage + offset, id, this);
    if (*asset == nullptr) {
        Release();
        return -1;
    }
    return 0;
}

void QvPackage::LoadAsset(int32_t id, IAssetLoadedCallback* callback) {
    IAsset* asset = nullptr;
    const int32_t result = LoadAsset(id, &asset);
    if (callback != nullptr) {
        callback->OnAssetLoadComplete(asset, result);
    } else {
        CoreDelete(asset);
    }
}

uint32_t QvPackage::GetNumAssets() const {
    qv::core::Big big;
    return big.SetFile(mpImage, static_cast<size_t>(mSize)) ? big.GetCount() : 0;
}

}  // namespace Vy::kivaux::runtime

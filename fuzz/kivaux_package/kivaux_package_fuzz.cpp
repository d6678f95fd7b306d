// Package archives and the assets cut out of them are outside data: the
// first byte picks the path, the rest is the archive image (every asset it
// names is taken out and read as geometry) or one geometry buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/memory/core_allocator.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kivaux/core/base_render_params.h"
#include "kivaux/core/core.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/core/host_interfaces.h"
#include "kivaux/qv45/independent/qv_package.h"
#include "kivaux/qv45/qv_geometry.h"
#include "kivaux/qv45/qv_render_manager.h"

namespace {

using namespace Vy::kivaux::runtime;

class HeapAllocator final : public Vy::Allocator::ICoreAllocator {
  public:
    void* Alloc(size_t size, const char*, unsigned, unsigned alignment, unsigned) override {
        // The same rounding for both overloads: alignment is at least 16 and 33 bytes become 48.
        // The shorter overload forwards here with an alignment of 16.
        return std::aligned_alloc(alignment < 16 ? 16 : alignment, (size + 15) & ~size_t(15));
    }
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 16, 0); }
    void Free(void* block, size_t) override { std::free(block); }
};

class FuzzGame final : public IGame {
  public:
    void DebugPrint(const char*, va_list) override {}
    float GetStageWidth() override { return 0; }
    float GetStageHeight() override { return 0; }
    Vy::Allocator::ICoreAllocator* GetAllocator(int) override { return &allocator; }
    HeapAllocator allocator;
};

class NullStates final : public IStateManager {
  public:
    void Begin(bool, const float*) override {}
    void End() override {}
    void SetMaskState(int32_t, int32_t) override {}
};

// Reads x and y of every vertex it is handed, so a count that runs past the vertex memory is
// touched here rather than passing unnoticed. DrawGeometry keeps one static instance, so the sum
// runs on over all inputs and is never reset.
class SummingSubmitter final : public IBatchVertexSubmitter {
  public:
    void Dispatch(QvVertexPrimitive, const QvVertexXYZUVRGBA* vertices, uint32_t count, const TextureSet*,
                  const QvgShaderParams&, void*) override {
        for (uint32_t i = 0; i < count; ++i) sum += vertices[i].x + vertices[i].y;
    }
    float sum = 0;
};

// An asset that owns a copy of the given bytes: the constructor allocates and fills it, the
// destructor frees it. The source may therefore go away as soon as the constructor returns.
class OwnedAsset final : public IAsset {
  public:
    OwnedAsset(const uint8_t* data, size_t size) : mSize(static_cast<uint32_t>(size)) {
        // The spare byte keeps the request above zero for an empty asset; GetSize still reports
        // the size without it.
        mData = static_cast<uint8_t*>(CoreAlloc(size + 1, "fuzz asset"));
        if (size > 0) std::memcpy(mData, data, size);
    }
    ~OwnedAsset() override { CoreFree(mData); }
    uint32_t GetSize() const override { return mSize; }
    uint8_t* GetData() const override { return mData; }
    int32_t GetId() const override { return 2; }
    IAssetPackage* GetPackage() const override { return nullptr; }

  private:
    uint8_t* mData;
    uint32_t mSize;
};

FuzzGame& Game() {
    static FuzzGame game;
    // The comma expression registers the game while the static is initialised, so it happens on
    // the first call only. LLVMFuzzerTestOneInput calls this before its first CoreNew or
    // CoreAlloc.
    static bool registered = (Core::RegisterGame(&game), true);
    (void)registered;
    return game;
}

void DrawGeometry(IAsset* asset) {
    static NullStates states;
    static SummingSubmitter submitter;
    // The geometry is given the address of this local manager, so it has to be deleted before the
    // function returns, as the last statement does.
    QvRenderManager manager(&states, &submitter, 64);
    QvGeometry* geometry = CoreNew<QvGeometry>("QvGeometry", asset, &manager);
    if (geometry == nullptr) return;
    GeometryBounds bounds;
    geometry->GetBounds(&bounds);
    KivTransformEntry entry;
    KivMath::LoadIdentityEntry(entry);
    BaseRenderParams params;
    // The same geometry is rendered twice under an identity transform, with only the last flag of
    // Set changed, so both settings run before the single Flush.
    params.Set(&entry, 0, 0, false);
    geometry->Render(params);
    params.Set(&entry, 0, 0, true);
    geometry->Render(params);
    geometry->Flush();
    CoreDelete(geometry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Game();
    if (size < 1) return 0;
    // Only the lowest bit counts: a first byte of 0x03 takes the geometry path, 0x02 the archive
    // path. A one-byte input leaves size at 0, so both paths must cope with empty data.
    const uint8_t mode = data[0] & 1;
    ++data;
    --size;
    if (mode == 1) {
        DrawGeometry(CoreNew<OwnedAsset>("fuzz asset", data, size));
        return 0;
    }
    auto* image = static_cast<uint8_t*>(CoreAlloc(size + 1, "fuzz image"));
    if (size > 0) std::memcpy(image, data, size);
    auto* package = CoreNew<QvPackage>("QvPackage", image, static_cast<uint64_t>(size));
    const uint32_t count = package->GetNumAssets();
    // Tries ids from 0 up to one past the asset count, but never more than four: a count of 1
    // gives 0, 1 and 2, a count of 9 gives 0 to 3. Ids the package refuses are skipped below, so
    // bad ids are tried along with good ones.
    for (int32_t id = 0; id < 4 && id <= static_cast<int32_t>(count) + 1; ++id) {
        IAsset* asset = nullptr;
        if (package->LoadAsset(id, &asset) != 0 || asset == nullptr) continue;
        // Geometry reads its own copy: package entries need not be aligned.
        DrawGeometry(CoreNew<OwnedAsset>("fuzz asset", asset->GetData(), asset->GetSize()));
        // The loaded asset is deleted only after its bytes were copied, and before the package is
        // released.
        CoreDelete(asset);
    }
    package->Release();
    return 0;
}

/*
 * Builds textures from asset bytes or from a bare size, and gives drawing code a render state
 * bound to the resulting raster. The constructor sends an asset down one of two paths: an arena
 * keeps its own raster, while a raw block is parsed, checked and copied into a raster from the
 * allocator. Whether mpArena is set records which path ran, and the destructor relies on it to
 * decide who frees the raster. The factory and the manipulator at the end are thin makers of these
 * textures; a Lock must be paired with an Unlock that gets the same record.
 */
#include "kivaux/qv45/qv_texture.h"

#include <cstring>

#include "engine/arena/core/arena.h"
#include "engine/arena/core/arena_group.h"
#include "engine/arena/core/arena_manager.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/imageadapter/image_adapter.h"
#include "engine/graphics/imageadapter/raster_format_info.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/raster.h"
#include "engine/core/resource/resource_allocator.h"
#include "engine/imageoperate/convert/convert_image.h"
#include "engine/imageoperate/image.h"
#include "kivaux/core/asset_interfaces.h"
#include "kivaux/core/core_memory.h"
#include "kivaux/qv45/independent/qv_asset.h"
#include "kivaux/qv45/independent/qv_report.h"

namespace Vy::kivaux::runtime {

namespace {

constexpr uint32_t kRasterTypeId = 0x20003;

// Copies a value out and moves the caller's pointer past it. Copying is needed because the fields
// are packed: five 16-bit values put imageFormat at offset 10, which is not a multiple of 4, while
// the struct in memory pads it to 12.
template <class T>
T Read(const uint8_t*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

}  // namespace

// The result depends on sizes alone. A zero width or a bad format is reported but can still come
// back as true, so the caller has to test the fields it relies on.
bool ReadRawTextureHeader(const uint8_t* data, uint32_t size, QvRawTextureHeader* h) {
    // Fewer than 128 bytes are refused although the fields take only 34, because the pixels start
    // at 128. This also keeps the subtraction in the return from wrapping. On this exit the header
    // is left unfilled.
    if (data == nullptr || size < kRawTexturePixelOffset) return false;
    const uint8_t* p = data;
    h->uSourceWidth = Read<uint16_t>(p);
    h->uSourceHeight = Read<uint16_t>(p);
    h->uReducedWidth = Read<uint16_t>(p);
    h->uRasterWidth = Read<uint16_t>(p);
    h->uRasterHeight = Read<uint16_t>(p);
    h->imageFormat = Read<uint32_t>(p);
    h->rasterFormat = Read<uint32_t>(p);
    h->paletteFormat = Read<uint32_t>(p);
    h->uBufSize = Read<uint32_t>(p);
    h->uPalSize = Read<uint32_t>(p);
    h->uPalNumEntries = Read<uint32_t>(p);
    QVAUX_CHECK(h->uSourceWidth != 0, "uSourceWidth", "QvTexture::QvTexture: SourceWidth is 0");
    QVAUX_CHECK(h->uSourceHeight != 0, "uSourceHeight", "QvTexture::QvTexture: SourceHeight is 0");
    QVAUX_CHECK(h->uReducedWidth != 0, "uReducedWidth", "QvTexture::QvTexture: ReducedWidth is 0");
    QVAUX_CHECK(h->uReducedWidth <= h->uSourceWidth, "uReducedWidth <= uSourceWidth",
                "QvTexture::QvTexture: bad ReducedWidth");
    QVAUX_CHECK(h->uRasterWidth != 0, "uRasterWidth", "QvTexture::QvTexture: RasterWidth is 0");
    QVAUX_CHECK(h->uRasterHeight != 0, "uRasterHeight", "QvTexture::QvTexture: RasterHeight is 0");
    QVAUX_CHECK(h->imageFormat != 0, "imageFormat", "QvTexture::QvTexture: bad image format");
    QVAUX_CHECK(h->rasterFormat != 0xFFFFFFFFu, "rasterFormat", "QvTexture::QvTexture: bad raster format");
    QVAUX_CHECK(h->uBufSize != 0, "uBufSize", "QvTexture::QvTexture: BufSize is 0");
    QVAUX_CHECK(qv::graphics::RasterFormatInfo::HasTargetRasterFormat(h->imageFormat), "HasTargetRasterFormat",
                "QvTexture::QvTexture: No target raster format for given image format");
    if (h->paletteFormat != 0) QVAUX_CHECK(false, "(false)", "Palettes not supported on this platform!");
    // The pixels the header announces must lie inside the asset.
    return uint64_t{h->uBufSize} <= size - kRawTexturePixelOffset;
}

// The id is read in the initializer list, before any path can delete the asset. From here the
// asset is either deleted, at once or by LoadRaw, or held by LoadArena.
QvTexture::QvTexture(IAsset* asset, qv::IResourceAllocator* allocator)
    : mpAllocator(allocator), mId(asset != nullptr ? asset->GetId() : 0) {
    if (asset == nullptr) return;
    if (asset->GetSize() < 5) {
        CoreDelete(asset);
        return;
    }
    if (QvAsset::IsArena(asset->GetData(), asset->GetSize())) {
        LoadArena(asset);
    } else {
        LoadRaw(asset);
    }
}

// No asset is involved, so the id and size stay 0 and the scale 1. If the raster cannot be made,
// the object still exists, with GetRaster returning null.
QvTexture::QvTexture(uint16_t width, uint16_t height, uint32_t rasterFormat, qv::IResourceAllocator* allocator)
    : mpAllocator(allocator) {
    [[maybe_unused]] const bool bSuccess = CreateRaster(width, height, rasterFormat);
    QVAUX_CHECK(bSuccess, "bSuccess", "Unable to create raster");
}

// The compiled state goes first because it was given the raster.
QvTexture::~QvTexture() {
    if (mpCompiledState != nullptr) {
        mpCompiledState->Release();  // what the clone holds (its vertex layout)
        if (mpAllocator != nullptr) mpAllocator->Free(mStateResource);
    }
    // Without an arena the raster was built in place in allocator memory, so it is torn down by
    // hand in three steps: Destroy, the explicit destructor call, then freeing the block.
    if (mpArena == nullptr) {
        QVAUX_CHECK(mpAsset == nullptr, "(!mpAsset)");
        if (mpRaster != nullptr) {
            mpRaster->Destroy();
            mpRaster->~Raster();
            if (mpAllocator != nullptr) mpAllocator->Free(mRasterResource);
        }
    }
    CoreDelete(mpAsset);  // releases the arena, whose raster it is
}

// A texture whose load failed has no raster and reports 0 by 0.
uint16_t QvTexture::GetWidth() const { return mpRaster != nullptr ? mpRaster->GetWidth() : 0; }
uint16_t QvTexture::GetHeight() const { return mpRaster != nullptr ? mpRaster->GetHeight() : 0; }

// Allocates a block sized by the descriptor and initializes a one-level texture raster inside it.
// The same values must go to both calls, or the block would not fit the raster.
bool QvTexture::CreateRaster(uint32_t width, uint32_t height, uint32_t format) {
    if (mpAllocator == nullptr) return false;
    const qv::ResourceDescriptor descriptor =
        qv::graphics::Raster::GetResourceDescriptor(width, height, 1, qv::graphics::Raster::TYPE_TEXTURE, format);
    mRasterResource = mpAllocator->Allocate(descriptor, "QvTexture::Raster");
    if (mRasterResource.GetMainMemory() != nullptr) {
        mpRaster = qv::graphics::Raster::Initialize(mRasterResource, width, height, 1,
                                                    qv::graphics::Raster::TYPE_TEXTURE, format);
    }
    // Covers both a failed allocation and a failed Initialize. Only the second has memory to give
    // back; the resource is then cleared so that no stale block is kept.
    if (mpRaster == nullptr) {
        QVAUX_CHECK(false, "mpRaster", "QvTexture::CreateRaster: Raster init failed");
        if (mRasterResource.GetMainMemory() != nullptr) mpAllocator->Free(mRasterResource);
        mRasterResource = qv::Resource();
        return false;
    }
    return true;
}

// The stored pixels become an image of the header's format; the image
// library converts them when the raster's format differs.
void QvTexture::CopyRawPixels(const QvRawTextureHeader& h, const uint8_t* pixels) {
    namespace image = qv::graphics::imageoperate;
    const image::Image::Descriptor stored(h.uRasterWidth, h.uRasterHeight, h.imageFormat);
    // Only level 0 is copied, so only its size must fit. A 64 by 64 image at 4 bytes a pixel needs
    // uBufSize to be at least 16384. On failure the raster remains, without the pixels.
    if (!image::Image::IsSizeRepresentable(stored) || image::Image::GetMipmapLevelSize(stored, 0) > h.uBufSize) {
        QVAUX_CHECK(false, "uBufSize", "QvTexture::LoadRaw: the pixels do not fill the raster");
        return;
    }
    image::Image source;
    source.SetImageDescriptor(stored);
    // The setter takes a non-const pointer, hence the cast. The pixels still belong to the asset,
    // which LoadRaw deletes only after this method returns.
    source.SetPixelBuffer(const_cast<uint8_t*>(pixels));
    const uint32_t rasterImageFormat = qv::graphics::RasterFormatInfo::GetImageFormat(static_cast<int32_t>(h.rasterFormat));
    if (rasterImageFormat == h.imageFormat) {
        [[maybe_unused]] const int copied = qv::graphics::CopyToRaster(mpRaster, source, 0);
        QVAUX_CHECK(copied == 0, "CopyToRaster", "QvTexture::LoadRaw: copy into the raster failed");
        return;
    }
    // An image format of 0 means the raster format has no counterpart to convert to, so no target
    // image is made and the check below reports it.
    image::Image* converted =
        rasterImageFormat != 0
            ? image::Image::CreateImage(qv::graphics::GetRasterImageDescriptor(*mpRaster, rasterImageFormat), mpAllocator)
            : nullptr;
    // The order matters: the short circuit skips conversion without a target, and skips the copy
    // if conversion failed. Both calls return 0 on success.
    [[maybe_unused]] const bool ok = converted != nullptr && image::ConvertImage(*converted, source, *mpAllocator) == 0 &&
                    qv::graphics::CopyToRaster(mpRaster, *converted, 0) == 0;
    QVAUX_CHECK(ok, "Convert", "QvTexture::LoadRaw: the image cannot be converted into the raster's format");
    if (converted != nullptr) image::Image::DestroyImage(converted, mpAllocator);
}

void QvTexture::LoadRaw(IAsset* asset) {
    QvRawTextureHeader h;
    const bool whole = ReadRawTextureHeader(asset->GetData(), asset->GetSize(), &h);
    // The header struct starts uninitialized, so its fields are read only once the parse has
    // succeeded.
    if (whole) {
        mSize = h.uBufSize + h.uPalSize;
        // A source width of 1024 reduced to 512 gives 0.5. This one ratio of widths serves as both
        // the U and the V scale.
        mScale = h.uSourceWidth != 0 ? static_cast<float>(h.uReducedWidth) / h.uSourceWidth : 1.0f;
    }
    // The dimensions and format are tested again because ReadRawTextureHeader only reports them.
    if (whole && h.uRasterWidth != 0 && h.uRasterHeight != 0 && h.rasterFormat != 0xFFFFFFFFu &&
        CreateRaster(h.uRasterWidth, h.uRasterHeight, h.rasterFormat)) {
        CopyRawPixels(h, asset->GetData() + kRawTexturePixelOffset);
    }
    CoreDelete(asset);  // a raw texture keeps no asset
}

// Size and scale keep their defaults of 0 and 1 here, since only LoadRaw sets them.
void QvTexture::LoadArena(IAsset* asset) {
    mpAsset = asset;
    mpArena = asset->GetData();
    auto* arena = reinterpret_cast<qv::core::arena::Arena*>(mpArena);
    qv::core::arena::ArenaGroup* group = qv::core::arena::GetDefaultArenaGroup();
    const bool registered = group != nullptr && group->FindArena(QvAsset::ArenaId(asset->GetData())) != nullptr;
    if (!registered) {
        qv::core::arena::Arena* loaded =
            qv::core::arena::Arena::InitializeFromMemoryDump(mpArena, asset->GetSize(), nullptr, group);
        [[maybe_unused]] const bool bOK = loaded != nullptr;
        QVAUX_CHECK(bOK, "bOK");
        if (loaded == nullptr) {
            mpArena = nullptr;
            return;
        }
    }
    // The first exported raster wins; later ones are ignored.
    for (uint32_t i = 0; i < arena->GetNumEntries(); ++i) {
        qv::core::arena::ExportedObject object;
        if (arena->GetExportedObjectByIndex(i, &object) && object.typeId == kRasterTypeId) {
            mpRaster = static_cast<qv::graphics::Raster*>(object.object);
            break;
        }
    }
    QVAUX_CHECK(mpRaster != nullptr, "mpRaster");
    if (registered) {
        CoreDelete(mpAsset);
        mpAsset = nullptr;
    }
}

// The primitive type counts only until a clone exists. Later calls return that same state whatever
// type they pass, while a failed attempt is tried again on the next call.
qv::graphics::CompiledState* QvTexture::GetCompiledState(int32_t primitiveType) {
    if (mpCompiledState == nullptr) CreateCompiledState(primitiveType);
    return mpCompiledState;
}

void QvTexture::CreateCompiledState(int32_t primitiveType) {
    QVAUX_CHECK(mpAllocator != nullptr, "mpAllocator", "QvTexture::CreateCompiledState: Need allocator");
    QVAUX_CHECK(mpRaster != nullptr, "mpRaster", "QvTexture::CreateCompiledState: Need raster");
    if (mpAllocator == nullptr || mpRaster == nullptr) return;
    qv::graphics::CompiledState* source = qv::graphics::ImmediateMode::CompiledStateGet(7, primitiveType);
    if (source != nullptr) {
        // The clone lives in a block of its own, sized by the source state, so the destructor can
        // free it apart from the raster.
        void* memory = mpAllocator->AllocWithAlignment(source->GetSize(), 16, "QVTexture::CompiledState");
        mStateResource = qv::Resource(memory);
        if (memory != nullptr) mpCompiledState = source->Clone(mStateResource);
    }
    QVAUX_CHECK(mpCompiledState != nullptr, "mpCompiledState", "QvTexture::QvTexture: CompiledState init failed");
    if (mpCompiledState == nullptr) return;
    auto* state = static_cast<qv::graphics::EmbeddedState*>(mpCompiledState);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    state->D3D9SetTransform(kIdentity, 1, true);
    // Together these three drop fully transparent pixels: alpha 0 fails the test 0 > 0, while
    // alpha 1 passes.
    state->SetDeviceState(15, 1);  // alpha test on
    state->SetDeviceState(25, 5);  // greater
    state->SetDeviceState(24, 0);  // than 0
    state->SetBlendMode(0x60005);  // source alpha, inverse source alpha
    // Without clamping, the linear filter would blend texels from the opposite edge into the
    // border of the bitmap.
    state->SetRasterAddressU(3);   // clamp
    state->SetRasterAddressV(3);
    state->SetRasterFilter(qv::graphics::Raster::FILTER_LINEAR);
    // The raster is set only during construction, so this binding holds for the texture's whole
    // life.
    state->SetRaster(mpRaster);
}

// A non-null result does not prove that loading worked; the texture may have no raster.
ITexture* QvTextureFactory::CreateTexture(IAsset* asset) {
    if (asset == nullptr) return nullptr;
    ITexture* texture = CoreNew<QvTexture>("pTexture", asset, mpAllocator);
    // The constructor never ran, so nobody has taken the asset over and it must be deleted here.
    if (texture == nullptr) CoreDelete(asset);
    return texture;
}

ITexture* QvTextureManipulator::Create(uint16_t width, uint16_t height) {
    return CoreNew<QvTexture>("QvTexture (from QvTextureManipulator::Create)", width, height, mRasterFormat,
                              mpAllocator);
}

// Pitch and record are written only on success. The caller keeps the record and hands it to
// Unlock, which frees it.
uint8_t* QvTextureManipulator::Lock(ITexture* texture, uint32_t* pitch, void** record) {
    auto* qv = dynamic_cast<QvTexture*>(texture);
    if (qv == nullptr || qv->GetRaster() == nullptr) return nullptr;
    // The lock data is on the heap because it must outlive this call.
    auto* locked = CoreNew<qv::graphics::LockedRaster>("Raster::Locked");
    if (locked == nullptr) return nullptr;
    if (qv->GetRaster()->Lock(mLockFlags, 0, *locked) == nullptr || locked->pixels == nullptr) {
        CoreDelete(locked);
        return nullptr;
    }
    *pitch = locked->rowPitch;
    *record = locked;
    return static_cast<uint8_t*>(locked->pixels);
}

void QvTextureManipulator::Unlock(ITexture* texture, void* record) {
    auto* qv = dynamic_cast<QvTexture*>(texture);
    auto* locked = static_cast<qv::graphics::LockedRaster*>(record);
    if (qv == nullptr || locked == nullptr) return;
    // The raster needs the lock data to unlock, so the record is deleted afterwards.
    if (qv->GetRaster() != nullptr) qv->GetRaster()->Unlock(*locked);
    CoreDelete(locked);
}

}  // namespace Vy::kivaux::runtime

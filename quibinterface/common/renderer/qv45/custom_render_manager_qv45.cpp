/*
 * Takes over the runtime's custom-control callback and draws images into those controls as
 * textured quads. CustomControlRender offers a control to the renderers in order of their places;
 * a renderer with an image to show calls back into RenderImage, which gets the texture from
 * TextureFor and streams the vertices worked out by ComputeImageQuad. An image carries its cache
 * entry in its user value, and its release hook queues that entry for Process to free. The static
 * callbacks reach the object through gInstance, which the constructor sets first and the
 * destructor clears last.
 */
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"

#include <cstring>

#include "engine/core/resource/resource_allocator.h"
#include "engine/graphics/compiled_state.h"
#include "engine/graphics/direct_dispatch.h"
#include "engine/graphics/embedded_state.h"
#include "engine/graphics/immediate_mode.h"
#include "engine/graphics/raster.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kivaux/core/render_interfaces.h"
#include "quib/content/image/image.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quibinterface/common/renderer/qv45/image_quad.h"

namespace {

CustomRenderManagerQV45* gInstance = nullptr;

// 32-bit pixels with alpha, in the image's blue, green, red, alpha order.
constexpr uint32_t kImageRasterFormat = 21;

}  // namespace

CustomRenderManagerQV45* CustomRenderManagerQV45::GetInstanceQV45() { return gInstance; }

bool CustomRenderManagerQV45::IsLobbyConnected() {
    // Availability is asked first, because the instance is then used without a null test.
    return Quib::Facade::IsQuibAvailable() && Quib::Facade::GetInstance()->IsConnectedToLobby();
}

CustomRenderManagerQV45::CustomRenderManagerQV45(qv::IResourceAllocator* allocator)
    : m_pAllocator(allocator), m_ImageAssets(allocator) {
    // Set before the callback is hooked: while gInstance is null, CustomControlRender returns
    // without calling the earlier callback, so a control drawn in between would be lost.
    gInstance = this;
    m_pPreviousRender = gKivFuncs.pfnCustomControlRender;
    gKivFuncs.pfnCustomControlRender = &CustomControlRender;

    using qv::graphics::ImmediateMode;
    qv::graphics::CompiledState* source = ImmediateMode::CompiledStateGet(
        ImmediateMode::CS_3D | ImmediateMode::CS_COLOR | ImmediateMode::CS_TEXTURE, qv::graphics::PRIMITIVETYPE_TRIANGLES);
    if (source != nullptr && m_pAllocator != nullptr) {
        // The state is cloned into memory of its own, so the settings below go to the clone and
        // not to the state immediate mode hands out. If any step fails m_pCompiledState stays
        // null, and RenderImage then refuses every image.
        void* memory = m_pAllocator->AllocWithAlignment(source->GetSize(), 16, "CustomRenderManager::CompiledState");
        m_StateMemory = qv::Resource(memory);
        if (memory != nullptr) m_pCompiledState = source->Clone(m_StateMemory);
    }
    if (QUIB_CHECK(m_pCompiledState != NULL, "CustomRenderManagerQV45: no render state for images")) {
        auto* state = static_cast<qv::graphics::EmbeddedState*>(m_pCompiledState);
        state->SetDeviceState(15, 1);  // alpha test on
        state->SetDeviceState(25, 5);  // passing alpha greater
        state->SetDeviceState(24, 0);  // than 0
        state->SetBlendMode(5 | 6 << 16);  // source alpha, inverse source alpha
        // The quad's texture coordinates run from 0 to 1, so with wrapping, filtering could bleed
        // texels from the opposite edge into the border.
        state->SetRasterAddressU(qv::graphics::Raster::ADDRESSING_CLAMP);
        state->SetRasterAddressV(qv::graphics::Raster::ADDRESSING_CLAMP);
    }

    // The order decides who is asked first: the lobby renderer takes place 0 and the web renderer
    // place 1.
    AddRenderer(&m_LobbyCategoryRenderer);
    AddRenderer(&m_WebImageRenderer);
}

// The cache is emptied while the allocator and gInstance are still in place. The renderers' own
// images are dropped after this body, as the members are destroyed; gInstance is null by then, so
// ImageReleased leaves the cache alone.
CustomRenderManagerQV45::~CustomRenderManagerQV45() {
    m_ImageAssets.Shutdown();
    gKivFuncs.pfnCustomControlRender = m_pPreviousRender;
    if (m_pCompiledState != nullptr) {
        m_pCompiledState->Release();
        m_pAllocator->Free(m_StateMemory);
        m_pCompiledState = nullptr;
    }
    RemoveRenderer(&m_WebImageRenderer);
    RemoveRenderer(&m_LobbyCategoryRenderer);
    if (gInstance == this) gInstance = nullptr;
}

void CustomRenderManagerQV45::Process() { m_ImageAssets.Process(); }

void CustomRenderManagerQV45::CustomControlRender(const char* type, const char* target, void* hostData,
                                                  const char* properties, int32_t maskMode, int32_t stencilLevel) {
    CustomRenderManagerQV45* self = gInstance;
    if (self == nullptr) return;
    if (IsLobbyConnected()) {
        char text[kPropertiesSize];
        // The renderers work on a copy cut to 1023 characters, while the earlier callback below
        // gets the untouched string.
        Quib::StringnCopyTerminated(text, properties != nullptr ? properties : "", sizeof text);
        for (char* c = text; *c != '\0'; ++c) {
            // The property readers expect tabs between fields: "_image=logo&_instance=1" becomes
            // the two fields _image=logo and _instance=1.
            if (*c == '&') *c = '\t';
        }
        const CustomControlRecord record{type != nullptr ? type : "", text, hostData};
        for (uint32_t i = 0; i < MAX_RENDERERS; ++i) {
            CustomRenderer* renderer = self->GetRendererAt(i);
            // A true result ends the call, so the earlier callback does not see a control that a
            // renderer has claimed, even if nothing was drawn.
            if (renderer != nullptr && renderer->RenderCustomControl(record)) return;
        }
    }
    if (self->m_pPreviousRender != nullptr)
        self->m_pPreviousRender(type, target, hostData, properties, maskMode, stencilLevel);
}

// Hook set by TextureFor. It only queues the entry, since the raster must be destroyed in Process.
// Clearing the user value makes a later TextureFor build a new texture instead of using an entry
// that may have passed to another image.
void CustomRenderManagerQV45::ImageReleased(Quib::Image* image) {
    const uint32_t entry = image->GetUserValue();
    if (gInstance != nullptr && entry != 0) gInstance->m_ImageAssets.QueueRelease(int32_t(entry) - 1);
    image->SetUserValue(0);
    image->SetReleaseHook(nullptr);
}

// The user value holds the entry plus one, because 0 means no texture: entry 0 is stored as 1 and
// entry 47 as 48. Failures leave it at 0, so the next draw tries again.
int32_t CustomRenderManagerQV45::TextureFor(Quib::Image* image) {
    const uint32_t attached = image->GetUserValue();
    if (attached != 0) return int32_t(attached) - 1;

    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    if (width <= 0 || height <= 0) {
        QUIB_FAIL("(width > 0) && (height > 0)",
                  "Attempting to render an image with zero width or height: Name(%s) Width(%d) Height(%d)",
                  image->GetName(), width, height);
        return -1;
    }
    if (m_pAllocator == nullptr) return -1;
    using qv::graphics::Raster;
    const qv::ResourceDescriptor descriptor =
        Raster::GetResourceDescriptor(uint32_t(width), uint32_t(height), 1, Raster::TYPE_TEXTURE, kImageRasterFormat);
    const qv::Resource memory = m_pAllocator->Allocate(descriptor, "CustomRenderManager::ImageAsset");
    Raster* raster = memory.GetMainMemory() != nullptr
                         ? Raster::Initialize(memory, uint32_t(width), uint32_t(height), 1, Raster::TYPE_TEXTURE,
                                              kImageRasterFormat)
                         : nullptr;
    if (raster == nullptr) {
        // Initialize can fail after the allocation succeeded; the memory has no owner yet and is
        // given back here.
        if (memory.GetMainMemory() != nullptr) m_pAllocator->Free(memory);
        QUIB_FAIL("pRaster != NULL", "CustomRenderManagerQV45: could not create the texture of image %s", image->GetName());
        return -1;
    }
    if (image->GetPixels() == nullptr) image->Decode();
    if (image->GetPixels() != nullptr) raster->Fill(image->GetPixels(), 0);
    image->ReleaseData();

    // From here the cache owns raster and memory, unless it is full or shutting down.
    const int32_t entry = m_ImageAssets.Take(raster, memory);
    if (entry < 0) {
        // The raster lives inside the allocated block, so it is ended by an explicit destructor
        // call and the block is freed last.
        raster->Destroy();
        raster->~Raster();
        m_pAllocator->Free(memory);
        return -1;
    }
    image->SetUserValue(uint32_t(entry) + 1);
    image->SetReleaseHook(&ImageReleased);
    return entry;
}

bool CustomRenderManagerQV45::RenderImage(void* context, Quib::Image* image, bool centred) {
    if (image == nullptr || context == nullptr || m_pCompiledState == nullptr) return false;
    const int32_t entry = TextureFor(image);
    // GetRaster answers null for the -1 of a failed TextureFor, so one test covers both.
    qv::graphics::Raster* raster = m_ImageAssets.GetRaster(entry);
    if (raster == nullptr) return false;

    auto* state = static_cast<qv::graphics::EmbeddedState*>(m_pCompiledState);
    state->SetRaster(raster);

    Vy::kivaux::runtime::GeometryBounds bounds{};
    static_cast<Vy::kivaux::runtime::IGeometry*>(context)->GetBounds(&bounds);
    const KivTransformEntry* transform = KivMath::GetStackEntry();
    if (transform == nullptr) return false;
    ImageQuadVertex quad[kImageQuadVertices];
    ComputeImageQuad(bounds, *transform, float(image->GetWidth()), float(image->GetHeight()), centred, quad);

    // The quad is streamed right after the state is applied: immediate
    // mode's begin flushes the global state first, which puts back the
    // state that was current before (the runtime's untextured one), and
    // the image would come out as a box of its vertex colour.
    using qv::graphics::DirectDispatch;
    const uint32_t stride = DirectDispatch::Begin(m_pCompiledState);
    // The vertices are copied as raw bytes, so the state's stride must be exactly the 24 bytes of
    // ImageQuadVertex. A stride of 0 means nothing was begun, hence no End in that case.
    if (stride != sizeof(ImageQuadVertex)) {
        if (stride != 0) DirectDispatch::End();
        return false;
    }
    void* out = DirectDispatch::D3D9BeginBatch(kImageQuadVertices);
    if (out != nullptr) {
        // Six vertices of 24 bytes, 144 in all.
        std::memcpy(out, quad, sizeof quad);
        DirectDispatch::EndBatch();
    }
    DirectDispatch::End();
    return out != nullptr;
}

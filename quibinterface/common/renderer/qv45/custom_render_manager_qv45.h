// The custom render manager on the engine. The host makes it once the
// graphics are up, with its resource allocator, and calls Process from its
// render hook every frame. It hooks the runtime's custom-control callback:
// while the SDK is connected to the lobby every custom control is first
// offered to the renderers, and whatever none of them handles goes to the
// callback that was there before. Images become textures once, through the
// image-asset cache, and are drawn as one textured quad each.
#pragma once

#include <cstdint>

#include "engine/core/resource/resource_descriptor.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "quibinterface/common/renderer/qv45/image_asset_cache.h"
#include "quibinterface/common/renderer/qv45/lobby_category_image_renderer.h"
#include "quibinterface/common/renderer/qv45/quib_renderer.h"

namespace Quib {
class Image;
}
namespace qv::graphics {
class CompiledState;
}

using CustomControlRenderFn = void (*)(const char* type, const char* target, void* hostData, const char* properties,
                                       int32_t maskMode, int32_t stencilLevel);

class CustomRenderManagerQV45 final : public CustomRenderManager {
  public:
    static constexpr uint32_t kPropertiesSize = 1024;

    static CustomRenderManagerQV45* GetInstanceQV45();
    // Whether the SDK reports a lobby connection; nothing is drawn without.
    static bool IsLobbyConnected();
    // What the runtime calls for each custom control.
    static void CustomControlRender(const char* type, const char* target, void* hostData, const char* properties,
                                    int32_t maskMode, int32_t stencilLevel);

    explicit CustomRenderManagerQV45(qv::IResourceAllocator* allocator);
    ~CustomRenderManagerQV45() override;

    // Frees the textures of images that died since the last frame.
    void Process() override;
    // Draws the image into the control whose rendering unit `context` is;
    // false when it was not drawn.
    bool RenderImage(void* context, Quib::Image* image, bool centred);

    ImageAssetCache& GetImageAssetCache() { return m_ImageAssets; }
    LobbyCategoryImageRenderer& GetLobbyCategoryRenderer() { return m_LobbyCategoryRenderer; }
    QUIBRenderer& GetWebImageRenderer() { return m_WebImageRenderer; }

  private:
    // The cache entry holding the image's texture, made on first use; -1.
    int32_t TextureFor(Quib::Image* image);
    static void ImageReleased(Quib::Image* image);

    qv::IResourceAllocator* m_pAllocator;
    qv::graphics::CompiledState* m_pCompiledState = nullptr;
    qv::Resource m_StateMemory;
    ImageAssetCache m_ImageAssets;
    LobbyCategoryImageRenderer m_LobbyCategoryRenderer{this};
    QUIBRenderer m_WebImageRenderer{this};
    CustomControlRenderFn m_pPreviousRender = nullptr;
};

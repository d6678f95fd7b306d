// CustomRenderer, one drawer of custom controls (web offer images, lobby
// category images), and CustomRenderManager, which holds up to four of them
// and offers each custom control to them in order. The web offer adaptor
// reaches a renderer by its identifier to tell it which web offer instances
// are live.
#pragma once

#include <cstdint>

class IWebOffer;

// One custom control as the renderers see it.
struct CustomControlRecord {
    const char* m_pType;        // the control's type name
    const char* m_pProperties;  // its properties, fields separated by tabs
    void* m_pRenderContext;     // the rendering unit of the control's rectangle
};

class CustomRenderer {
  public:
    explicit CustomRenderer(uint32_t identifier) : m_uIdentifier(identifier) {}
    virtual int32_t SetWebOffer(IWebOffer* webOffer, int32_t instance) = 0;
    virtual void ClearWebOffer(int32_t instance) = 0;
    virtual void BeginInstance(int32_t instance) = 0;
    virtual void EndInstance(int32_t instance) = 0;
    virtual void SetInstanceActive(int32_t instance, bool active) = 0;
    virtual void ClearFailedImage() = 0;
    // True when the control was handled.
    virtual bool RenderCustomControl(const CustomControlRecord& record) = 0;
    virtual ~CustomRenderer() = default;

    uint32_t GetIdentifier() const { return m_uIdentifier; }

    CustomRenderer(const CustomRenderer&) = delete;
    CustomRenderer& operator=(const CustomRenderer&) = delete;

  private:
    uint32_t m_uIdentifier;
};

constexpr uint32_t MakeRendererId(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}
inline constexpr uint32_t kWebOfferRendererId = MakeRendererId('w', 'e', 'b', 'o');
inline constexpr uint32_t kLobbyCategoryRendererId = MakeRendererId('l', 'o', 'b', 'l');

class CustomRenderManager {
  public:
    static constexpr uint32_t MAX_RENDERERS = 4;

    // The manager the host made, or null.
    static CustomRenderManager* GetInstance();

    CustomRenderManager();
    // The first empty place; reported when all are taken.
    virtual void AddRenderer(CustomRenderer* renderer);
    // Empties the place of the renderer with the same identifier.
    virtual void RemoveRenderer(CustomRenderer* renderer);
    virtual CustomRenderer* FindRenderer(uint32_t identifier);
    virtual void Process() {}
    virtual ~CustomRenderManager();

    CustomRenderer* GetRendererAt(uint32_t index) const { return index < MAX_RENDERERS ? m_apRenderers[index] : nullptr; }

    CustomRenderManager(const CustomRenderManager&) = delete;
    CustomRenderManager& operator=(const CustomRenderManager&) = delete;

  private:
    CustomRenderer* m_apRenderers[MAX_RENDERERS] = {};
};

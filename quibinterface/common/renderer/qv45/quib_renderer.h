// Draws what the web offer screens show in custom controls: the offer's own
// images ("_webImage" centred, "_webFixedImage" at the top-left), images of
// named network resources, and streamed video ("_webVideo"), whose player
// is fed each frame. Each of the two web offer instances can be switched
// off; an image the offer could not give is not asked for again until the
// screen lists its articles anew.
#pragma once

#include "engine/thread/sync/mutex.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "quibinterface/common/renderer/qv45/control_properties.h"

class CustomRenderManagerQV45;

class QUIBRenderer final : public CustomRenderer {
  public:
    static constexpr int32_t kNumInstances = 2;
    static constexpr uint32_t kFailedNameSize = 32;

    explicit QUIBRenderer(CustomRenderManagerQV45* manager) : CustomRenderer(kWebOfferRendererId), m_pManager(manager) {}

    int32_t SetWebOffer(IWebOffer* webOffer, int32_t instance) override;
    void ClearWebOffer(int32_t instance) override;
    void BeginInstance(int32_t instance) override;
    void EndInstance(int32_t instance) override;
    void SetInstanceActive(int32_t instance, bool active) override;
    void ClearFailedImage() override;
    bool RenderCustomControl(const CustomControlRecord& record) override;

    bool IsInstanceActive(int32_t instance);
    IWebOffer* GetWebOffer(int32_t instance);

  private:
    static bool IsValidInstance(int32_t instance) { return instance >= 0 && instance < kNumInstances; }
    bool RenderVideo(const CustomControlRecord& record);
    bool RenderWebImage(const CustomControlRecord& record, bool centred);

    CustomRenderManagerQV45* m_pManager;
    ResourceImage m_CurrentImage;
    bool m_abEnabled[kNumInstances] = {true, true};
    Vy::Thread::Mutex m_Mutex;
    char m_strFailedImage[kFailedNameSize] = {};
    IWebOffer* m_apWebOffers[kNumInstances] = {};
};

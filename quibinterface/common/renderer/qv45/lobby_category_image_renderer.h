// Draws the lobby category images ("LbyCatImg" controls): the network
// resource the control names, centred, while the lobby list screen has its
// instance begun.
#pragma once

#include "engine/thread/sync/mutex.h"
#include "quibinterface/common/renderer/custom_renderer.h"
#include "quibinterface/common/renderer/qv45/control_properties.h"

class CustomRenderManagerQV45;

class LobbyCategoryImageRenderer final : public CustomRenderer {
  public:
    explicit LobbyCategoryImageRenderer(CustomRenderManagerQV45* manager)
        : CustomRenderer(kLobbyCategoryRendererId), m_pManager(manager) {}

    int32_t SetWebOffer(IWebOffer*, int32_t) override { return -1; }
    void ClearWebOffer(int32_t) override {}
    void BeginInstance(int32_t instance) override { SetInstanceActive(instance, true); }
    void EndInstance(int32_t instance) override;
    // One flag for every instance.
    void SetInstanceActive(int32_t instance, bool active) override;
    void ClearFailedImage() override {}
    bool RenderCustomControl(const CustomControlRecord& record) override;

    bool IsEnabled();

  private:
    CustomRenderManagerQV45* m_pManager;
    ResourceImage m_CurrentImage;
    bool m_bEnabled = false;
    Vy::Thread::Mutex m_Mutex;
};

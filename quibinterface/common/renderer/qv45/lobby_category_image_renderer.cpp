/*
 * Claims the lobby category controls while the lobby is connected and draws the resource they name
 * through the manager, with m_Mutex guarding the flag and the held image.
 */
#include "quibinterface/common/renderer/qv45/lobby_category_image_renderer.h"

#include <cstring>

#include "quib/core/base/game_facade.h"
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"

using Vy::Thread::ScopedLock;

void LobbyCategoryImageRenderer::EndInstance(int32_t instance) {
    // Called before locking, because it takes m_Mutex itself.
    SetInstanceActive(instance, false);
    ScopedLock lock(m_Mutex);
    m_CurrentImage.Drop();
}

void LobbyCategoryImageRenderer::SetInstanceActive(int32_t, bool active) {
    ScopedLock lock(m_Mutex);
    m_bEnabled = active;
}

bool LobbyCategoryImageRenderer::IsEnabled() {
    ScopedLock lock(m_Mutex);
    return m_bEnabled;
}

bool LobbyCategoryImageRenderer::RenderCustomControl(const CustomControlRecord& record) {
    if (!CustomRenderManagerQV45::IsLobbyConnected() || std::strcmp(record.m_pType, "LbyCatImg") != 0) return false;
    ScopedLock lock(m_Mutex);
    // A switched-off control still counts as handled, which keeps it from the earlier callback.
    if (!m_bEnabled) return true;
    char resource[256];
    GetControlProperty(record.m_pProperties, "_resource", resource, sizeof resource);
    // With true, a control lacking the field drops the held image, so the previous category's
    // picture is not shown.
    m_CurrentImage.Update(resource, Quib::GetDefaultMemoryStrategy(), true);
    if (m_CurrentImage.Get() != nullptr) m_pManager->RenderImage(record.m_pRenderContext, m_CurrentImage.Get(), true);
    return true;
}

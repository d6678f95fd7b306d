/*
 * Keeps a fixed table of renderer pointers, looked up by identifier, behind a globally reachable
 * manager. Empty places are null and are reused by later additions.
 */
#include "quibinterface/common/renderer/custom_renderer.h"

#include "quib/core/base/debug_report.h"

namespace {
CustomRenderManager* gInstance = nullptr;
}  // namespace

CustomRenderManager* CustomRenderManager::GetInstance() { return gInstance; }

CustomRenderManager::CustomRenderManager() { gInstance = this; }

CustomRenderManager::~CustomRenderManager() {
    // Constructing a second manager replaces the global pointer, so destroying the first must
    // leave it alone.
    if (gInstance == this) gInstance = nullptr;
}

void CustomRenderManager::AddRenderer(CustomRenderer* renderer) {
    for (CustomRenderer*& place : m_apRenderers) {
        if (place == nullptr) {
            place = renderer;
            return;
        }
    }
    QUIB_FAIL("m_apRenderers[i] == NULL", "CustomRenderer list is full");
}

void CustomRenderManager::RemoveRenderer(CustomRenderer* renderer) {
    if (renderer == nullptr) return;
    for (CustomRenderer*& place : m_apRenderers) {
        // Matches by identifier, not by address, and clears every place that has it. The listed
        // renderers must still be alive here, because each is asked for its identifier.
        if (place != nullptr && place->GetIdentifier() == renderer->GetIdentifier()) place = nullptr;
    }
}

CustomRenderer* CustomRenderManager::FindRenderer(uint32_t identifier) {
    for (CustomRenderer* place : m_apRenderers) {
        if (place != nullptr && place->GetIdentifier() == identifier) return place;
    }
    return nullptr;
}

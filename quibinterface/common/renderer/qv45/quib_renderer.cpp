/*
 * Handles the three web control types by sending them to RenderVideo or RenderWebImage. A web
 * image is first sought in the web offer registered for the control's instance, then as the
 * network resource named by the control. The adaptor's calls and the drawing share the offers, the
 * flags, the held image and the failed name, all under m_Mutex. The one held image serves both
 * instances, so beginning or ending either one drops it.
 */
#include "quibinterface/common/renderer/qv45/quib_renderer.h"

#include <cstring>

#include "quib/content/image/image.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/weboffer/weboffer.h"
#include "quibinterface/common/adaptors/i_web_offer.h"
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"
#include "quibinterface/common/webmedia/web_media_manager.h"

using Vy::Thread::ScopedLock;

int32_t QUIBRenderer::SetWebOffer(IWebOffer* webOffer, int32_t instance) {
    ScopedLock lock(m_Mutex);
    if (!IsValidInstance(instance)) return -1;
    // Just the pointer is kept and drawing calls through it, so ClearWebOffer must come before the
    // offer is destroyed.
    m_apWebOffers[instance] = webOffer;
    return 0;
}

void QUIBRenderer::ClearWebOffer(int32_t instance) {
    ScopedLock lock(m_Mutex);
    if (IsValidInstance(instance)) m_apWebOffers[instance] = nullptr;
}

IWebOffer* QUIBRenderer::GetWebOffer(int32_t instance) {
    ScopedLock lock(m_Mutex);
    return IsValidInstance(instance) ? m_apWebOffers[instance] : nullptr;
}

void QUIBRenderer::BeginInstance(int32_t instance) {
    {
        // The inner scope ends the lock before SetInstanceActive takes it again.
        ScopedLock lock(m_Mutex);
        m_CurrentImage.Drop();
    }
    SetInstanceActive(instance, true);
}

void QUIBRenderer::EndInstance(int32_t instance) {
    SetInstanceActive(instance, false);
    ScopedLock lock(m_Mutex);
    m_CurrentImage.Drop();
}

void QUIBRenderer::SetInstanceActive(int32_t instance, bool active) {
    ScopedLock lock(m_Mutex);
    if (IsValidInstance(instance)) m_abEnabled[instance] = active;
}

bool QUIBRenderer::IsInstanceActive(int32_t instance) {
    ScopedLock lock(m_Mutex);
    return IsValidInstance(instance) && m_abEnabled[instance];
}

void QUIBRenderer::ClearFailedImage() {
    ScopedLock lock(m_Mutex);
    m_strFailedImage[0] = '\0';
}

bool QUIBRenderer::RenderCustomControl(const CustomControlRecord& record) {
    if (!CustomRenderManagerQV45::IsLobbyConnected()) return false;
    if (std::strcmp(record.m_pType, "_webVideo") == 0) return RenderVideo(record);
    if (std::strcmp(record.m_pType, "_webImage") == 0) return RenderWebImage(record, true);
    if (std::strcmp(record.m_pType, "_webFixedImage") == 0) return RenderWebImage(record, false);
    return false;
}

bool QUIBRenderer::RenderVideo(const CustomControlRecord& record) {
    ScopedLock lock(m_Mutex);
    // A missing _instance field gives -1, which IsValidInstance rejects; the control is still
    // reported as handled.
    const int32_t instance = GetControlNumber(record.m_pProperties, "_instance", -1);
    if (IsValidInstance(instance) && m_abEnabled[instance]) {
        if (WebMediaManager* media = WebMediaManager::GetInstance()) media->UpdatePlayer();
    }
    return true;
}

bool QUIBRenderer::RenderWebImage(const CustomControlRecord& record, bool centred) {
    ScopedLock lock(m_Mutex);
    const int32_t instance = GetControlNumber(record.m_pProperties, "_instance", -1);
    char image[256];
    GetControlProperty(record.m_pProperties, "_image", image, sizeof image);
    const bool valid = IsValidInstance(instance);
    // A switched-off instance claims its control and draws nothing. An invalid instance goes on,
    // since the resource path below needs no offer.
    if (valid && !m_abEnabled[instance]) return true;

    const bool named = image[0] != '\0' && std::strcmp(image, kUndefinedProperty) != 0;
    // The failed name is kept cut to its buffer, so compare it the same way.
    const bool failedBefore = std::strncmp(image, m_strFailedImage, kFailedNameSize - 1) == 0 && m_strFailedImage[0] != '\0';
    // Names alike in their first 31 characters count as the same failed image. A name that failed
    // before skips the offer and goes to the resource path.
    if (named && !failedBefore && valid && m_apWebOffers[instance] != nullptr) {
        if (Quib::WebOffer* module = m_apWebOffers[instance]->GetWebOffer()) {
            if (Quib::Image* found = module->ResourceFetch(image)) {
                m_pManager->RenderImage(record.m_pRenderContext, found, centred);
                m_strFailedImage[0] = '\0';
                return true;
            }
            Quib::PrintText(
                "QUIBRenderer: RenderCustomControl failed to render a resource.  Wiping out its image type to prevent "
                "consecutive attempts to render");
            Quib::StringnCopyTerminated(m_strFailedImage, image, sizeof m_strFailedImage);
            // On the frame of the failure the control is left to the earlier callback; the
            // resource path is not tried until the next draw.
            return false;
        }
    }

    char resource[256];
    GetControlProperty(record.m_pProperties, "_resource", resource, sizeof resource);
    // With false, a control lacking the field keeps the image already held.
    m_CurrentImage.Update(resource, Quib::GetWebOfferMemoryStrategy(), false);
    // Nothing to draw, so the control is passed on as not handled.
    if (m_CurrentImage.Get() == nullptr) return false;
    m_pManager->RenderImage(record.m_pRenderContext, m_CurrentImage.Get(), centred);
    return true;
}

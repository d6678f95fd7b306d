// Elements, their connection to the kit and the kit's callbacks on them.
#include "admanager/ad_element.h"

#include <cstring>
#include <new>

#include "admanager/admanager_debug.h"
#include "admanager/admanager_state.h"

namespace AdManager {

namespace {
// Narrows a pointer to suit the "0x%08X" of a log line. On a 64-bit build the upper half is
// dropped, so 0x0000000112345678 prints as 0x12345678; the result must not be turned back into a
// pointer.
unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }
}  // namespace

AdElementAbstract::AdElementAbstract(const char* name, AdElementObserver* observer, uint32_t context)
    : m_pName(name != nullptr ? name : ""), m_pObserver(observer), m_uContext(context) {
    // These reports do not stop construction. A null name has already become "" in the initialiser
    // list, so reading m_pName[0] below is valid, and a null observer is stored and tested for in
    // each callback.
    AD_ASSERT(observer != NULL, "%s", kNullObjectMessage);
    AD_ASSERT(name != NULL, "%s", kNullObjectMessage);
    AD_ASSERT_AS(m_pName[0] != '\0', "pName[0] != 0", "Empty Ad Name!");
    AdPrint("AdElementAbstract: Constructing Ad Element of name [%s]", m_pName);
}

AdElementAbstract::~AdElementAbstract() { AdPrint("AdElementAbstract: Destructing Ad Element of name [%s]", m_pName); }

AdElementConcrete::AdElementConcrete(const char* name, AdElementObserver* observer, uint32_t context)
    : AdElementAbstract(name, observer, context) {
    memset(m_aSubscriberStorage, 0, sizeof m_aSubscriberStorage);
    AdPrint("AdElementConcrete: Constructing Ad Element of name [%s]", m_pName);
}

AdElementConcrete::~AdElementConcrete() {
    // Unregisters the subscriber while the element still exists, since the kit's callbacks reach
    // the element through the pointer the subscriber holds.
    Disconnect();
    AdPrint("AdElementConcrete: Destructing Ad Element of name [%s]", m_pName);
}

void AdElementConcrete::Connect() {
    // Building a second subscriber in the same storage would overwrite a registered one without
    // running its destructor, so a repeated call keeps the first.
    if (m_pConcreteSubscriber != nullptr) {
        AD_WARN("m_pConcreteSubscriber == NULL", "AdElementConcrete: Element [%s] Already Connected!", m_pName);
        return;
    }
    AdPrint("AdElementConcrete::Connect: [%s]", m_pName);
    // Cleared before the subscriber is built, because its constructor registers it and a download
    // may then store an ID from the kit's thread; clearing later could wipe that ID.
    m_uAssetId = 0;
    m_pConcreteSubscriber = new (m_aSubscriberStorage) AdElementSubscriber(m_pName, this);
}

void AdElementConcrete::Disconnect() {
    if (m_pConcreteSubscriber == nullptr) return;
    AdPrint("AdElementConcrete::Disconnect: [%s]", m_pName);
    // An object made by placement new needs its destructor called by hand; this one unregisters
    // from the kit. Nulling the pointer afterwards makes a second Disconnect return at once and
    // lets Connect reuse the storage.
    m_pConcreteSubscriber->~AdElementSubscriber();
    memset(m_aSubscriberStorage, 0, sizeof m_aSubscriberStorage);
    m_pConcreteSubscriber = nullptr;
}

int32_t AdElementConcrete::GetViewState() const {
    if (m_pConcreteSubscriber == nullptr) return 0;
    const int32_t state = m_pConcreteSubscriber->GetViewState();
    // States 0 to 3 pass through unchanged; a 4 or -1 is reported and answered as 0, the same
    // value an unconnected element gives.
    if (state >= 0 && state <= 3) return state;
    AD_FAIL("false", "AdElementConcrete::GetViewState: Unknown View State!");
    return 0;
}

uint32_t AdElementConcrete::GetFormatFromMassiveFormat(uint32_t kitType) {
    // Accepted values come back unchanged, such as 40 or 1026; a value outside the ranges, such as
    // 41 or 1029, is reported and becomes 0.
    if ((kitType >= 1 && kitType <= 40) || (kitType >= 1025 && kitType <= 1028) || kitType == 2049 ||
        kitType == 2050 || kitType == 4097 || kitType == 4098 || kitType == 8193 || kitType == 8194)
        return kitType;
    AD_FAIL("false", "AdElementConcrete::GetFormatFromMassiveFormat: Unknown Massive format [%u]", kitType);
    return 0;
}

bool AdElementSubscriber::MediaDownload(uint32_t assetId) {
    AdElementConcrete* e = m_pElement;
    // Stored before the observer is called, so GetAssetId already answers the new ID inside the
    // observer's MediaDownload.
    e->m_uAssetId = assetId;
    AdPrint("AdElementConcrete::MediaDownload: Starting download of [%s] asset ID [0x%08X = %u]", e->m_pName, assetId,
            assetId);
    return e->m_pObserver != nullptr ? e->m_pObserver->MediaDownload(e, e->m_uContext) : true;
}

bool AdElementSubscriber::MediaDownloadComplete(const void* data, uint32_t size, uint32_t dataType, uint32_t assetId) {
    AdElementConcrete* e = m_pElement;
    if (data != nullptr)
        AdPrint("AdElementConcrete::MediaDownloadComplete: Download Complete, [%s] asset ID [0x%08X = %u][DataPtr "
                "0x%08X, DataSize %u, DataType %u]",
                e->m_pName, assetId, assetId, Low32(data), size, dataType);
    else
        AdPrint("AdElementConcrete::MediaDownloadComplete: Download Complete, [%s] asset ID [0x%08X = %u], MEDIA "
                "POINTER IS NULL - this should only be the case if you've returned 'false' in your DownloadStart "
                "callback, indicating that you already have the texture and you don't need it to download.  Make sure "
                "your code can handle this case.",
                e->m_pName, assetId, assetId);
    if (e->m_pObserver == nullptr) return true;
    // The observer is called for null data too, and an unknown data type reaches it as format 0
    // rather than stopping the delivery.
    return e->m_pObserver->MediaDownloadComplete(e, e->m_uContext, AdElementConcrete::GetFormatFromMassiveFormat(dataType),
                                                 data, size);
}

void AdElementSubscriber::ViewUpdate() {
    AdElementConcrete* e = m_pElement;
    AdElementViewInfo view;
    // Zeroed first, so that without an observer, or for fields the observer leaves alone, the
    // report carries zeros instead of stack contents.
    memset(&view, 0, sizeof view);
    if (e->m_pObserver != nullptr) e->m_pObserver->GetViewInfo(e, e->m_uContext, &view);
    const AdViewSettings settings = GetAdViewSettings();
    adkit::ViewReport report;
    report.iSizeUnits = settings.iKitSizeUnits;
    report.iAngleUnits = settings.iKitAngleUnits;
    report.uVisible = view.uVisible;
    report.uScreenWidth = settings.uScreenWidth;
    report.uScreenHeight = settings.uScreenHeight;
    report.iValue = view.iValue;
    report.fValue = view.fValue;
    ReportView(report);
}

}  // namespace AdManager

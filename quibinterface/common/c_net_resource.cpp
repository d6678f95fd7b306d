// The net resource service: one download at a time, the last requested URL
// remembered so that a screen asking again is not served twice.
#include "quibinterface/common/c_net_resource.h"

#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

// Answers null both when the facade does not exist and when it has no resource manager, so callers
// need a single null test.
ResourceManager* AvailableResourceManager() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsResourceManagerAvailable()) return nullptr;
    return static_cast<ResourceManager*>(facade->GetResourceManager());
}

}  // namespace

CNetResource::~CNetResource() { Terminate(); }


// Forgetting the last URL lets the next LoadURL fetch the same address again; Terminate leaves it
// remembered.
void CNetResource::Initialize() { m_strLastUrl[0] = '\0'; }

void CNetResource::CancelDownload() {
    if (m_pDownload == nullptr) return;
    // The local reference keeps the operation alive through Cancel, and the member is cleared
    // first so that anything run by Cancel already finds no download held.
    RefPtr<Operation> download = m_pDownload;
    m_pDownload = nullptr;
    download->Cancel();
}

void CNetResource::Terminate() {
    CancelDownload();
    m_pResource = nullptr;
}

void CNetResource::LoadURL(IGetStringVector* list) {
    ResourceManager* manager = AvailableResourceManager();
    if (manager == nullptr || list == nullptr) return;
    char urls[kMaxUrls][kUrlSize] = {};
    const char* urlList[kMaxUrls] = {urls[0], urls[1]};
    const int32_t entries = list->GetNumEntries();
    // Clamps the script's count to the array: -1 entries gives 0 and a return, 5 entries gives 2
    // with the rest ignored.
    const uint32_t count = entries < 0 ? 0 : entries > static_cast<int32_t>(kMaxUrls) ? kMaxUrls : entries;
    if (count == 0) return;
    for (uint32_t i = 0; i < count; ++i) list->GetString(static_cast<int32_t>(i), urls[i], kUrlSize);
    // Only the first URL decides whether this is a repeat; a different second URL does not start a
    // new load.
    if (StringCompare(urls[0], m_strLastUrl) == 0) return;

    CancelDownload();
    StringnCopyTerminated(m_strLastUrl, urls[0], kUrlSize);
    // A resource the manager already holds is announced at once, within this call, and no download
    // is started.
    if (manager->IsResourceAvailable(urls[0])) {
        RefPtr<Resource> held = manager->GetResource(urls[0], GetDefaultMemoryStrategy());
        if (held != nullptr) {
            SendEvent("RESOURCE_AVAILABLE", urls[0]);
            return;
        }
    }
    m_pDownload = manager->LoadResourceList(count, urlList, 0, this, nullptr, GetDefaultMemoryStrategy());
}

void CNetResource::ResourceAvailable(void*, const char* url, Resource* resource) {
    m_pResource = resource;
    SendEvent("RESOURCE_AVAILABLE", url != nullptr ? url : "");
    m_pDownload = nullptr;
}

void CNetResource::ResourceFailed(void*, const char* url, int32_t failure) {
    if (failure == kNotStarted) SendEvent("RESOURCE_AVAILABLE", url != nullptr ? url : "");
    m_pDownload = nullptr;
}

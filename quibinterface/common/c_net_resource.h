// CNetResource: fetches a named network resource through the SDK's
// resource manager and tells the scripts when it is there ("RESOURCE_AVAILABLE"
// with its URL). Asking again for the resource last asked for does nothing.
// Game's thread only.
#pragma once

#include <cstdint>

#include "quib/content/resource/resource_manager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quibinterface/common/adaptors/i_net_resource.h"

class CNetResource final : public INetResource, public Quib::ResourceObserver {
  public:
    static constexpr uint32_t kUrlSize = 128;
    static constexpr uint32_t kMaxUrls = 2;

    CNetResource() = default;
    ~CNetResource() override;

    // INetResource
    void Initialize() override;
    void LoadURL(IGetStringVector* urls) override;
    void Terminate() override;

    // ResourceObserver
    void ResourceProgress(void*, const char*, uint32_t, uint32_t) override {}
    void ResourceAvailable(void* userData, const char* url, Quib::Resource* resource) override;
    void ResourceFailed(void* userData, const char* url, int32_t failure) override;

    const char* GetLastRequestedUrl() const { return m_strLastUrl; }
    bool IsDownloading() const { return m_pDownload != nullptr; }

  private:
    void CancelDownload();

    Quib::RefPtr<Quib::Operation> m_pDownload;
    Quib::RefPtr<Quib::Resource> m_pResource;
    char m_strLastUrl[kUrlSize] = {};
};

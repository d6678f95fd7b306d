// The "netres" scheme: items of the network library's resource service,
// which keeps a cache of its own.
#pragma once

#include <cstdint>

#include "pellnet/netresource.h"
#include "quib/content/resource/resource_manager.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

class ResourceServer final : public Resource {
  public:
    ResourceServer(NetResourceRefT* service, const char* url, void* buffer, uint32_t size, MemoryStrategy* memory);
    ~ResourceServer() override;
    const char* GetURL() override { return m_URL.GetString(); }
    void* GetData(const char* requester, uint32_t* size) override;
    int32_t Process(uint32_t* total, uint32_t* received);
    // The service goes away (the manager's end): a pending fetch is
    // cancelled now and the item fails if it was still loading.
    void Detach();

  private:
    enum FetchStep : int32_t { kNotChecked = 0, kWaitingOneFrame = 1, kFetchIssued = 2 };
    static void Callback(NetResourceXferT* xfer, uint8_t* data, int32_t length);
    void OnStatus(uint8_t* data, int32_t length);
    void Fetch();

    DebugClient m_DebugClient{"ResourceModule"};
    NetResourceRefT* m_pService;
    StringConcrete m_URL;
    int32_t m_eState = kResourceLoading;
    int32_t m_eResult = kResourceLoaded;
    NetResourceXferT m_Xfer = {};
    bool m_bCallersBuffer;
    bool m_bAllocated = false;
    void* m_pBuffer;
    uint32_t m_uBufferSize;
    MemoryStrategy* m_pMemoryStrategy;
    int32_t m_iSequence = -1;
    int32_t m_eFetchStep = kNotChecked;
};

class ResourceProtocolServer final : public ResourceProtocol {
  public:
    explicit ResourceProtocolServer(NetResourceRefT* service) : m_pService(service) {}
    bool HandlesScheme(const char* scheme) override;
    void CreateResource(const char* url, MemoryStrategy* memory, RefPtr<Resource>& out) override;
    void CreateResource(const char* url, void* buffer, uint32_t size, RefPtr<Resource>& out) override;
    int32_t ProcessResource(Resource* resource, uint32_t* total, uint32_t* received) override;
    bool UsesNetwork() override { return true; }

  private:
    NetResourceRefT* m_pService;
};

}  // namespace Quib

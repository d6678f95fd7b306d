// The one resource manager of the SDK's Unsuspending state; see
// resource_manager.h. It prunes its finished requests every frame, so a
// loaded resource lives exactly as long as somebody outside holds it.
#pragma once

#include <cstdint>

#include "pellnet/netresource.h"
#include "quib/content/resource/resource_manager.h"
#include "quib/content/resource/resource_request.h"
#include "quib/core/container/list_array_base.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"

namespace Quib {

// Serves resources by URL, either at once through GetResource or over time through the load calls.
// Each override takes a memory strategy or a caller's buffer and passes both on, the other one
// null, to a longer overload that handles the two cases together. Registered protocols decide
// which URLs can be served, and the requests are kept in a list of their own. StartProtocols has
// to run before loads are asked for, and StopProtocols before the object is released.
class ResourceManagerConcrete final : public ResourceManager, public ProcessObserver {
  public:
    static constexpr uint32_t kConfigurationSize = 128;
    static constexpr uint32_t kSchemeSize = 64;

    ResourceManagerConcrete();
    ~ResourceManagerConcrete() override;

    // The state machine's steps after construction and before release.
    void StartProtocols();
    void StopProtocols();

    void RegisterProtocol(ResourceProtocol* protocol) override;
    void UnregisterProtocol(ResourceProtocol* protocol) override;
    // Says only that a registered protocol takes the URL. The item itself may still turn out to be
    // missing when it is loaded.
    bool IsResourceAvailable(const char* url) override { return FindProtocol(url) != nullptr; }
    // The number of arguments picks the overload: this call has four, so it reaches the shared
    // form and not this override again.
    Resource* GetResource(const char* url, MemoryStrategy* memory) override {
        return GetResource(url, nullptr, 0, memory);
    }
    Resource* GetResource(const char* url, void* buffer, uint32_t size) override {
        return GetResource(url, buffer, size, nullptr);
    }
    Operation* LoadResourceList(uint32_t count, const char** urls, uint32_t timeoutMs, ResourceObserver* observer,
                                void* userData, MemoryStrategy* memory) override {
        return LoadResourceList(count, urls, timeoutMs, observer, userData, nullptr, 0, memory);
    }
    Operation* LoadResourceList(uint32_t count, const char** urls, uint32_t timeoutMs, ResourceObserver* observer,
                                void* userData, void* buffer, uint32_t size) override {
        return LoadResourceList(count, urls, timeoutMs, observer, userData, buffer, size, nullptr);
    }
    Operation* LoadResource(const char* url, uint32_t timeoutMs, ResourceObserver* observer, void* userData,
                            MemoryStrategy* memory) override {
        return LoadResource(url, timeoutMs, observer, userData, nullptr, 0, memory);
    }
    // The caller keeps ownership of the buffer. With no memory strategy passed on, the buffer is
    // the only storage named for the item.
    Operation* LoadResourceToBuffer(const char* url, uint32_t timeoutMs, ResourceObserver* observer, void* userData,
                                    void* buffer, uint32_t size) override {
        return LoadResource(url, timeoutMs, observer, userData, buffer, size, nullptr);
    }

    // The shared forms expect a buffer with its size or a memory strategy, as the overrides above
    // pass them.
    Resource* GetResource(const char* url, void* buffer, uint32_t size, MemoryStrategy* memory);
    Operation* LoadResourceList(uint32_t count, const char** urls, uint32_t timeoutMs, ResourceObserver* observer,
                                void* userData, void* buffer, uint32_t size, MemoryStrategy* memory);
    Operation* LoadResource(const char* url, uint32_t timeoutMs, ResourceObserver* observer, void* userData,
                            void* buffer, uint32_t size, MemoryStrategy* memory);

    void ProcessComplete() override;
    uint32_t GetRequestCount() const { return m_Requests.GetNumberOfElements(); }
    // Null until a service has been set, so callers have to allow for that.
    NetResourceRefT* GetService() const { return m_pService; }

  private:
    // Null when no protocol takes the URL, which is what IsResourceAvailable tests.
    ResourceProtocol* FindProtocol(const char* url);
    ResourceRequest* FindRequest(const char* url);

    // ResourceServer prints under the same name, so both show up together in the log.
    DebugClient m_DebugClient{"ResourceModule"};
    ListArrayBase m_Protocols;
    ListArrayBase m_Requests;
    NetResourceRefT* m_pService = nullptr;
    void* m_pCache = nullptr;
    bool m_bRegistered = false;
};

// Makes the SDK's Unsuspending state create the resource manager.
void InstallResourceManager();

}  // namespace Quib

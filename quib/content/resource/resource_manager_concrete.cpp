// The resource manager; see resource_manager_concrete.h.
#include "quib/content/resource/resource_manager_concrete.h"

#include <cstring>

#include "quib/content/resource/resource_http.h"
#include "quib/content/resource/resource_server.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/dictionary/dictionary.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/observer/observable.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/state/facade_services.h"

namespace Quib {
namespace {

// Maps each URL to one shared ResourceRequest and gives every single load its own handle on it. A
// load finds the protocol by the URL's scheme, finds or creates the request, attaches the handle
// and runs it; a list load is instead an operation that gets this manager to work through its
// URLs. ProcessComplete, called through the process observer list, updates the network service and
// drops requests that failed or whose resource nobody else holds. The service is created in the
// constructor, before StartProtocols hands it to the server protocol, and destroyed last.
MemoryStrategy* DefaultStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetDefaultMemoryStrategy() : nullptr;
}

ResourceStrategy* HostStrategy() {
    GameFacade* game = GameFacade::GetInstance();
    return game != nullptr ? game->GetResourceStrategy() : nullptr;
}

const CoreGameParametersClient* ClientParameters() {
    const CoreGameParameters* parameters = GetCoreGameParameters();
    return parameters != nullptr ? &parameters->m_Client : nullptr;
}

ObserverList<ProcessObserver>* ProcessList() { return static_cast<ObserverList<ProcessObserver>*>(GetProcessObservers()); }

// The strategy places only the manager itself; its lists, protocols, requests and handles use
// DefaultStrategy().
Module* CreateManager(MemoryStrategy* strategy, uint32_t) {
    return AutoRelease(new (__FILE__, __LINE__, 0, strategy) ResourceManagerConcrete());
}
void StartManager(Module* module) { static_cast<ResourceManagerConcrete*>(module)->StartProtocols(); }
void StopManager(Module* module) { static_cast<ResourceManagerConcrete*>(module)->StopProtocols(); }

}  // namespace

// The 2 added to the configured count makes room for the two protocols StartProtocols registers:
// with 3 additional ones the list holds 5. Without game parameters there is room for 4 protocols
// and 100 requests.
ResourceManagerConcrete::ResourceManagerConcrete()
    : m_Protocols(ClientParameters() != nullptr ? ClientParameters()->m_uResourceParametersAdditionalProtocols + 2 : 4,
                  DefaultStrategy()),
      m_Requests(ClientParameters() != nullptr ? ClientParameters()->m_uResourceParametersAdditionalResources : 100,
                 DefaultStrategy()) {
    char configuration[kConfigurationSize] = "";
    FacadeServices* services = GetFacadeServices();
    Dictionary* pConfiguration = services != nullptr ? services->GetDictionaryCollection() : nullptr;
    if (pConfiguration != nullptr) {
        // Only reports a missing key; the service is then created with the default passed to
        // GetString.
        QUIB_CHECK(pConfiguration->KeyExists("NETRESOURCE"), "NETRESOURCE not found.");
        pConfiguration->GetString("NETRESOURCE", "", configuration, sizeof configuration);
    }
    m_pService = NetResourceCreate(configuration);
    QUIB_CHECK(m_pService != NULL, "Error creating NetResourceApi.");
    const uint32_t cacheSize = ClientParameters() != nullptr ? ClientParameters()->m_uResourceParametersServerResourceCacheSize : 0;
    // The cache block belongs to the manager and is only lent to the service, so it must stay
    // allocated until the destructor takes it back. A configured size of 0 means no cache.
    if (cacheSize != 0 && m_pService != nullptr && DefaultStrategy() != nullptr) {
        m_pCache = DefaultStrategy()->MemoryAllocate(cacheSize, __FILE__, __LINE__, 0);
        const int32_t iErr = m_pCache != nullptr ? NetResourceCache(m_pService, m_pCache, int32_t(cacheSize)) : -1;
        QUIB_CHECK(iErr == NETRSRC_ERROR_NONE, "Error creating NetResource cache.");
    }
    if (ObserverList<ProcessObserver>* list = ProcessList()) {
        list->AddObserver(this);
        // Remembered so that the destructor removes the observer only if it was added.
        m_bRegistered = true;
    }
}

// The order matters: first no more process calls, then the loads are cancelled, then the requests
// and protocols are released, and only then do the cache and the service go.
ResourceManagerConcrete::~ResourceManagerConcrete() {
    if (m_bRegistered)
        if (ObserverList<ProcessObserver>* list = ProcessList()) list->RemoveObserver(this);
    // Loads still running would step resources of a service that is going.
    for (uint32_t i = 0; i < m_Requests.GetNumberOfElements(); ++i) {
        auto* request = static_cast<ResourceRequest*>(m_Requests.GetElementAt(i));
        request->CancelRunning();
        // Somebody may still hold the resource after the request is released, so a server resource
        // is detached before its service is destroyed.
        if (auto* server = dynamic_cast<ResourceServer*>(request->GetResource())) server->Detach();
    }
    while (m_Requests.GetNumberOfElements() > 0) m_Requests.RemoveElementAt(m_Requests.GetNumberOfElements() - 1);
    while (m_Protocols.GetNumberOfElements() > 0) m_Protocols.RemoveElementAt(m_Protocols.GetNumberOfElements() - 1);
    // A cache exists only if the service did, so m_pService is not null here. The service gives up
    // the block before it is freed.
    if (m_pCache != nullptr) {
        NetResourceCache(m_pService, nullptr, 0);
        DefaultStrategy()->MemoryDeallocate(m_pCache);
    }
    NetResourceDestroy(m_pService);
}

// FindProtocol takes the first match, so these two win over a host protocol for the same scheme.
// The host is called last and finds both already registered.
void ResourceManagerConcrete::StartProtocols() {
    RegisterProtocol(AutoRelease(new (__FILE__, __LINE__, 0, DefaultStrategy()) ResourceProtocolHttp()));
    RegisterProtocol(AutoRelease(new (__FILE__, __LINE__, 0, DefaultStrategy()) ResourceProtocolServer(m_pService)));
    if (ResourceStrategy* strategy = HostStrategy()) strategy->ResourceProtocolsRegistered(this);
}

// The host is told while the manager is still whole; the protocols stay registered until the
// destructor.
void ResourceManagerConcrete::StopProtocols() {
    if (ResourceStrategy* strategy = HostStrategy()) strategy->ResourceManagerDestroying(this);
}

void ResourceManagerConcrete::RegisterProtocol(ResourceProtocol* protocol) {
    if (!QUIB_CHECK(protocol != NULL, "Registering a NULL resource protocol.")) return;
    m_Protocols.AddElement(protocol);
}

void ResourceManagerConcrete::UnregisterProtocol(ResourceProtocol* protocol) {
    if (!QUIB_CHECK(protocol != NULL, "Unregistering a NULL resource protocol.")) return;
    m_Protocols.RemoveElement(protocol);
}

ResourceProtocol* ResourceManagerConcrete::FindProtocol(const char* url) {
    if (url == nullptr) return nullptr;
    char scheme[kSchemeSize] = "";
    const char* colon = strchr(url, ':');
    if (colon == nullptr) return nullptr;
    // Leaves room for the terminator; a longer scheme is cut to kSchemeSize - 1 characters and
    // compared in that form.
    const size_t length = size_t(colon - url) < kSchemeSize - 1 ? size_t(colon - url) : kSchemeSize - 1;
    memcpy(scheme, url, length);
    scheme[length] = '\0';
    for (uint32_t i = 0; i < m_Protocols.GetNumberOfElements(); ++i) {
        auto* protocol = static_cast<ResourceProtocol*>(m_Protocols.GetElementAt(i));
        if (protocol->HandlesScheme(scheme)) return protocol;
    }
    return nullptr;
}

// Compares the form that CopyResourceUrl makes of the URL, not the raw text. Callers have already
// ruled out a null `url`.
ResourceRequest* ResourceManagerConcrete::FindRequest(const char* url) {
    char key[kResourceUrlSize];
    CopyResourceUrl(key, url);
    for (uint32_t i = 0; i < m_Requests.GetNumberOfElements(); ++i) {
        auto* request = static_cast<ResourceRequest*>(m_Requests.GetElementAt(i));
        if (strcmp(request->GetURL(), key) == 0) return request;
    }
    return nullptr;
}

// Never starts a load, and ignores the buffer and strategy. The pointer comes back uncounted: a
// caller who wants to keep the resource must take a counted reference, or ProcessComplete may drop
// it.
Resource* ResourceManagerConcrete::GetResource(const char* url, void*, uint32_t, MemoryStrategy*) {
    if (!QUIB_CHECK(url != NULL, "Resource load URL is NULL.")) return nullptr;
    if (FindProtocol(url) == nullptr) {
        QUIB_FAIL("pProtocol != NULL", "Resource protocol not registered for *%s).", url);
        return nullptr;
    }
    ResourceRequest* request = FindRequest(url);
    if (request == nullptr) return nullptr;
    request->Refresh();
    return request->GetState() == kResourceLoaded ? request->GetResource() : nullptr;
}

// Loads of the same URL share one request and so one transfer: two callers get two handles, but
// the second one's buffer, size and strategy are not used, because the resource was set up with
// the first one's.
Operation* ResourceManagerConcrete::LoadResource(const char* url, uint32_t timeoutMs, ResourceObserver* observer,
                                                 void* userData, void* buffer, uint32_t size, MemoryStrategy* memory) {
    const bool urlGiven = QUIB_CHECK(url != NULL, "Resource load URL is NULL.");
    QUIB_CHECK(observer != NULL, "Resource load callback is NULL.");
    // Only a missing URL stops the load; a missing observer is reported and the load goes on.
    if (!urlGiven) return nullptr;
    ResourceProtocol* protocol = FindProtocol(url);
    if (protocol == nullptr) {
        QUIB_FAIL("pProtocol != NULL", "Resource protocol not registered for *%s).", url);
        return nullptr;
    }
    RefPtr<ResourceRequest> request = FindRequest(url);
    if (request == nullptr) {
        request = AutoRelease(new (__FILE__, __LINE__, 0, DefaultStrategy())
                                  ResourceRequest(url, protocol, buffer, size, memory));
        if (request == nullptr) return nullptr;
        // A request kept out still runs for this caller, but later calls cannot find it and create
        // their own.
        m_Requests.AddElement(request);  // a full list reports and keeps it out
    }
    RefPtr<ResourceLoadHandle> handle =
        AutoRelease(new (__FILE__, __LINE__, 0, DefaultStrategy()) ResourceLoadHandle(url, observer, userData));
    if (handle == nullptr) return nullptr;
    // The handle is attached before the request runs, so it is in place for whatever Run brings
    // about.
    request->AddHandle(handle);
    request->Run(timeoutMs);
    return handle.Get();  // the request's chain holds it until its next step
}

Operation* ResourceManagerConcrete::LoadResourceList(uint32_t count, const char** urls, uint32_t timeoutMs,
                                                     ResourceObserver* observer, void* userData, void* buffer,
                                                     uint32_t size, MemoryStrategy* memory) {
    // A buffer with a size above 0 takes precedence, and the strategy is then passed as null; a
    // buffer of size 0 leaves the strategy in use.
    RefPtr<ResourceListLoad> list = AutoRelease(new (__FILE__, __LINE__, 0, DefaultStrategy()) ResourceListLoad(
        this, count, urls, timeoutMs, observer, userData, buffer, size, buffer != nullptr && size != 0 ? nullptr : memory));
    if (list == nullptr) return nullptr;
    OperationManager* manager = GetOperationManager();
    return manager != nullptr ? manager->CreateOperation(0, list, nullptr) : nullptr;
}

void ResourceManagerConcrete::ProcessComplete() {
    if (m_pService != nullptr) NetResourceUpdate(m_pService);
    // Goes backwards so that removing an element does not shift those still to be visited.
    for (uint32_t i = m_Requests.GetNumberOfElements(); i-- > 0;) {
        auto* request = static_cast<ResourceRequest*>(m_Requests.GetElementAt(i));
        if (request->IsRunning()) continue;
        const int32_t state = request->GetState();
        // A count of 1 is the request's own reference. While a game object holds the picture too,
        // the count is 2 and the entry stays; once that is released, the next pass removes it. An
        // observer must therefore take its reference when the resource is announced.
        const bool unheld = state == kResourceLoaded && request->GetResource() != nullptr &&
                            request->GetResource()->GetReferenceCount() == 1;
        if (state == kResourceMissing || state == kResourceFailed || unheld) m_Requests.RemoveElementAt(i);
    }
}

// Takes effect only for managers built after this call. Protocols are registered by `start`, not
// `create`, so the host's hook receives a fully constructed manager.
void InstallResourceManager() {
    GroupModuleFactory factory;
    factory.create = &CreateManager;
    factory.start = &StartManager;
    factory.stop = &StopManager;
    SetGroupModuleFactory(GroupModuleId::ResourceManager, factory);
}

}  // namespace Quib

// The resource manager: fetches small files named by URL through the
// protocol registered for the URL's scheme, keeps each while somebody holds
// it, and tells observers of progress, arrival and failure.
#pragma once

#include <cstdint>

#include "quib/content/resource/resource.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class MemoryStrategy;
class Operation;

// Not counted: it must outlive the loads it observes (or cancel them).
class ResourceObserver : public OperationTarget {
  public:
    enum Failure : int32_t {
        kUndefined = 0,
        kMissing = 1,
        kFailed = 2,
        kTimeout = 3,
        kCancelled = 4,
        kNotStarted = 5,
    };
    virtual void ResourceProgress(void* userData, const char* url, uint32_t total, uint32_t received) = 0;
    virtual void ResourceAvailable(void* userData, const char* url, Resource* resource) = 0;
    virtual void ResourceFailed(void* userData, const char* url, int32_t failure) = 0;
    virtual ~ResourceObserver() = default;
};

// What a protocol's resource reports of its transfer.
enum ResourceState : int32_t { kResourceLoaded = 0, kResourceLoading = 1, kResourceMissing = 2, kResourceFailed = 3 };

class ResourceProtocol : public Base {
  public:
    ~ResourceProtocol() override = default;
    virtual bool HandlesScheme(const char* scheme) = 0;
    // The resource is created and its transfer started at once.
    virtual void CreateResource(const char* url, MemoryStrategy* memory, RefPtr<Resource>& out) = 0;
    virtual void CreateResource(const char* url, void* buffer, uint32_t size, RefPtr<Resource>& out) = 0;
    // One step of the transfer; the state afterwards. Either count may be null.
    virtual int32_t ProcessResource(Resource* resource, uint32_t* total, uint32_t* received) = 0;
    virtual bool UsesNetwork() = 0;
};

// A target: a list load holds it by a link, and one the manager outlives
// ends failed without starting another load.
class ResourceManager : public Module, public OperationTarget {
  public:
    ~ResourceManager() override = default;
    virtual void RegisterProtocol(ResourceProtocol* protocol) = 0;
    virtual void UnregisterProtocol(ResourceProtocol* protocol) = 0;
    virtual bool IsResourceAvailable(const char* url) = 0;
    // The loaded resource of a URL that somebody loaded and still holds, or null.
    virtual Resource* GetResource(const char* url, MemoryStrategy* memory) = 0;
    virtual Resource* GetResource(const char* url, void* buffer, uint32_t size) = 0;
    // Tries the URLs in order until one loads; one failure at the end.
    virtual Operation* LoadResourceList(uint32_t count, const char** urls, uint32_t timeoutMs,
                                        ResourceObserver* observer, void* userData, MemoryStrategy* memory) = 0;
    virtual Operation* LoadResourceList(uint32_t count, const char** urls, uint32_t timeoutMs,
                                        ResourceObserver* observer, void* userData, void* buffer, uint32_t size) = 0;
    // The caller keeps the handle in a counted pointer and may cancel it.
    virtual Operation* LoadResource(const char* url, uint32_t timeoutMs, ResourceObserver* observer, void* userData,
                                    MemoryStrategy* memory) = 0;
    virtual Operation* LoadResourceToBuffer(const char* url, uint32_t timeoutMs, ResourceObserver* observer,
                                            void* userData, void* buffer, uint32_t size) = 0;
};

// The host's hooks around the manager's protocols.
class ResourceStrategy {
  public:
    virtual void ResourceProtocolsRegistered(ResourceManager* manager) = 0;
    virtual void ResourceManagerDestroying(ResourceManager* manager) = 0;

  protected:
    ~ResourceStrategy() = default;
};

}  // namespace Quib

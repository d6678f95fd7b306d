// One transfer per distinct URL (ResourceRequest, driven by the operation
// manager), the handles of the loads waiting on it, and the list load that
// tries several URLs in turn.
#pragma once

#include <cstdint>

#include "quib/content/resource/resource_manager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/text/string_concrete.h"

namespace Quib {

class ResourceManagerConcrete;

inline constexpr uint32_t kResourceUrlSize = 128;

// Copies at most 127 characters of the URL, cut at its first '#'.
void CopyResourceUrl(char (&out)[kResourceUrlSize], const char* url);

class ResourceLoadHandle final : public Operation {
  public:
    ResourceLoadHandle(const char* url, ResourceObserver* observer, void* userData);
    // Tells the observer of the cancel at once; nothing reaches it afterwards.
    void Cancel() override;

    bool IsCancelled() const { return m_bCancelled; }
    ResourceObserver* GetObserver() const { return m_pObserver; }
    void* GetUserData() const { return m_pUserData; }

  private:
    friend class ResourceRequest;
    bool m_bCancelled = false;
    RefPtr<ResourceLoadHandle> m_pNext;
    char m_strURL[kResourceUrlSize] = {};
    OperationTargetLink<ResourceObserver> m_pObserver{nullptr, nullptr};
    void* m_pUserData;
};

class ResourceRequest final : public OperationStrategy {
  public:
    ResourceRequest(const char* url, ResourceProtocol* protocol, void* buffer, uint32_t size, MemoryStrategy* memory);
    ~ResourceRequest() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    const char* GetURL() const { return m_strURL; }
    int32_t GetState() const { return m_eState; }
    Resource* GetResource() const { return m_pResource; }
    bool IsRunning() const { return m_pOperation != nullptr; }
    // The newest handle goes first.
    void AddHandle(ResourceLoadHandle* handle);
    // Starts the operation when none runs; false when it could not start.
    bool Run(uint32_t timeoutMs);
    // GetResource's refresh: the protocol's state when nothing runs.
    void Refresh();
    // Cancels a running load (its handles hear code 4).
    void CancelRunning();

  private:
    void NotifyEnd(int32_t failure);
    void Stop();
    void UnlinkCancelled();

    RefPtr<Operation> m_pOperation;
    RefPtr<ResourceProtocol> m_pProtocol;
    RefPtr<Resource> m_pResource;
    int32_t m_eState = kResourceLoading;
    uint32_t m_uLastReceived = 0;
    RefPtr<ResourceLoadHandle> m_pHandles;
    bool m_bNetworkActivity = false;
    char m_strURL[kResourceUrlSize] = {};
};

class ResourceListLoad final : public OperationStrategy, public ResourceObserver {
  public:
    static constexpr uint32_t kMaxUrls = 16;

    ResourceListLoad(ResourceManager* manager, uint32_t count, const char** urls, uint32_t timeoutMs,
                     ResourceObserver* observer, void* userData, void* buffer, uint32_t size, MemoryStrategy* memory);
    ~ResourceListLoad() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override { CancelRunning(); }
    void OperationCancel(Operation* operation) override { CancelRunning(); }

    void ResourceProgress(void* userData, const char* url, uint32_t total, uint32_t received) override;
    void ResourceAvailable(void* userData, const char* url, Resource* resource) override;
    void ResourceFailed(void* userData, const char* url, int32_t failure) override;

  private:
    enum Step : int32_t { kStartNext = 0, kWaiting = 1, kStopped = 2 };
    bool StartNext();
    void CancelRunning();

    OperationTargetLink<ResourceManager> m_pManager;
    RefPtr<StringConcrete> m_apUrls[kMaxUrls];
    uint32_t m_uCount = 0;
    OperationTargetLink<ResourceObserver> m_pObserver{this, nullptr};
    void* m_pUserData;
    uint32_t m_uTimeoutMs;
    uint32_t m_uNext = 0;
    int32_t m_eStep = kStartNext;
    bool m_bContinue = true;
    RefPtr<Operation> m_pOperation;
    void* m_pBuffer;
    uint32_t m_uSize;
    MemoryStrategy* m_pMemoryStrategy;
};

}  // namespace Quib

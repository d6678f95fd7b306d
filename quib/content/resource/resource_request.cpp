// Requests, load handles and list loads; see resource_request.h.
#include "quib/content/resource/resource_request.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

// Carries out loads. A request has its protocol create the resource, then its operation polls the
// protocol until the state leaves kResourceLoading, and the handles chained to the request pass
// progress and the end on to their observers. A list load is itself the observer of one load at a
// time and starts the next URL from its own operation after a failure. Observers may cancel
// handles or drop references in the middle of a callback, so the code holds local references while
// it calls them. A request's URL ends before the first '#', so "a#1" and "a#2" both become "a".
void CopyResourceUrl(char (&out)[kResourceUrlSize], const char* url) {
    StringnCopyTerminated(out, url != nullptr ? url : "", kResourceUrlSize);
    if (char* mark = strchr(out, '#')) *mark = '\0';
}

ResourceLoadHandle::ResourceLoadHandle(const char* url, ResourceObserver* observer, void* userData)
    : m_pObserver(nullptr, observer), m_pUserData(userData) {
    // The handle keeps the URL with its '#' part, unlike the request. A cancel therefore reports
    // the URL as it was asked for, while progress and end report the request's shortened one.
    StringnCopyTerminated(m_strURL, url != nullptr ? url : "", kResourceUrlSize);
}

// Ends this one waiter and leaves the request's transfer running for the others. The flag is set
// before the observer is called, so a second Cancel from inside the callback returns at once.
void ResourceLoadHandle::Cancel() {
    if (m_bCancelled) return;
    m_bCancelled = true;
    if (m_pObserver != nullptr) m_pObserver->ResourceFailed(m_pUserData, m_strURL, ResourceObserver::kCancelled);
}

ResourceRequest::ResourceRequest(const char* url, ResourceProtocol* protocol, void* buffer, uint32_t size,
                                 MemoryStrategy* memory)
    : m_pProtocol(protocol) {
    CopyResourceUrl(m_strURL, url);
    if (buffer != nullptr && size != 0)
        protocol->CreateResource(m_strURL, buffer, size, m_pResource);
    else
        protocol->CreateResource(m_strURL, memory, m_pResource);
    // A resource that could not be created is not reported here. The first OperationProcess finds
    // the failed state, skips the protocol and tells the handles.
    if (m_pResource == nullptr) m_eState = kResourceFailed;
}

// Balances NetworkActivityBegin when Stop has not done so, for example when Run announced the
// activity but got no operation.
ResourceRequest::~ResourceRequest() {
    m_pHandles = nullptr;
    if (m_bNetworkActivity)
        if (NetworkActivityListener* activity = GetNetworkActivityListener()) activity->NetworkActivityEnd();
}

void ResourceRequest::AddHandle(ResourceLoadHandle* handle) {
    handle->m_pNext = m_pHandles;
    m_pHandles = handle;
}

// Also serves a request that has already ended: the new operation finds the final state and
// answers the added handles in its first step, without another transfer.
bool ResourceRequest::Run(uint32_t timeoutMs) {
    if (m_pOperation != nullptr) return true;
    if (m_pProtocol->UsesNetwork() && !m_bNetworkActivity) {
        if (NetworkActivityListener* activity = GetNetworkActivityListener()) activity->NetworkActivityBegin();
        m_bNetworkActivity = true;
    }
    OperationManager* manager = GetOperationManager();
    m_pOperation = manager != nullptr ? manager->CreateOperation(timeoutMs, this, nullptr) : nullptr;
    return m_pOperation != nullptr;
}

void ResourceRequest::Refresh() {
    if (m_eState != kResourceLoading && m_pOperation == nullptr && m_pResource != nullptr)
        m_eState = m_pProtocol->ProcessResource(m_pResource, nullptr, nullptr);
}

void ResourceRequest::CancelRunning() {
    if (m_pOperation == nullptr) return;
    RefPtr<Operation> running = m_pOperation;
    running->Cancel();
}

// Copying m_pNext into a temporary first keeps the rest of the chain alive while the dropped
// handle is released. With A, C and D cancelled, the chain A B C D E loses A in the first loop,
// then C and D behind B, and becomes B E.
void ResourceRequest::UnlinkCancelled() {
    while (m_pHandles != nullptr && m_pHandles->IsCancelled()) m_pHandles = RefPtr<ResourceLoadHandle>(m_pHandles->m_pNext);
    for (ResourceLoadHandle* h = m_pHandles; h != nullptr; h = h->m_pNext) {
        while (h->m_pNext != nullptr && h->m_pNext->IsCancelled()) h->m_pNext = RefPtr<ResourceLoadHandle>(h->m_pNext->m_pNext);
    }
}

// Every handle hears of the end, head first, and leaves the chain.
void ResourceRequest::NotifyEnd(int32_t failure) {
    RefPtr<Resource> resource = m_pResource;  // observers may drop the last other reference
    while (m_pHandles != nullptr) {
        RefPtr<ResourceLoadHandle> handle = m_pHandles;
        // The handle leaves the chain before its observer runs, so the callback finds a consistent
        // list. A handle added from inside the callback goes to the head and is answered by this
        // same loop.
        m_pHandles = RefPtr<ResourceLoadHandle>(handle->m_pNext);
        handle->m_pNext = nullptr;
        if (handle->IsCancelled() || handle->GetObserver() == nullptr) continue;
        if (failure < 0)
            handle->GetObserver()->ResourceAvailable(handle->GetUserData(), m_strURL, resource);
        else
            handle->GetObserver()->ResourceFailed(handle->GetUserData(), m_strURL, failure);
    }
}

// Dropping the operation is what makes IsRunning false and lets Run start another one.
void ResourceRequest::Stop() {
    m_pOperation = nullptr;
    if (m_bNetworkActivity) {
        if (NetworkActivityListener* activity = GetNetworkActivityListener()) activity->NetworkActivityEnd();
        m_bNetworkActivity = false;
    }
}

bool ResourceRequest::OperationProcess(Operation*) {
    RefPtr<ResourceRequest> self = this;  // an observer may drop the request's last holder
    if (m_eState == kResourceLoading) {
        uint32_t total = 0, received = 0;
        m_eState = m_pProtocol->ProcessResource(m_pResource, &total, &received);
        // Progress goes out only when the length is known and the count has changed. With a total
        // of 1000, counts of 0, 400, 400 and 1000 give two calls, for 400 and for 1000 if the item
        // is still loading then.
        if (total != 0 && received != m_uLastReceived) {
            m_uLastReceived = received;
            for (RefPtr<ResourceLoadHandle> h = m_pHandles; h != nullptr; h = RefPtr<ResourceLoadHandle>(h->m_pNext))
                if (!h->IsCancelled() && h->GetObserver() != nullptr)
                    h->GetObserver()->ResourceProgress(h->GetUserData(), m_strURL, total, received);
        }
    }
    if (m_eState == kResourceLoaded) {
        NotifyEnd(-1);
    } else if (m_eState == kResourceMissing || m_eState == kResourceFailed) {
        NotifyEnd(m_eState == kResourceMissing ? ResourceObserver::kMissing : ResourceObserver::kFailed);
    } else if (m_eState != kResourceLoading) {
        QUIB_FAIL("m_eState", "Undefined resource failure (%d) for (%s).", m_eState, m_strURL);
        NotifyEnd(ResourceObserver::kUndefined);
    }
    // Handles cancelled during the progress loop are unlinked only now, so that loop can follow
    // m_pNext undisturbed.
    UnlinkCancelled();
    if (m_eState == kResourceLoading) return true;
    Stop();
    return false;
}

void ResourceRequest::OperationTimeout(Operation*) {
    RefPtr<ResourceRequest> self = this;
    // The state is set before the observers run, so one that looks at the request sees it as
    // ended.
    m_eState = kResourceFailed;
    NotifyEnd(ResourceObserver::kTimeout);
    Stop();
}

void ResourceRequest::OperationCancel(Operation*) {
    RefPtr<ResourceRequest> self = this;
    m_eState = kResourceFailed;
    NotifyEnd(ResourceObserver::kCancelled);
    Stop();
}

// Null entries are skipped, so m_uCount can be smaller than count. The string objects come from
// the given strategy if there is one, but their text comes from the state's strategy.
ResourceListLoad::ResourceListLoad(ResourceManager* manager, uint32_t count, const char** urls, uint32_t timeoutMs,
                                   ResourceObserver* observer, void* userData, void* buffer, uint32_t size,
                                   MemoryStrategy* memory)
    : m_pManager(this, manager), m_pObserver(this, observer), m_pUserData(userData), m_uTimeoutMs(timeoutMs),
      m_pBuffer(buffer != nullptr && size != 0 ? buffer : nullptr), m_uSize(buffer != nullptr ? size : 0),
      m_pMemoryStrategy(memory) {
    if (!QUIB_CHECK(count <= kMaxUrls, "A resource list holds at most %u URLs.", kMaxUrls)) count = kMaxUrls;
    for (uint32_t i = 0; i < count && urls != nullptr; ++i) {
        if (urls[i] == nullptr) continue;
        m_apUrls[m_uCount++] = AutoRelease(new (__FILE__, __LINE__, 0, memory != nullptr ? memory : GetStateMemoryStrategy())
                                               StringConcrete(urls[i], GetStateMemoryStrategy()));
    }
}

ResourceListLoad::~ResourceListLoad() { CancelRunning(); }

void ResourceListLoad::CancelRunning() {
    if (m_pOperation == nullptr) return;
    // ResourceFailed clears m_pOperation during the cancel, so this reference keeps the operation
    // alive until Cancel returns.
    RefPtr<Operation> running = m_pOperation;
    running->Cancel();  // answers through ResourceFailed(4)
}

// Starts the load of the next URL with this object as its observer. A URL that cannot be started
// stops the whole list with kNotStarted; only a load that started and then failed leads on to the
// next URL.
bool ResourceListLoad::StartNext() {
    if (m_uNext >= m_uCount) return false;
    const char* url = m_apUrls[m_uNext++]->GetString();
    QUIB_CHECK_AS(m_pOperation == nullptr, "m_pOperation == NULL", "Another request is pending?");
    if (m_pManager->IsResourceAvailable(url)) {
        if (m_pBuffer != nullptr)
            m_pOperation = m_pManager->LoadResourceToBuffer(url, m_uTimeoutMs, this, m_pUserData, m_pBuffer, m_uSize);
        else if (m_pMemoryStrategy != nullptr)
            m_pOperation = m_pManager->LoadResource(url, m_uTimeoutMs, this, m_pUserData, m_pMemoryStrategy);
    }
    if (m_pOperation == nullptr) {
        if (m_pObserver != nullptr) m_pObserver->ResourceFailed(m_pUserData, url, ResourceObserver::kNotStarted);
        m_eStep = kStopped;
        return false;
    }
    return true;
}

bool ResourceListLoad::OperationProcess(Operation*) {
    switch (m_eStep) {
        case kStartNext:
            // Set before StartNext, which may overwrite it with kStopped.
            m_eStep = kWaiting;
            return StartNext();
        case kStopped: return false;
        default: return m_bContinue;
    }
}

void ResourceListLoad::ResourceProgress(void* userData, const char* url, uint32_t total, uint32_t received) {
    if (m_pObserver != nullptr) m_pObserver->ResourceProgress(userData, url, total, received);
}

void ResourceListLoad::ResourceAvailable(void* userData, const char* url, Resource* resource) {
    m_pOperation = nullptr;
    if (m_pObserver != nullptr) m_pObserver->ResourceAvailable(userData, url, resource);
    m_bContinue = false;
}

// With URLs left, a failure is kept from the observer and the next step of the list's operation
// starts the next one. For three URLs of which the first two fail, the observer hears only of the
// third. A cancel ends the list at once, whatever is left.
void ResourceListLoad::ResourceFailed(void* userData, const char* url, int32_t failure) {
    m_pOperation = nullptr;
    if (m_uNext < m_uCount && failure != ResourceObserver::kCancelled) {
        m_eStep = kStartNext;
        return;
    }
    if (m_pObserver != nullptr) m_pObserver->ResourceFailed(userData, url, failure);
    m_bContinue = false;
}

}  // namespace Quib

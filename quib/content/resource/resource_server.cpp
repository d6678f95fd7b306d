// Resource-service items; see resource_server.h.
#include "quib/content/resource/resource_server.h"

#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/util/hash.h"

namespace Quib {
namespace {

// Fetches items from the network library's resource service and keeps track of how each fetch
// goes. Process, called through the protocol, checks the service's cache, issues the fetch and
// reports the state, while the library's callback stores the data and notes the result. The two
// sides meet in the transfer record and in m_eState, which the callback changes only at the final
// status. The bytes end up in the caller's buffer, in memory allocated from a strategy, or in the
// library's own cache, depending on what the constructor was given.
constexpr int32_t kFetchTimeoutMs = 30000;

// Keeps the low 32 bits of an address, to fit the %08X of the log lines. It identifies a buffer in
// the log and cannot be turned back into a pointer on a 64-bit platform.
uint32_t Tag(const void* object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)); }

}  // namespace

ResourceServer::ResourceServer(NetResourceRefT* service, const char* url, void* buffer, uint32_t size,
                               MemoryStrategy* memory)
    : m_pService(service), m_URL(url, GetStateMemoryStrategy()), m_bCallersBuffer(buffer != nullptr),
      m_pBuffer(buffer), m_uBufferSize(size), m_pMemoryStrategy(memory) {
    m_DebugClient.Print(2, "ResourceServer::Initialize: [%s]", m_URL.GetString());
    if (m_bCallersBuffer) m_Xfer.pData = static_cast<uint8_t*>(buffer);
    // The library hands the transfer record back to Callback, which finds the object through this
    // pointer. The object therefore has to stay in place until the fetch has finished or been
    // cancelled.
    m_Xfer.pUserData = this;
}

ResourceServer::~ResourceServer() {
    m_DebugClient.Print(2, "ResourceServer::Destructor: [%s]", m_URL.GetString());
    // A pending fetch would still write through m_Xfer, which is part of this object, so it is
    // cancelled before any memory is given back.
    if (m_eFetchStep == kFetchIssued && m_eState == kResourceLoading && m_iSequence > 0) {
        NetResourceCancel(m_pService, m_iSequence);
        m_DebugClient.Print(2, "ResourceServer::Destructor: [%s] Cancelled pending download, sequence number [%d].",
                            m_URL.GetString(), m_iSequence);
    }
    // Only memory allocated in OnStatus is freed here; a caller's buffer and the library's cache
    // belong to others.
    if (m_bAllocated) {
        m_DebugClient.Print(2, "ResourceServer::Destructor: [%s] Deallocated memory buffer [0x%08X]", m_URL.GetString(),
                            Tag(m_Xfer.pData));
        m_pMemoryStrategy->MemoryDeallocate(m_Xfer.pData);
    }
}

void ResourceServer::Detach() {
    if (m_eFetchStep == kFetchIssued && m_eState == kResourceLoading && m_iSequence > 0)
        NetResourceCancel(m_pService, m_iSequence);
    // Comes after the cancel above, which depends on the loading state. With the state failed and
    // the sequence at -1, the destructor will not use the service again.
    if (m_eState == kResourceLoading) m_eState = kResourceFailed;
    m_iSequence = -1;
    m_pService = nullptr;
}

// The size is the announced length, not the amount received, so callers should wait for the loaded
// state before they read that many bytes. Before a length is known the size is 0.
void* ResourceServer::GetData(const char* requester, uint32_t* size) {
    const uint32_t length = m_Xfer.iLength > 0 ? static_cast<uint32_t>(m_Xfer.iLength) : 0;
    if (size != nullptr) *size = length;
    m_DebugClient.Print(2, "ResourceServer::GetData: [%s][%s][%u] returning [0x%08X]", m_URL.GetString(),
                        requester != nullptr ? requester : "", length, Tag(m_Xfer.pData));
    return m_Xfer.pData;
}

void ResourceServer::Fetch() {
    m_DebugClient.Print(2, "ResourceServer::DownloadResource: Fetching item [%s]", m_URL.GetString());
    m_eFetchStep = kFetchIssued;
    m_iSequence = NetResourceFetchString(m_pService, &m_Xfer, m_URL.GetString(), &Callback, kFetchTimeoutMs, 0);
    // A negative sequence number means that no fetch was started, so no callback will come to end
    // the loading state; it is ended here.
    if (m_iSequence < 0) {
        QUIB_FAIL("iSequence >= 0", "PellSDK NetResourceFetchString failed (%d) for (%s).", m_iSequence,
                  m_URL.GetString());
        m_eState = kResourceFailed;
    }
}

// Takes one step per call. A cached item is fetched in the first call, any other in the second,
// and later calls only report. Without a service, a loading item fails.
int32_t ResourceServer::Process(uint32_t* total, uint32_t* received) {
    if (m_pService == nullptr) {
        if (m_eState == kResourceLoading) m_eState = kResourceFailed;
    } else if (m_eFetchStep == kNotChecked) {
        // Has to come before the cache check: Fetch moves the step on to kFetchIssued, and setting
        // it afterwards would make the next call fetch a second time.
        m_eFetchStep = kWaitingOneFrame;
        if (NetResourceCacheCheck(m_pService, m_URL.GetString(), 0, 0) != 0) {
            m_DebugClient.Print(2, "ResourceServer::Process: Item [%s] is already cached.", m_URL.GetString());
            Fetch();
        } else {
            m_DebugClient.Print(2, "ResourceServer::Process: Item [%s] not in cache.", m_URL.GetString());
        }
    } else if (m_eFetchStep == kWaitingOneFrame) {
        m_DebugClient.Print(2, "ResourceServer::Process: Item [%s] setting state to LOADING and kicking off download",
                            m_URL.GetString());
        Fetch();
    }
    const uint32_t length = m_Xfer.iLength > 0 ? static_cast<uint32_t>(m_Xfer.iLength) : 0;
    if (total != nullptr) *total = length;
    // Once loading is over, received equals total. Until a length is announced total is 0, which
    // ResourceRequest takes as nothing to report yet.
    if (received != nullptr) *received = m_eState == kResourceLoading ? m_Xfer.uAmtReceived : length;
    return m_eState;
}

void ResourceServer::Callback(NetResourceXferT* xfer, uint8_t* data, int32_t length) {
    static_cast<ResourceServer*>(xfer->pUserData)->OnStatus(data, length);
}

// Problems are collected in m_eResult, which starts as loaded and is never set back to it. The
// state stays loading until the FINISH status, so nobody sees an ended item while callbacks for it
// are still due.
void ResourceServer::OnStatus(uint8_t* data, int32_t length) {
    const char* url = m_URL.GetString();
    switch (m_Xfer.iStatus) {
        case NETRSRC_STAT_START: m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_START", url); break;
        case NETRSRC_STAT_SIZE:
            if (m_bCallersBuffer) {
                m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_SIZE, using external buffer", url);
                // Copies stop at the caller's buffer.
                if (static_cast<uint32_t>(m_Xfer.iLength) > m_uBufferSize) m_eResult = kResourceFailed;
            } else {
                if (m_pMemoryStrategy != nullptr) {
                    // An item of length 0 still gets one byte, so that a null pointer means only
                    // that the allocation failed.
                    m_Xfer.pData = static_cast<uint8_t*>(m_pMemoryStrategy->MemoryAllocate(
                        m_Xfer.iLength > 0 ? size_t(m_Xfer.iLength) : 1, __FILE__, __LINE__, 0));
                    m_bAllocated = m_Xfer.pData != nullptr;
                    m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_SIZE, allocating [%d] bytes",
                                        url, m_Xfer.iLength);
                } else {
                    // Without a strategy nothing is copied and pData points into the library's
                    // memory.
                    m_Xfer.pData = data;
                    m_DebugClient.Print(
                        2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_SIZE, using internal buffer to hold [%d] bytes",
                        url, m_Xfer.iLength);
                }
                if (m_Xfer.pData != nullptr)
                    memset(m_Xfer.pData, 0, m_Xfer.iLength > 0 ? size_t(m_Xfer.iLength) : 0);
                else
                    m_eResult = kResourceFailed;  // nowhere to keep the item
            }
            m_Xfer.uAmtReceived = 0;
            break;
        case NETRSRC_STAT_DATA: {
            // The sum is made in 64 bits so that it cannot wrap. With a caller's buffer of 4096
            // bytes and 4000 received, a piece of 96 still fits and one of 97 does not. For
            // allocated memory the limit is the announced length.
            const bool room = m_Xfer.pData != nullptr && length >= 0 &&
                              uint64_t(m_Xfer.uAmtReceived) + uint32_t(length) <=
                                  (m_bCallersBuffer ? m_uBufferSize : uint32_t(m_Xfer.iLength > 0 ? m_Xfer.iLength : 0));
            if ((m_bCallersBuffer || m_bAllocated) && room) {
                memcpy(m_Xfer.pData + m_Xfer.uAmtReceived, data, size_t(length));
                m_Xfer.uAmtReceived += uint32_t(length);
                // The hash covers everything received so far, so the line for the last piece and
                // the DONE line show the same value.
                m_DebugClient.Print(2,
                                    "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_DATA, [%6u/%6d] Copied data "
                                    "to local buffer [0x%08X] HashValue [%08X]",
                                    url, m_Xfer.uAmtReceived, m_Xfer.iLength, Tag(m_Xfer.pData),
                                    HashBuffer(m_Xfer.pData, m_Xfer.uAmtReceived, kFnvOffsetBasis));
            } else if (!m_bCallersBuffer && !m_bAllocated && m_pMemoryStrategy == nullptr) {
                // The first piece gives the item's start and later ones only add to the count,
                // which relies on the library placing the pieces one after another.
                if (m_Xfer.uAmtReceived == 0) m_Xfer.pData = data;
                m_Xfer.uAmtReceived += uint32_t(length);
                m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_DATA, [%6u/%6d] Using NetResource cache",
                                    url, m_Xfer.uAmtReceived, m_Xfer.iLength);
            } else {
                m_eResult = kResourceFailed;  // more than the item's announced length
            }
            break;
        }
        case NETRSRC_STAT_DONE:
            m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s][%u] NETRSRC_STAT_DONE, HashValue [%08X]", url,
                                m_Xfer.uAmtReceived,
                                m_Xfer.pData != nullptr ? HashBuffer(m_Xfer.pData, m_Xfer.uAmtReceived, kFnvOffsetBasis) : 0);
            // An item announced with 1000 bytes that ends at 900 counts as failed, even though no
            // error status came.
            if (!QUIB_CHECK_AS(m_Xfer.uAmtReceived == static_cast<uint32_t>(m_Xfer.iLength),
                               "pXfer->uAmtReceived == static_cast<uint32_t>(pXfer->iLength)", "Missing part of the download"))
                m_eResult = kResourceFailed;
            break;
        case NETRSRC_STAT_CANCEL: m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_CANCEL", url); break;
        case NETRSRC_STAT_MISSING:
            m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_MISSING", url);
            m_eResult = kResourceMissing;
            break;
        case NETRSRC_STAT_FINISH:
            m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] NETRSRC_STAT_FINISH", url);
            // Publishes the collected result; the next Process call returns it. Clearing the
            // sequence number marks that there is nothing left to cancel.
            m_eState = m_eResult;
            m_iSequence = -1;
            break;
        case NETRSRC_STAT_ERROR:
        case NETRSRC_STAT_TIMEOUT:
            m_DebugClient.Print(2, "ResourceServer::NetResourceCallback:[%s] %s", url,
                                m_Xfer.iStatus == NETRSRC_STAT_ERROR ? "NETRSRC_STAT_ERROR" : "NETRSRC_STAT_TIMEOUT");
            m_eResult = kResourceFailed;
            break;
        default: break;
    }
}

// The comparison is exact and case-sensitive, and a null scheme is refused.
bool ResourceProtocolServer::HandlesScheme(const char* scheme) { return scheme != nullptr && strcmp(scheme, "netres") == 0; }

// The resource object comes from the state's strategy; the given one is used only for the item's
// data. If it is null, the data stays in the library's cache.
void ResourceProtocolServer::CreateResource(const char* url, MemoryStrategy* memory, RefPtr<Resource>& out) {
    out = AutoRelease(new (__FILE__, __LINE__, 0, GetStateMemoryStrategy()) ResourceServer(m_pService, url, nullptr, 0, memory));
}

void ResourceProtocolServer::CreateResource(const char* url, void* buffer, uint32_t size, RefPtr<Resource>& out) {
    out = AutoRelease(new (__FILE__, __LINE__, 0, GetStateMemoryStrategy()) ResourceServer(m_pService, url, buffer, size, nullptr));
}

int32_t ResourceProtocolServer::ProcessResource(Resource* resource, uint32_t* total, uint32_t* received) {
    // The cast is unchecked, so the resource has to be one that this protocol created.
    return static_cast<ResourceServer*>(resource)->Process(total, received);
}

}  // namespace Quib

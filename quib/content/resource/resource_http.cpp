// HTTP resources; see resource_http.h.
#include "quib/content/resource/resource_http.h"

#include <cstring>

#include "pellnet/memgroup.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/memory_strategy.h"

namespace Quib {
namespace {

// Runs one ProtoHttp transfer per resource: the constructor sends the GET, and repeated Process
// calls read the header, choose the destination and receive the body piece by piece. m_eStep says
// where a running transfer stands, while m_eState is the result the protocol passes on; once it
// leaves kResourceLoading the HTTP handle is destroyed and only the bytes remain. The body lands
// in the caller's buffer or in a block the resource allocates and frees itself.
// ResourceProtocolHttp creates these objects and forwards the steps.
constexpr uint32_t Code(char a, char b, char c, char d) { return PELL_FOURCC(a, b, c, d); }
constexpr int32_t kReceiveBuffer = 16384;

}  // namespace

// A non-null `buffer` settles for good where the body goes. Failures here show only in m_eState,
// so the creator learns of them from its first Process call. The buffer or `memory`, whichever is
// used, must outlive the resource.
ResourceHttp::ResourceHttp(const char* url, void* buffer, uint32_t size, MemoryStrategy* memory)
    : m_URL(url, GetStateMemoryStrategy()), m_pMemoryStrategy(memory), m_bCallersBuffer(buffer != nullptr) {
    if (m_bCallersBuffer) {
        m_pData = static_cast<uint8_t*>(buffer);
        m_uBufferSize = size;
    }
    // The group is left before the handle is checked, so the early return below cannot skip the
    // matching leave.
    PellMemGroupEnter(Code('m', 'd', 'e', 'f'));
    m_pHttp = ProtoHttpCreate(kReceiveBuffer);
    PellMemGroupLeave();
    if (!QUIB_CHECK(NULL != m_pHttp, "Could not create PellSDK ProtoHttp instance.")) {
        m_eState = kResourceFailed;
        return;
    }
    const int32_t result = ProtoHttpGet(m_pHttp, m_URL.GetString(), 0);
    if (result >= 0) {
        m_DebugClient.Print(2, "ResourceHttp: ProtoHttpStarted for resource [%s]", m_URL.GetString());
        m_eStep = kWaitingForHeader;
    } else {
        QUIB_FAIL("iResult >= 0", "PellSDK ProtoHttpGet failed (%d) for (%s).", result, m_URL.GetString());
        DestroyHandle();
        m_eState = kResourceFailed;
    }
}

// Frees only a block the resource allocated; a caller's buffer is left alone. Pointers from
// GetData into an own block end here.
ResourceHttp::~ResourceHttp() {
    DestroyHandle();
    if (m_pData != nullptr && !m_bCallersBuffer) m_pMemoryStrategy->MemoryDeallocate(m_pData);
}

void ResourceHttp::DestroyHandle() {
    if (m_pHttp == nullptr) return;
    ProtoHttpDestroy(m_pHttp);
    m_pHttp = nullptr;
}

// The pointer is null for an own block until the header has arrived. While loading, the size is
// the announced length, not the bytes received so far, and 0 if the length is unknown.
void* ResourceHttp::GetData(const char*, uint32_t* size) {
    if (size != nullptr) *size = m_uTotal;
    return m_pData;
}

// Ends a transfer that broke off as missing, whereas a setup error ends as failed. Both counts go
// to 0 so that a partial body is not reported as data; a caller's buffer stays attached, an own
// block is freed.
void ResourceHttp::FailTransfer() {
    m_eState = kResourceMissing;
    if (m_pData != nullptr && !m_bCallersBuffer) {
        m_pMemoryStrategy->MemoryDeallocate(m_pData);
        m_pData = nullptr;
    }
    m_uTotal = 0;
    m_uReceived = 0;
    if (!m_bCallersBuffer) m_pData = nullptr;
}

// Does one step and at most one receive per call, so completion is noticed a call after the last
// bytes. A body of 100 bytes may take one call for the header, two that receive 60 and 40, and a
// fourth that finds 100 of 100 and reports kResourceLoaded. After the end, further calls only
// repeat the final state and counts.
int32_t ResourceHttp::Process(uint32_t* total, uint32_t* received) {
    if (m_pHttp != nullptr) ProtoHttpUpdate(m_pHttp);
    if (m_eState == kResourceLoading) {
        switch (m_eStep) {
            case kWaitingForHeader: {
                // No header yet. The break leaves only the switch, so the 'done' check below can
                // still end a transfer that fails while waiting.
                if (ProtoHttpStatus(m_pHttp, Code('h', 'e', 'a', 'd'), nullptr, 0) < 0) break;
                const int32_t length = ProtoHttpStatus(m_pHttp, Code('b', 'o', 'd', 'y'), nullptr, 0);
                if (length >= 0) {
                    m_uTotal = static_cast<uint32_t>(length);
                    if (m_bCallersBuffer) {
                        // A body of exactly the buffer's size fits; no terminator is added or
                        // counted.
                        if (m_uBufferSize < m_uTotal) {
                            QUIB_FAIL("m_uBufferSize >= m_uTotal",
                                      "ResourceHttp: Not enough room in external buffer of size [%u] to store download "
                                      "of size [%u]",
                                      m_uBufferSize, m_uTotal);
                            m_eStep = kError;
                            m_eState = kResourceFailed;
                            break;
                        }
                    } else {
                        // An empty body still gets a one-byte block, so a null pointer here can
                        // only mean that no memory was had.
                        m_pData = m_pMemoryStrategy != nullptr
                                      ? static_cast<uint8_t*>(m_pMemoryStrategy->MemoryAllocate(
                                            m_uTotal == 0 ? 1 : m_uTotal, __FILE__, __LINE__, 0))
                                      : nullptr;
                        if (m_pData == nullptr) {
                            QUIB_FAIL("m_pData != NULL",
                                      "ResourceHttp: Could not allocate buffer of size [%u] to store download of size "
                                      "[%u]",
                                      m_uBufferSize, m_uTotal);
                            m_eStep = kError;
                            m_eState = kResourceFailed;
                            break;
                        }
                        m_uBufferSize = m_uTotal;
                    }
                    m_uRoom = m_uTotal;
                } else if (m_bCallersBuffer) {
                    // Unknown length: until the end or until the buffer is full.
                    m_uRoom = m_uBufferSize;
                } else {
                    QUIB_FAIL("m_bCallersBuffer",
                              "ResourceHttp: Chunked HTTP download unable to determine buffer size, requires static "
                              "buffer sent to Resource.");
                    m_eStep = kError;
                    m_eState = kResourceFailed;
                    break;
                }
                m_eStep = kReceiving;
                break;
            }
            case kReceiving: {
                // Tested before receiving, so a body announced as 0 bytes completes without a
                // receive call.
                if (m_uReceived == m_uRoom) {
                    m_DebugClient.Print(2, "ResourceHttp: Download complete for resource [%s][%u]", m_URL.GetString(),
                                        m_uReceived);
                    // With an unknown length m_uTotal was 0 until now; this makes it the real size
                    // for GetData.
                    m_uTotal = m_uReceived;
                    m_eState = kResourceLoaded;
                    m_eStep = kComplete;
                    break;
                }
                const int32_t got = ProtoHttpRecv(m_pHttp, reinterpret_cast<char*>(m_pData) + m_uReceived, 0,
                                                  static_cast<int32_t>(m_uRoom - m_uReceived));
                // A total of 0 can only mean an unknown length here, because an announced length
                // of 0 already completed above. With a known length the end mark does not count as
                // success.
                if (got == PROTOHTTP_RECVDONE && m_uTotal == 0) {
                    m_uTotal = m_uReceived;  // the end of a body of unknown length
                    m_eState = kResourceLoaded;
                    m_eStep = kComplete;
                } else if (got < 0) {
                    m_DebugClient.Print(2, "ResourceHttp: PellSDK ProtoHttpData failed (%d) for (%s).", got,
                                        m_URL.GetString());
                    FailTransfer();
                } else {
                    // A result of 0 changes nothing, and the next call tries again.
                    m_uReceived += static_cast<uint32_t>(got);
                }
                break;
            }
            default: QUIB_FAIL("m_eStep", "Illegal HTTP state [%d]", m_eStep); break;
        }
        // The switch may just have ended the transfer, so the state is tested again: a finished
        // body must not be turned into a missing one by the handle's status.
        if (m_eState == kResourceLoading && m_pHttp != nullptr) {
            const int32_t done = ProtoHttpStatus(m_pHttp, Code('d', 'o', 'n', 'e'), nullptr, 0);
            if (done < 0) {
                QUIB_WARN("iDone >= 0", "PellSDK ProtoHttpData failed (%d) for (%s).", done, m_URL.GetString());
                FailTransfer();
            }
        }
    }
    if (m_eState != kResourceLoading) DestroyHandle();
    if (total != nullptr) *total = m_uTotal;
    // After a successful end both counts are equal; after FailTransfer both are 0.
    if (received != nullptr) *received = m_eState == kResourceLoading ? m_uReceived : m_uTotal;
    return m_eState;
}

// The match is exact, so the scheme must come in lower case and without its colon.
bool ResourceProtocolHttp::HandlesScheme(const char* scheme) {
    return scheme != nullptr && (strcmp(scheme, "http") == 0 || strcmp(scheme, "https") == 0);
}

// `memory` serves only the body; the object itself comes from the state strategy. With a null
// `memory` the resource is still created, but fails once a header with a length arrives.
void ResourceProtocolHttp::CreateResource(const char* url, MemoryStrategy* memory, RefPtr<Resource>& out) {
    out = AutoRelease(new (__FILE__, __LINE__, 0, GetStateMemoryStrategy()) ResourceHttp(url, nullptr, 0, memory));
}

// No strategy is needed, since a non-null buffer means that nothing is allocated for the body.
void ResourceProtocolHttp::CreateResource(const char* url, void* buffer, uint32_t size, RefPtr<Resource>& out) {
    out = AutoRelease(new (__FILE__, __LINE__, 0, GetStateMemoryStrategy()) ResourceHttp(url, buffer, size, nullptr));
}

int32_t ResourceProtocolHttp::ProcessResource(Resource* resource, uint32_t* total, uint32_t* received) {
    // The cast is unchecked: pass only resources that this protocol created.
    return static_cast<ResourceHttp*>(resource)->Process(total, received);
}

}  // namespace Quib

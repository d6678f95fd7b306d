// The latency operation; see latency_operation.h.
#include "quib/core/facade/latency_operation.h"

#include "quib/core/base/debug_report.h"
#include "pellnet/nettick.h"
#include "quib/core/facade/module_groups.h"

namespace Quib {

LatencyOperationStrategy::LatencyOperationStrategy(uint32_t timeoutMs, ConnectedToIspModules* lobbyOwner,
                                                   LatencyObserver* observer)
    : m_pProbe(LatencyProbeCreate(0)),
      m_pLobbyOwner(this, lobbyOwner),
      m_pObserver(this, observer),
      m_iDeadline(static_cast<int32_t>(static_cast<uint32_t>(NetConnElapsed()) + timeoutMs)) {
    QUIB_CHECK(observer != NULL, kNullObjectMessage);
    const uint8_t data[LATENCY_MAX_DATA] = {};
    LobbyApiRefT* lobby = lobbyOwner != nullptr ? lobbyOwner->m_pLobbyApi : nullptr;
    if (m_pProbe != nullptr && lobby != nullptr) LatencyProbeRequest(m_pProbe, lobby, data, sizeof data);
}

LatencyOperationStrategy::~LatencyOperationStrategy() {
    if (m_pProbe == nullptr) return;
    // Held past the lobby's end (the operation manager goes after it): its
    // owner's end cleared the link.
    if (m_pLobbyOwner == nullptr) LatencyProbeLobbyGone(m_pProbe);
    LatencyProbeDestroy(m_pProbe);
}

void LatencyOperationStrategy::Failed() {
    LatencyObserver* observer = m_pObserver;
    m_pObserver = nullptr;
    m_bRunning = false;
    if (observer != nullptr) observer->OnLatencyFailed(kTimedOut);
}

bool LatencyOperationStrategy::OperationProcess(Operation*) {
    if (!m_bRunning) return false;
    // Signed difference: right across the clock's wrap.
    if (static_cast<int32_t>(static_cast<uint32_t>(NetConnElapsed()) - static_cast<uint32_t>(m_iDeadline)) < 0) {
        const int32_t response = m_pProbe != nullptr ? LatencyProbeResponse(m_pProbe) : LATENCY_PENDING;
        if (response > 0) {
            LatencyObserver* observer = m_pObserver;
            m_pObserver = nullptr;
            m_bRunning = false;
            if (observer != nullptr) observer->OnLatency(response);
        }
        return m_bRunning;
    }
    Failed();
    return false;
}

void LatencyOperationStrategy::OperationTimeout(Operation*) { Failed(); }

void LatencyOperationStrategy::OperationCancel(Operation*) {
    m_pObserver = nullptr;
    m_bRunning = false;
}

}  // namespace Quib

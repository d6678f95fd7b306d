// A latency measurement to the connected lobby server as an operation: the
// round trip in milliseconds, or failure code 3 when no answer came before
// the deadline. The game session and lobby modules start it through the
// facade.
#pragma once

#include <cstdint>

#include "pellnet/latency.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class LatencyObserver : public OperationTarget {
  public:
    virtual void OnLatency(int32_t milliseconds) = 0;
    virtual void OnLatencyFailed(int32_t code) = 0;
    virtual ~LatencyObserver() = default;
};

class ConnectedToIspModules;

class LatencyOperationStrategy final : public OperationStrategy {
  public:
    static constexpr int32_t kTimedOut = 3;

    // The ping goes out on the lobby handle of `lobbyOwner` (none: it fails
    // at its deadline).
    LatencyOperationStrategy(uint32_t timeoutMs, ConnectedToIspModules* lobbyOwner, LatencyObserver* observer);
    ~LatencyOperationStrategy() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

  private:
    void Failed();

    LatencyProbeRefT* m_pProbe;
    // The owner of the lobby the ping went out on: the operation may
    // outlive it, and the link then reads null.
    OperationTargetLink<ConnectedToIspModules> m_pLobbyOwner;
    OperationTargetLink<LatencyObserver> m_pObserver{this, nullptr};
    int32_t m_iDeadline;
    bool m_bRunning = true;
};

}  // namespace Quib

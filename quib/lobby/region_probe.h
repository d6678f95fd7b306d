// Measuring the response time of each server region named by the server
// configuration's "GPS_REGIONS" (a ","-separated list of host names, each
// with an optional ":port"): each name is resolved, then probed once, one region after the other. The result
// lists the times in the configuration's order, -1 for a region that could
// not be resolved or probed ("45,120,-1").
//
// The name look-up and the probes come from a RegionProbeApi: the network
// library's (name look-ups and the probe manager) unless another is
// installed; when no probe manager can be made the measurement ends with an
// empty result.
#pragma once

#include <cstdint>

#include "quib/core/operation/operation.h"

namespace Quib {

struct RegionProbeApi {
    // A probe manager, or null.
    void* (*createManager)();
    void (*destroyManager)(void* manager);
    // A name look-up, or null when none could start.
    void* (*startLookup)(const char* name);
    // -1 failed, 0 pending, else resolved with its address and port (0: none given).
    int32_t (*lookupStatus)(void* lookup, uint32_t* address, uint16_t* port);
    void (*releaseLookup)(void* lookup);
    // A probe of the address whose time reaches `done`; its id (> 0) when it
    // started.
    int32_t (*ping)(void* manager, uint32_t address, uint16_t port, void (*done)(void* context, int32_t milliseconds),
                    void* context);
    void (*cancelPing)(void* manager, int32_t id);
};
// Game thread only; null returns to the network library's.
void SetRegionProbeApi(const RegionProbeApi* api);

class GetGpsRegionResponseTimesStrategy final : public OperationStrategy {
  public:
    enum State : int32_t { START = 0, RESOLVING = 1, PROBING = 2, FINISHED = 3, FAILED = 4 };
    static constexpr uint32_t kRegionNameSize = 128;

    // `result` (of `size` bytes) is written as the times arrive; `done` is
    // called once when the measurement ends.
    GetGpsRegionResponseTimesStrategy(char* result, uint32_t size, void (*done)(void*), void* context);
    ~GetGpsRegionResponseTimesStrategy() override;

    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;
    State GetState() const { return m_eState; }

  private:
    static void OnProbe(void* context, int32_t milliseconds);
    void NextRegion();
    void Record(int32_t value);

    State m_eState = START;
    char* m_pResult;
    uint32_t m_uResultSize;
    int32_t m_iRegion = -1;
    int32_t m_iProbe = -1;
    void (*m_pDone)(void*);
    void* m_pContext;
    const RegionProbeApi* m_pApi = nullptr;
    void* m_pManager = nullptr;
    void* m_pLookup = nullptr;
};

}  // namespace Quib

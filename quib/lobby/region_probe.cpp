// The region measurement, one step per frame; see region_probe.h.
#include "quib/lobby/region_probe.h"

#include <cstdio>
#include <cstring>

#include "quib/core/debug/debug_client.h"
#include "quib/core/dictionary/dictionary.h"
#include "pellnet/memgroup.h"
#include "pellnet/pingmanager.h"
#include "pellnet/protoname.h"
#include "quib/core/state/facade_services.h"

namespace Quib {
namespace {

// The network library's look-ups and probes; the manager is made in the SDK's persistent group.
void* CreatePellnetProbeManager() {
    PellMemGroupEnter(PELL_FOURCC('m', 'p', 'e', 'r'));
    PingManagerRefT* manager = PingManagerCreate(128);
    PellMemGroupLeave();
    return manager;
}
void DestroyPellnetProbeManager(void* manager) { PingManagerDestroy(static_cast<PingManagerRefT*>(manager)); }
void* StartPellnetLookup(const char* name) { return ProtoNameAsync(name, 5000); }
int32_t PellnetLookupStatus(void* lookup, uint32_t* address, uint16_t* port) {
    auto* name = static_cast<ProtoNameRefT*>(lookup);
    const int32_t status = ProtoNameIsDone(name);
    // The caller's address and port are written only on success. While the look-up is pending or
    // after it failed they keep the values the caller gave them.
    if (status > 0) {
        *address = ProtoNameGetAddress(name);
        *port = ProtoNameGetPort(name);
    }
    return status;
}
void ReleasePellnetLookup(void* lookup) { ProtoNameRelease(static_cast<ProtoNameRefT*>(lookup)); }
int32_t PellnetProbe(void* manager, uint32_t address, uint16_t port, void (*done)(void*, int32_t), void* context) {
    return PingManagerPingServer2(static_cast<PingManagerRefT*>(manager), address, port, done, context);
}
void CancelPellnetProbe(void* manager, int32_t id) { PingManagerCancel(static_cast<PingManagerRefT*>(manager), id); }

// The entries are positional, so they must stay in the order of RegionProbeApi's fields.
constexpr RegionProbeApi kPellnetRegionProbes = {&CreatePellnetProbeManager, &DestroyPellnetProbeManager,
                                                 &StartPellnetLookup,        &PellnetLookupStatus,
                                                 &ReleasePellnetLookup,      &PellnetProbe,
                                                 &CancelPellnetProbe};

const RegionProbeApi* g_pRegionProbeApi = &kPellnetRegionProbes;
constexpr const char kRegionsKey[] = "GPS_REGIONS";

// Null when there are no facade services. Both callers then end the measurement as FINISHED rather
// than FAILED.
Dictionary* Configuration() {
    FacadeServices* services = GetFacadeServices();
    return services != nullptr ? services->GetDictionaryCollection() : nullptr;
}

}  // namespace

// A measurement past START keeps the table it took there, so a change here reaches only those that
// start later.
void SetRegionProbeApi(const RegionProbeApi* api) { g_pRegionProbeApi = api != nullptr ? api : &kPellnetRegionProbes; }

GetGpsRegionResponseTimesStrategy::GetGpsRegionResponseTimesStrategy(char* result, uint32_t size,
                                                                     void (*done)(void*), void* context)
    : m_pResult(result), m_uResultSize(size), m_pDone(done), m_pContext(context) {
    // Record appends at the terminator it finds, so the buffer has to begin as an empty string.
    if (m_uResultSize > 0) m_pResult[0] = '\0';
}

GetGpsRegionResponseTimesStrategy::~GetGpsRegionResponseTimesStrategy() {
    // m_pApi stays null until START has found configured regions; before that there is neither a
    // look-up nor a manager to give back.
    if (m_pApi != nullptr) {
        if (m_pLookup != nullptr) m_pApi->releaseLookup(m_pLookup);
        if (m_pManager != nullptr) m_pApi->destroyManager(m_pManager);
    }
}

// Appends one time to the result, with a comma before it unless it is the first. With "45" stored,
// 120 becomes ",120" and the result reads "45,120".
void GetGpsRegionResponseTimesStrategy::Record(int32_t value) {
    char text[16];
    snprintf(text, sizeof text, "%s%d", m_pResult[0] != '\0' ? "," : "", value);
    const size_t used = strlen(m_pResult);
    // The strict comparison leaves room for the terminator. In a buffer of 7 bytes holding "45", 5
    // bytes are left, so the 4 characters of ",120" just fit; in one of 6 bytes the time is
    // dropped whole, never cut short.
    if (strlen(text) < m_uResultSize - used) {
        memcpy(m_pResult + used, text, strlen(text) + 1);
    } else {
        DebugClient("LobbyModule").Print(1, "GetGpsRegionResponseTimesStrategy: Not enough room to store all ping responses");
    }
}

// Moves on to the next name in the list and starts its look-up. m_iRegion begins at -1, so the
// first call reads entry 0. The end of the list, or an empty entry, finishes the measurement. A
// look-up that cannot start ends it as FAILED, with the times recorded so far left in the result.
void GetGpsRegionResponseTimesStrategy::NextRegion() {
    m_iProbe = -1;
    ++m_iRegion;
    char name[kRegionNameSize] = {};
    Dictionary* configuration = Configuration();
    if (configuration == nullptr ||
        configuration->GetDelimited(kRegionsKey, "", name, sizeof name, m_iRegion, ',') < 0 || name[0] == '\0') {
        m_eState = FINISHED;
        return;
    }
    // One look-up is held at a time. The last one stays held after the list ends, until the
    // destructor releases it.
    if (m_pLookup != nullptr) m_pApi->releaseLookup(m_pLookup);
    m_pLookup = m_pApi->startLookup(name);
    m_eState = m_pLookup != nullptr ? RESOLVING : FAILED;
}

void GetGpsRegionResponseTimesStrategy::OnProbe(void* context, int32_t milliseconds) {
    auto* self = static_cast<GetGpsRegionResponseTimesStrategy*>(context);
    // A time counts only while a probe is awaited; in another state it would add an extra entry
    // and skip a region.
    if (self->m_eState != PROBING) return;
    self->Record(milliseconds);
    self->NextRegion();
}

bool GetGpsRegionResponseTimesStrategy::OperationProcess(Operation*) {
    switch (m_eState) {
    case START: {
        Dictionary* configuration = Configuration();
        if (configuration == nullptr || !configuration->KeyExists(kRegionsKey)) {
            m_eState = FINISHED;
            break;
        }
        // The table is taken once, so the manager and look-ups are released through the same
        // functions that made them.
        m_pApi = g_pRegionProbeApi;
        m_pManager = m_pApi != nullptr ? m_pApi->createManager() : nullptr;
        if (m_pManager == nullptr) {
            m_eState = FAILED;
            break;
        }
        NextRegion();
        break;
    }
    case RESOLVING: {
        uint32_t address = 0;
        uint16_t port = 0;
        const int32_t status = m_pApi->lookupStatus(m_pLookup, &address, &port);
        // Still pending: the state stays RESOLVING and the look-up is asked again on the next
        // call.
        if (status == 0) break;
        if (status < 0) {
            // A failed region still takes its place in the result, which keeps the later times in
            // step with the configuration's order.
            Record(-1);
            NextRegion();
            break;
        }
        // Set before the ping, since OnProbe ignores a time that arrives in another state, even
        // one delivered from inside the call.
        m_eState = PROBING;
        m_iProbe = m_pApi->ping(m_pManager, address, port, &OnProbe, this);
        if (m_iProbe <= 0) {
            m_eState = RESOLVING;
            Record(-1);
            NextRegion();
        }
        break;
    }
    // Nothing is polled here; OnProbe records the time and moves the state on.
    case PROBING: break;
    case FINISHED:
    case FAILED: break;
    }
    // Checked after the switch, so an end reached in this very call is reported at once, while one
    // reached in OnProbe is reported by the next call. Clearing m_pDone keeps the callback to a
    // single call.
    if (m_eState == FINISHED || m_eState == FAILED) {
        if (m_pDone != nullptr) m_pDone(m_pContext);
        m_pDone = nullptr;
        return false;
    }
    return true;
}

// Withdraws a probe that is under way. The callback is not called from here, and the look-up and
// the manager stay until the destructor.
void GetGpsRegionResponseTimesStrategy::OperationCancel(Operation*) {
    if (m_eState == PROBING && m_iProbe > 0 && m_pApi != nullptr) m_pApi->cancelPing(m_pManager, m_iProbe);
    m_iProbe = -1;
}

}  // namespace Quib

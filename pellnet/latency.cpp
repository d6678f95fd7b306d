// The latency probe: one timed 'ping' over the lobby connection.
#include "pellnet/latency.h"

#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"

// Notes the tick, sends one 'ping' and turns the arrival of its reply into milliseconds. A sent
// request sets iResult to LATENCY_PENDING, and OnPing replaces that with a time or LATENCY_FAILED.
// The probe itself is the callback context, so destroying it or starting again first cancels the
// old request through Forget, while LatencyProbeLobbyGone drops it without calling the lobby.
struct LatencyProbeRefT {
    LobbyApiRefT* pLobby;
    int32_t iRequestId;
    uint32_t uSentAt;
    int32_t iResult;
};

namespace {

void OnPing(LobbyApiRefT*, const LobbyMsgT* pMsg, void* pContext) {
    auto* probe = static_cast<LatencyProbeRefT*>(pContext);
    probe->iRequestId = 0;
    if (pMsg->iCode != 0) {
        probe->iResult = LATENCY_FAILED;
        return;
    }
    // Unsigned subtraction survives a wrap of the tick: sent at 0xFFFFFFF0 and answered at 0x10
    // gives 32.
    const uint32_t elapsed = NetTick() - probe->uSentAt;
    // A reply within the same tick counts as 1, because 0 means LATENCY_FAILED. The upper clamp
    // keeps the result from turning negative, where -1 means LATENCY_PENDING.
    probe->iResult = elapsed == 0 ? 1 : int32_t(elapsed > 0x7FFFFFFFu ? 0x7FFFFFFFu : elapsed);
}

void Forget(LatencyProbeRefT* probe) {
    if (probe->iRequestId > 0 && probe->pLobby != nullptr) LobbyApiCancelCB(probe->pLobby, probe->iRequestId);
    probe->iRequestId = 0;
}

}  // namespace

extern "C" {

LatencyProbeRefT* LatencyProbeCreate(int32_t iReserved) {
    if (iReserved != 0) return nullptr;
    void* block = PellMemAlloc(sizeof(LatencyProbeRefT));
    if (block == nullptr) return nullptr;
    return new (block) LatencyProbeRefT{nullptr, 0, 0, LATENCY_FAILED};
}

void LatencyProbeDestroy(LatencyProbeRefT* pProbe) {
    if (pProbe == nullptr) return;
    Forget(pProbe);
    PellMemFree(pProbe);
}

void LatencyProbeLobbyGone(LatencyProbeRefT* pProbe) {
    if (pProbe == nullptr) return;
    pProbe->pLobby = nullptr;
    pProbe->iRequestId = 0;
    if (pProbe->iResult == LATENCY_PENDING) pProbe->iResult = LATENCY_FAILED;
}

int32_t LatencyProbeRequest(LatencyProbeRefT* pProbe, LobbyApiRefT* pLobby, const void* pData, int32_t iSize) {
    if (pProbe == nullptr || pLobby == nullptr || iSize < 0 || iSize > LATENCY_MAX_DATA ||
        (iSize > 0 && pData == nullptr))
        return LOBBYAPI_ERR_BADARG;
    Forget(pProbe);
    char text[128] = {};
    if (iSize > 0 && TagFieldSetBinary(text, sizeof text, "DATA", pData, iSize) < 0) return LOBBYAPI_ERR_BADARG;
    pProbe->pLobby = pLobby;
    // Taken before the send, so time spent inside LobbyApiRequestCB is part of the measurement.
    pProbe->uSentAt = NetTick();
    const int32_t id = LobbyApiRequestCB(pLobby, PELL_FOURCC('p', 'i', 'n', 'g'), text, &OnPing, pProbe);
    if (id < 0) {
        pProbe->iResult = LATENCY_FAILED;
        return id;
    }
    pProbe->iRequestId = id;
    pProbe->iResult = LATENCY_PENDING;
    return 0;
}

int32_t LatencyProbeResponse(LatencyProbeRefT* pProbe) { return pProbe != nullptr ? pProbe->iResult : LATENCY_FAILED; }

}  // extern "C"

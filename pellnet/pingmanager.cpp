// Probes over one nonblocking UDP socket per manager, pumped by NetConnIdle.
#include "pellnet/pingmanager.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <new>
#include <sys/socket.h>
#include <unistd.h>

#include "pellnet/memgroup.h"
#include "pellnet/netconn_idle.h"
#include "pellnet/nettick.h"

namespace {

// Measures round trips to loopback servers with small UDP datagrams. PingManagerPingServer2 sends
// a probe carrying an id and notes the send time in a free slot. The idle hook later runs
// PumpProbes, which matches answers to slots by that id and then expires overdue ones. Both
// outcomes go through FinishProbe, so callbacks come from the pump, never from within the send
// call. A manager must stay at its address while its hook is registered.
constexpr int32_t kMaxProbes = 128;
constexpr uint8_t kProbeMagic[4] = {'P', 'P', 'R', 'B'};

}  // namespace

struct PingManagerProbe {
    int32_t iId = 0;  // 0: a free slot
    uint32_t uSent = 0;
    PingManagerCallbackT* pCallback = nullptr;
    void* pContext = nullptr;
};

struct PingManagerRefT {
    int iSocket = -1;
    int32_t iMaxPings = 0;
    int32_t iNextId = 1;
    PingManagerProbe aProbes[kMaxProbes];
    pellnet::IdleHook Hook;
};

namespace {

void FinishProbe(PingManagerProbe& probe, int32_t iMilliseconds) {
    const PingManagerProbe done = probe;
    probe = PingManagerProbe{};  // free before the callback: it may start another probe
    done.pCallback(done.pContext, iMilliseconds);
}

void PumpProbes(void* pContext) {
    auto* manager = static_cast<PingManagerRefT*>(pContext);
    // One byte more than a probe: a longer datagram is cut to PINGMANAGER_PROBE_SIZE + 1 bytes and
    // fails the length test instead of passing as an exact answer.
    uint8_t answer[PINGMANAGER_PROBE_SIZE + 1];
    for (;;) {
        // Answers are drained before the timeout pass, so one already waiting in the socket counts
        // as an answer even when it is late.
        const ssize_t got = recv(manager->iSocket, answer, sizeof(answer), MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got != PINGMANAGER_PROBE_SIZE || memcmp(answer, kProbeMagic, sizeof(kProbeMagic)) != 0) continue;
        int32_t id = 0;
        memcpy(&id, answer + 4, sizeof(id));
        for (int32_t i = 0; i < manager->iMaxPings; ++i) {
            PingManagerProbe& probe = manager->aProbes[i];
            if (probe.iId != id || id == 0) continue;
            // The unsigned difference survives a tick wrap: sent at 0xFFFFFFF0 and answered at
            // 0x10 gives 32. An answer within the same tick is reported as 1, which keeps answered
            // results positive.
            const uint32_t elapsed = NetTick() - probe.uSent;
            FinishProbe(probe, elapsed > 0 ? int32_t(elapsed) : 1);
            break;
        }
    }
    const uint32_t now = NetTick();
    for (int32_t i = 0; i < manager->iMaxPings; ++i) {
        PingManagerProbe& probe = manager->aProbes[i];
        if (probe.iId != 0 && now - probe.uSent >= PINGMANAGER_TIMEOUT_MS) FinishProbe(probe, -1);
    }
}

}  // namespace

extern "C" PingManagerRefT* PingManagerCreate(int32_t iMaxPings) {
    if (iMaxPings < 1 || iMaxPings > kMaxProbes) return nullptr;
    void* memory = PellMemAlloc(sizeof(PingManagerRefT));
    if (!memory) return nullptr;
    auto* manager = new (memory) PingManagerRefT;
    manager->iSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (manager->iSocket < 0 || bind(manager->iSocket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
        if (manager->iSocket >= 0) close(manager->iSocket);
        manager->~PingManagerRefT();
        PellMemFree(manager);
        return nullptr;
    }
    manager->iMaxPings = iMaxPings;
    manager->Hook.pFunction = PumpProbes;
    manager->Hook.pContext = manager;
    pellnet::IdleHookAdd(&manager->Hook);
    return manager;
}

extern "C" void PingManagerDestroy(PingManagerRefT* pManager) {
    if (!pManager) return;
    // The hook goes first, so the pump cannot run on a closed socket or freed memory. Waiting
    // probes are dropped without a callback.
    pellnet::IdleHookRemove(&pManager->Hook);
    close(pManager->iSocket);
    pManager->~PingManagerRefT();
    PellMemFree(pManager);
}

extern "C" int32_t PingManagerPingServer2(PingManagerRefT* pManager, uint32_t uAddress, uint16_t uPort,
                                          PingManagerCallbackT* pCallback, void* pContext) {
    if (!pManager || !pCallback || uPort == 0 || (uAddress & 0xFF000000u) != 0x7F000000u) return -1;
    PingManagerProbe* slot = nullptr;
    for (int32_t i = 0; i < pManager->iMaxPings && !slot; ++i)
        if (pManager->aProbes[i].iId == 0) slot = &pManager->aProbes[i];
    if (!slot) return -1;
    const int32_t id = pManager->iNextId;
    // Ids run from 1 to INT32_MAX and start again at 1, so 0 stays the mark of a free slot. A
    // failed send uses up an id but no slot, which is filled only after sendto succeeds.
    pManager->iNextId = pManager->iNextId == INT32_MAX ? 1 : pManager->iNextId + 1;
    uint8_t probe[PINGMANAGER_PROBE_SIZE];
    memcpy(probe, kProbeMagic, sizeof(kProbeMagic));
    memcpy(probe + 4, &id, sizeof(id));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uPort);
    to.sin_addr.s_addr = htonl(uAddress);
    if (sendto(pManager->iSocket, probe, sizeof(probe), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof(to)) !=
        ssize_t(sizeof(probe)))
        return -1;
    *slot = PingManagerProbe{id, NetTick(), pCallback, pContext};
    return id;
}

// Frees the slot without a callback; a late answer then finds no slot with its id and is ignored.
extern "C" void PingManagerCancel(PingManagerRefT* pManager, int32_t iId) {
    if (!pManager || iId <= 0) return;
    for (int32_t i = 0; i < pManager->iMaxPings; ++i)
        if (pManager->aProbes[i].iId == iId) pManager->aProbes[i] = PingManagerProbe{};
}

// Name look-ups of loopback servers, decided at once.
#include "pellnet/protoname.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/wire_values.h"

// Decides a look-up inside the call that starts it: ProtoNameAsync builds the handle, ResolveName
// parses the text into it, and the getters read back what was stored. The status starts at -1 and
// becomes 1 as the last step of a successful parse, so an early return leaves the look-up failed.
// The caller owns the handle until ProtoNameRelease.
struct ProtoNameRefT {
    int32_t iStatus = -1;
    uint32_t uAddress = 0;
    uint16_t uPort = 0;
};

namespace {

constexpr uint32_t kLoopbackNet = 0x7F000000u;

void ResolveName(ProtoNameRefT* pRef, const char* pName) {
    char host[64] = {};
    // The last colon splits host from port: "localhost:8080" gives a host of 9 characters and port
    // 8080.
    const char* colon = strrchr(pName, ':');
    const size_t hostLength = colon ? size_t(colon - pName) : strlen(pName);
    // The strict bound keeps a terminating zero in host, so at most 63 characters fit.
    if (hostLength == 0 || hostLength >= sizeof(host)) return;
    memcpy(host, pName, hostLength);
    if (colon) {
        const char* end = nullptr;
        const int32_t port = pellnet::ParseWireValue(colon + 1, 0, &end);
        if (end == colon + 1 || *end != '\0' || port <= 0 || port > 65535) return;
        pRef->uPort = uint16_t(port);
    }
    in_addr address{};
    if (strcmp(host, "localhost") == 0) {
        address.s_addr = htonl(kLoopbackNet | 1);
    } else if (inet_pton(AF_INET, host, &address) != 1) {
        return;
    }
    const uint32_t value = ntohl(address.s_addr);
    if ((value & 0xFF000000u) != kLoopbackNet) return;  // nothing leaves the loopback interface
    pRef->uAddress = value;
    pRef->iStatus = 1;
}

}  // namespace

extern "C" ProtoNameRefT* ProtoNameAsync(const char* pName, int32_t) {
    if (!pName) return nullptr;
    void* memory = PellMemAlloc(sizeof(ProtoNameRefT));
    if (!memory) return nullptr;
    auto* ref = new (memory) ProtoNameRefT;
    ResolveName(ref, pName);
    // ResolveName stores the port before it checks the address, so a failed look-up may still hold
    // one.
    if (ref->iStatus != 1) ref->uPort = 0;
    return ref;
}

extern "C" int32_t ProtoNameIsDone(ProtoNameRefT* pName) { return pName ? pName->iStatus : -1; }

extern "C" uint32_t ProtoNameGetAddress(ProtoNameRefT* pName) {
    return pName && pName->iStatus == 1 ? pName->uAddress : 0;
}

extern "C" uint16_t ProtoNameGetPort(ProtoNameRefT* pName) { return pName && pName->iStatus == 1 ? pName->uPort : 0; }

extern "C" void ProtoNameRelease(ProtoNameRefT* pName) {
    if (!pName) return;
    pName->~ProtoNameRefT();
    PellMemFree(pName);
}

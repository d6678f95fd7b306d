// The ticker client over one framed link to the ticker service of the lobby
// server. Messages the server pushes ('tmsg') are decoded as they arrive and
// wait in a ring of at most the handle's count; the oldest is dropped when a
// new one finds the ring full.
#include "pellnet/tickerapi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "pellnet/frame_link.h"
#include "pellnet/memgroup.h"
#include "pellnet/netconn_idle.h"
#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

namespace {

constexpr uint32_t kHello = PELL_FOURCC('t', 'k', 'h', 'i');
constexpr uint32_t kIdentity = PELL_FOURCC('t', 'c', 'o', 'n');
constexpr uint32_t kMessage = PELL_FOURCC('t', 'm', 's', 'g');
constexpr uint32_t kPing = PELL_FOURCC('p', 'i', 'n', 'g');
constexpr int32_t kMaxCount = 256;
// The server closes a connection that stays silent for two minutes.
constexpr uint32_t kKeepAliveMs = 30000;

struct Message {
    TickerMsgT Header;
    TickerStringT aStrings[TICKER_MAX_SECTIONS];
    int32_t iCount;
};

}  // namespace

struct TickerApiRefT {
    pellnet::FrameLink Link;
    pellnet::IdleHook Hook;
    Message *pRing = nullptr;
    int32_t iCapacity = 0;
    int32_t iFirst = 0;
    int32_t iQueued = 0;
    Message Current{};
    bool bHasCurrent = false;
    int32_t iNextString = 0;
    Message Local{};  // the local message being built
    TickerFilterT Offered{};
    bool bOffered = false;  // the server's hello arrived
    uint32_t uNextIdent = 1;
    uint32_t uLastSend = 0;  // NetTick of the last request
};

namespace {

void Push(TickerApiRefT *pTicker, const Message &message) {
    if (pTicker->iCapacity <= 0) return;
    if (pTicker->iQueued == pTicker->iCapacity) {  // full: the oldest goes
        pTicker->iFirst = (pTicker->iFirst + 1) % pTicker->iCapacity;
        --pTicker->iQueued;
    }
    pTicker->pRing[(pTicker->iFirst + pTicker->iQueued) % pTicker->iCapacity] = message;
    ++pTicker->iQueued;
}

void Receive(TickerApiRefT *pTicker) {
    if (pTicker->Link.State() == pellnet::LinkState::Closed) return;
    if (pTicker->Link.State() == pellnet::LinkState::Open && NetTick() - pTicker->uLastSend >= kKeepAliveMs) {
        pTicker->Link.Send(kPing, 0, 0, "");
        pTicker->uLastSend = NetTick();
    }
    pTicker->Link.Pump();
    PellFrameT frame;
    const char *body = nullptr;
    while (pTicker->Link.NextFrame(&frame, &body)) {
        if (frame.uCommand == kHello && frame.uCode == 0) {
            pTicker->Offered.aWords[0] = pellnet::ReadWireFlags(TagFieldFind(body, "F0"), 0);
            pTicker->Offered.aWords[1] = pellnet::ReadWireFlags(TagFieldFind(body, "F1"), 0);
            pTicker->bOffered = true;
        } else if (frame.uCommand == kMessage && frame.uIdent == 0) {
            Message message{};
            if (TickerApiDecodeMessage(body, &message.Header, message.aStrings, TICKER_MAX_SECTIONS, &message.iCount)) {
                message.Header.uIdent = pTicker->uNextIdent++;
                Push(pTicker, message);
            }
        }
    }
}

void Idle(void *pContext) { Receive(static_cast<TickerApiRefT *>(pContext)); }

bool ParseServer(const char *pServer, char *pHost, size_t uHostSize, uint16_t *pPort) {
    if (!pServer) return false;
    const char *colon = strrchr(pServer, ':');
    if (!colon || size_t(colon - pServer) >= uHostSize || colon == pServer) return false;
    const char *end = nullptr;
    const int32_t port = pellnet::ParseWireValue(colon + 1, 0, &end);
    if (end == colon + 1 || *end != '\0' || port <= 0 || port > 65535) return false;
    memcpy(pHost, pServer, size_t(colon - pServer));
    pHost[colon - pServer] = '\0';
    *pPort = uint16_t(port);
    return true;
}

int32_t SendIdentity(TickerApiRefT *pTicker, const TickerIdentT *pIdent) {
    if (!pTicker || !pIdent) return TICKER_ERR_ARGUMENT;
    if (pTicker->Link.State() == pellnet::LinkState::Closed) return TICKER_ERR_CONNECT;
    char text[1024] = {};
    auto field = [&](const char *key, const char *value, size_t size) {
        char copy[96] = {};
        memcpy(copy, value, size < sizeof(copy) - 1 ? size : sizeof(copy) - 1);
        copy[size < sizeof(copy) ? size - 1 : sizeof(copy) - 1] = '\0';
        TagFieldSetString(text, sizeof(text), key, copy);
    };
    field("PERS", pIdent->strPersona, sizeof(pIdent->strPersona));
    field("PROD", pIdent->strProduct, sizeof(pIdent->strProduct));
    field("PLAT", pIdent->strPlatform, sizeof(pIdent->strPlatform));
    field("SLUS", pIdent->strSlus, sizeof(pIdent->strSlus));
    field("LKEY", pIdent->strLKey, sizeof(pIdent->strLKey));
    field("MID", pIdent->strMid, sizeof(pIdent->strMid));
    field("TEAM", pIdent->strFavouriteTeam, sizeof(pIdent->strFavouriteTeam));
    TagFieldSetFlags(text, sizeof(text), "F0", pIdent->Filter.aWords[0]);
    TagFieldSetFlags(text, sizeof(text), "F1", pIdent->Filter.aWords[1]);
    TagFieldSetFlags(text, sizeof(text), "LOC", pIdent->uLocality);
    pTicker->uLastSend = NetTick();
    return pTicker->Link.Send(kIdentity, 0, 0, text) ? TICKER_ERR_NONE : TICKER_ERR_CONNECT;
}

int HexByte(const char *p) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const int high = digit(p[0]);
    const int low = high < 0 ? -1 : digit(p[1]);
    return low < 0 ? -1 : high * 16 + low;
}

}  // namespace

extern "C" int32_t TickerApiDecodeMessage(const char *pText, TickerMsgT *pHeader, TickerStringT *pStrings,
                                          int32_t iMax, int32_t *pCount) {
    if (!pText || !pHeader || !pCount || (iMax > 0 && !pStrings)) return 0;
    *pCount = 0;
    if (!TagFieldFind(pText, "K0") && !TagFieldFind(pText, "K1")) return 0;
    *pHeader = TickerMsgT{};
    pHeader->uWordA = uint16_t(pellnet::ReadWireValue(TagFieldFind(pText, "A"), 0));
    pHeader->uWordB = uint16_t(pellnet::ReadWireValue(TagFieldFind(pText, "B"), 0));
    pHeader->uByteC = uint8_t(pellnet::ReadWireValue(TagFieldFind(pText, "C"), 0));
    pHeader->Kind.aWords[0] = pellnet::ReadWireFlags(TagFieldFind(pText, "K0"), 0);
    pHeader->Kind.aWords[1] = pellnet::ReadWireFlags(TagFieldFind(pText, "K1"), 0);
    for (int32_t i = 0; i < iMax; ++i) {
        char key[8];
        snprintf(key, sizeof(key), "S%d", int(i));
        const char *field = TagFieldFind(pText, key);
        if (!field) break;
        char value[8 + TICKER_MAX_TEXT] = {};
        if (TagFieldGetString(field, value, sizeof(value), "") < 8) break;
        int colour[4];
        for (int c = 0; c < 4; ++c) colour[c] = HexByte(value + 2 * c);
        if (colour[0] < 0 || colour[1] < 0 || colour[2] < 0 || colour[3] < 0) break;
        TickerStringT &string = pStrings[i];
        string = TickerStringT{};
        string.uRed = uint8_t(colour[0]);
        string.uGreen = uint8_t(colour[1]);
        string.uBlue = uint8_t(colour[2]);
        string.uAlpha = uint8_t(colour[3]);
        snprintf(string.strText, sizeof(string.strText), "%s", value + 8);
        *pCount = i + 1;
    }
    return 1;
}

extern "C" TickerApiRefT *TickerApiCreate(int32_t iCount) {
    void *memory = PellMemAlloc(sizeof(TickerApiRefT));
    if (!memory) return nullptr;
    auto *ticker = new (memory) TickerApiRefT;
    ticker->iCapacity = iCount < 1 ? 1 : (iCount > kMaxCount ? kMaxCount : iCount);
    ticker->pRing = static_cast<Message *>(PellMemAlloc(sizeof(Message) * size_t(ticker->iCapacity)));
    if (!ticker->pRing) {
        ticker->~TickerApiRefT();
        PellMemFree(ticker);
        return nullptr;
    }
    ticker->Hook.pFunction = Idle;
    ticker->Hook.pContext = ticker;
    pellnet::IdleHookAdd(&ticker->Hook);
    return ticker;
}

extern "C" void TickerApiDestroy(TickerApiRefT *pTicker) {
    if (!pTicker) return;
    pellnet::IdleHookRemove(&pTicker->Hook);
    pTicker->Link.Close();
    PellMemFree(pTicker->pRing);
    pTicker->~TickerApiRefT();
    PellMemFree(pTicker);
}

extern "C" int32_t TickerApiOnline(TickerApiRefT *pTicker, const char *pServer) {
    if (!pTicker) return TICKER_ERR_ARGUMENT;
    char host[64];
    uint16_t port = 0;
    if (!ParseServer(pServer, host, sizeof(host), &port)) return TICKER_ERR_CONNECT;
    pTicker->Link.Close();
    pTicker->bOffered = false;
    if (!pTicker->Link.Connect(host, port) || !pTicker->Link.Send(kHello, 1, 0, "")) return TICKER_ERR_CONNECT;
    pTicker->uLastSend = NetTick();
    // The offered categories are needed at once; on the loopback interface
    // they come within milliseconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TICKER_ONLINE_WAIT_MS);
    while (!pTicker->bOffered) {
        Receive(pTicker);
        if (pTicker->bOffered) break;
        if (pTicker->Link.State() == pellnet::LinkState::Closed || std::chrono::steady_clock::now() > end) {
            pTicker->Link.Close();
            return TICKER_ERR_CONNECT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TICKER_ERR_NONE;
}

extern "C" int32_t TickerApiConnect(TickerApiRefT *pTicker, const TickerIdentT *pIdent) {
    return SendIdentity(pTicker, pIdent);
}

extern "C" int32_t TickerApiIdentity(TickerApiRefT *pTicker, const TickerIdentT *pIdent) {
    return SendIdentity(pTicker, pIdent);
}

extern "C" void TickerApiDisconnect(TickerApiRefT *pTicker) {
    if (!pTicker) return;
    pTicker->Link.Close();
    pTicker->bOffered = false;
}

extern "C" int32_t TickerApiStatus(TickerApiRefT *pTicker, uint32_t uSelector, void *pBuffer, int32_t iBufSize) {
    if (!pTicker) return -1;
    if (uSelector == PELL_FOURCC('f', 'i', 'l', 't')) {
        if (!pBuffer || iBufSize < int32_t(sizeof(TickerFilterT))) return TICKER_ERR_OVERFLOW;
        if (!pTicker->bOffered) return TICKER_ERR_CONNECT;
        memcpy(pBuffer, &pTicker->Offered, sizeof(TickerFilterT));
        return TICKER_ERR_NONE;
    }
    if (uSelector == PELL_FOURCC('c', 'o', 'n', 'n')) return pTicker->Link.State() != pellnet::LinkState::Closed;
    return -1;
}

extern "C" int32_t TickerApiQuery(TickerApiRefT *pTicker, TickerMsgT *pHeader) {
    if (!pTicker || !pHeader) return 0;
    Receive(pTicker);
    if (pTicker->iQueued == 0) return 0;
    pTicker->Current = pTicker->pRing[pTicker->iFirst];
    pTicker->iFirst = (pTicker->iFirst + 1) % pTicker->iCapacity;
    --pTicker->iQueued;
    pTicker->bHasCurrent = true;
    pTicker->iNextString = 0;
    *pHeader = pTicker->Current.Header;
    return 1;
}

extern "C" int32_t TickerApiGetString(TickerApiRefT *pTicker, TickerMsgT *, TickerStringT *pString) {
    if (!pTicker || !pString) return TICKER_ERR_ARGUMENT;
    if (!pTicker->bHasCurrent) return TICKER_ERR_NOMESSAGE;
    if (pTicker->iNextString >= pTicker->Current.iCount) {
        pTicker->bHasCurrent = false;
        return 1;
    }
    *pString = pTicker->Current.aStrings[pTicker->iNextString++];
    return 0;
}

extern "C" void TickerApiFlush(TickerApiRefT *pTicker) {
    if (pTicker) pTicker->bHasCurrent = false;
}

extern "C" int32_t TickerApiAddString(TickerApiRefT *pTicker, TickerMsgT *, const TickerStringT *pString) {
    if (!pTicker || !pString) return TICKER_ERR_ARGUMENT;
    if (pTicker->Local.iCount >= TICKER_MAX_SECTIONS) return TICKER_ERR_OVERFLOW;
    TickerStringT &string = pTicker->Local.aStrings[pTicker->Local.iCount++];
    string = *pString;
    string.strText[sizeof(string.strText) - 1] = '\0';
    return TICKER_ERR_NONE;
}

extern "C" int32_t TickerApiInsert(TickerApiRefT *pTicker, const TickerMsgT *pHeader) {
    if (!pTicker || !pHeader) return TICKER_ERR_ARGUMENT;
    Message message = pTicker->Local;
    message.Header = *pHeader;
    message.Header.uIdent = pTicker->uNextIdent++;
    pTicker->Local = Message{};
    Push(pTicker, message);
    return TICKER_ERR_NONE;
}

extern "C" void TickerApiFilterAll(TickerFilterT *pSet) {
    if (pSet) pSet->aWords[0] = pSet->aWords[1] = 0xFFFFFFFFu;
}

extern "C" void TickerApiFilterNone(TickerFilterT *pSet) {
    if (pSet) pSet->aWords[0] = pSet->aWords[1] = 0;
}

extern "C" void TickerApiFilterSet(TickerFilterT *pSet, int32_t iBit) {
    if (pSet && iBit >= 0 && iBit < 64) pSet->aWords[iBit / 32] |= 1u << (iBit % 32);
}

extern "C" void TickerApiFilterClear(TickerFilterT *pSet, int32_t iBit) {
    if (pSet && iBit >= 0 && iBit < 64) pSet->aWords[iBit / 32] &= ~(1u << (iBit % 32));
}

extern "C" int32_t TickerApiFilterIsSet(const TickerFilterT *pSet, int32_t iBit) {
    return pSet && iBit >= 0 && iBit < 64 && (pSet->aWords[iBit / 32] & (1u << (iBit % 32))) != 0;
}

extern "C" void TickerApiFilterAnd(TickerFilterT *pSet, const TickerFilterT *pOther) {
    if (!pSet || !pOther) return;
    pSet->aWords[0] &= pOther->aWords[0];
    pSet->aWords[1] &= pOther->aWords[1];
}

extern "C" void TickerApiFilterNot(const TickerFilterT *pSet, TickerFilterT *pResult) {
    if (!pSet || !pResult) return;
    pResult->aWords[0] = ~pSet->aWords[0];
    pResult->aWords[1] = ~pSet->aWords[1];
}

// The web-offer family: instance life, commands, answers, transfers and
// resources. Screen records are built in weboffer_records.cpp.
#include <cstdio>
#include <cstring>
#include <new>

#include "pellnet/nettick.h"
#include "pellnet/tagfield.h"
#include "pellnet/weboffer_script.h"
#include "pellnet/wire_values.h"

using namespace pellnet::weboffer;

namespace {

// Runs an offer script one section at a time: the game reads the current command record and
// answers with a button or a transfer, which moves the script on or ends it. The entry points
// share one instance in the caller's buffer, where an iCurrent of -1 means that no section is
// current. Start begins a script whether the game passed it in or a transfer fetched it.
// WebOfferHttp only opens a transfer; repeated WebOfferHttpComplete calls then read it and follow
// the matching GOTO.
constexpr int32_t kMinimumArena = 1024;
constexpr int32_t kStreamRing = 16 * 1024;
constexpr uint32_t kFail = PELL_FOURCC('f', 'a', 'i', 'l');

// Builds the value byte by byte, so host byte order and alignment do not matter: 01 02 03 04 gives
// 0x04030201. The top byte is made unsigned before its shift because 0x80 and above would reach
// the sign bit of an int.
uint32_t ReadU32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

bool CurrentIs(const WebOfferRefT *pOffer, uint32_t uCode) {
    return pOffer != nullptr && pOffer->iCurrent >= 0 && ReadU32(pOffer->aCommand) == uCode;
}

// Copies a script into the arena (it may already lie there, behind the
// script it replaces) and starts it at its home.
int32_t Start(WebOfferRefT *pOffer, const char *pScript, size_t uLength) {
    StopTransfer(pOffer);
    // The terminator needs a byte too, so an arena of 1024 bytes takes at most 1023 bytes of text.
    // The test comes before the copy, so a refused text is never written.
    if ((int64_t)uLength + 1 > pOffer->iArenaSize) {
        End(pOffer, (int32_t)kFail);
        return WEBOFFER_ERR_NOSPACE;
    }
    // A fetched script comes from the same arena and may overlap its destination, which memcpy
    // does not allow.
    memmove(pOffer->pArena, pScript, uLength);
    pOffer->pArena[uLength] = 0;
    pOffer->iPermanent = (int32_t)uLength + 1;
    // A script with nothing to run still answers 0; the caller learns of it from the exit code.
    if (!ParseScript(pOffer)) {
        End(pOffer, (int32_t)kFail);
        return 0;
    }
    // Cleared before EnterSection, which may itself end the script with a code that has to
    // survive.
    pOffer->iExitCode = 0;
    EnterSection(pOffer, 0);
    return 0;
}

}  // namespace

WebOfferRefT *WebOfferCreate(void *pBuffer, int32_t iSize) {
    const size_t uAlign = alignof(WebOfferRefT);
    if (pBuffer == nullptr || iSize <= 0) return nullptr;
    uint8_t *pStart = static_cast<uint8_t *>(pBuffer);
    // Bytes to skip up to the next aligned address: with an alignment of 8, an address ending in 5
    // gives 3, and an aligned one gives 0 through the outer modulo.
    const size_t uPad = (uAlign - reinterpret_cast<uintptr_t>(pStart) % uAlign) % uAlign;
    if ((size_t)iSize < uPad + sizeof(WebOfferRefT) + kMinimumArena) return nullptr;
    WebOfferRefT *pOffer = new (pStart + uPad) WebOfferRefT;
    memset(pOffer, 0, sizeof *pOffer);
    pOffer->pArena = pStart + uPad + sizeof(WebOfferRefT);
    pOffer->iArenaSize = (int32_t)((size_t)iSize - uPad - sizeof(WebOfferRefT));
    // Zero would name the first section, so the memset alone is not enough.
    pOffer->iCurrent = -1;
    return pOffer;
}

void WebOfferDestroy(WebOfferRefT *pOffer) {
    if (pOffer == nullptr) return;
    StopTransfer(pOffer);
    pOffer->~WebOfferRefT();
}

void WebOfferSetup(WebOfferRefT *pOffer, const void *pSetup) {
    if (pOffer != nullptr && pSetup != nullptr) memcpy(pOffer->aSetup, pSetup, sizeof pOffer->aSetup);
}

int32_t WebOfferExecute(WebOfferRefT *pOffer, const char *pScript) {
    if (pOffer == nullptr || pScript == nullptr) return WEBOFFER_ERR_NONE;
    return Start(pOffer, pScript, strlen(pScript));
}

const uint8_t *WebOfferCommand(WebOfferRefT *pOffer) {
    if (pOffer == nullptr || pOffer->iCurrent < 0) return nullptr;
    return pOffer->aCommand;
}

int32_t WebOfferResultData(WebOfferRefT *pOffer, void *pBuffer, int32_t iSize) {
    if (pOffer == nullptr) return (int32_t)kFail;
    return pOffer->iCurrent < 0 ? pOffer->iExitCode : 0;
}

int32_t WebOfferAction(WebOfferRefT *pOffer, uint32_t uResponse) {
    // The response is unsigned, so a negative number passed by a caller arrives as a huge one and
    // is refused here as well.
    if (pOffer == nullptr || pOffer->iCurrent < 0 || uResponse == 0 || uResponse > 16) return WEBOFFER_ERR_NONE;
    char strKey[16];
    snprintf(strKey, sizeof strKey, "BTN%u-GOTO", uResponse);
    char strTarget[WEBOFFER_LABEL_SIZE + 16];
    // A button without a GOTO leaves the script where it is.
    if (TagFieldGetString(Field(pOffer, strKey), strTarget, sizeof strTarget, nullptr) <= 0) return WEBOFFER_ERR_NONE;
    Goto(pOffer, strTarget);
    return 0;
}

void WebOfferSetCredit(WebOfferRefT *pOffer, const void *pRecord) {
    if (pOffer != nullptr && pRecord != nullptr) memcpy(pOffer->aCredit, pRecord, sizeof pOffer->aCredit);
}
void WebOfferSetForm(WebOfferRefT *pOffer, const void *pRecord) {
    if (pOffer != nullptr && pRecord != nullptr) memcpy(pOffer->aForm, pRecord, sizeof pOffer->aForm);
}
void WebOfferSetPromo(WebOfferRefT *pOffer, const void *pRecord) {
    if (pOffer != nullptr && pRecord != nullptr) memcpy(pOffer->aPromo, pRecord, sizeof pOffer->aPromo);
}

int32_t WebOfferHttp(WebOfferRefT *pOffer) {
    if (!CurrentIs(pOffer, PELL_FOURCC('h', 't', 't', 'p'))) return WEBOFFER_ERR_NONE;
    char strUrl[512];
    TagFieldGetString(Field(pOffer, "URL-GET"), strUrl, sizeof strUrl, "");
    const int32_t iSeconds = pellnet::ReadWireValue(Field(pOffer, "TIME"), 30);
    StopTransfer(pOffer);
    pOffer->iHttpResult = 0;
    pOffer->iHttpReceived = 0;
    // A missing, zero or negative TIME means 30 seconds; TIME=45 puts the deadline 45000 ticks
    // ahead.
    pOffer->uHttpDeadline = NetTick() + (uint32_t)(iSeconds > 0 ? iSeconds : 30) * 1000u;
    pOffer->pStream = ProtoStreamCreate(kStreamRing);
    if (pOffer->pStream == nullptr || ProtoStreamOpen(pOffer->pStream, strUrl, 0) != 0) {
        StopTransfer(pOffer);
        pOffer->iHttpResult = WEBOFFER_ERR_FAILED;  // reported, and followed, by the next completion poll
    }
    return 0;
}

// Follows the transfer's target; a successful "$home" runs the fetched text.
static int32_t FinishTransfer(WebOfferRefT *pOffer, int32_t iResult) {
    const char *pKey = iResult > 0 ? "SUCCESS-GOTO" : iResult == WEBOFFER_ERR_TIMEOUT ? "TIMEOUT-GOTO" : "FAILURE-GOTO";
    char strTarget[WEBOFFER_LABEL_SIZE + 16];
    TagFieldGetString(Field(pOffer, pKey), strTarget, sizeof strTarget, "");
    // Taken before StopTransfer, since the length is still needed to start the fetched text.
    const int32_t iReceived = pOffer->iHttpReceived;
    StopTransfer(pOffer);
    if (iResult > 0 && strcmp(strTarget, "$home") == 0) {
        int32_t iScratch = 0;
        // This has to be the address WebOfferHttpComplete wrote to, so iPermanent must not change
        // between the last read and here.
        uint8_t *pBody = Scratch(pOffer, &iScratch);
        Start(pOffer, reinterpret_cast<const char *>(pBody), (size_t)iReceived);
    } else {
        Goto(pOffer, strTarget);
    }
    return iResult;
}

int32_t WebOfferHttpComplete(WebOfferRefT *pOffer) {
    if (pOffer == nullptr) return WEBOFFER_ERR_NONE;
    // Once the script has moved on to another kind of command, further polls keep answering the
    // last transfer's result.
    if (!CurrentIs(pOffer, PELL_FOURCC('h', 't', 't', 'p'))) return pOffer->iHttpResult != 0 ? pOffer->iHttpResult : WEBOFFER_ERR_NONE;
    if (pOffer->iHttpResult != 0) {
        const int32_t iResult = pOffer->iHttpResult;
        FinishTransfer(pOffer, iResult);
        pOffer->iHttpResult = iResult;
        return iResult;
    }
    if (pOffer->pStream == nullptr) return WEBOFFER_ERR_NONE;
    ProtoStreamUpdate(pOffer->pStream);
    int32_t iScratch = 0;
    uint8_t *pBody = Scratch(pOffer, &iScratch);
    // One byte stays free for the terminator of a fetched script.
    for (;;) {
        // With 5000 bytes of scratch and 4096 received, 903 are left. Data goes through aChunk
        // first, so a piece that does not fit never touches the arena.
        const int32_t iRoom = iScratch - 1 - pOffer->iHttpReceived;
        char aChunk[4096];
        const int32_t iGot = ProtoStreamRecv(pOffer->pStream, aChunk, sizeof aChunk);
        if (iGot <= 0) break;
        if (iGot > iRoom) {
            pOffer->iHttpResult = WEBOFFER_ERR_NOSPACE;
            break;
        }
        memcpy(pBody + pOffer->iHttpReceived, aChunk, (size_t)iGot);
        pOffer->iHttpReceived += iGot;
    }
    // Running out of room is answered as WEBOFFER_ERR_FAILED and so follows FAILURE-GOTO.
    int32_t iResult = pOffer->iHttpResult != 0 ? WEBOFFER_ERR_FAILED : 0;
    if (iResult == 0 && ProtoStreamStatus(pOffer->pStream, PELL_FOURCC('f', 'a', 'i', 'l'), nullptr, 0) == 1)
        iResult = WEBOFFER_ERR_FAILED;
    if (iResult == 0 && ProtoStreamStatus(pOffer->pStream, PELL_FOURCC('d', 'o', 'n', 'e'), nullptr, 0) == 1) iResult = 1;
    // The signed difference stays right when the tick counter wraps: a deadline of 0x10 seen at
    // 0xFFFFFFF0 gives -32, not yet due. Being tested last, it cannot turn a transfer found
    // complete in this poll into a time-out.
    if (iResult == 0 && (int32_t)(NetTick() - pOffer->uHttpDeadline) >= 0) iResult = WEBOFFER_ERR_TIMEOUT;
    if (iResult == 0) return 0;
    FinishTransfer(pOffer, iResult);
    pOffer->iHttpResult = iResult;
    return iResult;
}

int32_t WebOfferResource(WebOfferRefT *pOffer, WebOfferResourceT *pResource, const char *pName) {
    // Done before the argument checks, so the description is empty on every failure.
    if (pResource != nullptr) memset(pResource, 0, sizeof *pResource);
    if (pOffer == nullptr || pResource == nullptr || pName == nullptr) return WEBOFFER_ERR_NONE;
    for (int32_t i = 0; i < pOffer->iNumResources; ++i) {
        const WebOfferResourceEntryT &entry = pOffer->aResources[i];
        // Only the first 31 characters count, and the first of several equal names wins.
        if (strncmp(entry.strName, pName, sizeof entry.strName - 1) != 0) continue;
        const uint8_t *pData = pOffer->pArena + entry.iOffset;
        uint32_t uType = 0;
        if (entry.iSize >= 2 && pData[0] == 0xFF && pData[1] == 0xD8)
            uType = PELL_FOURCC('J', 'P', 'E', 'G');
        else if (entry.iSize >= 4 && memcmp(pData, "GIF8", 4) == 0)
            uType = PELL_FOURCC('G', 'I', 'F', '8');
        else if (entry.iSize >= 4 && memcmp(pData, "\x89PNG", 4) == 0)
            uType = PELL_FOURCC('P', 'N', 'G', '0');
        pResource->uType = uType;
        pResource->uSize = (uint32_t)entry.iSize;
        // Points into the arena, so it holds only until another script is started over it.
        pResource->pData = pData;
        return (int32_t)uType;
    }
    return WEBOFFER_ERR_NONE;
}

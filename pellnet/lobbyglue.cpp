// The lobby glue; see lobbyglue.h.
#include "pellnet/lobbyglue.h"

#include <cstring>
#include <new>

#include "pellnet/memgroup.h"
#include "pellnet/tagfield.h"

// Turns pushed lobby user messages about confirmed buddies into ticker messages. LobbyGlueCreate
// registers OnUser with the glue itself as context, so a push finds the buddy list, the ticker and
// the text hook through this struct. LobbyGlueDestroy withdraws that registration before it frees
// the memory. The three handles are borrowed and not freed here. The hook starts out null, so
// pushes are dropped until one is set.
struct LobbyGlueRefT {
    LobbyApiRefT* pLobby = nullptr;
    HLBApiRefT* pBuddies = nullptr;
    TickerApiRefT* pTicker = nullptr;
    LobbyGlueLocalizeT* pLocalize = nullptr;
    int32_t iUserCallback = 0;
};

namespace {

// A buddy's arrival or departure becomes a friends' message of the ticker.
void OnUser(LobbyApiRefT*, int32_t, const LobbyMsgT* pMsg, void* pContext) {
    auto* glue = static_cast<LobbyGlueRefT*>(pContext);
    const bool arrived = pMsg->uKind == PELL_FOURCC('+', 'u', 's', 'r');
    if (!glue->pLocalize || (!arrived && pMsg->uKind != PELL_FOURCC('-', 'u', 's', 'r'))) return;
    char name[HLB_NAME_LEN];
    TagFieldGetString(TagFieldFind(pMsg->pData, "PERS"), name, sizeof(name), "");
    // A message without PERS leaves the name empty, and the buddy list is then not searched.
    HLBBudT* buddy = name[0] ? HLBListGetBuddyByName(glue->pBuddies, name) : nullptr;
    if (!buddy || HLBBudIsRealBuddy(buddy) <= 0) return;
    TickerMsgT header{};
    TickerApiFilterSet(&header.Kind, LOBBYGLUE_FRIENDS_BIT);
    TickerStringT section{};
    section.uRed = section.uGreen = section.uBlue = section.uAlpha = 0xFF;
    glue->pLocalize(name, arrived ? 1 : 0, section.strText, int32_t(sizeof(section.strText)));
    // Ends the text even if the hook filled the buffer to its last byte.
    section.strText[sizeof(section.strText) - 1] = '\0';
    TickerApiAddString(glue->pTicker, &header, &section);
    TickerApiInsert(glue->pTicker, &header);
}

}  // namespace

extern "C" LobbyGlueRefT* LobbyGlueCreate(LobbyApiRefT* pLobby, HLBApiRefT* pBuddies, TickerApiRefT* pTicker) {
    if (!pLobby || !pBuddies || !pTicker) return nullptr;
    void* memory = PellMemAlloc(sizeof(LobbyGlueRefT));
    if (!memory) return nullptr;
    auto* glue = new (memory) LobbyGlueRefT;
    glue->pLobby = pLobby;
    glue->pBuddies = pBuddies;
    glue->pTicker = pTicker;
    glue->iUserCallback = LobbyApiSetCallback(pLobby, LOBBYAPI_KIND_USER, OnUser, glue);
    return glue;
}

extern "C" void LobbyGlueDestroy(LobbyGlueRefT* pGlue) {
    if (!pGlue) return;
    // Registration gives a positive id or a negative error, so only a positive one is withdrawn.
    // This comes before the free because the lobby holds the glue as callback context.
    if (pGlue->iUserCallback > 0) LobbyApiClearCallback(pGlue->pLobby, pGlue->iUserCallback);
    pGlue->~LobbyGlueRefT();
    PellMemFree(pGlue);
}

extern "C" void LobbyGlueSetLocalization(LobbyGlueRefT* pGlue, LobbyGlueLocalizeT* pLocalize) {
    if (pGlue) pGlue->pLocalize = pLocalize;
}

extern "C" int32_t LobbyGlueSetBuddyTickerScore(HLBApiRefT*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return LOBBYGLUE_ERR_UNSUPPORTED;
}

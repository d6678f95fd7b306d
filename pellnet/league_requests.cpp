// The request slots of the league families; see league_requests.h.
#include "pellnet/league_requests.h"

#include <cstdio>

#include "pellnet/tagfield.h"
#include "pellnet/wire_values.h"

namespace pellnet {
namespace {

// Runs at most one lobby request per slot and keeps the text of its last good reply. Send passes
// the slot's address as callback context, and OnReply goes from there through pOwner to the
// family's status map and invoker. Init must therefore run first, and the object must not move or
// go away while a request is pending.
void OnReply(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    auto* slot = static_cast<LeagueSlot*>(context);
    LeagueRequests* owner = slot->pOwner;
    // Freed before the completion runs, so the completion may call Send on this same slot.
    slot->iRequest = 0;
    if (reply->iCode == 0) {
        // Only a successful reply replaces the text; after a failed refresh the getters still read
        // the old one.
        slot->Reply.Clear();
        for (int32_t i = 0; i < reply->iSize; ++i) slot->Reply.Push(reply->pData[i]);
        slot->Reply.Push('\0');
    }
    // Taken out before the call, so clearing it cannot wipe a completion that a nested Send has
    // just stored.
    LeagueCompletionT completion = slot->pCompletion;
    slot->pCompletion = nullptr;
    const int32_t status = reply->iCode == 0 ? 0 : owner->pMap(reply->iCode);
    if (completion != nullptr) owner->pInvoke(completion, owner->pHandle, status, slot->pUserData);
}

}  // namespace

void LeagueRequests::Init(LobbyApiRefT* lobby, void* handle, LeagueStatusMapT* map, LeagueInvokeT* invoke) {
    pLobby = lobby;
    pHandle = handle;
    pMap = map;
    pInvoke = invoke;
    for (LeagueSlot& slot : aSlots) slot.pOwner = this;
}

void LeagueRequests::CancelAll() {
    for (LeagueSlot& slot : aSlots) {
        if (slot.iRequest != 0) LobbyApiCancelCB(pLobby, slot.iRequest);
        slot.iRequest = 0;
        slot.pCompletion = nullptr;
    }
}

void LeagueRequests::CancelUser(void* user) {
    for (LeagueSlot& slot : aSlots) {
        // An idle slot keeps the user data of its last request, so the pending id is checked as
        // well.
        if (slot.iRequest == 0 || slot.pUserData != user) continue;
        LobbyApiCancelCB(pLobby, slot.iRequest);
        slot.iRequest = 0;
        slot.pCompletion = nullptr;
    }
}

int32_t LeagueRequests::Send(int32_t index, uint32_t command, const char* text, LeagueCompletionT completion,
                             void* user, int32_t busy, int32_t send) {
    LeagueSlot& slot = aSlots[index];
    if (slot.iRequest != 0) return busy;
    slot.pCompletion = completion;
    slot.pUserData = user;
    const int32_t id = LobbyApiRequestCB(pLobby, command, text, &OnReply, &slot);
    if (id <= 0) {
        slot.pCompletion = nullptr;
        return send;
    }
    slot.iRequest = id;
    return 0;
}

const char* LeagueRequests::Text(int32_t index) const {
    const PodVec<char>& reply = aSlots[index].Reply;
    return reply.Size() > 0 ? &reply[0] : "";
}

int32_t ItemNumber(const char* text, const char* prefix, int32_t index, const char* key, int32_t fallback) {
    char name[64];
    // Prefix "S", index 2 and key "NAME" make "S2.NAME".
    snprintf(name, sizeof name, "%s%d.%s", prefix, index, key);
    return pellnet::ReadWireValue(TagFieldFind(text, name), fallback);
}

void ItemString(const char* text, const char* prefix, int32_t index, const char* key, char* out, int32_t size) {
    char name[64];
    snprintf(name, sizeof name, "%s%d.%s", prefix, index, key);
    TagFieldGetString(TagFieldFind(text, name), out, size, "");
}

}  // namespace pellnet

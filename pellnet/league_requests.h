/*
 * What the two league families share (internal to pellnet): a handle keeps
 * one slot per kind of request, each with its pending request, its caller's
 * completion and the text of its last successful reply. A reply reaches the
 * completion from a later lobby update, never inside the request call; the
 * family maps the lobby's result code to its own status first.
 */
#ifndef PELLNET_LEAGUE_REQUESTS_H
#define PELLNET_LEAGUE_REQUESTS_H

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "pellnet/podvec.h"

namespace pellnet {

// A family's completion, kept type-erased; the family's invoker casts it
// back to its own type and calls it with (handle, status, user data).
typedef void (*LeagueCompletionT)();
typedef void LeagueInvokeT(LeagueCompletionT pCompletion, void* pHandle, int32_t iStatus, void* pUserData);
// The family's status for a lobby result code (never 0 for a non-zero code).
typedef int32_t LeagueStatusMapT(int32_t iCode);

struct LeagueSlot {
    struct LeagueRequests* pOwner = nullptr;
    int32_t iRequest = 0;  // the pending request's id, 0 none
    LeagueCompletionT pCompletion = nullptr;
    void* pUserData = nullptr;
    PodVec<char> Reply;  // terminated text of the last successful reply, empty before
};

struct LeagueRequests {
    static constexpr int32_t kMaxSlots = 12;
    LobbyApiRefT* pLobby = nullptr;
    void* pHandle = nullptr;  // what the completions receive
    LeagueStatusMapT* pMap = nullptr;
    LeagueInvokeT* pInvoke = nullptr;
    LeagueSlot aSlots[kMaxSlots];

    void Init(LobbyApiRefT* lobby, void* handle, LeagueStatusMapT* map, LeagueInvokeT* invoke);
    // Forgets every pending request; their completions are never called.
    void CancelAll();
    // Forgets the pending requests started with this user data.
    void CancelUser(void* user);
    // 0 when sent; a negative status of the family otherwise (busy when the
    // slot still waits, send when the lobby refused the request).
    int32_t Send(int32_t slot, uint32_t command, const char* text, LeagueCompletionT completion, void* user,
                 int32_t busy, int32_t send);
    // The last reply of the slot; "" before one arrived.
    const char* Text(int32_t slot) const;
};

// The n-th field of a keyed list ("<prefix><n>.<key>"), as a number or text.
int32_t ItemNumber(const char* text, const char* prefix, int32_t index, const char* key, int32_t fallback = 0);
void ItemString(const char* text, const char* prefix, int32_t index, const char* key, char* out, int32_t size);

}  // namespace pellnet

#endif

/*
 * What the lobby login and the game manager use of the lobby handle: they
 * send through its connection and id space and get their replies through a
 * thunk. Internal to pellnet.
 */
#ifndef PELLNET_LOBBYAPI_INTERNAL_H
#define PELLNET_LOBBYAPI_INTERNAL_H

#include <cstdint>

#include "pellnet/lobbyapi.h"

namespace pellnet {

using AnyFunction = void (*)();
// Delivers one reply: pFunction and pContext are what the request was given,
// pOwner the family's handle.
using ReplyThunk = void (*)(LobbyApiRefT* pLobby, const LobbyMsgT* pMsg, AnyFunction pFunction, void* pOwner,
                            void* pContext);

int32_t LobbySend(LobbyApiRefT* pLobby, uint32_t uCommand, const char* pParams, ReplyThunk pThunk,
                  AnyFunction pFunction, void* pOwner, void* pContext);
// Forgets every pending request of one owner (a family handle going away).
void LobbyCancelOwner(LobbyApiRefT* pLobby, void* pOwner);
int32_t LobbyOwnerPending(const LobbyApiRefT* pLobby, const void* pOwner);
bool LobbyOpenLink(LobbyApiRefT* pLobby, const char* pHost, uint16_t uPort);
// Closes the link as a lost one; the requests in flight fail at the next
// update.
void LobbyCloseLink(LobbyApiRefT* pLobby);
bool LobbyLinkOpen(const LobbyApiRefT* pLobby);
// Whether the link opened since the last LobbyOpenLink, closed since or not.
bool LobbyLinkReached(const LobbyApiRefT* pLobby);
const char* LobbyCreateParams(const LobbyApiRefT* pLobby);
void LobbySetConfig(LobbyApiRefT* pLobby, const char* pText);
// The login has completed: the reply text becomes the 'pers' info and the
// local user's record.
void LobbySetLoggedIn(LobbyApiRefT* pLobby, const char* pText);
// The 'room' status record of the handle's room tracker (pellnet/roomapi.cpp).
int32_t LobbyRoomStatus(LobbyApiRefT* pLobby, void* pBuffer, int32_t iBufSize);
void LobbyDebug(LobbyApiRefT* pLobby, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));

}  // namespace pellnet

#endif

/*
 * The lobby's rooms on the server: categories, rooms with their members and
 * the sessions that follow the room list. One member of LobbyServer::Impl;
 * server thread only. Room passwords live in memory only and are never sent
 * back to a client.
 */
#ifndef PELLNET_SERVER_ROOMS_SERVICE_H
#define PELLNET_SERVER_ROOMS_SERVICE_H

#include <cstdint>
#include <string>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct RoomCategory {
    std::string name, prefix, desc;
    std::string res[4];
};

struct Room {
    int32_t ident = 0;
    int32_t category = 0;
    uint32_t flags = 0;
    int32_t capacity = 0;
    std::string name;  // the full name: prefix, '.', the name
    std::string display, host, desc, password;
    int32_t hostUser = 0;  // the host's account (user id), which the password does not stop; 0 none
    uint32_t hostAddress = 0;  // where the host made it (network order): its place is charged to both
    std::vector<int32_t> criteria;  // flags, reserved, count, values
    bool permanent = false;         // made by the operator; stays when empty
    std::vector<uint64_t> members;  // session ids
};

struct RoomsState {
    bool control = false;  // the operator's 'radm' is served
    std::vector<RoomCategory> categories;
    std::vector<Room> rooms;
    std::vector<uint64_t> subscribers;  // sessions that said 'sele' ROOMS=1
    int32_t nextIdent = 1;
    bool seeded = false;
};

// Answers true for the room commands ('rcat', 'rcre', 'move', 'radm') and the
// lobby's user commands ('onln', 'uatr'); sees
// 'sele' ROOMS=1 (a subscription) but leaves its answer to the lobby.
bool ServeRooms(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Answer* answer);
// The room the session is in, null when none.
Room* RoomOfSession(RoomsState& state, uint64_t session);
// The session leaves its room and the room list.
void CloseRooms(LobbyServer::Impl& impl, Session& s);

}  // namespace pelld

#endif

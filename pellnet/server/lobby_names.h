/*
 * The one rule by which pelld tells two names apart: personas, game, room
 * and guest names and the statistics books' view names compare as the
 * lobby's client compares them (LobbyNameCmp: ASCII letters without case),
 * so "Bob" and "BOB" are one player wherever a request names him. Every
 * look-up and every table keyed by such a name goes through these; account
 * names are another thing (the account store's, exact). Pure; any thread.
 */
#ifndef PELLNET_SERVER_LOBBY_NAMES_H
#define PELLNET_SERVER_LOBBY_NAMES_H

#include <map>
#include <set>
#include <string>

#include "pellnet/lobbyapi.h"

namespace pelld {

inline bool SameLobbyName(const char* a, const char* b) { return LobbyNameCmp(a, b) == 0; }
inline bool SameLobbyName(const std::string& a, const std::string& b) { return SameLobbyName(a.c_str(), b.c_str()); }
inline bool SameLobbyName(const std::string& a, const char* b) { return SameLobbyName(a.c_str(), b); }

// Names in the lobby's order, for the tables keyed by them.
struct LobbyNameLess {
    bool operator()(const std::string& a, const std::string& b) const { return LobbyNameCmp(a.c_str(), b.c_str()) < 0; }
};

template <typename Value>
using ByLobbyName = std::map<std::string, Value, LobbyNameLess>;
using LobbyNameSet = std::set<std::string, LobbyNameLess>;

}  // namespace pelld

#endif

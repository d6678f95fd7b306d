/*
 * The users' settings on the server ('sget', 'sset'): one tag-field text per
 * account, kept in memory. One member of LobbyServer::Impl; server thread
 * only.
 */
#ifndef PELLNET_SERVER_SETTINGS_SERVICE_H
#define PELLNET_SERVER_SETTINGS_SERVICE_H

#include <cstdint>
#include <map>
#include <string>

#include "pellnet/server/lobby_server.h"

namespace pelld {

struct Session;
struct Answer;

struct SettingsState {
    std::map<std::string, std::string> texts;  // account -> its settings text
};

// Answers true for 'sget' and 'sset'.
bool ServeSettings(LobbyServer::Impl& impl, Session& s, uint32_t command, const char* body, Answer* answer);

}  // namespace pelld

#endif

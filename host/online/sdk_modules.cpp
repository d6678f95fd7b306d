/*
 * Runs the install functions of the SDK's modules in one fixed sequence, from login to the news
 * collections, and then gives the framework the host's persistent lobby link. It keeps no state,
 * reports no failure and has no counterpart here that undoes it.
 */
#include "host/online/sdk_modules.h"

#include "host/online/persistent_lobby_link.h"

#include "quib/content/news/news_file_collection_concrete.h"
#include "quib/content/resource/resource_manager_concrete.h"
#include "quib/content/ticker/ticker.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_session_install.h"
#include "quib/game/setup/game_setup.h"
#include "quib/lobby/games/chat_links.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_install.h"
#include "quib/login/login_install.h"
#include "quib/productupdate/product_update_manager.h"
#include "quib/ranking/stats_manager.h"
#include "quib/social/messenger.h"
#include "quib/users/users_install.h"

namespace Voro {

void InstallSdkModules() {
  Quib::InstallLoginModules();
  Quib::InstallUserModules();
  Quib::InstallSocialModules();
  Quib::InstallProductUpdateModule();
  Quib::InstallLobbyModules();
  Quib::InstallLobbyGames();
  Quib::InstallChatStreamLinks();
  Quib::InstallGameSessionModules();
  Quib::InstallGameSetupModules();
  Quib::InstallPeerConnectionModules();
  Quib::InstallTickerModules();
  Quib::InstallStatsManager();
  Quib::InstallResourceManager();
  Quib::InstallNewsFileCollections();
  // The link can be set before any lobby exists: it is a static object that looks the lobby up on
  // each request.
  SetPersistentLobbyLink(GetSdkPersistentLobbyLink());
}

}  // namespace Voro

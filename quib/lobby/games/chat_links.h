// Installs the chat streams' links to the lobby's room chat, to the game
// sessions' joins and to the game setup's chat sends.
#pragma once

namespace Quib {

void InstallChatStreamLinks();

}  // namespace Quib

// Installs the chat streams' links to the lobby's room chat and to the
// game sessions' joins. The game setup installs its own chat sends.
#pragma once

namespace Quib {

void InstallChatStreamLinks();

}  // namespace Quib

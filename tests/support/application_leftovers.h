// Test helper for programs that start the application: its start-up installs
// the SDK's module factories and links process-wide, and they outlive
// App::Destroy (they point at code and static objects, so the product never
// needs them gone); its renderer fills the immediate mode's compiled states,
// which the shell's shutdown releases. A case that started the application
// forgets all of it when it ends, so the next case in the program starts from
// a process that never ran the application.
#pragma once

#include "engine/graphics/immediate_mode.h"
#include "host/framework/quib_access.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/game/session/game_links.h"
#include "quib/lobby/lobby_persistent.h"
#include "quib/social/chat_stream_links.h"
#include "quib/social/social_links.h"
#include "quibinterface/common/binding_settings.h"

namespace zqtest {

inline void ForgetApplicationLeftovers() {
    qv::graphics::ImmediateMode::Release();
    Quib::ClearGroupModuleFactories();
    Quib::SetNewsFileCollectionFactory(nullptr);
    Quib::SetGameLobbyLink(nullptr);
    Quib::SetRematchStrategyFactory(nullptr);
    Quib::SetCurrentGameSessionQuery(nullptr);
    Quib::SetInviteSessionSink(nullptr);
    Quib::SetChatStreamLinks(Quib::ChatStreamLinks{});
    Voro::SetPersistentLobbyLink(nullptr);
    BindingSettings::SetUseHashForGameSession(false);
    BindingSettings::SetUseRebroadcaster(false);
}

}  // namespace zqtest

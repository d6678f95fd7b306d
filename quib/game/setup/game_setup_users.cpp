// The role objects of the game setup's users.
#include "quib/game/setup/game_setup_users.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/game/setup/game_setup.h"

namespace Quib {

namespace {

GameSession* CurrentSession() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr ? manager->GetCurrentGameSession() : nullptr;
}

// The module, reported when it is gone.
GameSetupConcrete* Setup() {
    GameSetupConcrete* setup = GetGameSetupConcrete();
    QUIB_CHECK_AS(setup != NULL, "pGameSetup != NULL", "Game setup is not available.");
    return setup;
}

}  // namespace

GameUser* GameSetupUserConcrete::GetGameUser() {
    QUIB_CHECK_AS(m_pGameUser != NULL, "m_pGameUser !=NULL", "Invalid Game User");
    return m_pGameUser;
}

int32_t GameSetupUserConcrete::GetRTPState() {
    if (m_pGameUser == nullptr) return 0;
    Dictionary* parameters = m_pGameUser->GetPlayerParameters();
    return parameters != nullptr ? parameters->GetInteger("O_RTP", 0) : 0;
}

int32_t GameSetupUserConcrete::GetPresence() {
    if (!QUIB_CHECK_AS(m_pGameUser != NULL, "m_pGameUser !=NULL", "Invalid Game User")) return 0;
    Dictionary* parameters = m_pGameUser->GetPlayerParameters();
    return parameters != nullptr ? parameters->GetInteger("O_PRESENCE", 0) : 0;
}

bool GameSetupUserConcrete::IsHost() {
    GameSession* session = CurrentSession();
    if (m_pGameUser == nullptr || session == nullptr) return false;
    return Facade::IsSameUser(session->GetHostName(), m_pGameUser->GetName());
}

GameSetupUser* GameSetupHostUserConcrete::GetGameSetupUser() {
    GameSession* session = CurrentSession();
    GameUser* host = session != nullptr ? session->GetHostUser() : nullptr;
    Facade* facade = Facade::GetInstance();
    GameSetupConcrete* setup = GetGameSetupConcrete();
    MemoryStrategy* memory = setup != nullptr ? Base::GetMemoryStrategy(setup) : nullptr;
    if (facade == nullptr || memory == nullptr) return nullptr;
    return AutoRelease(new (__FILE__, __LINE__, 0, memory) GameSetupUserConcrete(host));
}

bool GameSetupHostUserConcrete::CanStartGame() {
    GameSetupConcrete* setup = Setup();
    return setup != nullptr && setup->CanStartGame();
}

Operation* GameSetupHostUserConcrete::StartGame(GameSessionStartCallback* callback) {
    GameSetupConcrete* setup = Setup();
    return setup != nullptr ? setup->StartGame(callback) : nullptr;
}

Operation* GameSetupHostUserConcrete::KickPeer(GameSetupUser* user, GameUserKickCallback* callback) {
    GameSetupConcrete* setup = Setup();
    return setup != nullptr ? setup->KickPeer(user, callback) : nullptr;
}

Operation* GameSetupHostUserConcrete::UpdateGameParameters(Dictionary* parameters, GameSessionUpdateCallback* callback) {
    GameSetupConcrete* setup = Setup();
    return setup != nullptr ? setup->UpdateGameParameters(parameters, callback) : nullptr;
}

GameSetupLocalUserConcrete::GameSetupLocalUserConcrete(MemoryStrategy* memory) {
    m_pSetupUser = AutoRelease(new (__FILE__, __LINE__, 0, memory) GameSetupUserConcrete(nullptr));
}

GameSetupUser* GameSetupLocalUserConcrete::GetGameSetupUser() {
    GameSession* session = CurrentSession();
    if (session == nullptr || m_pSetupUser == nullptr) return nullptr;
    m_pSetupUser->SetGameUser(session->GetLocalUser());
    return m_pSetupUser;
}

Dictionary* GameSetupLocalUserConcrete::GetCachedParameters() {
    if (m_pCachedParameters == nullptr) {
        GameSetupUser* user = GetGameSetupUser();
        GameUser* gameUser = user != nullptr ? user->GetGameUser() : nullptr;
        if (gameUser != nullptr) m_pCachedParameters = gameUser->GetPlayerParameters();
    }
    return m_pCachedParameters;
}

Operation* GameSetupLocalUserConcrete::LeaveGame(GameSessionLeaveCallback* callback) {
    GameSetupConcrete* setup = Setup();
    return setup != nullptr ? setup->LeaveGame(callback) : nullptr;
}

Operation* GameSetupLocalUserConcrete::SendChatMessage(const char* text, GameSetupChatCallback* callback, bool flag) {
    GameSetupConcrete* setup = Setup();
    return setup != nullptr ? setup->SendChatMessage(text, callback, flag) : nullptr;
}

void GameSetupLocalUserConcrete::SendChatMessageEx(const char* text, GameSetupChatCallback* callback, bool flag) {
    if (GameSetupConcrete* setup = Setup()) setup->SendChatMessageEx(text, callback, flag);
}

void GameSetupLocalUserConcrete::SendMessage(int32_t type, const void* data, uint32_t size) {
    if (GameSetupConcrete* setup = Setup()) setup->SendMessage(type, data, size);
}

void GameSetupLocalUserConcrete::SendMessageToPeer(const char* name, int32_t type, const void* data, uint32_t size) {
    if (GameSetupConcrete* setup = Setup()) setup->SendMessageToPeer(name, type, data, size);
}

}  // namespace Quib

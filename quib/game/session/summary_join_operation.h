// The join of a game (or of one guest into it): the game manager's join
// request, then waiting until the lobby confirms the local user in the game
// and the game is current, and the peer links are settled.
#pragma once

#include <cstdint>

#include "quib/core/operation/operation_target.h"
#include "quib/game/operation/game_manager_operation.h"
#include "quib/game/session/game_links.h"
#include "quib/game/session/game_session_summary.h"

namespace Quib {

class Dictionary;

class SummaryJoinOperation : public GameManagerOperation, public GameLobbyMessageObserver {
  public:
    static constexpr uint32_t JOIN_TIMEOUT_MS = 20000;

    // Sends the join (request is its tag-field text).
    SummaryJoinOperation(const char* request, GameSessionJoinCallback* callback, bool guestMode);
    // Sends nothing and fails with `code` on the first frame.
    SummaryJoinOperation(GameSessionJoinCallback* callback, int32_t code);
    ~SummaryJoinOperation() override;

    bool OperationProcess(Operation* operation) override;
    void OnSendFailed() override;
    bool OnReply(const LobbyMsgT* message) override;
    void OnCancel() override;
    void OnTimeout() override;
    void LobbyMessageReceived(uint32_t type, const char* text) override;

    // Runs a new join under the operation manager; its operation, or null.
    static Operation* Run(SummaryJoinOperation* join);

  private:
    void Register(uint32_t type, bool* registered);
    void Unregister();
    void Finish();

    OperationTargetLink<GameSessionJoinCallback> m_pCallback{this, nullptr};
    uint32_t m_uRefusals = 0;  // the session manager's refused records when the join began
    int32_t m_iJoinedGame = -1;
    bool m_bNoPermission = false;
    bool m_bUserRegistered = false;
    bool m_bGameRegistered = false;
    bool m_bFailNow = false;
    int32_t m_iFailCode = 0;
    bool m_bUserConfirmed = false;
    bool m_bGameConfirmed = false;
    bool m_bGuestMode = false;
};

}  // namespace Quib

// The gamecast's lobby requests: a search ('gcse', whose answer announces
// how many '+gam' messages follow), a subscription ('gcsu') and its end
// ('gcun'). Each reports to its callback once: success, or a failure code.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/operation/tolmo_operation.h"
#include "quib/extensions/gamecast/gamecast_manager.h"
#include "quib/lobby/lobby_message_observer.h"

namespace Quib {

class GamecastSearchOperation final : public TolmoOperationAbstract, public LobbyMessageObserver {
  public:
    enum Kind : int32_t { kRankingList = 0, kUserRecord = 1, kRecentOpponents = 2 };

    GamecastSearchOperation(const char* parameters, int32_t kind, GamecastSearchCallback* callback);
    ~GamecastSearchOperation() override;

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override;
    void LobbyMessageReceived(uint32_t type, int32_t status, const char* text) override;
    // The games the answer promised come within the request time-out, or
    // the search succeeds with those that came.
    bool OperationProcess(Operation* operation) override;

  private:
    void StopListening();
    void Succeed();

    OperationTargetLink<GamecastSearchCallback> m_pCallback{this, nullptr};
    uint32_t m_uNumGamesFound = 0;
    RefPtr<List<GamecastGame>> m_pResults;
    int32_t m_iKind;
    bool m_bListening = false;
};

class GamecastSubscribeOperation final : public TolmoOperationAbstract {
  public:
    GamecastSubscribeOperation(int32_t ident, GamecastSubscribeCallback* callback);

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override;

  private:
    OperationTargetLink<GamecastSubscribeCallback> m_pCallback{this, nullptr};
    int32_t m_iIdent;
};

class GamecastUnsubscribeOperation final : public TolmoOperationAbstract {
  public:
    GamecastUnsubscribeOperation(int32_t ident, GamecastUnsubscribeCallback* callback);

    void OnError(int32_t errorCode) override;
    bool OnReply(const LobbyMsgT* reply) override;
    void OnCancel() override;

  private:
    OperationTargetLink<GamecastUnsubscribeCallback> m_pCallback{this, nullptr};
    int32_t m_iIdent;
};

}  // namespace Quib

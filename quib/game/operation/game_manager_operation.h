// GameManagerOperation: the strategy behind every request to the network
// library's game manager. The subclass sends its request in its constructor
// and hands the returned id to SetCallbackId; the game manager's reply is
// copied in (record and text) by OnGameManagerMessage, and the next frame
// hands it to the subclass's OnReply, which may ask to keep waiting for a
// condition of its own (it then ends with MarkDone).
#pragma once

#include <cstddef>
#include <cstdint>

#include "pellnet/gamemanager.h"
#include "quib/core/operation/operation.h"

namespace Quib {

// Leaves the game the game manager is in, forced, answering nothing: after
// a match, or after a join the client gave up on though the server may have
// let the player in. False when the manager knows of no game.
bool LeaveTheGameManagersGame(GameManagerRefT* manager);

class GameManagerOperation : public NetworkOperationStrategy {
  public:
    enum State : int32_t {
        STATE_IDLE = 0,
        STATE_SENT = 1,
        STATE_SEND_FAILED = 2,
        STATE_REPLY_RECEIVED = 3,
        STATE_WAITING = 4,
        STATE_DONE = 5,
    };
    static constexpr size_t MESSAGE_DATA_SIZE = 8704;

    GameManagerOperation();
    // A request still awaiting its reply is forgotten, so the game manager
    // never calls back into a deleted strategy.
    ~GameManagerOperation() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    virtual void OnSendFailed() = 0;
    // True to keep waiting (the subclass later calls MarkDone).
    virtual bool OnReply(const LobbyMsgT* message) = 0;
    virtual void OnCancel() = 0;
    virtual void OnTimeout() { OnCancel(); }

    // A negative id means nothing was sent.
    void SetCallbackId(int32_t callbackId);
    void MarkDone();
    // The callback handed to the game manager's requests, with the operation
    // as its context.
    static void OnGameManagerMessage(GameManagerRefT* gameManager, const LobbyMsgT* message, void* operation);

    State GetState() const { return m_eState; }
    int32_t GetCallbackId() const { return m_iCallbackId; }
    const LobbyMsgT& GetMessage() const { return m_Message; }

  private:
    void CancelGameManagerCallback();

    State m_eState = STATE_IDLE;
    LobbyMsgT m_Message{};  // its pData points into m_MsgData once a reply came
    int32_t m_iCallbackId = -1;
    char m_MsgData[MESSAGE_DATA_SIZE] = {};
};

}  // namespace Quib

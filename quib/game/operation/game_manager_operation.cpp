// Game manager requests as operations: the reply is taken in the network
// library's callback and handled on the next frame.
#include "quib/game/operation/game_manager_operation.h"

#include <cstring>

#include "pellnet/playrecord.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"

namespace Quib {

// Carries one request from sending to its end through a single state value. SetCallbackId marks it
// sent or failed, OnGameManagerMessage stores the reply or the failure, and OperationProcess acts
// on that later, so the subclass's reply handling does not run inside the library's callback. A
// subclass that returns true from OnReply stays waiting until MarkDone, a cancel, a timeout or the
// loss of the lobby ends it.
GameManagerOperation::GameManagerOperation() = default;

GameManagerOperation::~GameManagerOperation() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    // Only in the sent state does the library still hold this object as a callback context.
    if (m_eState == STATE_SENT && m_iCallbackId > 0 && lobby != nullptr) LobbyApiCancelCB(lobby, m_iCallbackId);
}

void GameManagerOperation::SetCallbackId(int32_t callbackId) {
    QUIB_CHECK(m_eState == STATE_IDLE, "Trying to set the callback id when we have already sent an operation.");
    if (callbackId < 0) {
        m_eState = STATE_SEND_FAILED;
        return;
    }
    m_iCallbackId = callbackId;
    m_eState = STATE_SENT;
}

void GameManagerOperation::MarkDone() {
    // Idle is accepted as well, so an operation that sent nothing can be ended too.
    QUIB_CHECK(m_eState == STATE_WAITING || m_eState == STATE_IDLE,
               "Trying to mark an operation as done when it isn't waiting for additional information?");
    m_eState = STATE_DONE;
}

void GameManagerOperation::OnGameManagerMessage(GameManagerRefT*, const LobbyMsgT* message, void* context) {
    auto* pOperation = static_cast<GameManagerOperation*>(context);
    if (!QUIB_CHECK(pOperation != NULL, "Got a callback for an operation that doesn't exist?")) return;
    if (message == nullptr) return;
    const char* pData = message->pData != nullptr ? message->pData : "";
    // The search stops at the buffer's size, so a longer text yields exactly 8704 and is caught by
    // the check below.
    const size_t length = strnlen(pData, sizeof(pOperation->m_MsgData));
    QUIB_CHECK_AS(length < sizeof(pOperation->m_MsgData),
                  "QUIB::StringLength(pMsg->pData) < sizeof(pOperation->m_MsgData)", "Message data too large");
    // A reply for an operation that no longer waits for one changes nothing.
    if (!QUIB_CHECK(pOperation->m_eState == STATE_SENT, "Got a callback for an operation that isn't awaiting one?"))
        return;
    // The library's answer for a lost connection is no reply of the server:
    // the request failed.
    if (message->iCode == LOBBYAPI_CODE_DISCONNECT) {
        pOperation->m_iCallbackId = -1;
        // A connection lost after sending takes the same way as a failed send: the next process
        // call runs OnSendFailed.
        pOperation->m_eState = STATE_SEND_FAILED;
        return;
    }
    // A length of 8704 is cut to 8703, which leaves the last byte for the terminator.
    const size_t copied = length < sizeof(pOperation->m_MsgData) ? length : sizeof(pOperation->m_MsgData) - 1;
    memcpy(pOperation->m_MsgData, pData, copied);
    pOperation->m_MsgData[copied] = '\0';
    // The copy brings the library's own pData along, so the pointer and size are then set to the
    // member buffer, which lasts beyond this callback.
    pOperation->m_Message = *message;
    pOperation->m_Message.iSize = int32_t(copied);
    pOperation->m_Message.pData = pOperation->m_MsgData;
    pOperation->m_eState = STATE_REPLY_RECEIVED;
}

bool GameManagerOperation::OperationProcess(Operation*) {
    QUIB_CHECK(m_eState != STATE_IDLE,
               "Got to proces before we sent the operation.  Please call SetCallbackId in your constructor.");
    // Nothing answers an operation that waits for lobby messages once the
    // lobby is gone: it failed.
    if (m_eState == STATE_WAITING) {
        LobbyApiRefT* lobby = GetLobbyHandle();
        if (lobby == nullptr || LobbyApiStatus(lobby, PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) == 0)
            m_eState = STATE_SEND_FAILED;
    }
    // A waiting operation that has just lost its lobby is handled here in the same call.
    if (m_eState == STATE_SEND_FAILED) {
        OnSendFailed();
        m_eState = STATE_DONE;
    } else if (m_eState == STATE_REPLY_RECEIVED) {
        // The state is overwritten after OnReply returns, so the return value decides what
        // follows; a MarkDone from inside OnReply would not last.
        if (OnReply(&m_Message)) {
            m_eState = STATE_WAITING;
            m_iCallbackId = -1;  // the game manager's request is over
        } else {
            m_eState = STATE_DONE;
        }
    }
    return m_eState != STATE_DONE;
}

void GameManagerOperation::CancelGameManagerCallback() {
    // A waiting operation has had its reply and its id is -1, so there is nothing to take back and
    // the check below must not report it.
    if (m_eState == STATE_WAITING) return;
    if (!QUIB_CHECK(m_iCallbackId > 0,
                    "Trying to cancel an operation that is either already cancelled or never ran properly."))
        return;
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iCallbackId);
    m_iCallbackId = -1;
}

void GameManagerOperation::OperationCancel(Operation*) {
    QUIB_CHECK(m_eState != STATE_DONE, "Trying to cancel an operation that is already done?");
    // The callback is withdrawn before the subclass is told, so no reply can follow its OnCancel.
    CancelGameManagerCallback();
    OnCancel();
    m_eState = STATE_DONE;
}

void GameManagerOperation::OperationTimeout(Operation*) {
    QUIB_CHECK(m_eState != STATE_DONE, "Trying to timeout an operation that is already done?");
    CancelGameManagerCallback();
    OnTimeout();
    m_eState = STATE_DONE;
}

bool LeaveTheGameManagersGame(GameManagerRefT* manager) {
    if (manager == nullptr) return false;
    LobbyApiPlayT record = {};
    // The record supplies the game's name for the request; a negative status means there is no
    // game to leave.
    if (GameManagerStatus(manager, PELL_FOURCC('g', 'n', 'f', 'o'), &record, int32_t(sizeof record)) < 0) return false;
    char request[128] = {};
    TagFieldSetString(request, int32_t(sizeof request), "NAME", record.strName);
    TagFieldSetNumber(request, int32_t(sizeof request), "FORCE", 1);
    // No callback is given, so true means that the request was issued, not that the server has
    // carried it out.
    return GameManagerLeaveCb(manager, request, nullptr, nullptr) > 0;
}

}  // namespace Quib

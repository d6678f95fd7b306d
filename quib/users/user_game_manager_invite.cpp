// Game-manager invitations and their answers as operations.
#include "quib/users/user_game_manager_invite.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Sends game-manager invitations and the answers to them, each as an operation that reports one
// result to its callback. The request goes out in the constructor, and its outcome is kept as a
// state. The reply, when it comes, sets that state and clears the running flag. The next process
// pass then calls the callback and ends the operation. Cancelling or deleting the operation
// withdraws a request still out, since the reply is handed a raw pointer to it.
GameManagerRefT* InviteGameManager() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetGameManagerApi() : nullptr;
}

}  // namespace

GameManagerInviteOperation::GameManagerInviteOperation(User* user, const char* text, UserInviteCallback* callback)
    : m_pCallback(this, callback), m_pUser(user) {
    StringnCopyTerminated(m_strText, text != nullptr ? text : "", sizeof m_strText);
    GameManagerRefT* manager = InviteGameManager();
    // A missing manager or user counts as -1, the same as a refused request, so the failure still
    // reaches the callback through the process pass and not from inside the constructor.
    Sent(manager != nullptr && user != nullptr
             ? GameManagerInviteCb(manager, user->GetName(), m_strText, &Reply, this)
             : -1);
}

GameManagerInviteOperation::GameManagerInviteOperation(User* user, int32_t gameId, bool accept,
                                                       UserInviteCallback* callback)
    : m_pCallback(this, callback), m_pUser(user) {
    GameManagerRefT* manager = InviteGameManager();
    Sent(manager != nullptr && user != nullptr
             ? GameManagerInviteAnswerCb(manager, user->GetName(), gameId, accept ? 1 : 0, &Reply, this)
             : -1);
}

GameManagerInviteOperation::~GameManagerInviteOperation() { Forget(); }

// Request identifier 0 is valid here, which is why the idle value is -1. A result of 0 is stored
// and awaited, while -1 sets the failed state and stops the operation on its first pass.
void GameManagerInviteOperation::Sent(int32_t request) {
    if (WasSent(request)) {
        m_iRequest = request;
        return;
    }
    m_bRunning = false;
    m_iState = kFailed;
}

void GameManagerInviteOperation::Forget() {
    // The identifier is dropped even when the lobby handle is gone, so a second call does nothing.
    if (m_iRequest != kNoRequest)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
    m_iRequest = kNoRequest;
}

void GameManagerInviteOperation::Reply(GameManagerRefT* manager, const LobbyMsgT* message, void* context) {
    auto* operation = static_cast<GameManagerInviteOperation*>(context);
    // Cleared first because the request is finished; the destructor must not cancel an identifier
    // that is no longer out.
    operation->m_iRequest = kNoRequest;
    operation->m_iState = GameManagerInviteProcessCallback(manager, message, operation) == -1 ? kFailed : kSent;
    operation->m_bRunning = false;
}

bool GameManagerInviteOperation::OperationProcess(Operation*) {
    // While the state is pending no callback is fetched, so nothing is reported before a result
    // exists.
    UserInviteCallback* callback = m_iState != kPending ? m_pCallback.Get() : nullptr;
    if (callback != nullptr) {
        // The link is emptied before the call, so the result is delivered once even if the
        // callback leads back here.
        m_pCallback = nullptr;
        if (m_iState == kFailed)
            callback->UserInviteFailed(m_pUser);
        else
            callback->UserInviteSucceeded(m_pUser);
    }
    return m_bRunning;
}

void GameManagerInviteOperation::OperationCancel(Operation*) {
    m_pCallback = nullptr;
    Forget();
    m_bRunning = false;
    // Back to pending, so a later pass finds nothing to report and returns false.
    m_iState = kPending;
}

namespace {

Operation* StartInviteOperation(GameManagerInviteOperation* invite) {
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(invite != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    // Gives up the creation reference, so the caller has nothing to release.
    AutoRelease(invite);
    return manager->CreateOperation(0, invite, GetDefaultMemoryStrategy());
}

}  // namespace

Operation* StartGameManagerInvite(User* user, const char* text, UserInviteCallback* callback) {
    return StartInviteOperation(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                    GameManagerInviteOperation(user, text, callback));
}

Operation* StartGameManagerInviteAnswer(User* user, int32_t gameId, bool accept, UserInviteCallback* callback) {
    return StartInviteOperation(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
                                    GameManagerInviteOperation(user, gameId, accept, callback));
}

}  // namespace Quib

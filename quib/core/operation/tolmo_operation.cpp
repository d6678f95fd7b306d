// Lobby requests as operations: the request, its reply callback and the
// outcome at the next processing.
#include "quib/core/operation/tolmo_operation.h"

#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/operation/operation_concrete.h"
#include "quib/core/operation/operation_manager.h"

namespace Quib {

TolmoOperationAbstract::~TolmoOperationAbstract() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (m_eState == PENDING && lobby != nullptr) LobbyApiCancelCB(lobby, m_iRequestId);
}

Operation* TolmoOperationAbstract::NewOperation(MemoryStrategy* memory) {
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(manager != NULL, kNullObjectMessage)) return nullptr;
    Operation* operation = manager->CreateOperation(0, this, memory);
    // An operation that failed at once (full list) was already answered
    // through OnCancel; keeping it would tie it to this strategy for good.
    if (operation != nullptr && static_cast<OperationConcrete*>(operation)->IsCancelled()) return nullptr;
    return operation;
}

void TolmoOperationAbstract::Send(uint32_t command, const char* parameters, MemoryStrategy* memory) {
    QUIB_CHECK(parameters != NULL, "Tolmo operation send parameter is NULL.");
    QUIB_CHECK(m_eState == IDLE || m_eState == DONE, "Tolmo operation send unexpected.");
    const int32_t result = LobbyApiRequestCB(GetLobbyHandle(), command, parameters, &ReplyCallback, this);
    if (result < 0) {
        m_eState = FAILED;
        m_iErrorCode = result;
    } else {
        m_iRequestId = result;
        m_eState = PENDING;
    }
    if (m_pOperation == nullptr) m_pOperation = NewOperation(memory);
}

void TolmoOperationAbstract::Discontinue() {
    QUIB_CHECK(m_eState == ASYNC, "Tolmo operation discontinue unexpected.");
    m_eState = DONE;
}

void TolmoOperationAbstract::Fail(int32_t errorCode) {
    m_eState = FAILED;
    m_iErrorCode = errorCode;
    m_pOperation = NewOperation(nullptr);
}

void TolmoOperationAbstract::StartAwaiting() { m_iAwaitingSince = NetConnElapsed(); }

bool TolmoOperationAbstract::AwaitingOverdue() const {
    LobbyApiRefT* lobby = GetLobbyHandle();
    const int32_t timeout = lobby != nullptr ? LobbyApiStatus(lobby, PELL_FOURCC('r', 't', 'i', 'm'), nullptr, 0) : 0;
    return NetConnElapsed() - m_iAwaitingSince >= timeout;
}

bool TolmoOperationAbstract::LobbyLost() {
    LobbyApiRefT* lobby = GetLobbyHandle();
    return lobby == nullptr || LobbyApiStatus(lobby, PELL_FOURCC('l', 'o', 'g', 'n'), nullptr, 0) == 0;
}

bool TolmoOperationAbstract::OperationProcess(Operation*) {
    // A lost lobby answers a pending request itself ('disc'), unless the
    // handle went with it; nothing answers a strategy that waits for pushed
    // messages. Either ends here as a failed request.
    if ((m_eState == PENDING && GetLobbyHandle() == nullptr) || (m_eState == ASYNC && LobbyLost())) {
        m_eState = FAILED;
        m_iErrorCode = LOBBYAPI_CODE_DISCONNECT;
    }
    switch (m_eState) {
        case IDLE:
        case PENDING:
        case ASYNC:
            return true;
        case FAILED:
            OnError(m_iErrorCode);
            return false;
        case DONE:
            return false;
    }
    QUIB_FAIL("false", "Tolmo operation state (%d) invalid.", static_cast<int>(m_eState));
    return false;
}

void TolmoOperationAbstract::OperationCancel(Operation*) {
    LobbyApiRefT* lobby = GetLobbyHandle();
    if (m_eState == PENDING && lobby != nullptr) LobbyApiCancelCB(lobby, m_iRequestId);
    OnCancel();
}

void TolmoOperationAbstract::ReplyCallback(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    auto* self = static_cast<TolmoOperationAbstract*>(context);
    // The library's answer for a lost connection is no reply of the server:
    // the request failed, and the next processing reports it.
    // A reply for a strategy whose target went is dropped: the next
    // processing ends the operation without calling it.
    if (reply->iCode == LOBBYAPI_CODE_DISCONNECT || self->HasLostTarget()) {
        self->m_eState = FAILED;
        self->m_iErrorCode = LOBBYAPI_CODE_DISCONNECT;
        return;
    }
    self->m_eState = DONE;
    if (self->OnReply(reply) && self->m_eState != PENDING) self->m_eState = ASYNC;
    if (self->m_eState != DONE) return;
    // Removal may delete this strategy: nothing of it is touched afterwards.
    OperationManagerConcrete* manager = GetOperationManagerConcrete();
    Operation* operation = self->m_pOperation;
    if (manager != nullptr && operation != nullptr) manager->RemoveOperation(operation);
}

}  // namespace Quib

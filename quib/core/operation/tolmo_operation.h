// The base strategy of every lobby request: sends a request through the
// network library's lobby interface and turns the reply into the subclass's
// outcome (OnReply, OnError or OnCancel).
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"

namespace Quib {

class MemoryStrategy;

class TolmoOperationAbstract : public NetworkOperationStrategy {
  public:
    enum State : int32_t { IDLE = 0, FAILED = 1, PENDING = 2, ASYNC = 3, DONE = 4 };

    TolmoOperationAbstract() = default;
    // A request still pending is forgotten, so its reply never reaches a
    // deleted strategy.
    ~TolmoOperationAbstract() override;

    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;
    virtual void OnError(int32_t errorCode) = 0;
    // True when the subclass goes on asynchronously (and later calls
    // Discontinue).
    virtual bool OnReply(const LobbyMsgT* reply) = 0;
    virtual void OnCancel() = 0;

    State GetState() const { return m_eState; }
    // Whether the lobby took the request: it reaches the server even when
    // it is cancelled now, since a cancel only drops the reply.
    bool HasGoneOut() const { return m_eState == PENDING || m_eState == ASYNC || m_eState == DONE; }
    int32_t GetRequestId() const { return m_iRequestId; }
    int32_t GetErrorCode() const { return m_iErrorCode; }
    Operation* GetOperation() const { return m_pOperation; }

  protected:
    // Sends `command` with the tag-field text to the facade's lobby; the
    // first send also creates the operation (no time-out) from `memory`.
    void Send(uint32_t command, const char* parameters, MemoryStrategy* memory);
    // Ends an ASYNC strategy at the next processing.
    void Discontinue();
    // Fails with `errorCode`, reported at the next processing through OnError.
    void Fail(int32_t errorCode);
    // The messages an answer promised (a count the server named) come within
    // the lobby's request time-out, or the strategy ends with what came:
    // StartAwaiting when the answer came, AwaitingOverdue each frame after.
    void StartAwaiting();
    bool AwaitingOverdue() const;

  private:
    static void ReplyCallback(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* context);
    // The lobby handle is gone or no longer logged in.
    bool LobbyLost();
    // A new operation for this strategy, or null when none could run.
    Operation* NewOperation(MemoryStrategy* memory);

    State m_eState = IDLE;
    int32_t m_iRequestId = 0;
    int32_t m_iErrorCode = -1;
    int32_t m_iAwaitingSince = 0;  // NetConnElapsed when the promised messages were first awaited
    RefPtr<Operation> m_pOperation;
};

}  // namespace Quib

// One invitation with both faces, and the operation behind each of its
// requests. The operation keeps a plain pointer to its invitation: the
// invitation holds the operation while it runs and cancels it when it dies,
// which clears that pointer first.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/core/text/timestamp.h"
#include "quib/social/invitation.h"
#include "quib/users/user.h"

namespace Quib {

class InvitationStrategy;

// The lobby messages of invitations, by kind.
enum InvitationMessageKind : int32_t {
    INVITATION_MESSAGE_SEND = 0,
    INVITATION_MESSAGE_REVOKE = 1,
    INVITATION_MESSAGE_DECLINE = 2,
    INVITATION_MESSAGE_ACCEPT = 3,
    INVITATION_MESSAGE_BUSY = 4,
    INVITATION_MESSAGE_KIND_COUNT = 5,
};
const char* InvitationMessageText(int32_t kind);
// The kind of a message text, or -1.
int32_t InvitationMessageKindOf(const char* text);

// What a 'priv' lobby message says as an invitation message.
struct InvitationMessage {
    static constexpr uint32_t kSenderSize = 12;
    char strSender[kSenderSize] = {};
    int32_t iKind = -1;          // an InvitationMessageKind, or -1
    uint32_t uType = 0;          // "TYPE", 0 when missing
    const char* pParameters = nullptr;  // "PARM" (inside the caller's buffer), "" when missing
};
// Buffer bytes that ParseInvitationMessage needs for `text`.
uint32_t InvitationMessageBufferSize(const char* text);
// False when the message is no invitation message (its flags "F" lack
// 0x01000000). The inner texts go to `buffer`.
bool ParseInvitationMessage(const char* text, char* buffer, uint32_t size, InvitationMessage* message);

// Sends one invitation message to `name`; the request id (negative when it
// could not be registered).
int32_t SendInvitationMessage(const char* name, int32_t kind, uint32_t type, const char* parameters,
                              LobbyApiRequestCbT* handler, void* context);

class InvitationAbstract : public Base, public InvitationIncoming, public InvitationOutgoing {
  public:
    static constexpr uint32_t kOperationTimeoutMs = 20000;

    InvitationAbstract(User* user, uint32_t type, int32_t context, Dictionary* parameters, MemoryStrategy* memory);
    ~InvitationAbstract() override;

    // Both views
    User* GetUser() override { return m_pUser; }
    int32_t GetId() override { return m_iId; }
    Dictionary* GetParameters() override { return m_pParameters; }
    uint32_t GetType() override { return m_uType; }
    Timestamp* GetTimestamp() override { return m_pTimestamp; }
    // Incoming view
    int32_t GetQuery() override { return -1; }
    void SetHeld() override { m_uFlags |= kHeldBits; }
    void ClearHeld() override { m_uFlags &= uint8_t(~kHeldBits); }
    bool IsHeld() override { return (m_uFlags & kHeldBits) != 0; }
    Operation* Accept(InvitationAcceptCallback* callback) override;
    Operation* Decline(bool busy, InvitationDeclineCallback* callback) override;
    // Outgoing view
    Operation* Send(InvitationSendCallback* callback) override;
    Operation* Revoke(InvitationRevokeCallback* callback) override;

    virtual void SetId(int32_t id) { m_iId = id; }
    int32_t GetState() const { return m_iState; }
    void SetState(int32_t state) { m_iState = state; }
    int32_t GetContext() const { return m_iContext; }
    bool IsCompleted() const { return (m_uFlags & kCompletedBits) != 0; }
    void MarkCompleted() { m_uFlags |= kCompletedBits; }
    bool IsOperationStarting() const { return (m_uFlags & kStartingBits) != 0; }
    bool HasPendingOperation() const { return m_pPending != nullptr; }
    // Not completed, nothing pending or starting, not held: free for the
    // oldest look-up and for declining or revoking everything.
    bool IsIdle() const { return (m_uFlags & (kCompletedBits | kStartingBits | kHeldBits)) == 0 && !HasPendingOperation(); }
    // The strategy behind `operation` has ended.
    void OperationEnded(Operation* operation);

  private:
    static constexpr uint8_t kCompletedBits = 0x03;
    static constexpr uint8_t kStartingBits = 0x0C;
    static constexpr uint8_t kHeldBits = 0x30;

    Operation* Start(int32_t context, int32_t kind, InvitationResultCallback* callback);

    uint8_t m_uFlags = 0;
    int32_t m_iState;
    int32_t m_iContext;
    RefPtr<Operation> m_pPending;
    RefPtr<User> m_pUser;
    RefPtr<DictionaryConcrete> m_pParameters;
    uint32_t m_uType;
    int32_t m_iId = -1;
    RefPtr<TimestampConcrete> m_pTimestamp;
    MemoryStrategy* m_pMemory;
};

class InvitationGameConcrete final : public InvitationAbstract {
  public:
    // Outgoing: the caller's parameters with "ID" set to the current game
    // session. Incoming: the sender's "PARM" dictionary as it came.
    InvitationGameConcrete(User* user, int32_t context, Dictionary* parameters, MemoryStrategy* memory);
};

// The operation of one invitation request.
class InvitationStrategy final : public NetworkOperationStrategy {
  public:
    InvitationStrategy(InvitationAbstract* invitation, int32_t kind, InvitationResultCallback* callback);
    ~InvitationStrategy() override;

    bool OperationProcess(Operation* operation) override;
    void OperationTimeout(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    void SetOperation(Operation* operation) { m_pOperation = operation; }

  private:
    static void Reply(LobbyApiRefT* lobby, const LobbyMsgT* message, void* context);
    void HandleReply(int32_t code);
    void CleanUp();

    InvitationAbstract* m_pInvitation;
    Operation* m_pOperation = nullptr;
    OperationTargetLink<InvitationResultCallback> m_pCallback{this, nullptr};
    int32_t m_iKind;
    int32_t m_iRequest = -1;
    bool m_bContinue = true;
    bool m_bDeferred = false;
    int32_t m_iDeferredCode = 0;
    bool m_bMarkComplete = true;
    bool m_bCleanedUp = false;
};

}  // namespace Quib

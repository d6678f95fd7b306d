// Invitations into the game session the inviter is in. They travel as
// private lobby messages ('mesg' out, 'priv' in) between the two players.
// An invitation shows its owner one of two faces: the incoming view (the
// local player may accept or decline) or the outgoing view (the local
// player may send or revoke). Every answer or send is one operation with a
// 20-second time-out. Game thread only.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Dictionary;
class Operation;
class Timestamp;
class User;

inline constexpr uint32_t kInvitationTypeGame = PELL_FOURCC('g', 'a', 'm', 'e');

enum InvitationState : int32_t {
    INVITATION_STATE_OUTGOING = 0,
    INVITATION_STATE_INCOMING = 1,
    INVITATION_STATE_REVOKED = 2,
    INVITATION_STATE_DECLINED = 3,
    INVITATION_STATE_ACCEPTED = 4,
};

enum InvitationContext : int32_t {
    INVITATION_CONTEXT_INCOMING = 0,
    INVITATION_CONTEXT_OUTGOING = 1,
};

// Why an invitation request failed.
enum InvitationFailure : int32_t {
    INVITATION_FAILED = 0,
    INVITATION_PENDING = 1,
    INVITATION_TIMED_OUT = 2,
    INVITATION_UNKNOWN_USER = 5,
};

enum InvitationEvent : int32_t {
    INVITATION_EVENT_RECEIVED = 0,
    INVITATION_EVENT_REVOKED = 1,
    INVITATION_EVENT_DECLINED = 2,
    INVITATION_EVENT_ACCEPTED = 3,
    INVITATION_EVENT_BUSY = 4,
    INVITATION_EVENT_REMOVED = 5,
    INVITATION_EVENT_SENT = 7,
};

// The outcome of Send, Revoke, Accept or Decline, with the other party.
class InvitationResultCallback : public OperationTarget {
  public:
    virtual void InvitationSucceeded(User* user) = 0;
    virtual void InvitationFailed(User* user, int32_t cause) = 0;
    virtual ~InvitationResultCallback() = default;
};
using InvitationSendCallback = InvitationResultCallback;
using InvitationRevokeCallback = InvitationResultCallback;
using InvitationAcceptCallback = InvitationResultCallback;
using InvitationDeclineCallback = InvitationResultCallback;

class InvitationIncoming {
  public:
    virtual User* GetUser() = 0;
    virtual int32_t GetId() = 0;
    virtual Dictionary* GetParameters() = 0;
    // Always -1 for game invitations.
    virtual int32_t GetQuery() = 0;
    virtual uint32_t GetType() = 0;
    virtual Timestamp* GetTimestamp() = 0;
    // A held invitation is kept out of GetOldestInvitation and DeclineAndRevokeAll.
    virtual void SetHeld() = 0;
    virtual void ClearHeld() = 0;
    virtual bool IsHeld() = 0;
    virtual Operation* Accept(InvitationAcceptCallback* callback) = 0;
    virtual Operation* Decline(bool busy, InvitationDeclineCallback* callback) = 0;
    virtual ~InvitationIncoming() = default;
};

class InvitationOutgoing {
  public:
    virtual User* GetUser() = 0;
    virtual int32_t GetId() = 0;
    virtual Dictionary* GetParameters() = 0;
    virtual uint32_t GetType() = 0;
    virtual Timestamp* GetTimestamp() = 0;
    virtual Operation* Send(InvitationSendCallback* callback) = 0;
    virtual Operation* Revoke(InvitationRevokeCallback* callback) = 0;
    virtual ~InvitationOutgoing() = default;
};

class InvitationObserver {
  public:
    virtual void InvitationIncomingEvent(InvitationIncoming* invitation, int32_t event) = 0;
    virtual void InvitationOutgoingEvent(InvitationOutgoing* invitation, int32_t event) = 0;
    virtual ~InvitationObserver() = default;
};

}  // namespace Quib

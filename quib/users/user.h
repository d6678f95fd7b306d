// User: the SDK's view of one player known by persona name, merging the
// lobby's user record and the voice state of the peer connections. One
// object exists per name; the user manager creates, caches and drops them.
// Game's thread only.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/activity/action.h"
#include "quib/core/base/base.h"
#include "quib/core/container/list.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

// What a user manager's observers hear.
class UserObserver {
  public:
    virtual void UserChanged(User* user) = 0;
    virtual void UserInfoUpdated(User* user) = 0;
    virtual void UserInfoUpdateFailed(User* user) = 0;
    virtual ~UserObserver() = default;
};
inline constexpr uint32_t kUserObserverCapacity = 10;

enum VoiceStatus : int32_t {
    VOICE_STATUS_NONE = 0,
    VOICE_STATUS_HEADSET_PRESENT = 1,
    VOICE_STATUS_INCHAT = 2,
    VOICE_STATUS_INCHAT_MUTED = 3,
    VOICE_STATUS_INCHAT_TALKING = 4,
    VOICE_STATUS_INCHAT_THIRDPARTY = 5,
};

class UserInviteCheckCallback;
class UserInviteCallback;
class Dictionary;
class InvitationIncoming;
class InvitationOutgoing;
class InvitationResultCallback;
using InvitationSendCallback = InvitationResultCallback;

enum OnlineState : int32_t {
    ONLINE_STATE_NEVER_ASKED = 0,
    ONLINE_STATE_ASKING = 1,
    ONLINE_STATE_ONLINE = 2,
    ONLINE_STATE_NOT_ONLINE = 3,
};

// The outcome of a private message through the lobby: sent, or failed with
// a code (0 for a refusal, a time-out or a cancel).
class UserMessageCallback : public OperationTarget {
  public:
    virtual void UserMessageSent() = 0;
    virtual void UserMessageFailed(int32_t code) = 0;
    virtual ~UserMessageCallback() = default;
};

class User : public Base {
  public:
    ~User() override = default;
    virtual const char* GetName() = 0;
    virtual bool IsSameName(const char* name) = 0;
    virtual bool IsSameUser(User* other) = 0;
    virtual bool IsLocalUser() = 0;
    virtual bool IsOnline() = 0;
    virtual bool IsBlocked() = 0;
    virtual bool IsSameProduct() = 0;
    virtual bool IsInLobby() = 0;
    virtual bool IsJoinable() = 0;
    virtual void SetMark(bool mark) = 0;
    virtual bool GetMark() = 0;
    virtual bool IsFriend() = 0;
    virtual const char* GetTitle() = 0;
    virtual bool IsReplyable() = 0;
    // A new list of the actions shown for this user, in the sorted order.
    virtual List<Action>* GetActions() = 0;
    virtual int32_t GetRank() = 0;
    virtual int32_t GetPackedValueHigh() = 0;
    virtual int32_t GetPackedValueMid() = 0;
    virtual int32_t GetLevel() = 0;
    virtual float GetReputation() = 0;
    virtual void RequestReputation() = 0;
    // 2 good, 1 fair, 0 poor or unknown.
    virtual int32_t GetLatencyCategory() = 0;
    virtual int32_t GetLatency() = 0;
    // Forgets the cached lobby record.
    virtual void Uncache() = 0;
    // Red, green and blue in the three top bytes; -1 without a record.
    virtual int32_t GetUserColour() = 0;
    virtual int32_t GetVoiceStatus() = 0;
    // Reads the record's statistics text into `out` by the structure format.
    virtual void GetStatsRecord(void* out, uint32_t size, const char* format) = 0;
    virtual int32_t GetLocale() = 0;
    // Two country letters and a terminator.
    virtual void GetCountry(char* out) = 0;
    virtual int32_t GetGame() = 0;
    // Checks the local user's block list for `name` before an invitation;
    // the callback hears success (not blocked) or failure (blocked).
    virtual Operation* CheckInvite(const char* name, UserInviteCheckCallback* callback) = 0;
    // Asks the lobby for this user's record; the user manager's observers
    // hear UserInfoUpdated or UserInfoUpdateFailed.
    virtual void RequestUserInfo() = 0;
    // At most one question to the lobby per 20 seconds; answers the state.
    virtual int32_t RequestOnlineState() = 0;
    // A private message ("TYPE", "MESG") to this user through the lobby's
    // private-message send: its operation, which the caller may keep and
    // cancel (null when the lobby cannot send). Each message is a request
    // of its own; several may be pending.
    virtual Operation* SendMessage(int32_t type, const char* text, UserMessageCallback* callback) = 0;
    // The user's machine address; no platform here has one, so false.
    virtual bool GetMADDR() = 0;
    // Game invitations to and from this user, through the invitation
    // manager (none while it does not exist: null and false).
    virtual Operation* SendGameInvite(Dictionary* parameters, InvitationSendCallback* callback) = 0;
    virtual InvitationIncoming* GetIncomingGameInvitation() = 0;
    virtual InvitationOutgoing* GetOutgoingGameInvitation() = 0;
    virtual bool IsInvitingMeToGame() = 0;
    virtual bool IAmInvitingToGame() = 0;
    // Invitations through the network library's game manager, used while
    // the invitation manager is switched off: one into the game we host, with
    // a message; the game this user last invited us into (0 when none is
    // waiting); and our answer to that invitation (null without one).
    virtual Operation* SendGameManagerInvite(const char* text, UserInviteCallback* callback) = 0;
    virtual int32_t GetGameManagerInviteGame() = 0;
    virtual Operation* AnswerGameManagerInvite(bool accept, UserInviteCallback* callback) = 0;
};

// What users ask of the invitation manager, which lives above them; the
// social modules install it.
class UserInvitationLink {
  public:
    virtual Operation* SendGameInvite(User* user, Dictionary* parameters, InvitationSendCallback* callback) = 0;
    virtual InvitationIncoming* FindIncomingGame(User* user) = 0;
    virtual InvitationOutgoing* FindOutgoingGame(User* user) = 0;

  protected:
    ~UserInvitationLink() = default;
};
void SetUserInvitationLink(UserInvitationLink* link);
UserInvitationLink* GetUserInvitationLink();

// The outcome of a search for a user: its lobby record, or the name and an
// error (1 the finder is busy, 2 the search could not start, 3 not found,
// 4 cancelled).
class LobbyFindUserCallback : public OperationTarget {
  public:
    virtual void LobbyUserFound(const LobbyUserT* record) = 0;
    virtual void LobbyUserNotFound(const char* name, int32_t error) = 0;
    virtual ~LobbyFindUserCallback() = default;
};

// The lobby's answer whether a user is online: the reply's text, or offline
// (`unknownUser` when the lobby knows no such user).
class LobbyOnlineStateCallback : public OperationTarget {
  public:
    virtual void LobbyUserOnline(const char* replyText) = 0;
    virtual void LobbyUserOffline(bool unknownUser) = 0;
    virtual ~LobbyOnlineStateCallback() = default;
};

// What users ask of the lobby, which lives above them; the lobby modules
// install it.
class UserLobbyLink {
  public:
    // The lobby's search for the user of that name; its operation, or null
    // while there is no lobby.
    virtual Operation* FindUser(const char* name, LobbyFindUserCallback* callback) = 0;
    // The lobby's question whether that user is online; its operation, or
    // null while there is no lobby.
    virtual Operation* GetOnlineState(const char* name, LobbyOnlineStateCallback* callback) = 0;
    // The lobby's private message to `name` with the attribute flags; its
    // operation, or null while there is no lobby.
    virtual Operation* SendPrivateMessage(const char* name, uint32_t attributes, const char* text,
                                          UserMessageCallback* callback) = 0;

  protected:
    ~UserLobbyLink() = default;
};
void SetUserLobbyLink(UserLobbyLink* link);
UserLobbyLink* GetUserLobbyLink();

}  // namespace Quib

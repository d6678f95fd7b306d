// UserConcrete: one cached user. It keeps the last lobby record stored for
// the name and an expiry clock for it:
//   0           no record cached;
//   0xFFFFFFFF  a record cached, its clock not started yet (the clock starts
//               at the first read through the cache, not at the store);
//   other       the NetConnElapsed time at which the record expires.
// Users are made by the user manager from its pool; the manager's list holds
// one reference and callers hold the others.
#pragma once

#include <cstdint>

#include "pellnet/buddyapi.h"
#include "pellnet/lobbyapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/users/user.h"

namespace Quib {

class UserManagerConcrete;

// Besides the User, a user is the result of its own lobby search and of its
// online-state question.
class UserConcrete final : public User, public LobbyFindUserCallback, public LobbyOnlineStateCallback {
  public:
    // The network library's persona length.
    static constexpr uint32_t kNameLength = 12;
    static constexpr uint32_t kCacheLifetimeMs = 120000;
    static constexpr uint32_t kNoRecord = 0;
    static constexpr uint32_t kClockNotStarted = 0xFFFFFFFFu;

    UserConcrete(const char* name, UserManagerConcrete* manager);
    ~UserConcrete() override;

    // User
    const char* GetName() override { return m_strName; }
    bool IsSameName(const char* name) override;
    bool IsSameUser(User* other) override;
    bool IsLocalUser() override;
    // The buddy queries read the buddy API's record of this name; without
    // one they answer false (the title empty, replyable true).
    bool IsOnline() override;
    bool IsBlocked() override;
    bool IsSameProduct() override;
    bool IsInLobby() override;
    bool IsJoinable() override;
    void SetMark(bool mark) override { m_bMark = mark; }
    bool GetMark() override { return m_bMark; }
    bool IsFriend() override;
    const char* GetTitle() override;
    bool IsReplyable() override;
    // Presence buffers must be larger than the buddy API's presence length.
    void GetPresence(char* buffer, uint32_t size);
    void GetPresenceExtra(char* buffer, uint32_t size);
    const char* GetGameSessionId();
    List<Action>* GetActions() override;
    int32_t GetRank() override;
    int32_t GetPackedValueHigh() override;
    int32_t GetPackedValueMid() override;
    int32_t GetLevel() override;
    float GetReputation() override;
    void RequestReputation() override;
    int32_t GetLatencyCategory() override;
    int32_t GetLatency() override;
    void Uncache() override;
    int32_t GetUserColour() override;
    int32_t GetVoiceStatus() override;
    void GetStatsRecord(void* out, uint32_t size, const char* format) override;
    int32_t GetLocale() override;
    void GetCountry(char* out) override;
    int32_t GetGame() override;
    Operation* CheckInvite(const char* name, UserInviteCheckCallback* callback) override;
    bool GetMADDR() override;
    Operation* SendGameInvite(Dictionary* parameters, InvitationSendCallback* callback) override;
    InvitationIncoming* GetIncomingGameInvitation() override;
    InvitationOutgoing* GetOutgoingGameInvitation() override;
    bool IsInvitingMeToGame() override { return GetIncomingGameInvitation() != nullptr; }
    bool IAmInvitingToGame() override { return GetOutgoingGameInvitation() != nullptr; }
    Operation* SendGameManagerInvite(const char* text, UserInviteCallback* callback) override;
    int32_t GetGameManagerInviteGame() override { return m_iGameManagerInviteGame; }
    Operation* AnswerGameManagerInvite(bool accept, UserInviteCallback* callback) override;
    // The game manager's invitation from this user into a game (a later one
    // replaces it); answering forgets it.
    void ReceiveGameManagerInvite(int32_t gameId);
    void RequestUserInfo() override;
    int32_t RequestOnlineState() override;
    Operation* SendMessage(int32_t type, const char* text, UserMessageCallback* callback) override;
    static constexpr uint32_t kOnlineStateRefreshMs = 20000;
    // The lobby attribute flags of a user's private message.
    static constexpr uint32_t kMessageAttributes = 0x08004020u;
    // The size of the message's tag-field text.
    static constexpr uint32_t kMessageTextSize = 1028;
    // Whether the user's buddy presence marks a player of this SDK ("QUIB=1"
    // in its extra presence text).
    bool IsQuibUser();

    // The record for this user: the local user's from the lobby's status,
    // else the cached one when `useCache` allows it, else the lobby's list.
    // False (and `out` zero-filled) when there is none.
    bool GetLobbyUserInfo(bool useCache, LobbyUserT* out);
    bool HasLobbyUserInfo();
    // Stores a record (null forgets it); an identical record changes nothing.
    void SetLobbyUserInfo(const LobbyUserT* record);
    // Copies the record's machine address block (64 bytes); null without one.
    const uint8_t* GetMachineAddress(uint8_t* out64);
    uint32_t GetExternalAddress();
    uint32_t GetInternalAddress();
    // A started clock that has run out forgets the record.
    void ExpireCache();

    uint32_t GetCacheExpiry() const { return m_uCacheExpiry; }
    bool IsChanged() const { return m_bChanged; }
    void ClearChanged() { m_bChanged = false; }
    // Something observers should hear about changed (the voice state).
    void MarkChanged() { m_bChanged = true; }

    // The reputation result: a value, or none.
    void ReputationResult(float value);
    void ReputationUnavailable();

  private:
    // The buddy API's record of this name, or null.
    HLBBudT* GetBuddy();
    // LobbyFindUserCallback, LobbyOnlineStateCallback
    void LobbyUserFound(const LobbyUserT* record) override;
    void LobbyUserNotFound(const char* name, int32_t error) override;
    void LobbyUserOnline(const char* replyText) override;
    void LobbyUserOffline(bool unknownUser) override;
    void CancelRequests();
    // The search's errors that ask again at once.
    static constexpr int32_t kFindUserBusy = 1;
    static constexpr int32_t kFindUserNotStarted = 2;

    char m_strName[kNameLength + 1] = {};
    char m_strGameSessionId[8] = {};
    LobbyUserT m_CachedRecord = {};
    uint32_t m_uCacheExpiry = kNoRecord;
    float m_fReputation = -1.0f;
    bool m_bChanged = false;
    bool m_bMark = false;
    int32_t m_iOnlineState = ONLINE_STATE_NEVER_ASKED;
    uint32_t m_uOnlineStateTime = 0;
    // Lobby requests still out; cancelled when the user goes.
    RefPtr<Operation> m_pOnlineRequest;
    RefPtr<Operation> m_pUserInfoRequest;
    bool m_bCancelling = false;
    int32_t m_iGameManagerInviteGame = 0;
    UserManagerConcrete* m_pManager;
};

}  // namespace Quib

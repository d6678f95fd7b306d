// CUser: the other players (and the local user) as the SDK sees them, for
// the screens: friendship, attributes, eight cached user slots for list
// screens, game invitations, the platform overlay's screens and the local
// user's privilege levels. One SDK operation runs at a time. Game's thread
// only.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/operation/operation.h"
#include "quib/users/user.h"
#include "quib/social/invitation.h"
#include "quib/users/user_game_manager_invite.h"
#include "quib/users/user_invite_check.h"
#include "quibinterface/common/adaptors/i_user.h"

class CUser final : public IUser,
                    public Quib::HudMessageCallback,
                    public Quib::HudProfileCallback,
                    public Quib::UserInviteCheckCallback,
                    public Quib::UserInviteCallback,
                    public Quib::InvitationResultCallback,
                    public Quib::UserObserver {
  public:
    static constexpr uint32_t kAttributeNameSize = 16;
    static constexpr uint32_t kTagSize = 32;
    // Privilege levels: 2 allowed, 0 refused.
    static constexpr int32_t kLevelAllowed = 2;

    CUser() = default;
    ~CUser() override;

    // IUser
    void Initialize() override;
    void TerminateUser(const char* name) override;
    bool IsFriend(const char* name) override;
    void LoadUserAttributes(const char* name) override;
    void GetAttribute(const char* name, IGetDataValue* attribute, ISetDataValue* out) override;
    void ShowSendMessage(const char* name) override;
    void ShowProfile(const char* name) override;
    void SendGameInvite(const char* name, const char* message, IGetStringVector* tags,
                        IGetStringVector* values) override;
    void RevokeGameInvite(const char* name) override;
    void AcceptGameInvite(const char* name) override;
    void DeclineGameInvite(const char* name) override;
    bool IsInvitingMeToGame(const char* name) override;
    bool IAmInvitingToGame(const char* name) override;
    void GetGameInvitation(const char* name, ISetDataCollection* out, IGetStringVector* tags) override;
    uint32_t LoadUserAttributesSlot(const char* name) override;
    void GetAttributeSlot(int32_t slot, IGetDataValue* attribute, ISetDataValue* out) override;
    void ReleaseSlot(int32_t slot) override;
    int32_t GetCommunicationLevel() override;
    int32_t GetViewProfileLevel() override;
    int32_t GetUserCreatedContentLevel() override;
    int32_t GetPresenceLevel() override;
    int32_t GetMultiPlayerGameLevel() override;
    void ShowFriendsList() override;
    void ShowGameInvite() override;
    void StartUserObserver() override;
    void CheckInviteSender(const char* name) override;
    void Terminate() override;

    // HudMessageCallback, HudProfileCallback: the HUD's screens
    void HudMessageSent() override;
    void HudMessageFailed(int32_t status) override;
    void HudProfileShown() override;
    void HudProfileFailed(int32_t status) override;
    // UserInviteCheckCallback
    void UserInviteCheckSuccess(Quib::User* user) override;
    void UserInviteCheckFailure(Quib::User* user) override;
    // InvitationResultCallback: send, revoke, accept and decline alike
    void InvitationSucceeded(Quib::User* user) override;
    void InvitationFailed(Quib::User* user, int32_t cause) override;
    // UserInviteCallback: the game manager's invitations and answers
    void UserInviteSucceeded(Quib::User* user) override;
    void UserInviteFailed(Quib::User* user) override;
    // UserObserver
    void UserChanged(Quib::User* user) override;
    void UserInfoUpdated(Quib::User* user) override;
    void UserInfoUpdateFailed(Quib::User* user) override;

    bool IsInitialized() const { return m_bInitialized; }
    Quib::User* GetSlotUser(uint32_t slot) const { return slot < kMaxSlots ? m_aSlots[slot].Get() : nullptr; }

  private:
    // The user a name stands for: the local user for a null or empty name.
    Quib::User* FindUser(const char* name);
    // Fetches what the user lacks, or reports success at once; the slot's
    // number goes with the events when the user sits in a slot.
    void LoadAttributes(Quib::User* user, int32_t slot);
    void WriteAttribute(Quib::User* user, IGetDataValue* attribute, ISetDataValue* out);
    bool CheckNoOperation();
    void SendWithUserSlot(const char* event, Quib::User* user);

    // The invitation request whose result comes next, for its event names.
    enum class InviteRequest { None, Send, Revoke, Accept, Decline };
    void StartInviteRequest(InviteRequest request, Quib::Operation* operation);

    // Opens a HUD screen for the lobby's login slot and keeps its operation.
    using HudScreenOpener = Quib::Operation* (*)(Quib::Hud* hud, Quib::LoginSlot* slot, const char* name, CUser* self);
    void OpenHudScreen(HudScreenOpener open, const char* name);
    // A HUD screen's answer: its operation is done, and the event goes out.
    void HudScreenAnswered(const char* event, const char* parameter = "");

    Quib::RefPtr<Quib::Operation> m_pCurrentOperation;
    // Answers of the HUD's screens so far.
    uint32_t m_uHudAnswers = 0;
    InviteRequest m_eInviteRequest = InviteRequest::None;
    // The game of a game-manager invitation being accepted (0 none).
    int32_t m_iAcceptingGame = 0;
    Quib::RefPtr<Quib::User> m_aSlots[kMaxSlots];
    bool m_bInitialized = false;
    bool m_bObserverRegistered = false;
};

// CInvite: carries an accepted game invitation through to a joined game. It
// hears the acceptance from the login slot, finds the invited game in the
// lobby, leaves a different game first, asks the HUD for guest sign-in when
// the game expects guests, joins and reports the outcome; it also forwards
// the invitation manager's events while the SDK is Passive or Front End.
#pragma once

#include <cstdint>

#include "quib/core/base/ref_ptr.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/core/state/quib_state.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/game_session_summary.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/login/login_slot_abstract.h"
#include "quib/social/invitation.h"
#include "quibinterface/common/adaptors/i_invite.h"

class CInvite final : public IInvite,
                      public Quib::LoginSlotObserver,
                      public Quib::LobbySearchGameCallback,
                      public Quib::GameSessionJoinCallback,
                      public Quib::GameSessionRequestCallback,
                      public Quib::QuibStateChangeObserver,
                      public Quib::InvitationObserver,
                      public Quib::HudObserver {
  public:
    static constexpr uint32_t kInvitationTextSize = 128;
    static constexpr uint32_t kUserNameSize = 13;
    // Longer invitation texts are session names, shorter ones game identifiers.
    static constexpr uint32_t kLongestGameIdentifier = 15;
    static constexpr uint32_t kLoginSlotCount = 1;

    CInvite() = default;
    ~CInvite() override;

    // IInvite
    void Initialize() override;
    void JoinGameSession() override;
    void CancelJoinGameSession() override;
    void SetBusy() override;
    void SetAvailable() override;
    const char* GetOldestInvitationSender() override;
    void DeclineAndRevokeInvitations() override;
    int32_t GetAcceptedControllerId() override { return m_iAcceptedController; }
    const char* GetAcceptedUserName() override { return m_strAcceptedUserName; }
    bool IsUsingInvitationManager() override;
    void Terminate() override;

    // LoginSlotObserver
    void InviteAccepted(Quib::LoginSlot* slot, const char* invitation, bool sameConsole) override;
    // LobbySearchGameCallback
    void LobbySearchGameResult(Quib::List<Quib::GameSessionSummary>* games) override;
    void LobbySearchGameFailure(int32_t code) override;
    // GameSessionJoinCallback
    void GameSessionJoinSucceeded() override;
    void GameSessionJoinFailed(int32_t code) override;
    // GameSessionRequestCallback: the leave of a different game
    void GameSessionRequestSucceeded() override;
    void GameSessionRequestFailed(int32_t code) override;
    // QuibStateChangeObserver
    void StateChanging(int32_t oldState, int32_t newState) override;
    void StateChanged(int32_t oldState, int32_t newState) override;
    // InvitationObserver
    void InvitationIncomingEvent(Quib::InvitationIncoming* invitation, int32_t event) override;
    void InvitationOutgoingEvent(Quib::InvitationOutgoing* invitation, int32_t event) override;
    // HudObserver
    void HudOpened() override {}
    void HudClosed() override;

    bool IsInitialized() const { return m_bInitialized; }
    uint32_t GetGuestCount() const { return m_uGuestCount; }
    bool IsGuestSignInPending() const { return m_bGuestSignInPending; }

  private:
    void SearchGame();
    void RequestGuestSignIn();
    void Join();
    void Succeed();
    void Fail(const char* reason);
    void ResetFlow();
    void RemoveHudObserver();

    Quib::RefPtr<Quib::Operation> m_pOperation;
    Quib::RefPtr<Quib::GameSessionSummary> m_pInvitedGame;
    uint32_t m_uGuestCount = 0;
    char m_strInvitation[kInvitationTextSize] = {};
    bool m_bInitialized = false;
    bool m_bGuestSignInPending = false;
    bool m_bCancelling = false;
    int32_t m_iAcceptedController = -1;
    char m_strAcceptedUserName[kUserNameSize] = {};
};

/*
 * Carries one accepted invitation through a chain of asynchronous requests, each callback starting
 * the next. InviteAccepted stores the invitation and raises an event; JoinGameSession later leaves
 * a different game if there is one, searches, waits for guest sign-in through the HUD when the
 * found game has guests, and joins. m_pOperation holds the request in progress, and the stored
 * invitation text must survive until the search uses it. Succeed and Fail both clear the stored
 * flow before they send the outcome event. A separate path forwards invitation manager events, for
 * which the state callbacks add and remove the observer.
 */
#include "quibinterface/common/c_invite.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/util/safe_string.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/login/login_slot_concrete.h"
#include "quib/social/invitation_manager.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"

using namespace Quib;

namespace {

constexpr const char kGameUnavailable[] = "QUIB_GAME_UNAVAILABLE";
constexpr const char kInsufficientGuests[] = "QUIB_INSUFFICIENT_GUESTS";
// Sizes the name array in Join and bounds the loop that fills it.
constexpr uint32_t kMaximumGuests = 3;

// Null when there is no facade or it reports the manager as unavailable, so callers test the
// result each time instead of keeping the pointer.
InvitationManager* Invitations() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr && facade->IsInvitationManagerAvailable() ? GetInvitationManager() : nullptr;
}

// Null covers both a missing local user and the lack of a current game. JoinGameSession treats
// either as nothing to leave and goes straight to the search.
GameSession* CurrentSession() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsLocalUserAvailable()) return nullptr;
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr ? manager->GetCurrentGameSession() : nullptr;
}

LoginSlot* LobbyLoginSlot() {
    UserLocal* local = GetUserLocal();
    return local != nullptr ? local->GetLobbyLoginSlot() : nullptr;
}

Hud* FacadeHud() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetHud() : nullptr;
}

// Signed-in guest login slots, those of guest controllers left out.
uint32_t CountGuestSlots() {
    uint32_t count = 0;
    for (uint32_t i = 0; i < CInvite::kLoginSlotCount; ++i) {
        LoginSlotAbstract* slot = GetLoginSlotAbstract(i);
        if (slot != nullptr && slot->IsGuest() && !IsGuestController(i)) ++count;
    }
    return count;
}

const char* OtherUserName(User* user) { return user != nullptr ? user->GetName() : ""; }

}  // namespace

CInvite::~CInvite() { Terminate(); }

// A second call returns at once, so no observer is added twice. The HUD and the invitation manager
// are not observed from here: LobbySearchGameResult adds the first, StateChanged the second.
void CInvite::Initialize() {
    if (m_bInitialized) return;
    m_bGuestSignInPending = false;
    if (Facade* facade = Facade::GetInstance()) facade->AddStateObserver(this);
    for (uint32_t i = 0; i < kLoginSlotCount; ++i)
        if (LoginSlotAbstract* slot = GetLoginSlotAbstract(i)) slot->AddLoginSlotObserver(this);
    m_uGuestCount = 0;
    m_bInitialized = true;
}

// The destructor calls this too; the guard makes the second run after an explicit Terminate do
// nothing.
void CInvite::Terminate() {
    if (!m_bInitialized) return;
    if (Facade* facade = Facade::GetInstance()) facade->RemoveStateObserver(this);
    for (uint32_t i = 0; i < kLoginSlotCount; ++i)
        if (LoginSlotAbstract* slot = GetLoginSlotAbstract(i)) slot->RemoveLoginSlotObserver(this);
    // Nothing may keep calling a terminated (or destroyed) service.
    if (InvitationManager* manager = Invitations()) manager->RemoveObserver(this);
    RemoveHudObserver();
    if (m_pOperation != nullptr) m_pOperation->Cancel();
    m_pOperation = nullptr;
    m_bInitialized = false;
}

// Only records and announces the acceptance; no request starts here. The text and name are copied
// because JoinGameSession and the getters read them after this callback has returned. A missing
// slot gives an empty name and controller -1.
void CInvite::InviteAccepted(LoginSlot* slot, const char* invitation, bool sameConsole) {
    StringnCopyTerminated(m_strInvitation, invitation != nullptr ? invitation : "", sizeof m_strInvitation);
    StringnCopyTerminated(m_strAcceptedUserName, slot != nullptr ? slot->GetLoginName() : "", sizeof m_strAcceptedUserName);
    m_iAcceptedController = slot != nullptr ? static_cast<LoginSlotAbstract*>(slot)->GetIndex() : -1;
    // The same-console event carries the invitation text, the other one the index of the accepting
    // controller.
    if (sameConsole) {
        SendEvent("EVENT_INVITE_ACCEPT_SAME_CONSOLE", m_strInvitation);
    } else if (BaseOnlineAdaptor* adaptor = GetAdaptor()) {
        adaptor->SendEventInt("EVENT_INVITE_ACCEPT", m_iAcceptedController, -1);
    }
}

// Three cases: with no current game the search starts at once; when the current game is already
// the invited one, success is reported without any request; otherwise the current game is left
// first and GameSessionRequestSucceeded goes on with the search.
void CInvite::JoinGameSession() {
    GameSession* current = CurrentSession();
    if (current == nullptr) {
        SearchGame();
        return;
    }
    LoginSlot* lobbySlot = LobbyLoginSlot();
    const char* invited = lobbySlot != nullptr ? lobbySlot->GetInviteSessionId() : nullptr;
    if (invited != nullptr && StringCompare(current->GetSessionId(), invited) == 0) {
        Succeed();
        return;
    }
    m_pOperation = current->LeaveGame(this);
}

// A text of 16 or more characters is used as a session name. One of 15 or fewer is converted to a
// number, so "12345" joins by identifier 12345.
void CInvite::SearchGame() {
    if (StringLength(m_strInvitation) > kLongestGameIdentifier)
        m_pOperation = LobbyGames::JoinGameBySession(m_strInvitation, this);
    else
        m_pOperation = LobbyGames::JoinGameById(ConvertAToI(m_strInvitation), this);
}

// The current game has been left. The finished operation is dropped before SearchGame stores the
// new one, and m_strInvitation is still filled because ResetFlow has not run.
void CInvite::GameSessionRequestSucceeded() {
    if (m_bCancelling) return;
    PrintText("Game Session Leave Success\n");
    m_pOperation = nullptr;
    SearchGame();
}

void CInvite::GameSessionRequestFailed(int32_t) {
    if (!m_bCancelling) Fail(kGameUnavailable);
}

void CInvite::LobbySearchGameResult(List<GameSessionSummary>* games) {
    if (m_bCancelling) return;
    m_pOperation = nullptr;
    // Observing starts before the login is requested, so that HudClosed hears the end of it. Join
    // removes the observer again, at once when the game has no guests.
    if (Hud* hud = FacadeHud()) hud->AddHudObserver(this);
    // Exactly one match is needed: a null list, an empty one or one with two games ends the join
    // as unavailable.
    if (games == nullptr || games->GetNumberOfElements() != 1) {
        PrintText("Can't find game in list.. failing game join\n");
        Fail(kGameUnavailable);
        return;
    }
    m_pInvitedGame = games->GetElementAt(0);
    m_uGuestCount = m_pInvitedGame->GetNumGuests();
    if (m_uGuestCount != 0)
        RequestGuestSignIn();
    else
        Join();
}

void CInvite::LobbySearchGameFailure(int32_t) {
    if (!m_bCancelling) Fail(kGameUnavailable);
}

// Called only with a non-zero guest count, for which the two checks together hold for 1 and 3.
void CInvite::RequestGuestSignIn() {
    QUIB_CHECK_AS(m_uGuestCount <= 3, "m_uNumberGuests <= 3", "CMatchup::CreateSession: m_uNumberGuests [%u] is invalid",
                  m_uGuestCount);
    QUIB_CHECK_AS(m_uGuestCount != 2, "m_uNumberGuests != 2", "CMatchup::CreateSession: m_uNumberGuests [%u] is invalid",
                  m_uGuestCount);
    Hud* hud = FacadeHud();
    // The login is asked for one user more than the guest count, so 1 guest gives 2. Only a result
    // of 0 marks the sign-in as pending; after any other result the next HudClosed asks again.
    if (hud != nullptr && hud->ShowLogin(static_cast<int32_t>(m_uGuestCount + 1), 0) == 0) m_bGuestSignInPending = true;
}

void CInvite::HudClosed() {
    if (m_bGuestSignInPending) {
        // Cleared before the outcome is handled, so a later close of the HUD is not taken for the
        // end of this sign-in.
        m_bGuestSignInPending = false;
        RemoveHudObserver();
        if (CountGuestSlots() > m_uGuestCount)
            Join();
        else
            Fail(kInsufficientGuests);
        return;
    }
    if (m_uGuestCount != 0) RequestGuestSignIn();
}

// Needs the game kept by LobbySearchGameResult; without one the join ends as unavailable. All
// entries start as empty strings, and the loop stops at the guest count or at three names,
// whichever comes first, so a larger count cannot write past the array.
void CInvite::Join() {
    RemoveHudObserver();
    if (m_pInvitedGame == nullptr) {
        Fail(kGameUnavailable);
        return;
    }
    // The guests' names: the counted guest slots other than the local user's.
    char guests[kMaximumGuests][JoinGameParams::GUEST_NAME_SIZE] = {};
    uint32_t named = 0;
    UserLocal* local = GetUserLocal();
    for (uint32_t i = 0; i < kLoginSlotCount && named < m_uGuestCount && named < kMaximumGuests; ++i) {
        LoginSlotAbstract* slot = GetLoginSlotAbstract(i);
        if (slot == nullptr || !slot->IsGuest() || IsGuestController(i)) continue;
        if (local != nullptr && local->IsSameName(slot->GetLoginName())) continue;
        StringnCopyTerminated(guests[named++], slot->GetLoginName(), JoinGameParams::GUEST_NAME_SIZE);
    }
    JoinGameParams params;
    params.bPrivate = true;
    params.strPassword = "";
    params.uNumGuests = m_uGuestCount;
    // Without guests the name pointer is null rather than an array of empty names.
    params.pGuestNames = m_uGuestCount != 0 ? guests : nullptr;
    m_pOperation = m_pInvitedGame->Join(params, this);
}

// The invite session id is cleared only if it names the game just joined, since JoinGameSession
// uses that id to tell whether the player is already in the invited game. A non-null id implies a
// lobby slot, so the cast has a valid pointer.
void CInvite::GameSessionJoinSucceeded() {
    if (m_bCancelling) return;
    GameSession* current = CurrentSession();
    LoginSlot* lobbySlot = LobbyLoginSlot();
    const char* invited = lobbySlot != nullptr ? lobbySlot->GetInviteSessionId() : nullptr;
    if (current != nullptr && invited != nullptr && StringCompare(current->GetSessionId(), invited) == 0)
        static_cast<LoginSlotAbstract*>(lobbySlot)->ClearInviteSessionId();
    Succeed();
}

void CInvite::GameSessionJoinFailed(int32_t) {
    if (!m_bCancelling) Fail(kGameUnavailable);
}

void CInvite::Succeed() {
    // Saved first because ResetFlow sets the member to -1 and the event must name the accepting
    // controller.
    const int32_t controller = m_iAcceptedController;
    ResetFlow();
    if (BaseOnlineAdaptor* adaptor = GetAdaptor()) adaptor->SendEventInt("EVENT_INVITE_GAME_JOIN_SUCCESS", controller, -1);
}

// The reason is used after ResetFlow has blanked the text fields, so it must not point into them;
// the callers pass constants.
void CInvite::Fail(const char* reason) {
    ResetFlow();
    SendEvent("EVENT_INVITE_GAME_JOIN_FAILED", reason);
}

// Drops the references but does not call Cancel. CancelJoinGameSession therefore takes its own
// reference before calling this.
void CInvite::ResetFlow() {
    m_pOperation = nullptr;
    m_pInvitedGame = nullptr;
    m_strInvitation[0] = '\0';
    m_strAcceptedUserName[0] = '\0';
    m_iAcceptedController = -1;
}

void CInvite::CancelJoinGameSession() {
    // A cancelled request may still report its end; nothing of it reaches
    // the scripts.
    Quib::RefPtr<Operation> operation = m_pOperation;
    ResetFlow();
    // Raised just around Cancel, so request callbacks made from inside it return without an event
    // or a next step. The local reference keeps the operation alive after ResetFlow has released
    // the member.
    m_bCancelling = true;
    if (operation != nullptr) operation->Cancel();
    m_bCancelling = false;
}

void CInvite::RemoveHudObserver() {
    if (Hud* hud = FacadeHud()) hud->RemoveHudObserver(this);
}

void CInvite::SetBusy() {
    if (InvitationManager* manager = Invitations()) manager->SetBusy(kInvitationTypeGame);
}

void CInvite::SetAvailable() {
    if (InvitationManager* manager = Invitations()) manager->SetAvailable(kInvitationTypeGame);
}

// Returns an empty string, not null, when there is no manager, no game invitation or no user
// behind it.
const char* CInvite::GetOldestInvitationSender() {
    InvitationManager* manager = Invitations();
    InvitationIncoming* oldest = manager != nullptr ? manager->GetOldestInvitation(kInvitationTypeGame) : nullptr;
    return oldest != nullptr ? OtherUserName(oldest->GetUser()) : "";
}

void CInvite::DeclineAndRevokeInvitations() {
    if (InvitationManager* manager = Invitations()) manager->DeclineAndRevokeAll(kInvitationTypeGame, false);
}

bool CInvite::IsUsingInvitationManager() {
    InvitationManager* manager = Invitations();
    return manager != nullptr && manager->IsUsingInvitationManager();
}

// Pairs with StateChanged: the observer is removed before a move from above Unsuspending to below
// Passive, and added after the opposite move. Moves among the states from Passive upwards match
// neither condition, so it is not added twice.
void CInvite::StateChanging(int32_t oldState, int32_t newState) {
    if (oldState > QUIB_STATE_UNSUSPENDING && newState < QUIB_STATE_PASSIVE) {
        if (InvitationManager* manager = Invitations()) manager->RemoveObserver(this);
    }
}

// Initialize must have run before the move up, because this is the one place that adds the
// invitation observer.
void CInvite::StateChanged(int32_t oldState, int32_t newState) {
    if (oldState < QUIB_STATE_PASSIVE && newState > QUIB_STATE_UNSUSPENDING) {
        if (InvitationManager* manager = Invitations()) manager->AddObserver(this);
    }
}

// Only received and revoked invitations reach the scripts; other event codes are ignored. The name
// is empty if the invitation or its user is missing.
void CInvite::InvitationIncomingEvent(InvitationIncoming* invitation, int32_t event) {
    const char* name = invitation != nullptr ? OtherUserName(invitation->GetUser()) : "";
    if (event == INVITATION_EVENT_RECEIVED) SendEvent("EVENT_GAME_INVITE_RECEIVED", name);
    if (event == INVITATION_EVENT_REVOKED) SendEvent("EVENT_GAME_INVITE_REVOKED", name);
}

// Reports how the invited player answered: declined, accepted or busy. Other codes send nothing.
void CInvite::InvitationOutgoingEvent(InvitationOutgoing* invitation, int32_t event) {
    const char* name = invitation != nullptr ? OtherUserName(invitation->GetUser()) : "";
    if (event == INVITATION_EVENT_DECLINED) SendEvent("EVENT_GAME_INVITE_DECLINED", name);
    if (event == INVITATION_EVENT_ACCEPTED) SendEvent("EVENT_GAME_INVITE_ACCEPTED", name);
    if (event == INVITATION_EVENT_BUSY) SendEvent("EVENT_GAME_INVITE_BUSY", name);
}

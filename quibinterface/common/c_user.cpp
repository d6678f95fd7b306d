// The user service. Game invitations go through the SDK's invitation
// manager; the overlay's screens are the SDK's HUD's (this platform's shows
// nothing).
#include "quibinterface/common/c_user.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/util/safe_string.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/social/invitation_manager.h"
#include "quib/social/social_links.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

constexpr const char kSecondOperationMessage[] = "Can't start a 2nd operation while the first is in progress...";
// Data value type codes of a script argument.
constexpr int32_t kIntegerType = 1;
constexpr int32_t kStringType = 3;

UserManager* AvailableUserManager() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsUserManagerAvailable()) return nullptr;
    return static_cast<UserManager*>(facade->GetUserManager());
}

UserLocal* AvailableUserLocal() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsLocalUserAvailable()) return nullptr;
    return static_cast<UserLocal*>(facade->GetUserLocal());
}

}  // namespace

CUser::~CUser() { Terminate(); }

void CUser::SendWithUserSlot(const char* event, User* user) {
    for (uint32_t i = 0; i < kMaxSlots; ++i) {
        if (user != nullptr && m_aSlots[i] == user) {
            char parameter[16];
            Snprintf(parameter, sizeof parameter, "%u", i);
            SendEvent(event, parameter);
            return;
        }
    }
    SendEvent(event);
}

User* CUser::FindUser(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        UserLocal* local = AvailableUserLocal();
        if (!QUIB_CHECK_AS(local != nullptr, "false", "Local user not available")) return nullptr;
        return local->GetUser();
    }
    UserManager* manager = AvailableUserManager();
    return manager != nullptr ? manager->GetUser(name) : nullptr;
}

bool CUser::CheckNoOperation() { return QUIB_CHECK(m_pCurrentOperation == NULL, kSecondOperationMessage); }

void CUser::Initialize() {
    if (m_bInitialized) return;
    StartUserObserver();
    m_bInitialized = true;
}

void CUser::StartUserObserver() {
    if (m_bObserverRegistered) return;
    UserManager* manager = AvailableUserManager();
    if (manager == nullptr) return;
    manager->AddUserObserver(this);
    m_bObserverRegistered = true;
}

void CUser::Terminate() {
    if (m_bObserverRegistered) {
        if (UserManager* manager = AvailableUserManager()) manager->RemoveUserObserver(this);
    }
    m_bObserverRegistered = false;
    if (m_pCurrentOperation != nullptr) {
        RefPtr<Operation> operation = m_pCurrentOperation;
        m_pCurrentOperation = nullptr;
        operation->Cancel();
    }
    m_eInviteRequest = InviteRequest::None;
    for (RefPtr<User>& slot : m_aSlots) slot = nullptr;
    m_bInitialized = false;
}

void CUser::TerminateUser(const char* name) {
    if (!QUIB_CHECK_AS(name != nullptr, "false", "no username passed to terminate!\n")) return;
    for (RefPtr<User>& slot : m_aSlots)
        if (slot != nullptr && slot->IsSameName(name)) slot = nullptr;
}

bool CUser::IsFriend(const char* name) {
    UserManager* manager = AvailableUserManager();
    User* user = manager != nullptr && name != nullptr ? manager->GetUser(name) : nullptr;
    if (!QUIB_CHECK_AS(user != nullptr, "false", "User is not available")) return false;
    return user->IsFriend();
}

void CUser::LoadAttributes(User* user, int32_t slot) {
    char country[3] = {};
    user->GetCountry(country);
    const bool needsInfo = country[0] == '\0';
    const bool needsReputation = !needsInfo && user->GetReputation() == -1.0f;
    if (!needsInfo && !needsReputation) {
        SendWithUserSlot("EVENT_USER_LOAD_SUCCESS", user);
        return;
    }
    StartUserObserver();
    if (needsInfo) {
        if (slot >= 0) {
            char parameter[16];
            Snprintf(parameter, sizeof parameter, "%u", static_cast<uint32_t>(slot));
            SendEvent("EVENT_USER_CACHING", parameter);
        }
        user->RequestUserInfo();
    } else {
        user->RequestReputation();
    }
}

void CUser::LoadUserAttributes(const char* name) {
    if (User* user = FindUser(name)) LoadAttributes(user, -1);
}

uint32_t CUser::LoadUserAttributesSlot(const char* name) {
    uint32_t slot = 0;
    while (slot < kMaxSlots && m_aSlots[slot] != nullptr) ++slot;
    if (!QUIB_CHECK_AS(slot < kMaxSlots, "false", "No user slots free")) return kMaxSlots;
    User* user = FindUser(name);
    if (user == nullptr) return slot;
    m_aSlots[slot] = user;
    LoadAttributes(user, static_cast<int32_t>(slot));
    return slot;
}

void CUser::WriteAttribute(User* user, IGetDataValue* attribute, ISetDataValue* out) {
    if (user == nullptr || attribute == nullptr || out == nullptr) return;
    if (attribute->GetType() == kIntegerType) {
        StatsStrategy* stats = GetStatsStrategy();
        if (stats != nullptr) out->SetInt32(stats->ExtractIntegerStat(user, attribute->GetInt32()));
        return;
    }
    if (attribute->GetType() != kStringType) return;
    char name[kAttributeNameSize] = {};
    attribute->GetUTF8String(name, kAttributeNameSize);
    if (StringNoCaseCompare(name, "DNF") == 0) {
        StatsStrategy* stats = GetStatsStrategy();
        if (stats != nullptr) out->SetInt32(stats->ExtractIntegerStat(user, 0));
    } else if (StringNoCaseCompare(name, "LEVEL") == 0) {
        out->SetInt32(user->GetLevel());
    } else if (StringNoCaseCompare(name, "USERCOLOR") == 0) {
        out->SetInt32(user->GetUserColour());
    } else if (StringNoCaseCompare(name, "RANK") == 0) {
        const int32_t rank = user->GetRank();
        if (rank == 0)
            out->SetUTF8String("-");
        else
            out->SetInt32(rank);
    } else if (StringNoCaseCompare(name, "COUNTRY") == 0) {
        char country[3] = {};
        user->GetCountry(country);
        out->SetUTF8String(country);
    } else if (StringNoCaseCompare(name, "PING") == 0) {
        out->SetInt32(user->GetLatencyCategory());
    } else if (StringNoCaseCompare(name, "REP") == 0) {
        out->SetFloat(user->GetReputation());
    } else if (StringNoCaseCompare(name, "GAME") == 0) {
        out->SetInt32(user->GetGame());
    }
}

void CUser::GetAttribute(const char* name, IGetDataValue* attribute, ISetDataValue* out) {
    WriteAttribute(FindUser(name), attribute, out);
}

void CUser::GetAttributeSlot(int32_t slot, IGetDataValue* attribute, ISetDataValue* out) {
    User* user = slot >= 0 ? GetSlotUser(static_cast<uint32_t>(slot)) : nullptr;
    if (user == nullptr) {
        if (out != nullptr) out->SetUTF8String("-");
        return;
    }
    WriteAttribute(user, attribute, out);
}

void CUser::ReleaseSlot(int32_t slot) {
    if (slot >= 0 && static_cast<uint32_t>(slot) < kMaxSlots) m_aSlots[slot] = nullptr;
}

namespace {

// The HUD and the lobby's login slot it shows a screen for; false without
// either.
bool HudForLobbySlot(Hud** hud, LoginSlot** slot) {
    Facade* facade = Facade::GetInstance();
    *slot = facade != nullptr ? facade->GetLobbyLoginSlot() : nullptr;
    *hud = *slot != nullptr ? facade->GetHud() : nullptr;
    return *hud != nullptr;
}

const char* HudFailureText(int32_t status) {
    if (status == Hud::kStatusUnknownUser) return "UNKNOWN_USER";
    return status == Hud::kStatusCancelled ? "CANCELLED" : "UNDEFINED";
}

}  // namespace

void CUser::OpenHudScreen(HudScreenOpener open, const char* name) {
    Hud* hud = nullptr;
    LoginSlot* slot = nullptr;
    const bool shown = HudForLobbySlot(&hud, &slot);
    if (!QUIB_CHECK_AS(slot != nullptr, "false", "Lobby login slot is not available") || !shown) return;
    CheckNoOperation();
    const uint32_t answers = m_uHudAnswers;
    RefPtr<Operation> operation = open(hud, slot, name, this);
    // A HUD may answer before it returns: then nothing is left to keep.
    m_pCurrentOperation = m_uHudAnswers == answers ? operation : nullptr;
}

void CUser::ShowSendMessage(const char* name) {
    OpenHudScreen([](Hud* hud, LoginSlot* slot, const char* user, CUser* self) {
        return hud->ShowSendMessage(slot, user, self);
    }, name);
}

void CUser::ShowProfile(const char* name) {
    OpenHudScreen([](Hud* hud, LoginSlot* slot, const char* user, CUser* self) {
        return hud->ShowProfile(slot, user, self);
    }, name);
}

void CUser::ShowFriendsList() {
    Hud* hud = nullptr;
    LoginSlot* slot = nullptr;
    if (HudForLobbySlot(&hud, &slot)) hud->ShowFriendsList(slot);
}

void CUser::ShowGameInvite() {
    Hud* hud = nullptr;
    LoginSlot* slot = nullptr;
    if (HudForLobbySlot(&hud, &slot)) hud->ShowGameInvite(slot);
}

void CUser::HudScreenAnswered(const char* event, const char* parameter) {
    ++m_uHudAnswers;
    m_pCurrentOperation = nullptr;
    SendEvent(event, parameter);
}

void CUser::HudMessageSent() { HudScreenAnswered("EVENT_USER_MESSAGE_SUCCESS"); }

void CUser::HudMessageFailed(int32_t status) {
    HudScreenAnswered("EVENT_USER_MESSAGE_FAILURE", HudFailureText(status));
}

void CUser::HudProfileShown() { HudScreenAnswered("EVENT_USER_PROFILE_SUCCESS"); }

void CUser::HudProfileFailed(int32_t status) {
    HudScreenAnswered("EVENT_USER_PROFILE_FAILURE", HudFailureText(status));
}

namespace {

constexpr uint32_t kGameSettings = 16;
constexpr uint32_t kInviteExtraSize = 256;

const char* InviteEvent(int request, bool success) {
    static const char* const kEvents[][2] = {
        {"EVENT_USER_INVITE_FAILURE", "EVENT_USER_INVITE_SUCCESS"},
        {"EVENT_USER_INVITE_REVOKE_FAILURE", "EVENT_USER_INVITE_REVOKE_SUCCESS"},
        {"EVENT_USER_INVITE_ACCEPT_FAILURE", "EVENT_USER_INVITE_ACCEPT_SUCCESS"},
        {"EVENT_USER_INVITE_DECLINE_FAILURE", "EVENT_USER_INVITE_DECLINE_SUCCESS"},
    };
    return kEvents[request][success ? 1 : 0];
}

// With the invitation manager switched off (or not there), invitations go
// through the network library's game manager.
bool InvitesThroughGameManager() {
    InvitationManagerConcrete* invitations = GetInvitationManager();
    return invitations == nullptr || !invitations->IsUsingInvitationManager();
}

GameSession* CurrentGameSession() {
    GameSessionManagerConcrete* manager = GetGameSessionManagerConcrete();
    return manager != nullptr ? manager->GetCurrentGameSession() : nullptr;
}

}  // namespace

void CUser::StartInviteRequest(InviteRequest request, Operation* operation) {
    m_eInviteRequest = request;
    m_pCurrentOperation = operation;
}

void CUser::SendGameInvite(const char* name, const char* message, IGetStringVector* tags, IGetStringVector* values) {
    CheckNoOperation();
    User* user = FindUser(name);
    if (user == nullptr) {
        SendEvent("EVENT_USER_INVITE_SEND_FAILURE");
        return;
    }
    if (InvitesThroughGameManager()) {
        StartInviteRequest(InviteRequest::Send, user->SendGameManagerInvite(message, this));
        return;
    }
    GameSession* session = CurrentGameSession();
    if (!QUIB_CHECK_AS(session != nullptr, "false", "You can only invite if you are part of a game session already.")) {
        SendEvent("EVENT_USER_INVITE_FAILURE");
        return;
    }
    Dictionary* sessionParameters = session->GetParameters();
    const char* sessionText = sessionParameters != nullptr ? sessionParameters->GetData() : nullptr;
    const uint32_t size = uint32_t(sessionText != nullptr ? StringLength(sessionText) + 1 : 1) + kInviteExtraSize;
    RefPtr<DictionaryConcrete> parameters =
        AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) DictionaryConcrete(size, GetDefaultMemoryStrategy()));
    if (parameters == nullptr) return;
    parameters->SetInteger("RK", session->HasSystemFlag18() ? 1 : 0);
    int32_t settings[kGameSettings];
    for (uint32_t i = 0; i < kGameSettings; ++i) {
        char key[8];
        Snprintf(key, sizeof key, "GS%u", i);
        settings[i] = sessionParameters != nullptr ? sessionParameters->GetInteger(key, -1) : -1;
    }
    parameters->SetStructure("GS", settings, kGameSettings);
    if (tags != nullptr && values != nullptr) {
        const bool matched = QUIB_CHECK_AS(tags->GetNumEntries() == values->GetNumEntries(), "false",
                                           "Custom invite parameters failure: Number of tags does not match number of values.");
        for (int32_t i = 0; matched && i < tags->GetNumEntries(); ++i) {
            char tag[kTagSize + 1] = {}, value[kTagSize + 1] = {};
            tags->GetString(i, tag, sizeof tag);
            values->GetString(i, value, sizeof value);
            parameters->SetString(tag, value);
        }
    }
    StartInviteRequest(InviteRequest::Send, user->SendGameInvite(parameters, this));
}

void CUser::RevokeGameInvite(const char* name) {
    CheckNoOperation();
    User* user = FindUser(name);
    InvitationOutgoing* invitation = user != nullptr ? user->GetOutgoingGameInvitation() : nullptr;
    if (invitation == nullptr) {
        SendEvent("EVENT_USER_INVITE_REVOKE_FAILURE");
        return;
    }
    StartInviteRequest(InviteRequest::Revoke, invitation->Revoke(this));
}

void CUser::AcceptGameInvite(const char* name) {
    CheckNoOperation();
    User* user = FindUser(name);
    if (user != nullptr && InvitesThroughGameManager()) {
        // Accepted, the game is joined as an accepted invitation's game is.
        m_iAcceptingGame = user->GetGameManagerInviteGame();
        Operation* answer = user->AnswerGameManagerInvite(true, this);
        if (answer == nullptr) {
            m_iAcceptingGame = 0;
            SendEvent("EVENT_USER_INVITE_ACCEPT_FAILURE");
            return;
        }
        StartInviteRequest(InviteRequest::Accept, answer);
        return;
    }
    InvitationIncoming* invitation = user != nullptr ? user->GetIncomingGameInvitation() : nullptr;
    if (invitation == nullptr) {
        SendEvent("EVENT_USER_INVITE_ACCEPT_FAILURE");
        return;
    }
    StartInviteRequest(InviteRequest::Accept, invitation->Accept(this));
}

void CUser::DeclineGameInvite(const char* name) {
    CheckNoOperation();
    User* user = FindUser(name);
    if (user != nullptr && InvitesThroughGameManager()) {
        Operation* answer = user->AnswerGameManagerInvite(false, this);
        if (answer == nullptr) {
            SendEvent("EVENT_USER_INVITE_DECLINE_FAILURE");
            return;
        }
        StartInviteRequest(InviteRequest::Decline, answer);
        return;
    }
    InvitationIncoming* invitation = user != nullptr ? user->GetIncomingGameInvitation() : nullptr;
    if (invitation == nullptr) {
        SendEvent("EVENT_USER_INVITE_DECLINE_FAILURE");
        return;
    }
    StartInviteRequest(InviteRequest::Decline, invitation->Decline(false, this));
}

void CUser::InvitationSucceeded(User*) {
    const int request = int(m_eInviteRequest) - 1;
    m_eInviteRequest = InviteRequest::None;
    m_pCurrentOperation = nullptr;
    if (request >= 0) SendEvent(InviteEvent(request, true));
}

void CUser::InvitationFailed(User*, int32_t) {
    const int request = int(m_eInviteRequest) - 1;
    m_eInviteRequest = InviteRequest::None;
    m_pCurrentOperation = nullptr;
    if (request >= 0) SendEvent(InviteEvent(request, false));
}

void CUser::UserInviteSucceeded(User* user) {
    if (m_eInviteRequest == InviteRequest::Accept && m_iAcceptingGame > 0) {
        char session[16];
        Snprintf(session, sizeof session, "%d", m_iAcceptingGame);
        HandInviteSession(session);
    }
    m_iAcceptingGame = 0;
    InvitationSucceeded(user);
}

void CUser::UserInviteFailed(User* user) {
    m_iAcceptingGame = 0;
    InvitationFailed(user, 0);
}

bool CUser::IsInvitingMeToGame(const char* name) {
    User* user = FindUser(name);
    if (user == nullptr) return false;
    return InvitesThroughGameManager() ? user->GetGameManagerInviteGame() > 0 : user->IsInvitingMeToGame();
}

bool CUser::IAmInvitingToGame(const char* name) {
    User* user = FindUser(name);
    return user != nullptr && user->IAmInvitingToGame();
}

void CUser::GetGameInvitation(const char* name, ISetDataCollection* out, IGetStringVector* tags) {
    if (out == nullptr) return;
    User* user = FindUser(name);
    InvitationIncoming* invitation = user != nullptr ? user->GetIncomingGameInvitation() : nullptr;
    Dictionary* parameters = invitation != nullptr ? invitation->GetParameters() : nullptr;
    if (parameters == nullptr) {
        out->SetBool("VALID", false);
        return;
    }
    out->SetInt32("RANKED", parameters->GetInteger("RK", -1));
    int32_t settings[kGameSettings] = {};
    parameters->GetStructure("GS", settings, kGameSettings);
    for (uint32_t i = 0; i < kGameSettings; ++i) {
        char key[8];
        Snprintf(key, sizeof key, "GS%u", i);
        out->SetInt32(key, settings[i]);
    }
    for (int32_t i = 0; tags != nullptr && i < tags->GetNumEntries(); ++i) {
        char tag[kTagSize + 1] = {}, value[kTagSize + 1] = {};
        tags->GetString(i, tag, sizeof tag);
        parameters->GetString(tag, "", value, sizeof value);
        out->SetUTF8String(tag, value);
    }
    out->SetBool("VALID", true);
}

void CUser::CheckInviteSender(const char* name) {
    CheckNoOperation();
    User* user = FindUser(name);
    if (user == nullptr) {
        SendEvent("EVENT_USER_INVITE_CHECK_SUCCESS", name != nullptr ? name : "");
        return;
    }
    m_pCurrentOperation = user->CheckInvite(name, this);
}

void CUser::UserInviteCheckSuccess(User* user) {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_USER_INVITE_CHECK_SUCCESS", user != nullptr ? user->GetName() : "");
}

void CUser::UserInviteCheckFailure(User* user) {
    m_pCurrentOperation = nullptr;
    SendEvent("EVENT_USER_INVITE_CHECK_FAILURE", user != nullptr ? user->GetName() : "");
}

void CUser::UserChanged(User* user) {
    if (m_bObserverRegistered && user != nullptr) SendEvent("EVENT_USER_CHANGED", user->GetName());
}

void CUser::UserInfoUpdated(User* user) { SendWithUserSlot("EVENT_USER_LOAD_SUCCESS", user); }

void CUser::UserInfoUpdateFailed(User* user) { SendWithUserSlot("EVENT_USER_LOAD_FAILURE", user); }

// This platform has no parental or account privileges: a local user may do
// everything, and without one nothing.
int32_t CUser::GetCommunicationLevel() { return AvailableUserLocal() != nullptr ? kLevelAllowed : 0; }
int32_t CUser::GetViewProfileLevel() { return AvailableUserLocal() != nullptr ? kLevelAllowed : 0; }
int32_t CUser::GetUserCreatedContentLevel() { return AvailableUserLocal() != nullptr ? kLevelAllowed : 0; }
int32_t CUser::GetPresenceLevel() { return AvailableUserLocal() != nullptr ? kLevelAllowed : 0; }
int32_t CUser::GetMultiPlayerGameLevel() { return AvailableUserLocal() != nullptr ? kLevelAllowed : 0; }

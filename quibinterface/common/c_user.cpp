// The user service. Invitations answer as for a user without any while the
// SDK offers no game invitations on this platform; the overlay's screens do
// nothing here.
#include "quibinterface/common/c_user.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/core/util/safe_string.h"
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

void CUser::ShowSendMessage(const char*) {
    Facade* facade = Facade::GetInstance();
    if (!QUIB_CHECK_AS(facade != nullptr && facade->GetLobbyLoginSlot() != nullptr, "false",
                       "Lobby login slot is not available"))
        return;
    CheckNoOperation();
}

void CUser::ShowProfile(const char* name) { ShowSendMessage(name); }

void CUser::SendGameInvite(const char* name, const char*, IGetStringVector* tags, IGetStringVector* values) {
    CheckNoOperation();
    if (tags != nullptr && values != nullptr)
        QUIB_CHECK_AS(tags->GetNumEntries() == values->GetNumEntries(), "false",
                      "Custom invite parameters failure: Number of tags does not match number of values.");
    // Without game invitations in the SDK no invitation can be sent.
    (void)FindUser(name);
    SendEvent("EVENT_USER_INVITE_SEND_FAILURE");
}

void CUser::RevokeGameInvite(const char* name) {
    CheckNoOperation();
    (void)FindUser(name);
    SendEvent("EVENT_USER_INVITE_REVOKE_FAILURE");
}

void CUser::AcceptGameInvite(const char* name) {
    CheckNoOperation();
    (void)FindUser(name);
    SendEvent("EVENT_USER_INVITE_ACCEPT_FAILURE");
}

void CUser::DeclineGameInvite(const char* name) {
    CheckNoOperation();
    (void)FindUser(name);
    SendEvent("EVENT_USER_INVITE_DECLINE_FAILURE");
}

bool CUser::IsInvitingMeToGame(const char*) { return false; }
bool CUser::IAmInvitingToGame(const char*) { return false; }

void CUser::GetGameInvitation(const char*, ISetDataCollection* out, IGetStringVector*) {
    if (out != nullptr) out->SetBool("VALID", false);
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

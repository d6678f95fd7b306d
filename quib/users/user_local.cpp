// The local user's base operations and this platform's local user.
#include "quib/users/user_local.h"

#include "pellnet/lobbyapi.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/user.h"
#include "quib/users/user_manager.h"

namespace Quib {

// Answers questions about the local user from the lobby login slot, the user manager and the lobby
// status. Identity rests on the login name, not on the name stored by SetName. The room record
// combines flags and locale from the lobby's own record with the level and a statistic of the
// cached user; sources that are absent leave zeros.
UserLocal* GetUserLocal() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsLocalUserAvailable()) return nullptr;
    return static_cast<UserLocal*>(facade->GetUserLocal());
}

LoginSlot* UserLocal::GetLobbyLoginSlot() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr ? facade->GetLobbyLoginSlot() : nullptr;
}

void UserLocal::SetName(const char* name) { StringnCopyTerminated(m_strName, name != nullptr ? name : "", sizeof m_strName); }

bool UserLocal::IsSameName(const char* name) { return Facade::IsSameUser(GetLoginName(), name); }

// Users are compared by name and not by pointer, so two objects for one name count as the same
// user.
bool UserLocal::IsSameUser(User* user) { return user != nullptr && IsSameName(user->GetName()); }

User* UserLocal::GetUser() {
    UserManager* manager = GetUserManager();
    const char* name = GetLoginName();
    return manager != nullptr && name != nullptr ? manager->GetUser(name) : nullptr;
}

void UserLocal::FillRoomAttributes(int32_t (&record)[kRoomAttributeWords]) {
    // Zeroed first, so without a lobby the flags and the locale below add nothing.
    LobbyUserT self = {};
    if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiStatus(lobby, PELL_FOURCC('s', 'e', 'l', 'f'), &self, sizeof self);
    uint32_t flags = static_cast<uint32_t>(record[0]);
    // Bits already in the record are kept and three are merged in. With a record word of 0, uFlags
    // 0x10C and uAttributes 0x4020, the result is 0x4104; the other bits are masked away.
    flags |= self.uFlags & 0x4u;
    flags |= self.uFlags & 0x100u;
    flags |= self.uAttributes & 0x4000u;
    record[0] = static_cast<int32_t>(flags);
    record[2] = 8;
    User* user = GetUser();
    const int32_t level = user != nullptr ? user->GetLevel() : 0;
    record[3] = level;
    record[4] = level;
    record[7] = level;
    StatsStrategy* stats = Quib::GetStatsStrategy();
    record[5] = stats != nullptr && user != nullptr ? stats->ExtractIntegerStat(user, 0) : 0;
    // This platform's dashboard reports a reputation of 0.
    const float reputation = 0.0f;
    if (reputation >= 0.0f) m_iLastReputation = static_cast<int32_t>(reputation);
    record[6] = m_iLastReputation;
    const uint32_t first = (static_cast<uint32_t>(self.iLocale) >> 8) & 0xFFu;
    const uint32_t second = static_cast<uint32_t>(self.iLocale) & 0xFFu;
    // Takes the low 16 bits of the locale, and gives 0 when the upper of those two bytes is 0. For
    // example, 0x656E5553 gives 0x55 * 256 + 0x53 = 21843.
    record[8] = first != 0 ? static_cast<int32_t>(first * 256 + second) : 0;
    record[9] = 0;
}

const char* UserLocalConcrete::GetLoginName() {
    LoginSlot* slot = GetLobbyLoginSlot();
    const char* name = slot != nullptr ? slot->GetLoginName() : nullptr;
    // The check reports a missing name but null is still returned, so callers must allow for it,
    // as GetUser does.
    QUIB_CHECK_AS(name != NULL, "pName != NULL", "How are we getting a UserLocal if there isn't a lobby login slot?");
    return name;
}

}  // namespace Quib

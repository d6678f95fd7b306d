// The room user list's sort rules; see lobby_sort.h.
#include "quib/lobby/lobby_sort.h"

#include <cstdlib>
#include <cstring>

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/users/user.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"
#include "pellnet/wire_values.h"

namespace Quib {
namespace {

// The persona of an entry, always terminated.
struct Name {
    // Copies the whole fixed-size field without relying on a terminator in it. The array is one
    // byte longer and zeroed before this body runs, so even a persona that fills the field ends in
    // a zero.
    explicit Name(const LobbyUserT* entry) { memcpy(text, entry->strPersona, LOBBYUSER_PERSONA_LEN); }
    char text[LOBBYUSER_PERSONA_LEN + 1] = {};
};

int32_t TieBreak(bool ascending, const LobbyUserT* a, const LobbyUserT* b) {
    const Name nameA(a), nameB(b);
    // Descending order swaps the arguments instead of negating the result.
    return ascending ? LobbyNameCmp(nameA.text, nameB.text) : LobbyNameCmp(nameB.text, nameA.text);
}

User* UserOf(const LobbyUserT* entry) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || !facade->IsGroupModuleAvailable(GroupModuleId::UserManager)) return nullptr;
    auto* manager = static_cast<UserManager*>(facade->GetUserManager());
    return manager != nullptr ? manager->GetUser(Name(entry).text) : nullptr;
}

int32_t Latency(const LobbyUserT* entry) {
    UserLocal* local = GetUserLocal();
    // The local user is recognised by name before the entry's latency text is looked at, so
    // whatever that text holds is ignored for them.
    if (local != nullptr && local->IsSameName(Name(entry).text)) return LobbySortByLatency::kLocalLatency;
    char text[sizeof entry->strLatency + 1] = {};
    memcpy(text, entry->strLatency, sizeof entry->strLatency);
    return pellnet::ParseWireValue(text, 0);
}

int32_t Level(const LobbyUserT* entry) {
    User* user = UserOf(entry);
    if (!QUIB_CHECK_AS(user != nullptr, "pUser != NULL", "Sorting a user that the user manager does not know."))
        return 0;
    return user->GetLevel();
}

int32_t InvitesMe(const LobbyUserT* entry) {
    User* user = UserOf(entry);
    // An unknown user simply counts as not inviting; unlike in Level, this is not reported.
    return user != nullptr && user->IsInvitingMeToGame() ? 1 : 0;
}

}  // namespace

int32_t LobbySortByName::Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) {
    return TieBreak(ascending, a, b);
}

int32_t LobbySortByLatency::Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) {
    const int32_t latencyA = Latency(a), latencyB = Latency(b);
    // A negative result puts a first: with latencies 30 and 80, ascending gives 30 - 80 = -50.
    const int32_t result = ascending ? latencyA - latencyB : latencyB - latencyA;
    return result != 0 ? result : TieBreak(ascending, a, b);
}

int32_t LobbySortBySkillLevel::Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) {
    const int32_t levelA = Level(a), levelB = Level(b);
    // The operands are the other way round than for latency, so ascending puts the higher level
    // first: levels 12 and 7 give 7 - 12 = -5, and a leads.
    const int32_t result = ascending ? levelB - levelA : levelA - levelB;
    return result != 0 ? result : TieBreak(ascending, a, b);
}

int32_t LobbySortByInvitation::Compare(bool ascending, const LobbyUserT* a, const LobbyUserT* b) {
    // Ascending puts the users who invite the local user to a game first.
    const int32_t invitingA = InvitesMe(a), invitingB = InvitesMe(b);
    const int32_t result = ascending ? invitingB - invitingA : invitingA - invitingB;
    return result != 0 ? result : TieBreak(ascending, a, b);
}

}  // namespace Quib

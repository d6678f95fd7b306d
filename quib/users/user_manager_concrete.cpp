// The user manager: finding and creating users, eviction from a full list,
// the per-frame pass and the lobby's user messages.
#include "quib/users/user_manager_concrete.h"

#include <algorithm>
#include <cstring>

#include "pellnet/nettick.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/facade/facade.h"
#include "quib/users/user_actions.h"

namespace Quib {

namespace {
// Keeps a bounded list of users by name, with one reference to each, and a list of actions with a
// separate sorted view. Users enter through GetUser, whether asked for by callers, by lobby
// messages or by game-manager invitations. They leave when a full list needs a slot or when the
// per-frame pass finds them expired and held by nobody else. That pass also reports changed users
// to the observers, so a change mark set in a callback is announced later and not at once.
constexpr uint32_t kUserMessage = PELL_FOURCC('u', 's', 'e', 'r');
constexpr uint32_t kNewUserMessage = PELL_FOURCC('+', 'u', 's', 'r');
constexpr uint32_t kUserLeftMessage = PELL_FOURCC('-', 'u', 's', 'r');
}  // namespace

UserManager* GetUserManager() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsUserManagerAvailable()) return nullptr;
    return static_cast<UserManager*>(facade->GetUserManager());
}

// The user pool has one block more than the list has slots, because GetUser builds the new user
// before it lets go of the one it replaces.
UserManagerConcrete::UserManagerConcrete(MemoryStrategy* strategy)
    : UserManager(strategy),
      m_pStrategy(strategy),
      m_UserPool(MemoryPool::BlockSizeFor(sizeof(UserConcrete)), kMaxUsers + 1, strategy),
      m_BoundActionPool(MemoryPool::BlockSizeFor(sizeof(BoundUserAction)), kMaxActions, strategy) {
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
    m_pLobby = GetLobbyHandle();
    if (m_pLobby != nullptr) {
        m_iLobbyCallbackId = LobbyApiSetCallback(m_pLobby, LOBBYAPI_KIND_USER, &LobbyMessageCallback, this);
        // A failed registration is stored as 0, which the destructor takes to mean that there is
        // no callback to clear.
        if (m_iLobbyCallbackId < 0) m_iLobbyCallbackId = 0;
    }
    if (Facade* facade = Facade::GetInstance()) m_pGameManager = facade->GetGameManagerApi();
    if (m_pGameManager != nullptr) GameManagerSetInviteCallback(m_pGameManager, &GameManagerInviteCallback, this);
    AddStandardUserActions(this, strategy);
}

// The callbacks carry a raw pointer to this manager, so they are withdrawn before the users are
// released. Each is withdrawn only if the facade still gives the same handle that was registered
// with; a handle since replaced is left alone.
UserManagerConcrete::~UserManagerConcrete() {
    if (m_pLobby != nullptr && m_iLobbyCallbackId > 0 && GetLobbyHandle() == m_pLobby)
        LobbyApiClearCallback(m_pLobby, m_iLobbyCallbackId);
    Facade* facade = Facade::GetInstance();
    if (m_pGameManager != nullptr && facade != nullptr && facade->GetGameManagerApi() == m_pGameManager)
        GameManagerSetInviteCallback(m_pGameManager, nullptr, nullptr);
    if (facade != nullptr) facade->GetProcessObservers().RemoveObserver(this);
    for (uint32_t i = 0; i < m_uActionCount; ++i) m_aActions[i] = nullptr;
    // Users that callers still hold outlive the pool's report, not its memory:
    // the list's references go first so the pool sees what is left.
    for (uint32_t i = 0; i < m_uUserCount; ++i) m_aUsers[i] = nullptr;
    m_uUserCount = 0;
}

void UserManagerConcrete::GameManagerInviteCallback(GameManagerRefT*, const GameManagerInviteT* invite, void* context) {
    auto* self = static_cast<UserManagerConcrete*>(context);
    // Creates the user when the name is new, so an invitation from someone not yet in the list is
    // kept too.
    UserConcrete* user = self->GetUser(invite->strFrom, true);
    if (user == nullptr) return;
    if (invite->iKind == GAMEMANAGER_INVITE_RECEIVED)
        user->ReceiveGameManagerInvite(invite->iGameId);
    else
        user->MarkChanged();
}

// One scan does two jobs: it looks for the name and remembers which user to replace. With expiries
// 5000, 0 and 0xFFFFFFFF, all held by the list alone, the second becomes the candidate. A
// reference count above 1 means that a caller still holds the user, so it is passed over.
UserConcrete* UserManagerConcrete::GetUser(const char* name, bool create) {
    if (!QUIB_CHECK_AS(name != NULL && name[0] != '\0', "pName != NULL && pName[0] != 0", "Empty name passed to GetUser!"))
        return nullptr;
    uint32_t candidate = 0;
    bool haveCandidate = false;
    uint32_t smallestExpiry = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < m_uUserCount; ++i) {
        UserConcrete* user = m_aUsers[i];
        if (user->IsSameName(name)) return user;
        // Users without a record (expiry 0) come first; a clock not started
        // (0xFFFFFFFF) never qualifies, as the comparison is strict.
        if (user->GetReferenceCount() == 1 && user->GetCacheExpiry() < smallestExpiry) {
            smallestExpiry = user->GetCacheExpiry();
            candidate = i;
            haveCandidate = true;
        }
    }
    if (!create) return nullptr;
    auto* user = new (__FILE__, __LINE__, 0, &m_UserPool) UserConcrete(name, this);
    if (!QUIB_CHECK_AS(user != NULL, "pUser != NULL", "UserManager could not allocate a user")) return nullptr;
    // Gives up the creation reference; storing the user in the list below adds the one that keeps
    // it alive. Callers get a plain pointer and must take their own reference to keep the user
    // beyond this.
    AutoRelease(user);
    if (m_uUserCount == kMaxUsers) {
        QUIB_WARN("m_Users.GetNumberOfElements() < kMaxUsers", "UserManager memory pool is full");
        m_aUsers[haveCandidate ? candidate : 0] = user;
    } else {
        m_aUsers[m_uUserCount++] = user;
    }
    return user;
}

void UserManagerConcrete::ProcessComplete() {
    const int32_t now = NetConnElapsed();
    // Runs backwards because removal moves the last user into the freed slot. With three users and
    // slot 1 expired, the user from slot 2 moves to slot 1; it has already been visited, so nobody
    // is skipped.
    for (uint32_t i = m_uUserCount; i-- > 0;) {
        UserConcrete* user = m_aUsers[i];
        if (user->IsChanged()) {
            // Cleared before the observers run, so a change they cause is kept for a later pass
            // and not wiped out.
            user->ClearChanged();
            Observable::TraceEvent("UserObserver", "UserChanged");
            m_Observers.Notify([user](UserObserver* o) { o->UserChanged(user); });
        }
        // The observers may have dropped or replaced users; look again.
        if (i >= m_uUserCount) continue;
        user = m_aUsers[i];
        const uint32_t expiry = user->GetCacheExpiry();
        // The signed difference keeps the comparison right when the millisecond clock wraps.
        // Expiry 1000 at time 1500 gives -500, so it has expired; expiry 0x10 at time 0xFFFFFFF0
        // gives 32, so it has not. Users without a record are not removed here; they stay until a
        // full list needs their slot.
        const bool expired = expiry != UserConcrete::kNoRecord && expiry != UserConcrete::kClockNotStarted &&
                             static_cast<int32_t>(expiry - static_cast<uint32_t>(now)) < 0;
        if (user->GetReferenceCount() == 1 && expired) {
            // Printed before the slot is overwritten, since that may release the last reference
            // and with it the name.
            m_DebugClient.Print(1, "Uncache %s.", user->GetName());
            --m_uUserCount;
            m_aUsers[i] = m_aUsers[m_uUserCount];
            m_aUsers[m_uUserCount] = nullptr;
        }
    }
}

void UserManagerConcrete::LobbyMessageCallback(LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* context) {
    static_cast<UserManagerConcrete*>(context)->HandleLobbyUserMessage(message);
}

void UserManagerConcrete::HandleLobbyUserMessage(const LobbyMsgT* message) {
    // A user leaving the lobby's list changes nothing here; the cached record runs out by its own
    // clock.
    if (message == nullptr || message->uKind == kUserLeftMessage) return;
    if (!QUIB_CHECK_AS(message->uKind == kUserMessage || message->uKind == kNewUserMessage, "false",
                       "Invalid message dispatched to us."))
        return;
    LobbyUserT record;
    if (LobbyApiExtractUserRecord(&record, message->pData != nullptr ? message->pData : "") != 0) return;
    if (record.strPersona[0] != '\0') {
        // A named record is complete enough to store directly, and the user is created if the name
        // is new.
        if (UserConcrete* user = GetUser(record.strPersona, true)) user->SetLobbyUserInfo(&record);
        return;
    }
    if (record.iUserId < 0) return;
    // A record without a name names its user through the lobby's list of
    // users: the user of that id is to be asked again.
    HashNumT* hash = m_pLobby != nullptr ? LobbyApiListGetHash(m_pLobby, LOBBYAPI_LIST_USERS) : nullptr;
    DispListItemT* entry = hash != nullptr ? HashNumFind(hash, record.iUserId) : nullptr;
    if (entry == nullptr) return;
    DispListT* users = LobbyApiListGetDisp(m_pLobby, LOBBYAPI_LIST_USERS);
    if (!QUIB_CHECK_AS(users != NULL, "pDispList != NULL", "DispList is NULL")) return;
    const auto* known = static_cast<const LobbyUserT*>(DispListGet(users, entry));
    if (known == nullptr) return;
    if (UserConcrete* user = GetUser(known->strPersona, true)) user->Uncache();
}

UserAction* UserManagerConcrete::GetUserActionAt(uint32_t index) {
    if (!QUIB_CHECK_AS(index < m_uActionCount, "uIndex < GetNumberOfElements()", "Action index out of range"))
        return nullptr;
    // The sorted view holds positions, not pointers. Actions added with priorities 30, 10 and 20
    // give the view 1, 2, 0, so index 0 returns the action added second.
    return m_aActions[m_aSorted[index]];
}

void UserManagerConcrete::AddUserAction(UserAction* action) {
    if (action == nullptr) return;
    // Duplicates are found by pointer, so two different actions with the same name can both be
    // listed.
    for (uint32_t i = 0; i < m_uActionCount; ++i)
        if (m_aActions[i] == action) return;
    if (!QUIB_CHECK_AS(m_uActionCount < kMaxActions, "m_uActionCount < kMaxActions",
                       "This list is too large for the capacity in this ListSorted object."))
        return;
    m_aActions[m_uActionCount++] = action;
    SortActions();
}

void UserManagerConcrete::RemoveUserAction(UserAction* action) {
    for (uint32_t i = 0; i < m_uActionCount; ++i) {
        if (m_aActions[i] != action) continue;
        // Closes the gap by shifting, not by swapping in the last action, because the order of
        // adding decides between equal priorities and which of two equal names is found first.
        for (uint32_t j = i + 1; j < m_uActionCount; ++j) m_aActions[j - 1] = m_aActions[j];
        m_aActions[--m_uActionCount] = nullptr;
        // Positions after the removed action have moved down by one, so the old view would point
        // at the wrong actions.
        SortActions();
        return;
    }
}

UserAction* UserManagerConcrete::FindUserAction(const char* identifier) {
    if (!QUIB_CHECK_AS(identifier != NULL, "pIdentifier != NULL", "Action identifier is NULL")) return nullptr;
    for (uint32_t i = 0; i < m_uActionCount; ++i)
        if (strcmp(m_aActions[i]->GetName(), identifier) == 0) return m_aActions[i];
    QUIB_WARN("false", "Requested Action not found: %s", identifier);
    return nullptr;
}

void UserManagerConcrete::SortActions() {
    // Starts again from the order of adding, and the stable sort then keeps that order among equal
    // priorities.
    for (uint32_t i = 0; i < m_uActionCount; ++i) m_aSorted[i] = i;
    std::stable_sort(m_aSorted, m_aSorted + m_uActionCount, [this](uint32_t a, uint32_t b) {
        return m_aActions[a]->GetPriority() < m_aActions[b]->GetPriority();
    });
}

// Tells the observers at once, unlike the change mark, which waits for the per-frame pass.
void UserManagerConcrete::NotifyInfoUpdated(User* user) {
    Observable::TraceEvent("UserObserver", "UserInfoUpdated");
    m_Observers.Notify([user](UserObserver* o) { o->UserInfoUpdated(user); });
}

void UserManagerConcrete::NotifyInfoUpdateFailed(User* user) {
    Observable::TraceEvent("UserObserver", "UserInfoUpdateFailed");
    m_Observers.Notify([user](UserObserver* o) { o->UserInfoUpdateFailed(user); });
}

}  // namespace Quib

/*
 * Keeps, for each registered invitation type, a list of incoming and one of outgoing invitations,
 * a chain of filters and a busy flag. A private lobby message is parsed and becomes either a new
 * incoming invitation, if the filters let it through, or an answer that takes a listed one away.
 * Local requests run as operations on the invitations themselves; when one ends it marks its
 * invitation, and ProcessComplete later removes the marked ones. Observers hear of changes through
 * Notify. The module functions at the end create the manager for the facade and give the users
 * code access to it.
 */
#include "quib/social/invitation_manager.h"

#include <cstring>
#include <initializer_list>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/social/social_links.h"
#include "quib/users/user_concrete.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager.h"

namespace Quib {
namespace {

// One switch for the whole process, not one per manager, so it keeps its value when a manager is
// replaced.
bool g_bUsingInvitationManager = true;

constexpr uint32_t kPrivateKind = PELL_FOURCC('p', 'r', 'i', 'v');

// The cast is unchecked: a User passed here must really be a UserConcrete. Null is ignored.
void MarkUserChanged(User* user) {
    if (user != nullptr) static_cast<UserConcrete*>(user)->MarkChanged();
}

}  // namespace

void SetUsingInvitationManager(bool on) { g_bUsingInvitationManager = on; }
bool IsUsingInvitationManager() { return g_bUsingInvitationManager; }

// The type is registered first, because AddFilter and an arriving message both look up its entry.
// The lobby, the filter and the process observers all get a plain pointer to this manager, so the
// destructor has to undo the outside registrations.
InvitationManagerConcrete::InvitationManagerConcrete(MemoryStrategy* memory)
    : InvitationManager(memory), m_pMemory(memory) {
    RegisterType(kInvitationTypeGame, kGameIncomingCapacity, kGameOutgoingCapacity, kGameFilterCapacity);
    if (LobbyApiRefT* lobby = GetLobbyHandle())
        m_iMessageCallback = LobbyApiSetCallback(lobby, LOBBYAPI_KIND_LOBBY, &OnPrivateMessage, this);
    m_pGameFilter = AutoRelease(new (__FILE__, __LINE__, 0, memory) InvitationFilterIncomingGameConcrete(this));
    if (m_pGameFilter != nullptr) AddFilter(m_pGameFilter, false);
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
}

// Leaves the process observers and the lobby callback before the lists go, so neither can reach a
// half-destroyed manager. Emptying the entries releases the invitations, and one whose last
// reference goes cancels its pending operation.
InvitationManagerConcrete::~InvitationManagerConcrete() {
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
    if (m_iMessageCallback > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiClearCallback(lobby, m_iMessageCallback);
    for (TypeEntry& entry : m_aTypes) entry = TypeEntry{};
    m_pGameFilter = nullptr;
}

// Takes the first slot whose type is 0. Because 0 marks a free slot, it cannot serve as a type
// itself. A full table is reported and changes nothing.
void InvitationManagerConcrete::RegisterType(uint32_t type, uint32_t incoming, uint32_t outgoing, uint32_t filters) {
    for (TypeEntry& entry : m_aTypes) {
        if (entry.type != 0) continue;
        entry.type = type;
        entry.incoming = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) List<InvitationAbstract>(incoming, m_pMemory));
        entry.outgoing = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) List<InvitationAbstract>(outgoing, m_pMemory));
        entry.filters = AutoRelease(new (__FILE__, __LINE__, 0, m_pMemory) List<InvitationFilter>(filters, m_pMemory));
        entry.incomingCapacity = incoming;
        entry.outgoingCapacity = outgoing;
        entry.filterCapacity = filters;
        entry.busy = false;
        return;
    }
    QUIB_FAIL("false", "Invalid type");
}

// Drops the lists, the filters and the busy flag together, without sending observers a REMOVED
// event for the invitations in them.
void InvitationManagerConcrete::RemoveType(uint32_t type) {
    if (TypeEntry* entry = Entry(type)) *entry = TypeEntry{};
}

// An unregistered type is reported and gives null, so callers must test the result before they use
// the lists.
InvitationManagerConcrete::TypeEntry* InvitationManagerConcrete::Entry(uint32_t type) {
    for (TypeEntry& entry : m_aTypes)
        if (entry.type != 0 && entry.type == type) return &entry;
    QUIB_FAIL("false", "Invalid type");
    return nullptr;
}

// The flag does not count: after two calls, the second of them reported, a single SetAvailable
// makes the type available again.
void InvitationManagerConcrete::SetBusy(uint32_t type) {
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return;
    QUIB_CHECK_AS(!entry->busy, "false", "Attempt to set busy when already busy.");
    entry->busy = true;
}

void InvitationManagerConcrete::SetAvailable(uint32_t type) {
    if (TypeEntry* entry = Entry(type)) entry->busy = false;
}

bool InvitationManagerConcrete::IsBusy(uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr && entry->busy;
}

bool InvitationManagerConcrete::IsUsingInvitationManager() { return Quib::IsUsingInvitationManager(); }

// Invitations that are held, completed or in the middle of a request are passed over. With times
// 50, 30 and 30 in list order, all idle, the second one is returned.
InvitationIncoming* InvitationManagerConcrete::GetOldestInvitation(uint32_t type) {
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return nullptr;
    InvitationAbstract* oldest = nullptr;
    for (uint32_t i = 0; i < entry->incoming->GetNumberOfElements(); ++i) {
        InvitationAbstract* invitation = entry->incoming->GetElementAt(i);
        if (!invitation->IsIdle()) continue;
        // Strictly older only: on a tie the earlier list position stays.
        if (oldest == nullptr || invitation->GetTimestamp()->GetTime() < oldest->GetTimestamp()->GetTime())
            oldest = invitation;
    }
    return oldest;
}

// Starts the requests but does not empty the lists: each invitation stays until its operation has
// ended and ProcessComplete removes it. `busy` chooses between the "[BUSY]" and "[DECL]" messages
// for the incoming ones.
void InvitationManagerConcrete::DeclineAndRevokeAll(uint32_t type, bool busy) {
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return;
    // Counts down so that an entry which leaves the list during the call does not shift the ones
    // still to be visited.
    for (uint32_t i = entry->incoming->GetNumberOfElements(); i-- > 0;) {
        InvitationAbstract* invitation = entry->incoming->GetElementAt(i);
        if (invitation->IsIdle()) invitation->Decline(busy, nullptr);
    }
    RevokeOutgoing(type);
}

// A send that succeeded leaves its invitation idle, so it is revoked here; one whose send is still
// running is skipped.
void InvitationManagerConcrete::RevokeOutgoing(uint32_t type) {
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return;
    for (uint32_t i = entry->outgoing->GetNumberOfElements(); i-- > 0;) {
        InvitationAbstract* invitation = entry->outgoing->GetElementAt(i);
        if (invitation->IsIdle()) invitation->Revoke(nullptr);
    }
}

// The invitation is listed and the SENT event goes out before the message does, so observers can
// already find it, and the event does not mean that the send succeeded. If the send then fails,
// the invitation is marked completed and ProcessComplete removes it.
Operation* InvitationManagerConcrete::SendGameInvitation(User* user, Dictionary* parameters,
                                                         InvitationSendCallback* callback) {
    auto* invitation =
        new (__FILE__, __LINE__, 0, m_pMemory) InvitationGameConcrete(user, INVITATION_CONTEXT_OUTGOING, parameters, m_pMemory);
    if (!QUIB_CHECK(invitation != NULL, kNullObjectMessage)) return nullptr;
    // This reference keeps the invitation alive until Send returns, even if an observer takes it
    // out of the list during the event.
    RefPtr<InvitationAbstract> held = AutoRelease(invitation);
    AddOutgoing(invitation);
    Notify(invitation, INVITATION_EVENT_SENT);
    return invitation->Send(callback);
}

// Compares with IsSameUser, not by pointer, so two objects for the same player can match. The
// first match in list order wins, and an invitation without a user is skipped.
InvitationAbstract* InvitationManagerConcrete::FindIn(List<InvitationAbstract>* list, User* user) {
    if (list == nullptr || user == nullptr) return nullptr;
    for (uint32_t i = 0; i < list->GetNumberOfElements(); ++i) {
        InvitationAbstract* invitation = list->GetElementAt(i);
        if (invitation->GetUser() != nullptr && invitation->GetUser()->IsSameUser(user)) return invitation;
    }
    return nullptr;
}

InvitationAbstract* InvitationManagerConcrete::FindIncoming(User* user, uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr ? FindIn(entry->incoming, user) : nullptr;
}

InvitationAbstract* InvitationManagerConcrete::FindOutgoing(User* user, uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr ? FindIn(entry->outgoing, user) : nullptr;
}

// Counts held and completed invitations too, as long as they are still in the list.
bool InvitationManagerConcrete::HasIncoming(uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr && entry->incoming->GetNumberOfElements() > 0;
}

bool InvitationManagerConcrete::HasOutgoing(uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr && entry->outgoing->GetNumberOfElements() > 0;
}

// Hands out the manager's own list, not a copy, so changes made through it take effect here
// without any event.
List<InvitationAbstract>* InvitationManagerConcrete::GetIncomingList(uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr ? entry->incoming.Get() : nullptr;
}

List<InvitationAbstract>* InvitationManagerConcrete::GetOutgoingList(uint32_t type) {
    TypeEntry* entry = Entry(type);
    return entry != nullptr ? entry->outgoing.Get() : nullptr;
}

// Contexts other than outgoing are measured against the incoming list. The test is for one more
// place: a list that already holds its capacity gives false, as does an unknown type.
bool InvitationManagerConcrete::HasRoom(uint32_t type, int32_t context) {
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return false;
    if (context == INVITATION_CONTEXT_OUTGOING) return entry->outgoing->GetNumberOfElements() < entry->outgoingCapacity;
    return entry->incoming->GetNumberOfElements() < entry->incomingCapacity;
}

// Order matters, because ReceiveInvitation asks the filters from the front and stops at the first
// refusal. A filter that is already listed keeps its place, whatever `append` says.
void InvitationManagerConcrete::AddFilter(InvitationFilter* filter, bool append) {
    TypeEntry* entry = filter != nullptr ? Entry(filter->GetType()) : nullptr;
    if (entry == nullptr || entry->filters->ContainsElement(filter)) return;
    if (entry->filters->GetNumberOfElements() >= entry->filterCapacity) {
        QUIB_FAIL("false", "Filter list full.");
        return;
    }
    if (append) {
        entry->filters->AddElement(filter);
        return;
    }
    // In front: rebuild the order with the new filter first.
    RefPtr<InvitationFilter> kept[kGameFilterCapacity];
    uint32_t count = 0;
    // The references in `kept` hold the filters while they are out of the list. With A and B
    // listed and C new, the list is emptied into A, B and refilled as C, A, B.
    while (entry->filters->GetNumberOfElements() > 0 && count < kGameFilterCapacity) {
        kept[count++] = entry->filters->GetElementAt(0);
        entry->filters->RemoveElementAt(0);
    }
    entry->filters->AddElement(filter);
    for (uint32_t i = 0; i < count; ++i) entry->filters->AddElement(kept[i]);
}

void InvitationManagerConcrete::RemoveFilter(InvitationFilter* filter) {
    TypeEntry* entry = filter != nullptr ? Entry(filter->GetType()) : nullptr;
    if (entry != nullptr) entry->filters->RemoveElement(filter);
}

// Lists the invitation without asking the filters and without an event; ReceiveInvitation does
// both for invitations from the lobby.
void InvitationManagerConcrete::AddIncoming(InvitationAbstract* invitation) {
    TypeEntry* entry = Entry(invitation->GetType());
    if (entry == nullptr || entry->incoming->ContainsElement(invitation)) return;
    entry->incoming->AddElement(invitation);
    MarkUserChanged(invitation->GetUser());
}

void InvitationManagerConcrete::AddOutgoing(InvitationAbstract* invitation) {
    TypeEntry* entry = Entry(invitation->GetType());
    if (entry == nullptr || entry->outgoing->ContainsElement(invitation)) return;
    entry->outgoing->AddElement(invitation);
    MarkUserChanged(invitation->GetUser());
}

// Chosen by the context, which stays the same for the invitation's life, and not by the state,
// which answers change.
void InvitationManagerConcrete::Notify(InvitationAbstract* invitation, int32_t event) {
    if (invitation->GetContext() == INVITATION_CONTEXT_OUTGOING)
        m_Observers.Notify([&](InvitationObserver* o) { o->InvitationOutgoingEvent(invitation, event); });
    else
        m_Observers.Notify([&](InvitationObserver* o) { o->InvitationIncomingEvent(invitation, event); });
}

void InvitationManagerConcrete::Remove(List<InvitationAbstract>* list, InvitationAbstract* invitation) {
    // The list may hold the last reference, and the invitation is still needed for the event and
    // the user. The event follows the removal, so observers no longer find it in the list.
    RefPtr<InvitationAbstract> keep = invitation;
    list->RemoveElement(invitation);
    Notify(invitation, INVITATION_EVENT_REMOVED);
    MarkUserChanged(invitation->GetUser());
}

// Acts as if the user had revoked the incoming invitation and declined the outgoing one. An
// incoming invitation with a request under way is left alone, so that its operation can end by
// itself and report to its callback.
void InvitationManagerConcrete::HandleUserGone(User* user) {
    TypeEntry* entry = Entry(kInvitationTypeGame);
    if (entry == nullptr) return;
    if (InvitationAbstract* incoming = FindIn(entry->incoming, user); incoming != nullptr && !incoming->HasPendingOperation())
        ReceiveAnswer(user, kInvitationTypeGame, INVITATION_MESSAGE_REVOKE);
    if (FindIn(entry->outgoing, user) != nullptr) ReceiveAnswer(user, kInvitationTypeGame, INVITATION_MESSAGE_DECLINE);
}

// ---- Messages --------------------------------------------------------------

void InvitationManagerConcrete::OnPrivateMessage(LobbyApiRefT*, int32_t, const LobbyMsgT* message, void* context) {
    // The lobby passes other kinds of message here as well; those and messages without data are
    // ignored.
    if (message != nullptr && message->uKind == kPrivateKind && message->pData != nullptr)
        static_cast<InvitationManagerConcrete*>(context)->PrivateMessageReceived(message->pData);
}

// A send creates an invitation, another known kind is an answer to one, and an unknown kind (-1)
// or a sender without a user is dropped.
void InvitationManagerConcrete::PrivateMessageReceived(const char* text) {
    const uint32_t size = InvitationMessageBufferSize(text);
    MemoryStrategy* memory = GetDefaultMemoryStrategy();
    char* buffer = static_cast<char*>(memory->MemoryAllocate(size, __FILE__, __LINE__, 0));
    if (!QUIB_CHECK(buffer != NULL, kNullObjectMessage)) return;
    InvitationMessage message;
    if (ParseInvitationMessage(text, buffer, size, &message)) {
        UserManager* users = GetUserManager();
        RefPtr<User> user = users != nullptr ? users->GetUser(message.strSender) : nullptr;
        if (user != nullptr && message.iKind == INVITATION_MESSAGE_SEND) {
            RefPtr<DictionaryConcrete> parameters = DictionaryConcrete::CreateFromText(
                uint32_t(strlen(message.pParameters)) + 1, message.pParameters, memory);
            ReceiveInvitation(user, message.uType, parameters);
        } else if (user != nullptr && message.iKind >= 0) {
            ReceiveAnswer(user, message.uType, message.iKind);
        }
    }
    // message.pParameters points into this buffer, so the dictionary must be built and the message
    // handled before it is freed.
    memory->MemoryDeallocate(buffer);
}

void InvitationManagerConcrete::ReceiveInvitation(User* sender, uint32_t type, Dictionary* parameters) {
    if (!QUIB_CHECK_AS(type == kInvitationTypeGame, "false", "Invalid invitation type.")) return;
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return;
    auto* invitation = new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy())
        InvitationGameConcrete(sender, INVITATION_CONTEXT_INCOMING, parameters, GetDefaultMemoryStrategy());
    if (!QUIB_CHECK(invitation != NULL, kNullObjectMessage)) return;
    RefPtr<InvitationAbstract> held = AutoRelease(invitation);
    // The older invitation from this sender goes before the filters run. It therefore no longer
    // takes up room: with a full list, the replacement still passes HasRoom. It also stays gone if
    // the new one is then refused, and its REMOVED event comes before the new one's RECEIVED.
    if (InvitationAbstract* old = FindIn(entry->incoming, sender)) Remove(entry->incoming, old);
    // Anything but 1 ends the matter: later filters are not asked, and the invitation is neither
    // listed nor announced.
    for (uint32_t i = 0; i < entry->filters->GetNumberOfElements(); ++i)
        if (entry->filters->GetElementAt(i)->Filter(invitation) != 1) return;
    invitation->SetState(INVITATION_STATE_INCOMING);
    entry->incoming->AddElement(invitation);
    Notify(invitation, INVITATION_EVENT_RECEIVED);
    MarkUserChanged(sender);
}

// A revoke concerns an invitation the local player received; the other answers concern one the
// local player sent. If nothing from that user is listed, the answer is ignored.
void InvitationManagerConcrete::ReceiveAnswer(User* sender, uint32_t type, int32_t kind) {
    TypeEntry* entry = Entry(type);
    if (entry == nullptr) return;
    const bool incoming = kind == INVITATION_MESSAGE_REVOKE;
    List<InvitationAbstract>* list = incoming ? entry->incoming.Get() : entry->outgoing.Get();
    // Held by reference, because Remove takes it out of the list and the answer's event still
    // needs it.
    RefPtr<InvitationAbstract> invitation = FindIn(list, sender);
    if (invitation == nullptr) return;
    int32_t event = INVITATION_EVENT_BUSY;
    switch (kind) {
        case INVITATION_MESSAGE_REVOKE:
            invitation->SetState(INVITATION_STATE_REVOKED);
            event = INVITATION_EVENT_REVOKED;
            break;
        case INVITATION_MESSAGE_DECLINE:
            invitation->SetState(INVITATION_STATE_DECLINED);
            event = INVITATION_EVENT_DECLINED;
            break;
        case INVITATION_MESSAGE_ACCEPT:
            invitation->SetState(INVITATION_STATE_ACCEPTED);
            event = INVITATION_EVENT_ACCEPTED;
            break;
        default: break;  // busy keeps the state
    }
    // The state is set before both events, so observers already see the outcome. A decline gives
    // state DECLINED, then the REMOVED event, then the DECLINED event.
    Remove(list, invitation);
    Notify(invitation, event);
}

// Removal waits for this call, so an ending operation only marks its invitation and does not
// change the lists under a loop that may be running over them.
void InvitationManagerConcrete::ProcessComplete() {
    TypeEntry* entry = Entry(kInvitationTypeGame);
    if (entry == nullptr) return;
    for (List<InvitationAbstract>* list : {entry->incoming.Get(), entry->outgoing.Get()}) {
        for (uint32_t i = list->GetNumberOfElements(); i-- > 0;) {
            // Remove notifies observers, who may take out further entries. If three entries shrink
            // to none while i is 2, indexes 1 and 0 no longer exist and are skipped.
            if (i >= list->GetNumberOfElements()) continue;
            InvitationAbstract* invitation = list->GetElementAt(i);
            if (invitation->IsCompleted()) Remove(list, invitation);
        }
    }
}

// ---- The incoming-game filter ----------------------------------------------

int32_t InvitationFilterIncomingGameConcrete::Filter(InvitationAbstract* invitation) {
    QUIB_CHECK_AS(invitation->GetType() == GetType(), "false", "Filter type does not match invitation type.");
    User* sender = invitation->GetUser();
    // Tested before busy, so a blocked sender gets a plain decline even while the player is busy.
    if (sender != nullptr && sender->IsBlocked()) {
        invitation->Decline(false, nullptr);
        return 0;
    }
    // A full list is answered like a busy player. The new invitation is not listed yet at this
    // point, so it does not count against its own room.
    if (m_pManager->IsBusy(kInvitationTypeGame) || !m_pManager->HasRoom(kInvitationTypeGame, INVITATION_CONTEXT_INCOMING)) {
        invitation->Decline(true, nullptr);
        return 0;
    }
    int32_t session = -1;
    if (GetUserLocal() != nullptr && GetCurrentGameSessionId(&session) && session == invitation->GetQuery()) {
        invitation->Decline(false, nullptr);
        return 0;
    }
    return 1;
}

// ---- Module ----------------------------------------------------------------

InvitationManagerConcrete* GetInvitationManager() {
    Facade* facade = Facade::GetInstance();
    // The cast gives null for a null module as well as for one of another class, so callers have a
    // single case to test.
    Module* module = facade != nullptr && facade->IsInvitationManagerAvailable() ? facade->GetInvitationManager() : nullptr;
    // Facades of other builds hold another manager there.
    return dynamic_cast<InvitationManagerConcrete*>(module);
}

namespace {
// The second argument is not used; the capacities come from the manager's constants.
Module* CreateInvitationManager(MemoryStrategy* strategy, uint32_t) {
    auto* manager = new (__FILE__, __LINE__, 0, strategy) InvitationManagerConcrete(strategy);
    return manager != nullptr ? AutoRelease(manager) : nullptr;
}
}  // namespace

namespace {

// The users' view of the manager of the moment.
class UsersInvitations final : public UserInvitationLink {
  public:
    // The manager is looked up on every call and not kept, so a replaced manager is picked up and
    // a missing one gives null.
    Operation* SendGameInvite(User* user, Dictionary* parameters, InvitationSendCallback* callback) override {
        InvitationManagerConcrete* manager = GetInvitationManager();
        return manager != nullptr ? manager->SendGameInvitation(user, parameters, callback) : nullptr;
    }
    InvitationIncoming* FindIncomingGame(User* user) override {
        InvitationManagerConcrete* manager = GetInvitationManager();
        return manager != nullptr ? manager->FindIncoming(user, kInvitationTypeGame) : nullptr;
    }
    InvitationOutgoing* FindOutgoingGame(User* user) override {
        InvitationManagerConcrete* manager = GetInvitationManager();
        return manager != nullptr ? manager->FindOutgoing(user, kInvitationTypeGame) : nullptr;
    }
} g_UsersInvitations;

}  // namespace

// Can run before a manager exists: the factory creates it later, and the link looks it up on use.
// The link object is static, so the pointer stays valid for the rest of the run.
void InstallInvitationManager() {
    SetGroupModuleFactory(GroupModuleId::InvitationManager, GroupModuleFactory{&CreateInvitationManager});
    SetUserInvitationLink(&g_UsersInvitations);
}

}  // namespace Quib

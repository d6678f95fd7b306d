// Friend and block list edits started by actions; see action.h.
#include "quib/core/activity/action.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"

namespace Quib {
namespace {

// Turns an action into an operation that is processed step by step. StartOperation wraps the
// action, observer and persona in a strategy; OperationProcess sends the list request, waits, then
// sends the update, while ReplyCallback moves m_iStep on between those calls. AfterListReply
// decides from the fetched text whether an update is due and, for a remove, prepares the new list.
// An edit that is not cancelled ends in Finish, which performs the action and then raises the
// observer's event.
constexpr uint32_t kGetCommand = PELL_FOURCC('f', 'g', 'e', 't');
constexpr uint32_t kUpdateCommand = PELL_FOURCC('f', 'u', 'p', 'd');
constexpr int32_t kRequestTextSize = 256;

// Adds and removes differ in both the check after the fetch and the form of the update.
// OperationProcess deals with kOther before any request is sent, so it does not reach this choice
// there.
bool IsAdd(FriendBlockOperationStrategy::Kind kind) {
    return kind == FriendBlockOperationStrategy::kAddFriend || kind == FriendBlockOperationStrategy::kAddBlock;
}

const char* ListTag(FriendBlockOperationStrategy::Kind kind) {
    return kind == FriendBlockOperationStrategy::kAddFriend || kind == FriendBlockOperationStrategy::kRemoveFriend
               ? "FRIEND"
               : "BLOCK";
}

}  // namespace

// The strategy and the operation both use the persistent memory strategy. The result is null when
// the strategy could not be allocated or there is no operation manager.
Operation* ActionAbstract::StartOperation(ActionObserver* observer, const char* targetPersona) {
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    auto* strategy =
        new (__FILE__, __LINE__, 0, persistent) FriendBlockOperationStrategy(this, observer, targetPersona);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(strategy != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(strategy);
    return manager->CreateOperation(0, strategy, persistent);
}

// The kind is fixed here from the action's name. A null action also becomes kOther, but
// OperationProcess tests for the null action first. The persona buffer holds 12 characters and the
// terminator.
FriendBlockOperationStrategy::FriendBlockOperationStrategy(Action* action, ActionObserver* observer,
                                                           const char* persona)
    : m_pAction(action), m_pObserver(this, observer), m_eKind(action != nullptr ? KindOf(action->GetName()) : kOther) {
    if (persona != nullptr) StringnCopyTerminated(m_strPersona, persona, kPersonaSize);
}

// An id above 0 in a wait step marks a request still open. ReplyCallback and OperationCancel both
// reset the id, so an answered or already cancelled request is not cancelled here.
FriendBlockOperationStrategy::~FriendBlockOperationStrategy() {
    // No reply may reach a deleted strategy.
    if ((m_iStep == kWaitGet || m_iStep == kWaitUpdate) && GetLobbyHandle() != nullptr && m_iRequestId > 0)
        LobbyApiCancelCB(GetLobbyHandle(), m_iRequestId);
}

// The match is exact and case-sensitive; any other name gives kOther, which performs the action
// without a lobby request.
FriendBlockOperationStrategy::Kind FriendBlockOperationStrategy::KindOf(const char* name) {
    if (name == nullptr) return kOther;
    if (strcmp(name, "QUIB_ADD_FRIEND") == 0) return kAddFriend;
    if (strcmp(name, "QUIB_REMOVE_FRIEND") == 0) return kRemoveFriend;
    if (strcmp(name, "QUIB_REMOVE_BLOCK") == 0) return kRemoveBlock;
    if (strcmp(name, "QUIB_ADD_BLOCK") == 0) return kAddBlock;
    return kOther;
}

// An error code decides before the text is looked at, and a null text counts as an empty one.
// `list` is written only for a remove that found the persona.
int32_t FriendBlockOperationStrategy::AfterListReply(Kind kind, int32_t errorCode, const char* text,
                                                     const char* persona, char (&list)[kListSize]) {
    if (errorCode != 0) return kRefused;
    if (text == nullptr) text = "";
    const bool present = persona[0] != '\0' && strstr(text, persona) != nullptr;
    if (IsAdd(kind)) {
        if (present) return kAlreadyListed;
        // Entries are commas plus one. A text with 23 commas has 24 entries and leaves room for
        // the new one; 24 commas make 25, which is kMaxEntries, and give kListFull.
        int32_t entries = 1;
        for (const char* p = text; *p != '\0'; ++p) entries += *p == ',';
        return entries < kMaxEntries ? kSendUpdate : kListFull;
    }
    if (!present) return kNotListed;
    // The list is what follows the first '='; it is copied because the cut is made in place. For
    // "FRIEND=ann,bob,cy" and persona "bob", the copy is "ann,bob,cy", `after` points at ",cy",
    // and the result is "ann,cy". Removing "cy" instead ends the text at the comma before it:
    // "ann,bob".
    const char* equals = strchr(text, '=');
    StringnCopyTerminated(list, equals != nullptr ? equals + 1 : "", kListSize);
    char* found = strstr(list, persona);
    if (found == nullptr) return kSendUpdate;  // only outside the list part: nothing to cut
    const size_t length = strlen(persona);
    char* after = found + length;
    if (*after == ',') {
        // Source and target overlap, hence memmove. The extra 1 takes the terminator along: "cy"
        // moves as 3 bytes.
        memmove(found, after + 1, strlen(after + 1) + 1);
    } else if (*after == '\0') {
        // The last entry takes the comma before it along; the only one
        // leaves the list empty.
        if (found == list)
            list[0] = '\0';
        else
            found[-1] = '\0';
    }
    // Otherwise the persona is only part of a longer entry: the list stays.
    return kSendUpdate;
}

// Only picks the next step; events are raised later, from OperationProcess. The id is cleared
// first because the request has been answered and must not be cancelled any more.
void FriendBlockOperationStrategy::ReplyCallback(LobbyApiRefT*, const LobbyMsgT* reply, void* context) {
    auto* self = static_cast<FriendBlockOperationStrategy*>(context);
    self->m_iRequestId = 0;
    if (self->m_iStep == kWaitGet)
        self->m_iStep = AfterListReply(self->m_eKind, reply->iCode, reply->pData, self->m_strPersona, self->m_strList);
    else if (self->m_iStep == kWaitUpdate)
        self->m_iStep = reply->iCode != 0 ? kRefused : kDone;
}

// An id of 0 or less means the request did not start. It is treated like a refusal by the lobby,
// so the next OperationProcess ends the edit with step 5.
void FriendBlockOperationStrategy::Send(uint32_t command, const char* text) {
    const int32_t id = LobbyApiRequestCB(GetLobbyHandle(), command, text, &ReplyCallback, this);
    if (id <= 0) {
        m_iStep = kRefused;
        return;
    }
    m_iRequestId = id;
    m_iStep = command == kGetCommand ? kWaitGet : kWaitUpdate;
}

void FriendBlockOperationStrategy::Finish(bool success) {
    // The local reference keeps the action alive through PerformAction and the observer call.
    // PerformAction runs for a failed edit as well, before the event is raised.
    RefPtr<Action> action = m_pAction;
    ActionObserver* observer = m_pObserver;
    if (action != nullptr) action->PerformAction();
    if (observer == nullptr) return;
    const int32_t step = m_iStep;
    switch (m_eKind) {
        case kAddFriend: success ? observer->FriendAdded() : observer->FriendNotAdded(step); break;
        case kRemoveFriend: success ? observer->FriendRemoved() : observer->FriendNotRemoved(step); break;
        case kAddBlock: success ? observer->BlockAdded() : observer->BlockNotAdded(step); break;
        case kRemoveBlock: success ? observer->BlockRemoved() : observer->BlockNotRemoved(step); break;
        default: break;
    }
}

// True asks for another call and false ends the operation. List edits take several calls, one step
// at a time; a null action or one of kind kOther is finished in the first.
bool FriendBlockOperationStrategy::OperationProcess(Operation*) {
    if (m_pAction == nullptr) {
        if (m_pObserver != nullptr) m_pObserver->ActionPerformed(nullptr);
        return false;
    }
    if (m_eKind == kOther) {
        m_pAction->PerformAction();
        if (m_pObserver != nullptr) m_pObserver->ActionPerformed(m_pAction);
        return false;
    }
    char text[kRequestTextSize] = {};
    switch (m_iStep) {
        case kSendGet:
            TagFieldSetString(text, kRequestTextSize, "TAG", ListTag(m_eKind));
            Send(kGetCommand, text);
            return true;
        case kWaitGet:
        case kWaitUpdate:
            return true;
        case kSendUpdate:
            TagFieldSetString(text, kRequestTextSize, "TAG", ListTag(m_eKind));
            // An add names just the new persona, while a remove sets the list from m_strList,
            // which AfterListReply has filled.
            if (IsAdd(m_eKind))
                TagFieldSetString(text, kRequestTextSize, "ADD", m_strPersona);
            else
                TagFieldSetRaw(text, kRequestTextSize, "SET", m_strList);
            Send(kUpdateCommand, text);
            return true;
        case kDone:
            Finish(true);
            return false;
        // Steps 5 to 8 arrive here. Removing a friend who is not listed, for example, ends as
        // FriendNotRemoved(8).
        default:
            Finish(false);
            return false;
    }
}

// Clearing the observer is what keeps a cancelled edit silent, since Finish raises events only
// when there is one. Resetting the id keeps the destructor from cancelling the same request again.
void FriendBlockOperationStrategy::OperationCancel(Operation*) {
    m_pObserver = nullptr;
    if (m_iRequestId > 0 && GetLobbyHandle() != nullptr) LobbyApiCancelCB(GetLobbyHandle(), m_iRequestId);
    m_iRequestId = 0;
}

}  // namespace Quib

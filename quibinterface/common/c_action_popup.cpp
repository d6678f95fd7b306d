/*
 * Lists the actions that the SDK offers for one named user and runs the one a script picks.
 * Initialize stores the name, and GetActions and ExecuteAction each look the user up afresh by it.
 * A started action is held as an operation, and its result comes back through the observer
 * methods, which all end in Finish, so that the operation is dropped and one event goes out.
 */
#include "quibinterface/common/c_action_popup.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_string.h"
#include "quib/users/user.h"
#include "quib/users/user_manager.h"
#include "quibinterface/trell_api_helper/data_collections.h"

namespace {

// The SDK's outcomes of a list edit.
constexpr int32_t kAlreadyListed = 6;
constexpr int32_t kListFull = 7;
// Applies to the two removals, while the codes above apply to the two additions.
constexpr int32_t kNotListed = 8;

}  // namespace

// The qualified call names this class's own version, which is also the one a virtual call in a
// destructor would reach.
CActionPopup::~CActionPopup() { CActionPopup::Terminate(); }

void CActionPopup::Initialize(const char* userName, uint8_t actionContext) {
    // The name is cut to 12 characters and a terminator to fit the 13 byte field. A null name is
    // stored as an empty one.
    Quib::StringnCopyTerminated(m_username, userName != nullptr ? userName : "", sizeof m_username);
    m_uActionContext = actionContext;
    m_bInitialized = true;
}

// Does nothing unless Initialize has run, so a second call, or the destructor after an explicit
// call, is harmless.
void CActionPopup::Terminate() {
    if (!m_bInitialized) return;
    m_username[0] = '\0';
    if (m_pCurrentAction != nullptr) {
        // The local reference keeps the operation alive through Cancel, while the member is
        // emptied first, so that IsActionRunning already answers false during the cancelling.
        Quib::RefPtr<Quib::Operation> running = m_pCurrentAction;
        m_pCurrentAction = nullptr;
        running->Cancel();
    }
    m_bInitialized = false;
}

// The user is looked up for each call and not kept, as the SDK may drop it between calls. Null
// means no SDK, no user manager or no such user.
Quib::User* CActionPopup::FindUser() const {
    if (!Quib::Facade::IsQuibAvailable()) return nullptr;
    auto* users = static_cast<Quib::UserManager*>(Quib::Facade::GetInstance()->GetUserManager());
    return users != nullptr ? users->GetUser(m_username) : nullptr;
}

void CActionPopup::GetActions(ISetDataCollectionVector* actions) {
    QUIB_CHECK_AS(*m_username != '\0', "*m_username != '\\0'", "Attempt to GetActions without a username defined.");
    Quib::User* user = FindUser();
    // When no user is found the collection is left as it was, without an entry count being set.
    if (user == nullptr || actions == nullptr) return;
    // The SDK's users take no action context: the list is the same for
    // every context.
    Quib::RefPtr<Quib::List<Quib::Action>> list = user->GetActions();
    if (list == nullptr) return;
    const uint32_t count = list->GetNumberOfElements();
    actions->SetNumEntries(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        Quib::Action* action = list->GetElementAt(i);
        const int32_t index = static_cast<int32_t>(i);
        // The same name serves as ID and label, and the ID is what ExecuteAction expects back.
        actions->SetUTF8String(index, "ID", action->GetName());
        actions->SetUTF8String(index, "label", action->GetName());
        actions->SetBool(index, "enabled", action->IsAvailable());
    }
}

// Starts the first action whose name matches exactly. With no user, list, name or match, the
// script gets the failure event, so it is not left waiting.
void CActionPopup::ExecuteAction(const char* actionName) {
    Quib::User* user = FindUser();
    Quib::RefPtr<Quib::List<Quib::Action>> list = user != nullptr ? user->GetActions() : nullptr;
    if (list != nullptr && actionName != nullptr) {
        for (uint32_t i = 0; i < list->GetNumberOfElements(); ++i) {
            Quib::Action* action = list->GetElementAt(i);
            if (Quib::StringCompare(action->GetName(), actionName) != 0) continue;
            m_pCurrentAction = action->StartOperation(this, m_username);
            return;
        }
    }
    ActionFailure(0);
}

// The operation is released before the event is sent, so a script that reacts by starting another
// action finds none running.
void CActionPopup::Finish(const char* eventName) {
    m_pCurrentAction = nullptr;
    SendEvent(eventName, "");
}

void CActionPopup::ActionPerformed(Quib::Action*) { Finish("EVENT_ACTIONPOPUP_SUCCESS"); }
void CActionPopup::ActionFailure(int32_t) { Finish("EVENT_ACTIONPOPUP_FAILURE"); }
void CActionPopup::FriendAdded() { Finish("EVENT_ADD_FRIEND_ACTION_SUCCESS"); }
void CActionPopup::BlockAdded() { Finish("EVENT_BLOCK_FRIEND_ACTION_SUCCESS"); }
void CActionPopup::FriendRemoved() { Finish("EVENT_REMOVE_FRIEND_ACTION_SUCCESS"); }
void CActionPopup::BlockRemoved() { Finish("EVENT_REMOVE_BLOCK_ACTION_SUCCESS"); }

// 6 gives the duplicate event, 7 the full one, and another number such as 8 the unknown one.
void CActionPopup::FriendNotAdded(int32_t state) {
    Finish(state == kAlreadyListed ? "EVENT_ADD_FRIEND_ACTION_FAILURE_DUPLICATE"
           : state == kListFull    ? "EVENT_ADD_FRIEND_ACTION_FAILURE_FULL"
                                   : "EVENT_ADD_FRIEND_ACTION_FAILURE_UNKNOWN");
}

void CActionPopup::BlockNotAdded(int32_t state) {
    Finish(state == kAlreadyListed ? "EVENT_BLOCK_FRIEND_ACTION_FAILURE_DUPLICATE"
           : state == kListFull    ? "EVENT_BLOCK_FRIEND_ACTION_FAILURE_FULL"
                                   : "EVENT_BLOCK_FRIEND_ACTION_FAILURE_UNKNOWN");
}

void CActionPopup::FriendNotRemoved(int32_t state) {
    Finish(state == kNotListed ? "EVENT_REMOVE_FRIEND_ACTION_FAILURE_NOT_EXIST"
                               : "EVENT_REMOVE_FRIEND_ACTION_FAILURE_UNKNOWN");
}

void CActionPopup::BlockNotRemoved(int32_t state) {
    Finish(state == kNotListed ? "EVENT_REMOVE_BLOCK_ACTION_FAILURE_NOT_EXIST"
                               : "EVENT_REMOVE_BLOCK_ACTION_FAILURE_UNKNOWN");
}

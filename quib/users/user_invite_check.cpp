// The invite check against the local user's block list.
#include "quib/users/user_invite_check.h"

#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/facade/facade.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/core/util/safe_string.h"

namespace Quib {

// Checks a name against the local user's block list, as an operation with four states. The first
// process pass sends the request, later passes wait, and the reply moves the state to blocked or
// not blocked. The pass after that tells the callback and ends the operation. When the request
// cannot be sent or the reply has an error, the name counts as not blocked.
UserInviteCheckOperation::UserInviteCheckOperation(User* user, const char* name, UserInviteCheckCallback* callback)
    : m_pCallback(this, callback), m_pUser(user) {
    StringnCopyTerminated(m_strName, name != nullptr ? name : "", sizeof m_strName);
}

UserInviteCheckOperation::~UserInviteCheckOperation() {
    // Zero or less means no request is out, unlike the game-manager operations, where 0 is a valid
    // identifier.
    if (m_iState == kWaiting && m_iRequest > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
}

// For the text "BLOCK=ann,bob" and the name "bob", reading starts after the equals sign, "ann"
// fails to match, the comma leads on to "bob", and the result is blocked. An empty list or an
// empty name gives not blocked.
int32_t UserInviteCheckOperation::StateAfterReply(int32_t errorCode, const char* text, const char* name) {
    if (errorCode != 0 || text == nullptr || text[0] == '\0' || name == nullptr || name[0] == '\0') return kNotBlocked;
    // The list is the value of the reply's one field; entries are compared
    // whole, so "bo" is not blocked by "bob".
    const char* equals = strchr(text, '=');
    const char* entry = equals != nullptr ? equals + 1 : text;
    while (*entry != '\0') {
        const char* end = entry;
        while (*end != '\0' && *end != ',' && *end != ' ') ++end;
        char candidate[kNameSize] = {};
        const size_t length = static_cast<size_t>(end - entry);
        // An entry needs room for its terminator, which the zeroed buffer supplies. Up to 15
        // characters are compared; longer entries are skipped, not cut, so a shortened name cannot
        // match by accident.
        if (length < sizeof candidate) {
            memcpy(candidate, entry, length);
            if (Facade::IsSameUser(candidate, name)) return kBlocked;
        }
        // A space ends the list as the end of the text does, so anything after the field's value
        // is not taken for a name.
        if (*end == '\0' || *end == ' ') break;
        entry = end + 1;
    }
    return kNotBlocked;
}

void UserInviteCheckOperation::Reply(LobbyApiRefT*, const LobbyMsgT* message, void* context) {
    auto* check = static_cast<UserInviteCheckOperation*>(context);
    // The request is finished, so neither the destructor nor a cancel will try to withdraw it.
    check->m_iRequest = 0;
    if (check->m_iState != kWaiting) {
        check->m_iState = kNotBlocked;
        return;
    }
    check->m_iState = StateAfterReply(message->iCode, message->pData, check->m_strName);
}

bool UserInviteCheckOperation::OperationProcess(Operation*) {
    switch (m_iState) {
        case kNotSent: {
            char text[128] = "";
            TagFieldSetString(text, sizeof text, "TAG", "BLOCK");
            LobbyApiRefT* lobby = GetLobbyHandle();
            m_iRequest = lobby != nullptr ? LobbyApiRequestCB(lobby, PELL_FOURCC('f', 'g', 'e', 't'), text, &Reply, this) : -1;
            // A request that could not be sent finds nothing blocked.
            m_iState = m_iRequest > 0 ? kWaiting : kNotBlocked;
            // Stays running even when sending failed; the next pass then reports the result
            // through the default branch, so the callback is not called in the pass that sends.
            return true;
        }
        case kWaiting: return true;
        default: {
            UserInviteCheckCallback* callback = m_pCallback;
            // Emptied before the call so that the result is given once.
            m_pCallback = nullptr;
            if (callback != nullptr) {
                if (m_iState == kBlocked)
                    callback->UserInviteCheckFailure(m_pUser);
                else
                    callback->UserInviteCheckSuccess(m_pUser);
            }
            return false;
        }
    }
}

void UserInviteCheckOperation::OperationCancel(Operation*) {
    // With the link empty, a cancelled check reports neither success nor failure.
    m_pCallback = nullptr;
    if (m_iState == kWaiting && m_iRequest > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
    m_iRequest = 0;
    m_iState = kNotSent;
    m_strName[0] = '\0';
}

Operation* StartInviteCheck(User* user, const char* name, UserInviteCheckCallback* callback) {
    MemoryStrategy* heap = GetDefaultMemoryStrategy();
    auto* check = new (__FILE__, __LINE__, 0, heap) UserInviteCheckOperation(user, name, callback);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(check != NULL && manager != NULL, kNullObjectMessage)) return nullptr;
    AutoRelease(check);
    return manager->CreateOperation(0, check, heap);
}

}  // namespace Quib

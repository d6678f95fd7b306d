// The messenger and the upload of the server friend list.
#include "quib/social/messenger.h"
#include "quib/social/chat_stream.h"
#include "quib/social/invitation_manager.h"

#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/facade/facade.h"
#include "quib/core/facade/group_modules.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/users/buddy_api_link.h"
#include "quib/users/user_manager.h"

namespace Quib {

namespace {
// Process-wide mark that an upload exists. The operation's constructor sets it, and it is cleared
// when the outcome is delivered, on cancel, or when an operation is destroyed while awaiting its
// reply. The messenger polls the buddy API each frame, starts an upload once the list has settled,
// and learns the result through its success and failure callbacks. Reply also reads this flag
// before it touches its context.
bool g_bUploadInProgress = false;
}  // namespace

// The friends list has to exist before the closing RebuildBuddyList, which returns at once without
// it. That last call does the first fill, so the mirror does not wait for a change to be reported.
MessengerConcrete::MessengerConcrete(int32_t userIndex, MemoryStrategy* strategy) : m_pStrategy(strategy) {
    m_DebugClient.Print(0, "MessengerConcrete::MessengerConcrete");
    m_pFriends = new (__FILE__, __LINE__, 0, strategy) List<User>(kMaxFriends, strategy);
    // The Suspended group's, resumed by the group for this messenger.
    m_pBuddyApi = GetBuddyApi();
    QUIB_CHECK_AS(m_pBuddyApi != NULL, "pHLBud != NULL", "BuddyApi must be created before Messenger.");
    if (m_pBuddyApi != nullptr) {
        QUIB_CHECK_AS(HLBApiRegisterBuddyChangeCallback(m_pBuddyApi, &BuddyChanged, this) == 0, "false",
                      "Error registering buddy change callback.");
        HLBApiSetUserIndex(m_pBuddyApi, userIndex);
    }
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().AddObserver(this);
    RebuildBuddyList();
}

// The member is emptied before Cancel, so whatever Cancel sets off finds no running upload here,
// while the local reference holds the operation through the call.
MessengerConcrete::~MessengerConcrete() {
    m_DebugClient.Print(0, "MessengerConcrete::~MessengerConcrete");
    RefPtr<Operation> upload = m_pUpload;
    m_pUpload = nullptr;
    if (upload != nullptr) upload->Cancel();
    if (Facade* facade = Facade::GetInstance()) facade->GetProcessObservers().RemoveObserver(this);
    // The registration carries this object as its context, so it must not outlive the messenger.
    // The handle is used only if the group still hands out the same one.
    if (m_pBuddyApi != nullptr && GetBuddyApi() == m_pBuddyApi)
        HLBApiRegisterBuddyChangeCallback(m_pBuddyApi, nullptr, nullptr);
    m_pFriends = nullptr;
}

void MessengerConcrete::BuddyChanged(HLBApiRefT*, void* context) {
    auto* messenger = static_cast<MessengerConcrete*>(context);
    messenger->m_DebugClient.Print(0, "MessengerConcrete::HLBOpCallback");
    messenger->RebuildBuddyList();
}

// Rebuilds from scratch instead of applying differences: the list is emptied, then refilled in the
// buddy API's order. Without a user manager no name resolves to a user and the list ends up empty.
void MessengerConcrete::RebuildBuddyList() {
    m_DebugClient.Print(0, "MessengerConcrete::RebuildBuddyList");
    if (!QUIB_CHECK_AS(m_pBuddyApi != NULL, "pHLBud == NULL", "pHLBud == NULL") || m_pFriends == nullptr) return;
    m_pFriends->RemoveAllElements();
    const uint32_t count = static_cast<uint32_t>(HLBListGetBuddyCount(m_pBuddyApi));
    m_DebugClient.Print(0, "MessengerConcrete: \tAdding %d buddies", static_cast<int>(count));
    UserManager* manager = GetUserManager();
    for (uint32_t i = 0; i < count; ++i) {
        HLBBudT* buddy = HLBListGetBuddyByIndex(m_pBuddyApi, static_cast<int32_t>(i));
        if (!QUIB_CHECK_AS(buddy != NULL, "pBuddy != NULL",
                           "Got [NULL] buddy back from HLBListGetBuddyByIndex for index [%u/%u]", i, count))
            continue;
        if (HLBBudIsRealBuddy(buddy) == 0) continue;
        const char* name = HLBBudGetName(buddy);
        if (!QUIB_CHECK_AS(name != NULL && name[0] != '\0', "pName != NULL", "Got [NULL] buddy name for buddy [%u/%u]", i,
                           count))
            continue;
        User* user = manager != nullptr ? manager->GetUser(name) : nullptr;
        // Once kMaxFriends users are in, the loop still runs to the end but adds nothing more.
        if (user == nullptr || m_pFriends->GetNumberOfElements() >= kMaxFriends) continue;
        m_pFriends->AddElement(user);
        m_DebugClient.Print(0, "MessengerConcrete: \tAdding buddy [%s][%u/%u]", user->GetName(), i, count);
    }
}

// Uploads wait for a quiet frame. If the list changes in frames 1, 2 and 3, each only sets the
// pending mark, and frame 4, with no change, starts a single upload for all three.
void MessengerConcrete::ProcessComplete() {
    if (!QUIB_CHECK_AS(m_pBuddyApi != NULL, "pHLBud != NULL",
                       "How is it that we have a Messenger object but HLBud isn't created?"))
        return;
    HLBApiUpdate(m_pBuddyApi);
    if (HLBListChanged(m_pBuddyApi) == HLB_LIST_CHANGED)
        m_bChangePending = true;
    else if (m_bChangePending)
        StartUpload();
}

void MessengerConcrete::StartUpload() {
    m_DebugClient.Print(0, "[Messenger][Rebuild Server] Starting");
    // One upload at a time: the change stays pending for the next frame.
    if (m_pUpload != nullptr || RebuildServerFriendListOperation::IsInProgress()) return;
    // Cleared only past the guard above, so a change that meets a running upload is not lost. A
    // change reported from here on sets the mark again and leads to another round.
    m_bChangePending = false;
    RebuildServerFriendListOperation::BuildNameList(m_pBuddyApi, m_strUploading, sizeof m_strUploading);
    // The text alone is not enough: after a failed upload m_strServerList still holds the last
    // confirmed names, and a match with them would wrongly skip the upload.
    if (m_bServerListKnown && strcmp(m_strUploading, m_strServerList) == 0) {
        m_DebugClient.Print(0, "[Messenger][Rebuild Server] The server has this list already");
        return;
    }
    auto* upload = new (__FILE__, __LINE__, 0, m_pStrategy) RebuildServerFriendListOperation(this);
    OperationManager* manager = GetOperationManager();
    if (!QUIB_CHECK(upload != NULL && manager != NULL, kNullObjectMessage)) return;
    AutoRelease(upload);
    m_pUpload = manager->CreateOperation(0, upload, m_pStrategy);
    // This counts every entry of the buddy list, including those the upload leaves out. The event
    // goes out only when the number differs from the last one logged: going from 12 to 13 logs
    // "13", while swapping one buddy for another uploads without an event.
    const uint32_t count = static_cast<uint32_t>(HLBListGetBuddyCount(m_pBuddyApi));
    if (count != m_uLastBuddyCount) {
        m_uLastBuddyCount = count;
        char text[16];
        snprintf(text, sizeof text, "%u", count);
        LogTelemetryEvent(PELL_FOURCC('H', 'D', 'W', 'R'), PELL_FOURCC('F', 'R', 'N', 'D'), text);
    }
}

// m_strUploading still holds the list this upload was started for, because StartUpload returns
// before rebuilding it while m_pUpload is set.
void MessengerConcrete::RebuildServerFriendListSuccess() {
    m_DebugClient.Print(0, "MessengerConcrete::RebuildServerFriendListSuccess()");
    m_pUpload = nullptr;
    memcpy(m_strServerList, m_strUploading, sizeof m_strServerList);
    m_bServerListKnown = true;
}

// What the server holds is now unknown, so the next attempt uploads even an unchanged list.
// Nothing is retried from here; the next attempt comes with the next reported change.
void MessengerConcrete::RebuildServerFriendListFailure(int32_t cause) {
    m_DebugClient.Print(0, "MessengerConcrete::RebuildServerFriendListFailure() - eFailure = %d", cause);
    m_pUpload = nullptr;
    m_bServerListKnown = false;
}

// ---- Upload ---------------------------------------------------------------

RebuildServerFriendListOperation::RebuildServerFriendListOperation(RebuildServerFriendListCallback* callback)
    : m_pCallback(this, callback) {
    QUIB_CHECK_AS(!g_bUploadInProgress, "!s_bOperationInProgress", "Operation already in progress or this flag was not cleared");
    QUIB_CHECK_AS(callback != NULL, "pCallback != NULL", "Rebuild server list callback is NULL.");
    // Taken at construction rather than when the request is sent, so IsInProgress already holds
    // while the operation waits for its first processing.
    g_bUploadInProgress = true;
}

// The pending request has this object as its reply context, so it has to be cancelled before the
// memory goes.
RebuildServerFriendListOperation::~RebuildServerFriendListOperation() {
    if (m_iState == kReceiving && m_iRequest > 0) {
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
        g_bUploadInProgress = false;
    }
}

bool RebuildServerFriendListOperation::IsInProgress() { return g_bUploadInProgress; }

// Throughout, the length of the list plus room equals size. With size 1300, "Ann" leaves 1297, the
// comma 1296 and "Bob" 1293, and the 7 characters of "Ann,Bob" make up the rest. A name must be
// shorter than room, which keeps a byte for the terminator. When a name does not fit, the list
// ends there and later names are not tried.
void RebuildServerFriendListOperation::BuildNameList(HLBApiRefT* api, char* list, uint32_t size) {
    list[0] = '\0';
    uint32_t room = size;
    int32_t taken = 0;
    const int32_t count = api != nullptr ? HLBListGetBuddyCount(api) : 0;
    for (int32_t i = 0; i < count; ++i) {
        HLBBudT* buddy = HLBListGetBuddyByIndex(api, i);
        if (!QUIB_CHECK_AS(buddy != NULL, "pBuddy != NULL",
                           "Got [NULL] buddy back from HLBListGetBuddyByIndex for index [%u/%u]", unsigned(i),
                           unsigned(count)))
            continue;
        if (HLBBudIsRealBuddy(buddy) == 0) continue;
        const char* name = HLBBudGetName(buddy);
        if (!QUIB_CHECK_AS(name != NULL && name[0] != '\0', "pName != NULL", "Got [NULL] buddy name for buddy [%u/%u]",
                           unsigned(i), unsigned(count)))
            continue;
        if (!QUIB_CHECK_AS(taken < kMaxRealBuddies, "uRealBuddies < kMaxRealBuddies",
                           "Too many real buddies returned from HLBListGetBuddyByIndex"))
            break;
        // The comma goes between names only, so a list that starts with a
        // pending request still starts with a name.
        if (taken > 0) {
            if (!QUIB_CHECK_AS(room > 1, "uRoom > 1", "Tagfield buffer too small.")) break;
            strcat(list, ",");
            --room;
        }
        const uint32_t length = static_cast<uint32_t>(strlen(name));
        if (!QUIB_CHECK_AS(length < room, "uLength < uRoom", "Tagfield buffer too small.")) break;
        strncat(list, name, room - 1);
        room -= length;
        ++taken;
    }
}

void RebuildServerFriendListOperation::Send() {
    QUIB_CHECK_AS(m_iState == kSending, "false", "Trying to send friends list while we are in the wrong state.");
    // Static buffers can be shared here because only one upload exists at a time; they also keep
    // several kilobytes off the stack.
    static char names[kNameListSize];
    BuildNameList(GetBuddyApi(), names, sizeof names);
    static char request[kRequestSize];
    // The tag-field calls add to the text already in the buffer, so what the previous upload left
    // must be cut off first.
    request[0] = '\0';
    const int32_t first = TagFieldSetString(request, kRequestSize, "TAG", "FRIENDS");
    const int32_t second = TagFieldSetString(request, kRequestSize, "SET", names);
    if (first < 0 || second < 0)
        QUIB_FAIL("false", "Server friends list tagfield buffer [%u] too small [%i]", kRequestSize, first < 0 ? first : second);
    m_DebugClient.Print(0, "[Rebuild Friends List][Send Update] Parameters completed with bytes left: [%u]",
                        static_cast<unsigned>(kRequestSize - strlen(request)));
    LobbyApiRefT* lobby = GetLobbyHandle();
    const int32_t id = lobby != nullptr ? LobbyApiRequestCB(lobby, PELL_FOURCC('f', 'u', 'p', 'd'), request, &Reply, this) : -1;
    // A missing lobby handle takes this same path through the -1. The failure is only recorded
    // here; the next OperationProcess call reports it to the callback.
    if (id < 0) {
        QUIB_FAIL("false", "Server buddy list upload failed to start (%d).", id);
        m_iState = kFailed;
        m_iCause = REBUILD_FAILED;
        m_iRequest = 0;
        return;
    }
    m_iRequest = id;
    m_iState = kReceiving;
}

void RebuildServerFriendListOperation::Reply(LobbyApiRefT*, const LobbyMsgT* message, void* context) {
    // Tested before the context is used, since after a cancel the operation behind it may be gone.
    if (!g_bUploadInProgress) return;
    auto* upload = static_cast<RebuildServerFriendListOperation*>(context);
    QUIB_CHECK_AS(upload->m_iState == kReceiving, "false", "Change list response arrived while we are in the wrong state.");
    // Zero marks that no request is outstanding, so neither a cancel nor the destructor tries to
    // cancel an answered one. The branches below only store the outcome, and OperationProcess
    // delivers it.
    upload->m_iRequest = 0;
    const uint32_t code = static_cast<uint32_t>(message->iCode);
    if (code == 0) {
        upload->m_iState = kDone;
    } else if (code == PELL_FOURCC('m', 'a', 'u', 't')) {
        upload->m_iState = kFailed;
        upload->m_iCause = REBUILD_MAUT;
    } else if (code == PELL_FOURCC('m', 'i', 's', 's')) {
        upload->m_iState = kFailed;
        upload->m_iCause = REBUILD_MISSING;
    } else if (code == PELL_FOURCC('u', 'u', 's', 'r')) {
        QUIB_FAIL("false", "Buddy list upload result: user not found.");
        upload->m_iState = kFailed;
        upload->m_iCause = REBUILD_USER_NOT_FOUND;
    } else {
        char text[5];
        for (int i = 0; i < 4; ++i) {
            // Takes the code's bytes from the highest down and replaces those outside 32 to 122
            // with a question mark: 0x61620063 prints as "ab?c".
            const unsigned c = (code >> (24 - 8 * i)) & 0xFFu;
            text[i] = c >= 32 && c <= 122 ? static_cast<char>(c) : '?';
        }
        text[4] = '\0';
        QUIB_FAIL("false", "Buddy list upload result: error code %s unexpected.", text);
        upload->m_iState = kFailed;
        upload->m_iCause = REBUILD_FAILED;
    }
}

// Returns true while the request is still to be sent or answered, and false once the outcome has
// been handed over.
bool RebuildServerFriendListOperation::OperationProcess(Operation*) {
    switch (m_iState) {
        case kSending: Send(); return true;
        case kReceiving: return true;
        default: {
            // The flag and the callback link are cleared before the call, so the callback finds
            // the upload finished and is told only once. The messenger drops its reference to the
            // operation inside the callback, so no member is read after it.
            g_bUploadInProgress = false;
            RebuildServerFriendListCallback* callback = m_pCallback;
            m_pCallback = nullptr;
            if (callback != nullptr) {
                if (m_iState == kDone)
                    callback->RebuildServerFriendListSuccess();
                else
                    callback->RebuildServerFriendListFailure(m_iCause);
            }
            return false;
        }
    }
}

// A cancelled upload ends silently: the callback link is emptied, so neither success nor failure
// is reported. With the state at kFailed, a later OperationProcess call would just return false.
void RebuildServerFriendListOperation::OperationCancel(Operation*) {
    if (m_iState == kReceiving && m_iRequest > 0)
        if (LobbyApiRefT* lobby = GetLobbyHandle()) LobbyApiCancelCB(lobby, m_iRequest);
    m_iRequest = 0;
    m_iState = kFailed;
    m_pCallback = nullptr;
    g_bUploadInProgress = false;
}

// ---- Module ---------------------------------------------------------------

namespace {
// The module index serves as the user index that the messenger sets on the buddy API.
Module* CreateMessenger(MemoryStrategy* strategy, uint32_t index) {
    auto* messenger = new (__FILE__, __LINE__, 0, strategy) MessengerConcrete(static_cast<int32_t>(index), strategy);
    return messenger != nullptr ? AutoRelease(messenger) : nullptr;
}
}  // namespace

// Only registers the factories; no messenger is created by this call.
void InstallSocialModules() {
    SetGroupModuleFactory(GroupModuleId::Messenger, GroupModuleFactory{&CreateMessenger});
    InstallInvitationManager();
    InstallChatStreamManager();
}

}  // namespace Quib

// The messenger: the SDK's mirror of the confirmed buddies of the buddy API
// as users, rebuilt whenever the buddy API reports a change, and the upload
// of their names to the lobby server ('fupd' TAG=FRIENDS) after each change
// that leaves them other than what the server has, so that the server's
// friend list matches and a list at rest costs no traffic. The buddy API handle is the
// Suspended group's, which resumes it for the messenger's life.
#pragma once

#include <cstdint>

#include "pellnet/buddyapi.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/container/list.h"
#include "quib/core/debug/debug_client.h"
#include "quib/core/observer/observer_interfaces.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"
#include "quib/users/user.h"

namespace Quib {

// The uploaded list of names, comma-separated, with its terminator.
inline constexpr uint32_t kFriendNameListSize = 1300;

// Causes of an upload failure.
enum RebuildServerFriendListFailure : int32_t {
    REBUILD_FAILED = 0,
    REBUILD_USER_NOT_FOUND = 3,
    REBUILD_MAUT = 4,
    REBUILD_MISSING = 5,
};

class RebuildServerFriendListCallback : public OperationTarget {
  public:
    virtual void RebuildServerFriendListSuccess() = 0;
    virtual void RebuildServerFriendListFailure(int32_t cause) = 0;
    virtual ~RebuildServerFriendListCallback() = default;
};

class MessengerConcrete final : public Module, public ProcessObserver, public RebuildServerFriendListCallback {
  public:
    static constexpr uint32_t kMaxFriends = 160;

    MessengerConcrete(int32_t userIndex, MemoryStrategy* strategy);
    ~MessengerConcrete() override;

    List<User>* GetFriendsList() { return m_pFriends; }

    void ProcessComplete() override;
    void RebuildServerFriendListSuccess() override;
    void RebuildServerFriendListFailure(int32_t cause) override;

    bool IsUploadRunning() const { return m_pUpload != nullptr; }

  private:
    static void BuddyChanged(HLBApiRefT* api, void* context);
    void RebuildBuddyList();
    void StartUpload();

    DebugClient m_DebugClient{"MessengerModule"};
    MemoryStrategy* m_pStrategy;
    HLBApiRefT* m_pBuddyApi = nullptr;
    RefPtr<Operation> m_pUpload;
    RefPtr<List<User>> m_pFriends;
    bool m_bChangePending = false;
    uint32_t m_uLastBuddyCount = 0;
    // What the server has, as far as an answered upload says (unknown
    // before the first and after a failed one), and what is on its way: a
    // list the server has already is not uploaded again.
    char m_strServerList[kFriendNameListSize] = {};
    char m_strUploading[kFriendNameListSize] = {};
    bool m_bServerListKnown = false;
};

// The upload of the confirmed buddies' names; one at a time in the process.
class RebuildServerFriendListOperation final : public NetworkOperationStrategy {
  public:
    enum State : int32_t { kSending = 0, kReceiving = 1, kDone = 2, kFailed = 3 };
    static constexpr uint32_t kNameListSize = kFriendNameListSize;
    static constexpr uint32_t kRequestSize = 3736;
    static constexpr int32_t kMaxRealBuddies = HLB_MAX_BUDDIES;

    explicit RebuildServerFriendListOperation(RebuildServerFriendListCallback* callback);
    ~RebuildServerFriendListOperation() override;

    bool OperationProcess(Operation* operation) override;
    void OperationCancel(Operation* operation) override;

    // The names of the confirmed buddies, comma-separated (only between names).
    static void BuildNameList(HLBApiRefT* api, char* list, uint32_t size);
    static bool IsInProgress();

  private:
    static void Reply(LobbyApiRefT* lobby, const LobbyMsgT* message, void* context);
    void Send();

    DebugClient m_DebugClient{"MessengerModule"};
    OperationTargetLink<RebuildServerFriendListCallback> m_pCallback{this, nullptr};
    int32_t m_iState = kSending;
    int32_t m_iCause = REBUILD_FAILED;
    int32_t m_iRequest = 0;
};

void InstallSocialModules();

}  // namespace Quib

// Actions: named things a user can do from an alert or a pop-up. The
// friend and block list actions edit the lobby's lists through lobby
// requests; other actions just perform themselves.
#pragma once

#include <cstdint>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/base.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/operation/operation.h"
#include "quib/core/operation/operation_target.h"

namespace Quib {

class Action;
class User;

// The outcomes of an action's operation; the "not" events carry the step
// that failed: 5 the lobby refused, 6 already listed, 7 list full, 8 not
// listed.
class ActionObserver : public OperationTarget {
  public:
    virtual void ActionPerformed(Action* action) = 0;
    virtual void ActionEvent1() {}
    virtual void FriendAdded() = 0;
    virtual void FriendNotAdded(int32_t state) = 0;
    virtual void BlockAdded() = 0;
    virtual void BlockNotAdded(int32_t state) = 0;
    virtual void FriendRemoved() = 0;
    virtual void FriendNotRemoved(int32_t state) = 0;
    virtual void BlockRemoved() = 0;
    virtual void BlockNotRemoved(int32_t state) = 0;
    virtual ~ActionObserver() = default;
};

class Action : public Base {
  public:
    ~Action() override = default;
    virtual const char* GetName() = 0;
    virtual Operation* StartOperation(ActionObserver* observer, const char* targetPersona) = 0;
    virtual bool IsAvailable() { return true; }
    virtual void PerformAction() = 0;
};

class ActionAbstract : public Action {
  public:
    // The name belongs to the creator and must outlive the action.
    explicit ActionAbstract(const char* name) : m_strName(name) {}
    const char* GetName() override { return m_strName; }
    // Starts the friend and block list edit named by the action.
    Operation* StartOperation(ActionObserver* observer, const char* targetPersona) override;
    void PerformAction() override {}

  private:
    const char* m_strName;
};

// The entries of the screens' action pop-ups, sorted by priority there.
class UserAction : public Base {
  public:
    ~UserAction() override = default;
    virtual const char* GetName() = 0;
    virtual bool IsShownForUser(User* user) = 0;
    virtual bool IsEnabledForUser(User* user) = 0;
    virtual int32_t GetPriority() = 0;
};

class UserActionAbstract : public UserAction {
  public:
    UserActionAbstract(const char* name, int32_t priority) : m_strName(name), m_iPriority(priority) {}
    const char* GetName() override { return m_strName; }
    bool IsShownForUser(User* user) override { return IsShown(user); }
    bool IsEnabledForUser(User* user) override { return IsEnabled(user); }
    int32_t GetPriority() override { return m_iPriority; }

  protected:
    virtual bool IsShown(User* user) = 0;
    virtual bool IsEnabled(User*) { return true; }

  private:
    const char* m_strName;
    int32_t m_iPriority;
};

// Edits the lobby's friend or block list for an action named
// "QUIB_ADD_FRIEND", "QUIB_REMOVE_FRIEND", "QUIB_ADD_BLOCK" or
// "QUIB_REMOVE_BLOCK": fetch the list ('fget'), then update it ('fupd').
class FriendBlockOperationStrategy final : public OperationStrategy {
  public:
    static constexpr uint32_t kPersonaSize = 13;
    static constexpr uint32_t kListSize = 453;
    static constexpr int32_t kMaxEntries = 25;

    enum Step : int32_t {
        kSendGet = 0,
        kWaitGet = 1,
        kSendUpdate = 2,
        kWaitUpdate = 3,
        kDone = 4,
        kRefused = 5,
        kAlreadyListed = 6,
        kListFull = 7,
        kNotListed = 8,
    };
    enum Kind : int32_t { kOther, kAddFriend, kRemoveFriend, kAddBlock, kRemoveBlock };

    FriendBlockOperationStrategy(Action* action, ActionObserver* observer, const char* persona);
    ~FriendBlockOperationStrategy() override;

    bool OperationProcess(Operation* operation) override;
    // A time-out cancels; a cancelled edit raises no event.
    void OperationTimeout(Operation* operation) override { OperationCancel(operation); }
    void OperationCancel(Operation* operation) override;

    static Kind KindOf(const char* name);
    // The step after the reply to 'fget': for an add, whether the persona is
    // new and the list has room; for a remove, `list` gets the reply's list
    // without the persona.
    static int32_t AfterListReply(Kind kind, int32_t errorCode, const char* text, const char* persona,
                                  char (&list)[kListSize]);

    int32_t GetStep() const { return m_iStep; }

  private:
    static void ReplyCallback(LobbyApiRefT* lobby, const LobbyMsgT* reply, void* context);
    void Send(uint32_t command, const char* text);
    void Finish(bool success);

    int32_t m_iStep = kSendGet;
    char m_strPersona[kPersonaSize] = {};
    char m_strList[kListSize] = {};
    RefPtr<Action> m_pAction;
    OperationTargetLink<ActionObserver> m_pObserver{this, nullptr};
    Kind m_eKind;
    int32_t m_iRequestId = 0;
};

}  // namespace Quib

// LoginStage: one step of a login, owned by its LoginStrategy and processed
// once per frame. LoginStageLobbyAbstract adds the step every lobby stage
// takes while it waits for the server: a goto moves the login to the
// server's next context, an alert routes it through the alert stage.
#pragma once

#include <cstdint>

#include "quib/core/base/base.h"
#include "quib/core/debug/debug_client.h"

namespace Quib {

class LoginStrategy;
class LoginStrategyInfo;
class MemoryStrategy;
class LoginSlotAbstract;
class UserLocalObserver;

enum LoginStageResult : int32_t {
    STAGE_PREEMPTED = 0,
    STAGE_RUNNING = 1,
    STAGE_COMPLETE = 2,
    STAGE_FAILED = 3,
};

enum LoginStageType : int32_t {
    LOGINSTAGE_NONE = 0,
    LOGINSTAGE_HUD = 1,
    LOGINSTAGE_LOBBYSTARTUP = 2,
    LOGINSTAGE_LOBBYLOGIN = 3,
    LOGINSTAGE_LOBBYALERT = 4,
    LOGINSTAGE_LOBBYTOS = 5,
    LOGINSTAGE_LOBBYSHARE = 6,
    LOGINSTAGE_LOBBYCREATE = 7,
    LOGINSTAGE_LOBBYDUPACCT = 8,
    LOGINSTAGE_LOBBYDEACTIVATED = 9,
    LOGINSTAGE_LOBBYPARENTALINFO = 10,
    LOGINSTAGE_LOBBYPARENTALRESEND = 11,
    LOGINSTAGE_LOBBYKERNOVAWELCOME = 12,
    LOGINSTAGE_LOBBYCOMPLETE = 13,
    LOGINSTAGE_PRODUCTUPDATE = 14,
    LOGINSTAGE_UNSUSPEND = 15,
    LOGINSTAGE_NEWS = 16,
    LOGINSTAGE_RECENTOFFERS = 17,
};

class LoginStage : public Base {
  public:
    LoginStage(LoginStrategy* strategy, int32_t type, const char* className);
    // Ends a network activity still open.
    ~LoginStage() override;

    virtual int32_t Process() = 0;
    // The screens' "continue" where the stage has one; false when it has none.
    virtual bool Continue() { return false; }

    int32_t GetStageType() const { return m_iType; }
    int32_t GetState() const { return m_iState; }

  protected:
    void NetworkActivityStart();
    void NetworkActivityEnd();
    LoginStrategyInfo& Info();
    UserLocalObserver* Observer();
    LoginSlotAbstract* Slot();
    int32_t SlotIndex();
    // Submits a tag-field text in the current context with the information's
    // callback; false when the library refused it.
    bool Submit(const char* text);

    DebugClient m_DebugClient{"LoginModule"};
    LoginStrategy* m_pStrategy;
    int32_t m_iType;
    bool m_bNetworkActivity = false;
    int32_t m_iState = 0;
    const char* m_strClassName;
};

class LoginStageLobbyAbstract : public LoginStage {
  public:
    LoginStageLobbyAbstract(LoginStrategy* strategy, int32_t type, const char* className);
    ~LoginStageLobbyAbstract() override;

  protected:
    // STAGE_COMPLETE on a goto (the new context stored) or an alert (the
    // pending flag set); STAGE_RUNNING otherwise.
    int32_t ProcessLobby();
};

// The next stage after `strategy`'s current one, or null when the login is
// complete (or the next one cannot be told).
// `failedNext`, when given, is set when a stage was due but none was made:
// the server moved the login to a context that no stage handles, or the
// stage could not be allocated.
LoginStage* LoginStageFactory(LoginStrategy* strategy, bool* failedNext = nullptr);
// The stage that shows the login's pending alert.
LoginStage* LoginAlertStage(LoginStrategy* strategy);

// Where a login's stages and the texts they send live. A login runs below
// the front end, where the game switches its default heap off (and expects
// it empty), and a stage may outlive a fall back below it: the persistent
// heap serves every state.
MemoryStrategy* LoginMemoryStrategy();

}  // namespace Quib

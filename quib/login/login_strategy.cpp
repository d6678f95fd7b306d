// The login's operation strategy: drives the stages and ends the login.
#include "quib/login/login_strategy.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/login/login_stages.h"
#include "quib/login/user_local_observer.h"

namespace Quib {

namespace {

// Every login slot of the facade (one on this platform).
template <class Call>
void ForEachLoginSlot(Call call) {
    // Below QUIB_STATE_DISCONNECTED the slots are not touched, and a missing slot 0 is skipped, so
    // callers need no checks of their own.
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade == nullptr || facade->GetQuibState() < QUIB_STATE_DISCONNECTED) return;
    if (LoginSlot* slot = facade->GetLoginSlot(0)) call(static_cast<LoginSlotAbstract*>(slot));
}

}  // namespace

LoginStrategy::LoginStrategy(LoginSlotAbstract* slot, UserLocalObserver* observer)
    : m_pObserver(this, observer), m_pSlot(slot) {
    m_DebugClient.Print(0, "LoginStrategy::LoginStrategy");
    // Paired with ReleaseInvitations at the end of Cleanup.
    ForEachLoginSlot([](LoginSlotAbstract* s) { s->HoldInvitations(); });
    if (FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete()) {
        facade->SetLoginSlotInProgress(slot);
        facade->SetLoginInProgress(true);
        facade->AddStateObserver(this);
        // Remembers that the observer was added, so Cleanup removes it only in that case. Without
        // a facade nothing was registered.
        m_bWatchingState = true;
    }
}

// Only notes the loss; the alert is raised by the next OperationProcess. A drop counts when the
// state crosses from the lobby range to below it, outside a stage's Process and before the login
// has ended. A change between two states that are both below QUIB_STATE_CONNECTING_TO_LOBBY is no
// loss.
void LoginStrategy::StateChanging(int32_t oldState, int32_t newState) {
    if (newState < QUIB_STATE_CONNECTED_TO_ISP) m_Info.DestroyLobbyLogin();
    if (!m_bInStage && !m_bEnded && !m_bFinished && oldState >= QUIB_STATE_CONNECTING_TO_LOBBY &&
        newState < QUIB_STATE_CONNECTING_TO_LOBBY)
        m_bConnectionLost = true;
}

// Does nothing once the login has ended, so a late failure cannot bring a stage back. The old
// flags are cleared before the new alert is raised. Replacing the stage from inside its own
// Process is allowed, because OperationProcess holds a reference to it.
void LoginStrategy::FailWithAlert(const LobbyLoginAlertT* record) {
    if (m_bEnded) return;
    m_DebugClient.Print(0, "LoginStrategy::FailWithAlert: [%s]", record->pMessage);
    m_Info.ClearAlertFlags();
    m_Info.RaiseOwnAlert(record);
    m_pStage = LoginAlertStage(this);
}

LoginStrategy::~LoginStrategy() {
    // Must come before Cleanup, which otherwise takes a reference to this object. Releasing that
    // reference would destroy a strategy that is already being destroyed.
    m_bDestroying = true;
    Cleanup();
    m_DebugClient.Print(0, "LoginStrategy::~LoginStrategy");
    m_pSlot = nullptr;
}

int32_t LoginStrategy::GetLoginSlotIndex() { return m_pSlot != nullptr ? m_pSlot->GetIndex() : 0; }

// The false is what OperationProcess hands back to finish the operation; true keeps it running.
bool LoginStrategy::End() {
    m_bEnded = true;
    Cleanup();
    return false;
}

bool LoginStrategy::OperationProcess(Operation*) {
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    // An aborted login ends at its next pass, even when a new login has
    // started meanwhile: it must not run on beside it.
    if (facade == nullptr || !facade->IsLoginInProgress() || m_bEnded) {
        m_DebugClient.Print(1, "LoginStrategy::OperationProcess: Login no longer in process.");
        // Dropped here as well, because the Cleanup in End does nothing when an abort has already
        // run it.
        DropStage();
        return End();
    }
    if (m_bConnectionLost) {
        // Taken back before the alert goes up, so one loss raises one alert. The alert stage is
        // then processed in this same pass.
        m_bConnectionLost = false;
        FailWithAlert(&LoginStrategyInfo::kConnectionLost);
    }
    if (m_pStage == nullptr) {
        m_DebugClient.Print(1, "LoginStrategy::OperationProcess: No login stage, getting the first stage.");
        // With no current stage, at the start or after Restart, the factory gives the first one.
        // None at this point is a failure, not a finished login.
        m_pStage = LoginStageFactory(this);
        if (m_pStage == nullptr) return Failed();
    }
    // The stage may be replaced or dropped by a callback inside its Process.
    RefPtr<LoginStage> stage = m_pStage;
    // Tells StateChanging that a state change now comes from the stage itself and is not a lost
    // connection.
    m_bInStage = true;
    const int32_t result = stage->Process();
    m_bInStage = false;
    switch (result) {
        case STAGE_PREEMPTED:
            m_DebugClient.Print(2, "LoginStrategy::OperationProcess: Login preempted.");
            DropStage();
            // A preempted login counts as finished, so Cleanup leaves the connection state as it
            // is. The observer is not told from here.
            m_bFinished = true;
            return End();
        case STAGE_RUNNING:
            return true;
        case STAGE_COMPLETE: {
            // The factory reads the type of the stage that ended.
            bool failedNext = false;
            // Asked while m_pStage still holds the completed stage. An empty result has two
            // meanings: the last stage is done, or a stage was due and could not be made. Only
            // failedNext tells them apart.
            RefPtr<LoginStage> next = LoginStageFactory(this, &failedNext);
            // The local reference goes first, so the assignment below can release the old stage
            // before the next one has its first pass.
            stage = nullptr;
            m_pStage = next;
            if (m_pStage != nullptr) return true;
            // A stage was due and none came (a context no stage handles, or
            // no memory for it): that is no success, whatever came before.
            if (failedNext) return Failed();
            m_DebugClient.Print(1,
                                "LoginStrategy::OperationProcess: All login stages completed successfully.  Login Success!");
            // Without this, Cleanup would take the successful login back down to
            // QUIB_STATE_DISCONNECTED.
            m_bFinished = true;
            if (m_pObserver != nullptr) m_pObserver->UserLocalLoginSuccess();
            return End();
        }
        case STAGE_FAILED:
            break;
        default:
            QUIB_FAIL("false", "LoginStrategy: Unknown login state");
            break;
    }
    return Failed();
}

// The observer is told before End, while the stage is still there and the login is still marked as
// in progress. m_bFinished stays false, so Cleanup then disconnects.
bool LoginStrategy::Failed() {
    m_DebugClient.Print(2, "LoginStrategy::OperationProcess: Login failed.");
    if (m_pObserver != nullptr) m_pObserver->UserLocalLoginFailure(LOGIN_FAILURE_STAGE_FAILED, GetLoginSlotIndex());
    DropStage();
    return End();
}

void LoginStrategy::OperationCancel(Operation*) {
    m_DebugClient.Print(0, "LoginStrategy::OperationCancel");
    // Set before Cleanup, whose own state change would otherwise be noted as a lost connection.
    m_bEnded = true;
    Cleanup();
}

void LoginStrategy::Cleanup() {
    // Running once protects the next login. Say login A is aborted and B starts at once: A's
    // operation still reaches End at its next pass, and a second run would clear the in-progress
    // mark that B has set. The flag goes up before the work, so a call from inside the state
    // change returns here too.
    if (m_bCleanedUp) return;
    m_bCleanedUp = true;
    // The state change below calls every state observer, and one may drop
    // the last reference to this strategy (the binding layer cancels its
    // login as its adaptors go): it stays until the cleanup is done.
    RefPtr<LoginStrategy> self = m_bDestroying ? nullptr : this;
    m_DebugClient.Print(0, "LoginStrategy::Cleanup");
    // The stage goes before the lobby login, so a running product update is cancelled first.
    DropStage();
    m_Info.DestroyLobbyLogin();
    FacadeConcrete* facade = FacadeConcrete::GetInstanceConcrete();
    if (facade != nullptr) {
        // Only a login that neither succeeded nor was preempted is disconnected, and only from a
        // state above QUIB_STATE_DISCONNECTED.
        if (!m_bFinished && facade->GetQuibState() > QUIB_STATE_DISCONNECTED) {
            m_DebugClient.Print(0, "LoginStrategy::Cleanup: Setting QUIB state to QUIB_STATE_DISCONNECTED");
            facade->SetQuibState(QUIB_STATE_DISCONNECTED);
        }
        facade->SetLoginInProgress(false);
        if (m_bWatchingState) facade->RemoveStateObserver(this);
    }
    m_bWatchingState = false;
    ForEachLoginSlot([](LoginSlotAbstract* s) { s->ReleaseInvitations(); });
}

namespace {
// The type number is what makes the cast valid, so each caller must pair a stage class with its
// own number. A missing stage or another type gives null, which the callers report and ignore.
template <class Stage>
Stage* StageOf(LoginStage* stage, int32_t type) {
    return stage != nullptr && stage->GetStageType() == type ? static_cast<Stage*>(stage) : nullptr;
}
}  // namespace

void LoginStrategy::AcceptTOS() {
    m_DebugClient.Print(0, "LoginStrategy::AcceptTOS");
    auto* stage = StageOf<LoginStageLobbyTOS>(m_pStage, LOGINSTAGE_LOBBYTOS);
    if (QUIB_CHECK_AS(stage != NULL, "false", "TOS Accepted while not in a TOS login state!")) stage->AcceptTOS();
}

void LoginStrategy::DeclineTOS() {
    m_DebugClient.Print(0, "LoginStrategy::DeclineTOS");
    auto* stage = StageOf<LoginStageLobbyTOS>(m_pStage, LOGINSTAGE_LOBBYTOS);
    if (QUIB_CHECK_AS(stage != NULL, "false", "TOS Declined while not in a TOS login state!")) stage->DeclineTOS();
}

void LoginStrategy::SetShareInfo(bool first, bool second, bool third) {
    m_DebugClient.Print(0, "LoginStrategy::SetShareInfo");
    auto* stage = StageOf<LoginStageLobbyShare>(m_pStage, LOGINSTAGE_LOBBYSHARE);
    if (QUIB_CHECK_AS(stage != NULL, "false",
                      "Sharing Agreement Accepted while not in a Sharing Agreement login state!"))
        stage->SetShareInfo(first, second, third);
}

void LoginStrategy::RequestPassword(const char* email) {
    m_DebugClient.Print(0, "LoginStrategy::RequestPassword");
    auto* stage = StageOf<LoginStageLobbyDupAcct>(m_pStage, LOGINSTAGE_LOBBYDUPACCT);
    if (!QUIB_CHECK_AS(stage != NULL, "false",
                       "LoginStrategy::RequestPassword(): RequestPassword called when not in an appropriate state!"))
        return;
    m_DebugClient.Print(0, "LoginStrategy::LOGINSTAGE_LOBBYDUPACCT: ContinueKernovaLogin");
    stage->RequestPassword(email);
}

void LoginStrategy::ContinueKernovaLogin() {
    m_DebugClient.Print(0, "LoginStrategy::ContinueKernovaLogin");
    // The stages that take a plain continue. The terms, sharing and product update screens need a
    // specific answer and have their own methods.
    static const struct {
        int32_t type;
        const char* log;
    } kContinuable[] = {
        {LOGINSTAGE_LOBBYALERT, "LoginStrategy::LOGINSTAGE_LOBBYALERT: ContinueKernovaLogin"},
        {LOGINSTAGE_LOBBYCREATE, "LoginStrategy::LOGINSTAGE_LOBBYCREATE: ContinueKernovaLogin"},
        {LOGINSTAGE_LOBBYDUPACCT, "LoginStrategy::LOGINSTAGE_LOBBYDUPACCT: ContinueKernovaLogin"},
        {LOGINSTAGE_LOBBYDEACTIVATED, "LoginStrategy::LOGINSTAGE_LOBBYDEACTIVATED: ContinueKernovaLogin"},
        {LOGINSTAGE_LOBBYPARENTALINFO, "LoginStrategy::LOGINSTAGE_LOBBYPARENTALINFO: ContinueKernovaLogin"},
        {LOGINSTAGE_LOBBYPARENTALRESEND, "LoginStrategy::LOGINSTAGE_LOBBYPARENTALRESEND: ContinueKernovaLogin"},
        {LOGINSTAGE_LOBBYKERNOVAWELCOME, "LoginStrategy::LOGINSTAGE_LOBBYKERNOVAWELCOME: ContinueKernovaLogin"},
    };
    // LOGINSTAGE_NONE stands for no stage. It matches no row, so the call ends in the report
    // below.
    const int32_t type = m_pStage != nullptr ? m_pStage->GetStageType() : LOGINSTAGE_NONE;
    for (const auto& entry : kContinuable) {
        if (entry.type != type) continue;
        m_DebugClient.Print(0, "%s", entry.log);
        m_pStage->Continue();
        return;
    }
    QUIB_FAIL("false", "LoginStrategy::ContinueKernovaLogin(): ContinueKernovaLogin called when not in an appropriate state!");
}

void LoginStrategy::AcceptProductUpdate() {
    m_DebugClient.Print(0, "LoginStrategy::AcceptProductUpdate");
    auto* stage = StageOf<LoginStageProductUpdate>(m_pStage, LOGINSTAGE_PRODUCTUPDATE);
    if (QUIB_CHECK_AS(stage != NULL, "false", "Product Update Accepted while not in a ProductUpdate login state!"))
        stage->AcceptProductUpdate();
}

void LoginStrategy::DeclineProductUpdate() {
    m_DebugClient.Print(0, "LoginStrategy::DeclineProductUpdate");
    auto* stage = StageOf<LoginStageProductUpdate>(m_pStage, LOGINSTAGE_PRODUCTUPDATE);
    if (QUIB_CHECK_AS(stage != NULL, "false", "Product Update Declined while not in a ProductUpdate login state!"))
        stage->DeclineProductUpdate();
}

void LoginStrategy::ContinuePostLogin() {
    m_DebugClient.Print(0, "LoginStrategy::ContinuePostLogin");
    const int32_t type = m_pStage != nullptr ? m_pStage->GetStageType() : LOGINSTAGE_NONE;
    if (type == LOGINSTAGE_NEWS || type == LOGINSTAGE_RECENTOFFERS) {
        m_DebugClient.Print(0, type == LOGINSTAGE_NEWS ? "LoginStrategy::LOGINSTAGE_NEWS: ContinuePostLogin"
                                                       : "LoginStrategy::LOGINSTAGE_RECENTOFFERS: ContinuePostLogin");
        // The result is not used: a news or offers stage that is no longer waiting ignores the
        // call.
        m_pStage->Continue();
        return;
    }
    QUIB_FAIL("false", "LoginStrategy::ContinuePostLogin(): Not in an appropriate post-login state!");
}

// The strategy goes on running: the next pass finds no stage and asks the factory for the first
// one. m_Info is not reset here.
void LoginStrategy::Restart() {
    m_DebugClient.Print(0, "LoginStrategy::Restart");
    DropStage();
}

void LoginStrategy::Abort() {
    m_DebugClient.Print(0, "LoginStrategy::Abort");
    // The login is over for its caller, who may start the next one at once:
    // everything it holds of the facade goes now, and the operation ends at
    // its next pass without touching what the next login set up.
    RefPtr<LoginStrategy> self(this);
    m_bEnded = true;
    Cleanup();
    // Told last, so that a login started from inside this call is not undone by the Cleanup above.
    if (m_pObserver != nullptr) m_pObserver->UserLocalLoginAborted();
}

}  // namespace Quib

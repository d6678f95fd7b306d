// The stages after the lobby: the product update, the unsuspend that brings
// the lobby modules up, and the news and recent-offers screens.
#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/login/login_stages.h"
#include "quib/login/login_strategy.h"
#include "quib/login/user_local_observer.h"
#include "quib/productupdate/product_update_manager.h"

namespace Quib {

namespace {
// Runs the later steps of the login as small state machines that the strategy polls through
// Process. A pass answers running, complete or failed. Outcomes that arrive from elsewhere (the
// player's answer, the update's result, the facade's unsuspend result) are only recorded in the
// stage, and the next pass acts on them. Process therefore sets the new state before it calls out,
// since the answer may come from inside that call. Failures that need a message go to the
// strategy's FailWithAlert, which puts an alert stage in place of the current one.
FacadeConcrete* TheFacade() { return FacadeConcrete::GetInstanceConcrete(); }
}  // namespace

// ---- Product update -------------------------------------------------------

LoginStageProductUpdate::LoginStageProductUpdate(LoginStrategy* strategy)
    : LoginStage(strategy, LOGINSTAGE_PRODUCTUPDATE, "LoginStageProductUpdate") {}

// StartUpdate was given this stage to report to, so an update still running is cancelled before
// the stage goes.
LoginStageProductUpdate::~LoginStageProductUpdate() { CancelUpdate(); }

// The member is emptied before Cancel runs, so a second CancelUpdate from inside that call finds
// nothing left to cancel. The local reference keeps the operation alive for the length of the
// call. With no operation this does nothing.
void LoginStageProductUpdate::CancelUpdate() {
    RefPtr<Operation> operation = m_pOperation;
    m_pOperation = nullptr;
    if (operation != nullptr) operation->Cancel();
}

// The short path is kCheck, kNoUpdate, complete. With an update it is kCheck, kWaiting, kAccepted,
// kUpdating, then kSucceeded and kComplete, or kFailed. A refusal leads from kWaiting to
// kDeclined.
int32_t LoginStageProductUpdate::Process() {
    switch (m_iState) {
        case kCheck: {
            // No update is the assumed answer. It stands when there is no manager or the manager
            // requires nothing, and the next pass completes the stage.
            m_iState = kNoUpdate;
            m_DebugClient.Print(0, "LoginStageProductUpdate::Process: Checking for update.");
            ProductUpdateManagerConcrete* manager = GetProductUpdateManager();
            if (manager != nullptr && manager->IsUpdateRequired()) {
                m_DebugClient.Print(0, "LoginStageProductUpdate::Process: Update required");
                // Must precede the observer call: an answer is taken only in kWaiting, and the
                // observer may give it at once.
                m_iState = kWaiting;
                Observer()->UserLocalProductUpdateRequired();
            }
            return STAGE_RUNNING;
        }
        case kNoUpdate:
            m_DebugClient.Print(0, "LoginStageProductUpdate::Process: No product update required.");
            return STAGE_COMPLETE;
        // kWaiting is left through the player's answer. kComplete has no step onward, so after a
        // successful update the login stays here until the strategy drops the stage.
        case kWaiting:
        case kComplete: return STAGE_RUNNING;
        case kAccepted: {
            m_iState = kUpdating;
            // An alert can send an update back to the question, so a second acceptance must not
            // start with the figures of the first attempt.
            m_Progress.Clear();
            m_uLastPercent = 0;
            m_uLastPhase = 0;
            ProductUpdateManagerConcrete* manager = GetProductUpdateManager();
            m_pOperation = manager != nullptr ? manager->StartUpdate(this) : nullptr;
            return STAGE_RUNNING;
        }
        case kUpdating: {
            // The order matters here. If Cancel reports at once, ProductUpdateFailure sets kFailed
            // and the kWaiting below replaces it. If the report comes later, it finds kWaiting and
            // leaves it alone.
            if (Info().IsAlertPending()) {
                CancelUpdate();
                m_iState = kWaiting;
                return STAGE_RUNNING;
            }
            const uint32_t percent = m_Progress.percent.load();
            const uint32_t phase = m_Progress.phase.load();
            // Only a new percentage or phase is reported. A move from file 3 to file 4 at an
            // unchanged 40 percent in the same phase waits for the next such change.
            if (percent != m_uLastPercent || phase != m_uLastPhase) {
                Observer()->UserLocalProductUpdateProgress(phase, percent, m_Progress.fileNumber.load(),
                                                           m_Progress.fileCount.load());
                m_uLastPercent = percent;
                m_uLastPhase = phase;
            }
            return STAGE_RUNNING;
        }
        case kSucceeded:
            // Moved on first, so the observer is told once.
            m_iState = kComplete;
            Observer()->UserLocalProductUpdateComplete();
            return STAGE_RUNNING;
        case kFailed:
            // A failure the player did not choose: an alert says what
            // happened, and its OK ends the sign-in.
            m_DebugClient.Print(0, "LoginStageProductUpdate::Process: The update failed (cause %d).", m_iCause);
            // The alert stage takes this stage's place while Process still runs; the reference
            // held by OperationProcess keeps this object alive until it returns. The answer is
            // running because STAGE_FAILED would end the login before the alert could show.
            m_pStrategy->FailWithAlert(FailureAlert(m_iCause));
            return STAGE_RUNNING;
        case kDeclined:
            Observer()->UserLocalLoginFailure(LOGIN_FAILURE_PRODUCT_UPDATE, SlotIndex());
            if (TheFacade() != nullptr && TheFacade()->GetQuibState() > QUIB_STATE_DISCONNECTED)
                TheFacade()->SetQuibState(QUIB_STATE_DISCONNECTED);
            return STAGE_FAILED;
        default:
            QUIB_FAIL("false", "LoginStageProductUpdate::Process: Unknown state transition.");
            return STAGE_RUNNING;
    }
}

void LoginStageProductUpdate::AcceptProductUpdate() {
    // An answer outside kWaiting is reported and then ignored, so a second acceptance cannot start
    // another update over a running one.
    QUIB_CHECK_AS(m_iState == kWaiting, "false",
                  "LoginStageProductUpdate::AcceptProductUpdate: Product Update Accepted while not waiting in the Accept State.");
    m_DebugClient.Print(0, "LoginStageProductUpdate::AcceptProductUpdate");
    if (m_iState == kWaiting) m_iState = kAccepted;
}

void LoginStageProductUpdate::DeclineProductUpdate() {
    QUIB_CHECK_AS(m_iState == kWaiting, "false",
                  "LoginStageProductUpdate::DeclineProductUpdate: Product Update Declined while not waiting in the Accept State.");
    m_DebugClient.Print(0, "LoginStageProductUpdate::DeclineProductUpdate");
    // Records the refusal only; the failure report and the disconnect follow in the next Process.
    if (m_iState == kWaiting) m_iState = kDeclined;
}

void LoginStageProductUpdate::ProductUpdateSuccess() {
    m_DebugClient.Print(0, "LoginStageProductUpdate: ProductUpdateSuccess.");
    m_pOperation = nullptr;
    m_iState = kSucceeded;
}

void LoginStageProductUpdate::ProductUpdateFailure(int32_t code, int32_t cause) {
    m_DebugClient.Print(0, "LoginStageProductUpdate: ProductUpdateFailure.");
    m_pOperation = nullptr;
    // The cause is kept for the next pass, where it selects the alert. A cancelled update has no
    // cause of its own to show.
    m_iCause = code == PRODUCTUPDATE_CANCELLED ? PRODUCTUPDATE_CAUSE_NONE : cause;
    // A cancel of our own (an alert) goes back to the question instead.
    if (m_iState == kUpdating) m_iState = kFailed;
}

void LoginStageProductUpdate::ProductUpdateProgress(uint32_t phase, uint32_t fileNumber, uint32_t fileCount,
                                                    uint32_t percent) {
    // The percentage is stored last and Process loads it first, so a pass that sees a new
    // percentage sees the phase and file numbers that came with it, or newer ones.
    m_Progress.phase = phase;
    m_Progress.fileNumber = fileNumber;
    m_Progress.fileCount = fileCount;
    m_Progress.percent = percent;
}

namespace {
// One alert per cause: a warning whose body says what happened.
constexpr int32_t kFirstFailureAlert = 1010;
// Indexed by cause, so the rows must stay in the order of the cause values. Cause 3 selects the
// fourth row, with code 1010 + 3 = 1013.
const LobbyLoginAlertT kFailureAlerts[] = {
    {kFirstFailureAlert + 0, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_FAILED", ""},
    {kFirstFailureAlert + 1, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_NO_DESCRIPTION", ""},
    {kFirstFailureAlert + 2, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_BAD_DESCRIPTION", ""},
    {kFirstFailureAlert + 3, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_NO_FOLDER", ""},
    {kFirstFailureAlert + 4, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_STALLED", ""},
    {kFirstFailureAlert + 5, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_TOO_SLOW", ""},
    {kFirstFailureAlert + 6, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_TOO_LONG", ""},
    {kFirstFailureAlert + 7, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_NOT_SERVED", ""},
    {kFirstFailureAlert + 8, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_CHECKSUM", ""},
    {kFirstFailureAlert + 9, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_NOT_WRITTEN", ""},
    {kFirstFailureAlert + 10, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_NOT_APPLIED", ""},
    {kFirstFailureAlert + 11, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_NOT_INSTALLED", ""},
    {kFirstFailureAlert + 12, "QUIB_WARNING", "QUIB_PRODUCT_UPDATE_TIMED_OUT", ""},
};
// Ties the number of rows to the last cause, so a cause added at the end without its row does not
// compile. It checks the count, not the order.
static_assert(sizeof kFailureAlerts / sizeof kFailureAlerts[0] == PRODUCTUPDATE_CAUSE_TIMED_OUT + 1);
}  // namespace

const LobbyLoginAlertT* LoginStageProductUpdate::FailureAlert(int32_t cause) {
    // A cause out of range, such as -1 or 40, falls back to row 0 and its general message, so the
    // caller gets a valid record for any value.
    const bool known = cause >= 0 && cause <= PRODUCTUPDATE_CAUSE_TIMED_OUT;
    return &kFailureAlerts[known ? cause : 0];
}

// ---- Unsuspend ------------------------------------------------------------

LoginStageUnsuspend::LoginStageUnsuspend(LoginStrategy* strategy)
    : LoginStage(strategy, LOGINSTAGE_UNSUSPEND, "LoginStageUnsuspend") {}

LoginStageUnsuspend::~LoginStageUnsuspend() = default;

int32_t LoginStageUnsuspend::Process() {
    switch (m_iState) {
        case kStart:
            m_DebugClient.Print(0, "LoginStageUnsuspend::Process: Initiating unsuspend operation.");
            // Set before Unsuspend is called, because UnsuspendSuccess and UnsuspendFailure accept
            // an outcome only in kWaiting and may be called before Unsuspend returns.
            m_iState = kWaiting;
            if (TheFacade() == nullptr || TheFacade()->Unsuspend(this) == 0) {
                // Nothing started, so no outcome will come.
                if (m_iState == kWaiting) m_iState = kFailed;
            }
            return STAGE_RUNNING;
        case kWaiting: return STAGE_RUNNING;
        case kSucceeded:
            m_DebugClient.Print(0, "LoginStageUnsuspend::Process: Unsuspend completed successfully");
            return STAGE_COMPLETE;
        case kFailed:
            // The lobby set-up failed, and closed the link: the player reads
            // that the connection went.
            m_DebugClient.Print(0, "LoginStageUnsuspend::Process: Unsuspend failed.");
            m_pStrategy->FailWithAlert(&LoginStrategyInfo::kConnectionLost);
            return STAGE_RUNNING;
        default:
            QUIB_FAIL("false", "LoginStageUnsuspend::Process: Unknown state.");
            return STAGE_FAILED;
    }
}

void LoginStageUnsuspend::UnsuspendSuccess() {
    // The first outcome counts. A second one finds the state already moved on, is reported and
    // changes nothing.
    if (!QUIB_CHECK_AS(m_iState == kWaiting, "false",
                       "LoginStageUnsuspend::UnsuspendSuccess when the module wasn't in a wait state."))
        return;
    m_DebugClient.Print(0, "LoginStageUnsuspend::UnsuspendSuccess: Unsuspend success.");
    m_iState = kSucceeded;
}

void LoginStageUnsuspend::UnsuspendFailure() {
    if (!QUIB_CHECK_AS(m_iState == kWaiting, "false",
                       "LoginStageUnsuspend::UnsuspendFailure when the module wasn't in a wait state."))
        return;
    m_DebugClient.Print(0, "LoginStageUnsuspend::UnsuspendFailure: Unsuspend failure.");
    m_iState = kFailed;
}

// ---- News and recent offers -----------------------------------------------

LoginStagePostLogin::LoginStagePostLogin(LoginStrategy* strategy, int32_t type)
    : LoginStage(strategy, type, type == LOGINSTAGE_NEWS ? "LoginStageNews" : "LoginStageRecentOffers") {}

int32_t LoginStagePostLogin::Process() {
    switch (m_iState) {
        case kStart: {
            FacadeConcrete* facade = TheFacade();
            // When the facade returns a slot here, the screen is skipped and the next pass
            // completes the stage. Without a facade the screen is shown.
            if (facade != nullptr && facade->GetFirstAvailableLoginSlot() != nullptr) {
                m_iState = kDone;
            } else {
                // Set before the observer is called, so that a Continue from inside the call is
                // accepted.
                m_iState = kWaiting;
                Observer()->UserLocalWebOffer(m_iType == LOGINSTAGE_NEWS ? 1 : 0, true);
            }
            return STAGE_RUNNING;
        }
        case kWaiting: return STAGE_RUNNING;
        case kDone: return STAGE_COMPLETE;
        default:
            QUIB_FAIL("false", m_iType == LOGINSTAGE_NEWS ? "LoginStageNews: Unknown state, should never get here."
                                                          : "LoginStageRecentOffers: Unknown state, should never get here.");
            return STAGE_FAILED;
    }
}

// Answers whether the call was taken. A second Continue finds kDone and returns false.
bool LoginStagePostLogin::Continue() {
    if (m_iState != kWaiting) return false;
    m_iState = kDone;
    return true;
}

}  // namespace Quib

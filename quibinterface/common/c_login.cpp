// The login service: arbitration between full and silent logins, the events
// of a running login, alerts and the account dialogues.
#include "quibinterface/common/c_login.h"

#include "quib/core/base/debug_report.h"
#include "quib/core/facade/facade.h"
#include "quib/core/state/quib_state.h"
#include "quib/core/util/safe_string.h"
#include "quib/login/login_slot_abstract.h"
#include "quibinterface/trell_api_helper/data_collections.h"

using namespace Quib;

namespace {

constexpr const char* kQueuedText = "Starting queued login.";
constexpr const char* kNothingQueuedText = "No login is queued.";

// Gives null while the facade or the silent sign-in module is not available, so a caller has to
// test the result before using it.
SilentSigninManagerConcrete* SilentSigninManager() {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || !facade->IsSilentSigninManagerAvailable()) return nullptr;
    return static_cast<SilentSigninManagerConcrete*>(facade->GetSilentSigninManager());
}

// A negative index is rejected before the cast, which would turn it into a huge slot number. It
// and a missing slot both read as offline, so the state queries built on this need no error case.
int32_t LoginStateOf(int32_t slotIndex) {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || slotIndex < 0) return LOGIN_STATE_OFFLINE;
    LoginSlot* slot = facade->GetLoginSlot(static_cast<uint32_t>(slotIndex));
    return slot != nullptr ? slot->GetLoginState() : LOGIN_STATE_OFFLINE;
}

}  // namespace

CLogin::~CLogin() { Terminate(); }


void CLogin::Initialize() { m_bInitialized = true; }

// Does its work once per Initialize, so the destructor may run after an explicit Terminate without
// cancelling anything twice.
void CLogin::Terminate() {
    if (!m_bInitialized) return;
    m_pAlert = nullptr;
    if (m_pLogin != nullptr) {
        // The local reference keeps the login alive through Cancel while the member is already
        // null, so a callback made from inside Cancel finds no login held here. The alert
        // operation below is dropped in the same way.
        RefPtr<Login> login = m_pLogin;
        m_pLogin = nullptr;
        login->Cancel();
    }
    if (m_pAlertActionOperation != nullptr) {
        RefPtr<Operation> operation = m_pAlertActionOperation;
        m_pAlertActionOperation = nullptr;
        operation->Cancel();
    }
    m_bInitialized = false;
}

void CLogin::StartLoginOnSlot(int32_t slotIndex) {
    LoginSlotAbstract* slot = GetLoginSlotAbstract(static_cast<uint32_t>(slotIndex));
    if (!QUIB_CHECK_AS(slot != NULL, "(NULL != pLoginSlot)", "Trying to start a login but there is no login slot"))
        return;
    // This object goes along as the login's observer, so the UserLocal callbacks report on the
    // login from here on. The result replaces whatever m_pLogin held, so StartLogin has to settle
    // any conflict with a running login first.
    m_pLogin = slot->StartLogin(this, QUIB_STATE_FRONT_END);
}

// Decides between four cases: the slot is already in the lobby, the same slot is logging in,
// another slot is logging in, or nobody is. Only a silent login on the same slot makes the request
// wait; a full login there makes it a no-op.
void CLogin::StartLogin(int32_t slotIndex) {
    Facade* facade = Facade::GetInstance();
    if (facade == nullptr || slotIndex < 0) return;
    LoginSlotAbstract* slot = GetLoginSlotAbstract(static_cast<uint32_t>(slotIndex));
    if (!QUIB_CHECK_AS(slot != NULL, "(NULL != pLoginSlot)", "Trying to start a login but there is no login slot"))
        return;

    // A slot already in the lobby skips the arbitration but still starts a login, so the scripts
    // get their answer through the observer callbacks and not from this call.
    if (slot->GetLoginState() == LOGIN_STATE_LOBBY) {
        PrintText("CLogin::StartLogin() - User is already fully logged in. Will send a success event next frame.");
        StartLoginOnSlot(slotIndex);
        return;
    }
    if (facade->IsLoginInProgress()) {
        LoginSlot* inProgress = facade->GetLoginSlotInProgress();
        if (inProgress == slot) {
            QUIB_CHECK_AS(Facade::IsSameUser(inProgress->GetLoginName(), slot->GetLoginName()),
                          "QUIB::Facade::GetInstance()->IsSameUser(pLobbyLoginSlot->GetName(), pLoginSlot->GetName())",
                          "Same slot trying to login with a different user name.");
            // A silent sign-in runs in its manager and leaves m_pLogin null, so a held login means
            // that a full one is running. That difference decides between ignoring and queuing the
            // request.
            if (m_pLogin != nullptr) {
                PrintText("CLogin::StartLogin() - User is already fully logging in.  Ignoring.");
            } else {
                PrintText("CLogin::StartLogin() - User is already silently logging in.  Queuing full login.");
                // Kept until SilentSigninSuccess or SilentSigninFailure starts it;
                // CancelSilentLogin drops it.
                m_iQueuedLogin = slotIndex;
            }
            return;
        }
        PrintText("CLogin::StartLogin() - Another user is logging in.  Cancelling and starting new login.");
        // Which kind of login the other slot is running is not looked up here, so both kinds are
        // cancelled before the new one starts.
        CancelLogin();
        CancelSilentLogin();
        m_iQueuedLogin = kNoQueuedLogin;
    } else {
        PrintText("CLogin::StartLogin() - Nobody is logging in.  Starting new login.");
    }
    // The slot index doubles as the controller id. It is set before the login starts, because
    // GetControllerId reads it from the slot in progress.
    slot->SetControllerId(slotIndex);
    StartLoginOnSlot(slotIndex);
}

// Differs from Terminate, which releases the login and calls Cancel: this asks for an abort and
// leaves the release to UserLocalLoginAborted or another closing callback.
void CLogin::CancelLogin() {
    PrintText("CLogin::CancelLogin() - %s", m_pLogin != nullptr ? "Cancelling login operation." : "Nothing to cancel.");
    // The login stays held until it reports its end.
    if (m_pLogin != nullptr) m_pLogin->Abort();
}

void CLogin::StartSilentLogin() {
    PrintText("CLogin::StartSilentLogin()");
    SilentSigninManagerConcrete* manager = SilentSigninManager();
    if (!QUIB_CHECK_AS(manager != nullptr, "false",
                       "Trying to silently sign-in before the silent sign-in module is available."))
        return;
    manager->StartSilentSignin();
    manager->AddSilentSigninObserver(this);
}

void CLogin::CancelSilentLogin() {
    PrintText("CLogin::CancelSilentLogin()");
    if (SilentSigninManagerConcrete* manager = SilentSigninManager()) {
        // The observer goes first, so a failure reported by the cancel cannot reach
        // SilentSigninFailure, which would start the queued login.
        manager->RemoveSilentSigninObserver(this);
        manager->CancelSilentSignin();
    }
    // A queued login waits for the silent sign-in to end; with that cancelled and no longer
    // observed, nothing would start it.
    m_iQueuedLogin = kNoQueuedLogin;
}

// Called from both outcomes of the silent sign-in, so a waiting full login gets its turn whether
// the silent one succeeded or not.
void CLogin::StartQueuedLogin() {
    if (m_iQueuedLogin == kNoQueuedLogin) return;
    const int32_t queued = m_iQueuedLogin;
    StartLogin(queued);
    m_iQueuedLogin = kNoQueuedLogin;
}

// The silent result is sent before the queued login starts, so the scripts see it ahead of any
// event of the full login that follows.
void CLogin::SilentSigninSuccess(int32_t) {
    if (SilentSigninManagerConcrete* manager = SilentSigninManager()) manager->RemoveSilentSigninObserver(this);
    SendEvent("EVENT_SILENT_LOGIN_SUCCESS");
    PrintText("CLogin::SilentSigninSuccess() - %s",
              m_iQueuedLogin != kNoQueuedLogin ? kQueuedText : kNothingQueuedText);
    StartQueuedLogin();
}

void CLogin::SilentSigninFailure() {
    SendEvent("EVENT_SILENT_LOGIN_FAILURE");
    PrintText("CLogin::SilentSigninFailure() - %s",
              m_iQueuedLogin != kNoQueuedLogin ? kQueuedText : kNothingQueuedText);
    StartQueuedLogin();
}

// Like the other answers from the screens, this is dropped when no login is held, so an answer
// that comes after the login has ended does nothing.
void CLogin::SetShareInfo(bool first, bool second, bool third) {
    if (m_pLogin != nullptr) m_pLogin->SetShareInfo(first, second, third);
}

void CLogin::SetTOS(bool accept) {
    if (m_pLogin == nullptr) return;
    if (accept)
        m_pLogin->AcceptTOS();
    else
        m_pLogin->DeclineTOS();
}

// Leaves both collections untouched when there is no alert to show. A null button list gives zero
// rows; otherwise the row number of a button is the index that ProcessAlert expects.
void CLogin::GetAlert(ISetDataCollection* alert, ISetDataCollectionVector* buttons) {
    if (m_pLogin == nullptr || m_pAlert == nullptr) return;
    alert->SetUTF8String("header", m_pAlert->GetHeader()->GetString());
    alert->SetUTF8String("body", m_pAlert->GetBody()->GetString());
    alert->SetUTF8String("footer", m_pAlert->GetFooter()->GetString());
    List<Action>* list = m_pAlert->GetButtonList();
    const uint32_t count = list != nullptr ? list->GetNumberOfElements() : 0;
    buttons->SetNumEntries(static_cast<int32_t>(count));
    for (uint32_t i = 0; i < count; ++i) {
        Action* action = list->GetElementAt(i);
        buttons->SetUTF8String(static_cast<int32_t>(i), "buttonName", action->GetName());
        buttons->SetBool(static_cast<int32_t>(i), "enabled", action->IsAvailable());
    }
}

void CLogin::ProcessAlert(int32_t button) {
    if (m_pLogin == nullptr || m_pAlert == nullptr) return;
    List<Action>* list = m_pAlert->GetButtonList();
    // A script's index outside the button list is no button at all.
    if (list == nullptr || button < 0 || static_cast<uint32_t>(button) >= list->GetNumberOfElements()) return;
    // With two buttons, indices 0 and 1 get here, while 2 and -1 have returned above. The local
    // reference holds the action even after the alert is released below.
    RefPtr<Action> action = list->GetElementAt(static_cast<uint32_t>(button));
    m_pAlertActionOperation = action->StartOperation(this, nullptr);
    // An alert is answered once: with the member cleared, another ProcessAlert or GetAlert returns
    // early until UserLocalAlert brings a new alert.
    m_pAlert = nullptr;
}

void CLogin::ActionPerformed(Action*) {
    m_pAlertActionOperation = nullptr;
    SendEvent("EVENT_LOGIN_ALERT_ACTION_SUCCESS");
}

// Handled as the failure of the chosen alert action: the login is cancelled as well, and the end
// goes through UserLocalLoginFailure, so the scripts get the ordinary login failure event.
void CLogin::ActionEvent1() {
    m_pAlertActionOperation = nullptr;
    if (m_pLogin != nullptr) {
        RefPtr<Login> login = m_pLogin;
        m_pLogin = nullptr;
        login->Cancel();
    }
    UserLocalLoginFailure(LOGIN_FAILURE_INVALID_STATE, 0);
}

void CLogin::ProductUpdateRespond(bool accept) {
    if (m_pLogin == nullptr) return;
    if (accept)
        m_pLogin->AcceptProductUpdate();
    else
        m_pLogin->DeclineProductUpdate();
}

void CLogin::GetKernovaAccountInfo(ISetDataCollection* out) {
    if (m_pLogin == nullptr) return;
    PrintText("CLogin::GetKernovaAccountInfo()");
    out->SetUTF8String("acct_email", m_pLogin->GetAccountEmail());
    out->SetUTF8String("acct_pass", m_pLogin->GetAccountPassword());
    out->SetUTF8String("acct_pmail", m_pLogin->GetAccountParentEmail());
}

// Takes the same three keys that GetKernovaAccountInfo writes. The buffers start zeroed and all
// three values are set, so a key missing from the input blanks that value in the login instead of
// keeping the earlier one.
void CLogin::SetKernovaAccountInfo(IGetDataCollection* in) {
    if (m_pLogin == nullptr) return;
    char email[kEmailSize] = {};
    char password[kPasswordSize] = {};
    char parentEmail[kEmailSize] = {};
    if (in->HasValue("acct_email")) in->GetUTF8String("acct_email", email, kEmailSize);
    if (in->HasValue("acct_pass")) in->GetUTF8String("acct_pass", password, kPasswordSize);
    if (in->HasValue("acct_pmail")) in->GetUTF8String("acct_pmail", parentEmail, kEmailSize);
    // The account values stay out of the log.
    PrintText("CLogin::SetKernovaAccountInfo()");
    m_pLogin->SetAccountEmail(email);
    m_pLogin->SetAccountPassword(password);
    m_pLogin->SetAccountParentEmail(parentEmail);
    // Has to come last, because the login goes on from here with the values set above.
    m_pLogin->ContinueKernovaLogin();
}

void CLogin::KernovaPasswordRequest(const char* email) {
    if (m_pLogin != nullptr) m_pLogin->RequestPassword(email);
}

void CLogin::KernovaWelcomeContinue() {
    if (m_pLogin != nullptr) m_pLogin->ContinueKernovaLogin();
}

void CLogin::LoginWebOfferContinue() {
    if (m_pLogin != nullptr) m_pLogin->ContinuePostLogin();
}

// These three queries are thresholds on one ordered scale of login states, each true strictly
// above its limit. They depend on the numeric order of the LOGIN_STATE constants, so a new state
// must be placed in that order with care.
bool CLogin::IsLoggedIntoNetwork(int32_t slotIndex) { return LoginStateOf(slotIndex) > LOGIN_STATE_LOCAL; }
bool CLogin::IsLoggedIntoVy(int32_t slotIndex) { return LoginStateOf(slotIndex) > LOGIN_STATE_PASSIVE; }
bool CLogin::IsPassivelyLoggedIntoVy(int32_t slotIndex) { return LoginStateOf(slotIndex) > LOGIN_STATE_NETWORK; }

bool CLogin::IsLoginInProgress() {
    Facade* facade = Facade::GetInstance();
    return facade != nullptr && facade->IsLoginInProgress();
}

// Answers for the slot that is logging in at the moment, whoever that is. Without one the check
// reports it and the result is kNoQueuedLogin, -2, which here means that there is no controller.
int32_t CLogin::GetControllerId() {
    Facade* facade = Facade::GetInstance();
    LoginSlot* slot = facade != nullptr ? facade->GetLoginSlotInProgress() : nullptr;
    if (!QUIB_CHECK_AS(slot != nullptr, "false",
                       "Attempted to get controller ID of the login user but there is no login user."))
        return kNoQueuedLogin;
    return static_cast<LoginSlotAbstract*>(slot)->GetControllerId();
}

// A negative index leaves slot null, so it ends in the same check and report as a slot that does
// not exist.
const char* CLogin::GetLoginUserName(int32_t slotIndex) {
    LoginSlot* slot = nullptr;
    if (Facade* facade = Facade::GetInstance(); facade != nullptr && slotIndex >= 0)
        slot = facade->GetLoginSlot(static_cast<uint32_t>(slotIndex));
    if (!QUIB_CHECK_AS(slot != NULL, "(NULL != pLoginSlot)",
                       "Trying to get the user name of a login slot but there is no login slot"))
        return "";
    return slot->GetLoginName();
}

void CLogin::UserLocalConnectedToNetwork() { SendEvent("EVENT_LOGIN_CONNECTED_TO_NETWORK"); }
void CLogin::UserLocalConnectingToLobby() { SendEvent("EVENT_LOGIN_CONNECTING_TO_LOBBY"); }

// Releases the finished login and forgets any queued one, since a full login has now been
// completed.
void CLogin::UserLocalLoginSuccess() {
    m_pLogin = nullptr;
    m_iQueuedLogin = kNoQueuedLogin;
    SendEvent("EVENT_LOGIN_SUCCESS");
}

// Causes 4, 5 and 6 have texts of their own; any other cause is reported as CANCELLED. Cause 5,
// for example, sends "AGE_RESTRICTED:QUIB_ONLINE_DISABLED_PARENTAL", which the scripts can split
// at the colon. The login is released before the event is sent.
void CLogin::UserLocalLoginFailure(int32_t cause, int32_t) {
    m_pLogin = nullptr;
    const char* reason = "CANCELLED";
    const char* message = "QUIB_SIGNIN_REQUIRED";
    switch (cause) {
        case 4: reason = "GUEST"; message = "QUIB_LIMIT_MEMB"; break;
        case 5: reason = "AGE_RESTRICTED"; message = "QUIB_ONLINE_DISABLED_PARENTAL"; break;
        case 6: reason = "UPDATE_CANCELLED"; message = "QUIB_PRODUCT_UPDATE_CANCELLED"; break;
        default: break;
    }
    char parameter[kFailureTextSize];
    Snprintf(parameter, sizeof parameter, "%s:%s", reason, message);
    SendEvent("EVENT_LOGIN_FAILURE", parameter);
}

void CLogin::UserLocalTOSNotAccepted() { SendEvent("EVENT_LOGIN_TOS_NOT_ACCEPTED"); }
void CLogin::UserLocalSharingInfoNotSet() { SendEvent("EVENT_LOGIN_SHARE_INFO_NOT_SET"); }
void CLogin::UserLocalAccountCreation() { SendEvent("EVENT_LOGIN_KERNOVA_ACCOUNT_CREATION"); }
void CLogin::UserLocalDuplicateAccount() { SendEvent("EVENT_LOGIN_KERNOVA_DUPLICATE_ACCOUNT"); }
void CLogin::UserLocalAccountDeactivated() { SendEvent("EVENT_LOGIN_KERNOVA_ACCOUNT_DEACTIVATED"); }
void CLogin::UserLocalParentalInfo() { SendEvent("EVENT_LOGIN_KERNOVA_PARENTAL_INFO"); }
void CLogin::UserLocalParentalInfoPending() { SendEvent("EVENT_LOGIN_KERNOVA_PARENTAL_INFO_PENDING"); }

// Kinds 0, 1 and 2 index the table, and the range test keeps any other value from reading outside
// it. A new kind needs both a table entry and a wider test.
void CLogin::UserLocalWelcomeMessage(int32_t kind) {
    static constexpr const char* kEvents[] = {"EVENT_LOGIN_KERNOVA_WELCOME_MESSAGE_CREATE",
                                              "EVENT_LOGIN_KERNOVA_WELCOME_MESSAGE_ADDED",
                                              "EVENT_LOGIN_KERNOVA_WELCOME_MESSAGE_INCOMPLETE"};
    SendEvent(kind >= 0 && kind < 3 ? kEvents[kind] : "");
}

void CLogin::UserLocalAlert(Alert* alert) {
    // Stored before the event is sent, so a script that reacts to the event can already fetch the
    // alert with GetAlert.
    m_pAlert = alert;
    SendEvent("EVENT_LOGIN_ALERT");
}

// Completes CancelLogin: the aborted login is released here, together with an alert action that
// may still be running for it.
void CLogin::UserLocalLoginAborted() {
    m_pAlertActionOperation = nullptr;
    m_pLogin = nullptr;
    SendEvent("EVENT_LOGIN_ABORTED");
}

void CLogin::UserLocalProductUpdateRequired() { SendEvent("EVENT_LOGIN_PRODUCT_UPDATE_REQUIRED"); }

void CLogin::UserLocalProductUpdateProgress(uint32_t phase, uint32_t percent, uint32_t fileNumber,
                                            uint32_t fileCount) {
    // The four numbers and three commas share 16 bytes with the terminator, so together they must
    // stay within 15 characters: phase 1 at 50 percent, file 2 of 10, gives "1,50,2,10", which
    // takes nine.
    char parameter[kShortParameterSize];
    Snprintf(parameter, sizeof parameter, "%u,%u,%u,%u", phase, percent, fileNumber, fileCount);
    SendEvent("EVENT_LOGIN_PRODUCT_UPDATE_PROGRESS", parameter);
}

void CLogin::UserLocalProductUpdateComplete() { SendEvent("EVENT_LOGIN_PRODUCT_UPDATE_COMPLETE"); }

void CLogin::UserLocalWebOffer(int32_t offerKind, bool flag) {
    char parameter[kShortParameterSize];
    // Kind 2 with the flag set gives "2,true".
    Snprintf(parameter, sizeof parameter, "%i,%s", offerKind, flag ? "true" : "false");
    SendEvent("EVENT_LOGIN_WEB_OFFER", parameter);
}

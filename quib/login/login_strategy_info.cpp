// The login's shared information: names, the server address, the alert.
#include "quib/login/login_strategy_info.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pellnet/tagfield.h"
#include "quib/core/activity/alert.h"
#include "quib/core/base/debug_report.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/debug/debug_manager.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/util/safe_memory.h"
#include "quib/core/util/safe_string.h"
#include "quib/login/login_alert_actions.h"
#include "quib/login/login_strategy.h"

namespace Quib {

namespace {

// Keeps what the stages of one login share (the account texts, the lobby login handle, the current
// context and a pending alert of the login's own) and turns an alert into the object the screens
// show. GetAlert does most of the work: it picks the alert record, decides whether the login may
// go on after it, and attaches the matching action and the footer. The strategy releases the
// handle through DestroyLobbyLogin, and that must happen before Reset. The tables at the top
// supply names for the logs and the rules for alerts on form screens.
struct CodeName {
    int32_t code;
    const char* name;
};

// The codes have gaps (9 is absent, and 4096 follows 14), so the table is searched by code and
// must not be indexed with it.
constexpr CodeName kContextNames[] = {
    {-1, "LOBBYLOGIN_CONTEXT_INVALID"},
    {0, "LOBBYLOGIN_CONTEXT_OFFLINE"},
    {1, "LOBBYLOGIN_CONTEXT_CONNECT"},
    {2, "LOBBYLOGIN_CONTEXT_CREATE"},
    {3, "LOBBYLOGIN_CONTEXT_LOGIN"},
    {4, "LOBBYLOGIN_CONTEXT_DUPACCT"},
    {5, "LOBBYLOGIN_CONTEXT_TOS"},
    {6, "LOBBYLOGIN_CONTEXT_SHARE"},
    {7, "LOBBYLOGIN_CONTEXT_PMAIL"},
    {8, "LOBBYLOGIN_CONTEXT_PMAIL_RESEND"},
    {10, "LOBBYLOGIN_CONTEXT_SELPERS"},
    {11, "LOBBYLOGIN_CONTEXT_DEACTIVATED"},
    {12, "LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME"},
    {13, "LOBBYLOGIN_CONTEXT_DONE"},
    {14, "LOBBYLOGIN_NUMCONTEXTS"},
    {4096, "LOBBYLOGIN_CONTEXT_PREVIOUS"},
};

constexpr CodeName kStatusNames[] = {
    {0, "LOBBYLOGIN_STATUS_IDLE"},  {1, "LOBBYLOGIN_STATUS_NETWORK"}, {2, "LOBBYLOGIN_STATUS_ALERT"},
    {3, "LOBBYLOGIN_STATUS_GOTO"},  {4, "LOBBYLOGIN_STATUS_OFFLINE"},
};

// Returned in place of null, because the names go straight into %s in the logs.
constexpr const char kUnknown[] = "<UNKNOWN>";

// Returns null for an unlisted code, which lets the callers report it before they fall back to
// kUnknown.
const char* FindName(const CodeName* table, size_t count, int32_t code) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].name;
    return nullptr;
}

// Alerts that a form context may take without ending the login.
struct FormAlert {
    // Compared with the result of LobbyLoginGetAlertEnum, not with the record's iCode.
    int32_t number;
    const char* log;
    bool fatal;
    // Read only when telemetryText is set; the rows with 0 and nullptr send no event of their own.
    uint32_t telemetryGroup;
    const char* telemetryText;
};

// The exceptions to the rule that an alert ends the login. On a form screen, alert 17 lets the
// player try again, while 22 is listed as fatal mainly for its log and telemetry. A number without
// a row, such as 24, stays fatal.
constexpr FormAlert kFormAlerts[] = {
    {9, "LoginStrategyInfo: ALERT: Account pending parental consent. (fatal)", true, PELL_FOURCC('B', 'L', 'O', 'C'),
     "ParentVerifReqd"},
    {17, "LoginStrategyInfo: ALERT: Invalid Password. (non-fatal)", false, 0, nullptr},
    {20, "LoginStrategyInfo: ALERT: Invalid Email Address. (non-fatal)", false, 0, nullptr},
    {21, "LoginStrategyInfo: ALERT: Invalid Parental Email Address. (non-fatal)", false, 0, nullptr},
    {22, "LoginStrategyInfo: ALERT: User is too young. (fatal)", true, PELL_FOURCC('B', 'L', 'O', 'C'), "TooYoung"},
    {23, "LoginStrategyInfo: ALERT: Email/Password has been sent. (non-fatal)", false, PELL_FOURCC('M', 'A', 'I', 'L'),
     "EmailInUse"},
    {25, "LoginStrategyInfo: ALERT: Incorrect Password. (non-fatal)", false, 0, nullptr},
    {26, "LoginStrategyInfo: ALERT: User cannot re-use a deactivated email address. (non-fatal)", false, 0, nullptr},
};

// The longest reason of the server's that an alert shows.
constexpr size_t kMaxServerReason = 128;

// In these contexts kFormAlerts applies. In any other context an alert ends the login, whatever
// its number.
bool IsFormContext(int32_t context) {
    return context == LOBBYLOGIN_CONTEXT_CREATE || context == LOBBYLOGIN_CONTEXT_DUPACCT ||
           context == LOBBYLOGIN_CONTEXT_PMAIL || context == LOBBYLOGIN_CONTEXT_DEACTIVATED;
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void LogToModule(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogToModule(const char* format, ...) {
    ModuleLogFunction log = GetDebugManagerLog();
    if (log == nullptr) return;
    // vsnprintf cuts a longer message to 511 characters and still terminates it.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log("LoginModule", text);
}

}  // namespace

void FormatFourCharacters(uint32_t code, char (&out)[5]) {
    for (int i = 0; i < 4; ++i) {
        // The shift runs 24, 16, 8, 0. The mask keeps one byte, so c lies between 0 and 255.
        const unsigned c = (code >> (24 - 8 * i)) & 0xFFu;
        out[i] = c >= 32 && c <= 122 ? static_cast<char>(c) : '?';
    }
    out[4] = '\0';
}

LoginStrategyInfo::LoginStrategyInfo() : DebugClient("LoginModule") {
    Print(0, "LoginStrategyInfo: Constructor.");
    ClearAlertFlags();
    // Set here and not in Reset, so starting the login over does not take back an acceptance of
    // the terms.
    m_bTermsAccepted = false;
    Reset();
}

LoginStrategyInfo::~LoginStrategyInfo() {
    // Overwrites the password before the object's memory is given back. The lobby login is not
    // released here; LoginStrategy does that in its Cleanup.
    MemClear(m_strAccountPassword, sizeof m_strAccountPassword);
}

// Call DestroyLobbyLogin first. This only forgets the handle: one that is still set is reported,
// then dropped without being destroyed.
void LoginStrategyInfo::Reset() {
    Print(0, "LoginStrategyInfo: Resetting all login state information to start login over.");
    QUIB_CHECK_AS(m_pLobbyLogin == NULL, "m_pLobbyLogin == NULL",
                  "LoginStrategyInfo: LobbyLogin pointer not NULL - possible memory leak!");
    m_pLobbyLogin = nullptr;
    m_iCurrentContext = LOBBYLOGIN_CONTEXT_INVALID;
    m_pOwnAlert = nullptr;
    // The email texts are emptied by their first character alone, while the password is cleared
    // over its whole length.
    m_strAccountEmail[0] = '\0';
    MemClear(m_strAccountPassword, sizeof m_strAccountPassword);
    m_strParentEmail[0] = '\0';
}

// May be called repeatedly, since the pointer is emptied after the release. The strategy relies on
// this: a falling connection state and the final Cleanup can both come here.
void LoginStrategyInfo::DestroyLobbyLogin() {
    if (m_pLobbyLogin != nullptr) LobbyLoginDestroy(m_pLobbyLogin);
    m_pLobbyLogin = nullptr;
}

// Null counts as an empty text.
void LoginStrategyInfo::SetAccountEmail(const char* text) {
    StringnCopyTerminated(m_strAccountEmail, text != nullptr ? text : "", sizeof m_strAccountEmail);
}

void LoginStrategyInfo::SetAccountPassword(const char* text) {
    // Clears the whole field first, so a shorter password leaves no end of the longer one behind
    // it. The text passed in must therefore not point into this field, or it would be wiped before
    // it is copied.
    MemClear(m_strAccountPassword, sizeof m_strAccountPassword);
    StringnCopyTerminated(m_strAccountPassword, text != nullptr ? text : "", sizeof m_strAccountPassword);
}

void LoginStrategyInfo::SetAccountParentEmail(const char* text) {
    StringnCopyTerminated(m_strParentEmail, text != nullptr ? text : "", sizeof m_strParentEmail);
}

// Makes the leading '*' of the address agree with the secure setting. With the setting on, "abc"
// becomes "*abc"; with it off, "*abc" becomes "abc"; an address that already agrees is copied as
// it stands. A null buffer or a size of 0 returns without writing.
void LoginStrategyInfo::GetServerAddress(char* buffer, uint32_t size) {
    if (buffer == nullptr || size == 0) return;
    const CoreGameParameters* parameters = Quib::GetCoreGameParameters();
    const char* address = parameters != nullptr && parameters->m_Client.m_pLoginParametersServerAddress != nullptr
                              ? parameters->m_Client.m_pLoginParametersServerAddress
                              : "";
    const bool secure = parameters != nullptr && parameters->m_Client.m_bGameParametersIsSecure != 0;
    if (secure && address[0] != '*') {
        // snprintf keeps within size and terminates, so an address that does not fit with its '*'
        // is cut.
        snprintf(buffer, size, "*%s", address);
    } else if (!secure && address[0] == '*') {
        StringnCopyTerminated(buffer, address + 1, size);
    } else {
        StringnCopyTerminated(buffer, address, size);
    }
    LogToModule("LoginStrategyInfo::GetServerAddress: Returing server address as [%s]", buffer);
}

// An unlisted context is reported and answered with kUnknown, never with null. The invalid context
// has a row of its own, so logging it raises no report.
const char* LoginStrategyInfo::GetContextString(int32_t context) {
    const char* name = FindName(kContextNames, sizeof kContextNames / sizeof kContextNames[0], context);
    if (name != nullptr) return name;
    QUIB_FAIL("false", "LoginStrategyInfo::GetContextString: Could not find context [%d] in context string map.",
              context);
    return kUnknown;
}

const char* LoginStrategyInfo::GetStatusString(int32_t status) {
    const char* name = FindName(kStatusNames, sizeof kStatusNames / sizeof kStatusNames[0], status);
    if (name != nullptr) return name;
    QUIB_FAIL("false", "LoginStrategyInfo::GetStatusString: Could not find status [%d] in status string map.", status);
    return kUnknown;
}

// Row n carries code n, from 0 to 26, and new rows should keep to that. The size is fixed by
// LOBBYLOGIN_NUMALERTS: too many rows do not compile, while too few would leave rows with null
// texts at the end. The last text of each row is empty, which leaves room for the server's reason
// in GetAlert. The table is static, so pointers into it stay valid.
const LobbyLoginAlertT* LoginStrategyInfo::GetAlertTable() {
    static const LobbyLoginAlertT kTable[LOBBYLOGIN_NUMALERTS] = {
        {0, "QUIB_WARNING", "QUIB_A_R30", ""},
        {1, "QUIB_WARNING", "QUIB_A_R30", ""},
        {2, "QUIB_WARNING", "QUIB_A_R30", ""},
        {3, "QUIB_ACC_ERR", "QUIB_NO_ACC_FOUND", ""},
        {4, "QUIB_WARNING", "QUIB_A_R30", ""},
        {5, "QUIB_ACC_ERR", "QUIB_A_R30", ""},
        {6, "QUIB_ACC_ERR", "QUIB_A_R31", ""},
        {7, "QUIB_ACC_ERR", "QUIB_A_R31", ""},
        {8, "QUIB_ACC_ERR", "QUIB_VY_ACCT_DISABLED", ""},
        {9, "QUIB_ACC_ERR", "QUIB_VY_ACCT_EMAIL_SENT_CONFIRM", ""},
        {10, "QUIB_WARNING", "QUIB_A_R30", ""},
        {11, "QUIB_WARNING", "QUIB_A_R30", ""},
        {12, "QUIB_WARNING", "QUIB_A_R30", ""},
        {13, "QUIB_WARNING", "QUIB_LOST_CON_TO_VY", ""},
        {14, "QUIB_CHEATDEV_DETEC", "QUIB_A_R33", ""},
        {15, "QUIB_WARNING", "QUIB_A_R30", ""},
        {16, "QUIB_ACC_ERR", "QUIB_A_R30", ""},
        {17, "QUIB_ACC_ERR", "QUIB_A_R61", ""},
        {18, "QUIB_ACC_ERR", "QUIB_ACC_ERR", ""},
        {19, "QUIB_ACC_ERR", "QUIB_SIGNED_OUT_SAME_ACCT", ""},
        {20, "QUIB_ACC_ERR", "QUIB_A_R9", ""},
        {21, "QUIB_ACC_ERR", "QUIB_A_R9", ""},
        {22, "QUIB_ACC_ERR", "QUIB_UNDERAGE_ERROR", ""},
        {23, "QUIB_VY_ACCT_EMAIL_SENT", "QUIB_VY_ACCT_EMAIL_SENT_BODY", ""},
        {24, "QUIB_ACC_ERR", "QUIB_MAX_LOGIN_ATT_ERR", ""},
        {25, "QUIB_WARNING", "QUIB_EMAIL_PSWD_MISMATCH", ""},
        {26, "QUIB_WARNING", "QUIB_CANNOT_USE_DEACTIVATED_EMAIL", ""},
    };
    return kTable;
}

// Only logs the change. The last parameter is the object given at registration, not a login
// context, and it must have been passed as a LoginStrategyInfo pointer for the cast from void to
// be right.
void LoginStrategyInfo::SubmitCallback(LobbyLoginRefT* login, int32_t previousContext, int32_t status, void* context) {
    auto* info = static_cast<LoginStrategyInfo*>(context);
    if (info == nullptr) return;
    // Without a login the new context is logged as invalid.
    const int32_t current = login != nullptr ? LobbyLoginGetContext(login) : LOBBYLOGIN_CONTEXT_INVALID;
    info->Print(0, "LoginStrategyInfo: LoginSubmitCallback: Status [ %s ] -- Context Change [ %s ] --> [ %s ] - ",
                GetStatusString(status), GetContextString(previousContext), GetContextString(current));
}

// Codes beyond the network library's alert numbers: the telemetry tells
// them apart.
const LobbyLoginAlertT LoginStrategyInfo::kUserNameTooLong = {1001, "QUIB_ACC_ERR", "QUIB_NAME_TOO_LONG", ""};
const LobbyLoginAlertT LoginStrategyInfo::kPasswordTooLong = {1002, "QUIB_ACC_ERR", "QUIB_PASSWORD_TOO_LONG", ""};
// Shows the same texts as row 13 of the alert table under a code of its own: the telemetry in
// GetAlert sends 000003EB for this one and 0000000D for the other.
const LobbyLoginAlertT LoginStrategyInfo::kConnectionLost = {1003, "QUIB_WARNING", "QUIB_LOST_CON_TO_VY", ""};

// Picks the record, settles whether the alert is fatal, then builds one action and the alert
// around it. Returns null when there is no record or no memory for the list or the alert, so
// callers must check.
Alert* LoginStrategyInfo::GetAlert(LoginStrategy* strategy) {
    // An alert raised by the login itself goes before the lobby's. With neither an own alert nor a
    // lobby login there is no record.
    const LobbyLoginAlertT* record = m_pOwnAlert != nullptr ? m_pOwnAlert
                                     : m_pLobbyLogin != nullptr
                                         ? LobbyLoginAlert(m_pLobbyLogin, m_iCurrentContext)
                                         : nullptr;
    if (!QUIB_CHECK_AS(record != NULL, "pAlert != NULL", "Alert was not returned")) return nullptr;

    const LobbyMsgT* response = LobbyLoginGetLastResponse(m_pLobbyLogin);
    char kind[5];
    char code[5];
    FormatFourCharacters(response != nullptr ? response->uKind : 0, kind);
    FormatFourCharacters(response != nullptr ? static_cast<uint32_t>(response->iCode) : 0, code);
    Print(1, "LoginStrategyInfo::GetAlert() --> [%s/%s] (0x%08X)", kind, code,
          response != nullptr ? static_cast<uint32_t>(response->iCode) : 0u);

    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    auto* actions = new (__FILE__, __LINE__, 0, persistent) List<Action>(1, persistent);
    if (!QUIB_CHECK(actions != NULL, kNullObjectMessage)) return nullptr;
    // Done right after the check, because the early return further down has no release of its own.
    AutoRelease(actions);
    Print(0, "LoginStrategyInfo: ALERT Triggered.");
    // Fatal unless shown otherwise: only a non-fatal row of kFormAlerts, on a form screen, clears
    // this.
    m_bAlertFatal = true;

    // The login's own alerts are left out, as their records are not the lobby's to number. They
    // stay fatal on every screen.
    if (m_pOwnAlert == nullptr && IsFormContext(m_iCurrentContext)) {
        Print(0, "LoginStrategyInfo: ALERT during Create context");
        const int32_t number = LobbyLoginGetAlertEnum(m_pLobbyLogin, record);
        for (const FormAlert& alert : kFormAlerts) {
            // The numbers in the table are unique, so at most one row applies although the loop
            // runs to its end.
            if (alert.number != number) continue;
            Print(0, "%s", alert.log);
            m_bAlertFatal = alert.fatal;
            if (alert.telemetryText != nullptr)
                LogTelemetryEvent(PELL_FOURCC('L', 'G', 'I', 'N'), alert.telemetryGroup, alert.telemetryText);
        }
    }

    // A fatal alert gets the action that aborts the login, any other the one that continues it.
    // Both sides are cast to Action because the conditional operator needs one common type.
    Action* action = m_bAlertFatal
                         ? static_cast<Action*>(new (__FILE__, __LINE__, 0, persistent) ActionAlertLoginAbort(strategy))
                         : static_cast<Action*>(new (__FILE__, __LINE__, 0, persistent)
                                                    ActionAlertLoginContinue(strategy));
    // Without memory for the action, the alert is still built, with an empty list.
    if (QUIB_CHECK(action != NULL, kNullObjectMessage)) actions->AddElement(AutoRelease(action));

    char codeText[16];
    // The cast makes a negative code print as its 32 bits: -1 gives FFFFFFFF. Eight digits and the
    // terminator fit well within the 16 characters.
    snprintf(codeText, sizeof codeText, "%08X", static_cast<uint32_t>(record->iCode));
    LogTelemetryEvent(PELL_FOURCC('S', 'E', 'R', 'V'), PELL_FOURCC('A', 'L', 'R', 'T'), codeText);

    // The server's reason for a refusal, when it gave one, goes with the
    // alert as its footer, so that the player reads why (its words are the
    // server's: the screens show them as outside text). A reason longer than
    // the footer takes is left out, never cut.
    char reason[kMaxServerReason] = "";
    const char* footer = record->pText != nullptr ? record->pText : "";
    // Three conditions bring in the server's words: the record has no text, the alert is not the
    // login's own, and the last response carries data. An own alert is excluded because that
    // response need not have anything to do with it.
    if (footer[0] == '\0' && m_pOwnAlert == nullptr && response != nullptr && response->pData != nullptr) {
        // On a negative result the buffer is emptied, so whatever may have been written to it is
        // not shown.
        if (TagFieldGetString(TagFieldFind(response->pData, "REASON"), reason, int32_t(sizeof reason), "") < 0)
            reason[0] = '\0';
        footer = reason;
    }
    auto* alert = new (__FILE__, __LINE__, 0, persistent)
        AlertConcrete(record->pCategory != nullptr ? record->pCategory : "",
                      record->pMessage != nullptr ? record->pMessage : "", footer, actions, persistent);
    if (!QUIB_CHECK(alert != NULL, kNullObjectMessage)) return nullptr;
    return AutoRelease(alert);
}

LoginStrategyInfoConcrete::LoginStrategyInfoConcrete() { Print(1, "LoginStrategyInfoConcrete: Constructor."); }

LoginStrategyInfoConcrete::~LoginStrategyInfoConcrete() { Print(1, "LoginStrategyInfoConcrete: Destructor."); }

// The context is ignored: each call gives the same three entries, read afresh from the facade, so
// a changed name or password is picked up at the next call.
Dictionary* LoginStrategyInfoConcrete::GetParametersForLoginContext(int32_t) {
    Facade* facade = Facade::GetInstance();
    const char* name = facade != nullptr ? facade->GetUserName() : nullptr;
    const char* password = facade != nullptr ? facade->GetUserPassword() : nullptr;
    const char* persona = facade != nullptr ? facade->GetUserPersona() : nullptr;
    // These checks report but do not stop the call. A missing value, or a missing facade, goes
    // into the dictionary as an empty text, so the three keys are present in each case.
    QUIB_CHECK_AS(name != NULL, "pLoginName != NULL",
                  "LoginStrategyInfoConcrete::GetParametersForLoginContext: LoginName is NULL");
    QUIB_CHECK_AS(password != NULL, "pLoginPassword != NULL",
                  "LoginStrategyInfoConcrete::GetParametersForLoginContext: LoginPassword is NULL");
    QUIB_CHECK_AS(persona != NULL, "pLoginPersona != NULL",
                  "LoginStrategyInfoConcrete::GetParametersForLoginContext: LoginPersona is NULL");
    Print(1, "LoginStrategyInfoConcrete: GetParametersForLoginContext, looking for login information");
    MemoryStrategy* persistent = GetPersistentMemoryStrategy();
    DictionaryConcrete* parameters = DictionaryConcrete::Create(512, persistent);
    // Null means the dictionary could not be created, and callers must be ready for it.
    if (parameters == nullptr) return nullptr;
    parameters->SetString("NAME", name != nullptr ? name : "");
    parameters->SetString("PASS", password != nullptr ? password : "");
    parameters->SetString("PERS", persona != nullptr ? persona : "");
    return parameters;
}

}  // namespace Quib

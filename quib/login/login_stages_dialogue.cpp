// The account dialogues the lobby server may ask for: forms (new account,
// deactivated account, parent's e-mail and its re-send), the duplicate
// e-mail, the account service's welcome, the terms and the sharing
// agreement. Each raises its screen, waits for the answer, submits it and
// waits for the server's next context. Submissions are never logged when
// they carry the password.
#include <cstdio>

#include "quib/core/base/debug_report.h"
#include "quib/core/base/game_facade.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/facade.h"
#include "quib/core/util/safe_memory.h"
#include "quib/core/util/safe_string.h"
#include "quib/login/login_stages.h"
#include "quib/login/login_strategy.h"
#include "quib/login/user_local_observer.h"

namespace Quib {

namespace {

constexpr uint32_t kModuleLogin = PELL_FOURCC('L', 'G', 'I', 'N');
constexpr uint32_t kSubmissionSize = 512;

struct FormDescription {
    int32_t type;
    const char* className;
    const char* formTelemetry;
    const char* cancelFormat;
};

const FormDescription kForms[] = {
    {LOGINSTAGE_LOBBYCREATE, "LoginStageLobbyCreate", "NewAcct", "NewAcct%02i"},
    {LOGINSTAGE_LOBBYDEACTIVATED, "LoginStageLobbyDeactivated", "DeactivatedAcct", "DeactivatedAc%02i"},
    {LOGINSTAGE_LOBBYPARENTALINFO, "LoginStageLobbyParentalInfo", "ParentalConsent", "ParentalConse%02i"},
    {LOGINSTAGE_LOBBYPARENTALRESEND, "LoginStageLobbyParentalInfoResend", "ParentEmlResend", "ParentEmlRsnd%02i"},
};

const FormDescription& FormOf(int32_t type) {
    for (const FormDescription& form : kForms)
        if (form.type == type) return form;
    return kForms[0];
}

void SendCancelTelemetry(const char* format, int32_t state) {
    char text[16];
    snprintf(text, sizeof text, format, state);
    LogTelemetryEvent(kModuleLogin, PELL_FOURCC('C', 'A', 'N', 'C'), text);
}

// The server's parameters of the current context as a dictionary text.
void ReadParameters(LoginStrategyInfo& info, char (&buffer)[kSubmissionSize]) {
    const char* parameters = info.GetLobbyLogin() != nullptr ? LobbyLoginParams(info.GetLobbyLogin(), info.GetCurrentContext()) : "";
    snprintf(buffer, sizeof buffer, "%s", parameters != nullptr ? parameters : "");
}

// The password a new account is made with: the one the form gave, else the
// one the game signs in with, so that the account a form makes without a
// password is the game's own.
const char* NewAccountPassword(const LoginStrategyInfo& info) {
    const char* typed = info.GetAccountPassword();
    if (typed[0] != '\0') return typed;
    Facade* facade = Facade::GetInstance();
    const char* own = facade != nullptr ? facade->GetUserPassword() : nullptr;
    return own != nullptr ? own : "";
}

}  // namespace

// ---- Forms ----------------------------------------------------------------

LoginStageLobbyForm::LoginStageLobbyForm(LoginStrategy* strategy, int32_t type)
    : LoginStageLobbyAbstract(strategy, type, FormOf(type).className) {}

LoginStageLobbyForm::~LoginStageLobbyForm() {
    if (m_iState != kDone) SendCancelTelemetry(FormOf(m_iType).cancelFormat, m_iState);
}

bool LoginStageLobbyForm::IsParental() const {
    return m_iType == LOGINSTAGE_LOBBYPARENTALINFO || m_iType == LOGINSTAGE_LOBBYPARENTALRESEND;
}

int32_t LoginStageLobbyForm::Process() {
    const FormDescription& form = FormOf(m_iType);
    switch (m_iState) {
        case kStart: {
            char text[kSubmissionSize];
            ReadParameters(Info(), text);
            m_DebugClient.Print(0, "%s::Process: Starting the form.", form.className);
            DictionaryConcrete parameters(text, nullptr);
            if (IsParental()) {
                char email[LoginStrategyInfo::kEmailSize];
                parameters.GetString("PMAIL", "", email, sizeof email);
                Info().SetAccountParentEmail(email);
            } else {
                char email[LoginStrategyInfo::kEmailSize];
                char password[LoginStrategyInfo::kPasswordSize];
                parameters.GetString("MAIL", "", email, sizeof email);
                parameters.GetString("PASS", "", password, sizeof password);
                Info().SetAccountEmail(email);
                Info().SetAccountPassword(password);
                MemClear(password, sizeof password);
                MemClear(text, sizeof text);
            }
            switch (m_iType) {
                case LOGINSTAGE_LOBBYCREATE: Observer()->UserLocalAccountCreation(); break;
                case LOGINSTAGE_LOBBYDEACTIVATED: Observer()->UserLocalAccountDeactivated(); break;
                case LOGINSTAGE_LOBBYPARENTALINFO: Observer()->UserLocalParentalInfo(); break;
                default: Observer()->UserLocalParentalInfoPending(); break;
            }
            LogTelemetryEvent(kModuleLogin, PELL_FOURCC('F', 'O', 'R', 'M'), form.formTelemetry);
            m_iState = kWaiting;
            return STAGE_RUNNING;
        }
        case kWaiting:
        case kDone: return ProcessLobby();
        case kContinue: {
            DictionaryConcrete submission(kSubmissionSize, LoginMemoryStrategy());
            if (IsParental()) {
                submission.SetString("PMAIL", Info().GetAccountParentEmail());
                if (m_iType == LOGINSTAGE_LOBBYPARENTALINFO)
                    m_DebugClient.Print(0,
                                        "LoginStageLobbyParentalInfo::Process(LOGINSTAGELOBBYPARENTALINFOSTATE_CONTINUE): Submitting to lobby with parameters [%s]",
                                        submission.GetData());
                else
                    m_DebugClient.Print(0,
                                        "LoginStageLobbyParentalInfoResend::Process(LOGINSTAGELOBBYPARENTALINFORESENDSTATE_CONTINUE): Submitting to lobby with parameters [%s]",
                                        submission.GetData());
            } else {
                submission.SetString("MAIL", Info().GetAccountEmail());
                submission.SetString("PASS", m_iType == LOGINSTAGE_LOBBYCREATE ? NewAccountPassword(Info())
                                                                                 : Info().GetAccountPassword());
                m_DebugClient.Print(0, "%s::Process: Submitting the form to the lobby.", form.className);
            }
            Submit(submission.GetData());
            MemClear(const_cast<char*>(submission.GetData()), submission.GetSize());
            NetworkActivityStart();
            m_iState = kSubmitted;
            return STAGE_RUNNING;
        }
        case kSubmitted: {
            const int32_t result = ProcessLobby();
            if (result != STAGE_RUNNING) {
                m_iState = kDone;
                if (m_iType == LOGINSTAGE_LOBBYPARENTALRESEND)
                    m_DebugClient.Print(0, "LoginStageLobbyParentalInfoResend::Process: Server received PARENTAL RESEND message.");
                else
                    m_DebugClient.Print(0, "%s::Process: Server received the form.", form.className);
            }
            return result;
        }
        default: {
            char message[96];
            snprintf(message, sizeof message, "%s: Unknown state, should never get here.", form.className);
            QUIB_FAIL("false", "%s", message);
            return STAGE_FAILED;
        }
    }
}

bool LoginStageLobbyForm::Continue() {
    if (m_iState != kWaiting) return false;
    m_iState = kContinue;
    return true;
}

// ---- Duplicate e-mail -----------------------------------------------------

LoginStageLobbyDupAcct::LoginStageLobbyDupAcct(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYDUPACCT, "LoginStageLobbyDupAcct") {}

LoginStageLobbyDupAcct::~LoginStageLobbyDupAcct() {
    if (m_iState != kDone) SendCancelTelemetry("EmailInUse%02i", m_iState);
}

int32_t LoginStageLobbyDupAcct::Process() {
    switch (m_iState) {
        case kStart: {
            char text[kSubmissionSize];
            ReadParameters(Info(), text);
            m_DebugClient.Print(0, "LoginStageLobbyDupAcct::Process: Starting the form.");
            DictionaryConcrete parameters(text, nullptr);
            char email[LoginStrategyInfo::kEmailSize];
            char password[LoginStrategyInfo::kPasswordSize];
            parameters.GetString("MAIL", "", email, sizeof email);
            parameters.GetString("PASS", "", password, sizeof password);
            Info().SetAccountEmail(email);
            Info().SetAccountPassword(password);
            MemClear(password, sizeof password);
            MemClear(text, sizeof text);
            Observer()->UserLocalDuplicateAccount();
            LogTelemetryEvent(kModuleLogin, PELL_FOURCC('F', 'O', 'R', 'M'), "EmailInUse");
            m_iState = kWaiting;
            return STAGE_RUNNING;
        }
        case kWaiting:
        case kDone: return ProcessLobby();
        case kContinue: {
            m_DebugClient.Print(0,
                                "LoginStageLobbyDupAcct: Setting local context from [%s] to CREATE to resubmit login credentials.",
                                LoginStrategyInfo::GetContextString(Info().GetCurrentContext()));
            LobbyLoginSetContextCB(Info().GetLobbyLogin(), LOBBYLOGIN_CONTEXT_CREATE, nullptr, nullptr);
            Info().SetCurrentContext(LobbyLoginGetContext(Info().GetLobbyLogin()));
            m_DebugClient.Print(0, "LoginStageLobbyDupAcct: Context is now [%s]",
                                LoginStrategyInfo::GetContextString(Info().GetCurrentContext()));
            DictionaryConcrete submission(kSubmissionSize, LoginMemoryStrategy());
            submission.SetString("MAIL", Info().GetAccountEmail());
            submission.SetString("PASS", NewAccountPassword(Info()));
            m_DebugClient.Print(0, "LoginStageLobbyDupAcct::Process: Submitting the new account to the lobby.");
            Submit(submission.GetData());
            MemClear(const_cast<char*>(submission.GetData()), submission.GetSize());
            NetworkActivityStart();
            m_iState = kSubmitted;
            return STAGE_RUNNING;
        }
        case kRequestPassword: {
            DictionaryConcrete submission(256, LoginMemoryStrategy());
            submission.SetInteger("LOST", 1);
            submission.SetString("MAIL", m_strEmail);
            m_DebugClient.Print(0,
                                "LoginStageLobbyDupAcct::Process(LOGINSTAGELOBBYDUPACCTSTATE_REQUESTPASS): Submitting to lobby with parameters [%s]",
                                submission.GetData());
            Submit(submission.GetData());
            NetworkActivityStart();
            m_iState = kSubmitted;
            return STAGE_RUNNING;
        }
        case kSubmitted: {
            const int32_t result = ProcessLobby();
            if (result != STAGE_RUNNING) {
                m_iState = kDone;
                m_DebugClient.Print(0, "LoginStageLobbyDupAcct::Process: Server received the message.");
            }
            return result;
        }
        default:
            QUIB_FAIL("false", "LoginStageLobbyDupAcct: Unknown state, should never get here.");
            return STAGE_FAILED;
    }
}

bool LoginStageLobbyDupAcct::Continue() {
    if (m_iState != kWaiting) return false;
    m_iState = kContinue;
    return true;
}

void LoginStageLobbyDupAcct::RequestPassword(const char* email) {
    if (m_iState == kWaiting) m_iState = kRequestPassword;
    StringnCopyTerminated(m_strEmail, email != nullptr ? email : "", sizeof m_strEmail);
    m_DebugClient.Print(0, "LoginStageLobbyDupAcct::RequestPassword: Screen requested password be sent to email address [%s]",
                        m_strEmail);
}

// ---- Welcome --------------------------------------------------------------

LoginStageLobbyKernovaWelcome::LoginStageLobbyKernovaWelcome(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYKERNOVAWELCOME, "LoginStageLobbyKernovaWelcome") {}

int32_t LoginStageLobbyKernovaWelcome::Process() {
    switch (m_iState) {
        case kStart: {
            m_DebugClient.Print(0, "LoginStageLobbyKernovaWelcome::Process: Need to display the kernova welcome message.");
            m_iState = kWaiting;
            char text[kSubmissionSize];
            ReadParameters(Info(), text);
            DictionaryConcrete parameters(text, nullptr);
            int32_t kind = 0;
            const char* telemetry = "NewAcct";
            if (parameters.GetInteger("ADD", 0) == 1) {
                kind = 1;
                telemetry = "AddToKovAcct";
            } else if (parameters.GetInteger("INCOMPLETE", 0) == 1) {
                kind = 2;
                telemetry = "NewVolatile";
            }
            LogTelemetryEvent(kModuleLogin, PELL_FOURCC('W', 'E', 'L', 'C'), telemetry);
            Observer()->UserLocalWelcomeMessage(kind);
            return STAGE_RUNNING;
        }
        case kWaiting:
        case kDone: return ProcessLobby();
        case kAccepted:
            m_DebugClient.Print(0, "LoginStageLobbyKernovaWelcome::Process: Kernova welcome accepted.");
            Submit("");
            NetworkActivityStart();
            m_DebugClient.Print(0,
                                "LoginStageLobbyKernovaWelcome::Process: Kernova welcome accepted, submitting to server and starting the network activity.");
            m_iState = kSubmitted;
            return STAGE_RUNNING;
        case kSubmitted: {
            const int32_t result = ProcessLobby();
            if (result != STAGE_RUNNING) {
                m_iState = kDone;
                m_DebugClient.Print(0, "LoginStageLobbyKernovaWelcome::Process: Server received KERNOVA WELCOME agreement.");
            }
            return result;
        }
        default:
            QUIB_FAIL("false", "LoginStageLobbyKernovaWelcome: Unknown state, should never get here.");
            return STAGE_FAILED;
    }
}

bool LoginStageLobbyKernovaWelcome::Continue() {
    QUIB_CHECK_AS(m_iState == kWaiting, "false",
                  "LoginStageLobbyKernovaWelcome: Kernova welcome accepted when not in WAITING state.");
    m_iState = kAccepted;
    return true;
}

// ---- Terms ----------------------------------------------------------------

LoginStageLobbyTOS::LoginStageLobbyTOS(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYTOS, "LoginStageLobbyTOS") {}

int32_t LoginStageLobbyTOS::Process() {
    switch (m_iState) {
        case kStart:
            m_DebugClient.Print(0, "LoginStageLobbyTOS::Process: TOS Not accepted.  Triggering callback.");
            m_iState = kWaiting;
            Observer()->UserLocalTOSNotAccepted();
            return STAGE_RUNNING;
        case kWaiting: return ProcessLobby();
        case kAccepted:
            m_DebugClient.Print(0, "LoginStageLobbyTOS::Process: TOS accepted.");
            Info().SetTermsAccepted(true);
            m_iState = kSubmit;
            return STAGE_RUNNING;
        case kDeclined:
            m_DebugClient.Print(0, "LoginStageLobbyTOS::Process: TOS NOT accepted.");
            Info().SetTermsAccepted(false);
            return STAGE_FAILED;
        case kSubmit: {
            DictionaryConcrete submission(kSubmissionSize, LoginMemoryStrategy());
            submission.SetInteger("TOS", Info().IsTermsAccepted() ? 1 : 0);
            Submit(submission.GetData());
            NetworkActivityStart();
            m_DebugClient.Print(0,
                                "LoginStageLobbyTOS::Process: TOS accepted, submitting to server and starting the network activity.");
            m_iState = kSubmitted;
            return STAGE_RUNNING;
        }
        case kSubmitted: {
            const int32_t result = ProcessLobby();
            if (result != STAGE_RUNNING) m_DebugClient.Print(0, "LoginStageLobbyTOS::Process: Server received TOS agreement.");
            return result;
        }
        default:
            QUIB_FAIL("false", "LoginStageLobbyTOS: Unknown state, should never get here.");
            return STAGE_FAILED;
    }
}

void LoginStageLobbyTOS::AcceptTOS() {
    QUIB_CHECK_AS(m_iState == kWaiting, "false", "LoginStageLobbyTOS: TOS accepted while not waiting for an accept decline!");
    m_iState = kAccepted;
}

void LoginStageLobbyTOS::DeclineTOS() {
    QUIB_CHECK_AS(m_iState == kWaiting, "false", "LoginStageLobbyTOS: TOS declined while not waiting for an accept decline!");
    m_iState = kDeclined;
}

// ---- Sharing agreement ----------------------------------------------------

LoginStageLobbyShare::LoginStageLobbyShare(LoginStrategy* strategy)
    : LoginStageLobbyAbstract(strategy, LOGINSTAGE_LOBBYSHARE, "LoginStageLobbyShare") {}

int32_t LoginStageLobbyShare::Process() {
    switch (m_iState) {
        case kStart:
            m_DebugClient.Print(0, "LoginStageLobbyShare::Process: Triggering UserLocalSharingInfoNotSet");
            m_iState = kWaiting;
            Observer()->UserLocalSharingInfoNotSet();
            return STAGE_RUNNING;
        case kWaiting:
        case kDone: return ProcessLobby();
        case kAnswered: {
            m_DebugClient.Print(0,
                                "LoginStageLobbyShare::Process: Sending sharing agreement information to the server, starting network activity");
            const char answers[4] = {m_aAnswers[0] ? 'Y' : 'N', m_aAnswers[1] ? 'Y' : 'N', m_aAnswers[2] ? 'Y' : 'N', '\0'};
            DictionaryConcrete submission(kSubmissionSize, LoginMemoryStrategy());
            submission.SetString("SPAM", answers);
            Submit(submission.GetData());
            NetworkActivityStart();
            m_iState = kSubmitted;
            return STAGE_RUNNING;
        }
        case kSubmitted: {
            const int32_t result = ProcessLobby();
            if (result != STAGE_RUNNING) m_DebugClient.Print(0, "LoginStageLobbyShare::Process: Done.");
            m_iState = kDone;
            return result;
        }
        default:
            QUIB_FAIL("false", "LoginStageLobbyShare::Process: Unknown state.");
            return STAGE_FAILED;
    }
}

void LoginStageLobbyShare::SetShareInfo(bool first, bool second, bool third) {
    m_DebugClient.Print(0, "LoginStageLobbyShare::SetShareInfo [%d][%d][%d]", first, second, third);
    m_aAnswers[0] = first;
    m_aAnswers[1] = second;
    m_aAnswers[2] = third;
    m_iState = kAnswered;
}

}  // namespace Quib

// The sign-in's questions and forms on the wire: a GOTO to the context of
// the next question with its parameters, the login's end once none is left,
// and the alerts of refused answers (login_questions.h decides which).
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

// The client's alert of a form's refused e-mail (its alert table): the
// reason the answer carries says that no mail goes out.
constexpr int32_t kAlertNoMailSent = 20;

Answer LobbyServer::Impl::AskOrFinish(Session& s, uint32_t command, const Account& account) {
    std::string params;
    const int32_t context = questions.Next(account.name, &params);
    if (context == 0) return Answer{Code("pers"), 0, FinishLogin(s, account)};
    Log("pelld: the sign-in of %s from %s asks %s\n", account.name.c_str(), s.peer.c_str(),
        ContextName(context));
    Text t;
    t.Num("GOTO", context);
    std::string body = t.buf;
    if (!params.empty()) body += (body.empty() || body.back() == ' ' ? "" : " ") + params;
    return Answer{command, 0, body};
}

Answer LobbyServer::Impl::ToForm(const Session& s, uint32_t command, int32_t context, const std::string& mail) {
    Log("pelld: the sign-in of %s from %s goes to the %s form\n", mail.c_str(), s.peer.c_str(), ContextName(context));
    Text t;
    t.Num("GOTO", context).Str("MAIL", mail);
    return Answer{command, 0, t.buf};
}

Answer LobbyServer::Impl::RefuseAnswer(const Session& s, uint32_t command, const std::string& account,
                                       int32_t context, const QuestionVerdict& verdict) {
    Log("pelld: the %s answer of %s from %s refused: %s\n", ContextName(context), account.c_str(), s.peer.c_str(),
        verdict.fault.c_str());
    return AlertWithReason(command, verdict.fatal ? Code("ctxt") : Code("bpwd"), verdict.alert, verdict.fault.c_str());
}

// The alert of a refused answer and the words of why, which the client
// shows beside the alert's own.
Answer LobbyServer::Impl::AlertWithReason(uint32_t command, uint32_t code, int32_t alert, const char* reason) {
    Answer answer = Alert(command, code, alert);
    Text t;
    t.Str("REASON", reason);
    answer.body += std::string(" ") + t.buf;
    return answer;
}

// pelld sends no e-mail: a lost password's request is refused, in words that
// say so, and the form stays (an answer of "sent" would tell the player to
// wait for a mail that never comes).
Answer LobbyServer::Impl::PasswordSent(const Session& s, const char* body) {
    std::string mail;
    const char* fault = nullptr;
    if (ClientText(body, "MAIL", TextKind::kAccountName, kMaxSignInName, &mail, &fault) != 0 ||
        !server.m_Accounts.Find(mail, nullptr)) {
        Log("pelld: a lost password's request from %s refused: %s\n", s.peer.c_str(),
            fault ? ClientTextRefusal("MAIL", fault).c_str() : "no account has the name");
        return Alert(Code("ctxs"), Code("bpwd"), 20);
    }
    Log("pelld: the password of %s is not sent (asked from %s): this lobby server sends no e-mail\n", mail.c_str(),
        s.peer.c_str());
    return AlertWithReason(Code("ctxs"), Code("bpwd"), kAlertNoMailSent, "this lobby server sends no e-mail");
}

}  // namespace pelld

// The sign-in's questions and forms on the wire: a GOTO to the context of
// the next question with its parameters, the login's end once none is left,
// and the alerts of refused answers (login_questions.h decides which).
#include "pellnet/server/lobby_server_impl.h"

namespace pelld {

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
        verdict.fault);
    Answer answer = Alert(command, verdict.fatal ? Code("ctxt") : Code("bpwd"), verdict.alert);
    Text t;
    t.Str("REASON", verdict.fault);
    answer.body += std::string(" ") + t.buf;
    return answer;
}

// pelld sends no e-mail: the request is logged and answered as sent.
Answer LobbyServer::Impl::PasswordSent(const Session& s, const char* body) {
    std::string mail;
    const char* fault = nullptr;
    if (ClientText(body, "MAIL", TextKind::kAccountName, kMaxSignInName, &mail, &fault) != 0 ||
        !server.m_Accounts.Find(mail, nullptr)) {
        Log("pelld: a lost password's request from %s refused: %s\n", s.peer.c_str(),
            fault ? fault : "no account has the name");
        return Alert(Code("ctxs"), Code("bpwd"), 20);
    }
    Log("pelld: the password of %s would be sent to it (asked from %s)\n", mail.c_str(), s.peer.c_str());
    return Alert(Code("ctxs"), Code("sent"), 23);
}

}  // namespace pelld

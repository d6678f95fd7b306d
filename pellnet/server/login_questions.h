/*
 * The questions pelld's sign-in asks an account before it lets it in, as
 * the login dialogue carries them: a GOTO to the question's context with
 * its parameters, answered by the client's 'ctxs' of that context. Which
 * questions are asked is the operator's choice (LoginQuestionOptions, the
 * pelld options); what each account answered is kept for the server's run.
 *
 * A sign-in whose password checked out begins its questions (Begin); each
 * is asked in turn (Next) until none is left and the login finishes. An
 * answer is taken only for the question asked (Answer): a client cannot
 * skip one by answering another, and every field it sends is checked. A
 * refused answer names the alert the client shows; a non-fatal one (a form's
 * wrong e-mail) leaves the question asked again.
 *
 * Everything runs on the server thread.
 */
#ifndef PELLNET_SERVER_LOGIN_QUESTIONS_H
#define PELLNET_SERVER_LOGIN_QUESTIONS_H

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>

namespace pelld {

struct LoginQuestionOptions {
    // Above 0: the terms of service of this version, asked of each account
    // that has not accepted them.
    int32_t termsVersion = 0;
    // The sharing question, asked of each account until it answers.
    bool sharing = false;
    // The welcome message, once an account: "a new account" for one the
    // form made, "added to an existing account" for the others.
    bool welcome = false;
    // A sign-in of an unknown name goes to the new-account form, and a
    // form's e-mail that an account has to the duplicate-account form
    // (without: the alerts "no such account" and "taken").
    bool createAccounts = false;
    // Closed accounts: each sign-in asks a new e-mail address until one is
    // given, which opens the account again.
    std::set<std::string> deactivated;
    // Accounts that need a parent's consent: the first sign-in asks a
    // parent's e-mail, each later one offers to send the request again.
    std::set<std::string> parental;
};

// How an answer was taken: on to the next question, or refused with the
// client's alert (`fatal` ends the sign-in) and why, for the log.
struct QuestionVerdict {
    bool taken = false;
    int32_t alert = 0;
    bool fatal = true;
    std::string fault;
};

// The question of a login context as the log names it ("the terms").
const char* ContextName(int32_t context);

class LoginQuestions {
public:
    explicit LoginQuestions(LoginQuestionOptions options) : m_Options(std::move(options)) {}

    bool CreatesAccounts() const { return m_Options.createAccounts; }
    // The questions of a sign-in of `account` (just made by the form when
    // `created`), replacing any of an earlier sign-in that did not finish.
    void Begin(const std::string& account, bool created);
    // Whether a question of `account` waits for its answer.
    bool Pending(const std::string& account) const;
    // The context of the question to ask next and its parameters (a tag-field
    // text); 0 when none is left.
    int32_t Next(const std::string& account, std::string* params) const;
    // The answer `body` of `context` from the client signed in as `account`.
    QuestionVerdict Answer(const std::string& account, int32_t context, const char* body);
    // Forgets the answers of an account that is gone.
    void Forget(const std::string& account) {
        m_Answers.erase(account);
        m_Asked.erase(account);
    }

private:
    struct Answers {
        int32_t termsAccepted = 0;
        bool shared = false;
        std::string sharing;  // the three letters of the answer
        bool welcomed = false;
        bool created = false;
        bool reopened = false;
        std::string contactMail;  // the closed account's new address
        std::string parentMail;
    };
    LoginQuestionOptions m_Options;
    std::map<std::string, Answers> m_Answers;
    std::map<std::string, std::deque<int32_t>> m_Asked;  // by account: the questions left of its sign-in
};

}  // namespace pelld

#endif

/*
 * Keeps a queue of login contexts per account and walks a sign-in through it. Begin fills the
 * queue from the options and the account's earlier answers, Next describes the front question
 * without removing it, and Answer checks the reply against that same front and removes it once
 * taken. The answers outlive a sign-in, so they decide what the next Begin asks, while a queue
 * exists only as long as questions are left in it.
 */
#include "pellnet/server/login_questions.h"

#include <cstring>
#include <utility>
#include <vector>

#include "pellnet/lobbylogin.h"
#include "pellnet/server/client_text.h"
#include "pellnet/tagfield.h"

namespace pelld {
namespace {

// The client's alert numbers for a refused answer (its alert table).
constexpr int32_t kAlertBadMail = 20;
constexpr int32_t kAlertBadParentMail = 21;
constexpr int32_t kAlertClosedMail = 26;

// An e-mail address a form may give: the sign-in name's rule, with one '@'
// that has text on both sides.
constexpr size_t kMaxMail = 256;
const char* MailFault(const std::string& mail) {
    if (const char* fault = ClientTextFault(mail, TextKind::kAccountName, kMaxMail)) return fault;
    const size_t at = mail.find('@');
    // "a@b" passes; "@b" has its '@' at 0, "a@" has it last, and "a@b@c" has a second one, so
    // those are refused.
    if (at == std::string::npos || at == 0 || at + 1 == mail.size() || mail.find('@', at + 1) != std::string::npos)
        return "is not an e-mail address";
    return nullptr;
}

// A field read whole (an absent one is empty); false when it is longer
// than `most`.
bool Whole(const char* body, const char* key, size_t most, std::string* value) {
    // One byte more than `most` leaves room for the terminator: with `most` 3, a text of three
    // characters still fits and a fourth makes the read fail.
    std::vector<char> text(most + 1, '\0');
    const int32_t n = TagFieldGetString(TagFieldFind(body, key), text.data(), int32_t(text.size()), "");
    if (n < 0) return false;
    value->assign(text.data(), size_t(n));
    return true;
}

QuestionVerdict Refused(int32_t alert, bool fatal, std::string fault) {
    return QuestionVerdict{false, alert, fatal, std::move(fault)};
}

}  // namespace

const char* ContextName(int32_t context) {
    switch (context) {
        case LOBBYLOGIN_CONTEXT_CREATE: return "new account";
        case LOBBYLOGIN_CONTEXT_DUPACCT: return "duplicate account";
        case LOBBYLOGIN_CONTEXT_TOS: return "terms";
        case LOBBYLOGIN_CONTEXT_SHARE: return "sharing";
        case LOBBYLOGIN_CONTEXT_PMAIL: return "parent's e-mail";
        case LOBBYLOGIN_CONTEXT_PMAIL_RESEND: return "parent's e-mail resend";
        case LOBBYLOGIN_CONTEXT_DEACTIVATED: return "closed account";
        case LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME: return "welcome";
        default: return "unknown";
    }
}

// Creates the account's Answers entry even when nothing is asked. The order of the pushes below is
// the order the client meets the questions.
void LoginQuestions::Begin(const std::string& account, bool created) {
    Answers& answers = m_Answers[account];
    // Stays true once set, so a welcome left unanswered at the first sign-in still treats the
    // account as new at a later one.
    answers.created = answers.created || created;
    std::deque<int32_t> asked;
    if (m_Options.deactivated.count(account) && !answers.reopened) asked.push_back(LOBBYLOGIN_CONTEXT_DEACTIVATED);
    // No answer ends this question: a kept address only changes which of the two contexts is
    // asked.
    if (m_Options.parental.count(account))
        asked.push_back(answers.parentMail.empty() ? LOBBYLOGIN_CONTEXT_PMAIL : LOBBYLOGIN_CONTEXT_PMAIL_RESEND);
    // Compares versions, so an account that accepted 2 is asked again when the option is 3.
    if (m_Options.termsVersion > 0 && answers.termsAccepted != m_Options.termsVersion)
        asked.push_back(LOBBYLOGIN_CONTEXT_TOS);
    if (m_Options.sharing && !answers.shared) asked.push_back(LOBBYLOGIN_CONTEXT_SHARE);
    if (m_Options.welcome && !answers.welcomed) asked.push_back(LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME);
    // Pending tests only that an entry exists, so an empty queue must not be stored. The erase
    // also drops what an unfinished sign-in left.
    if (asked.empty()) {
        m_Asked.erase(account);
    } else {
        m_Asked[account] = std::move(asked);
    }
}

bool LoginQuestions::Pending(const std::string& account) const { return m_Asked.count(account) != 0; }

int32_t LoginQuestions::Next(const std::string& account, std::string* params) const {
    params->clear();
    const auto asked = m_Asked.find(account);
    if (asked == m_Asked.end() || asked->second.empty()) return 0;
    const int32_t context = asked->second.front();
    // Begin makes this entry before it queues anything and Forget erases both together, so at()
    // finds it whenever a queue exists.
    const Answers& answers = m_Answers.at(account);
    // Zeroed so that a context that adds no field, such as sharing, yields empty parameters.
    char text[1024] = {};
    switch (context) {
        case LOBBYLOGIN_CONTEXT_DEACTIVATED:
        case LOBBYLOGIN_CONTEXT_PMAIL:
            TagFieldSetString(text, sizeof(text), "MAIL", account.c_str());
            break;
        case LOBBYLOGIN_CONTEXT_PMAIL_RESEND:
            TagFieldSetString(text, sizeof(text), "PMAIL", answers.parentMail.c_str());
            break;
        case LOBBYLOGIN_CONTEXT_TOS:
            TagFieldSetNumber(text, sizeof(text), "TOSV", m_Options.termsVersion);
            break;
        case LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME:
            if (!answers.created) TagFieldSetNumber(text, sizeof(text), "ADD", 1);
            break;
        default:
            break;
    }
    *params = text;
    while (!params->empty() && params->back() == ' ') params->pop_back();
    return context;
}

QuestionVerdict LoginQuestions::Answer(const std::string& account, int32_t context, const char* body) {
    const auto asked = m_Asked.find(account);
    // Only the front counts: an answer to a question further back is refused as fatal, as is one
    // sent when nothing is asked.
    if (asked == m_Asked.end() || asked->second.empty() || asked->second.front() != context)
        return Refused(0, true, "not the question asked");
    Answers& answers = m_Answers[account];
    switch (context) {
        case LOBBYLOGIN_CONTEXT_TOS:
            // Declining ends the sign-in at the client; a refusal that
            // reaches the server is taken the same way.
            if (TagFieldGetNumber(TagFieldFind(body, "TOS"), 0) != 1) return Refused(0, true, "the terms are declined");
            // Reached only with TOS equal to 1; a missing field reads as 0 and counts as declined.
            answers.termsAccepted = m_Options.termsVersion;
            break;
        case LOBBYLOGIN_CONTEXT_SHARE: {
            std::string letters;
            // Whole bounds the length only from above, so the exact size is tested too: "YNY"
            // passes, "YN" and "YNy" do not.
            if (!Whole(body, "SPAM", 3, &letters) || letters.size() != 3 ||
                letters.find_first_not_of("YN") != std::string::npos)
                return Refused(0, true, "the sharing answer is not three letters Y or N");
            answers.shared = true;
            answers.sharing = letters;
            break;
        }
        case LOBBYLOGIN_CONTEXT_PMAIL:
        case LOBBYLOGIN_CONTEXT_PMAIL_RESEND: {
            std::string mail;
            // An answer to the resend question goes through the same checks and replaces the
            // address kept before.
            if (!Whole(body, "PMAIL", kMaxMail, &mail))
                return Refused(kAlertBadParentMail, false, ClientTextRefusal("PMAIL", kTooLongFault));
            if (const char* fault = MailFault(mail))
                return Refused(kAlertBadParentMail, false, ClientTextRefusal("PMAIL", fault));
            answers.parentMail = mail;
            break;
        }
        case LOBBYLOGIN_CONTEXT_DEACTIVATED: {
            std::string mail;
            if (!Whole(body, "MAIL", kMaxMail, &mail))
                return Refused(kAlertBadMail, false, ClientTextRefusal("MAIL", kTooLongFault));
            // Tested before the form of the address, so an account name without an '@' still gets
            // the closed-account alert.
            if (mail == account) return Refused(kAlertClosedMail, false, "the MAIL is the closed account's own");
            if (const char* fault = MailFault(mail))
                return Refused(kAlertBadMail, false, ClientTextRefusal("MAIL", fault));
            // Set only after every check has passed; from then on Begin no longer asks this
            // account for a new address.
            answers.reopened = true;
            answers.contactMail = mail;
            break;
        }
        case LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME:
            answers.welcomed = true;
            break;
        default:
            return Refused(0, true, "not the question asked");
    }
    // Every refusal has returned by now, so a refused question stays at the front and Next gives
    // it again. Removing the last one drops the entry, which turns Pending false and makes Next
    // return 0.
    asked->second.pop_front();
    if (asked->second.empty()) m_Asked.erase(asked);
    return QuestionVerdict{true, 0, false, ""};
}

}  // namespace pelld

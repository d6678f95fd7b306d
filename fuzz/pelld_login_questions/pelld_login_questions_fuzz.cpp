// Sign-ins of three accounts through every question pelld can ask: each
// step is a byte choosing the account, a byte choosing what it does (begin a
// sign-in, or answer a context) and the answer's text up to a newline. The
// questions' parameters must be tag-field text that names no stale answer,
// a taken answer must move the sign-in on, and an account not begun has
// nothing to answer.
#include <cstdint>
#include <cstring>
#include <string>

#include "pellnet/lobbylogin.h"
#include "pellnet/server/login_questions.h"
#include "pellnet/tagfield.h"

namespace {

const char* const kAccounts[] = {"ann", "bob", "cy"};
const int32_t kContexts[] = {LOBBYLOGIN_CONTEXT_TOS,          LOBBYLOGIN_CONTEXT_SHARE,
                             LOBBYLOGIN_CONTEXT_PMAIL,        LOBBYLOGIN_CONTEXT_PMAIL_RESEND,
                             LOBBYLOGIN_CONTEXT_DEACTIVATED,  LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME,
                             LOBBYLOGIN_CONTEXT_CREATE,       LOBBYLOGIN_CONTEXT_DONE};
constexpr size_t kContextCount = sizeof(kContexts) / sizeof(kContexts[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pelld::LoginQuestionOptions options;
    options.termsVersion = 2;
    options.sharing = true;
    options.welcome = true;
    options.deactivated = {"ann", "cy"};
    options.parental = {"bob", "cy"};
    pelld::LoginQuestions questions(options);
    size_t at = 0;
    for (int steps = 0; at + 2 <= size && steps < 64; ++steps) {
        const std::string account = kAccounts[data[at] % 3];
        const size_t choice = data[at + 1] % (kContextCount + 1);
        at += 2;
        const uint8_t* end = static_cast<const uint8_t*>(memchr(data + at, '\n', size - at));
        const size_t length = end != nullptr ? size_t(end - (data + at)) : size - at;
        const std::string body(reinterpret_cast<const char*>(data + at), length);
        at += length + (end != nullptr ? 1 : 0);
        if (choice == kContextCount) {
            questions.Begin(account, (data[at - 1] & 1) != 0);
            continue;
        }
        std::string before;
        const int32_t asked = questions.Next(account, &before);
        const bool pending = questions.Pending(account);
        if ((asked != 0) != pending) __builtin_trap();
        const pelld::QuestionVerdict verdict = questions.Answer(account, kContexts[choice], body.c_str());
        if (verdict.taken && asked != kContexts[choice]) __builtin_trap();
        if (!verdict.taken && verdict.fault.empty()) __builtin_trap();
        std::string after;
        const int32_t next = questions.Next(account, &after);
        // A refused answer leaves the question where it was.
        if (!verdict.taken && (next != asked || after != before)) __builtin_trap();
        char copy[1024];
        if (!after.empty() && TagFieldDupl(copy, sizeof(copy), after.c_str()) < 0) __builtin_trap();
    }
    return 0;
}

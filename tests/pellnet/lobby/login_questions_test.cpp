// The questions pelld's sign-in asks when its options say so, over the wire
// against the in-process server: each question's context and parameters,
// the answer that lets the login on, the answers it refuses (and whether
// the client may try again), the order of several, and what a second
// sign-in of the same account is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace login_questions_test {

using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr uint32_t kLogn = PELL_FOURCC('l', 'o', 'g', 'n');

std::string Credentials(const std::string& name, const std::string& password) {
    char text[512] = "";
    TagFieldSetString(text, sizeof(text), "NAME", name.c_str());
    TagFieldSetString(text, sizeof(text), "PASS", password.c_str());
    return text;
}

pelld::ServerOptions Asking(const pelld::LoginQuestionOptions& questions) {
    pelld::ServerOptions options;
    options.questions = questions;
    return options;
}

// Ann's sign-in to `server` (her account made first), up to its first answer.
int32_t AnnSignsIn(TestServer& server, TestClient& client) {
    if (!server.Server().Accounts().Find("ann", nullptr) && !server.AddAccount("ann", "pw", "Ann")) return -1;
    if (!client.Connect(server.Port())) return -1;
    return client.SubmitAndWait(Credentials("ann", "pw").c_str());
}

int32_t AlertNumber(TestClient& client) {
    LobbyLoginRefT* login = client.Login();
    return LobbyLoginGetAlertEnum(login, LobbyLoginAlert(login, LobbyLoginGetContext(login)));
}

bool LoggedIn(TestClient& client) {
    return LobbyLoginGetContext(client.Login()) == LOBBYLOGIN_CONTEXT_DONE &&
           LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0) == 1;
}

struct Question {
    const char* what;
    pelld::LoginQuestionOptions options;
    int32_t context;
    const char* params;  // what the GOTO carries
    const char* answer;  // the client's submission that is taken
    int32_t secondContext;  // what the account's next sign-in is asked (DONE: nothing)
};

std::vector<Question> Questions() {
    std::vector<Question> questions(5);
    questions[0] = {"terms", {}, LOBBYLOGIN_CONTEXT_TOS, "TOSV=3", "TOS=1", LOBBYLOGIN_CONTEXT_DONE};
    questions[0].options.termsVersion = 3;
    questions[1] = {"sharing", {}, LOBBYLOGIN_CONTEXT_SHARE, "", "SPAM=YNY", LOBBYLOGIN_CONTEXT_DONE};
    questions[1].options.sharing = true;
    questions[2] = {"welcome", {}, LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME, "ADD=1", "", LOBBYLOGIN_CONTEXT_DONE};
    questions[2].options.welcome = true;
    questions[3] = {"closed account", {}, LOBBYLOGIN_CONTEXT_DEACTIVATED, "MAIL=ann", "MAIL=ann@example.com PASS=x",
                    LOBBYLOGIN_CONTEXT_DONE};
    questions[3].options.deactivated = {"ann"};
    questions[4] = {"parent's e-mail", {}, LOBBYLOGIN_CONTEXT_PMAIL, "MAIL=ann", "PMAIL=mum@example.com",
                    LOBBYLOGIN_CONTEXT_PMAIL_RESEND};
    questions[4].options.parental = {"ann"};
    return questions;
}

// Each question: asked at the sign-in, its answer lets the login on, and the
// account's next sign-in is asked only what is still open.
TEST(LoginQuestions, EachQuestionIsAskedAndItsAnswerLetsTheLoginOn) {
    for (const Question& q : Questions()) {
        SCOPED_TRACE(q.what);
        TestServer server(Asking(q.options));
        TestClient client;
        EXPECT_EQ(AnnSignsIn(server, client), LOBBYLOGIN_STATUS_GOTO);
        ASSERT_EQ(LobbyLoginGetContext(client.Login()), q.context);
        EXPECT_STREQ(LobbyLoginParams(client.Login(), q.context), q.params);
        EXPECT_EQ(client.SubmitAndWait(q.answer), LOBBYLOGIN_STATUS_GOTO);
        EXPECT_TRUE(LoggedIn(client));

        LobbyApiDisconnect(client.Lobby(), 0);
        ASSERT_TRUE(pellnet::testing::PumpUntil([&] { return server.Server().LoggedInCount() == 0; }));
        TestClient again;
        EXPECT_EQ(AnnSignsIn(server, again), LOBBYLOGIN_STATUS_GOTO);
        EXPECT_EQ(LobbyLoginGetContext(again.Login()), q.secondContext);
        if (q.secondContext == LOBBYLOGIN_CONTEXT_PMAIL_RESEND) {
            EXPECT_STREQ(LobbyLoginParams(again.Login(), q.secondContext), "PMAIL=mum@example.com");
            EXPECT_EQ(again.SubmitAndWait("PMAIL=dad@example.com"), LOBBYLOGIN_STATUS_GOTO);
            EXPECT_TRUE(LoggedIn(again));
        }
    }
}

// An answer is taken only for the question asked and only when it says
// what the question needs; a form's wrong e-mail may be typed again.
TEST(LoginQuestions, AWrongAnswerIsRefusedAndNoQuestionIsSkipped) {
    struct Case {
        const char* what;
        const char* answer;
        int32_t alert;
        bool again;  // the question stays, the client may answer anew
    };
    pelld::LoginQuestionOptions all;
    all.termsVersion = 1;
    all.sharing = true;
    all.parental = {"ann"};
    all.deactivated = {"ann"};
    const struct {
        int32_t context;
        std::vector<Case> cases;
    } questions[] = {
        {LOBBYLOGIN_CONTEXT_DEACTIVATED,
         {{"the closed e-mail again", "MAIL=ann", 26, true},
          {"not an e-mail", "MAIL=annexample.com", 20, true},
          {"a blank inside", "MAIL=\"a n@example.com\"", 20, true}}},
        {LOBBYLOGIN_CONTEXT_PMAIL,
         {{"no parent's e-mail", "", 21, true}, {"two @", "PMAIL=a@b@c", 21, true}}},
        {LOBBYLOGIN_CONTEXT_TOS, {{"declined", "TOS=0", 0, false}, {"nothing", "", 0, false}}},
        {LOBBYLOGIN_CONTEXT_SHARE,
         {{"two letters", "SPAM=YN", 0, false}, {"another letter", "SPAM=YNX", 0, false}}},
    };
    const char* taken[] = {"MAIL=ann@example.com", "PMAIL=mum@example.com", "TOS=1", "SPAM=NNN"};
    for (size_t step = 0; step < 4; ++step) {
        for (const Case& c : questions[step].cases) {
            SCOPED_TRACE(c.what);
            TestServer server(Asking(all));
            TestClient client;
            ASSERT_EQ(AnnSignsIn(server, client), LOBBYLOGIN_STATUS_GOTO);
            for (size_t before = 0; before < step; ++before)
                ASSERT_EQ(client.SubmitAndWait(taken[before]), LOBBYLOGIN_STATUS_GOTO);
            ASSERT_EQ(LobbyLoginGetContext(client.Login()), questions[step].context);
            EXPECT_EQ(client.SubmitAndWait(c.answer), LOBBYLOGIN_STATUS_ALERT);
            EXPECT_EQ(AlertNumber(client), c.alert);
            EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 0);
            if (c.again) {
                EXPECT_EQ(client.SubmitAndWait(taken[step]), LOBBYLOGIN_STATUS_GOTO);
                EXPECT_NE(LobbyLoginGetContext(client.Login()), questions[step].context);
            }
        }
    }
    // Answering a later question first skips nothing: the sign-in is refused.
    TestServer server(Asking(all));
    TestClient client;
    ASSERT_EQ(AnnSignsIn(server, client), LOBBYLOGIN_STATUS_GOTO);
    ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DEACTIVATED);
    LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME, nullptr, nullptr);
    EXPECT_EQ(client.SubmitAndWait(""), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 0);
    EXPECT_EQ(server.CountLogged("refused: not the question asked"), 1);
}

// With the forms on, an unknown name goes to the new-account form; an
// e-mail an account has goes to the duplicate-account form, whose lost
// password cannot be sent and whose other e-mail makes the account; the new
// account's welcome says it is new.
TEST(LoginQuestions, TheAccountFormsMakeAnAccountAndWelcomeIt) {
    pelld::LoginQuestionOptions forms;
    forms.createAccounts = true;
    forms.welcome = true;
    TestServer server(Asking(forms));
    ASSERT_TRUE(server.AddAccount("ann", "pw", "Ann"));
    TestClient client;
    ASSERT_TRUE(client.Connect(server.Port()));
    EXPECT_EQ(client.SubmitAndWait(Credentials("newbie", "").c_str()), LOBBYLOGIN_STATUS_GOTO);
    ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_CREATE);
    EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_CREATE), "MAIL=newbie");
    // The e-mail of an account that exists.
    EXPECT_EQ(client.SubmitAndWait("MAIL=ann PASS=secret"), LOBBYLOGIN_STATUS_GOTO);
    ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DUPACCT);
    EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_DUPACCT), "MAIL=ann");
    // pelld sends no e-mail: the request is refused, and the answer says why.
    EXPECT_EQ(client.SubmitAndWait("LOST=1 MAIL=ann"), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(AlertNumber(client), 20);
    const LobbyMsgT* refusal = LobbyLoginGetLastResponse(client.Login());
    ASSERT_NE(refusal, nullptr);
    char reason[64] = "";
    TagFieldGetString(TagFieldFind(refusal->pData, "REASON"), reason, sizeof reason, "");
    EXPECT_STREQ(reason, "this lobby server sends no e-mail");
    EXPECT_EQ(server.CountLogged("the password of ann is not sent"), 1);
    // The e-mail in use typed again in its own form: the form's alert, never
    // the same form asked again.
    EXPECT_EQ(client.SubmitAndWait("MAIL=ann PASS=secret"), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(AlertNumber(client), 20);
    EXPECT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_DUPACCT);
    // Another e-mail, resubmitted in the new-account context, makes it.
    LobbyLoginSetContextCB(client.Login(), LOBBYLOGIN_CONTEXT_CREATE, nullptr, nullptr);
    EXPECT_EQ(client.SubmitAndWait("MAIL=newbie PASS=secret"), LOBBYLOGIN_STATUS_GOTO);
    ASSERT_EQ(LobbyLoginGetContext(client.Login()), LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME);
    EXPECT_STREQ(LobbyLoginParams(client.Login(), LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME), "");
    EXPECT_EQ(client.SubmitAndWait(""), LOBBYLOGIN_STATUS_GOTO);
    EXPECT_TRUE(LoggedIn(client));
    EXPECT_TRUE(server.Server().Accounts().Find("newbie", nullptr));

    // Without the forms an unknown name is the alert it always was.
    TestServer plain;
    TestClient other;
    ASSERT_TRUE(other.Connect(plain.Port()));
    EXPECT_EQ(other.SubmitAndWait(Credentials("newbie", "x").c_str()), LOBBYLOGIN_STATUS_ALERT);
    EXPECT_EQ(AlertNumber(other), 3);
}

// Several questions come one at a time in their order, and each answer
// leads to the next.
TEST(LoginQuestions, SeveralQuestionsComeInTurn) {
    pelld::LoginQuestionOptions all;
    all.termsVersion = 2;
    all.sharing = true;
    all.welcome = true;
    TestServer server(Asking(all));
    TestClient client;
    EXPECT_EQ(AnnSignsIn(server, client), LOBBYLOGIN_STATUS_GOTO);
    for (const auto& [context, answer] : std::vector<std::pair<int32_t, const char*>>{
             {LOBBYLOGIN_CONTEXT_TOS, "TOS=1"}, {LOBBYLOGIN_CONTEXT_SHARE, "SPAM=YYY"},
             {LOBBYLOGIN_CONTEXT_KERNOVA_WELCOME, ""}}) {
        ASSERT_EQ(LobbyLoginGetContext(client.Login()), context);
        EXPECT_EQ(LobbyApiStatus(client.Lobby(), kLogn, nullptr, 0), 0);
        EXPECT_EQ(client.SubmitAndWait(answer), LOBBYLOGIN_STATUS_GOTO);
    }
    EXPECT_TRUE(LoggedIn(client));
}

}  // namespace login_questions_test

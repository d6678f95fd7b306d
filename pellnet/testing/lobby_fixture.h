/*
 * Test helpers for pellnet: an in-process lobby server on an ephemeral port
 * of 127.0.0.1 (control requests on, cheap password hashing), pumping the
 * client until a condition holds with a deadline, and a client that walks
 * the login to the end. Every wait is bounded; a missed deadline answers
 * false instead of hanging.
 */
#ifndef PELLNET_TESTING_LOBBY_FIXTURE_H
#define PELLNET_TESTING_LOBBY_FIXTURE_H

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pellnet/lobbyapi.h"
#include "pellnet/netgamedist.h"
#include "pellnet/lobbylogin.h"
#include "pellnet/server/lobby_server.h"
#include "pellnet/tagfield.h"

namespace pellnet::testing {

constexpr int kDefaultDeadlineMs = 5000;

// A distribution handle over the link with the link's own functions and
// the SDK's default buffer sizes, as a peer's client makes it.
NetGameDistRefT* CreateDistribution(NetGameLinkRefT* link);

// Calls NetConnIdle (and sleeps a millisecond between rounds) until the
// condition holds or the deadline passes; answers the condition.
bool PumpUntil(const std::function<bool()>& condition, int deadlineMs = kDefaultDeadlineMs);
// Pumps for a fixed time (to show that something does not happen).
void PumpFor(int milliseconds);

class TestServer {
public:
    TestServer() : TestServer(pelld::ServerOptions{}) {}
    // Control requests are switched on and hashing made cheap whatever
    // the options say.
    explicit TestServer(pelld::ServerOptions options);
    ~TestServer();
    bool Started() const { return m_bStarted; }
    uint16_t Port() const { return m_Server->Port(); }
    pelld::LobbyServer& Server() { return *m_Server; }
    bool AddAccount(const std::string& name, const std::string& password, const std::string& persona,
                    int32_t pendingContext = 0) {
        return m_Server->Accounts().Add(name, password, persona, pendingContext);
    }
    // An account as the sign-in's form makes it, kept for good: one of no
    // standing until it earns it in play (match_results.h).
    bool AddFreeAccount(const std::string& name, const std::string& password, const std::string& persona);
    // How many lines of the server's log hold `text` (kept unless the
    // options bring a log of their own).
    int CountLogged(const std::string& text) const;
    // Every line of the server's log so far.
    std::vector<std::string> LogLines() const;

private:
    mutable std::mutex m_LogMutex;  // the server thread appends, the test reads
    std::vector<std::string> m_LogLines;
    std::unique_ptr<pelld::LobbyServer> m_Server;
    bool m_bStarted = false;
};

// A lobby handle with its login. Connect submits CONNECT and waits for the
// LOGIN context; Login submits the credentials and waits for the end of the
// dialogue (DONE, another context, or an alert).
class TestClient {
public:
    TestClient();
    ~TestClient();
    LobbyApiRefT* Lobby() { return m_pLobby; }
    LobbyLoginRefT* Login() { return m_pLogin; }
    bool Connect(uint16_t port);
    // Answers the login status after the server's answer (GOTO to DONE on
    // success, ALERT, ...), or -1 when no answer came in time.
    int32_t SubmitAndWait(const char* pParams);
    // Connect and log in; true when logged in.
    bool ConnectAndLogin(uint16_t port, const std::string& name, const std::string& password);
    // Sends a request ("abcd") and pumps until its answer: the answer's code,
    // or -1 when none came in time. `body` takes the answer's text.
    int32_t Request(const char* command, const std::string& text, std::string* body = nullptr);

private:
    LobbyApiRefT* m_pLobby = nullptr;
    LobbyLoginRefT* m_pLogin = nullptr;
};

// Plays the part of pelld's games up to a match: `host` hosts the game
// `name` (a bare word), `guest` joins, `host` starts it. Answers the match's
// start time ("WHEN", which the players' reports repeat), "" when a step
// failed. Any client with Request (TestClient, RawSocket) takes part.
template <class Client>
std::string StartMatch(Client& host, Client& guest, const std::string& name) {
    std::string answer;
    if (host.Request("ghst", "NAME=" + name + " MAXSIZE=2", &answer) != 0) return "";
    const int32_t ident = TagFieldGetNumber(TagFieldFind(answer.c_str(), "GID"), 0);
    if (guest.Request("gjon", "IDENT=" + std::to_string(ident), &answer) != 0) return "";
    if (host.Request("gsta", "NAME=" + name, &answer) != 0) return "";
    const char* when = TagFieldFind(answer.c_str(), "WHEN");
    return when != nullptr ? std::to_string(TagFieldGetNumber(when, 0)) : "";
}

// A request body of `fields` with the text field `key` set to `text`,
// encoded as the tag fields encode any bytes.
std::string WithText(const std::string& fields, const char* key, const std::string& text);

// A field of a tag-field text: its number (0 when absent), its text (up
// to 255 bytes; empty when absent).
int32_t FieldNumber(const std::string& text, const char* key);
std::string FieldText(const std::string& text, const char* key);

// The sign-in dialogue's form that makes the account `mail` with the password "pw".
std::string CreateAccountForm(const std::string& mail);

// The results board of pelld as its rows read, "rank,persona,won,lost,drawn";
// empty when the request failed.
template <class Client>
std::vector<std::string> ResultsBoard(Client& reader) {
    std::string text;
    std::vector<std::string> rows;
    if (reader.Request("lget", "SET=PS2 CAT=0 IDX=0 VAR=0 POS=0 CNT=-1", &text) != 0) return rows;
    const int32_t count = TagFieldGetNumber(TagFieldFind(text.c_str(), "ROWS"), 0);
    for (int32_t i = 0; i < count; ++i) {
        char key[16], row[128] = {};
        snprintf(key, sizeof key, "ROW%d", i);
        TagFieldGetString(TagFieldFind(text.c_str(), key), row, sizeof row, "");
        rows.push_back(row);
    }
    return rows;
}

}  // namespace pellnet::testing

#endif

/*
 * pelld, the lobby server: one thread runs a poll loop over the listening
 * socket (127.0.0.1 only) and every client session; all session state is
 * owned by that thread. It speaks the frame protocol of pellnet/frame.h
 * (docs/pellnet.md): the login dialogue, keep-alive, presence and messages,
 * and, when enabled, the control request that scripts its next answers for
 * tests. A frame the codec refuses closes that session only.
 * Start() runs the loop on its own thread (tests); Bind() + Run() run it on
 * the caller's thread (the pelld program). Passwords are hashed on a small
 * pool of threads of the server's own (password_hasher.h), so a login that
 * hashes holds only its own session.
 */
#ifndef PELLNET_SERVER_LOBBY_SERVER_H
#define PELLNET_SERVER_LOBBY_SERVER_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pellnet/server/account_store.h"
#include "pellnet/server/match_numbers.h"
#include "pellnet/server/login_questions.h"

namespace pelld {

struct KeptData;

struct ServerOptions {
    uint16_t port = 0;      // 0: an ephemeral port, see Port()
    bool control = false;   // accept 'ctrl' requests; off unless a test or the operator asks
    int32_t hashIterations = 100000;
    int32_t hashThreads = 4;  // threads that hash passwords while the server serves
    int32_t idleTimeoutMs = 120000;  // a session silent this long is closed
    // A session not signed in this long after it connected is closed, however
    // much it says: a connection that never signs in holds no place for ever.
    int32_t signInTimeoutMs = 60000;
    // A session in the sign-in's dialogue whose password passed is closed
    // this long after it passed: a player answering a question keeps the link while
    // the client's keep-alives come (silence still ends it at idleTimeoutMs).
    int32_t dialogueTimeoutMs = 600000;
    // How long an honest sign-in takes to prove its password, at most (the
    // game sends it at once after 'conn'): a session not signed in that has
    // proven none by then gives its place to a newcomer when a bound of the
    // sessions is full and nobody holds more than its share (shared_bound.h),
    // and the dialogue's longer bound counts only from a password that passed.
    int32_t proveGraceMs = 5000;
    // The server's files ('news', name and text) from the start: its public
    // configuration, which clients load before they sign in.
    std::vector<std::pair<std::string, std::string>> files;
    // After a match's first report, how long the other player has to send
    // theirs while still signed in (match_results.h).
    int32_t reportWaitMs = 120000;
    // A match that no report settled is forgotten, without a result, this
    // long after its last evidence of play (match_results.h).
    int32_t matchExpiryMs = 3 * 60 * 60 * 1000;
    // Matches without a result in all, shared among the hosts' addresses
    // and accounts (match_results.h); at least 1.
    int32_t maxOpenMatches = 8192;
    // Where the numbers that name matches are leased from, so that none
    // comes again after a restart (match_numbers.h); empty: none.
    std::string matchNumbersFile;
    bool resultsBook = false;  // keep the statistics book of reported results
    // The folder where pelld keeps what it learns across restarts
    // (kept_state.h); empty: nothing is kept.
    std::string dataFolder;
    LoginQuestionOptions questions;  // what the sign-in asks (login_questions.h)
    // Sessions in all (kept below the descriptor limit, whatever this says)
    // and from one address. Past the bound of an address a newcomer takes
    // the place of its oldest session not signed in; the places in all are
    // shared among addresses (shared_bound.h), and a connection that finds
    // none is accepted and closed.
    int32_t maxSessions = 1000;
    int32_t maxSessionsPerAddress = 100;
    // The share of those that sessions not signed in may hold (the login
    // dialogue, server files, a ticker not tied to a signed-in session), in
    // all and from one address, taken as the sessions' places are.
    int32_t maxUnsignedSessions = 250;
    int32_t maxUnsignedPerAddress = 10;
    // Accounts the sign-in dialogue makes in an hour, from one address (as
    // many at once) and in all (shared among addresses); past a few from one
    // address each further one waits, as password tries do after failures.
    int32_t accountsPerAddressPerHour = 10;
    int32_t accountsPerHour = 600;
    // An account the dialogue made that nobody signs into again within this
    // long goes, with its lists and settings (while no session holds it).
    int64_t unusedAccountExpiryMs = 24 * 60 * 60 * 1000;
    // A frame begun must be whole this long after its first byte.
    int32_t frameTimeoutMs = 10000;
    // Per session and second (twice as many saved up): messages ('mesg',
    // 'ginv'), and requests that reach other players with a push.
    int32_t messagesPerSecond = 20;
    int32_t pushingRequestsPerSecond = 50;
    // Per receiving session and second: the messages of all its senders
    // together ('mesg', chat, 'ginv') that are not on its friend list,
    // shared among them; twice as many with its friends'.
    int32_t messagesReceivedPerSecond = 100;
    std::function<void(const char*)> log;  // called on the server thread; null: silent
    std::function<void()> beforeHash;      // tests: runs on a hashing thread before each hash
};

class LobbyServer {
public:
    explicit LobbyServer(ServerOptions options);
    ~LobbyServer();
    LobbyServer(const LobbyServer&) = delete;
    LobbyServer& operator=(const LobbyServer&) = delete;

    bool Bind();
    bool Start();  // Bind (when not bound yet) and run on a new thread
    void Run();    // the loop, until Stop
    void Stop();   // from any thread; joins the server thread when Start made it
    uint16_t Port() const { return m_uPort; }
    AccountStore& Accounts() { return m_Accounts; }
    // Why the match numbers' file could not be read at start, empty when it
    // could (no match starts without a number; pelld exits).
    const std::string& MatchNumbersError() const { return m_MatchNumbers.StartError(); }
    // Why the data folder could not be read, empty when it could (pelld
    // exits rather than start without what it kept).
    const std::string& DataError() const { return m_DataError; }
    // After the loop ended: what of the data folder's changes is lost (its
    // last write failed), empty when nothing is.
    const std::string& KeptLost() const { return m_KeptLost; }

    // Why the last Bind failed (an errno value), 0 when it did not.
    int BindError() const { return m_iBindError; }
    // Sessions the loop closed when it was stopped.
    int32_t ClosedAtStop() const { return m_iClosedAtStop.load(); }
    int32_t SessionCount() const { return m_iSessions.load(); }
    int32_t LoggedInCount() const { return m_iLoggedIn.load(); }
    int32_t RejectedFrames() const { return m_iRejected.load(); }

    struct Impl;

private:
    ServerOptions m_Options;
    AccountStore m_Accounts;
    // The data folder's lock, taken before its file of match numbers is read.
    std::string m_DataError;
    int m_iDataLock = -1;
    MatchNumbers m_MatchNumbers;
    std::unique_ptr<KeptData> m_Kept;  // read at construction, restored when the loop starts
    std::string m_KeptLost;
    int m_iListen = -1;
    int m_aWake[2] = {-1, -1};
    uint16_t m_uPort = 0;
    int m_iBindError = 0;
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<int32_t> m_iSessions{0};
    std::atomic<int32_t> m_iLoggedIn{0};
    std::atomic<int32_t> m_iRejected{0};
    std::atomic<int32_t> m_iClosedAtStop{0};
};

}  // namespace pelld

#endif

/*
 * The lobby server's state and request handling, shared by the files that
 * serve one area of the lobby each. Everything here runs on the server
 * thread.
 *
 * An area (rooms, games, rankings ...) keeps its requests in its own file,
 * pellnet/server/<area>_service.cpp, as
 *     bool Serve<Area>(LobbyServer::Impl&, Session&, uint32_t command,
 *                      const char* body, Answer* answer);
 * which answers true for the commands it owns; its state is one member of
 * Impl, and a session that closes is handed to its OnClose hook, if any.
 */
#ifndef PELLNET_SERVER_LOBBY_SERVER_IMPL_H
#define PELLNET_SERVER_LOBBY_SERVER_IMPL_H

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "pellnet/frame.h"
#include "pellnet/lobbylogin.h"
#include "pellnet/server/client_text.h"
#include "pellnet/server/gamecast_service.h"
#include "pellnet/server/games_service.h"
#include "pellnet/server/kept_state.h"
#include "pellnet/server/kept_values.h"
#include "pellnet/server/listed_personas.h"
#include "pellnet/server/gamesearch_service.h"
#include "pellnet/server/league_service.h"
#include "pellnet/server/lobby_names.h"
#include "pellnet/server/login_questions.h"
#include "pellnet/server/match_results.h"
#include "pellnet/server/lobby_server.h"
#include "pellnet/server/password_hasher.h"
#include "pellnet/server/rooms_service.h"
#include "pellnet/server/ranking_service.h"
#include "pellnet/server/rebroadcaster_service.h"
#include "pellnet/server/session_bounds.h"
#include "pellnet/server/shared_bound.h"
#include "pellnet/server/sign_in_bounds.h"
#include "pellnet/server/settings_service.h"
#include "pellnet/server/statbook_service.h"
#include "pellnet/server/social_service.h"
#include "pellnet/server/ticker_service.h"
#include "pellnet/tagfield.h"

namespace pelld {


constexpr uint32_t Code(const char (&s)[5]) { return PELL_FOURCC(s[0], s[1], s[2], s[3]); }

constexpr size_t kMaxOutput = 4u << 20;  // a client that reads nothing is dropped here
// What one session's output holds of what others make pelld send it: past
// this much unsent, a push to it is withheld and a message refused at its
// sender, so a receiver that reads is never dropped for what others sent.
constexpr size_t kPushShare = 512u << 10;
// Pushes that only their newest state matters for (a game's state in its
// players' own pushes and in the lobby's list) wait, folded to the newest
// of each game, while a receiver has this much unsent: however fast a game
// changes, a receiver's output holds at most one state of each game beyond
// this, and a slow reader is never left far behind.
constexpr size_t kFoldPushesAbove = 64u << 10;
// A session whose own answers wait unsent past this much is served no
// further request until it reads them; and no session is served more than
// about this much of answers in one turn of the loop.
constexpr size_t kAnswerBacklog = 256u << 10;
constexpr size_t kAnswersPerTurn = 64u << 10;
// Reading: at most this much per session and turn of the loop, and none
// while what it sent waits unparsed past one largest frame.
constexpr size_t kReadPerTurn = 16384;
constexpr size_t kMaxUnparsed = PELLFRAME_HEADER_SIZE + PELLFRAME_MAX_BODY;
constexpr size_t kMaxText = 8192;

// Milliseconds since 1970: what outlives a restart is dated so.
inline int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

inline int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A field's decoded value, cut to max bytes.
inline std::string Field(const char* pText, const char* pKey, size_t max = 256) {
    std::string value(max + 1, '\0');
    TagFieldGetString(TagFieldFind(pText, pKey), value.data(), int32_t(value.size()), "");
    value.resize(strlen(value.c_str()));
    return value;
}

// Credentials are never cut: a cut password could match another one.
constexpr size_t kMaxCredential = 256;
inline bool Credential(const char* pText, const char* pKey, std::string* pValue) {
    std::string value(kMaxCredential + 1, '\0');
    const int32_t n = TagFieldGetString(TagFieldFind(pText, pKey), value.data(), int32_t(value.size()), "");
    if (n < 0) return false;
    value.resize(size_t(n));  // a zero byte stays: the text rule refuses it in a name
    *pValue = value;
    return true;
}

// A text field read whole under the text rule (client_text.h): 0 with the
// value; else the refusal's code, with why in `fault`. An absent field
// reads as empty (which only a message text may be).
inline uint32_t ClientText(const char* body, const char* key, TextKind kind, size_t most, std::string* value,
                           const char** fault) {
    std::string text(most + 1, '\0');
    const int32_t n = TagFieldGetString(TagFieldFind(body, key), text.data(), int32_t(text.size()), "");
    if (n < 0) {
        *fault = kTooLongFault;
        return PELL_FOURCC('s', 'i', 'z', 'e');
    }
    text.resize(size_t(n));  // a zero byte the field's %00 made stays, and the rule refuses it
    *fault = ClientTextFault(text, kind, most);
    if (*fault != nullptr) return ClientTextCode(text, kind, most);
    *value = text;
    return 0;
}

// The longest text a message ('mesg') carries.
constexpr size_t kMaxMessageText = 1024;
// The login's alert for a try the server will not take now (too many tries).
constexpr int32_t kAlertTooManyTries = 24;

// A small tag-field text builder on a fixed buffer.
struct Text {
    char buf[kMaxText] = {};
    Text& Num(const char* key, int32_t value) {
        TagFieldSetNumber(buf, sizeof(buf), key, value);
        return *this;
    }
    Text& Str(const char* key, const std::string& value) {
        TagFieldSetString(buf, sizeof(buf), key, value.c_str());
        return *this;
    }
};

// One scripted answer: applies to the next request of its command (any
// command but 'ctrl' and 'ping' when none is named).
struct Script {
    uint32_t command = 0;
    int32_t alert = -1;
    uint32_t code = 0;
    int32_t delayMs = 0;
    bool drop = false;
    int32_t gotoContext = -1;
    bool verbatim = false;  // answer `body` as it stands (a login answer of any shape)
    std::string body;
};

// A login whose password hashes on the hashing threads: what its answer
// needs once the hash is back. The session reads no further request until
// then, so its answers keep their order.
struct PendingHash {
    uint32_t command = 0;
    uint32_t ident = 0;
    bool create = false;  // a new account (else a password to check)
    Account account;      // the account to check against, or to add
    // A try slowed down after failed ones waits here until dueMs before it
    // goes to the hashing threads.
    std::string password;
    int64_t dueMs = 0;
    bool submitted = false;
};

// A push waiting for its receiver's output to drain: the game it tells of,
// whether it is an event that a later state may not replace, what it tells
// of the game in the lobby's list (+1 there, -1 gone, 0 nothing), and the
// frame.
struct HeldPush {
    int32_t game = 0;
    bool event = false;
    int listing = 0;
    std::vector<uint8_t> frame;
};

struct Session {
    uint64_t id = 0;  // also the ticket of its password hash
    int fd = -1;
    std::string peer;  // the client's address and port, for the log
    in_addr address{};  // the client's address, which bounds and the rebroadcaster go by
    std::string closeReason = "closed by the client";  // why it closes, for the log
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    int64_t lastHeard = 0;  // its last whole frame
    int64_t lastTook = 0;   // the last time its client took output: it reads, so it is there
    int64_t partialSinceMs = 0;  // when the unfinished frame it is sending began, 0 none
    RateBucket messages, pushing;  // ServerOptions::messagesPerSecond, pushingRequestsPerSecond
    bool rateNoted = false;  // its refusal for a rate is logged, until a request passes again
    // When it was accepted: the sign-in bound counts from here, whatever it says.
    int64_t connectedMs = 0;
    // When its password passed (or it made its account), 0 before: the
    // dialogue's longer bound counts from here, and until then, past
    // ServerOptions::proveGraceMs, its place gives way to a newcomer's (shared_bound.h).
    int64_t provenMs = 0;
    bool parseHeld = false;  // whole frames wait in `in` for its answers to be read, or the next turn
    size_t answeredThisTurn = 0;  // bytes of answers to its requests in this turn of the loop
    // ServerOptions::messagesReceivedPerSecond: the messages of the last
    // second, shared among its senders, with as many again kept for its friends.
    SharedWindow received;
    // Pushes held while its output is backed up (kFoldPushesAbove), sent in
    // order as it drains: of its own games ('game', 'kick'), each game's
    // newest state after its last start or kick; of the lobby's list
    // ('+gam', '+agm'), the newest word on each game. One held entry a game
    // at most but for the starts and kicks, which each are an event: they
    // are bounded by the games in all and the rate of starts, and nothing
    // held is ever dropped.
    std::vector<HeldPush> heldOwnPushes, heldListPushes;
    // The games its client was sent in the lobby's list and not yet the end
    // of: the end of a game it never heard of is not held for it.
    std::set<int32_t> listedGames;
    bool withheldNoted = false;  // a push withheld from it is logged, until one goes again
    bool messagesNoted = false;  // a message refused to it is logged, until one goes again
    std::string lobbyKey;    // given at its sign-in; its ticker session names it
    uint64_t tickerOf = 0;   // a ticker session: the signed-in session whose lobby key it named
    bool closing = false;
    bool droppedByServer = false;  // pelld closes it (a bound, overload): no word of its player
    bool droppedForOthers = false;  // ... for what others sent it: its player was removed, not absent
    bool othersInOutput = false;    // its unsent output holds pushes that others' requests made
    bool connected = false;  // said 'conn'
    bool loggedIn = false;
    bool usersSubscribed = false;
    std::string account;  // the verified account (also while a dialogue is pending)
    // The name its last sign-in gave that no account had, which pelld sent
    // to the new-account form: the account the form makes takes it.
    std::string formName;
    std::string persona;
    int32_t userId = 0;
    std::optional<PendingHash> hashing;
};

struct Delayed {
    int64_t due;
    uint64_t session;
    std::vector<uint8_t> frame;
};


// One reply: its kind (usually the request's command), code and body.
struct Answer {
    uint32_t kind;
    uint32_t code = 0;
    std::string body;
    bool deferred = false;  // answered when the session's password hash is back
};

struct LobbyServer::Impl {
    LobbyServer& server;
    std::vector<Session> sessions;
    std::deque<Script> scripts;
    std::vector<Delayed> delayed;
    // Friend and block lists ('fget', 'fupd'): account -> list tag -> personas.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> lists;
    // Server files ('news'): name and text, set through control requests.
    std::vector<std::pair<std::string, std::string>> files;
    GamesState games;
    RoomsState rooms{server.m_Options.control};
    RankingState ranking;
    MatchResultsState matchResults{server.m_Options.reportWaitMs, server.m_Options.matchExpiryMs,
                                   size_t(std::max(1, server.m_Options.maxOpenMatches))};
    MatchNumbers& matchNumbers = server.m_MatchNumbers;
    SettingsState settings;
    TickerState ticker;
    LeagueState league;
    StatbookState statbooks;
    GamecastState gamecast;
    RebroadcasterState rebroadcaster;
    uint64_t nextSessionId = 1;
    int64_t lastAccountSweepMs = 0;  // ExpireUnusedAccounts
    SignInTries signInTries;  // failed password tries by account name and by address
    // Failed tries of an account by the address they came from: the next
    // try of an account that may hash goes to the address that failed it
    // least, so one address's queue of guesses never stands before another's.
    SignInTries accountTriesByAddress;
    SignInTries accountsMade;  // accounts the dialogue made, by address: slows the next ones
    KeyedBuckets creationsByAddress;  // ServerOptions::accountsPerAddressPerHour
    SharedWindow creations;           // ServerOptions::accountsPerHour, shared among addresses
    OneAtATime waitingTries;  // the address keys of sign-ins that wait, the account keys of those that hash
    // Where each account last signed in with its password (or was made):
    // as many as accounts; kept in the data folder.
    std::map<std::string, uint32_t> ownerAddresses;
    // The signed-in sessions by persona, under the lobby's comparison: a
    // message finds its receiver without a walk of every session.
    ByLobbyName<uint64_t> signedInPersonas;
    int32_t sessionCap = 0;   // sessions in all: the option, below the descriptor limit
    int spareFd = -1;         // given up to accept and close a connection past the descriptor limit
    uint64_t sender = 0;      // the session whose request is served now
    bool senderPushed = false;  // that request pushed to another session
    PasswordHasher hasher{server.m_Options.hashThreads, server.m_Accounts.Iterations(), server.m_Options.beforeHash};
    LoginQuestions questions{server.m_Options.questions};

    KeptWriter kept;
    // The loop stops: the sessions close as the server goes, no player's
    // leaving, so no match is judged on it (the next start judges them).
    bool stopping = false;

    explicit Impl(LobbyServer& s) : server(s), files(s.m_Options.files) {
        if (server.m_Options.resultsBook) AddResultsView(statbooks);
        OpenRebroadcaster(rebroadcaster);
        if (!server.m_Options.dataFolder.empty() && server.m_DataError.empty()) StartKeptFolder();
    }
    ~Impl() { CloseRebroadcaster(rebroadcaster); }

    // What the folder kept goes back, and is no longer held apart: a later
    // run of the loop reads what the folder holds then.
    void StartKeptFolder() {
        const std::string& folder = server.m_Options.dataFolder;
        if (!server.m_Kept) {
            server.m_Kept = std::make_unique<KeptData>();
            std::string error;
            if (!ReadKeptFolder(folder, server.m_Accounts.Iterations(), server.m_Kept.get(), &error)) {
                Log("pelld: %s: nothing is kept in this run: %s\n", folder.c_str(), error.c_str());
                server.m_Kept.reset();
                return;
            }
        }
        StartKept(*this, folder, *server.m_Kept);
        server.m_Kept.reset();
    }

    static char Printable(uint32_t byte) {
        const char c = char(byte & 0xFF);
        return c >= 0x20 && c < 0x7F ? c : '?';
    }
    // Every log line goes through here, and so does every client text in
    // it (names, mails, personas, report fields): each byte outside
    // printable ASCII shows as '?', so that no text a client sends can
    // break a line or forge one. A line too long is cut and still ends
    // where it should.
    static std::string CleanLogLine(const char* line) {
        std::string clean(line);
        const bool ended = !clean.empty() && clean.back() == '\n';
        if (ended) clean.pop_back();
        for (char& c : clean) c = Printable(uint8_t(c));
        return ended ? clean + '\n' : clean;
    }
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!server.m_Options.log) return;
        char line[1024];
        va_list args;
        va_start(args, format);
        const int length = vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        // A cut line keeps its end of line, so the next one starts afresh.
        if (length >= int(sizeof(line)) && strchr(format, '\n') != nullptr) line[sizeof(line) - 2] = '\n';
        server.m_Options.log(CleanLogLine(line).c_str());
    }

    Session* FindSession(uint64_t id) {
        for (Session& s : sessions)
            if (s.id == id) return &s;
        return nullptr;
    }

    static std::vector<uint8_t> Encode(uint32_t command, uint32_t ident, uint32_t code, const char* body) {
        const size_t length = strnlen(body, PELLFRAME_MAX_BODY + 1);
        std::vector<uint8_t> frame(PELLFRAME_HEADER_SIZE + (length > PELLFRAME_MAX_BODY ? 0 : length));
        const int32_t n = PellFrameEncode(frame.data(), int32_t(frame.size()), command, ident, code, body,
                                          length > PELLFRAME_MAX_BODY ? 0 : int32_t(length));
        frame.resize(n > 0 ? size_t(n) : 0);
        return frame;
    }

    void Queue(Session& s, const std::vector<uint8_t>& frame) {
        if (s.closing) return;
        if (s.out.size() + frame.size() > kMaxOutput) {
            s.droppedForOthers = s.othersInOutput;
            return Drop(s, "it reads nothing of what it is sent");
        }
        s.out.insert(s.out.end(), frame.begin(), frame.end());
        // Much to send within one turn: the socket takes what it can now,
        // so that a client that reads keeps its share free.
        if (s.out.size() >= kReadPerTurn) Write(s);
    }

    // pelld closes the session for a bound or overload.
    void Drop(Session& s, const std::string& reason) {
        if (s.closing) return;
        s.closing = true;
        s.droppedByServer = true;
        s.closeReason = reason;
    }

    // Whether another session's request may still push to this one: its
    // share of output is not spent.
    static bool PushShareLeft(const Session& s) { return s.out.size() < kPushShare; }

    // What concerns the receiver's own game: never withheld, folded.
    static bool OwnConcern(uint32_t type) { return type == Code("game") || type == Code("kick"); }
    // A push of the lobby's list of games, which only its newest state per game matters for.
    static bool GameListPush(uint32_t type) { return type == Code("+gam") || type == Code("+agm"); }
    // Whether the receiver's output is backed up so far that a game's state
    // to it waits for the newest.
    static bool FoldsPushes(const Session& s) { return s.out.size() >= kFoldPushesAbove; }

    // A push from the server or another session's request. While the
    // receiver's share is spent it is withheld (and logged, once until one
    // goes again), but for a game's state: of its own game and of the
    // lobby's list, the newest state of each game is kept, in order, while
    // its output is backed up, and sent as it drains.
    void Push(Session& s, uint32_t type, const char* body) {
        const bool fromOthers = s.id != sender;
        if (fromOthers) senderPushed = true;
        if (OwnConcern(type) || GameListPush(type)) return PushGameState(s, type, body, fromOthers);
        if (fromOthers) {
            if (!PushShareLeft(s)) {
                if (!s.withheldNoted)
                    Log("pelld: pushes to %s withheld: it has as much waiting as others may send it\n",
                        s.loggedIn ? s.persona.c_str() : s.peer.c_str());
                s.withheldNoted = true;
                return;
            }
            s.withheldNoted = false;
        }
        Queue(s, Encode(type, 0, 0, body));
        if (fromOthers) s.othersInOutput = true;
    }

    // A game's state to a receiver: sent at once while its output flows and
    // nothing of the kind waits before it; else held, folded into the
    // newest of the game.
    void PushGameState(Session& s, uint32_t type, const char* body, bool fromOthers) {
        const bool own = OwnConcern(type);
        HeldPush push;
        push.game = TagFieldGetNumber(TagFieldFind(body, type == Code("kick") ? "GAME" : "IDENT"), 0);
        // A start or a kick is an event of its own that a later state does
        // not tell; in the list only the last word on a game counts, which
        // names it while it is there (a text without NAME ends it).
        push.event = own && (type == Code("kick") || Field(body, "TAG", 7) == "play");
        if (!own) push.listing = type == Code("+gam") && TagFieldFind(body, "NAME") != nullptr ? 1 : -1;
        push.frame = Encode(type, 0, 0, body);
        std::vector<HeldPush>& held = own ? s.heldOwnPushes : s.heldListPushes;
        if (held.empty() && !FoldsPushes(s)) return SendGameState(s, push, fromOthers);
        if (push.listing < 0 && s.listedGames.count(push.game) == 0) {
            // The end of a game its client never heard of: nothing to tell.
            std::erase_if(held, [&](const HeldPush& h) { return h.game == push.game; });
            return;
        }
        // The game's newest held state gives way, unless it is an event.
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (it->game != push.game) continue;
            if (!it->event) held.erase(std::next(it).base());
            break;
        }
        held.push_back(std::move(push));
    }

    void SendGameState(Session& s, const HeldPush& push, bool fromOthers) {
        NoteListed(s, push.game, push.listing);
        Queue(s, push.frame);
        if (fromOthers) s.othersInOutput = true;
    }

    // What the receiver's client was told of the game in the lobby's list.
    static void NoteListed(Session& s, int32_t game, int listing) {
        if (listing > 0) s.listedGames.insert(game);
        if (listing < 0) s.listedGames.erase(game);
    }

    // The held states go out, its own games' first, while its output drains.
    void SendHeldPushes(Session& s) {
        for (std::vector<HeldPush>* held : {&s.heldOwnPushes, &s.heldListPushes}) {
            size_t sent = 0;
            while (sent < held->size() && !FoldsPushes(s) && !s.closing) {
                SendGameState(s, (*held)[sent], true);
                ++sent;
            }
            held->erase(held->begin(), held->begin() + long(sent));
        }
    }

    // Whether the account lists the persona under one of the tags.
    bool Listed(const std::string& account, std::initializer_list<const char*> tags, const std::string& persona) const {
        const auto found = lists.find(account);
        if (found == lists.end()) return false;
        for (const char* tag : tags) {
            const auto list = found->second.find(tag);
            if (list == found->second.end()) continue;
            for (const std::string& name : list->second)
                if (SameLobbyName(name, persona)) return true;
        }
        return false;
    }

    // Why a message of the sender's to this receiver is refused, or null,
    // with the refusal's code: a sender the receiver blocks ('perm'); the
    // receiver's share of output, and its messages of the last second,
    // shared among its senders with as many again for its friends ('rate').
    const char* MessageRefusal(Session& to, uint32_t* code = nullptr) {
        if (to.id == sender) return nullptr;
        const Session* from = FindSession(sender);
        if (from == nullptr) return nullptr;
        if (code != nullptr) *code = Code("rate");
        if (Listed(to.account, {"BLOCK"}, from->persona)) {
            if (code != nullptr) *code = Code("perm");
            return "the receiver blocks its sender";
        }
        const int32_t rate = std::max(1, server.m_Options.messagesReceivedPerSecond);
        const PlaceHolder holder{from->address.s_addr, from->account, Listed(to.account, {"FRIEND", "FRIENDS"}, from->persona)};
        const char* why = !PushShareLeft(to) ? "the receiver has as much waiting as others may send it"
                          : !to.received.Take(holder, NowMs(), 1000, SharedBound{size_t(2 * rate), size_t(rate)})
                              ? "the receiver is sent more messages a second than it takes"
                              : nullptr;
        if (why != nullptr && !to.messagesNoted)
            Log("pelld: messages to %s refused: %s\n", to.loggedIn ? to.persona.c_str() : to.peer.c_str(), why);
        to.messagesNoted = why != nullptr;
        return why;
    }
    // True when a message to `to` is refused, with the answer: its code and why.
    bool MessageRefused(Session& to, uint32_t command, Answer* refusal) {
        uint32_t code = 0;
        const char* why = MessageRefusal(to, &code);
        if (why == nullptr) return false;
        Text t;
        t.Str("REASON", why);
        *refusal = Answer{command, code, t.buf};
        return true;
    }

    // A user as others learn of it, with the game it plays in (so a user
    // who arrives later can still join it).
    std::string UserText(const Session& s) const {
        Text t;
        t.Num("UID", s.userId).Str("PERS", s.persona);
        if (const int32_t game = GameOfSession(games, s.id)) t.Num("GID", game).Num("G", game);
        return t.buf;
    }

    void Presence(const Session& who, uint32_t type) {
        const std::string text = UserText(who);
        for (Session& other : sessions)
            if (other.id != who.id && other.loggedIn && other.usersSubscribed) Push(other, type, text.c_str());
    }

    void CloseSession(Session& s) {
        if (s.fd < 0) return;
        // Areas that keep per-session state forget the session here, one line each.
        CloseGamesSession(*this, s);
        CloseRooms(*this, s);
        CloseTicker(*this, s);
        CloseGamecast(*this, s);
        MatchSessionClosed(*this, s);
        // A login waiting for its hash needs it no more.
        if (s.hashing && s.hashing->submitted) hasher.Cancel(s.id);
        waitingTries.Release(s.id);
        if (s.loggedIn) {
            // Its ticker session is one not signed in again.
            for (Session& other : sessions)
                if (other.tickerOf == s.id) other.tickerOf = 0;
            if (const auto found = signedInPersonas.find(s.persona);
                found != signedInPersonas.end() && found->second == s.id)
                signedInPersonas.erase(found);
            s.loggedIn = false;
            server.m_iLoggedIn.fetch_sub(1);
            Presence(s, Code("-usr"));
            Log("pelld: %s left (%s)\n", s.persona.c_str(), s.peer.c_str());
        }
        Log("pelld: %s disconnected: %s\n", s.peer.c_str(), s.closeReason.c_str());
        close(s.fd);
        s.fd = -1;
        server.m_iSessions.fetch_sub(1);
    }

    bool PersonaOnline(const std::string& persona) const {
        for (const Session& s : sessions)
            if (s.loggedIn && SameLobbyName(s.persona, persona)) return true;
        return false;
    }

    // The signed-in session of the account with this persona (personas are
    // unique across accounts, under the lobby's comparison), or null: a
    // request names another player so, and reaches that account alone.
    Session* SignedIn(const std::string& persona) {
        const auto found = signedInPersonas.find(persona);
        Session* s = found == signedInPersonas.end() ? nullptr : FindSession(found->second);
        return s != nullptr && s->loggedIn ? s : nullptr;
    }
    Session* SessionOfUser(int32_t userId) {
        for (Session& s : sessions)
            if (s.loggedIn && s.userId == userId) return &s;
        return nullptr;
    }
    bool AccountOnline(int32_t userId) { return SessionOfUser(userId) != nullptr; }

    // The login is complete: the reply kind 'pers' carries the user and the
    // client's server configuration.
    std::string FinishLogin(Session& s, const Account& account) {
        s.account = account.name;
        s.persona = account.persona;
        s.userId = account.userId;
        s.loggedIn = true;
        signedInPersonas[s.persona] = s.id;
        server.m_iLoggedIn.fetch_add(1);
        Presence(s, Code("+usr"));
        Log("pelld: %s logged in as %s from %s\n", account.name.c_str(), account.persona.c_str(), s.peer.c_str());
        Text t;
        t.Num("UID", s.userId).Str("PERS", s.persona).Num("POP", server.m_iLoggedIn.load());
        // The session's lobby key: the client keeps it with its local user.
        t.Str("LOBBY", "pelld").Str("LKEY", LobbyKey(s));
        return t.buf;
    }

    // "pelld-" and the session's number, then random digits: its ticker
    // session names the key to be counted as this session's, so it must not
    // be guessed. Without random bytes no ticker can name it.
    static std::string LobbyKey(Session& s) {
        const std::string key = "pelld-" + std::to_string(s.id);
        uint8_t random[16] = {};
        if (!MakeSalt(random)) return key;
        char digits[13] = {};
        for (int i = 0; i < 6; ++i) snprintf(digits + 2 * i, 3, "%02x", random[i]);
        s.lobbyKey = key + "-" + digits;
        return s.lobbyKey;
    }

    static Answer Alert(uint32_t kind, uint32_t code, int32_t alert) {
        Text t;
        t.Num("ALERT", alert);
        return Answer{kind, code, t.buf};
    }

    // A sign-in the server turns down: the alert that tells the player, and
    // a log line with the account's name and why (never the password).
    Answer Refuse(const Session& s, uint32_t kind, uint32_t code, int32_t alert, const std::string& name,
                  const char* reason) {
        Log("pelld: sign-in of %s refused from %s: %s\n", name.empty() ? "(no name)" : name.c_str(), s.peer.c_str(),
            reason);
        return Alert(kind, code, alert);
    }

    // A request's text under the text rule: true with the value; else false
    // with the refusal (why in REASON) and a log line.
    bool TakeText(const Session& s, uint32_t command, const char* body, const char* key, TextKind kind, size_t most,
                  std::string* value, Answer* refusal) {
        const char* fault = nullptr;
        const uint32_t code = ClientText(body, key, kind, most, value, &fault);
        if (code == 0) return true;
        const std::string reason = ClientTextRefusal(key, fault);
        Log("pelld: '%c%c%c%c' of %s refused: %s\n", Printable(command >> 24), Printable(command >> 16),
            Printable(command >> 8), Printable(command), s.loggedIn ? s.persona.c_str() : s.peer.c_str(), reason.c_str());
        Text t;
        t.Str("REASON", reason);
        *refusal = Answer{command, code, t.buf};
        return false;
    }

    // A name a request looks another player, game or room up by, under the
    // text rule: absent, it reads as empty; present, it is read whole, so
    // that a longer name never reaches the one it begins with.
    bool TakeLookupName(const Session& s, uint32_t command, const char* body, const char* key, TextKind kind,
                        size_t most, std::string* value, Answer* refusal) {
        value->clear();
        return TagFieldFind(body, key) == nullptr || TakeText(s, command, body, key, kind, most, value, refusal);
    }

    // An account the sign-in dialogue does not make: the alert, with why in
    // REASON and in the log.
    Answer RefuseCreation(const Session& s, uint32_t command, const std::string& mail, const char* field,
                          const char* fault, uint32_t code = Code("bpwd")) {
        const std::string reason = ClientTextRefusal(field, fault);
        Log("pelld: account creation of %s refused from %s: %s\n", mail.empty() ? "(no name)" : mail.c_str(),
            s.peer.c_str(), reason.c_str());
        Answer answer = Alert(command, code, 20);
        Text t;
        t.Str("REASON", reason);
        answer.body += std::string(" ") + t.buf;
        return answer;
    }

    // The keys that failed password tries are counted by.
    static std::string AccountKey(const std::string& name) { return "account " + name; }
    static std::string AddressKey(const Session& s) {
        char address[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &s.address, address, sizeof(address));
        return std::string("address ") + address;
    }

    static std::string CreationKey(const Session& s) { return "new account from " + AddressKey(s); }
    static std::string AccountFromAddressKey(const std::string& name, const Session& s) {
        return AccountKey(name) + " from " + AddressKey(s);
    }

    // A try the server will not take now: 'rate' with the alert of too many
    // tries, why in REASON and in the log.
    Answer RefuseTry(const Session& s, uint32_t command, const std::string& name, const char* what, const char* why) {
        Log("pelld: %s of %s refused from %s: %s\n", what, name.empty() ? "(no name)" : name.c_str(), s.peer.c_str(),
            why);
        Answer answer = Alert(command, Code("rate"), kAlertTooManyTries);
        Text t;
        t.Str("REASON", why);
        answer.body += std::string(" ") + t.buf;
        return answer;
    }

    // Whether the session's address is where the account last signed in:
    // its owner's tries never wait for another address's.
    bool FromOwner(const Session& s, const std::string& name) const {
        const auto found = ownerAddresses.find(name);
        return found != ownerAddresses.end() && found->second == s.address.s_addr;
    }

    // Why a password try is refused at once, or null. Tries from an address
    // with failures wait one at a time per address (a second is refused),
    // and hash one at a time per account unless they come from its owner
    // (HashMayStart); a try from an address with none is neither held nor
    // slowed by others' failures.
    const char* TryRefusal(const Session& s, int64_t now) const {
        if (!signInTries.HasFailures(AddressKey(s), now)) return nullptr;
        if (waitingTries.Holder(AddressKey(s)) != 0) return "another try from its address waits";
        return nullptr;
    }

    // The accounts made in the last hour, shared among the addresses they
    // came from.
    static constexpr int64_t kHourMs = 60 * 60 * 1000;
    static PlaceHolder CreationHolder(const Session& s) { return PlaceHolder{s.address.s_addr, "", false}; }
    SharedBound CreationBound() const { return SharedBound{size_t(std::max(1, server.m_Options.accountsPerHour)), 0}; }

    // Why the dialogue makes no account now, or null: one at a time per
    // address, and so many an hour per address and in all.
    const char* CreationRefusal(const Session& s, int64_t now) {
        const ServerOptions& o = server.m_Options;
        if (waitingTries.Holder(CreationKey(s)) != 0) return "another account from its address is being made";
        if (!creationsByAddress.Ready(AddressKey(s), now, o.accountsPerAddressPerHour / 3600.0,
                                      o.accountsPerAddressPerHour))
            return "as many new accounts from its address as one may make in an hour";
        if (!creations.Ready(CreationHolder(s), now, kHourMs, CreationBound()))
            return "as many new accounts as the server makes in an hour, none from another address more";
        return nullptr;
    }

    // How long a try waits before it hashes, holding its keys meanwhile. A
    // new account is charged to its address here; past a few, each waits
    // as a password try does after failures.
    int64_t ChargeTry(Session& s, bool create, const std::string& name, int64_t now) {
        const ServerOptions& o = server.m_Options;
        const std::string address = AddressKey(s);
        if (create) {
            const int64_t wait = accountsMade.WaitMs(address, now);
            accountsMade.Failed(address, now);
            creationsByAddress.Take(address, now, o.accountsPerAddressPerHour / 3600.0, o.accountsPerAddressPerHour);
            if (!creations.Take(CreationHolder(s), now, kHourMs, CreationBound()))
                Log("pelld: the new account from %s finds no place among those made in the hour\n", s.peer.c_str());
            waitingTries.Hold(CreationKey(s), s.id);
            return wait;
        }
        waitingTries.Hold(address, s.id);
        if (!signInTries.HasFailures(address, now)) return 0;
        if (FromOwner(s, name)) return signInTries.WaitMs(address, now);
        return std::max(signInTries.WaitMs(AccountKey(name), now), signInTries.WaitMs(address, now));
    }

    // Hands the password to the hashing threads, at once or, after failed
    // tries from the address (or accounts made there), once the slow-down
    // has passed; HashDone answers the login.
    Answer HashLater(Session& s, uint32_t command, bool create, Account account, std::string password) {
        const int64_t now = NowMs();
        const int64_t wait = ChargeTry(s, create, account.name, now);
        if (wait > 0)
            Log("pelld: %s of %s from %s slowed down %lld ms after %s\n", create ? "account creation" : "sign-in",
                account.name.c_str(), s.peer.c_str(), (long long)wait,
                create ? "the accounts made there" : "failed tries");
        s.hashing = PendingHash{command, 0, create, std::move(account), std::move(password), now + wait, false};
        SubmitDueHashes(now);
        Answer answer{command};
        answer.deferred = true;
        return answer;
    }

    // A try that waits out its slow-down holds no account: the account's
    // key is taken when its hash starts, and a try that finds another's
    // hash of the account running (or the account slowed down meanwhile)
    // queues behind it. The owner's try takes no account key. True when
    // the try may hash now.
    bool HashMayStart(Session& s, int64_t now) {
        if (!s.hashing || s.hashing->submitted || s.hashing->dueMs > now) return false;
        const std::string& name = s.hashing->account.name;
        if (s.hashing->create || !signInTries.HasFailures(AddressKey(s), now) || FromOwner(s, name)) return true;
        const std::string account = AccountKey(name);
        const int64_t wait = signInTries.WaitMs(account, now);
        const uint64_t holder = waitingTries.Holder(account);
        if (wait > 0 || (holder != 0 && holder != s.id)) {
            s.hashing->dueMs = now + std::max(wait, SignInTries::kFirstWaitMs);
            return false;
        }
        return true;
    }

    // Tries on the hashing threads at once: a couple per thread, so that a
    // crowd's tries wait here, where the next slot goes to an established
    // account's try first, then to the try whose address failed its
    // account the least (the owner's, who fails no more), then to the
    // address with the fewest hashing.
    size_t HashSlots() const { return size_t(std::max(1, server.m_Options.hashThreads)) * 2; }

    // Hands due tries to the hashing threads while slots are free.
    void SubmitDueHashes(int64_t now) {
        std::map<uint32_t, size_t> hashing;
        size_t inFlight = 0;
        for (const Session& s : sessions)
            if (s.hashing && s.hashing->submitted) ++inFlight, ++hashing[s.address.s_addr];
        while (inFlight < HashSlots()) {
            // Better is less: not established, failures of the account from the address, hashing there.
            using Rank = std::tuple<bool, int32_t, size_t>;
            const auto rank = [&](const Session& s) {
                const PendingHash& h = *s.hashing;
                const int32_t failed =
                    h.create || FromOwner(s, h.account.name)
                        ? 0
                        : accountTriesByAddress.FailureCount(AccountFromAddressKey(h.account.name, s), now);
                return Rank{!EstablishedAccount(matchResults, server.m_Accounts, h.account.userId), failed,
                            hashing[s.address.s_addr]};
            };
            // Every try that may start says so first: a try of an account
            // that must wait is told when, whoever goes.
            std::vector<Session*> ready;
            for (Session& s : sessions)
                if (!s.closing && HashMayStart(s, now)) ready.push_back(&s);
            Session* next = nullptr;
            Rank nextRank{};
            for (Session* s : ready) {
                const Rank r = rank(*s);
                if (next == nullptr || r < nextRank) next = s, nextRank = r;
            }
            if (next == nullptr) return;
            if (!next->hashing->create && signInTries.HasFailures(AddressKey(*next), now) &&
                !FromOwner(*next, next->hashing->account.name))
                waitingTries.Hold(AccountKey(next->hashing->account.name), next->id);
            next->hashing->submitted = true;
            hasher.Submit(next->id, std::move(next->hashing->password), next->hashing->account.salt);
            next->hashing->password.clear();
            ++inFlight, ++hashing[next->address.s_addr];
        }
    }

    Answer Login(Session& s, uint32_t command, const char* body) {
        if (s.loggedIn) return Alert(command, Code("logn"), 0);
        Account account;
        if (command == Code("auth")) {
            std::string name, password;
            s.formName.clear();
            if (!Credential(body, "NAME", &name) || !Credential(body, "PASS", &password))
                return Refuse(s, command, Code("pass"), 25, name, "a name or password too long to check");
            if (questions.CreatesAccounts() && !server.m_Accounts.Find(name, nullptr) &&
                !ClientTextFault(name, TextKind::kAccountName, kMaxSignInName)) {
                s.formName = name;
                return ToForm(s, command, LOBBYLOGIN_CONTEXT_CREATE, name);
            }
            if (!server.m_Accounts.Find(name, &account))
                return Refuse(s, command, Code("nacc"), 3, name, "no such account");
            if (const char* why = TryRefusal(s, NowMs())) return RefuseTry(s, command, name, "sign-in", why);
            return HashLater(s, command, false, std::move(account), std::move(password));
        }
        // 'ctxs': the answer of a dialogue context.
        const int32_t context = TagFieldGetNumber(TagFieldFind(body, "CONTEXT"), -1);
        if (context == LOBBYLOGIN_CONTEXT_DUPACCT && TagFieldFind(body, "LOST") != nullptr && questions.CreatesAccounts())
            return PasswordSent(s, body);
        if (context == LOBBYLOGIN_CONTEXT_CREATE || context == LOBBYLOGIN_CONTEXT_DUPACCT) {
            std::string mail, password;
            // An account needs a password; one that would be cut is refused.
            if (!Credential(body, "MAIL", &mail) || !Credential(body, "PASS", &password) || mail.empty() ||
                password.empty())
                return Alert(command, Code("bpwd"), 21);
            // The account is the game's: named after the name its sign-in
            // gave, which pelld sent to the form; the form's MAIL is only
            // the e-mail. A form sent without such a sign-in has no other
            // name than its MAIL.
            const std::string name = s.formName.empty() ? mail : s.formName;
            // An account the game could never sign in to is not made.
            if (name.size() > kMaxSignInName || password.size() > kMaxSignInPassword) {
                const bool tooLong = name.size() > kMaxSignInName;
                Log("pelld: account creation refused from %s: the %s is %zu bytes long; a game sends at most %zu\n",
                    s.peer.c_str(), tooLong ? "name" : "password", tooLong ? name.size() : password.size(),
                    tooLong ? kMaxSignInName : kMaxSignInPassword);
                return Alert(command, Code("bpwd"), tooLong ? 20 : 17);
            }
            // The name, the e-mail and the persona keep the text rule, as
            // the accounts file's do (kept_values.h); a persona made from the
            // name ends on a whole UTF-8 character, and is refused like a
            // given one when it breaks it.
            if (const char* fault = AccountNameFault(name))
                return RefuseCreation(s, command, name, "name", fault);
            if (const char* fault = ClientTextFault(mail, TextKind::kAccountName, kMaxCredential))
                return RefuseCreation(s, command, name, "MAIL", fault);
            std::string persona;
            if (!Credential(body, "PERS", &persona))
                return RefuseCreation(s, command, name, "persona", kTooLongFault);
            if (persona.empty()) {
                size_t cut = std::min(name.find('@'), kMaxPersonaText);
                while (cut > 0 && cut < name.size() && (uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
                persona = name.substr(0, cut);
            }
            if (const char* fault = PersonaFault(persona))
                return RefuseCreation(s, command, name, "persona", fault);
            // An e-mail in use (an account has it as its name), a taken
            // name or persona are refused before hashing; AddHashed checks
            // again.
            if (server.m_Accounts.Find(mail, nullptr)) {
                // The e-mail-in-use form answered with another e-mail in use
                // stays where it is, by its non-fatal alert: no answer asks
                // the question just answered again.
                if (questions.CreatesAccounts() && context != LOBBYLOGIN_CONTEXT_DUPACCT)
                    return ToForm(s, command, LOBBYLOGIN_CONTEXT_DUPACCT, mail);
                const char* field = name == mail ? "name" : "MAIL";
                if (questions.CreatesAccounts()) return RefuseCreation(s, command, name, field, "is taken");
                return RefuseCreation(s, command, name, field, "is taken", Code("dupl"));
            }
            if (server.m_Accounts.Find(name, nullptr))
                return RefuseCreation(s, command, name, "name", "is taken", Code("dupl"));
            if (server.m_Accounts.PersonaTaken(persona))
                return RefuseCreation(s, command, name, "persona", "is taken by another account", Code("dupl"));
            if (const char* why = CreationRefusal(s, NowMs()))
                return RefuseTry(s, command, name, "account creation", why);
            if (!MakeSalt(account.salt)) return Alert(command, Code("dupl"), 20);
            account.name = name;
            account.persona = persona;
            return HashLater(s, command, true, std::move(account), std::move(password));
        }
        if (s.account.empty() || !server.m_Accounts.Find(s.account, &account))
            return Alert(command, Code("ctxt"), 0);
        if (account.pendingContext) {
            server.m_Accounts.ClearPendingContext(account.name);
            questions.Begin(account.name, false);
        } else if (questions.Pending(account.name)) {
            const QuestionVerdict verdict = questions.Answer(account.name, context, body);
            if (!verdict.taken) return RefuseAnswer(s, command, account.name, context, verdict);
        }
        if (AccountOnline(account.userId))
            return Refuse(s, command, Code("dupl"), 19, account.name, "the account is signed in already");
        return AskOrFinish(s, command, account);
    }

    // The sign-in's questions and forms (login_dialogue.cpp): the next
    // question of a signed-in account, or the login's end; a form the
    // dialogue goes to; a refused answer; a lost password's request.
    Answer AskOrFinish(Session& s, uint32_t command, const Account& account);
    Answer ToForm(const Session& s, uint32_t command, int32_t context, const std::string& mail);
    Answer RefuseAnswer(const Session& s, uint32_t command, const std::string& account, int32_t context,
                        const QuestionVerdict& verdict);
    Answer PasswordSent(const Session& s, const char* body);
    static Answer AlertWithReason(uint32_t command, uint32_t code, int32_t alert, const char* reason);

    // The answer of a login whose hash is back.
    // The address an account's password last passed from, kept across
    // restarts: a change only when it moved.
    void SetOwner(const std::string& account, uint32_t address) {
        const auto [it, added] = ownerAddresses.emplace(account, address);
        if (!added && it->second == address) return;
        it->second = address;
        KeptOwnerChanged(*this, account);
    }

    Answer HashedLogin(Session& s, PendingHash& pending, const PasswordHasher::Result& result) {
        Account& account = pending.account;
        if (pending.create) {
            memcpy(account.hash, result.hash, sizeof(account.hash));
            account.madeUnusedMs = WallMs();
            account.madeByForm = true;
            if (!result.ok || !server.m_Accounts.AddHashed(account))
                return Alert(pending.command, Code("dupl"), 20);
            server.m_Accounts.Find(account.name, &account);
            // Whoever made it with its password is its owner.
            SetOwner(account.name, s.address.s_addr);
        } else if (!result.ok || !SameHash(result.hash, account.hash)) {
            signInTries.Failed(AccountKey(account.name), NowMs());
            signInTries.Failed(AddressKey(s), NowMs());
            accountTriesByAddress.Failed(AccountFromAddressKey(account.name, s), NowMs());
            return Refuse(s, pending.command, Code("pass"), 25, account.name, "wrong password");
        } else {
            signInTries.Succeeded(AccountKey(account.name));
            server.m_Accounts.SignedInto(account.name);
            SetOwner(account.name, s.address.s_addr);
        }
        if (AccountOnline(account.userId))
            return Refuse(s, pending.command, Code("dupl"), 19, account.name, "the account is signed in already");
        s.account = account.name;
        s.provenMs = NowMs();
        if (!pending.create && account.pendingContext) {
            Text t;
            t.Num("GOTO", account.pendingContext).Str("MAIL", account.name);
            return Answer{pending.command, 0, t.buf};
        }
        questions.Begin(account.name, pending.create);
        return AskOrFinish(s, pending.command, account);
    }

    // Accounts the dialogue made and nobody signed into again go once their
    // time is up, unless a session holds them now, and all of them with
    // them: what the server keeps of them, their persona's places on
    // others' lists, and their lines of the board and the book, so that
    // whoever takes the persona next starts with nothing of theirs.
    void ExpireUnusedAccounts(int64_t now) {
        if (now - lastAccountSweepMs < 1000) return;
        lastAccountSweepMs = now;
        std::vector<std::string> gone;
        const int64_t madeBefore = WallMs() - server.m_Options.unusedAccountExpiryMs;
        for (const std::string& name : server.m_Accounts.MadeUnusedBefore(madeBefore)) {
            bool held = false;
            for (const Session& s : sessions) held = held || s.account == name;
            Account account;
            if (held || !server.m_Accounts.Find(name, &account) || !server.m_Accounts.Remove(name)) continue;
            lists.erase(name);
            KeptListsChanged(*this, name);
            settings.texts.erase(name);
            league.favorites.erase(name);
            questions.Forget(name);
            ownerAddresses.erase(name);
            KeptOwnerChanged(*this, name);
            ForgetResults(ranking, statbooks, account.persona);
            gone.push_back(account.persona);
            Log("pelld: account %s expired: nobody signed into it after it was made\n", name.c_str());
        }
        listedPersonas.Forget(std::move(gone));
    }

    // Expired personas leave the lists a few accounts a turn (listed_personas.h).
    ListedPersonas listedPersonas;
    static constexpr size_t kListsWalkedPerTurn = 64;
    ListLost LostEntries() {
        return [this](const std::string& account, const std::string& tag) { ListChanged(account, tag); };
    }

    // A session that closed meanwhile has no use for its hash.
    void HashDone(const PasswordHasher::Result& result) {
        Session* s = FindSession(result.ticket);
        if (s == nullptr || !s->hashing || s->closing) return;
        PendingHash pending = std::move(*s->hashing);
        s->hashing.reset();
        waitingTries.Release(s->id);
        const Answer answer = HashedLogin(*s, pending, result);
        Queue(*s, Encode(answer.kind, pending.ident, answer.code, answer.body.c_str()));
        ParseFrames(*s);  // the requests that came while it hashed
    }

    // The lists of the session's account. 'fget' answers "TAG=a,b"; 'fupd'
    // adds one persona (ADD) or replaces the list (SET, comma-separated).
    Answer Lists(Session& s, uint32_t command, const char* body) {
        std::string tag;
        if (Answer refusal; !TakeText(s, command, body, "TAG", TextKind::kPersona, kMaxListTag, &tag, &refusal))
            return refusal;
        listedPersonas.CatchUp(lists, s.account, LostEntries());
        auto& tags = lists[s.account];
        if (command == Code("fget")) {
            static const std::vector<std::string> kNone;
            const auto found = tags.find(tag);
            const std::vector<std::string>& list = found == tags.end() ? kNone : found->second;
            std::string joined;
            for (const std::string& name : list) joined += (joined.empty() ? "" : ",") + name;
            Text t;
            t.Str(tag.c_str(), joined);
            return Answer{command, 0, t.buf};
        }
        if (tags.count(tag) == 0 && tags.size() >= kMaxListTags) {
            Log("pelld: list %s of %s refused: the account has %zu lists\n", tag.c_str(), s.persona.c_str(), tags.size());
            return Answer{command, Code("full"), ""};
        }
        std::vector<std::string>& list = tags[tag];
        std::vector<std::string> names;
        if (TagFieldFind(body, "ADD") != nullptr) {
            std::string name;
            if (Answer refusal; !TakeText(s, command, body, "ADD", TextKind::kPersona, kMaxPersonaText, &name, &refusal))
                return Answer{command, Code("uusr"), refusal.body};
            if (std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameLobbyName(e, name); }))
                return Answer{command, 0, ""};
            names = list;
            names.push_back(name);
        } else {
            if (TagFieldFind(body, "SET") == nullptr) return Answer{command, Code("miss"), ""};
            std::string text;
            if (Answer refusal; !TakeText(s, command, body, "SET", TextKind::kMessage, kMaxText, &text, &refusal))
                return Answer{command, Code("uusr"), refusal.body};
            if (!SplitListText(text, &names)) return Answer{command, Code("uusr"), ""};
        }
        // The list is taken by the rule its next start reads it by (kept_values.h).
        if (names.size() > kMaxListEntries) return Answer{command, Code("full"), ""};
        if (const char* fault = ListFault(names)) {
            Log("pelld: list %s of %s refused: %s\n", tag.c_str(), s.persona.c_str(), fault);
            Text t;
            t.Str("REASON", std::string("not a list of personas, each once: ") + fault);
            return Answer{command, Code("uusr"), t.buf};
        }
        // The same list again changes nothing, and nobody hears of it.
        if (names != list) {
            list = std::move(names);
            ListChanged(s.account, tag);
        }
        return Answer{command, 0, ""};
    }

    // Every session of the account hears that one of its lists changed.
    void ListChanged(const std::string& account, const std::string& tag) {
        KeptListsChanged(*this, account);
        Text t;
        t.Str("TAG", tag);
        for (Session& other : sessions)
            if (other.loggedIn && other.account == account) Push(other, Code("fchg"), t.buf);
    }

    Answer Control(const char* body) {
        if (!server.m_Options.control) return Answer{Code("ctrl"), Code("perm"), ""};
        const std::string push = Field(body, "PUSH", 4);
        if (push.size() == 4) {
            const uint32_t type = PELL_FOURCC(push[0], push[1], push[2], push[3]);
            const std::string text = Field(body, "BODY", kMaxText);
            const std::string to = Field(body, "TO");
            for (Session& s : sessions)
                if (s.loggedIn && (to.empty() || SameLobbyName(to, s.persona))) Push(s, type, text.c_str());
            return Answer{Code("ctrl"), 0, ""};
        }
        if (TagFieldFind(body, "GAMECOUNT") != nullptr) {
            // The texts of every game there is, and with NEXT=1 of the next
            // game made, name this COUNT from now on (with START=1 only the
            // update that starts a match).
            const std::string lie = Field(body, "GAMECOUNT", 15);
            const bool atStart = TagFieldGetNumber(TagFieldFind(body, "START"), 0) != 0;
            for (Game& g : games.games) {
                g.countLie = lie;
                g.countLieAtStart = atStart;
            }
            games.countLie = TagFieldGetNumber(TagFieldFind(body, "NEXT"), 0) != 0 ? lie : std::string();
            games.countLieAtStart = atStart;
            Log("pelld: the games' texts name the COUNT %s\n", lie.empty() ? "of their players" : lie.c_str());
            return Answer{Code("ctrl"), 0, ""};
        }
        if (TagFieldFind(body, "GAMEPORT") != nullptr) {
            // The game texts name this port for the persona PERS: its game
            // link then goes through whatever listens there.
            const std::string persona = Field(body, "PERS", kMaxPersonaText + 1);
            const int32_t port = TagFieldGetNumber(TagFieldFind(body, "GAMEPORT"), -1);
            if (ClientTextFault(persona, TextKind::kPersona, kMaxPersonaText) != nullptr || port < 0 || port > 65535 ||
                !ShowGamePort(games, persona, port))
                return Answer{Code("ctrl"), Code("parm"), ""};
            Log("pelld: the games' texts name the game port %d for %s\n", port, persona.c_str());
            return Answer{Code("ctrl"), 0, ""};
        }
        if (TagFieldFind(body, "CUTLINK") != nullptr) {
            rebroadcaster.cut = Field(body, "CUTLINK", 15);
            Log("pelld: the rebroadcaster cuts the game link of %s\n",
                rebroadcaster.cut.empty() ? "nobody" : rebroadcaster.cut.c_str());
            return Answer{Code("ctrl"), 0, ""};
        }
        const std::string file = Field(body, "NEWS", 63);
        if (!file.empty()) {
            const std::string text = Field(body, "BODY", kMaxText);
            for (auto& entry : files)
                if (entry.first == file) {
                    entry.second = text;
                    return Answer{Code("ctrl"), 0, ""};
                }
            files.emplace_back(file, text);
            return Answer{Code("ctrl"), 0, ""};
        }
        Script script;
        const std::string command = Field(body, "CMD", 4);
        if (command.size() == 4) script.command = PELL_FOURCC(command[0], command[1], command[2], command[3]);
        script.alert = TagFieldGetNumber(TagFieldFind(body, "ALERT"), -1);
        const std::string code = Field(body, "CODE", 4);
        if (code.size() == 4) script.code = PELL_FOURCC(code[0], code[1], code[2], code[3]);
        script.delayMs = TagFieldGetNumber(TagFieldFind(body, "DELAY"), 0);
        script.drop = TagFieldGetNumber(TagFieldFind(body, "DROP"), 0) != 0;
        script.gotoContext = TagFieldGetNumber(TagFieldFind(body, "GOTO"), -1);
        if (TagFieldFind(body, "ANSWER") != nullptr) {
            script.verbatim = true;
            script.body = Field(body, "ANSWER", kMaxText);
        }
        scripts.push_back(script);
        return Answer{Code("ctrl"), 0, ""};
    }

    Answer Serve(Session& s, uint32_t command, const char* body) {
        if (command == Code("conn")) {
            s.connected = true;
            Text t;
            t.Num("GOTO", LOBBYLOGIN_CONTEXT_LOGIN).Str("PART", "pelld").Num("POP", server.m_iLoggedIn.load());
            if (rebroadcaster.port != 0) t.Str("GPS_REGIONS", "127.0.0.1:" + std::to_string(rebroadcaster.port));
            return Answer{command, 0, t.buf};
        }
        if (command == Code("ping")) {
            if (*body) return Answer{command, 0, body};
            Text t;
            t.Num("POP", server.m_iLoggedIn.load());
            return Answer{command, 0, t.buf};
        }
        if (command == Code("auth") || command == Code("ctxs")) {
            if (!s.connected) return Alert(command, Code("conn"), 0);
            return Login(s, command, body);
        }
        if (command == Code("ctrl")) return Control(body);
        if (command == Code("news")) {
            // The server's files are its public configuration, which clients
            // load before they sign in. Names only: a file is found by its
            // whole name, never as a path.
            const std::string name = Field(body, "NAME", 63);
            for (const auto& entry : files)
                if (entry.first == name) return Answer{command, 0, entry.second};
            return Answer{command, Code("nfnd"), ""};
        }
        if (Answer a; ServeTicker(*this, s, command, body, server.m_Options.control, &a)) return a;  // no login needed
        if (!s.loggedIn) return Answer{command, Code("nlog"), ""};
        if (Answer a; ServeRooms(*this, s, command, body, &a)) return a;
        if (Answer a; ServeSettings(*this, s, command, body, &a)) return a;
        if (command == Code("sele")) {
            // The messages of the client's own game: its players have them
            // whatever they select; noted only.
            if (TagFieldGetNumber(TagFieldFind(body, "MYGAME"), 0))
                Log("pelld: %s selects its game's messages\n", s.persona.c_str());
            if (TagFieldGetNumber(TagFieldFind(body, "USERS"), 0)) {
                s.usersSubscribed = true;
                // Each selection first learns who is here already, also
                // one made again by a client that has forgotten.
                for (const Session& other : sessions)
                    if (other.id != s.id && other.loggedIn) Push(s, Code("+usr"), UserText(other).c_str());
            }
            return Answer{command, 0, ""};
        }
        // Private messages are always delivered here; telemetry and rich presence
        // texts are taken and dropped.
        if (command == Code("priv") || command == Code("tlog") || command == Code("pres")) return Answer{command, 0, ""};
        if (Answer a; ServeSocial(*this, s, command, body, &a)) return a;
        if (command == Code("mesg")) {
            // A message to a set (SET) reaches nobody here.
            if (TagFieldFind(body, "PRIV") == nullptr) return Answer{command, Code("nusr"), ""};
            std::string to, text;
            if (Answer refusal; !TakeText(s, command, body, "PRIV", TextKind::kPersona, kMaxPersonaText, &to, &refusal) ||
                                !TakeText(s, command, body, "TEXT", TextKind::kMessage, kMaxMessageText, &text, &refusal))
                return refusal;
            Session* other = SignedIn(to);
            if (other == nullptr) return Answer{command, Code("nusr"), ""};
            if (Answer refusal; MessageRefused(*other, command, &refusal)) return refusal;
            Text t;
            t.Str("FROM", s.persona).Str("TEXT", text);
            Push(*other, Code("mesg"), t.buf);
            return Answer{command, 0, ""};
        }
        if (command == Code("fget") || command == Code("fupd")) return Lists(s, command, body);
        if (command == Code("fusr")) {
            // A logged-in user by persona: its user text, as presence sends it.
            std::string name;
            if (Answer refusal; !TakeText(s, command, body, "NAME", TextKind::kPersona, kMaxPersonaText, &name, &refusal))
                return refusal;
            for (const Session& other : sessions)
                if (other.loggedIn && SameLobbyName(other.persona, name))
                    return Answer{command, 0, UserText(other)};
            return Answer{command, Code("uusr"), ""};
        }
        if (command == Code("loct")) {
            // No translation tables here: every identifier is its own text.
            Text t;
            for (int i = 0;; ++i) {
                char key[16];
                snprintf(key, sizeof key, "TEXT%d", i);
                const std::string id = Field(body, key, 63);
                if (id.empty()) break;
                t.Str(id.c_str(), id);
            }
            return Answer{command, 0, t.buf};
        }
        // Each area of the lobby answers its own commands here, one line each:
        //     if (Answer a; ServeArea(*this, s, command, body, &a)) return a;
        if (Answer a; ServeGameSearch(*this, s, command, body, &a)) return a;
        if (Answer a; ServeGames(*this, s, command, body, &a)) return a;
        if (Answer a; ServeGamecast(*this, s, command, body, &a)) return a;
        if (Answer a; ServeRanking(*this, s, command, body, server.m_Options.control, &a)) return a;
        if (Answer a; ServeLeague(*this, s, command, body, server.m_Options.control, &a)) return a;
        if (Answer a; ServeStatbook(*this, s, command, body, server.m_Options.control, &a)) return a;
        Log("pelld: unknown command '%c%c%c%c' from %s\n", Printable(command >> 24), Printable(command >> 16),
            Printable(command >> 8), Printable(command), s.peer.c_str());
        return Answer{command, Code("ncmd"), ""};
    }

    // Why the request is refused for the sender's rates, or null: a message
    // takes one of its messages a second; any request but a keep-alive waits
    // while its requests that reached other players used up theirs.
    const char* RateRefusal(Session& s, uint32_t command) {
        const ServerOptions& o = server.m_Options;
        if (command == Code("ping")) return nullptr;
        if (!s.pushing.Ready(NowMs(), o.pushingRequestsPerSecond, 2 * o.pushingRequestsPerSecond))
            return "more requests a second that reach other players than one session may send";
        if ((command == Code("mesg") || command == Code("ginv")) &&
            !s.messages.Take(NowMs(), o.messagesPerSecond, 2 * o.messagesPerSecond))
            return "more messages a second than one session may send";
        return nullptr;
    }

    void Handle(Session& s, const PellFrameT& frame) {
        std::string body(frame.pBody, size_t(frame.iBodySize));
        Script script;
        bool scripted = false;
        if (frame.uCommand != Code("ctrl")) {
            for (auto it = scripts.begin(); it != scripts.end(); ++it) {
                const bool match = it->command ? it->command == frame.uCommand : frame.uCommand != Code("ping");
                if (match) {
                    script = *it;
                    scripts.erase(it);
                    scripted = true;
                    break;
                }
            }
        }
        if (scripted && script.drop) {
            Log("pelld: scripted drop of the session of %s\n", s.peer.c_str());
            Drop(s, "dropped as scripted");
            s.out.clear();
            return;
        }
        Answer answer;
        if (scripted && (script.code || script.alert >= 0)) {
            answer = Alert(frame.uCommand, script.code ? script.code : Code("alrt"), script.alert >= 0 ? script.alert : 0);
        } else if (scripted && script.verbatim) {
            answer = Answer{frame.uCommand, 0, script.body};
        } else if (scripted && script.gotoContext >= 0) {
            if (frame.uCommand == Code("auth")) s.account = Field(body.c_str(), "NAME"), s.provenMs = NowMs();
            Text t;
            t.Num("GOTO", script.gotoContext).Str("MAIL", Field(body.c_str(), "NAME"));
            answer = Answer{frame.uCommand, 0, t.buf};
        } else if (const char* bound = RateRefusal(s, frame.uCommand)) {
            if (!s.rateNoted)
                Log("pelld: requests of %s refused: %s\n", s.loggedIn ? s.persona.c_str() : s.peer.c_str(), bound);
            s.rateNoted = true;
            Text t;
            t.Str("REASON", bound);
            answer = Answer{frame.uCommand, Code("rate"), t.buf};
        } else {
            s.rateNoted = false;
            sender = s.id;
            senderPushed = false;
            answer = Serve(s, frame.uCommand, body.c_str());
            if (senderPushed) s.pushing.Take(NowMs(), server.m_Options.pushingRequestsPerSecond,
                                             2 * server.m_Options.pushingRequestsPerSecond);
            sender = 0;
            if (answer.deferred) {
                s.hashing->ident = frame.uIdent;
                return;
            }
        }
        std::vector<uint8_t> reply = Encode(answer.kind, frame.uIdent, answer.code, answer.body.c_str());
        s.answeredThisTurn += reply.size();
        if (scripted && script.delayMs > 0) {
            delayed.push_back(Delayed{NowMs() + script.delayMs, s.id, std::move(reply)});
        } else {
            Queue(s, reply);
        }
    }

    // Whether the session is read this turn: not while its password hashes,
    // nor while what it sent waits unparsed past one largest frame.
    static bool Readable(const Session& s) { return !s.hashing && s.in.size() <= kMaxUnparsed; }

    // One bounded read, then the whole frames it completed are served.
    void Read(Session& s) {
        uint8_t chunk[kReadPerTurn];
        ssize_t got;
        do {
            got = recv(s.fd, chunk, sizeof(chunk), 0);
        } while (got < 0 && errno == EINTR);
        if (got > 0) {
            s.in.insert(s.in.end(), chunk, chunk + got);
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            s.closing = true;
            if (got < 0) s.closeReason = strerror(errno);
            s.out.clear();
            return;
        }
        ParseFrames(s);
    }

    // Serves the whole frames read so far, stopping while a password hashes
    // and while the session's answers wait unread past their bound.
    void ParseFrames(Session& s) {
        size_t offset = 0;
        s.parseHeld = false;
        while (!s.closing && !s.hashing) {
            if (s.out.size() >= kAnswerBacklog || s.answeredThisTurn >= kAnswersPerTurn) {
                s.parseHeld = offset < s.in.size();
                break;
            }
            PellFrameT frame;
            const int32_t taken = PellFrameParse(s.in.data() + offset, int32_t(s.in.size() - offset), &frame);
            if (taken == 0) {
                // Activity counts whole frames: a frame begun is timed from its first byte.
                if (offset < s.in.size() && s.partialSinceMs == 0) s.partialSinceMs = NowMs();
                break;
            }
            if (taken < 0) {
                server.m_iRejected.fetch_add(1);
                Log("pelld: malformed frame (%d) from %s, closing the session\n", taken, s.peer.c_str());
                Drop(s, "malformed frame");
                s.out.clear();
                break;
            }
            s.lastHeard = NowMs();
            s.partialSinceMs = 0;
            Handle(s, frame);
            offset += size_t(taken);
        }
        s.in.erase(s.in.begin(), s.in.begin() + std::min(offset, s.in.size()));
    }

    void Write(Session& s) {
        while (!s.out.empty()) {
            const ssize_t sent = send(s.fd, s.out.data(), s.out.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                s.out.erase(s.out.begin(), s.out.begin() + sent);
                s.lastTook = NowMs();
                if (s.out.empty()) s.othersInOutput = false;
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            } else if (sent < 0 && errno == EINTR) {
                continue;
            } else {
                s.closing = true;
                s.closeReason = sent < 0 ? strerror(errno) : "the connection took nothing";
                s.out.clear();
                return;
            }
        }
    }

    // "not signed in within 60 s of connecting" (or "250 ms" for a bound
    // that is no whole number of seconds; "of its password passing" for the
    // dialogue's bound).
    static std::string SignInTimeoutReason(int32_t ms, bool proven) {
        return "not signed in within " +
               (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms") +
               (proven ? " of its password passing" : " of connecting");
    }

    // Not signed in: neither a signed-in session nor the ticker session of one.
    static bool Unsigned(const Session& s) { return !s.loggedIn && s.tickerOf == 0; }

    // The bound of a session that has not signed in, from its connection
    // whatever it says (server files, the ticker, pings, wrong passwords):
    // the sign-in bound; a session in the login dialogue whose password
    // passed has the dialogue's longer one from then on, so that a player
    // answering its questions keeps the link. A try whose password hashes
    // is the server's to answer first. -1: no bound. Sets `fromMs` to when
    // the bound counts from.
    int32_t SignInBound(const Session& s, int64_t* fromMs) const {
        if (!Unsigned(s) || (s.hashing && s.hashing->submitted)) return -1;
        const bool proven = s.connected && s.provenMs != 0;
        *fromMs = proven ? s.provenMs : s.connectedMs;
        return proven ? server.m_Options.dialogueTimeoutMs : server.m_Options.signInTimeoutMs;
    }
    // Whether the session's place gives way to any newcomer's: it has
    // proven no password past the grace an honest sign-in needs.
    bool Unproven(const Session& s, int64_t nowMs) const {
        return Unsigned(s) && s.provenMs == 0 && nowMs - s.connectedMs > server.m_Options.proveGraceMs;
    }

    // Descriptors kept apart from sessions: the server's own (listener,
    // wake-up pipe, rebroadcaster, hashing, spare) and what the program
    // around it holds open.
    static constexpr int32_t kReservedDescriptors = 32;

    // The sessions the descriptor limit leaves room for, and the spare
    // descriptor that accepting past it takes.
    void BoundSessions() {
        sessionCap = server.m_Options.maxSessions;
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            sessionCap = int32_t(std::min<rlim_t>(rlim_t(sessionCap),
                                                  limit.rlim_cur > rlim_t(kReservedDescriptors)
                                                      ? limit.rlim_cur - kReservedDescriptors
                                                      : 1));
        spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }

    // A connection the process has no descriptor for: the spare one is
    // given up to take it off the backlog and close it, so that poll does
    // not wake for it for ever.
    void ShedConnection() {
        if (spareFd < 0) return;
        close(spareFd);
        const int fd = accept4(server.m_iListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) close(fd);
        spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        Log("pelld: a connection refused: the process has no descriptor left\n");
    }

    // Whether a session may give its place to a newcomer: not one whose
    // password hashes (the server owes it an answer); a try that waits out
    // its slow-down holds no place.
    static bool MayGiveWay(const Session& s) { return !s.closing && !(s.hashing && s.hashing->submitted); }

    // Closes a session at once, for a newcomer's place.
    void Shed(uint64_t id, const char* why) {
        for (size_t i = 0; i < sessions.size(); ++i) {
            if (sessions[i].id != id) continue;
            sessions[i].closeReason = std::string("shed for a newcomer: ") + why;
            sessions[i].droppedByServer = true;
            sessions[i].closing = true;
            CloseSession(sessions[i]);
            sessions.erase(sessions.begin() + long(i));
            return;
        }
    }

    // Who holds a place a signed-in account made (a game, a room, an
    // invitation): the address it came from and the account; established
    // as the account is, or when `vouched` (the invited's friend).
    PlaceHolder AccountHolder(uint32_t address, int32_t user, bool vouched = false) {
        return PlaceHolder{address, std::to_string(user),
                           vouched || EstablishedAccount(matchResults, server.m_Accounts, user)};
    }

    // Who holds a session's place: its address and the account it is
    // signed in to (a ticker's, the account of the session it is tied to).
    PlaceHolder HolderOf(const Session& s) {
        const Session* owner = s.loggedIn ? &s : s.tickerOf != 0 ? FindSession(s.tickerOf) : nullptr;
        if (owner == nullptr || !owner->loggedIn) return PlaceHolder{s.address.s_addr, "", false};
        return PlaceHolder{s.address.s_addr, owner->account, EstablishedAccount(matchResults, server.m_Accounts, owner->userId)};
    }

    // The sessions' places, oldest first, for the shared bound: all of
    // them, or those not signed in. One whose password hashes may not give
    // way: the server owes it an answer.
    void SessionPlaces(bool onlyUnsigned, std::vector<HeldPlace>* places, std::vector<uint64_t>* ids) {
        const int64_t now = NowMs();
        for (const Session& s : sessions) {
            if (onlyUnsigned && !Unsigned(s)) continue;
            places->push_back({HolderOf(s), MayGiveWay(s), Unproven(s, now)});
            ids->push_back(s.id);
        }
    }

    // The newcomer's place under the shared bound of the sessions (all of
    // them, or those not signed in): null when it has one, if need be the
    // place of a session of whoever holds the most; else why it has none.
    const char* ShareSessions(const in_addr& address, bool onlyUnsigned, size_t capacity) {
        std::vector<HeldPlace> places;
        std::vector<uint64_t> ids;
        SessionPlaces(onlyUnsigned, &places, &ids);
        const ShareVerdict verdict =
            JudgeShare(places, PlaceHolder{address.s_addr, "", false}, SharedBound{capacity, 0});
        if (verdict.kind == ShareVerdict::kFull)
            return onlyUnsigned ? "as many sessions not signed in as the server keeps, none of another address more"
                                : "as many sessions as the server keeps, none of another address more";
        if (verdict.kind == ShareVerdict::kShed)
            Shed(ids[verdict.place], verdict.unproven ? "the oldest that proved no password in time"
                                     : onlyUnsigned   ? "its address held the most of those not signed in"
                                                      : "its address held the most of the sessions");
        return nullptr;
    }

    uint64_t OldestUnsigned() const {
        for (const Session& s : sessions)
            if (Unsigned(s) && MayGiveWay(s)) return s.id;
        return 0;
    }
    // The oldest session not signed in of the address that may give its
    // place, 0 none.
    uint64_t OldestUnsignedOf(const in_addr& address) const {
        for (const Session& s : sessions)
            if (s.address.s_addr == address.s_addr && Unsigned(s) && MayGiveWay(s)) return s.id;
        return 0;
    }

    // Why a new connection from this address is refused, or null. One
    // address holds so many sessions, and so many not signed in: past
    // either, the newcomer takes the place of the address's oldest not
    // signed in. The places in all, and those for sessions not signed in,
    // are shared (shared_bound.h). Runs where no walk of the sessions holds one.
    const char* AdmitConnection(const in_addr& address) {
        const ServerOptions& o = server.m_Options;
        int32_t fromAddress = 0, unsignedFromAddress = 0;
        for (const Session& s : sessions)
            if (s.address.s_addr == address.s_addr) fromAddress += 1, unsignedFromAddress += Unsigned(s);
        if (fromAddress >= o.maxSessionsPerAddress || unsignedFromAddress >= o.maxUnsignedPerAddress) {
            const uint64_t oldest = OldestUnsignedOf(address);
            if (oldest == 0) return "as many sessions from its address as one may have";
            Shed(oldest, "the oldest not signed in of its address");
        }
        if (const char* why = ShareSessions(address, true, size_t(std::max(1, o.maxUnsignedSessions)))) return why;
        return ShareSessions(address, false, size_t(std::max(1, sessionCap)));
    }

    void Accept() {
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof(from);
            const int fd = accept4(server.m_iListen, reinterpret_cast<sockaddr*>(&from), &length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE) {
                    // The newcomer takes the descriptor of the oldest session not signed in.
                    if (const uint64_t oldest = OldestUnsigned()) {
                        Shed(oldest, "the oldest not signed in, for the descriptors");
                        continue;
                    }
                    ShedConnection();
                }
                return;
            }
            char address[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &from.sin_addr, address, sizeof(address));
            const std::string peer = std::string(address) + ":" + std::to_string(ntohs(from.sin_port));
            if (const char* refusal = AdmitConnection(from.sin_addr)) {
                close(fd);
                Log("pelld: %s refused: %s\n", peer.c_str(), refusal);
                continue;
            }
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            Session s;
            s.id = nextSessionId++;
            s.fd = fd;
            s.address = from.sin_addr;
            s.peer = peer;
            Log("pelld: %s connected\n", s.peer.c_str());
            s.lastHeard = NowMs();
            s.connectedMs = s.lastHeard;
            sessions.push_back(std::move(s));
            server.m_iSessions.fetch_add(1);
        }
    }

    void Loop() {
        std::vector<pollfd> fds;
        std::vector<PasswordHasher::Result> hashed;
        if (!hasher.Started()) {
            Log("pelld: cannot start the password hashing threads\n");
            return;
        }
        BoundSessions();
        while (!server.m_bStop.load()) {
            const int64_t now = NowMs();
            int timeout = 100;
            for (const Delayed& d : delayed) timeout = int(std::max<int64_t>(0, std::min<int64_t>(timeout, d.due - now)));
            for (const Session& s : sessions) {
                // A try due already waits for a hashing slot, which a result frees.
                if (s.hashing && !s.hashing->submitted && s.hashing->dueMs > now)
                    timeout = int(std::max<int64_t>(0, std::min<int64_t>(timeout, s.hashing->dueMs - now)));
                // Requests held for the turn's bound are served in the next turn, at once.
                if (s.parseHeld && !s.hashing && s.out.size() < kAnswerBacklog) timeout = 0;
            }
            fds.clear();
            fds.push_back({server.m_iListen, POLLIN, 0});
            fds.push_back({server.m_aWake[0], POLLIN, 0});
            fds.push_back({rebroadcaster.fd, POLLIN, 0});
            fds.push_back({hasher.WakeFd(), POLLIN, 0});
            // A session that is not read (its password hashes, or what it
            // sent waits unparsed): what it sends waits in the socket; only
            // its client's closing is noticed, and drops its hash.
            for (const Session& s : sessions)
                fds.push_back({s.fd, short((Readable(s) ? POLLIN : POLLRDHUP) | (s.out.empty() ? 0 : POLLOUT)), 0});
            if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
            if (fds[2].revents & POLLIN) ServeRebroadcaster(*this);
            if (fds[3].revents & POLLIN) {
                hashed.clear();
                hasher.TakeResults(&hashed);
                for (const PasswordHasher::Result& result : hashed) HashDone(result);
            }
            constexpr size_t kFixedFds = 4;  // listener, wake-up, rebroadcaster, hashing threads
            const size_t polled = fds.size() - kFixedFds;
            for (size_t i = 0; i < polled && i < sessions.size(); ++i) {
                Session& s = sessions[i];
                const short events = fds[i + kFixedFds].revents;
                if (!Readable(s) && (events & (POLLRDHUP | POLLHUP | POLLERR))) {
                    s.closing = true;
                    s.out.clear();
                } else if (Readable(s) && (events & (POLLIN | POLLHUP | POLLERR))) {
                    Read(s);
                }
                if (!s.out.empty()) Write(s);
            }
            const int64_t later = NowMs();
            // Judged as of the turn's start: nobody is heard while a long turn serves others.
            SettleDueMatches(*this, now);
            ExpireUnusedAccounts(later);
            listedPersonas.Walk(lists, kListsWalkedPerTurn, LostEntries());
            HandKept(*this);
            for (size_t i = 0; i < delayed.size();) {
                if (delayed[i].due <= later) {
                    if (Session* s = FindSession(delayed[i].session)) Queue(*s, delayed[i].frame);
                    delayed.erase(delayed.begin() + long(i));
                } else {
                    ++i;
                }
            }
            SubmitDueHashes(later);
            for (Session& s : sessions) {
                if (!s.out.empty() && !s.closing) Write(s);
                if (!s.heldOwnPushes.empty() || !s.heldListPushes.empty()) SendHeldPushes(s);
                // Requests held while its answers waited are served once it has read them.
                if (s.parseHeld && !s.closing && s.out.size() < kAnswerBacklog) ParseFrames(s);
                s.answeredThisTurn = 0;
                if (!s.closing && s.partialSinceMs != 0 && later - s.partialSinceMs > server.m_Options.frameTimeoutMs)
                    Drop(s, "a frame left unfinished too long");
                // A session waiting for its password hash is the server's to answer, not idle.
                if (!s.closing && !s.hashing && later - s.lastHeard > server.m_Options.idleTimeoutMs)
                    Drop(s, "silent too long");
                int64_t boundFrom = 0;
                if (const int32_t bound = SignInBound(s, &boundFrom); !s.closing && bound >= 0 && later - boundFrom > bound) {
                    Drop(s, SignInTimeoutReason(bound, boundFrom != s.connectedMs));
                }
            }
            for (size_t i = 0; i < sessions.size();) {
                if (sessions[i].closing) {
                    CloseSession(sessions[i]);
                    sessions.erase(sessions.begin() + long(i));
                } else {
                    ++i;
                }
            }
            // Newcomers last: shedding one for them closes it at once, and no walk holds it.
            if (fds[0].revents & POLLIN) Accept();
        }
        // Kept as the sessions left it: their closing at a stop is no player's leaving.
        stopping = true;
        listedPersonas.Walk(lists, SIZE_MAX, LostEntries());
        server.m_KeptLost = FinishKept(*this);
        server.m_iClosedAtStop.store(int32_t(sessions.size()));
        for (Session& s : sessions) {
            s.closeReason = "the server stops";
            CloseSession(s);
        }
        sessions.clear();
        if (spareFd >= 0) close(spareFd);
        spareFd = -1;
    }
};

}  // namespace pelld

#endif

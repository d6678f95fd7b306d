// pelld with a data folder: requests of six signed-in accounts (made by the
// sign-in's form, so kept), then the server stops and starts again on the
// same folder, as often as the input says. Each request is a byte choosing
// the client and a byte choosing what it does: one of the commands that
// change what is kept (past the table: the next four bytes are the command;
// then its session closes and its account signs in again; then the clock
// jumps past every bound of the matches; then the client reports its newest
// match, as its game would, with the next byte's scores; then a restart;
// then the file of match numbers is lost before the next restart), and the
// body up to a newline. Every start takes the folder its last run left:
// nothing refused, every account back, and the file the start writes again
// is the file the last run wrote; a stop loses nothing; and no match number
// given before a restart is given after it, the file of numbers lost or not.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_check.h"
#include "fuzz/support/fuzz_requests.h"
#include "pellnet/frame.h"
#include "pellnet/server/kept_state.h"
#include "pellnet/server/lobby_server_impl.h"

namespace {

using zqfuzz::Check;

const char* const kCommands[] = {"fupd", "fget", "ghst", "gjon", "gsta", "glev", "gset", "rank", "ping"};
constexpr size_t kCommandCount = sizeof(kCommands) / sizeof(kCommands[0]);
constexpr int kClients = 6;

uint32_t CommandCode(const char* text) { return PELL_FOURCC(text[0], text[1], text[2], text[3]); }

std::string ReadText(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// The file without its NEXTMATCH line: each start leases numbers anew.
std::string WithoutNextMatch(std::string text) {
    const size_t at = text.find("\nNEXTMATCH ");
    if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
    return text;
}

std::string Name(int client) { return "a" + std::to_string(client); }

pelld::ServerOptions Options(const std::string& folder) {
    pelld::ServerOptions options;
    options.control = true;
    options.hashIterations = 1;
    options.hashThreads = 1;
    options.resultsBook = true;
    options.reportWaitMs = 1000;
    options.dataFolder = folder;
    options.matchNumbersFile = folder + "/matches";
    return options;
}

pelld::Session MakeSession(pelld::LobbyServer::Impl& impl, int client) {
    pelld::Session session;
    session.id = impl.nextSessionId++;
    session.fd = open("/dev/null", O_RDWR | O_CLOEXEC);  // CloseSession closes it
    session.connected = session.loggedIn = session.usersSubscribed = true;
    session.address.s_addr = htonl(0x7F000001u + uint32_t(client % 3));
    session.lastHeard = session.connectedMs = pelld::NowMs();
    pelld::Account account;
    Check(impl.server.Accounts().Find(Name(client), &account));
    session.account = account.name;
    session.persona = account.persona;
    session.userId = account.userId;
    return session;
}

// One run of the server on the folder, from its start to its stop.
struct Run {
    explicit Run(const std::string& folder) : server(Options(folder)) {
        Check(server.DataError().empty() && server.MatchNumbersError().empty());
        impl = std::make_unique<pelld::LobbyServer::Impl>(server);
    }
    void SignIn() {
        for (int i = 0; i < kClients; ++i) impl->sessions.push_back(MakeSession(*impl, i));
    }
    void Stop() {
        impl->stopping = true;
        Check(pelld::FinishKept(*impl).empty());
        for (pelld::Session& session : impl->sessions) {
            session.closeReason = "the server stops";
            impl->CloseSession(session);
        }
        impl.reset();
    }
    pelld::LobbyServer server;
    std::unique_ptr<pelld::LobbyServer::Impl> impl;
};

// The first run makes the accounts, as the sign-in's form makes them.
void MakeAccounts(pelld::LobbyServer& server) {
    for (int i = 0; i < kClients; ++i) {
        pelld::Account account;
        account.name = Name(i);
        account.persona = "P" + std::to_string(i);
        account.madeByForm = true;
        Check(server.Accounts().AddHashed(account));
    }
}

// What the client's game reports of its newest match that awaits a report.
std::string ReportOfNewest(pelld::LobbyServer::Impl& impl, const pelld::Session& client, uint8_t scores) {
    for (auto it = impl.matchResults.matches.rbegin(); it != impl.matchResults.matches.rend(); ++it) {
        if (it->settled || (it->users[0] != client.userId && it->users[1] != client.userId)) continue;
        return "NAME0=" + it->players[0] + " NAME1=" + it->players[1] + " WHEN=" + std::to_string(it->when) +
               " AUTH=" + pelld::MatchAuthText(it->number) + " SCORE0=" + std::to_string(scores & 7) +
               " SCORE1=" + std::to_string(scores >> 5) + ((scores & 8) != 0 ? " DISC1=1" : "");
    }
    return "";
}

uint64_t HighestNumber(pelld::LobbyServer::Impl& impl) {
    uint64_t highest = 0;
    for (const pelld::PlayedMatch& match : impl.matchResults.matches) highest = std::max(highest, match.number);
    return highest;
}

// The server starts again on the folder: it takes the file as it is, and
// writes back the same at once.
std::unique_ptr<Run> Restart(const std::string& folder) {
    const std::string before = ReadText(folder + "/pelld.data");
    {
        Run check(folder);
        for (int i = 0; i < kClients; ++i) Check(check.server.Accounts().Find(Name(i), nullptr));
        check.Stop();
    }
    Check(WithoutNextMatch(ReadText(folder + "/pelld.data")) == WithoutNextMatch(before));
    auto run = std::make_unique<Run>(folder);
    run->SignIn();
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where the machine has it: each write syncs its file and folder.
    char shared[] = "/dev/shm/pelld-kept-fuzz-XXXXXX", temporary[] = "/tmp/pelld-kept-fuzz-XXXXXX";
    char* pattern = mkdtemp(shared) != nullptr ? shared : mkdtemp(temporary);
    if (pattern == nullptr) return 0;
    const std::string folder = pattern;
    auto run = std::make_unique<Run>(folder);
    MakeAccounts(run->server);
    run->Stop();
    run.reset();
    run = Restart(folder);
    constexpr size_t kRaw = kCommandCount, kClose = kRaw + 1, kLater = kRaw + 2, kReport = kRaw + 3,
                     kRestart = kRaw + 4, kLoseNumbers = kRaw + 5;
    uint64_t givenBefore = 0;  // the highest number of the runs before this one
    bool loseNumbers = false;
    size_t at = 0;
    for (int requests = 0, restarts = 0; at + 2 <= size && requests < 128; ++requests) {
        pelld::LobbyServer::Impl& impl = *run->impl;
        const size_t index = data[at] % kClients;
        const size_t choice = data[at + 1] % (kLoseNumbers + 1);
        at += 2;
        pelld::Session& client = impl.sessions[index];
        if (choice == kRestart || choice == kLoseNumbers) {
            if (choice == kLoseNumbers) loseNumbers = true;
            if (choice == kLoseNumbers || restarts++ >= 4) continue;
            givenBefore = std::max(givenBefore, HighestNumber(impl));
            run->Stop();
            run.reset();
            if (loseNumbers) unlink((folder + "/matches").c_str());
            loseNumbers = false;
            run = Restart(folder);
            continue;
        }
        if (choice == kClose) {
            client.closing = true;
            impl.CloseSession(client);
            client = MakeSession(impl, int(index));
            continue;
        }
        if (choice == kLater) {
            pelld::SettleDueMatches(impl, pelld::NowMs() + 24ll * 60 * 60 * 1000);
            continue;
        }
        uint32_t command;
        std::string body;
        if (choice == kReport) {
            command = CommandCode("rank");
            body = ReportOfNewest(impl, client, at < size ? data[at++] : 0);
        } else {
            if (choice < kRaw) command = CommandCode(kCommands[choice]);
            else if (!zqfuzz::ReadRawCommand(data, size, &at, &command)) break;
            body = zqfuzz::ReadRequestBody(data, size, &at);
        }
        // Sign-ins hash on the server's threads, answered by its loop: not here.
        if (command == CommandCode("auth") || command == CommandCode("ctxs")) continue;
        impl.sender = client.id;
        impl.Serve(client, command, body.c_str());
        impl.sender = 0;
        for (pelld::Session& session : impl.sessions) {
            session.out.clear();
            session.closing = false;
        }
        pelld::SettleDueMatches(impl, pelld::NowMs());
        // A match started in this run has a number none before had.
        for (const pelld::PlayedMatch& match : impl.matchResults.matches)
            if (match.game != 0 && match.number != 0) Check(match.number > givenBefore);
    }
    run->Stop();
    run.reset();
    run = Restart(folder);
    run->Stop();
    run.reset();
    for (const char* file : {"pelld.data", "pelld.data.new", "pelld.lock", "matches", "matches.new"})
        unlink((folder + "/" + file).c_str());
    rmdir(folder.c_str());
    return 0;
}

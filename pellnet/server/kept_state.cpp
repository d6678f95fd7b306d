// What pelld keeps across restarts; see kept_state.h.
#include "pellnet/server/kept_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pellnet/server/lobby_server_impl.h"
#include "pellnet/server/statbook_service.h"

namespace pelld {
namespace {

static_assert(kMaxKeptListTags == kMaxListTags && kMaxKeptListEntries == kMaxListEntries);

std::string KeptFilePath(const std::string& folder) { return folder + "/pelld.data"; }

// The results and the matches awaiting a report, as the file holds them.
KeptData KeptBoards(LobbyServer::Impl& impl) {
    KeptData data;
    data.results = impl.ranking.results;
    AccountStore& accounts = impl.server.Accounts();
    for (const PlayedMatch& match : impl.matchResults.matches) {
        if (match.settled || match.number == 0) continue;
        // The file holds as many as the default bound of unsettled matches;
        // a server run with a larger bound keeps the oldest of them.
        if (data.matches.size() >= kMaxKeptMatches) break;
        KeptMatch kept;
        kept.number = match.number;
        kept.when = match.when;
        kept.host = accounts.NameOfUser(match.hostUser);
        for (int i = 0; i < 2; ++i) {
            kept.accounts[i] = accounts.NameOfUser(match.users[i]);
            kept.removed[i] = match.removed[i];
            kept.reports[i] = match.reports[i];
        }
        if (kept.host.empty() || kept.accounts[0].empty() || kept.accounts[1].empty()) continue;
        data.matches.push_back(std::move(kept));
    }
    for (const Account& account : accounts.MadeByForm())
        if (data.standing.size() < kMaxKeptAccounts &&
            EstablishedAccount(impl.matchResults, accounts, account.userId))
            data.standing.insert(account.name);
    for (const auto& [account, address] : impl.ownerAddresses)
        if (data.owners.size() < kMaxKeptOwners && accounts.Find(account, nullptr)) data.owners[account] = address;
    return data;
}

bool WriteKeptFile(const std::string& path, const std::string& text, std::string* error) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        written = n > 0;
        done += written ? size_t(n) : 0;
    }
    written = written && fsync(fd) == 0;
    const int why = errno;
    if (fd >= 0) close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot be written: " + strerror(written ? errno : why);
        if (fd >= 0) unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool ReadKeptFolder(const std::string& folder, int32_t rounds, KeptData* data, std::string* error) {
    *data = KeptData{};
    data->rounds = rounds;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), 0700) != 0) {
            *error = folder + ": " + strerror(errno);
            return false;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        *error = folder + ": not a folder";
        return false;
    }
    const std::string path = KeptFilePath(folder);
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT) return true;
        *error = path + ": " + strerror(errno);
        return false;
    }
    std::string text;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0 && text.size() <= kMaxKeptFileBytes;)
        text.append(chunk, n);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        *error = path + ": a read failed";
        return false;
    }
    std::string why;
    if (!ParseKeptData(text, data, &why)) {
        *error = path + ": " + why;
        return false;
    }
    if (data->rounds != rounds && !data->accounts.empty()) {
        *error = path + ": its password hashes were made with " + std::to_string(data->rounds) +
                 " rounds, not " + std::to_string(rounds) + " (--iterations)";
        return false;
    }
    data->rounds = rounds;
    return true;
}

void RestoreKept(LobbyServer::Impl& impl, const KeptData& data) {
    AccountStore& accounts = impl.server.Accounts();
    for (Account account : data.accounts) {
        account.madeByForm = true;
        const std::string name = account.name;
        if (!accounts.AddHashed(std::move(account)))
            impl.Log("pelld: kept account %s not restored: its name or persona is another account's now\n",
                     name.c_str());
    }
    for (const auto& [name, tags] : data.lists)
        if (accounts.Find(name, nullptr)) impl.lists[name] = tags;
    RestoreResults(impl.ranking, impl.statbooks, data.results);
    for (const std::string& name : data.standing)
        if (Account account; accounts.Find(name, &account)) impl.matchResults.keptStanding.insert(account.userId);
    for (const auto& [name, address] : data.owners)
        if (accounts.Find(name, nullptr)) impl.ownerAddresses[name] = address;
    const int64_t now = NowMs();
    for (const KeptMatch& kept : data.matches) {
        Account players[2], host;
        if (!accounts.Find(kept.accounts[0], &players[0]) || !accounts.Find(kept.accounts[1], &players[1]) ||
            !accounts.Find(kept.host, &host)) {
            impl.Log("pelld: kept match pelld:%llu not restored: a player's account is gone\n",
                     (unsigned long long)kept.number);
            continue;
        }
        PlayedMatch match;
        match.game = 0;  // its game is gone: no game of this run is it
        match.when = kept.when;
        match.number = kept.number;
        match.hostUser = host.userId;
        for (int i = 0; i < 2; ++i) {
            match.players[i] = players[i].persona;
            match.users[i] = players[i].userId;
            match.removed[i] = kept.removed[i];
            match.reports[i] = kept.reports[i];
        }
        match.startMs = match.lastTrafficMs = now;
        if (kept.reports[0].in || kept.reports[1].in) match.firstReportMs = now;
        impl.matchResults.matches.push_back(std::move(match));
    }
    impl.kept.written = true;
    impl.kept.accountChanges = accounts.Changes();
    impl.kept.listChanges = impl.listChanges;
    impl.kept.boards = WriteKeptData(KeptBoards(impl));
}

void WriteKept(LobbyServer::Impl& impl, bool now) {
    const std::string& folder = impl.kept.folder;
    if (folder.empty()) return;
    const int64_t at = NowMs();
    if (!now && at - impl.kept.lastTryMs < 1000) return;
    impl.kept.lastTryMs = at;
    AccountStore& accounts = impl.server.Accounts();
    KeptData data = KeptBoards(impl);
    data.rounds = accounts.Iterations();
    const uint64_t accountChanges = accounts.Changes();
    std::string boards = WriteKeptData(data);
    if (impl.kept.written && accountChanges == impl.kept.accountChanges && impl.listChanges == impl.kept.listChanges &&
        boards == impl.kept.boards)
        return;
    data.accounts = accounts.MadeByForm();
    data.lists = impl.lists;
    std::string error;
    if (!WriteKeptFile(KeptFilePath(folder), WriteKeptData(data), &error)) {
        if (!impl.kept.failureNoted) impl.Log("pelld: what pelld keeps is not kept: %s\n", error.c_str());
        impl.kept.failureNoted = true;
        return;
    }
    if (impl.kept.failureNoted) impl.Log("pelld: what pelld keeps is written again\n");
    impl.kept.failureNoted = false;
    impl.kept.written = true;
    impl.kept.accountChanges = accountChanges;
    impl.kept.listChanges = impl.listChanges;
    impl.kept.boards = std::move(boards);
}

}  // namespace pelld

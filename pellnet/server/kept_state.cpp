// What pelld keeps across restarts; see kept_state.h.
#include "pellnet/server/kept_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pellnet/server/lobby_server_impl.h"
#include "pellnet/server/statbook_service.h"

namespace pelld {
namespace {

// Carries pelld's state over a restart: locks the data folder, reads the data file, puts its
// content back into the server and then gathers changes for the file's writer. StartKept creates
// that writer, HandKept feeds it at most once a second, and FinishKept hands over the rest and
// ends it. In between, names of changed accounts collect in impl.kept, and Changes turns them into
// current values at the next hand-over. While impl.kept.file is null, noting and handing over do
// nothing.
std::string KeptFilePath(const std::string& folder) { return folder + "/pelld.data"; }

// The matches awaiting a report, as the file holds them.
std::vector<KeptMatch> KeptMatches(LobbyServer::Impl& impl) {
    std::vector<KeptMatch> kept;
    AccountStore& accounts = impl.server.Accounts();
    for (const PlayedMatch& match : impl.matchResults.matches) {
        if (match.settled || match.number == 0) continue;
        KeptMatch m;
        m.number = match.number;
        m.when = match.when;
        // The file names accounts rather than user ids: StartKept looks the names up again and
        // takes the ids they have in the new run.
        m.host = accounts.NameOfUser(match.hostUser);
        for (int i = 0; i < 2; ++i) {
            m.accounts[i] = accounts.NameOfUser(match.users[i]);
            m.removed[i] = match.removed[i];
            m.reports[i] = match.reports[i];
        }
        // A player whose account went (it expired) takes the match with it.
        if (m.host.empty() || m.accounts[0].empty() || m.accounts[1].empty()) continue;
        kept.push_back(std::move(m));
    }
    return kept;
}

// Compares the matches as KeptMatchLine writes them, so a difference the file would not show
// causes no hand-over. The same matches in another order count as changed.
bool SameMatches(const std::vector<KeptMatch>& a, const std::vector<KeptMatch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (KeptMatchLine(a[i]) != KeptMatchLine(b[i])) return false;
    return true;
}

// No value stands both for an account that is gone and for one the form did not make.
std::optional<Account> KeptAccount(AccountStore& accounts, const std::string& name) {
    Account account;
    if (!accounts.Find(name, &account) || !account.madeByForm) return std::nullopt;
    return account;
}

KeptLists ListsOf(LobbyServer::Impl& impl, const std::string& account) {
    KeptLists kept;
    const auto found = impl.lists.find(account);
    if (found == impl.lists.end()) return kept;
    for (const auto& [tag, personas] : found->second)
        if (!personas.empty()) kept[tag] = personas;
    return kept;
}

// What changed since the last hand-over (everything when `whole`).
KeptChanges Changes(LobbyServer::Impl& impl, bool whole) {
    KeptWriter& kept = impl.kept;
    AccountStore& accounts = impl.server.Accounts();
    KeptChanges changes;
    changes.whole = whole;
    changes.rounds = accounts.Iterations();
    // Taken for a whole hand-over too, where the names go unused: all accounts are sent then, and
    // names left behind would be sent again next time.
    const std::vector<std::string> changedAccounts = accounts.TakeChangedNames();
    if (whole) {
        for (Account& account : accounts.MadeByForm()) {
            std::string name = account.name;
            changes.accounts.emplace_back(std::move(name), std::move(account));
        }
        for (const auto& entry : impl.lists) changes.lists.emplace_back(entry.first, ListsOf(impl, entry.first));
    } else {
        for (const std::string& name : changedAccounts)
            changes.accounts.emplace_back(name, KeptAccount(accounts, name));
        // The set holds names, not values: lists changed five times since the last hand-over go
        // out once, as they stand now.
        for (const std::string& name : kept.changedLists) changes.lists.emplace_back(name, ListsOf(impl, name));
    }
    kept.changedLists.clear();
    if (whole || impl.ranking.changes != kept.resultChanges) {
        changes.results = impl.ranking.results;
        kept.resultChanges = impl.ranking.changes;
    }
    std::vector<KeptMatch> matches = KeptMatches(impl);
    if (whole || !SameMatches(matches, kept.matches)) {
        changes.matches = matches;
        kept.matches = std::move(matches);
    }
    const uint64_t next = impl.matchNumbers.Passed();
    // When the number has not moved, changes.nextMatch stays 0, which means "as before".
    if (whole || next != kept.nextMatch) changes.nextMatch = kept.nextMatch = next;
    if (whole) {
        for (const auto& [name, address] : impl.ownerAddresses)
            if (accounts.Find(name, nullptr)) changes.owners.emplace_back(name, address);
        for (const Account& account : accounts.MadeByForm())
            if (EstablishedAccount(impl.matchResults, accounts, account.userId)) changes.standing.push_back(account.name);
    } else {
        // An account without an address, or one that is gone itself, is sent with no value, so
        // that the writer's copy can drop it.
        for (const std::string& name : kept.changedOwners) {
            const auto found = impl.ownerAddresses.find(name);
            if (found != impl.ownerAddresses.end() && accounts.Find(name, nullptr))
                changes.owners.emplace_back(name, found->second);
            else
                changes.owners.emplace_back(name, std::nullopt);
        }
        changes.standing.assign(kept.earnedStanding.begin(), kept.earnedStanding.end());
    }
    // From here the noted names live on only in `changes`, so the caller must hand it over.
    kept.changedOwners.clear();
    kept.earnedStanding.clear();
    return changes;
}

}  // namespace

// The lock is an flock on the open descriptor and ends with it, also when the process crashes. A
// pelld.lock file left behind therefore does not bar the next start.
int LockKeptFolder(const std::string& folder, std::string* error) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (errno != ENOENT || mkdir(folder.c_str(), 0700) != 0) {
            *error = folder + ": " + strerror(errno);
            return -1;
        }
    } else if (!S_ISDIR(info.st_mode)) {
        *error = folder + ": not a folder";
        return -1;
    }
    const std::string path = folder + "/pelld.lock";
    // Opened without O_TRUNC, since the file may hold the pid of a running pelld, which the
    // refusal below reads. O_CLOEXEC keeps an executed program from inheriting the lock.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = path + ": " + strerror(errno);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because pread and close may overwrite errno.
        const int why = errno;
        char holder[64] = {};
        const ssize_t n = pread(fd, holder, sizeof holder - 1, 0);
        std::string named = n > 0 ? std::string(holder, size_t(n)) : std::string();
        while (!named.empty() && (named.back() == '\n' || named.back() == ' ')) named.pop_back();
        for (char& c : named)
            if (c < 0x20 || c > 0x7E) c = '?';
        close(fd);
        if (why != EWOULDBLOCK) *error = path + ": cannot be locked: " + strerror(why);
        else *error = folder + ": in use by another pelld (" + (named.empty() ? "its pid unknown" : named) +
                      "); one pelld a data folder";
        return -1;
    }
    const std::string holder = "pid " + std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, holder.data(), holder.size(), 0) != ssize_t(holder.size())) {
        // The lock holds all the same; only the name of its holder is missing.
    }
    return fd;
}

bool ReadKeptFolder(const std::string& folder, int32_t rounds, KeptData* data, std::string* error) {
    *data = KeptData{};
    data->rounds = rounds;
    const std::string path = KeptFilePath(folder);
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        if (errno == ENOENT) return true;
        *error = path + ": " + strerror(errno);
        return false;
    }
    std::string text;
    char chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and has to be
    // asked before fclose.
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
    // Hashes made with other rounds would not match the right passwords. Without accounts there is
    // nothing to mismatch, and the asked rounds are taken below.
    if (data->rounds != rounds && !data->accounts.empty()) {
        *error = path + ": its password hashes were made with " + std::to_string(data->rounds) +
                 " rounds, not " + std::to_string(rounds) + " (--iterations)";
        return false;
    }
    data->rounds = rounds;
    return true;
}

// Accounts go back first, because lists, standing, owners and matches are restored only for names
// the account store finds.
void StartKept(LobbyServer::Impl& impl, const std::string& folder, const KeptData& data) {
    AccountStore& accounts = impl.server.Accounts();
    accounts.KeepChangedNames();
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
    uint64_t next = data.nextMatch;
    for (const KeptMatch& kept : data.matches) {
        // Raised before the accounts are checked, so a match that is dropped still uses up its
        // number: with nextMatch 12 and a kept match 14, next becomes 15.
        next = std::max(next, kept.number + 1);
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
    // No number given before comes again, the file of match numbers lost or not.
    impl.matchNumbers.GoPast(next);
    // Made after the restoring. The whole hand-over that follows also sets the counter, matches
    // and number that later hand-overs are compared with.
    impl.kept.file = std::make_unique<KeptFileWriter>(KeptFilePath(folder));
    impl.kept.file->Hand(Changes(impl, true));
    impl.kept.lastHandMs = now;
}

void KeptListsChanged(LobbyServer::Impl& impl, const std::string& account) {
    if (impl.kept.file) impl.kept.changedLists.insert(account);
}

void KeptOwnerChanged(LobbyServer::Impl& impl, const std::string& account) {
    if (impl.kept.file) impl.kept.changedOwners.insert(account);
}

void KeptStandingEarned(LobbyServer::Impl& impl, const std::string& account) {
    if (impl.kept.file && !account.empty()) impl.kept.earnedStanding.insert(account);
}

void HandKept(LobbyServer::Impl& impl) {
    KeptWriter& kept = impl.kept;
    if (!kept.file) return;
    const int64_t now = NowMs();
    // Returning early loses nothing: the noted names stay in impl.kept until a later call.
    if (now - kept.lastHandMs < 1000) return;
    kept.lastHandMs = now;
    kept.file->Hand(Changes(impl, false));
    // Hand does not wait for the write, so this status may still be that of an earlier one.
    const KeptFileWriter::Status status = kept.file->Look();
    // A failure is logged when its text differs from the last one noted, not at each try.
    if (!status.failure.empty() && status.failure != kept.failureNoted)
        impl.Log("pelld: what pelld keeps is not kept: %s; tried again each second\n", status.failure.c_str());
    else if (status.failure.empty() && !kept.failureNoted.empty())
        impl.Log("pelld: what pelld keeps is written again\n");
    kept.failureNoted = status.failure;
}

std::string FinishKept(LobbyServer::Impl& impl) {
    KeptWriter& kept = impl.kept;
    if (!kept.file) return "";
    // No one-second limit here: whatever changed since the last hand-over goes out now.
    kept.file->Hand(Changes(impl, false));
    std::string lost;
    if (!kept.file->Finish(&lost)) impl.Log("pelld: what pelld keeps is not kept at its stop: %s\n", lost.c_str());
    // With the pointer null again, later calls that note a change or hand over do nothing.
    kept.file.reset();
    return lost;
}

}  // namespace pelld

// An honest player's keep-alives while pelld keeps a data folder of about
// 200 MB (7,800 accounts of the sign-in's form, each with 16 lists of 100
// personas) and another player changes one of its lists every second, so
// that the whole file is written anew each second. Two peers in the same
// run: the same two players on a pelld that keeps nothing (what the lobby
// costs without the file), and a plain write and fsync of the same file's
// bytes on one thread (what each second's write would hold every answer up
// by, were it made on the server's thread).
// The honest player sends a keep-alive every 10 ms for ten seconds, from
// the end of the file's first write at the start; reported: their p50, p99
// and longest wait, those unanswered, the list changes answered and the
// files written meanwhile, the time the start took to read the file and the
// time its first write took after.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "load_clients.h"
#include "pellnet/server/account_store.h"
#include "pellnet/server/kept_data.h"
#include "pellnet/server/kept_values.h"

namespace keptload {

constexpr int32_t kRounds = 1000;
constexpr int kAccounts = 7800;
constexpr int64_t kMsNs = 1000000;
constexpr int64_t kMeasureNs = 10000 * kMsNs;

std::string Persona(int i) { return "Pl" + std::to_string(i); }
std::string Name(int i) { return "pl" + std::to_string(i) + "@x"; }

// A list's text of 100 personas of 15 characters, the `round`th of its kind.
std::string ListText(int round) {
    std::string text;
    for (size_t i = 0; i < pelld::kMaxListEntries; ++i) {
        char entry[16];
        snprintf(entry, sizeof entry, "Fr%06d%07zu", round, i);
        if (i != 0) text += ',';
        text += entry;
    }
    return text;
}

// A folder of its own with the data file, every account's password "secret".
struct KeptFolder {
    KeptFolder() {
        char pattern[] = "/tmp/pelld-kept-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        path = pattern;
        pelld::Account account;
        if (!pelld::MakeSalt(account.salt) || !pelld::HashPassword("secret", account.salt, kRounds, account.hash))
            return;
        FILE* file = fopen((path + "/pelld.data").c_str(), "wb");
        if (file == nullptr) return;
        std::string text = pelld::KeptHeaderLine(kRounds);
        for (int i = 0; i < kAccounts; ++i) {
            account.name = Name(i);
            account.persona = Persona(i);
            text += pelld::KeptAccountLine(account);
        }
        fwrite(text.data(), 1, text.size(), file);
        bytes = text.size();
        for (int i = 0; i < kAccounts; ++i) {
            text.clear();
            for (size_t tag = 0; tag < pelld::kMaxListTags; ++tag)
                text += "LIST " + Name(i) + " T" + std::to_string(tag) + " " + ListText(int(tag)) + "\n";
            fwrite(text.data(), 1, text.size(), file);
            bytes += text.size();
        }
        made = fclose(file) == 0;
    }
    ~KeptFolder() {
        if (!path.empty() && system(("rm -rf " + path).c_str()) != 0) fprintf(stderr, "%s is left\n", path.c_str());
    }
    std::string path;
    size_t bytes = 0;
    bool made = false;
};

ino_t FileIdentity(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

bool SignIn(pellload::Link& link, uint16_t port, const std::string& name) {
    uint32_t code = 1;
    link.fd = pellload::ConnectTo(port);
    return link.fd >= 0 && pellload::Exchange(link, "conn", "", &code) >= 0 &&
           pellload::Exchange(link, "auth", "NAME=" + name + " PASS=secret", &code, 30000 * kMsNs) >= 0 && code == 0;
}

void PingsWhileAListChanges(benchmark::State& state, bool keep) {
    for (auto _ : state) {
        state.PauseTiming();
        KeptFolder folder;
        if (!folder.made) {
            state.SkipWithError("the data file could not be made");
            return;
        }
        pelld::ServerOptions options;
        options.hashIterations = kRounds;
        if (keep) options.dataFolder = folder.path;
        const int64_t readNs = pellload::NowNs();
        pelld::LobbyServer server(options);
        const double readS = double(pellload::NowNs() - readNs) / 1e9;
        if (!keep) {
            pelld::Account account;
            pelld::MakeSalt(account.salt);
            pelld::HashPassword("secret", account.salt, kRounds, account.hash);
            for (int i = 0; i < 2; ++i) {
                account.name = Name(i);
                account.persona = Persona(i);
                server.Accounts().AddHashed(account);
            }
        }
        const std::string file = folder.path + "/pelld.data";
        const ino_t read = FileIdentity(file);
        pellload::Link honest, changer;
        if (!server.DataError().empty() || !server.Start() || !SignIn(honest, server.Port(), Name(0)) ||
            !SignIn(changer, server.Port(), Name(1))) {
            state.SkipWithError("pelld did not start");
            return;
        }
        // The start writes the file it read once; measured from its end.
        const int64_t startedNs = pellload::NowNs();
        for (int i = 0; keep && i < 600 && FileIdentity(file) == read; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double firstWriteS = double(pellload::NowNs() - startedNs) / 1e9;
        state.ResumeTiming();
        std::atomic<bool> measuring{true};
        std::atomic<int> written{0}, changed{0};
        std::thread changes([&] {
            ino_t last = FileIdentity(file);
            for (int round = 1; measuring; ++round) {
                uint32_t code = 1;
                if (pellload::Exchange(changer, "fupd", "TAG=T0 SET=" + ListText(round), &code) >= 0 && code == 0)
                    ++changed;
                for (int i = 0; i < 20 && measuring; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    if (const ino_t now = FileIdentity(file); now != last && now != 0) {
                        last = now;
                        ++written;
                    }
                }
            }
        });
        std::vector<int64_t> waits;
        int unanswered = 0;
        const int64_t start = pellload::NowNs();
        while (pellload::NowNs() - start < kMeasureNs) {
            uint32_t code = 0;
            const int64_t waited = pellload::Exchange(honest, "ping", "", &code);
            if (waited < 0) ++unanswered;
            else waits.push_back(waited);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        measuring = false;
        changes.join();
        state.PauseTiming();
        std::sort(waits.begin(), waits.end());
        state.counters["p50_ms"] = pellload::QuantileMs(waits, 0.50);
        state.counters["p99_ms"] = pellload::QuantileMs(waits, 0.99);
        state.counters["max_ms"] = pellload::QuantileMs(waits, 1.0);
        state.counters["pings"] = double(waits.size());
        state.counters["unanswered"] = unanswered;
        state.counters["files_written"] = written.load();
        state.counters["lists_changed"] = changed.load();
        if (keep) state.counters["read_s"] = readS;
        if (keep) state.counters["first_write_s"] = firstWriteS;
        state.counters["file_MB"] = double(folder.bytes) / 1e6;
        close(honest.fd);
        close(changer.fd);
        server.Stop();
        state.ResumeTiming();
    }
}

void BM_PingsWhileAListChangesWithTheDataFolder(benchmark::State& state) { PingsWhileAListChanges(state, true); }
void BM_PingsWhileAListChangesWithoutOne(benchmark::State& state) { PingsWhileAListChanges(state, false); }

// The peer of the write itself: the same bytes written and synced at once.
void BM_PlainWriteAndSyncOfTheSameBytes(benchmark::State& state) {
    KeptFolder folder;
    std::string text(folder.bytes, '\0');
    FILE* file = fopen((folder.path + "/pelld.data").c_str(), "rb");
    const bool read = file != nullptr && fread(text.data(), 1, text.size(), file) == text.size();
    if (file != nullptr) fclose(file);
    if (!folder.made || !read) {
        state.SkipWithError("the data file could not be made");
        return;
    }
    for (auto _ : state) {
        const int fd = open((folder.path + "/copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        size_t done = 0;
        for (ssize_t n; done < text.size() && (n = write(fd, text.data() + done, text.size() - done)) > 0;)
            done += size_t(n);
        if (fd < 0 || done != text.size() || fsync(fd) != 0) state.SkipWithError("the write failed");
        close(fd);
    }
    state.counters["file_MB"] = double(folder.bytes) / 1e6;
}

BENCHMARK(BM_PingsWhileAListChangesWithTheDataFolder)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PingsWhileAListChangesWithoutOne)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlainWriteAndSyncOfTheSameBytes)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace keptload

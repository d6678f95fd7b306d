// pelld: runs the lobby server on 127.0.0.1 until SIGINT or SIGTERM, then
// says how many sessions it closed and exits (with 130 after Ctrl-C's
// SIGINT, 0 after SIGTERM, 1 when the last write of --data failed).
// `pelld --help` lists the options.
// --accounts reads the accounts to create at start (accounts_file.h: one a
// line, "NAME PASSWORD PERSONA"). --files serves each file of DIR by its
// name as a server file ('news'), such as the clients' configuration
// "quib_core.cfg". The server keeps the statistics book of reported results.
// --data keeps what it learns in a folder for its next start (kept_state.h).
// Prints "pelld listening on 127.0.0.1:PORT" once it accepts connections
// (with --port 0 or none, PORT is the ephemeral port it was given). Every
// argument is checked before the server starts; a wrong one ends the program
// with exit code 2 and a line that says why.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pellnet/server/lobby_server.h"
#include "pellnet/server/pelld/accounts_file.h"
#include "pellnet/server/pelld/update_offer.h"

namespace {

// The regular files of a directory (hidden ones skipped), each a text of at
// most one answer.
bool ReadFiles(const char* directory, const std::vector<pelld::UpdateFile>& updateFiles,
               std::vector<std::pair<std::string, std::string>>& files) {
    constexpr size_t kMaxFileName = 63;
    constexpr size_t kMaxFileText = 60000;
    DIR* dir = opendir(directory);
    if (dir == nullptr) {
        fprintf(stderr, "pelld: --files: cannot read %s (%s)\n", directory, strerror(errno));
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
        // An update's file is served over HTTP as it is, whatever its bytes.
        bool updateFile = false;
        for (const pelld::UpdateFile& file : updateFiles) updateFile = updateFile || file.name == name;
        if (updateFile) continue;
        const std::string path = std::string(directory) + "/" + name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        FILE* file = name.size() <= kMaxFileName && size_t(info.st_size) <= kMaxFileText ? fopen(path.c_str(), "rb")
                                                                                           : nullptr;
        if (file == nullptr) {
            fprintf(stderr, "pelld: cannot serve %s (a name of at most %zu characters, at most %zu bytes)\n",
                    path.c_str(), kMaxFileName, kMaxFileText);
            ok = false;
            continue;
        }
        std::string text(size_t(info.st_size), '\0');
        text.resize(fread(text.data(), 1, text.size(), file));
        fclose(file);
        // A server file is a text: a zero byte could not go out in an answer.
        if (text.find('\0') != std::string::npos) {
            fprintf(stderr, "pelld: cannot serve %s (not a text)\n", path.c_str());
            ok = false;
            continue;
        }
        files.emplace_back(name, text);
    }
    closedir(dir);
    return ok;
}

// The whole accounts file, refused when it cannot be read or is larger than
// any list of sample accounts needs to be.
bool ReadAccountsFile(const char* path, std::vector<pelld::AccountLine>* accounts) {
    constexpr long kMaxAccountsFile = 4 << 20;
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        fprintf(stderr, "pelld: --accounts: cannot read %s (%s)\n", path, strerror(errno));
        return false;
    }
    std::string text;
    char chunk[16384];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;) {
        text.append(chunk, n);
        if (long(text.size()) > kMaxAccountsFile) break;
    }
    const bool readError = ferror(file) != 0;
    fclose(file);
    if (readError || long(text.size()) > kMaxAccountsFile) {
        fprintf(stderr, "pelld: --accounts: cannot read %s (%s)\n", path,
                readError ? "a read failed" : "larger than 4 MiB");
        return false;
    }
    std::string error;
    if (!pelld::ParseAccounts(text, accounts, &error)) {
        fprintf(stderr, "pelld: --accounts: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

// A whole decimal number within [low, high]; false with a message.
bool Number(const char* option, const char* text, long low, long high, long* out) {
    errno = 0;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
        fprintf(stderr, "pelld: %s takes a whole number from %ld to %ld, not \"%s\"\n", option, low, high, text);
        return false;
    }
    *out = value;
    return true;
}

struct Arguments {
    pelld::ServerOptions options;
    const char* accountsFile = nullptr;
    const char* filesDirectory = nullptr;
    std::string updateVersion;  // empty: no update offered
    std::vector<pelld::UpdateFile> updateFiles;
    bool quiet = false;
};

void PrintUsage(FILE* out) {
    fprintf(out,
            "usage: pelld [OPTION]...\n"
            "The lobby server on 127.0.0.1: serves sample hosts until SIGINT (Ctrl-C; exit code 130) or SIGTERM (0).\n\n"
            "  --port N           the port to listen on, 0 to 65535 (default 0: a free one, printed)\n"
            "  --accounts FILE    create the accounts of FILE at start: one a line, NAME PASSWORD PERSONA\n"
            "                     separated by blanks (so none holds one); names and passwords of at most\n"
            "                     %zu bytes, personas of at most %zu; '#' starts a comment line\n"
            "  --files DIR        serve each file of DIR as a server file by its name (quib_core.cfg ...)\n"
            "  --matches FILE     keep in FILE the count of match numbers given, so that no match name\n"
            "                     (its start second and number) comes again after a restart\n"
            "  --data DIR         keep in DIR (made when missing) what pelld learns, for its next start:\n"
            "                     the accounts the new-account form made (their password hashes), the\n"
            "                     accounts' lists, the results board and the matches awaiting a report;\n"
            "                     --matches FILE defaults to DIR/matches. One pelld a folder (DIR/pelld.lock);\n"
            "                     a failed write is tried again each second, and a stop whose last write\n"
            "                     failed says what is lost and exits with 1\n"
            "  --update VERSION   offer a product update to VERSION (at most 63 letters, digits, '.', '_', '-'):\n"
            "                     quib_core.cfg names it, quib_patch.cfg describes it, its files are served\n"
            "                     over HTTP on 127.0.0.1\n"
            "  --update-file NAME[:TARGET]  a file of --files that the update installs (as it is), under\n"
            "                     TARGET below the client's update directory (default: NAME); repeatable\n"
            "  --iterations N     password hash rounds, 1 to 10000000 (default 100000; tests use fewer)\n"
            "  --control          accept the control requests that script the server's answers (tests)\n"
            "  --quiet            no line for each connection, sign-in and leave\n"
            "  --help             print this text\n"
            "The sign-in's questions (each account answers for the server's run; none by default):\n"
            "  --terms N          terms of service of version N, 1 to 1000000, for each account that has\n"
            "                     not accepted them\n"
            "  --ask-sharing      the sharing question, until the account answers it\n"
            "  --welcome          a welcome message once an account (a new one, or one the game joins)\n"
            "  --create-accounts  an unknown name goes to the new-account form, a taken e-mail in it to\n"
            "                     the duplicate-account form\n"
            "  --deactivated NAME the account NAME is closed: its sign-in asks a new e-mail (repeatable)\n"
            "  --parental NAME    the account NAME needs a parent's e-mail, then offers its resend (repeatable)\n",
            pelld::kMaxAccountName, pelld::kMaxAccountPersona);
}

// 0: run; 1: help printed; 2: an argument is wrong (the reason printed).
int ParseArguments(int argc, char** argv, Arguments* a) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool takesValue = !strcmp(option, "--port") || !strcmp(option, "--iterations") ||
                                !strcmp(option, "--accounts") || !strcmp(option, "--files") ||
                                !strcmp(option, "--matches") || !strcmp(option, "--data") ||
                                !strcmp(option, "--terms") || !strcmp(option, "--deactivated") ||
                                !strcmp(option, "--parental") || !strcmp(option, "--update") ||
                                !strcmp(option, "--update-file");
        if (takesValue && i + 1 >= argc) {
            fprintf(stderr, "pelld: %s needs a value (pelld --help lists the options)\n", option);
            return 2;
        }
        long number = 0;
        if (!strcmp(option, "--help")) {
            return 1;
        } else if (!strcmp(option, "--port")) {
            if (!Number(option, argv[++i], 0, 65535, &number)) return 2;
            a->options.port = uint16_t(number);
        } else if (!strcmp(option, "--iterations")) {
            if (!Number(option, argv[++i], 1, 10000000, &number)) return 2;
            a->options.hashIterations = int32_t(number);
        } else if (!strcmp(option, "--accounts")) {
            a->accountsFile = argv[++i];
        } else if (!strcmp(option, "--files")) {
            a->filesDirectory = argv[++i];
        } else if (!strcmp(option, "--matches")) {
            a->options.matchNumbersFile = argv[++i];
        } else if (!strcmp(option, "--data")) {
            a->options.dataFolder = argv[++i];
            if (a->options.dataFolder.empty()) {
                fprintf(stderr, "pelld: --data takes a folder\n");
                return 2;
            }
        } else if (!strcmp(option, "--terms")) {
            if (!Number(option, argv[++i], 1, 1000000, &number)) return 2;
            a->options.questions.termsVersion = int32_t(number);
        } else if (!strcmp(option, "--ask-sharing")) {
            a->options.questions.sharing = true;
        } else if (!strcmp(option, "--welcome")) {
            a->options.questions.welcome = true;
        } else if (!strcmp(option, "--create-accounts")) {
            a->options.questions.createAccounts = true;
        } else if (!strcmp(option, "--deactivated") || !strcmp(option, "--parental")) {
            const std::string name = argv[++i];
            if (pelld::ClientTextFault(name, pelld::TextKind::kAccountName, pelld::kMaxAccountName)) {
                fprintf(stderr, "pelld: %s takes an account's name, not \"%s\"\n", option, name.c_str());
                return 2;
            }
            (!strcmp(option, "--deactivated") ? a->options.questions.deactivated : a->options.questions.parental)
                .insert(name);
        } else if (!strcmp(option, "--update")) {
            a->updateVersion = argv[++i];
            pelld::UpdateFile check;
            std::string why;
            if (a->updateVersion.size() > 63 || !pelld::UpdateOffer::ParseFileArgument(argv[i], &check, &why) ||
                check.name != a->updateVersion) {
                fprintf(stderr, "pelld: --update takes a version of 1 to 63 letters, digits, '.', '_' or '-', not \"%s\"\n",
                        argv[i]);
                return 2;
            }
        } else if (!strcmp(option, "--update-file")) {
            pelld::UpdateFile file;
            std::string why;
            if (!pelld::UpdateOffer::ParseFileArgument(argv[++i], &file, &why)) {
                fprintf(stderr, "pelld: %s\n", why.c_str());
                return 2;
            }
            a->updateFiles.push_back(file);
        } else if (!strcmp(option, "--control")) {
            a->options.control = true;
        } else if (!strcmp(option, "--quiet")) {
            a->quiet = true;
        } else {
            fprintf(stderr, "pelld: unknown option \"%s\" (pelld --help lists the options)\n", option);
            return 2;
        }
    }
    // The numbers that name the kept matches go on from the same folder,
    // made first when missing.
    if (!a->options.dataFolder.empty()) {
        const char* folder = a->options.dataFolder.c_str();
        struct stat info {};
        if (stat(folder, &info) != 0 && (errno != ENOENT || mkdir(folder, 0700) != 0)) {
            fprintf(stderr, "pelld: --data: %s: %s\n", folder, strerror(errno));
            return 2;
        }
        if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) {
            fprintf(stderr, "pelld: --data: %s: not a folder\n", folder);
            return 2;
        }
        if (a->options.matchNumbersFile.empty()) a->options.matchNumbersFile = a->options.dataFolder + "/matches";
    }
    if (!a->updateFiles.empty() && (a->updateVersion.empty() || a->filesDirectory == nullptr)) {
        fprintf(stderr, "pelld: --update-file needs --update and --files: the files of an update come from --files\n");
        return 2;
    }
    if (a->filesDirectory != nullptr && !ReadFiles(a->filesDirectory, a->updateFiles, a->options.files)) return 2;
    std::string why;
    if (!a->updateFiles.empty() && !pelld::UpdateOffer::ReadFiles(a->filesDirectory, &a->updateFiles, &why)) {
        fprintf(stderr, "pelld: %s\n", why.c_str());
        return 2;
    }
    return 0;
}

// SIGINT or SIGTERM when one of `signals` (blocked) is pending, else 0.
int Pending(const sigset_t& signals) {
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    for (const int candidate : {SIGINT, SIGTERM})
        if (sigismember(&signals, candidate) && sigismember(&pending, candidate)) return candidate;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Signals are taken by sigwait below, never by a handler on the server
    // thread; blocked first, so that a Ctrl-C while the arguments and the
    // accounts are read is taken as well, and with their default action
    // back, should the program starting pelld have had them ignored.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    Arguments arguments;
    if (const int parsed = ParseArguments(argc, argv, &arguments); parsed != 0) {
        if (parsed == 1) PrintUsage(stdout);
        return parsed == 1 ? 0 : 2;
    }
    std::vector<pelld::AccountLine> accounts;
    if (arguments.accountsFile != nullptr && !ReadAccountsFile(arguments.accountsFile, &accounts)) return 2;
    pelld::ServerOptions& options = arguments.options;
    options.resultsBook = true;
    if (!arguments.quiet) options.log = [](const char* line) { fputs(line, stderr); };

    // The update's file server first: the description names its port.
    pelld::UpdateOffer update;
    if (!arguments.updateVersion.empty()) {
        std::string why;
        if (!update.Start(std::move(arguments.updateFiles), &why)) {
            fprintf(stderr, "pelld: %s\n", why.c_str());
            return 1;
        }
        update.AddServerFiles(arguments.updateVersion, &options.files);
        printf("pelld offers the product update %s; its files on http://127.0.0.1:%u/\n",
               arguments.updateVersion.c_str(), unsigned(update.Port()));
    }
    pelld::LobbyServer server(options);
    if (!server.DataError().empty()) {
        fprintf(stderr, "pelld: --data: %s\n", server.DataError().c_str());
        return 2;
    }
    if (!server.MatchNumbersError().empty()) {
        fprintf(stderr, "pelld: --matches: %s\n", server.MatchNumbersError().c_str());
        return 2;
    }
    // A signal that comes while the accounts are made (each hashes its
    // password, which takes a while): no more are made, no server starts.
    for (size_t made = 0;; ++made) {
        if (int pending = Pending(signals); pending != 0) {
            printf("pelld: stopped on %s before it started\n", pending == SIGINT ? "SIGINT" : "SIGTERM");
            return pending == SIGINT ? 130 : 0;
        }
        if (made == accounts.size()) break;
        const pelld::AccountLine& account = accounts[made];
        if (!server.Accounts().Add(account.name, account.password, account.persona)) {
            fprintf(stderr, "pelld: --accounts: %s: line %d: the account %s cannot be made\n",
                    arguments.accountsFile, account.line, account.name.c_str());
            return 1;
        }
    }
    if (!server.Start()) {
        fprintf(stderr, "pelld: cannot listen on 127.0.0.1:%u: %s\n", unsigned(options.port),
                server.BindError() != 0 ? strerror(server.BindError()) : "the server could not start");
        return 1;
    }
    printf("pelld listening on 127.0.0.1:%u with %zu account%s\n", unsigned(server.Port()), accounts.size(),
           accounts.size() == 1 ? "" : "s");
    fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
    const int closed = int(server.ClosedAtStop());
    printf("pelld: stopped on %s; %d session%s closed\n", signal == SIGINT ? "SIGINT" : "SIGTERM", closed,
           closed == 1 ? "" : "s");
    // A stop that could not keep what it learnt is no ordinary stop.
    if (!server.KeptLost().empty()) {
        fflush(stdout);
        fprintf(stderr, "pelld: --data: not kept at the stop: %s\n", server.KeptLost().c_str());
        return 1;
    }
    // SIGTERM is the ordinary stop; Ctrl-C's SIGINT an interruption.
    return signal == SIGINT ? 130 : 0;
}

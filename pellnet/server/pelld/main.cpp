// pelld: runs the lobby server on 127.0.0.1 until SIGINT or SIGTERM.
//   pelld [--port N] [--control] [--iterations N] [--accounts FILE] [--files DIR] [--quiet]
// --accounts reads accounts to create at start, one a line:
// "NAME PASSWORD PERSONA" (blank lines and lines starting with '#' skipped).
// --files serves each file of DIR by its name as a server file ('news'),
// such as the clients' configuration "quib_core.cfg".
// The server keeps the statistics book of reported results.
// Prints "pelld listening on 127.0.0.1:PORT" once it accepts connections
// (with --port 0 or none, PORT is the ephemeral port it was given).
#include <dirent.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace {

bool ReadAccounts(const char* path, pelld::AccountStore& accounts) {
    FILE* file = fopen(path, "r");
    if (file == nullptr) return false;
    char line[512];
    bool ok = true;
    while (ok && fgets(line, sizeof line, file) != nullptr) {
        char name[128], password[128], persona[128];
        if (line[0] == '#' || sscanf(line, "%127s", name) != 1) continue;
        ok = sscanf(line, "%127s %127s %127s", name, password, persona) == 3 &&
             accounts.Add(name, password, persona);
    }
    fclose(file);
    return ok;
}

// The regular files of a directory (hidden ones skipped), each a text of at
// most one answer.
bool ReadFiles(const char* directory, std::vector<std::pair<std::string, std::string>>& files) {
    constexpr size_t kMaxFileName = 63;
    constexpr size_t kMaxFileText = 60000;
    DIR* dir = opendir(directory);
    if (dir == nullptr) return false;
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;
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

}  // namespace

int main(int argc, char** argv) {
    pelld::ServerOptions options;
    const char* accountsFile = nullptr;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            options.port = uint16_t(atoi(argv[++i]));
        } else if (!strcmp(argv[i], "--iterations") && i + 1 < argc) {
            options.hashIterations = atoi(argv[++i]);
        } else if (!strcmp(argv[i], "--accounts") && i + 1 < argc) {
            accountsFile = argv[++i];
        } else if (!strcmp(argv[i], "--files") && i + 1 < argc) {
            const char* directory = argv[++i];
            if (!ReadFiles(directory, options.files)) {
                fprintf(stderr, "pelld: cannot read the files in %s\n", directory);
                return 1;
            }
        } else if (!strcmp(argv[i], "--control")) {
            options.control = true;
        } else if (!strcmp(argv[i], "--quiet")) {
            quiet = true;
        } else {
            fprintf(stderr,
                    "usage: pelld [--port N] [--control] [--iterations N] [--accounts FILE] [--files DIR] [--quiet]\n");
            return 2;
        }
    }
    options.resultsBook = true;
    if (!quiet) options.log = [](const char* line) { fputs(line, stderr); };

    // Signals are taken by sigwait below, never by a handler on the server thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    pelld::LobbyServer server(options);
    if (accountsFile != nullptr && !ReadAccounts(accountsFile, server.Accounts())) {
        fprintf(stderr, "pelld: cannot read the accounts in %s\n", accountsFile);
        return 1;
    }
    if (!server.Start()) {
        fprintf(stderr, "pelld: cannot listen on 127.0.0.1:%u\n", unsigned(options.port));
        return 1;
    }
    printf("pelld listening on 127.0.0.1:%u\n", unsigned(server.Port()));
    fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    server.Stop();
    return 0;
}

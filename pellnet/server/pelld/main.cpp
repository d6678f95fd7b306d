// pelld: runs the lobby server on 127.0.0.1 until SIGINT or SIGTERM.
//   pelld [--port N] [--control] [--iterations N] [--accounts FILE] [--quiet]
// --accounts reads accounts to create at start, one a line:
// "NAME PASSWORD PERSONA" (blank lines and lines starting with '#' skipped).
// Prints "pelld listening on 127.0.0.1:PORT" once it accepts connections
// (with --port 0 or none, PORT is the ephemeral port it was given).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        } else if (!strcmp(argv[i], "--control")) {
            options.control = true;
        } else if (!strcmp(argv[i], "--quiet")) {
            quiet = true;
        } else {
            fprintf(stderr, "usage: pelld [--port N] [--control] [--iterations N] [--accounts FILE] [--quiet]\n");
            return 2;
        }
    }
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

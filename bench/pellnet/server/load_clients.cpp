// The load clients' connections, request texts and latency figures.
#include "load_clients.h"

#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "echo_peer.h"
#include "pellnet/server/account_store.h"

namespace pellload {

// Gives load benchmarks their client side: it connects over loopback, sends framed requests, waits
// for answers and runs a benchmark body against pelld or an echo peer. A request passes through
// Send into the link's out buffer and Flush moves it to the socket; Receive fills the in buffer,
// from which TakeFrames cuts whole frames. Exchange ties both directions together by matching the
// answer's ident to the one Send gave. The two Run functions start a server, hand its port to the
// caller's function and stop it again with the benchmark's timer paused.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int ConnectTo(uint16_t port) { return ConnectFrom(port, "127.0.0.1"); }

// Binds the socket to the given source address before connecting, so the server sees the client
// come from there. A failure on the way closes the socket and gives -1.
int ConnectFrom(uint16_t port, const char* address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    const int one = 1;
    // The port is chosen at connect, as for a socket never bound.
    if (fd >= 0) setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof(one));
    if (fd >= 0 && (inet_pton(AF_INET, address, &from.sin_addr) != 1 ||
                    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from)) != 0)) {
        close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // Set only after connect, which on a non-blocking socket could return before the connection is
    // made and be taken for a failure.
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

uint32_t Link::Send(const char* command, const std::string& body) {
    std::vector<uint8_t> frame(PELLFRAME_HEADER_SIZE + body.size() + 1);
    // The ident is used up even when the frame does not encode, so no later request shares it.
    const uint32_t ident = nextIdent++;
    const int32_t n = PellFrameEncode(frame.data(), int32_t(frame.size()),
                                      PELL_FOURCC(command[0], command[1], command[2], command[3]), ident, 0,
                                      body.c_str(), int32_t(body.size()));
    if (n <= 0) return 0;
    out.insert(out.end(), frame.begin(), frame.begin() + n);
    Flush();
    return ident;
}

// What the socket does not take stays at the front of out, in order, for the next Flush.
// MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that would
// end the process.
void Link::Flush() {
    while (!out.empty()) {
        const ssize_t n = send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        out.erase(out.begin(), out.begin() + n);
    }
}

// Reads until the socket would block. When the server closes after sending, the last bytes are
// already in the in buffer although the answer is false.
bool Link::Receive() {
    uint8_t buffer[16384];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n > 0) {
            in.insert(in.end(), buffer, buffer + n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
}

static std::string LoadPersona(int client) { return "load" + std::to_string(client); }

std::string LoginBody(int client) { return "NAME=" + LoadPersona(client) + " PASS=secret"; }

std::string RoomBody(int client) { return "NAME=Bench" + std::to_string(client % kRooms) + " CAP=64 IGNEXIST=1"; }

// Adding kRooms keeps the room because kClients is a multiple of it: client 990 writes to (990 +
// 50) % 1000 = 40, and both are in room 40.
std::string ChatBody(int client, int message) {
    return "PRIV=" + LoadPersona((client + kRooms) % kClients) + " TEXT=\"pass it wide, " + std::to_string(message) +
           "\"";
}

// The clock starts before Send, so time spent in the out buffer counts. *code is written only when
// the answer comes; after -1 it holds what the caller put there.
int64_t Exchange(Link& link, const char* command, const std::string& body, uint32_t* code, int64_t boundNs,
                 std::string* answer) {
    const int64_t start = NowNs();
    const uint32_t ident = link.Send(command, body);
    bool answered = false;
    while (!answered && NowNs() - start < boundNs) {
        // POLLOUT is asked for only while bytes wait, since a writable socket would otherwise end
        // every poll at once.
        pollfd p{link.fd, short(POLLIN | (link.out.empty() ? 0 : POLLOUT)), 0};
        if (poll(&p, 1, 10) <= 0) continue;
        if (p.revents & POLLOUT) link.Flush();
        // A closed connection ends the wait only when nothing is buffered, as the answer may have
        // come just before the close.
        if (!link.Receive() && link.in.empty()) return -1;
        link.TakeFrames([&](const PellFrameT& frame) {
            if (frame.uIdent == ident) {
                answered = true;
                *code = frame.uCode;
                if (answer != nullptr) answer->assign(frame.pBody, size_t(frame.iBodySize));
            }
        });
    }
    return answered ? NowNs() - start : -1;
}

double QuantileMs(const std::vector<int64_t>& sorted, double q) {
    if (sorted.empty()) return 0;
    size_t at = size_t(double(sorted.size()) * q);
    // With 1,000 values q = 0.99 reads index 990; q = 1.0 gives 1,000, which is brought back to
    // 999, the largest value.
    if (at >= sorted.size()) at = sorted.size() - 1;
    return double(sorted[at]) / 1e6;
}

// The shared hash is made at the server's own Iterations(), and all accounts are added before
// Start.
bool StartWithLoadAccounts(pelld::LobbyServer& server) {
    pelld::Account shared;
    if (!pelld::MakeSalt(shared.salt) ||
        !pelld::HashPassword("secret", shared.salt, server.Accounts().Iterations(), shared.hash))
        return false;
    for (int i = 0; i <= kClients; ++i) {
        pelld::Account account = shared;
        account.name = account.persona = i < kClients ? LoadPersona(i) : "honest";
        if (!server.Accounts().AddHashed(account)) return false;
    }
    return server.Start();
}

// The timer is stopped when run is called, and run must leave it stopped, because it is started
// again at the end.
void RunAgainstPelld(benchmark::State& state, int32_t rounds, const std::function<void(uint16_t port)>& run) {
    state.PauseTiming();
    pelld::ServerOptions options;
    options.hashIterations = rounds;
    // The load measures serving: its clients all come from one address, at
    // full speed, and all connect before any signs in.
    options.maxSessions = options.maxSessionsPerAddress = 4 * kClients;
    options.maxUnsignedSessions = options.maxUnsignedPerAddress = 4 * kClients;
    options.messagesPerSecond = options.pushingRequestsPerSecond = 1000000;
    options.messagesReceivedPerSecond = 1000000;
    pelld::LobbyServer server(options);
    if (StartWithLoadAccounts(server)) {
        run(server.Port());
        server.Stop();
    } else {
        state.SkipWithError("pelld did not start");
    }
    state.ResumeTiming();
}

void RunAgainstEchoPeer(benchmark::State& state, const std::function<void(uint16_t port)>& run) {
    state.PauseTiming();
    {
        // The inner block destroys the peer before the timer starts again, so its shutdown is not
        // measured.
        EchoPeer echo;
        if (echo.Port() != 0) {
            run(echo.Port());
        } else {
            state.SkipWithError("the echo peer did not start");
        }
    }
    state.ResumeTiming();
}

}  // namespace pellload

/*
 * What the pelld load benchmarks share: 1,000 clients on loopback, each on
 * its own non-blocking TCP connection to the server under test, the frames
 * of their script (log in, enter one of 50 rooms, send private messages to a
 * room mate) and the latency figures. Everything here runs on the driver's
 * one thread.
 */
#ifndef BENCH_PELLNET_SERVER_LOAD_CLIENTS_H
#define BENCH_PELLNET_SERVER_LOAD_CLIENTS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pellnet/frame.h"
#include "pellnet/server/lobby_server.h"

namespace pellload {

constexpr int kClients = 1000;
constexpr int kRooms = 50;  // 20 players each, so every entry pushes '+rus' to the room

int64_t NowNs();

// A connection to the port on 127.0.0.1: non-blocking, no Nagle delay; -1 when refused.
int ConnectTo(uint16_t port);
// The same from another loopback address ("127.0.0.7").
int ConnectFrom(uint16_t port, const char* address);

// One client's connection: requests are buffered while the socket is full.
struct Link {
    int fd = -1;
    uint32_t nextIdent = 1;  // 0 is the ident of pushed messages
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;

    // Queues one request and sends what the socket takes; answers its ident, 0 when it does not encode.
    uint32_t Send(const char* command, const std::string& body);
    void Flush();
    // Reads what has arrived; false once the server closed the connection.
    bool Receive();
    // Hands every whole frame received to onFrame, then drops them.
    template <typename OnFrame>
    void TakeFrames(OnFrame&& onFrame) {
        size_t at = 0;
        for (;;) {
            PellFrameT frame;
            const int32_t used = PellFrameParse(in.data() + at, int32_t(in.size() - at), &frame);
            if (used <= 0) break;
            at += size_t(used);
            onFrame(frame);
        }
        in.erase(in.begin(), in.begin() + long(at));
    }
};

// A request on a link and its answer, waited for on the caller's thread;
// every other frame (the pushes it is sent) is read and dropped. The wait in
// nanoseconds, or -1 when no answer came within the bound.
int64_t Exchange(Link& link, const char* command, const std::string& body, uint32_t* code,
                 int64_t boundNs = int64_t(5000) * 1000000, std::string* answer = nullptr);

// The script's request bodies: client i is persona "load<i>" with password
// "secret", enters room i % kRooms and writes to the next player of its room.
std::string LoginBody(int client);
std::string RoomBody(int client);
std::string ChatBody(int client, int message);

// The value at quantile q (0..1) of latencies sorted in nanoseconds, in milliseconds; 0 when empty.
double QuantileMs(const std::vector<int64_t>& sorted, double q);

// One run of a benchmark's loop against pelld, which hashes passwords at
// the given PBKDF2 rounds, or against the echo peer: run(port) resumes the
// timing around what it measures. The benchmark is skipped when the server
// does not start. pelld gets every client's account; the accounts share one
// salt so that setting them up costs one hash, not 1,000 (a login still
// hashes its password at the server's rounds).
void RunAgainstPelld(benchmark::State& state, int32_t rounds, const std::function<void(uint16_t port)>& run);
// pelld with its default bounds, at the given rounds, with the clients'
// accounts and one more, "honest" (password "secret").
bool StartWithLoadAccounts(pelld::LobbyServer& server);
void RunAgainstEchoPeer(benchmark::State& state, const std::function<void(uint16_t port)>& run);

}  // namespace pellload

#endif

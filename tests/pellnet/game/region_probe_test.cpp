// Region probing: name look-ups of loopback servers and response-time probes
// against the in-process pelld, which names its rebroadcaster as the one
// region in its 'conn' answer and sends every probe back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pellnet/lobbyapi.h"
#include "pellnet/pingmanager.h"
#include "pellnet/protoname.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::PumpFor;
using pellnet::testing::PumpUntil;
using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

TEST(ProtoName, NamesResolveToLoopbackAddressesAndPortsOnly) {
    struct Case {
        const char* name;
        int32_t status;
        uint32_t address;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1:4000", 1, 0x7F000001u, 4000},
        {"localhost", 1, 0x7F000001u, 0},
        {"127.1.2.3", 1, 0x7F010203u, 0},
        {"10.0.0.1:4000", -1, 0, 0},  // nothing leaves the loopback interface
        {"example.org", -1, 0, 0},
        {"127.0.0.1:99999", -1, 0, 0},
        {"127.0.0.1:", -1, 0, 0},
        {"127.0.0.1:12x", -1, 0, 0},
        {":4000", -1, 0, 0},
        {"", -1, 0, 0},
    };
    for (const Case& c : cases) {
        ProtoNameRefT* name = ProtoNameAsync(c.name, 5000);
        ASSERT_NE(name, nullptr) << c.name;
        EXPECT_EQ(ProtoNameIsDone(name), c.status) << c.name;
        EXPECT_EQ(ProtoNameGetAddress(name), c.address) << c.name;
        EXPECT_EQ(ProtoNameGetPort(name), c.port) << c.name;
        ProtoNameRelease(name);
    }
    EXPECT_EQ(ProtoNameAsync(nullptr, 0), nullptr);
}

struct Probe {
    std::vector<int32_t> times;
    static void Done(void* context, int32_t ms) { static_cast<Probe*>(context)->times.push_back(ms); }
};

class RegionProbes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(client.Connect(server.Port()));
        // The region list of the server's configuration, as the SDK reads it.
        char regions[64] = {};
        TagFieldGetString(TagFieldFind(LobbyApiInfo(client.Lobby(), PELL_FOURCC('c', 'o', 'n', 'f')), "GPS_REGIONS"),
                          regions, sizeof regions, "");
        ProtoNameRefT* name = ProtoNameAsync(regions, 5000);
        ASSERT_EQ(ProtoNameIsDone(name), 1) << regions;
        address = ProtoNameGetAddress(name);
        port = ProtoNameGetPort(name);
        ProtoNameRelease(name);
        manager = PingManagerCreate(2);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override { PingManagerDestroy(manager); }

    TestServer server;
    TestClient client;
    uint32_t address = 0;
    uint16_t port = 0;
    PingManagerRefT* manager = nullptr;
};

TEST_F(RegionProbes, TheServerAnswersEachProbeOnceWithItsRoundTrip) {
    Probe first, second;
    ASSERT_GT(PingManagerPingServer2(manager, address, port, &Probe::Done, &first), 0);
    ASSERT_GT(PingManagerPingServer2(manager, address, port, &Probe::Done, &second), 0);
    // The manager holds two probes at once.
    Probe third;
    EXPECT_EQ(PingManagerPingServer2(manager, address, port, &Probe::Done, &third), -1);
    // Answers come only from the pump.
    EXPECT_TRUE(first.times.empty());
    ASSERT_TRUE(PumpUntil([&] { return !first.times.empty() && !second.times.empty(); }));
    PumpFor(50);
    ASSERT_EQ(first.times.size(), 1u);
    ASSERT_EQ(second.times.size(), 1u);
    EXPECT_GE(first.times[0], 1);
    EXPECT_LT(first.times[0], PINGMANAGER_TIMEOUT_MS);
}

TEST_F(RegionProbes, CancelledRefusedAndUnansweredProbes) {
    Probe cancelled;
    const int32_t id = PingManagerPingServer2(manager, address, port, &Probe::Done, &cancelled);
    ASSERT_GT(id, 0);
    PingManagerCancel(manager, id);
    PumpFor(100);
    EXPECT_TRUE(cancelled.times.empty());

    Probe refused;
    EXPECT_EQ(PingManagerPingServer2(manager, 0x0A000001u, port, &Probe::Done, &refused), -1);  // not loopback
    EXPECT_EQ(PingManagerPingServer2(manager, address, 0, &Probe::Done, &refused), -1);
    EXPECT_EQ(PingManagerPingServer2(manager, address, port, nullptr, &refused), -1);
    EXPECT_EQ(PingManagerPingServer2(nullptr, address, port, &Probe::Done, &refused), -1);

    // Nobody answers on the lobby's own TCP port: the probe times out with -1.
    Probe silent;
    ASSERT_GT(PingManagerPingServer2(manager, address, server.Port(), &Probe::Done, &silent), 0);
    ASSERT_TRUE(PumpUntil([&] { return !silent.times.empty(); }, PINGMANAGER_TIMEOUT_MS + 2000));
    EXPECT_EQ(silent.times, std::vector<int32_t>{-1});
}

}  // namespace

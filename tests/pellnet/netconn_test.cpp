// The connection module's states as callers poll them: online only from the
// idle call after connecting, and nothing before start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pellnet/netconn.h"

namespace {

// Takes the connection module through one cycle, from offline through connecting and online and
// back, reading each state by polling NetConnStatus with a four-character selector. The calls take
// no handle, so the tests share one module state, and the first test shuts it down before and
// after its own checks.
constexpr uint32_t kConn = PELL_FOURCC('c', 'o', 'n', 'n');
constexpr uint32_t kOnln = PELL_FOURCC('o', 'n', 'l', 'n');

TEST(NetConn, GoesOnlineOnTheIdleAfterConnectAndBackOnDisconnect) {
    NetConnShutdown(0);
    EXPECT_EQ(NetConnStatus(kConn, 0, nullptr, 0), int32_t(NETCONN_OFFLINE));
    EXPECT_EQ(NetConnConnect(nullptr, 0), -1);  // not started

    ASSERT_EQ(NetConnStartup(""), 0);
    EXPECT_EQ(NetConnStatus(kConn, 0, nullptr, 0), int32_t(NETCONN_DISCONNECTED));
    ASSERT_EQ(NetConnConnect(nullptr, 0), 0);
    EXPECT_EQ(NetConnStatus(kConn, 0, nullptr, 0), int32_t(NETCONN_CONNECTING));
    EXPECT_EQ(NetConnStatus(kOnln, 0, nullptr, 0), 0);
    // Connecting alone leaves 'conn' at connecting and 'onln' at 0; this call makes the step to
    // online.
    NetConnIdle();
    EXPECT_EQ(NetConnStatus(kConn, 0, nullptr, 0), int32_t(NETCONN_ONLINE));
    EXPECT_EQ(NetConnStatus(kOnln, 0, nullptr, 0), 1);

    NetConnDisconnect();
    EXPECT_EQ(NetConnStatus(kConn, 0, nullptr, 0), int32_t(NETCONN_DISCONNECTED));
    NetConnShutdown(0);
    EXPECT_EQ(NetConnStatus(kConn, 0, nullptr, 0), int32_t(NETCONN_OFFLINE));
    EXPECT_EQ(NetConnStatus(PELL_FOURCC('x', 'x', 'x', 'x'), 0, nullptr, 0), -1);
}

TEST(NetConn, TheMachineIdentifierIsStable) {
    // The string copies the text, so the later comparison is of contents even if both calls return
    // the same buffer.
    const std::string first = NetConnMAC();
    EXPECT_EQ(first.size(), 13u);
    EXPECT_EQ(first[0], '$');
    EXPECT_EQ(first, NetConnMAC());
}

}  // namespace

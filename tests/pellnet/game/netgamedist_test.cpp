// Distribution handles over a link of the test's own: the functions a
// handle is made with carry every message, the output buffer keeps what the
// link cannot take yet in order, and the input buffer bounds what one update
// takes from the link.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "pellnet/netgamedist.h"

namespace {

// The link: packets sent by the handle, packets waiting to be received, a
// window that may be full, and whether the peer is connected.
struct FakeLink {
    std::vector<NetGamePacketT> sent;
    std::deque<NetGamePacketT> arriving;
    bool windowFull = false;
    bool open = true;
};
FakeLink gLink;
NetGameLinkRefT* const kLink = reinterpret_cast<NetGameLinkRefT*>(&gLink);

int32_t Status(NetGameLinkRefT*, NetGameLinkStatT* status) {
    *status = NetGameLinkStatT{};
    status->bIsOpen = gLink.open ? 1 : 0;
    return 0;
}
int32_t Send(NetGameLinkRefT*, NetGamePacketT* packet, int32_t flags) {
    EXPECT_EQ(flags, NETGAMELINK_SEND_RELIABLE);
    if (!gLink.open) return -1;
    if (gLink.windowFull) return 0;
    gLink.sent.push_back(*packet);
    return 8 + packet->uLen;
}
int32_t Recv(NetGameLinkRefT*, NetGamePacketT* packet, int32_t flags) {
    if (gLink.arriving.empty()) return 0;
    *packet = gLink.arriving.front();
    if (flags & NETGAMELINK_RECV_TAKE) gLink.arriving.pop_front();
    return 8 + packet->uLen;
}

NetGameDistRefT* Create(int32_t in, int32_t out) { return NetGameDistCreate(kLink, Status, Send, Recv, in, out); }

// The data of a message in a packet the handle sent.
std::string Data(const NetGamePacketT& packet) {
    NetGameDistMessageT message;
    if (packet.uKind != NETGAMEDIST_PACKET_KIND || !NetGameDistParse(packet.aBody, packet.uLen, &message)) return "?";
    return std::string(reinterpret_cast<const char*>(message.pData), message.uSize);
}

// A message of `size` bytes of data for the stream 'quib', as it arrives.
NetGamePacketT Arriving(const std::string& data, uint8_t kind = NETGAMEDIST_PACKET_KIND) {
    NetGamePacketT packet{};
    packet.uKind = kind;
    const uint32_t head[3] = {0x71756962u, 0, 7};  // 'quib', sub-channel 0, kind 7, most significant byte first
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) packet.aBody[i * 4 + b] = uint8_t(head[i] >> (24 - 8 * b));
    memcpy(packet.aBody + NETGAMEDIST_HEADER, data.data(), data.size());
    packet.uLen = uint16_t(NETGAMEDIST_HEADER + data.size());
    return packet;
}

class NetGameDistTest : public ::testing::Test {
  protected:
    void SetUp() override { gLink = FakeLink{}; }
    void TearDown() override {
        if (dist != nullptr) NetGameDistDestroy(dist);
    }
    NetGameDistStreamT* Stream(NetGameDistRefT* d) {
        NetGameDistStreamT* stream = NetGameDistCreateStream(d, 0, 0x71756962u, 4096, 4096, 0);
        stream->pUserData = &heard;
        stream->Recv = [](NetGameDistStreamT* s, int32_t, int32_t, const void* data, uint32_t size) {
            static_cast<std::vector<std::string>*>(s->pUserData)->emplace_back(static_cast<const char*>(data), size);
        };
        return stream;
    }
    NetGameDistRefT* dist = nullptr;
    std::vector<std::string> heard;
};

TEST_F(NetGameDistTest, AHandleNeedsTheLinkItsFunctionsAndBuffersForOneWholeMessage) {
    EXPECT_EQ(NetGameDistCreate(nullptr, Status, Send, Recv, 16384, 8192), nullptr);
    EXPECT_EQ(NetGameDistCreate(kLink, nullptr, Send, Recv, 16384, 8192), nullptr);
    EXPECT_EQ(NetGameDistCreate(kLink, Status, nullptr, Recv, 16384, 8192), nullptr);
    EXPECT_EQ(NetGameDistCreate(kLink, Status, Send, nullptr, 16384, 8192), nullptr);
    EXPECT_EQ(Create(NETGAMEDIST_MIN_BUFFER - 1, 8192), nullptr);
    EXPECT_EQ(Create(16384, NETGAMEDIST_MIN_BUFFER - 1), nullptr);
    dist = Create(NETGAMEDIST_MIN_BUFFER, NETGAMEDIST_MIN_BUFFER);
    EXPECT_NE(dist, nullptr);
}

TEST_F(NetGameDistTest, WhatTheLinkCannotTakeWaitsInTheOutputBufferInOrder) {
    // Room for two messages of 1000 bytes with their records, and a little more.
    dist = Create(16384, 2 * (4 + NETGAMEDIST_HEADER + 1000) + 64);
    NetGameDistStreamT* stream = Stream(dist);
    const std::string a(1000, 'a'), b(1000, 'b'), c(1000, 'c');
    ASSERT_EQ(stream->Send(stream, 0, 1, "first", 5), 5);
    gLink.windowFull = true;
    EXPECT_EQ(stream->Send(stream, 0, 1, a.data(), 1000), 1000);
    EXPECT_EQ(stream->Send(stream, 0, 1, b.data(), 1000), 1000);
    EXPECT_EQ(stream->Send(stream, 0, 1, c.data(), 1000), -1);  // neither the link nor the buffer
    EXPECT_EQ(stream->Send(stream, 0, 1, "x", NETGAMEDIST_MAX_MESSAGE + 1), -1);
    ASSERT_EQ(gLink.sent.size(), 1u);
    gLink.windowFull = false;
    // A new message goes behind the ones that wait.
    EXPECT_EQ(stream->Send(stream, 0, 1, "last", 4), 4);
    EXPECT_EQ(gLink.sent.size(), 1u);
    gLink.open = false;
    NetGameDistUpdate(dist);  // nothing goes out while the peer is away
    EXPECT_EQ(gLink.sent.size(), 1u);
    gLink.open = true;
    NetGameDistUpdate(dist);
    ASSERT_EQ(gLink.sent.size(), 4u);
    EXPECT_EQ(Data(gLink.sent[0]), "first");
    EXPECT_EQ(Data(gLink.sent[1]), a);
    EXPECT_EQ(Data(gLink.sent[2]), b);
    EXPECT_EQ(Data(gLink.sent[3]), "last");
}

TEST_F(NetGameDistTest, OneUpdateTakesWhatTheInputBufferHoldsAndLeavesTheRestInTheLink) {
    dist = Create(2 * (4 + NETGAMEDIST_HEADER + 1000), 8192);
    Stream(dist);
    for (char c : std::string("abc")) gLink.arriving.push_back(Arriving(std::string(1000, c)));
    gLink.arriving.push_back(Arriving("not ours", 1));  // another kind on the link: dropped
    gLink.arriving.push_back(Arriving("d"));
    NetGameDistUpdate(dist);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], std::string(1000, 'b'));
    EXPECT_EQ(gLink.arriving.size(), 3u);
    gLink.open = false;  // what arrived is delivered after the peer went
    NetGameDistUpdate(dist);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[2], std::string(1000, 'c'));
    EXPECT_EQ(heard[3], "d");
    EXPECT_TRUE(gLink.arriving.empty());
}

TEST_F(NetGameDistTest, AReceiveFunctionMayDestroyTheHandle) {
    NetGameDistRefT* own = Create(16384, 8192);
    NetGameDistStreamT* stream = NetGameDistCreateStream(own, 0, 0x71756962u, 4096, 4096, 0);
    static NetGameDistRefT* sDoomed;
    static int sCalls;
    sDoomed = own;
    sCalls = 0;
    stream->Recv = [](NetGameDistStreamT*, int32_t, int32_t, const void*, uint32_t) {
        ++sCalls;
        NetGameDistDestroy(sDoomed);
    };
    gLink.arriving.push_back(Arriving("one"));
    gLink.arriving.push_back(Arriving("two"));
    NetGameDistUpdate(own);
    EXPECT_EQ(sCalls, 1);
}

// The peers make their streams at different moments: what comes for a
// stream not made yet waits for it, in order, while the room lasts, and the
// messages of streams that are there are not held up by it.
TEST_F(NetGameDistTest, AMessageThatComesBeforeItsStreamIsKeptForIt) {
    dist = Create(4 * (4 + NETGAMEDIST_HEADER + 1000), 8192);
    NetGameDistStreamT* other = NetGameDistCreateStream(dist, 0, 0x6f746872u, 4096, 4096, 0);  // 'othr'
    static int sOther;
    sOther = 0;
    other->Recv = [](NetGameDistStreamT*, int32_t, int32_t, const void*, uint32_t) { ++sOther; };
    NetGamePacketT forOther = Arriving("x");
    forOther.aBody[0] = 'o', forOther.aBody[1] = 't', forOther.aBody[2] = 'h', forOther.aBody[3] = 'r';
    gLink.arriving.push_back(Arriving("quit"));
    gLink.arriving.push_back(forOther);
    gLink.arriving.push_back(Arriving("after"));
    NetGameDistUpdate(dist);
    EXPECT_EQ(sOther, 1);
    EXPECT_TRUE(heard.empty());
    // Past the room kept (half the input buffer) a message is dropped.
    gLink.arriving.push_back(Arriving(std::string(1000, 'a')));
    gLink.arriving.push_back(Arriving(std::string(1000, 'b')));
    NetGameDistUpdate(dist);
    Stream(dist);
    gLink.open = false;  // kept messages are handed out after the peer went too
    gLink.arriving.push_back(Arriving("last"));
    NetGameDistUpdate(dist);
    EXPECT_EQ(heard, (std::vector<std::string>{"quit", "after", std::string(1000, 'a'), "last"}));
    NetGameDistUpdate(dist);
    EXPECT_EQ(heard.size(), 4u);  // each once
}

TEST_F(NetGameDistTest, ADestroyedHandleFirstSendsWhatWaitsWhileThePeerIsThere) {
    NetGameDistRefT* own = Create(16384, 8192);
    NetGameDistStreamT* stream = NetGameDistCreateStream(own, 0, 0x71756962u, 4096, 4096, 0);
    gLink.windowFull = true;
    ASSERT_EQ(stream->Send(stream, 0, 1, "quit", 4), 4);
    EXPECT_TRUE(gLink.sent.empty());
    gLink.windowFull = false;
    NetGameDistDestroy(own);
    ASSERT_EQ(gLink.sent.size(), 1u);
    EXPECT_EQ(Data(gLink.sent[0]), "quit");

    // To a peer that is gone nothing is sent.
    own = Create(16384, 8192);
    stream = NetGameDistCreateStream(own, 0, 0x71756962u, 4096, 4096, 0);
    gLink.windowFull = true;
    ASSERT_EQ(stream->Send(stream, 0, 1, "late", 4), 4);
    gLink.windowFull = false;
    gLink.open = false;
    NetGameDistDestroy(own);
    EXPECT_EQ(gLink.sent.size(), 1u);
}

}  // namespace

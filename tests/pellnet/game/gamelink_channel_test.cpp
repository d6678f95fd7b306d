// The sequencing of a game link between two channels joined by a simulated
// wire that loses, reorders and duplicates datagrams as a test tells it.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "pellnet/gamelink_channel.h"

namespace {

using pellnet::GameLinkChannel;

using Datagram = std::vector<uint8_t>;

// One direction of the wire: what a channel emitted, waiting to be handed over.
struct Wire {
    std::deque<Datagram> inFlight;
    uint32_t sent = 0;
    static void Emit(void* context, const uint8_t* data, size_t size) {
        auto* wire = static_cast<Wire*>(context);
        wire->inFlight.emplace_back(data, data + size);
        ++wire->sent;
    }
};

NetGamePacketT Packet(uint32_t number, uint8_t kind = 7) {
    NetGamePacketT packet{};
    packet.uKind = kind;
    packet.uLen = sizeof(number);
    memcpy(packet.aBody, &number, sizeof(number));
    return packet;
}

uint32_t NumberOf(const NetGamePacketT& packet) {
    uint32_t number = 0;
    memcpy(&number, packet.aBody, sizeof(number));
    return number;
}

// Ann sends to Bob; Bob's acknowledgements travel back. Each datagram on the
// way is given to `fate`: 0 delivers it, 1 drops it, 2 holds it back behind
// the next one, 3 delivers it twice.
class LinkPair : public ::testing::Test {
protected:
    using Fate = std::function<int(uint32_t index)>;

    void Carry(Wire& wire, GameLinkChannel& to, const Fate& fate, uint32_t& counter) {
        std::deque<Datagram> held;
        while (!wire.inFlight.empty()) {
            Datagram datagram = std::move(wire.inFlight.front());
            wire.inFlight.pop_front();
            switch (fate(counter++)) {
            case 1: break;
            case 2: held.push_back(std::move(datagram)); break;
            case 3:
                to.Arrive(datagram.data(), datagram.size(), now);
                to.Arrive(datagram.data(), datagram.size(), now);
                break;
            default: to.Arrive(datagram.data(), datagram.size(), now); break;
            }
            if (held.size() > 1 || (wire.inFlight.empty() && !held.empty())) {
                to.Arrive(held.front().data(), held.front().size(), now);
                held.pop_front();
            }
        }
        for (const Datagram& late : held) to.Arrive(late.data(), late.size(), now);
    }
    // One round: both ends service their links, the wire carries both ways,
    // Bob reads what is in order.
    void Round(const Fate& forward, const Fate& back, uint32_t stepMs = 50) {
        now += stepMs;
        ann.Service(now, Wire::Emit, &toBob);
        Carry(toBob, bob, forward, forwardCount);
        bob.Service(now, Wire::Emit, &toAnn);
        Carry(toAnn, ann, back, backCount);
        NetGamePacketT packet;
        while (bob.Peek(&packet)) {
            received.push_back(NumberOf(packet));
            bob.Pop();
        }
    }

    GameLinkChannel ann, bob;
    Wire toBob, toAnn;
    uint32_t now = 1000;
    uint32_t forwardCount = 0, backCount = 0;
    std::vector<uint32_t> received;
};

int Clean(uint32_t) { return 0; }

TEST_F(LinkPair, ReliablePacketsArriveOnceAndInOrderWhateverTheWireDoes) {
    struct Case {
        const char* name;
        Fate forward;
        Fate back;
    } cases[] = {
        {"clean", Clean, Clean},
        {"every third lost", [](uint32_t i) { return i % 3 == 2 ? 1 : 0; }, Clean},
        {"pairs swapped", [](uint32_t i) { return i % 2 == 0 ? 2 : 0; }, Clean},
        {"every datagram twice", [](uint32_t) { return 3; }, [](uint32_t) { return 3; }},
        {"acknowledgements lost", Clean, [](uint32_t i) { return i % 4 != 3 ? 1 : 0; }},
        {"a burst lost, then a mix",
         [](uint32_t i) { return i >= 5 && i < 25 ? 1 : int(i % 4); },
         [](uint32_t i) { return i % 5 == 0 ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        ann.Reset();
        bob.Reset();
        toBob = Wire{};
        toAnn = Wire{};
        forwardCount = backCount = 0;
        received.clear();
        // 200 packets, a few per round, more than the window holds in all.
        uint32_t next = 0;
        for (int round = 0; round < 400 && received.size() < 200; ++round) {
            for (int i = 0; i < 3 && next < 200; ++i) {
                if (!ann.Send(Packet(next), true, now, Wire::Emit, &toBob)) break;
                ++next;
            }
            Round(c.forward, c.back);
        }
        std::vector<uint32_t> expected(200);
        for (uint32_t i = 0; i < 200; ++i) expected[i] = i;
        EXPECT_EQ(received, expected) << c.name;
        // Everything acknowledged in the end: nothing left to resend.
        for (int round = 0; round < 5; ++round) Round(Clean, Clean);
        EXPECT_EQ(ann.InFlight(), 0u) << c.name;
    }
}

TEST_F(LinkPair, PlainPacketsAreSentOnceAndALostOneStaysLost) {
    for (uint32_t i = 0; i < 4; ++i) ASSERT_TRUE(ann.Send(Packet(i), false, now, Wire::Emit, &toBob));
    Round([](uint32_t i) { return i == 1 ? 1 : 0; }, Clean);
    for (int round = 0; round < 5; ++round) Round(Clean, Clean);
    EXPECT_EQ(received, (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(toBob.sent, 4u);  // nothing resent, no acknowledgement asked for
    EXPECT_EQ(toAnn.sent, 0u);
}

TEST_F(LinkPair, AFullWindowRefusesUntilTheAcknowledgementsCome) {
    // Bob hears nothing: the window fills and stays full, resending.
    for (uint32_t i = 0; i < NETGAMELINK_WINDOW; ++i)
        ASSERT_TRUE(ann.Send(Packet(i), true, now, Wire::Emit, &toBob)) << i;
    EXPECT_FALSE(ann.Send(Packet(99), true, now, Wire::Emit, &toBob));
    const uint32_t before = toBob.sent;
    Round([](uint32_t) { return 1; }, Clean, pellnet::kGameLinkResendMs);
    EXPECT_EQ(toBob.sent - before, uint32_t(NETGAMELINK_WINDOW));  // all resent after the resend time
    EXPECT_FALSE(ann.Send(Packet(99), true, now, Wire::Emit, &toBob));
    Round(Clean, Clean, pellnet::kGameLinkResendMs);
    EXPECT_EQ(received.size(), size_t(NETGAMELINK_WINDOW));
    EXPECT_TRUE(ann.Send(Packet(99), true, now, Wire::Emit, &toBob));
}

TEST_F(LinkPair, AReaderThatFallsBehindHoldsBackTheSenderInsteadOfLosingPackets) {
    // Bob does not read: his queue fills, and what does not fit is not acknowledged.
    const uint32_t total = NETGAMELINK_WINDOW + 20;
    uint32_t next = 0;
    for (int round = 0; round < 50; ++round) {
        while (next < total && ann.Send(Packet(next), true, now, Wire::Emit, &toBob)) ++next;
        now += pellnet::kGameLinkResendMs;
        ann.Service(now, Wire::Emit, &toBob);
        Carry(toBob, bob, Clean, forwardCount);
        bob.Service(now, Wire::Emit, &toAnn);
        Carry(toAnn, ann, Clean, backCount);
    }
    EXPECT_EQ(bob.Waiting(), uint32_t(NETGAMELINK_WINDOW));
    EXPECT_EQ(next, total);
    EXPECT_EQ(ann.InFlight(), 20u);
    // Reading frees the queue; the rest follows in order.
    for (int round = 0; round < 10; ++round) Round(Clean, Clean, pellnet::kGameLinkResendMs);
    ASSERT_EQ(received.size(), size_t(total));
    for (uint32_t i = 0; i < total; ++i) EXPECT_EQ(received[i], i);
}

TEST_F(LinkPair, MalformedDatagramsAndStaleNumbersChangeNothing) {
    ASSERT_TRUE(ann.Send(Packet(1), true, now, Wire::Emit, &toBob));
    const Datagram good = toBob.inFlight.front();
    std::vector<Datagram> bad = {
        {},
        Datagram(good.begin(), good.begin() + 11),    // shorter than the header
        Datagram(good.begin(), good.end() - 1),       // body shorter than its length
        [&] { Datagram d = good; d.push_back(0); return d; }(),  // longer
    };
    for (const Datagram& d : bad) bob.Arrive(d.data(), d.size(), now);
    EXPECT_EQ(bob.Waiting(), 0u);
    // A number far ahead of the window is not kept.
    Datagram far = good;
    far[4] = 0x10;
    bob.Arrive(far.data(), far.size(), now);
    EXPECT_EQ(bob.Waiting(), 0u);
    // An acknowledgement of what was never sent frees nothing.
    Datagram wild = good;
    wild[8] = 0x7f;
    ann.Arrive(wild.data(), wild.size(), now);
    EXPECT_EQ(ann.InFlight(), 1u);
    bob.Arrive(good.data(), good.size(), now);
    bob.Arrive(good.data(), good.size(), now);
    EXPECT_EQ(bob.Waiting(), 1u);
}

TEST_F(LinkPair, AResetStartsANewConnectionAndForgetsTheOldOne) {
    for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(ann.Send(Packet(i), true, now, Wire::Emit, &toBob));
    Round(Clean, Clean);
    ASSERT_EQ(received.size(), 3u);
    // Bob's end connects again: Ann's end too, and numbering starts over.
    bob.Reset();
    ann.Reset();
    ASSERT_TRUE(ann.Send(Packet(10), true, now, Wire::Emit, &toBob));
    Round(Clean, Clean);
    EXPECT_EQ(received, (std::vector<uint32_t>{0, 1, 2, 10}));
    EXPECT_EQ(ann.InFlight(), 0u);
}

}  // namespace

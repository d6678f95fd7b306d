// The update's file server under clients that hold on: several downloads go
// at once, each has a deadline for its whole request and answer, and the
// places are shared between addresses.
#include "pellnet/server/pelld/update_offer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"

namespace {

using pelld::DownloadDeadlines;
using pelld::UpdateFile;
using pelld::UpdateOffer;
using pelld_test::ConnectFrom;
using pelld_test::Download;
using pelld_test::ReadToEnd;
using pelld_test::SendText;

std::string Bytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131) >> 3);
    return bytes;
}

struct Offer {
    Offer(DownloadDeadlines deadlines, pelld::DownloadBounds places = {}) {
        std::string why;
        started = offer.Start({UpdateFile{"data.bin", "data.bin", Bytes(4u << 20)}, UpdateFile{"small.txt", "small.txt", "hello"}},
                              &why, deadlines, places);
        EXPECT_TRUE(started) << why;
    }
    UpdateOffer offer;
    bool started = false;
};

// A client dribbling its request a byte at a time and one reading its
// answer slowly are served side by side with six honest downloads from
// other addresses, which all come whole while both still hold on.
TEST(UpdateFileServer, SlowClientsHoldNoOtherDownloadUp) {
    Offer server({60000, 1});  // deadlines far off: only serving side by side lets the honest ones through
    ASSERT_TRUE(server.started);
    const uint16_t port = server.offer.Port();
    std::atomic<bool> done{false};
    const int dribbler = ConnectFrom(2, port);
    ASSERT_GE(dribbler, 0);
    std::thread dribbling([&] {
        const std::string request = "GET /data.bin HTTP/1.0\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(4000, 'x');
        for (size_t i = 0; i < request.size() && !done; ++i) {
            SendText(dribbler, request.substr(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const int reader = ConnectFrom(3, port, 4096);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(SendText(reader, "GET /data.bin HTTP/1.0\r\n\r\n"));
    char byte;
    ASSERT_EQ(recv(reader, &byte, 1, 0), 1);  // its answer has begun, and stalls in its small buffer

    const std::string expected = Bytes(4u << 20);
    std::vector<std::string> bodies(6);
    std::vector<std::thread> honest;
    for (int i = 0; i < 6; ++i) honest.emplace_back([&, i] { bodies[size_t(i)] = Download(10 + i, port, "data.bin"); });
    for (std::thread& t : honest) t.join();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(bodies[size_t(i)] == expected) << "download " << i;
    EXPECT_EQ(Download(4, port, "small.txt"), "hello");
    done = true;
    dribbling.join();
    close(dribbler);
    close(reader);
}

// The deadline is for the whole request and the whole answer: a client
// that keeps dribbling, and one that keeps reading a little, are closed
// when their time is up, though neither ever fell silent for long.
TEST(UpdateFileServer, EachConnectionHasADeadlineForItsWholeRequestAndAnswer) {
    Offer server({300, 4u << 20});  // 0.3 s for a request; 4 MiB answered within about 1.3 s
    ASSERT_TRUE(server.started);
    const uint16_t port = server.offer.Port();
    const int dribbler = ConnectFrom(2, port);
    ASSERT_GE(dribbler, 0);
    bool closed = false;
    for (int i = 0; i < 4000 && !closed; ++i) {
        closed = !SendText(dribbler, "G");
        pollfd p {dribbler, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            bool ended = false;
            EXPECT_EQ(ReadToEnd(dribbler, 5, &ended), "") << "no answer to a request that never ended";
            closed = ended;
        }
    }
    EXPECT_TRUE(closed) << "a dribbling request was never cut off";
    close(dribbler);

    const int reader = ConnectFrom(3, port, 4096);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(SendText(reader, "GET /data.bin HTTP/1.0\r\n\r\n"));
    size_t got = 0;
    char chunk[512];
    for (;;) {
        const ssize_t n = recv(reader, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        got += size_t(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // about 100 KB/s: too slow for its deadline
    }
    EXPECT_LT(got, size_t(4u << 20)) << "a slow reader was given all the time it took";
    close(reader);
    EXPECT_EQ(Download(4, port, "small.txt"), "hello");
}

// Eight places, two an address: a crowd of four addresses holding two each
// takes them all; a newcomer from a fifth still downloads (one of the
// crowd's gives up its place), and a crowd address asking for a third is
// turned away.
TEST(UpdateFileServer, ACrowdOfAddressesLeavesANewcomerAPlace) {
    Offer server({60000, 1}, {8, 2});
    ASSERT_TRUE(server.started);
    const uint16_t port = server.offer.Port();
    std::vector<int> crowd;
    for (int address = 2; address < 6; ++address)
        for (int i = 0; i < 2; ++i) {
            crowd.push_back(ConnectFrom(address, port));
            ASSERT_GE(crowd.back(), 0);
            ASSERT_TRUE(SendText(crowd.back(), "GET /dat"));  // and never more
        }
    // A third from a crowd address: closed unanswered.
    const int third = ConnectFrom(2, port);
    ASSERT_GE(third, 0);
    bool ended = false;
    EXPECT_EQ(ReadToEnd(third, 20, &ended), "");
    EXPECT_TRUE(ended);
    close(third);
    EXPECT_EQ(Download(9, port, "small.txt"), "hello");
    // The place it took was one of the crowd's: that one is closed.
    size_t shed = 0;
    for (const int fd : crowd) {
        pollfd p {fd, POLLIN, 0};
        shed += poll(&p, 1, 0) > 0;
    }
    EXPECT_EQ(shed, 1u);
    for (const int fd : crowd) close(fd);
}

// Eight places, one an address: a crowd of eight addresses holds them all
// with a download each that never finishes its request. Past its first
// second the slowest of them gives way: a newcomer from a ninth address
// downloads the update, and so does one after it, in the place the first
// left.
TEST(UpdateFileServer, ACrowdOfOneSlowDownloadPerAddressGivesWay) {
    Offer server({60000, 1}, {8, 1});
    ASSERT_TRUE(server.started);
    const uint16_t port = server.offer.Port();
    std::vector<int> crowd;
    for (int address = 2; address < 10; ++address) {
        crowd.push_back(ConnectFrom(address, port));
        ASSERT_GE(crowd.back(), 0);
        ASSERT_TRUE(SendText(crowd.back(), "GET /dat"));  // and never more
    }
    for (const int newcomer : {20, 21}) {
        SCOPED_TRACE(newcomer);
        const auto start = std::chrono::steady_clock::now();
        std::string got;
        while (got.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            got = Download(newcomer, port, "data.bin");
        EXPECT_EQ(got, Bytes(4u << 20));
    }
    size_t shed = 0;
    for (const int fd : crowd) {
        pollfd p {fd, POLLIN, 0};
        shed += poll(&p, 1, 0) > 0;
        close(fd);
    }
    EXPECT_EQ(shed, 1u);
}

}  // namespace

// The recent-peer ring: the last four distinct names, oldest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/game/peer/recent_peers.h"

namespace {

using Quib::RecentPeers;

// The names from the oldest to the newest.
std::vector<std::string> Order(const RecentPeers& peers) {
    std::vector<std::string> names;
    for (uint32_t k = 0; k < RecentPeers::ENTRIES; ++k) names.push_back(peers.GetNameAt(peers.GetNextIndex() + k));
    return names;
}

TEST(RecentPeers, KeepsTheLastFourDistinctNamesOldestFirst) {
    RecentPeers peers;
    for (const char* name : {"a", "b", "c", "d"}) peers.Record(name, name);
    EXPECT_EQ(Order(peers), (std::vector<std::string>{"a", "b", "c", "d"}));
    peers.Record("e", "e");  // a fifth overwrites the oldest
    EXPECT_EQ(Order(peers), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_EQ(peers.Find("a"), nullptr);

    peers.Record("E", "new");  // the newest again: nothing changes, its value included
    EXPECT_EQ(Order(peers), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_STREQ(peers.Find("e"), "e");

    peers.Record("c", "moved");  // found elsewhere: becomes the newest, the gap closes
    EXPECT_EQ(Order(peers), (std::vector<std::string>{"b", "d", "e", "c"}));
    EXPECT_STREQ(peers.Find("c"), "moved");
}

TEST(RecentPeers, ValuesAndNamesStayInsideTheirFields) {
    RecentPeers peers;
    const std::string longValue(200, 'v');
    peers.Record("averyveryverylongname", longValue.c_str());
    ASSERT_NE(peers.Find("averyveryver"), nullptr);  // kept to 12 characters
    EXPECT_EQ(std::string(peers.Find("averyveryver")).size(), RecentPeers::VALUE_SIZE - 1);
    peers.Record("", "ignored");
    peers.Record(nullptr, "ignored");
    EXPECT_EQ(peers.GetNextIndex(), 1u);
}

}  // namespace

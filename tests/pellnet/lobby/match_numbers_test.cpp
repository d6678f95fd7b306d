// The file of match numbers: read whole and refused unless it is exactly
// "NEXT n" with a number that cannot wrap; a write that fails is tried
// again while the lease still gives numbers, and no number comes twice.
#include "pellnet/server/match_numbers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using pelld::MatchNumbers;

struct NumbersFolder {
    NumbersFolder() {
        char pattern[] = "/tmp/pelld-numbers-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        file = directory + "/matches";
    }
    ~NumbersFolder() {
        rmdir((file + ".new").c_str());
        unlink(file.c_str());
        rmdir(directory.c_str());
    }
    void Write(const std::string& text) const { std::ofstream(file, std::ios::binary) << text; }
    std::string Read() const {
        std::stringstream text;
        text << std::ifstream(file, std::ios::binary).rdbuf();
        return text.str();
    }
    std::string directory, file;
};

TEST(MatchNumbers, AFileIsTakenOnlyWhenItIsOneNumberThatCannotWrap) {
    const struct {
        std::string text;
        uint64_t first;  // 0: refused
    } cases[] = {
        {"NEXT 1", 1},
        {"NEXT 7\n", 7},
        {"NEXT 4611686018427386880\n", MatchNumbers::kMaxNext - MatchNumbers::kLease},
        {"NEXT 4611686018427387904\n", MatchNumbers::kMaxNext},
        {"NEXT 4611686018427387905\n", 0},
        {"NEXT 18446744073709551615\n", 0},
        {"NEXT 18446744073709551616\n", 0},
        {"NEXT 99999999999999999999999\n", 0},
        {"NEXT -5\n", 0},
        {"NEXT +5\n", 0},
        {"NEXT 05\n", 0},
        {"NEXT 0\n", 0},
        {"NEXT  5\n", 0},
        {"NEXT 5 \n", 0},
        {"NEXT 5\r\n", 0},
        {"NEXT 5\n\n", 0},
        {"NEXT 5\nNEXT 9\n", 0},
        {"NEXT 5\n" + std::string(40, ' '), 0},
        {std::string("NEXT 5\0", 7), 0},
        {"NEXT 5x", 0},
        {"NEXT \n", 0},
        {"next 5\n", 0},
        {"", 0},
        {"twelve\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        NumbersFolder folder;
        folder.Write(c.text);
        MatchNumbers numbers(folder.file);
        if (c.text == "NEXT 4611686018427387904\n") {
            // The last number a file may hold: the file is taken, and holds
            // nothing past it, so no number is left to give.
            EXPECT_EQ(numbers.StartError(), "");
            EXPECT_EQ(numbers.Next(), 0u);
            EXPECT_EQ(folder.Read(), c.text);
        } else if (c.first == 0) {
            EXPECT_NE(numbers.StartError().find("not a file of match numbers"), std::string::npos)
                << numbers.StartError();
            EXPECT_FALSE(numbers.Ready());
            EXPECT_EQ(numbers.Next(), 0u);
            EXPECT_EQ(folder.Read(), c.text) << "a refused file is left as it was";
        } else {
            EXPECT_EQ(numbers.StartError(), "");
            EXPECT_EQ(numbers.Next(), c.first);
            EXPECT_EQ(folder.Read(), "NEXT " + std::to_string(c.first + MatchNumbers::kLease) + "\n");
        }
    }
}

// The next lease's write fails (a folder stands where its new file goes):
// the rest of the lease still gives numbers while the write is tried again,
// a start waits only once the lease is used up, and once the write goes
// through the numbers go on; a run started later gives none of them again.
TEST(MatchNumbers, AFailedWriteIsTriedAgainWhileTheLeaseServes) {
    NumbersFolder folder;
    MatchNumbers numbers(folder.file);
    ASSERT_EQ(numbers.StartError(), "");
    ASSERT_EQ(mkdir((folder.file + ".new").c_str(), 0700), 0);
    std::set<uint64_t> given;
    for (uint64_t i = 0; i < MatchNumbers::kLease; ++i) {
        ASSERT_TRUE(numbers.Ready()) << i;
        given.insert(numbers.Next());
    }
    EXPECT_EQ(given.size(), size_t(MatchNumbers::kLease));
    EXPECT_EQ(given.count(0), 0u);
    EXPECT_NE(numbers.WriteError().find("cannot be written"), std::string::npos);
    EXPECT_FALSE(numbers.Ready()) << "the lease is used up and the file still takes no write";
    EXPECT_EQ(numbers.Next(), 0u);
    EXPECT_EQ(folder.Read(), "NEXT " + std::to_string(1 + MatchNumbers::kLease) + "\n");

    ASSERT_EQ(rmdir((folder.file + ".new").c_str()), 0);
    ASSERT_TRUE(numbers.Ready());
    EXPECT_EQ(numbers.WriteError(), "");
    const uint64_t next = numbers.Next();
    EXPECT_EQ(given.count(next), 0u);
    given.insert(next);
    MatchNumbers later(folder.file);
    ASSERT_EQ(later.StartError(), "");
    const uint64_t first = later.Next();
    EXPECT_GT(first, *given.rbegin());
}

}  // namespace

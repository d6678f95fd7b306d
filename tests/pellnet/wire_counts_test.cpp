// Every count the client reads off a server's text, from the one table of
// them: whatever the server names (the most an int holds, a negative, a
// number past 32 bits, more items than follow), the count handed on is
// between 0 and the row's cap and, for items that follow in the same text,
// no more than came. No reader reads a listed field past the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pellnet/wire_counts.h"

namespace {

using pellnet::kWireCounts;
using pellnet::ReadWireCount;
using pellnet::WireCountField;

// The row's key with each item number of its pattern filled in as 0.
std::string Key(const WireCountField& row) {
    char key[64];
    snprintf(key, sizeof key, row.pKey, 0, 0);
    return key;
}

struct Lie {
    const char* name;
    const char* value;
    int32_t named;  // what the number says, as far as 32 bits hold it
};

const Lie kLies[] = {
    {"the most an int holds", "2147483647", INT32_MAX},
    {"negative", "-1", -1},
    {"past 32 bits", "4294967297", INT32_MAX},
    {"more than follow", "5", 5},
};

TEST(WireCounts, EveryListedCountIsBoundedWhateverTheServerSays) {
    for (const WireCountField& row : kWireCounts) {
        ASSERT_GT(row.iCap, 0) << row.pKey;
        for (const Lie& lie : kLies) {
            SCOPED_TRACE(std::string(row.pKey) + ": " + lie.name);
            // One item follows the count: two fields in all.
            const std::string text = Key(row) + "=" + lie.value + " ITEM0.NAME=a";
            const int32_t count = ReadWireCount(text.c_str(), row.id, Key(row).c_str());
            int32_t expected = lie.named < 0 ? 0 : std::min(lie.named, row.iCap);
            if ((row.iFlags & TAGFIELD_COUNT_ITEMS_HERE) != 0) expected = std::min(expected, 1);
            EXPECT_EQ(count, expected);
        }
        // Absent and not a number read as none.
        EXPECT_EQ(ReadWireCount("OTHER=3", row.id, Key(row).c_str()), 0) << row.pKey;
        EXPECT_EQ(ReadWireCount((Key(row) + "=lots A=1 B=2").c_str(), row.id, Key(row).c_str()), 0) << row.pKey;
        EXPECT_EQ(ReadWireCount(nullptr, row.id, Key(row).c_str()), 0) << row.pKey;
    }
}

// As many items as the count names, up to the cap, are believed: the bound
// cuts a lie, never a true count.
TEST(WireCounts, ATrueCountIsKeptUpToTheCap) {
    for (const WireCountField& row : kWireCounts) {
        SCOPED_TRACE(row.pKey);
        for (const int32_t items : {1, row.iCap, row.iCap + 1}) {
            std::string text = Key(row) + "=" + std::to_string(items);
            for (int32_t i = 0; i < items; ++i) text += " I" + std::to_string(i) + "=x";
            EXPECT_EQ(ReadWireCount(text.c_str(), row.id, Key(row).c_str()), std::min(items, row.iCap)) << items;
        }
    }
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A number read off a server's text under one of the listed keys goes
// through the table: a reader that reads one with TagFieldGetNumber (or a
// local Number helper) believes it as it came.
TEST(WireCounts, NoReaderReadsAListedCountPastTheTable) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    if (top == nullptr || *top == '\0') GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    std::set<std::string> keys;
    for (const WireCountField& row : kWireCounts) {
        std::string key = row.pKey;
        if (key.find('%') == std::string::npos) keys.insert(key);
    }
    std::string alternatives;
    for (const std::string& key : keys) alternatives += (alternatives.empty() ? "" : "|") + key;
    const std::regex read("(TagFieldGetNumber\\(TagFieldFind|[^A-Za-z_]Number)\\([^;]*\"(" + alternatives + ")\"");
    std::vector<std::string> faults;
    size_t files = 0;
    for (const char* folder : {"pellnet", "quib", "quibinterface"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(top) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            const std::string relative = std::filesystem::relative(entry.path(), top).generic_string();
            // The server and the test tools read what clients send.
            if (relative.rfind("pellnet/server/", 0) == 0 || relative.rfind("pellnet/testing/", 0) == 0) continue;
            ++files;
            const std::string text = ReadWhole(entry.path());
            for (auto match = std::sregex_iterator(text.begin(), text.end(), read); match != std::sregex_iterator();
                 ++match)
                faults.push_back(relative + ": " + match->str());
        }
    }
    EXPECT_GT(files, 100u) << "the readers were not found under " << top;
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

// Each row names the reader that reads it, and that reader reads it
// through the table.
TEST(WireCounts, EveryRowIsReadWhereItSays) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    if (top == nullptr || *top == '\0') GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    const char* names[] = {
        "kRankCategories", "kRankIndexes",  "kRankVariations",    "kRankColumns",      "kRankRows",
        "kStatbookViews",  "kStatbookRows", "kStatbookCells",     "kTrophies",         "kRoomCategories",
        "kGamePlayers",    "kGameMinSize",  "kGameMaxSize",       "kGamePrivateSlots", "kLeagueItems",
        "kLeagueRivals",   "kOnlineLeagueItems", "kSearchedGames", "kGamecastGames",   "kGamecastPlayers",
        "kSessionGuests",  "kSummaryGuests", "kMatchupSize",      "kMatchupPrivate",
    };
    ASSERT_EQ(sizeof names / sizeof names[0], size_t(pellnet::kWireCountRows)) << "a row without its name here";
    for (int32_t i = 0; i < pellnet::kWireCountRows; ++i) {
        const std::string where = kWireCounts[i].pReadIn;
        const std::string file = where.substr(0, where.find(' '));
        const std::string text = ReadWhole(std::filesystem::path(top) / file);
        EXPECT_NE(text.find(std::string("WireCount::") + names[i]), std::string::npos) << names[i] << " in " << file;
    }
}

}  // namespace

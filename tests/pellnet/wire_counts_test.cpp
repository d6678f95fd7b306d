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
    pellnet::FillItemNumbers(key, row.pKey, 2, 0, 0);
    return key;
}

// Item `i` of the row's items (its outer numbers 0), with a field name where
// the pattern takes any rest.
std::string Item(const WireCountField& row, int32_t i) {
    char item[64];
    pellnet::FillItemNumbers(item, row.pItem, pellnet::NumbersIn(row.pKey), 0, 0);
    std::string text = item;
    const size_t mark = text.find("%d");
    text.replace(mark, 2, std::to_string(i));
    if (!text.empty() && text.back() == '*') text.back() = 'X';
    if (!text.empty() && text.front() == '?') text.front() = 'Q';
    return text;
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
            int32_t expected = lie.named < 0 ? 0 : std::min(lie.named, row.iCap);
            if (row.pItem == pellnet::kBare) {
                // Two items came with it.
                EXPECT_EQ(pellnet::ReadWireCountNumber(lie.value, row.id, 2), std::min(expected, 2));
                continue;
            }
            // One item follows the count, among many other fields: they
            // are no items of it.
            std::string text = Key(row) + "=" + lie.value + (row.pItem != nullptr ? " " + Item(row, 0) + "=a" : "");
            for (int i = 0; i < 40; ++i) text += " OTHER" + std::to_string(i) + "=" + std::to_string(i);
            const int32_t count = ReadWireCount(text.c_str(), row.id);
            if (row.pItem != nullptr) expected = std::min(expected, 1);
            EXPECT_EQ(count, expected);
        }
        if (row.pItem == pellnet::kBare) {
            EXPECT_EQ(pellnet::ReadWireCountNumber(nullptr, row.id, 5), 0) << row.pKey;
            EXPECT_EQ(pellnet::ReadWireCountNumber("lots", row.id, 5), 0) << row.pKey;
            continue;
        }
        // Absent and not a number read as none.
        EXPECT_EQ(ReadWireCount("OTHER=3", row.id), 0) << row.pKey;
        EXPECT_EQ(ReadWireCount((Key(row) + "=lots A=1 B=2").c_str(), row.id), 0) << row.pKey;
        EXPECT_EQ(ReadWireCount(nullptr, row.id), 0) << row.pKey;
    }
}

// A list reaches as far as its last item that came: items past the count
// are not counted, a gap is no end, and keys that only look like items
// (another prefix, a leading zero, a longer number) are none.
TEST(WireCounts, ItemsThatFollowBoundTheCount) {
    using pellnet::WireCount;
    struct Case {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"COUNT=2147483647 PERS_0=a PERS_1=b ADDR_0=1 ADDR_1=2 ADDR_2=3 ADDR_3=4", 2},
        {"COUNT=3 PERS_0=a PERS_2=c", 3},
        {"COUNT=2 PERS_0=a PERS_1=b PERS_5=f", 2},
        {"COUNT=4 PERS_0=a PERS_01=b PERS_1x=c XPERS_3=d", 1},
        {"COUNT=4 PERS_0=a PERS_99999999999=b", 1},
        {"COUNT=1000 \"PERS_3=d\" PERS_0=a", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadWireCount(c.text, WireCount::kGamePlayers), c.expected) << c.text;
    // A key naming items takes their numbers: the indexes of category 2.
    EXPECT_EQ(ReadWireCount("CAT2.IDX=9 IDX2.0=a IDX2.1=b IDX1.5=x", WireCount::kRankIndexes, 2), 2);
    EXPECT_EQ(ReadWireCount("IDX1.2.VARS=9 VAR1.2.0=a VAR1.2.3=d VAR2.2.7=x", WireCount::kRankVariations, 1, 2), 4);
    // One letter, then the number, then the item's field.
    EXPECT_EQ(ReadWireCount("COUNT=50 S0.ID=1 S1.ID=2 S1.NAME=b SS9.ID=3", WireCount::kLeagueItems), 2);
}

// As many items as the count names, up to the cap, are believed: the bound
// cuts a lie, never a true count.
TEST(WireCounts, ATrueCountIsKeptUpToTheCap) {
    for (const WireCountField& row : kWireCounts) {
        SCOPED_TRACE(row.pKey);
        for (const int32_t items : {1, row.iCap, row.iCap + 1}) {
            if (row.pItem == pellnet::kBare) {
                EXPECT_EQ(pellnet::ReadWireCountNumber(std::to_string(items).c_str(), row.id, items),
                          std::min(items, row.iCap));
                continue;
            }
            std::string text = Key(row) + "=" + std::to_string(items);
            for (int32_t i = 0; i < items && row.pItem != nullptr; ++i) text += " " + Item(row, i) + "=x";
            EXPECT_EQ(ReadWireCount(text.c_str(), row.id), std::min(items, row.iCap)) << items;
        }
    }
}

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source text with its comments blanked (line breaks kept).
std::string WithoutComments(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '"') {
            // Skip a string literal (its bytes stay: keys are read in them).
            for (++i; i < out.size() && out[i] != '"' && out[i] != '\n'; ++i)
                if (out[i] == '\\') ++i;
        } else if (out[i] == '\'' && i + 2 < out.size()) {
            i += out[i + 1] == '\\' ? 3 : 2;
        } else if (out[i] == '/' && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (out[i] == '/' && out[i + 1] == '*') {
            for (; i + 1 < out.size() && !(out[i] == '*' && out[i + 1] == '/'); ++i)
                if (out[i] != '\n') out[i] = ' ';
            if (i + 1 < out.size()) out[i] = out[i + 1] = ' ';
        }
    }
    return out;
}

// Whatever reads a number out of a text: the C and C++ libraries' parsers,
// the tag-field number readers, and a loop that adds up decimal digits.
const char kNumberRead[] =
    "\\b(TagFieldGet(Number|Flags|Float|Epoch|Count)|atoi|atol|atoll|atof|strto(l|ul|ll|ull|d|f|ld|imax|umax)|"
    "v?sscanf|fscanf|scanf|sto(i|l|ll|ul|ull|f|d|ld)|from_chars)\\s*\\(|\\*\\s*10\\s*\\+";

// The readers themselves: the tag-field decoder and the two readers every
// other number goes through.
const char* const kReaders[] = {
    "pellnet/tagfield.h",       "pellnet/tagfield_read.cpp", "pellnet/tagfield_codec.cpp", "pellnet/tagfield_scan.cpp",
    "pellnet/wire_counts.h",    "pellnet/wire_values.h",     "pellnet/wire_values.cpp",
};

// A cheap look before the pattern: every form it finds holds one of these.
bool MayReadANumber(const std::string& line) {
    for (const char* part : {"TagFieldGet", "ato", "strto", "scanf", "sto", "from_chars", "10"})
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// Every number the client reads off the wire or a file goes through one
// of two readers: a count, size, index, length or loop bound through
// ReadWireCount and its table, any other through the plain-value readers.
// A number read with anything else (TagFieldGetNumber, atoi, strtol,
// sscanf, a digit loop...) under whatever key fails here.
TEST(WireCounts, EveryNumberReadGoesThroughTheReaders) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    if (top == nullptr || *top == '\0') GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    const std::regex read(kNumberRead);
    std::vector<std::string> faults;
    size_t files = 0;
    for (const char* folder : {"pellnet", "quib", "quibinterface"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(top) / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".c")) continue;
            const std::string relative = std::filesystem::relative(entry.path(), top).generic_string();
            // The server and the test tools read what clients send.
            if (relative.rfind("pellnet/server/", 0) == 0 || relative.rfind("pellnet/testing/", 0) == 0) continue;
            if (std::find(std::begin(kReaders), std::end(kReaders), relative) != std::end(kReaders)) continue;
            ++files;
            std::istringstream lines(WithoutComments(ReadWhole(entry.path())));
            int number = 0;
            for (std::string line; std::getline(lines, line);) {
                ++number;
                if (!MayReadANumber(line) || !std::regex_search(line, read))
                    continue;
                faults.push_back(relative + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    EXPECT_GT(files, 100u) << "the readers were not found under " << top;
    for (const std::string& fault : faults) ADD_FAILURE() << "a number read past the readers: " << fault;
}

// The scan's patterns find each form of a number read, and none of the
// readers' own calls.
TEST(WireCounts, TheScanFindsEveryFormOfANumberRead) {
    const std::regex read(kNumberRead);
    for (const char* line : {
             "const int32_t pages = TagFieldGetNumber(TagFieldFind(text, \"PAGES\"), 0);",
             "n = atoi(value);", "n = std::strtol(a, nullptr, 10);", "n = strtoull(a, &end, 16);",
             "sscanf(text, \"%d\", &n);", "std::from_chars(b, e, n);", "n = std::stoi(s);",
             "for (; *p; ++p) n = n * 10 + (*p - '0');", "uFlags = TagFieldGetFlags(field, 0);",
         })
        EXPECT_TRUE(std::regex_search(line, read)) << line;
    for (const char* line : {
             "const int32_t id = pellnet::ReadWireValue(TagFieldFind(text, \"IDENT\"), 0);",
             "const int32_t n = pellnet::ReadWireCount(text, pellnet::WireCount::kTrophies);",
             "port = pellnet::ParseWireValue(colon + 1, 0, &end);", "total = strtotal(x);",
         })
        EXPECT_FALSE(std::regex_search(line, read)) << line;
    EXPECT_EQ(WithoutComments("a // atoi(x)\nb /* strtol(y) */ c"), "a           \nb                 c");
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
        "kSessionGuests",  "kSummaryGuests", "kMatchupSize",      "kMatchupPrivate",   "kCareerRowsPerPage",
        "kCareerPage",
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

// The table of pelld's bounds against the server's own code: every bound
// the code declares (a constant named kMax..., one a size is compared
// with, a container a state keeps) has its row, and every row is a bound
// the code declares, at the size it declares.
#include "pellnet/server/bounds_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pellnet/server/lobby_server.h"

namespace bounds_table_test {

namespace fs = std::filesystem;
using Key = std::pair<std::string, std::string>;  // file below pellnet/server, name

// The server's sources, as ctest names the tree (ZQ_SOURCE_DIR).
fs::path ServerSources() {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    return top != nullptr ? fs::path(top) / "pellnet" / "server" : fs::path();
}
const fs::path kServer = ServerSources();

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every source file of the server, by its path below pellnet/server.
std::vector<std::pair<std::string, std::string>> Sources() {
    std::vector<std::pair<std::string, std::string>> files;
    if (kServer.empty()) return files;
    for (const auto& entry : fs::recursive_directory_iterator(kServer)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.emplace_back(fs::relative(entry.path(), kServer).generic_string(), Read(entry.path()));
    }
    return files;
}

const pelld::BoundRow* Row(const std::string& file, const std::string& name) {
    for (const pelld::BoundRow& row : pelld::kBoundRows)
        if (file == row.file && name == row.name) return &row;
    return nullptr;
}

// The value of a plain constant expression ("4096", "4u << 20", "10 * 60"),
// false for one that names anything.
bool Evaluate(std::string text, size_t* value) {
    static const std::regex shift(R"(^\(?\s*(\d+)u?\s*\)?\s*<<\s*(\d+)$)"), product(R"(^(\d+)u?(\s*\*\s*(\d+)u?)*$)");
    std::smatch m;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (std::regex_match(text, m, shift)) {
        *value = size_t(std::stoull(m[1])) << std::stoi(m[2]);
        return true;
    }
    if (!std::regex_match(text, product)) return false;
    *value = 1;
    static const std::regex number(R"(\d+)");
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
        *value *= size_t(std::stoull(it->str()));
    return true;
}

// A bound the code declares: a constant named kMax..., or one a
// container's size is compared with, in the file that declares it.
TEST(BoundsTable, EveryBoundTheServerDeclaresHasItsRowAtItsSize) {
    static const std::regex declared(R"(constexpr\s+[\w:]+\s+(k\w+)\s*=\s*([^;]+);)");
    static const std::regex compared(R"((?:size\(\)|count\(\))\s*(?:>=|<)\s*(k\w+))");
    std::set<Key> bounds;
    std::vector<std::pair<Key, std::string>> values;
    std::set<std::string> comparedNames;
    const auto sources = Sources();
    for (const auto& [file, text] : sources) {
        for (std::sregex_iterator it(text.begin(), text.end(), compared), end; it != end; ++it)
            comparedNames.insert((*it)[1]);
    }
    for (const auto& [file, text] : sources)
        for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it) {
            const std::string name = (*it)[1];
            if (name.rfind("kMax", 0) != 0 && comparedNames.count(name) == 0) continue;
            bounds.insert({file, name});
            values.push_back({{file, name}, (*it)[2]});
        }
    ASSERT_GT(bounds.size(), 40u) << "the server's sources are read";
    for (const auto& [key, value] : values) {
        const pelld::BoundRow* row = Row(key.first, key.second);
        EXPECT_NE(row, nullptr) << key.first << " declares " << key.second << " = " << value
                                << ": a bound the table does not name";
        size_t size = 0;
        if (row != nullptr && Evaluate(value, &size)) {
            EXPECT_EQ(row->size, size) << key.first << " " << key.second;
        }
    }
}

// A container a state of the server keeps (a member of a struct in its
// headers) has its row: a bound, or what bounds it.
TEST(BoundsTable, EveryContainerTheServerKeepsHasItsRow) {
    // A member of a struct or class: declared at its first indentation.
    static const std::regex member(R"(^    (?:mutable )?std::(?:vector|deque|map|set)<.*>\s+(\w+)\s*(?:\{.*\})?;.*$)");
    size_t containers = 0;
    for (const auto& [file, text] : Sources()) {
        if (file.size() < 2 || file.substr(file.size() - 2) != ".h") continue;
        std::istringstream lines(text);
        std::smatch m;
        for (std::string line; std::getline(lines, line);) {
            if (!std::regex_match(line, m, member)) continue;
            ++containers;
            EXPECT_NE(Row(file, m[1]), nullptr) << file << " keeps " << m[1] << ": a container the table does not name";
        }
    }
    EXPECT_GT(containers, 30u) << "the server's headers are read";
}

// Every row names a bound or container its file has, and the options'
// rows their defaults.
TEST(BoundsTable, EveryRowIsTheCodes) {
    const pelld::ServerOptions options;
    const std::vector<std::pair<const char*, size_t>> defaults = {
        {"maxSessions", size_t(options.maxSessions)},
        {"maxUnsignedSessions", size_t(options.maxUnsignedSessions)},
        {"maxSessionsPerAddress", size_t(options.maxSessionsPerAddress)},
        {"maxUnsignedPerAddress", size_t(options.maxUnsignedPerAddress)},
        {"accountsPerHour", size_t(options.accountsPerHour)},
        {"accountsPerAddressPerHour", size_t(options.accountsPerAddressPerHour)},
        {"hashThreads", size_t(options.hashThreads)},
        {"messagesPerSecond", size_t(options.messagesPerSecond)},
        {"pushingRequestsPerSecond", size_t(options.pushingRequestsPerSecond)},
        {"messagesReceivedPerSecond", size_t(options.messagesReceivedPerSecond)},
        {"maxOpenMatches", size_t(options.maxOpenMatches)},
    };
    const std::string header = Read(kServer / "lobby_server.h");
    for (const pelld::BoundRow& row : pelld::kBoundRows) {
        SCOPED_TRACE(std::string(row.file) + " " + row.name);
        EXPECT_LE(row.reserved, row.size);
        if (std::string(row.file) == "ServerOptions") {
            bool found = false;
            for (const auto& [name, value] : defaults)
                if (row.name == std::string(name)) {
                    found = true;
                    EXPECT_EQ(row.size, value);
                }
            EXPECT_TRUE(found) << "an option the test does not know";
            EXPECT_NE(header.find(std::string(" ") + row.name + " = "), std::string::npos);
            continue;
        }
        const std::string text = Read(kServer / row.file);
        EXPECT_TRUE(std::regex_search(text, std::regex(std::string(R"(\b)") + row.name + R"(\b)")))
            << "no such bound in its file";
    }
}

}  // namespace bounds_table_test

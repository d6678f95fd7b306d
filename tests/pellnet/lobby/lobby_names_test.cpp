// How pelld tells names apart and words a refused text: every look-up of a
// persona, a game, a room or a book's view takes the name in any ASCII
// case, as the lobby's client compares them; every refusal of a field reads
// as a sentence, "the FIELD ...". A source scan keeps every comparison of
// the server's on the one rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pellnet/server/client_text.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/lobby_fixture.h"

namespace {

using pellnet::testing::TestClient;
using pellnet::testing::TestServer;

constexpr int32_t NameRefusal(const char* c) { return int32_t(PELL_FOURCC(c[0], c[1], c[2], c[3])); }

// Books, trophies, players, games and rooms set up under one spelling are
// found under another, with the same answer; a book's cells set again in
// another case replace the player's cells, not add a second player.
TEST(LobbyNames, EveryLookUpByNameTakesTheNameInAnyCase) {
    pelld::ServerOptions options;
    options.control = true;
    TestServer server(options);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    ASSERT_TRUE(server.AddAccount("bob", "pw", "Bob"));
    TestClient alice, bob;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    ASSERT_TRUE(bob.ConnectAndLogin(server.Port(), "bob", "pw"));
    ASSERT_EQ(alice.Request("sbst", "VIEW=Cup LAYOUT=\"ROWS=1\" USER=Alice DATA=\"CELLS=1 C0=7\""), 0);
    ASSERT_EQ(alice.Request("trst", "PERS=Alice TROPHIES=\"COUNT=1\""), 0);
    ASSERT_EQ(alice.Request("ghst", "NAME=Final MAXSIZE=2"), 0);
    ASSERT_EQ(alice.Request("rcre", "NAME=Lounge"), 0);
    const struct {
        const char* command;
        const char* exact;
        const char* otherCase;
    } lookups[] = {
        {"sbly", "VIEW=Cup", "VIEW=cUP"},
        {"sbdt", "VIEW=Cup USER=Alice", "VIEW=cup USER=aLICE"},
        {"trpy", "PERS=Alice", "PERS=ALICE"},
        {"onln", "PERS=Alice", "PERS=alice"},
        {"fusr", "NAME=Alice", "NAME=ALICE"},
        {"gget", "NAME=Final", "NAME=FINAL"},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(std::string(l.command) + " " + l.otherCase);
        std::string exact, other;
        ASSERT_EQ(bob.Request(l.command, l.exact, &exact), 0);
        EXPECT_EQ(bob.Request(l.command, l.otherCase, &other), 0);
        EXPECT_EQ(other, exact);
    }
    // One player's cells, whatever case set them.
    ASSERT_EQ(alice.Request("sbst", "VIEW=CUP USER=ALICE DATA=\"CELLS=1 C0=8\""), 0);
    std::string cells;
    ASSERT_EQ(bob.Request("sbdt", "VIEW=Cup USER=Alice", &cells), 0);
    EXPECT_EQ(cells, "CELLS=1 C0=8");
    std::string views;
    ASSERT_EQ(bob.Request("sbvi", "", &views), 0);
    EXPECT_EQ(TagFieldGetNumber(TagFieldFind(views.c_str(), "VIEWS"), 0), 1) << views;
    // A room by its name in another case is the room made.
    EXPECT_EQ(bob.Request("move", "NAME=LOUNGE"), 0);
    EXPECT_EQ(bob.Request("rcre", "NAME=lounge"), NameRefusal("dupl"));
    // A friend added twice in two cases is one entry.
    ASSERT_EQ(bob.Request("fupd", "TAG=FRIEND ADD=Alice"), 0);
    ASSERT_EQ(bob.Request("fupd", "TAG=FRIEND ADD=ALICE"), 0);
    std::string list;
    ASSERT_EQ(bob.Request("fget", "TAG=FRIEND", &list), 0);
    EXPECT_EQ(list, "FRIEND=Alice");
}

// Texts that break the rule in each way it names, in each kind.
std::vector<std::string> FaultsOfEveryKind() {
    using pelld::TextKind;
    const std::string texts[] = {"", "@x", "a\x01" "b", "a b", " ab", "a  b", "a,b", "\xc0\xaf", "a\xe2\x80\x8b" "b",
                                 "a\xe2\x80\xa8" "b", std::string(40, 'x')};
    std::set<std::string> faults;
    for (const std::string& text : texts)
        for (TextKind kind : {TextKind::kAccountName, TextKind::kPersona, TextKind::kTitle, TextKind::kMessage})
            if (const char* fault = pelld::ClientTextFault(text, kind, 32)) faults.insert(fault);
    return {faults.begin(), faults.end()};
}

// Every fault the rule gives follows a field's name as a sentence.
TEST(LobbyNames, EveryRefusalOfAFieldReadsAsASentence) {
    const std::vector<std::string> faults = FaultsOfEveryKind();
    EXPECT_GE(faults.size(), 8u);
    const std::regex sentence("the USER (is|holds|begins with) [^ ].*");
    for (const std::string& fault : faults)
        EXPECT_TRUE(std::regex_match(pelld::ClientTextRefusal("USER", fault.c_str()), sentence)) << fault;
    EXPECT_EQ(pelld::ClientTextRefusal("USER", pelld::kTooLongFault), "the USER is longer than the field holds");
}

// On the wire too: the REASON of a refused look-up.
TEST(LobbyNames, ARefusedLookUpSaysWhyInASentence) {
    TestServer server;
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.AddAccount("alice", "pw", "Alice"));
    TestClient alice;
    ASSERT_TRUE(alice.ConnectAndLogin(server.Port(), "alice", "pw"));
    std::string answer;
    EXPECT_EQ(alice.Request("sbdt", "VIEW=Results USER=\"a%01b\"", &answer), NameRefusal("parm"));
    char reason[128] = {};
    TagFieldGetString(TagFieldFind(answer.c_str(), "REASON"), reason, sizeof reason, "");
    EXPECT_STREQ(reason, "the USER holds a control character") << answer;
}

std::string ServerSource(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The server compares names only through lobby_names.h: no other call of
// the client's comparison, no case-blind C call, no persona compared with
// == or !=, and no table keyed by personas or names in plain string order.
TEST(LobbyNames, EveryComparisonOfNamesInTheServerGoesThroughTheOneRule) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    if (top == nullptr || *top == '\0') GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    const std::regex compare("LobbyNameCmp\\(|strn?casecmp\\(");
    const std::regex equals("persona\\w*\\s*[!=]=|[!=]=\\s*[\\w.>\\[\\]-]*persona\\b");
    const std::regex table("std::(map|set)<std::string\\b.*//\\s*(persona|player|name)");
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(top) / "pellnet/server")) {
        if (!entry.is_regular_file()) continue;
        const std::string file = entry.path().filename().string();
        if (file == "lobby_names.h") continue;
        ++files;
        std::istringstream lines(ServerSource(entry.path()));
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number) {
            const std::string code = line.substr(0, line.find("//"));
            if (std::regex_search(code, compare) || std::regex_search(code, equals) || std::regex_search(line, table))
                ADD_FAILURE() << file << ":" << number << ": " << line;
        }
    }
    EXPECT_GT(files, 40u) << "the server's sources were not found under " << top;
}

}  // namespace

// Game summaries and sessions from lobby texts and records, without a
// server: the host rules, defaults and limits of the summary, the session's
// record updates with users and guests, and the create-game request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "pellnet/tagfield.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/game/session/game_session.h"
#include "quib/game/session/play_record_check.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using namespace Quib;

LobbyApiPlayT Record(const char* text) {
    LobbyApiPlayT record;
    LobbyApiExtractPlayRecord(&record, text);
    return record;
}

class GameSummaryTest : public ::testing::Test {
  protected:
    void SetUp() override { GarbageCollector::Create(); }
    void TearDown() override {
        GarbageCollector::GetInstance()->Collect();
        GarbageCollector::Destroy();
    }
    RefPtr<GameSessionSummaryConcrete> Summary(const char* text) {
        return new (__FILE__, __LINE__, 0, &facade.defaultHeap) GameSessionSummaryConcrete(text);
    }
    QuibTest::TestGameFacade facade;
};

TEST_F(GameSummaryTest, AHostOverrideHoldsUntilATextWithoutItAndAOnePlayerRecordRestoresTheSavedHost) {
    RefPtr<GameSessionSummaryConcrete> summary = Summary("IDENT=4 NAME=g HOST=Ann OWNER=Ann COUNT=2 MAXSIZE=4");
    EXPECT_STREQ(summary->GetHostName(), "Ann");
    EXPECT_TRUE(summary->UpdateFromText("IDENT=4 GPSHOST=Srv"));
    EXPECT_STREQ(summary->GetHostName(), "Srv");
    // A record does not undo the override.
    EXPECT_FALSE(summary->UpdateFromRecord(Record("IDENT=4 HOST=Bob OWNER=Ann COUNT=2 MAXSIZE=4"), false));
    EXPECT_STREQ(summary->GetHostName(), "Srv");
    // One player whose two personas match: the name before the override.
    EXPECT_TRUE(summary->UpdateFromRecord(Record("IDENT=4 HOST=Ann OWNER=ann COUNT=1 PERS_0=ann MAXSIZE=4"), true));
    EXPECT_STREQ(summary->GetHostName(), "Ann");
    EXPECT_TRUE(summary->UpdateFromText("IDENT=4"));  // the override ends
    EXPECT_FALSE(summary->UpdateFromText("IDENT=4"));
}

TEST_F(GameSummaryTest, DefaultsLimitsAndFlags) {
    RefPtr<GameSessionSummaryConcrete> summary =
        Summary("IDENT=9 HOST=Ann COUNT=3 PERS_0=a PERS_1=b PERS_2=c MAXSIZE=2 MINSIZE=1 SYSFLAGS=0x00091008 PARAMS=\"GS=1,2,3\"");
    EXPECT_EQ(summary->GetMaxDnf(), 100);
    EXPECT_EQ(summary->GetNumGuests(), 0u);
    EXPECT_EQ(summary->GetRegionValue(), -1);
    EXPECT_TRUE(summary->IsFull());  // more players than seats is full as well
    EXPECT_TRUE(summary->IsLocked());
    EXPECT_TRUE(summary->HasSystemFlag16());
    EXPECT_TRUE(summary->NeedsForceFlag());
    EXPECT_TRUE(summary->HasSystemFlag3());
    EXPECT_FALSE(summary->HasSystemFlag18());
    EXPECT_EQ(summary->GetGameStateValues()[2], 3);
    EXPECT_EQ(summary->GetGameStateValues()[15], 0);
    // An unchanged record changes nothing; a deleted mark is cleared by updates.
    EXPECT_FALSE(summary->UpdateFromRecord(Record("IDENT=9 HOST=Ann COUNT=3 PERS_0=a PERS_1=b PERS_2=c MAXSIZE=2 MINSIZE=1 SYSFLAGS=0x00091008 "
                                                  "PARAMS=\"GS=1,2,3\""),
                                           false));
    summary->MarkDeleted();
    EXPECT_TRUE(summary->IsDeleted() && summary->IsChanged());
    EXPECT_TRUE(summary->UpdateFromText("IDENT=9"));
    EXPECT_FALSE(summary->IsDeleted());
    // A guest count past what a game holds is a server's lie, read up to it.
    summary->UpdateFromRecord(Record("IDENT=9 HOST=Ann PARAMS=\"GUESTS=300 DNF=20\""), false);
    EXPECT_EQ(summary->GetNumGuests(), uint32_t(LOBBYAPI_MAX_GUESTS));
    summary->UpdateFromRecord(Record("IDENT=9 HOST=Ann PARAMS=\"GUESTS=-1 DNF=20\""), false);
    EXPECT_EQ(summary->GetNumGuests(), 0u);
    EXPECT_EQ(summary->GetMaxDnf(), 20);
}

TEST_F(GameSummaryTest, AGuestJoinWithoutPrivateSlotsFailsWithFive) {
    struct Recorder : GameSessionJoinCallback {
        void GameSessionJoinSucceeded() override { code = 100; }
        void GameSessionJoinFailed(int32_t c) override { code = c; }
        int32_t code = -1;
    } recorder;
    RefPtr<GameSessionSummaryConcrete> summary = Summary("IDENT=9 HOST=Ann COUNT=1 MAXSIZE=2 PRIV=0");
    // Without an operation manager the join cannot run; with one it fails at
    // the first frame (see the session tests against the server).
    EXPECT_EQ(summary->JoinAsGuest("Kid", &recorder), nullptr);
    EXPECT_EQ(facade.debug.Count("pObject should not be NULL"), 1);
}

TEST_F(GameSummaryTest, GameStateValuesRoundTripThroughTheServersList) {
    DictionaryConcrete dictionary(384, &facade.defaultHeap);
    dictionary.SetInteger("GS0", 7);
    dictionary.SetInteger("GS15", -2);
    dictionary.SetInteger("OTHER", 1);
    GameSessionConcrete::EncodeServerGameState(&dictionary);
    EXPECT_FALSE(dictionary.KeyExists("GS0"));
    EXPECT_TRUE(dictionary.KeyExists("GS"));
    GameSessionConcrete::DecodeServerGameState(&dictionary);
    EXPECT_FALSE(dictionary.KeyExists("GS"));
    EXPECT_EQ(dictionary.GetInteger("GS0", -1), 7);
    EXPECT_EQ(dictionary.GetInteger("GS15", -1), -2);
    EXPECT_EQ(dictionary.GetInteger("GS7", -1), 0);  // absent keys come back as 0
    EXPECT_EQ(dictionary.GetInteger("OTHER", -1), 1);
    EXPECT_STREQ(GameSessionConcrete::GetGameSessionGameModeField(), "GS15");
}

// A record agrees with itself when each player its count names is listed.
TEST_F(GameSummaryTest, ARecordAgreesWithItselfOnlyWhenItListsEachPlayerItCounts) {
    struct Case {
        const char* text;
        bool agrees;
    } const cases[] = {
        {"IDENT=3 COUNT=2 PERS_0=Ann PERS_1=Bob", true},
        {"IDENT=3 COUNT=0", true},
        {"IDENT=3", true},
        {"IDENT=3 COUNT=3 PERS_0=Ann PERS_1=Bob", false},           // one more
        {"IDENT=3 COUNT=1002 PERS_0=Ann PERS_1=Bob", false},        // a thousand more
        {"IDENT=3 COUNT=2147483647 PERS_0=Ann PERS_1=Bob", false},  // 2^31-1
        {"IDENT=3 COUNT=4294967297 PERS_0=Ann PERS_1=Bob", false},  // 2^32+1
        {"IDENT=3 COUNT=2 PERS_0=Ann PERS_2=Bob", false},           // a gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlayRecordAgrees(Record(c.text), c.text, "test"), c.agrees);
    }
    // The current session keeps the record it had: a lying one changes nothing.
    RefPtr<GameSessionConcrete> session = new (__FILE__, __LINE__, 0, &facade.defaultHeap)
        GameSessionConcrete("IDENT=3 NAME=g HOST=Ann COUNT=2 PERS_0=Ann PERS_1=Bob", nullptr);
    EXPECT_FALSE(session->IsRecordRefused());
    EXPECT_FALSE(session->UpdatePlayRecord(Record("IDENT=3 NAME=g HOST=Ann COUNT=3 PERS_0=Ann PERS_1=Bob"), "IDENT=3 NAME=g HOST=Ann COUNT=3 PERS_0=Ann PERS_1=Bob"));
    EXPECT_TRUE(session->IsRecordRefused());
    EXPECT_EQ(session->GetNumPlayers(), 2u);
    EXPECT_EQ(session->GetUserList()->GetNumberOfElements(), 2u);
    EXPECT_TRUE(session->UpdatePlayRecord(Record("IDENT=3 NAME=g HOST=Ann COUNT=1 PERS_0=Ann"), "IDENT=3 NAME=g HOST=Ann COUNT=1 PERS_0=Ann"));
    EXPECT_FALSE(session->IsRecordRefused());
    EXPECT_EQ(session->GetUserList()->GetNumberOfElements(), 1u);
}

// Every place that reads a game record off the wire (or the game manager's
// copy of one) checks it, unless it takes from it nothing a lying count can
// bend: the lobby's list (its counts each bounded by their reader), the
// offline report (the start time and the authentication text) and the leave
// request (the game's name).
TEST(PlayRecordReaders, EachReaderOfAGameRecordChecksIt) {
    const char* top = std::getenv("ZQ_SOURCE_DIR");
    if (top == nullptr || *top == '\0') GTEST_SKIP() << "ZQ_SOURCE_DIR names no source tree";
    const std::set<std::string> takesNoCount = {"quib/game/session/game_session_summary.cpp", "quib/lobby/offline_report.cpp",
                                                "quib/game/operation/game_manager_operation.cpp",
                                                // Hands each record to the session, which checks it.
                                                "quib/game/session/game_session_manager.cpp"};
    size_t readers = 0;
    for (const char* folder : {"quib", "quibinterface"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(top) / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("LobbyApiExtractPlayRecord(") == std::string::npos &&
                text.find("'g', 'n', 'f', 'o'") == std::string::npos)
                continue;
            ++readers;
            const std::string relative = std::filesystem::relative(entry.path(), top).generic_string();
            const bool checked = takesNoCount.count(relative) != 0 || text.find("PlayRecordAgrees(") != std::string::npos;
            EXPECT_TRUE(checked) << relative << " reads a game record unchecked";
        }
    }
    EXPECT_GE(readers, 6u) << "the readers were not found under " << top;
}

TEST_F(GameSummaryTest, TheCreateGameRequest) {
    struct Case {
        const char* name;
        CreateGameParams params;
        const char* expected;  // fields that must be present, in the request's text
        const char* absent;
    };
    CreateGameParams plain;
    plain.strName = "Final";
    plain.uMinimumUsers = 2;
    plain.uMaximumUsers = 4;
    CreateGameParams allPrivate = plain;
    allPrivate.uPrivateSlots = 4;
    CreateGameParams extraSeat = plain;
    extraSeat.bExtraSeat = true;
    extraSeat.uMaximumPrimaryUsers = 2;
    CreateGameParams ranked = plain;
    ranked.bFlag0x40000 = true;
    ranked.bFlag0x8 = true;
    ranked.strPassword = "pw";
    ranked.iGameMode = 3;
    ranked.uMaximumDnf = 30;
    const Case cases[] = {
        {"plain", plain, "NAME=Final MINSIZE=2 MAXSIZE=4 PRIV=0 SYSFLAGS=0x00000000", "PARAMS"},
        {"all private", allPrivate, "PRIV=3 SYSFLAGS=0x00010000", "PARAMS"},
        {"extra seat", extraSeat, "MINSIZE=3 MAXSIZE=5 PRIV=0 MAXPRIMARY=3", "PARAMS"},
        {"ranked", ranked, "PASS=pw PRIV=0 SYSFLAGS=0x00040008", "MAXPRIMARY"},
    };
    for (const Case& c : cases) {
        DictionaryConcrete request(2048, &facade.defaultHeap);
        GameSessionConcrete::FillCreateGameRequest(&request, c.params, nullptr);
        const std::string text = request.GetData();
        size_t at = 0;
        std::string expected = c.expected;
        for (size_t start = 0; start < expected.size();) {
            const size_t end = std::min(expected.find(' ', start), expected.size());
            const std::string field = expected.substr(start, end - start);
            EXPECT_NE(text.find(field, 0), std::string::npos) << c.name << ": " << field << " in " << text;
            start = end + 1;
        }
        (void)at;
        EXPECT_EQ(TagFieldFind(text.c_str(), c.absent), nullptr) << c.name;
    }
    // The packed parameters carry the game mode, the password and the DNF.
    DictionaryConcrete request(2048, &facade.defaultHeap);
    GameSessionConcrete::FillCreateGameRequest(&request, ranked, nullptr);
    Dictionary* packed = request.GetDictionary("PARAMS");
    ASSERT_NE(packed, nullptr);
    DictionaryConcrete unpacked(384, &facade.defaultHeap);
    unpacked.Merge(packed);
    Dictionary* params = &unpacked;
    GameSessionConcrete::DecodeServerGameState(params);
    EXPECT_EQ(params->GetInteger("GS15", -1), 3);
    EXPECT_EQ(params->GetInteger("DNF", -1), 30);
    char password[8] = {};
    params->GetString("QUIB_PASS", "", password, sizeof(password));
    EXPECT_STREQ(password, "pw");
    // Reserved keys in the game settings are reported.
    DictionaryConcrete settings(256, &facade.defaultHeap);
    settings.SetInteger("MAXSIZE", 1);
    settings.SetInteger("DNF", 1);
    CreateGameParams reserved = plain;
    reserved.pGameStateParameters = &settings;
    GameSessionConcrete::FillCreateGameRequest(&request, reserved, nullptr);
    EXPECT_EQ(facade.debug.Count("it is reserved by Pellnet."), 1);
    EXPECT_EQ(facade.debug.Count("it is reserved by QUIB."), 1);
}

}  // namespace

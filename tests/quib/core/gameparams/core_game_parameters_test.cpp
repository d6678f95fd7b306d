// Core game parameters: what the game facade fills, validation of unset
// fields, the printed lines, the server keys, and the game facade's slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quib/core/base/garbage_collector.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/gameparams/core_game_parameters.h"
#include "quib/core/gameparams/stats_strategy.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

using Quib::CoreGameParametersClient;
using Quib::CoreGameParametersServer;

// A host that sets every client field the defaults leave unset.
class FillingFacade final : public QuibTest::TestGameFacade {
  public:
    // Between them these assignments cover the nine client fields that
    // UnsetClientFieldsAreReportedInFieldOrder finds unset in a fresh client, so one left out here
    // would show up as a report in the first test. The null for m_pGameParametersInviteLaunchApp
    // is a real value: it passes validation and prints as <null>, because null and unset are
    // different states for a pointer field.
    void FillGameParameters(CoreGameParametersClient& p) override {
        p.m_pGameParametersProductDisplayName = "Zarn Football";
        p.m_pGameParametersProductPublishingRegion = "EU";
        p.m_pGameParametersProductSLUS = "SLUS-0001";
        p.m_pGameParametersProductSKU = "PC";
        p.m_pGameParametersLocality = "enGB";
        p.m_pGameParametersInviteLaunchApp = nullptr;
        p.m_pLobbyParametersVersionCode = "1.0";
        p.m_pLoginParametersServerAddress = "127.0.0.1";
        // Skipping this one assignment gives a client with exactly one unset field, which lets a
        // test pin down the full report of a single failure.
        if (setPort) p.m_uLoginParametersServerPort = 10600;
    }
    bool setPort = true;
};

// The facade member is the instance that GameFacade::GetInstance() answers during a test, so what
// the parameters report or print lands in facade.debug.
class GameParametersTest : public ::testing::Test {
  protected:
    // The printed line of a field, without the tab and padding.
    std::string Line(const std::string& field) const {
        // The first match wins, so a test that prints a second time must clear facade.debug first
        // or it reads the old value back.
        for (const std::string& p : facade.debug.prints) {
            // The blanks on both sides make the whole name match, so a name that is only the
            // beginning or the end of a longer one is not mistaken for it.
            const size_t at = p.find(" " + field + " ");
            // The position found serves only as proof of a match. The result starts at the equals
            // sign, so a line ending in " = [5]" comes back as "= [5]".
            if (at != std::string::npos) return p.substr(p.find("= ["));
        }
        // A text instead of a failure here lets the caller's comparison show which expectation had
        // no line.
        return "<missing>";
    }
    FillingFacade facade;
};

TEST_F(GameParametersTest, AFilledClientValidatesAndAnUnsetPortIsReportedOnceByName) {
    CoreGameParametersClient client;
    // Going through GetInstance() also checks that the fixture's facade has registered itself; the
    // later calls use the member directly.
    Quib::GameFacade::GetInstance()->FillGameParameters(client);
    client.Validate();
    EXPECT_TRUE(facade.debug.reports.empty());

    facade.setPort = false;
    // A second client is needed because the first already holds port 10600, and the facade would
    // leave that value in place.
    CoreGameParametersClient noPort;
    facade.FillGameParameters(noPort);
    noPort.Validate();
    // This one is an ASSERT because the next lines index the first report, which must exist.
    ASSERT_EQ(facade.debug.reports.size(), 1u);
    EXPECT_EQ(facade.debug.reports[0].severity, Quib::kSeverityAssertion);
    EXPECT_EQ(facade.debug.reports[0].message, "CoreGameParametersClient: [m_uLoginParametersServerPort] not set");
    EXPECT_EQ(facade.debug.reports[0].expression, "GameParam::Valid(m_uLoginParametersServerPort)");
    noPort.Print();
    // An unset number prints as a marker and not as the raw pattern, so Print can be used on a
    // client that failed validation.
    EXPECT_EQ(Line("m_uLoginParametersServerPort"), "= [<not set>]");
}

TEST_F(GameParametersTest, UnsetClientFieldsAreReportedInFieldOrder) {
    CoreGameParametersClient client;
    // A fresh client has usable defaults for these two, so they are unset by hand to bring a bool
    // and an enum into the list. That makes eleven reports: nine fields without a default and
    // these two.
    client.m_bGameParametersIsPAL = Quib::GameParam::kUnsetBool;
    client.m_eModulePersistenceTicker = Quib::GameParam::kUnsetEnum;
    client.Validate();
    std::vector<std::string> named;
    for (const auto& r : facade.debug.reports) named.push_back(r.message);
    const std::string prefix = "CoreGameParametersClient: [";
    // Comparing the whole list checks the order as well as the names: the bool has to appear
    // between the invite and version code fields, not at the end where a check grouped by type
    // might put it.
    EXPECT_EQ(named, (std::vector<std::string>{
                         prefix + "m_pGameParametersProductDisplayName] not set",
                         prefix + "m_pGameParametersProductPublishingRegion] not set",
                         prefix + "m_pGameParametersProductSLUS] not set", prefix + "m_pGameParametersProductSKU] not set",
                         prefix + "m_pGameParametersLocality] not set", prefix + "m_pGameParametersInviteLaunchApp] not set",
                         prefix + "m_bGameParametersIsPAL] not set", prefix + "m_pLobbyParametersVersionCode] not set",
                         prefix + "m_pLoginParametersServerAddress] not set",
                         prefix + "m_uLoginParametersServerPort] not set",
                         prefix + "m_eModulePersistenceTicker] not set"}));
}

TEST_F(GameParametersTest, ThePrintShowsEachKindOfValue) {
    CoreGameParametersClient client;
    facade.FillGameParameters(client);
    client.m_bGameParametersIsBotMode = Quib::GameParam::kUnsetBool;
    client.m_eGameSetupPeerConnectionMethod = Quib::PeerWeb;
    client.m_eModulePersistenceLobby = Quib::MODULE_PERSISTENT;
    // 7 is neither a named persistence value nor the unset pattern, so it has to print as
    // <invalid>. The second half of the test sets the same field to the unset pattern to show that
    // the two are told apart.
    client.m_eModulePersistenceMessenger = 7;
    client.Print();
    ASSERT_FALSE(facade.debug.prints.empty());
    EXPECT_EQ(facade.debug.prints[0], "\nPrinting CoreGameParametersClient:");
    // A field added to the client changes this count: 36 is the heading plus 35 fields.
    EXPECT_EQ(facade.debug.prints.size(), 36u);  // the heading and one line per field
    // The name is padded to 50 columns. This one has 36 characters, so 14 blanks follow it before
    // " = [5]".
    EXPECT_EQ(facade.debug.prints[1], "\t " + std::string("m_uFacadeParametersMaxExtentionCount") +
                                          std::string(50 - 36, ' ') + " = [5]");
    struct Case {
        const char* field;
        const char* shown;
    } cases[] = {{"m_pGameParametersProductYear", "= [2007]"},
                 {"m_pGameParametersInviteLaunchApp", "= [<null>]"},
                 {"m_bGameParametersIsPAL", "= [false]"},
                 {"m_bGameParametersIsSecure", "= [true]"},
                 {"m_bGameParametersIsBotMode", "= [<not set>]"},
                 {"m_uResourceParametersServerResourceCacheSize", "= [131072]"},
                 {"m_eGameSetupPeerConnectionMethod", "= [PeerWeb]"},
                 {"m_eModulePersistenceLobby", "= [MODULE_PERSISTENT]"},
                 {"m_eModulePersistenceTicker", "= [MODULE_SUSPENDED]"},
                 {"m_eModulePersistenceMessenger", "= [<invalid>]"}};
    for (const Case& c : cases) EXPECT_EQ(Line(c.field), c.shown) << c.field;

    // Without this, Line would find the lines of the first print and return the old values.
    facade.debug.Clear();
    client.m_eGameSetupPeerConnectionMethod = 2;
    client.m_eModulePersistenceMessenger = Quib::GameParam::kUnsetEnum;
    client.Print();
    EXPECT_EQ(Line("m_eGameSetupPeerConnectionMethod"), "= [<invalid>]");
    EXPECT_EQ(Line("m_eModulePersistenceMessenger"), "= [<not set>]");
}

TEST_F(GameParametersTest, TheNetworkStartupStringIsEmptyHere) {
    CoreGameParametersClient client;
    // The buffer is filled without any terminator, so an empty result cannot come from bytes that
    // were already there.
    memset(client.m_strStartupString, 'x', sizeof client.m_strStartupString);
    EXPECT_STREQ(client.GetNetworkStartupString(), "");
    EXPECT_EQ(facade.debug.prints,
              (std::vector<std::string>{"CoreGameParametersClient: Generated Network Startup String []"}));
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(GameParametersTest, ServerKeysOverwriteOnlyTheFieldsTheyName) {
    // The collector exists before the server reads any dictionary, and the inner block ends the
    // server and both dictionaries before Destroy.
    Quib::GarbageCollector::Create();
    {
        CoreGameParametersServer server;
        // Unlike the client, a default server has a value in each field it validates, so no host
        // has to fill it first.
        server.Validate();
        EXPECT_TRUE(facade.debug.reports.empty());

        Quib::DictionaryConcrete onlyMax(256, "QUIB_MAXPLAYERS=8", &facade.defaultHeap);
        // This copy is not read into, so it keeps the defaults that the other server is compared
        // with.
        CoreGameParametersServer before;
        server.ReadFromDictionary(&onlyMax);
        EXPECT_EQ(server.m_uGameParametersMaxPlayers, 8u);
        EXPECT_TRUE(facade.debug.Printed("CoreGameParametersServer: Got updated values from the server, printing new values."));
        EXPECT_TRUE(facade.debug.Printed("\nPrinting CoreGameParametersServer:"));
        // Every other field prints as it did before.
        server.m_uGameParametersMaxPlayers = before.m_uGameParametersMaxPlayers;
        // Two prints are compared, one from each server, and the log is cleared before each so
        // that neither list holds lines from the other or from ReadFromDictionary.
        facade.debug.Clear();
        server.Print();
        const std::vector<std::string> after = facade.debug.prints;
        facade.debug.Clear();
        before.Print();
        EXPECT_EQ(after, facade.debug.prints);
        EXPECT_EQ(after.size(), 15u);

        Quib::DictionaryConcrete many(512,
                                      "QUIB_USERROOM_PREFIX=ABCDEFGHIJKLMNOPQRSTUVWXYZ QUIB_VY_SPAM=5 "
                                      "QUIB_STATS_EMPTY_CELL=n/a QUIB_KEEPALIVEINTERVAL=60000 QUIB_GAMEPORT=0",
                                      &facade.defaultHeap);
        server.ReadFromDictionary(&many);
        // A text that is too long is cut, not refused: of the 26 letters sent, the first 15 are
        // kept.
        EXPECT_STREQ(server.m_strLobbyParametersUserRoomPrefix, "ABCDEFGHIJKLMNO");
        // The key carries 5, yet the field holds 1, so a bool key is reduced to true or false and
        // cannot leave another number in the field.
        EXPECT_EQ(server.m_bSettingsParametersVySpam, 1);
        EXPECT_STREQ(server.m_strStatsParametersEmptyCell, "n/a");
        EXPECT_EQ(server.m_uLobbyKeepAliveInterval, 60000u);
        // A port of 0 counts as set. The check for reports below would fail if validation took
        // zero for a missing value.
        EXPECT_EQ(server.m_uGameParametersGamePort, 0u);
        EXPECT_TRUE(facade.debug.reports.empty());

        // A server that sends the unset pattern gets it reported.
        server.m_strStatsParametersEmptyCell[0] = char(0xFF);
        // Only the first byte differs from the accepted "n/a", so that byte alone is enough for a
        // text field to count as unset.
        server.Validate();
        ASSERT_EQ(facade.debug.reports.size(), 1u);
        EXPECT_EQ(facade.debug.reports[0].message, "CoreGameParametersServer: [m_strStatsParametersEmptyCell] not set");
    }
    Quib::GarbageCollector::Destroy();
}

TEST_F(GameParametersTest, TheGameFacadeSlotsAreReachedThroughTheFreeFunctions) {
    EXPECT_EQ(Quib::GetDebugStrategy(), &facade.debug);
    EXPECT_EQ(Quib::GetDebugManagerStrategy(), &facade.debugManager);
    EXPECT_EQ(Quib::GetDefaultMemoryStrategy(), &facade.defaultHeap);
    EXPECT_EQ(Quib::GetPersistentMemoryStrategy(), &facade.persistentHeap);
    // The interface's own bodies of these three answer null.
    EXPECT_EQ(Quib::GetLobbyStrategy(), nullptr);
    EXPECT_EQ(Quib::GetProductUpdateStrategy(), nullptr);
    EXPECT_EQ(Quib::GetWebMediaStrategy(), nullptr);
}

// A plain TEST has no fixture and so no facade. It relies on the facades of other tests having
// unregistered themselves, and shows that the free functions check for a missing instance before
// they ask it.
TEST(GameFacadeAbsent, EverySlotAnswersNull) {
    EXPECT_EQ(Quib::GameFacade::GetInstance(), nullptr);
    EXPECT_EQ(Quib::GetDebugStrategy(), nullptr);
    EXPECT_EQ(Quib::GetStatsStrategy(), nullptr);
    EXPECT_EQ(Quib::GetWebOfferMemoryStrategy(), nullptr);
}

TEST(StatsStrategy, TheStringStatisticIsCutToTheCallersBuffer) {
    // Only the integer method is overridden, so the calls below run the inherited
    // ExtractStringStat.
    class Stats final : public Quib::StatsStrategy {
      public:
        int32_t ExtractIntegerStat(void*, int32_t) override { return 0; }
    } stats;
    // Six bytes hold five characters and the terminator, which is why "1234567890" comes back as
    // "12345".
    char buffer[6];
    stats.ExtractStringStat(0, "1234567890", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "12345");
    // The buffer still holds "12345" here, so the shorter text must bring its own terminator;
    // without one the result would read "42345".
    stats.ExtractStringStat(7, "42", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "42");
}

}  // namespace

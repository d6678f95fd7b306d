// The net radio through its facade, logged in to the Front End against a
// real lobby server, with the audio served by the tests' HTTP server and a
// fake host strategy that records what it is asked to play.
#include <string>
#include <vector>

#include "engine/filesys/manager.h"
#include "pellnet/nettick.h"
#include "quib/core/base/memory_strategy.h"
#include "quib/core/settings/setting_integer.h"
#include "quib/core/settings/setting_manager.h"
#include "quib/extensions/netradio/net_radio_facade_concrete.h"
#include "quib/extensions/netradio/net_radio_module.h"
#include "tests/quib/extensions/support/extension_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

class FakeRadioHost final : public NetRadioStrategy, public NetRadioGameFacade {
  public:
    void FillNetRadioGameParameters(NetRadioGameParameters& p) override {
        if (fill) {
            p.m_eModulePersistenceNetRadio = persistence;
            p.m_bUseStream = useStream;
        }
    }
    NetRadioStrategy* GetNetRadioStrategy() override { return this; }
    MemoryStrategy* GetDownloadMemory() override { return busy ? nullptr : &downloads; }
    bool IsReadyForDownload() override { return ready; }
    void PlayDownloadedData(const void* data, uint32_t size, const NetRadioMediaInfo&, int32_t firstItem) override {
        played.push_back(std::string(static_cast<const char*>(data), size) + "#" + std::to_string(firstItem));
    }
    void PlayStream(Stream* stream, const NetRadioMediaInfo&, int32_t firstItem) override {
        played.push_back(std::string("stream ") + stream->GetDriveName() + "#" + std::to_string(firstItem));
    }
    void Stop() override { ++stops; }
    const char* GetConfigurationSuffix() override { return suffix.c_str(); }

    CountingMemoryStrategy downloads{MakeFourCharId('r', 'a', 'd', 'i')};
    bool fill = true;
    int32_t persistence = MODULE_SUSPENDED;
    GameParamBool useStream = 0;
    bool busy = false;
    bool ready = true;
    std::string suffix;
    std::vector<std::string> played;
    int stops = 0;
};

class NetRadioTest : public ExtensionTest {
  protected:
    void BeforeLogin() override {
        ASSERT_NE(qv::core::filesys::Manager::CreateInstance(qv::core::filesys::Options()), nullptr);
        game.debugManager.configuration += " NetRadioModule_enabled=1 NetRadioModule_verbosity=0";
        facade->GetDebugManager()->RescanConfig();
        NetRadioFacadeConcrete::CreateFacade();
        radio = NetRadioFacadeConcrete::GetInstance();
    }
    void TearDown() override {
        if (NetRadioFacadeConcrete::GetInstanceIfAny() != nullptr) NetRadioFacadeConcrete::DestroyFacade();
        ExtensionTest::TearDown();
        qv::core::filesys::Manager::DestroyInstance();
    }
    NetRadioModule* Module() { return radio->GetNetRadioModule(); }
    // The user's switch, as the setting manager reports it after a save.
    void Switch(int32_t value) {
        auto* setting = static_cast<SettingInteger*>(facade->GetSettingManager()->GetSetting("O_NetRadio"));
        ASSERT_NE(setting, nullptr);
        setting->SetValue(value);
        setting->Notify(SETTING_EVENT_SAVED);
    }
    bool Logged(const std::string& text) const {
        for (const std::string& line : game.debugManager.logLines)
            if (line.find(text) != std::string::npos) return true;
        return Printed(text);
    }
    // The configuration is read when a module is configured: a new module
    // for the keys the test set.
    void Restart() {
        facade->SetQuibState(QUIB_STATE_SUSPENDED);
        facade->SetQuibState(QUIB_STATE_FRONT_END);
        ASSERT_NE(Module(), nullptr);
    }
    uint32_t Now() const { return static_cast<uint32_t>(NetConnElapsed()); }

    FakeRadioHost host;
    NetRadioFacadeConcrete* radio = nullptr;
};

TEST_F(NetRadioTest, SwitchingOnDownloadsAtOnceAndSchedulesTheNextAfterThePeriod) {
    http.Serve("/radio/item.mp3", "mp3 bytes");
    Configure("CONTENT_AUDIO_URL=" + http.Url("/radio/item.mp3") + " CONTENT_AUDIO_PERIOD=600 CONTENT_AUDIO_RETRY=30");
    Restart();
    ASSERT_NE(Module(), nullptr);
    PumpFor(20);
    EXPECT_TRUE(host.played.empty());

    Switch(1);
    ASSERT_TRUE(PumpUntil([&] { return !host.played.empty(); }));
    EXPECT_EQ(host.played, std::vector<std::string>{"mp3 bytes#1"});
    EXPECT_NE(radio->GetLastDownloadTime(), 0u);
    const int32_t untilNext = int32_t(Module()->GetNextDownloadTime() - Now());
    EXPECT_GT(untilNext, 590000);
    EXPECT_LE(untilNext, 600000);
    EXPECT_TRUE(Logged("NetRadio: Download complete for [" + http.Url("/radio/item.mp3") + "]"));

    // Switching off stops the host's playback.
    const int stops = host.stops;
    Switch(0);
    EXPECT_EQ(host.stops, stops + 1);
    EXPECT_EQ(Module()->GetNextDownloadTime(), 0u);
}

TEST_F(NetRadioTest, TheHostsSuffixSelectsItsOwnKeys) {
    http.Serve("/eu.mp3", "eu");
    http.Serve("/any.mp3", "any");
    host.suffix = "EU";
    Configure("CONTENT_AUDIO_URL_EU=" + http.Url("/eu.mp3") + " CONTENT_AUDIO_URL=" + http.Url("/any.mp3") +
              " CONTENT_AUDIO_PERIOD=600 CONTENT_AUDIO_RETRY=30");
    Restart();
    Switch(1);
    ASSERT_TRUE(PumpUntil([&] { return !host.played.empty(); }));
    EXPECT_EQ(host.played, std::vector<std::string>{"eu#1"});
}

TEST_F(NetRadioTest, WithoutAUrlNothingIsFetchedAndOnlyTheFirstMissIsAnAssertion) {
    Configure("CONTENT_AUDIO_PERIOD=600 CONTENT_AUDIO_RETRY=0");
    Restart();
    Switch(1);
    int assertions = 0;
    int warnings = 0;
    const auto countMisses = [&] {
        assertions = warnings = 0;
        for (const Report& r : game.debug.reports) {
            if (r.message != "CONTENT_AUDIO_URL not found in LobbyConfiguration.") continue;
            (r.severity == kSeverityAssertion ? assertions : warnings) += 1;
        }
        return warnings >= 1 && Logged("NetRadio: StartDownload failed");
    };
    EXPECT_TRUE(PumpUntil(countMisses));
    EXPECT_TRUE(host.played.empty());
    EXPECT_EQ(http.Requests(), 0);
    EXPECT_LE(assertions, 1);  // the first miss of the run may have been an earlier test's
}

TEST_F(NetRadioTest, AFailedOrBusyAttemptIsRetriedAfterTheRetryTime) {
    Configure("CONTENT_AUDIO_URL=" + http.Url("/missing.mp3") + " CONTENT_AUDIO_PERIOD=600 CONTENT_AUDIO_RETRY=45");
    Restart();
    const int stops = host.stops;
    Switch(1);
    ASSERT_TRUE(PumpUntil([&] { return host.stops > stops; }));
    EXPECT_EQ(http.Requests(), 1);
    EXPECT_TRUE(host.played.empty());
    EXPECT_EQ(Module()->GetState(), NetRadioModule::kIdle);
    int32_t untilNext = int32_t(Module()->GetNextDownloadTime() - Now());
    EXPECT_GT(untilNext, 44000);
    EXPECT_LE(untilNext, 45000);

    // A busy host starts nothing either.
    host.busy = true;
    Switch(0);
    Switch(1);
    const int requests = http.Requests();
    PumpFor(20);
    EXPECT_EQ(http.Requests(), requests);
    untilNext = int32_t(Module()->GetNextDownloadTime() - Now());
    EXPECT_GT(untilNext, 44000);
}

TEST_F(NetRadioTest, ARecentDownloadSurvivesTheModuleAndDelaysTheNextOneUntilTheSdkDisconnects) {
    http.Serve("/a.mp3", "a");
    Configure("CONTENT_AUDIO_URL=" + http.Url("/a.mp3") + " CONTENT_AUDIO_PERIOD=600 CONTENT_AUDIO_RETRY=30");
    Restart();
    Switch(1);
    ASSERT_TRUE(PumpUntil([&] { return !host.played.empty(); }));
    const uint32_t last = radio->GetLastDownloadTime();

    // Down to Suspended and back: a new module, the same last download time.
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    EXPECT_EQ(Module(), nullptr);
    facade->SetQuibState(QUIB_STATE_FRONT_END);
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(radio->GetLastDownloadTime(), last);
    Switch(0);
    Switch(1);
    PumpFor(20);
    EXPECT_EQ(host.played.size(), 1u);
    EXPECT_TRUE(Logged("NetRadio: We havn't waited long enough since the last download"));
    EXPECT_GT(int32_t(Module()->GetNextDownloadTime() - Now()), 29000);

    facade->SetQuibState(QUIB_STATE_DISCONNECTED);
    EXPECT_EQ(radio->GetLastDownloadTime(), 0u);
}

TEST_F(NetRadioTest, AReadyStreamIsHandedOverOnceAndSchedulesNothing) {
    http.Serve("/live.mp3", std::string(64 * 1024, 's'));
    radio->GetNetRadioGameParameters()->m_bUseStream = 1;
    Configure("CONTENT_AUDIO_URL=" + http.Url("/live.mp3") + " CONTENT_AUDIO_PERIOD=600 CONTENT_AUDIO_RETRY=30");
    Restart();
    Switch(1);
    ASSERT_TRUE(PumpUntil([&] { return !host.played.empty(); }));
    PumpFor(30);
    EXPECT_EQ(host.played, std::vector<std::string>{"stream NETRADIO:#1"});
    EXPECT_EQ(Module()->GetNextDownloadTime(), 0u);
    EXPECT_EQ(Module()->GetState(), NetRadioModule::kIdle);
}

TEST_F(NetRadioTest, APersistentModuleOutlivesSuspendedAndIsConfiguredOnce) {
    // A second facade of the run, filled for a persistent module.
    NetRadioFacadeConcrete::DestroyFacade();
    host.persistence = MODULE_PERSISTENT;
    NetRadioFacadeConcrete::CreateFacade();
    radio = NetRadioFacadeConcrete::GetInstance();
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    NetRadioModule* module = Module();
    ASSERT_NE(module, nullptr);
    facade->SetQuibState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(Module(), module);
    facade->SetQuibState(QUIB_STATE_SUSPENDED);
    EXPECT_EQ(Module(), module);
    EXPECT_EQ(facade->GetSettingManager(), nullptr);
    facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_EQ(Module(), nullptr);
}

TEST_F(NetRadioTest, TheParametersArePrintedAndAnUnsetOneIsReported) {
    EXPECT_TRUE(Printed("\nPrinting NetRadioGameParameters:"));
    char line[128];
    snprintf(line, sizeof line, "\t %-50s = [%s]", "m_eModulePersistenceNetRadio", "MODULE_SUSPENDED");
    EXPECT_TRUE(Printed(line));
    snprintf(line, sizeof line, "\t %-50s = [%s]", "m_bUseStream", "false");
    EXPECT_TRUE(Printed(line));

    NetRadioFacadeConcrete::DestroyFacade();
    host.useStream = GameParam::kUnsetBool;
    NetRadioFacadeConcrete::CreateFacade();
    EXPECT_EQ(Reports("NetRadioGameParameters: [m_bUseStream] not set"), 1);
    snprintf(line, sizeof line, "\t %-50s = [%s]", "m_bUseStream", "<not set>");
    EXPECT_TRUE(Printed(line));
}

}  // namespace
}  // namespace QuibTest

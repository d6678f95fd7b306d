// What the league tests share: Alice logged in to the Front End against a
// real lobby server (with the real persistent lobby and user modules), the
// host's online-leagues game facade as a test double, a telemetry recorder,
// and more logged-in lobby clients that set up leagues and schedules.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pellnet/netconn.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/extensions/onlineleagues/online_leagues_game_facade.h"
#include "quib/lobby/lobby_install.h"
#include "quib/lobby/lobby_persistent.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {

class TestOnlineLeaguesStrategy final : public Quib::OnlineLeaguesStrategy {
  public:
    void FormatGameResult(int32_t type, const char* text, char* buffer, uint32_t size) override {
        snprintf(buffer, size, "%d:%s", type, text);
    }
    void GetTeamName(int32_t team, char* buffer, uint32_t size) override { snprintf(buffer, size, "Team%d", team); }
    int32_t GetPointsPerWin() override { return 2; }
    int32_t GetPointsPerLoss() override { return 0; }
    int32_t GetPointsPerTie() override { return 1; }
};

class TestOnlineLeaguesGameFacade final : public Quib::OnlineLeaguesGameFacade {
  public:
    explicit TestOnlineLeaguesGameFacade(Quib::MemoryStrategy* memory) : m_pMemory(memory) {}
    Quib::OnlineLeaguesStrategy* GetOnlineLeaguesStrategy() override { return &strategy; }
    Quib::MemoryStrategy* GetOnlineLeaguesMemoryStrategy() override { return m_pMemory; }
    TestOnlineLeaguesStrategy strategy;

  private:
    Quib::MemoryStrategy* m_pMemory;
};

class LeagueTelemetryRecorder final : public Quib::TelemetrySink {
  public:
    void LogEvent(uint32_t, uint32_t group, const char* text) override {
        char code[5] = {char(group >> 24), char(group >> 16), char(group >> 8), char(group), 0};
        events.push_back(std::string(code) + " " + text);
    }
    bool Saw(const std::string& event) const {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }
    std::vector<std::string> events;
};

// Alice in the Front End. `BeforeLogin` runs once the SDK facade exists
// (the place where the host creates its extension facades).
class LeagueTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        Quib::InstallLobbyModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        hostFacade = std::make_unique<TestOnlineLeaguesGameFacade>(&listHeap);
        Quib::SetTelemetrySink(&telemetry);
        BeforeLogin();
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
    }
    void TearDown() override {
        AfterTest();
        for (auto& c : clients) c.reset();
        LoginTest::TearDown();
        Quib::SetTelemetrySink(nullptr);
        hostFacade.reset();
        EXPECT_EQ(listHeap.Outstanding(), 0u);
    }
    virtual void BeforeLogin() {}
    virtual void AfterTest() {}

    // Another logged-in lobby client under that persona.
    pellnet::testing::TestClient& Client(const std::string& persona) {
        const std::string account = persona + "-acct";
        EXPECT_TRUE(server.AddAccount(account, "pw-" + persona, persona));
        clients.push_back(std::make_unique<pellnet::testing::TestClient>());
        EXPECT_TRUE(clients.back()->ConnectAndLogin(server.Port(), account, "pw-" + persona));
        return *clients.back();
    }
    // A raw lobby request of a client, answered with its code; the text of
    // the reply goes to `reply` when given.
    int32_t Raw(pellnet::testing::TestClient& client, const char* command, const std::string& text,
                std::string* reply = nullptr) {
        struct Answer {
            bool done = false;
            int32_t code = 0;
            std::string text;
        } answer;
        EXPECT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC(command[0], command[1], command[2], command[3]),
                                    text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT* m, void* a) {
                                        auto* out = static_cast<Answer*>(a);
                                        out->done = true;
                                        out->code = m->iCode;
                                        out->text.assign(m->pData, size_t(m->iSize));
                                    },
                                    &answer),
                  0);
        EXPECT_TRUE(PumpUntil([&] {
            NetConnIdle();
            return answer.done;
        }));
        if (reply != nullptr) *reply = answer.text;
        return answer.code;
    }
    // The value of a field of a tag-field text.
    static std::string FieldOf(const std::string& text, const char* key) {
        char value[256] = "";
        TagFieldGetString(TagFieldFind(text.c_str(), key), value, sizeof value, "");
        return value;
    }

    CountingMemoryStrategy listHeap{0};
    std::unique_ptr<TestOnlineLeaguesGameFacade> hostFacade;
    LeagueTelemetryRecorder telemetry;
    std::vector<std::unique_ptr<pellnet::testing::TestClient>> clients;
};

// Records the outcome of one online- or interactive-league request.
class Outcome {
  public:
    void Success() { results.push_back(-1); }
    void Failure(int32_t code) { results.push_back(code); }
    bool Done() const { return !results.empty(); }
    std::vector<int32_t> results;  // -1 success, else the failure code
};

}  // namespace QuibTest

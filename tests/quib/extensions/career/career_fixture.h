// What the career tests share: an SDK facade in Front End over a real lobby
// server (a logged-in handle lent to the SDK, the real user modules, the
// facade tests' fake lobby setup, no game sessions or resources), the
// career facade with its manager, a career game facade whose strategy
// marks each formatted cell, and the statbooks the server holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/netconn.h"
#include "pellnet/testing/lobby_fixture.h"
#include "pellnet/testing/statbook_fixture.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/base/garbage_collector.h"
#include "quib/core/operation/operation_manager.h"
#include "quib/extensions/career/career_facade_concrete.h"
#include "quib/extensions/career/career_statbook_concrete.h"
#include "quib/users/users_install.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {

using pellnet::testing::kNoCell;
using pellnet::testing::StatbookRow;

// Formats a cell as "<code>:<raw>", so a test sees the code it was given;
// code 0 copies the raw text, as the host does for codes it does not know.
class TestCareerGameFacade final : public Quib::CareerGameFacade, public Quib::CareerStrategy {
  public:
    void FillCareerGameParameters(Quib::CareerGameParameters& p) override {
        p.m_bAddViewCompareToActionPop = addCompare ? 1 : 0;
        p.m_uCareerParametersMaxStatbooks = maxStatbooks;
        p.m_strCareerParametersTrophyLoadingImage = "loading";
        p.m_strCareerParametersTrophyFailureImage = "failed";
    }
    Quib::CareerStrategy* GetCareerStrategy() override { return this; }
    void FormatGameResult(const char* statbook, int32_t code, const char* raw, char* buffer, uint32_t size) override {
        if (code == 0)
            snprintf(buffer, size, "%s", raw);
        else
            snprintf(buffer, size, "%d:%s", code, raw);
        lastStatbook = statbook;
    }
    bool addCompare = true;
    uint32_t maxStatbooks = 8;
    std::string lastStatbook;
};

template <class Loaded>
class LoadRecorder final : public Quib::CareerCallback<Loaded> {
  public:
    void CareerLoadSuccess(Loaded* loaded) override {
        ++successes;
        last = loaded;
    }
    void CareerLoadFailure(int32_t code) override { failures.push_back(code); }
    bool Done() const { return successes + failures.size() > 0; }
    int successes = 0;
    std::vector<int32_t> failures;
    Loaded* last = nullptr;
};

class SetupRecorder final : public Quib::LobbySetupCallback {
  public:
    void LobbySetupStrategyComplete(Quib::Operation*, bool success) override { results.push_back(success); }
    std::vector<bool> results;
};

class CareerTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        Quib::InstallUserModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::GameSessionManager, Quib::GroupModuleFactory{});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::ResourceManager, Quib::GroupModuleFactory{});
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "secret-pw", "Alice"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "alice", "secret-pw"));
        Quib::SetLobbyHandle(client.Lobby());
        sdk = Create();
        ASSERT_NE(sdk, nullptr);
    }
    void TearDown() override {
        if (Quib::CareerFacadeConcrete::PeekInstance() != nullptr) Quib::CareerFacadeConcrete::DestroyFacade();
        Collect();
        if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
        Quib::SetLobbyHandle(nullptr);
        FacadeTest::TearDown();
    }

    // The career facade, and the SDK in Front End with the career manager.
    void StartCareer() {
        Quib::CareerFacadeConcrete::CreateFacade();
        ASSERT_NE(Quib::CareerFacadeConcrete::PeekInstance(), nullptr);
        // The SDK's own lobby handle is replaced by the logged-in one, and
        // the local user is the client's persona.
        sdk->SetQuibState(Quib::QUIB_STATE_CONNECTED_TO_LOBBY);
        Quib::SetLobbyHandle(client.Lobby());
        sdk->SetLobbyLoginSlotIndex(0);
        static_cast<FakeLoginSlot*>(sdk->GetLoginSlot(0))->loginName = "Alice";
        sdk->SetQuibState(Quib::QUIB_STATE_FRONT_END);
        ASSERT_NE(Manager(), nullptr);
    }
    Quib::CareerManagerConcrete* Manager() {
        Quib::CareerFacadeConcrete* facade = Quib::CareerFacadeConcrete::PeekInstance();
        return facade != nullptr ? facade->GetCareerManager() : nullptr;
    }
    // Runs the manager's lobby setup step to its end; its outcome.
    bool DownloadViews() {
        if (gLobbySetup == nullptr || gLobbySetup->participants.empty()) return false;
        SetupRecorder setup;
        Quib::RefPtr<Quib::Operation> op = gLobbySetup->participants.back()->Start(&setup);
        if (!PumpUntil([&] { return !setup.results.empty(); })) return false;
        return setup.results[0];
    }
    void Collect() {
        if (Quib::GarbageCollector* collector = Quib::GarbageCollector::GetInstance()) collector->Collect();
    }
    void Frame() { Quib::GetOperationManagerConcrete()->Process(); }
    template <class Condition>
    bool PumpUntil(Condition condition, int deadlineMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            NetConnIdle();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            NetConnIdle();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    template <class Loaded>
    bool Wait(LoadRecorder<Loaded>& recorder) {
        return PumpUntil([&] { return recorder.Done(); });
    }
    void ServeView(const std::string& view, const std::vector<StatbookRow>& rows) {
        ASSERT_TRUE(pellnet::testing::SetStatbookView(client.Lobby(), view, view + " view", "table", rows));
    }
    void ServeCells(const std::string& view, const std::string& user, const std::vector<std::string>& cells) {
        ASSERT_TRUE(pellnet::testing::SetStatbookCells(client.Lobby(), view, user, cells));
    }
    int Reported(const std::string& text) { return game.debug.Count(text); }

    TestCareerGameFacade careerGame;
    pellnet::testing::TestServer server;
    pellnet::testing::TestClient client;
    Quib::FacadeConcrete* sdk = nullptr;
};

}  // namespace QuibTest

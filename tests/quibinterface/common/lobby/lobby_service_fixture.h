// What the lobby service tests share: the lobby tests' logged-in user against
// a real lobby server, the script runtime's allocator for the adaptors, and
// an event sink that records what the services send to the scripts.
#pragma once

#include <string>
#include <vector>

#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "quib/game/session/game_session_install.h"
#include "quibinterface/common/adaptors/script_event_sink.h"
#include "tests/quib/lobby/lobby_fixture.h"
#include "tests/quibinterface/common/lobby/recording_collections.h"
#include "tests/support/kiv_host.h"

namespace bindtest {

class EventLog final : public IScriptEventSink {
  public:
    EventLog() { SetScriptEventSink(this); }
    ~EventLog() { SetScriptEventSink(nullptr); }
    // "adaptor|event|parameter|identifier"; tests mostly ask for "event|parameter".
    void CallScriptEvent(const char* adaptor, const char* event, const char* parameter,
                         const char* identifier) override {
        full.push_back(std::string(adaptor) + "|" + event + "|" + parameter + "|" + identifier);
        events.push_back(std::string(event) + "|" + parameter);
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : events) n += e == event ? 1 : 0;
        return n;
    }
    bool Saw(const std::string& event) const { return Count(event) > 0; }
    void Clear() {
        events.clear();
        full.clear();
    }
    std::vector<std::string> events;
    std::vector<std::string> full;
};

class LobbyServiceTest : public QuibTest::LobbyTest {
  protected:
    // The lobby tests' set-up, with the real game session manager too.
    void SetUp() override {
        LoginTest::SetUp();
        Quib::InstallLobbyModules();
        Quib::InstallGameSessionModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&QuibTest::CreateLobbySetup});
        game.debugManager.configuration += " LobbyPersistent_enabled=1 LobbyPersistent_verbosity=0"
                                           " LobbyModule_enabled=1 LobbyModule_verbosity=0";
        facade->GetDebugManager()->RescanConfig();
        InstallMoreModules();
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
        lobby = Quib::GetLobby();
        persistent = Quib::GetLobbyPersistent();
        ASSERT_NE(lobby, nullptr);
        ASSERT_NE(persistent, nullptr);
        ASSERT_TRUE(server.AddAccount("bob", "bobs-pw", "Bob"));
        ASSERT_NE(KivInitializeAllocator(256 * 1024, 256 * 1024, 256 * 1024, 256 * 1024), nullptr);
        ASSERT_TRUE(DownloadCategories());
    }
    void TearDown() override {
        KivDelayedRelease::Flush();
        KivShutdownAllocator();
        LobbyTest::TearDown();
    }
    // Factories of further modules, installed before the login.
    virtual void InstallMoreModules() {}
    // A room of the operator's; its identifier once the lobby lists it.
    int32_t AddRoom(const std::string& text) {
        if (Admin(text) != 0) return -1;
        const int32_t id = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "IDENT"), -1);
        return PumpUntil([&] { return lobby->FindRoomRecord(id) != nullptr; }) ? id : -1;
    }
    int32_t AddCategory(const std::string& text) {
        char body[512] = {};
        TagFieldSetString(body, sizeof body, "CAT", text.c_str());
        if (Admin(body) != 0) return -1;
        const int32_t index = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "CAT"), -1);
        return DownloadCategories() ? index : -1;
    }
    bool PumpUntilEvent(const std::string& event) {
        return PumpUntil([&] { return log.Saw(event); });
    }
    // A few frames with nothing expected.
    void Settle(int ms = 100) { PumpUntil([] { return false; }, ms); }

    zqtest::KivHost host;
    EventLog log;
};

}  // namespace bindtest

// What the game request tests share: Alice logged in to the Front End
// through the facade with the real lobby, persistent lobby and game session
// manager, and other lobby clients that host games on their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pellnet/gamemanager.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/game/session/game_session_install.h"
#include "quib/game/session/game_session_manager.h"
#include "quib/lobby/games/lobby_games.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_install.h"
#include "quib/lobby/lobby_persistent.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {

struct TelemetryLog final : Quib::TelemetrySink {
    void LogEvent(uint32_t, uint32_t group, const char* text) override {
        char code[5] = {char(group >> 24), char(group >> 16), char(group >> 8), char(group), 0};
        events.push_back(std::string(code) + ":" + text);
    }
    bool Saw(const std::string& event) const {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }
    std::vector<std::string> events;
};

// A lobby client with its own game manager.
struct Player {
    pellnet::testing::TestClient client;
    GameManagerRefT* games = nullptr;
    ~Player() {
        if (games != nullptr) GameManagerDestroy(games);
    }
};

class LobbyGamesTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        Quib::InstallLobbyModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        Quib::InstallGameSessionModules();
        Quib::InstallLobbyGames();
        InstallMoreModules();
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
        sessions = Quib::GetGameSessionManagerConcrete();
        ASSERT_NE(sessions, nullptr);
        previousSink = Quib::GetTelemetrySink();
        Quib::SetTelemetrySink(&telemetry);
    }
    void TearDown() override {
        Quib::SetTelemetrySink(previousSink);
        players.clear();
        sessions = nullptr;
        LoginTest::TearDown();
    }

    // Factories of further modules, installed before the login.
    virtual void InstallMoreModules() {}

    // A new player hosts a game; answers its identifier (-1 on failure).
    int32_t Hosts(const std::string& name, const std::string& settings = "MAXSIZE=2") {
        auto player = std::make_unique<Player>();
        const std::string account = "p" + std::to_string(players.size());
        EXPECT_TRUE(server.AddAccount(account, "pw", name));
        if (!player->client.ConnectAndLogin(server.Port(), account, "pw")) return -1;
        player->games = GameManagerCreate(player->client.Lobby());
        struct Reply {
            bool in = false;
            int32_t code = -1;
            int32_t id = -1;
        } reply;
        const std::string text = "NAME=" + name + " " + settings;
        EXPECT_GT(GameManagerHostCb(player->games, text.c_str(),
                                    [](GameManagerRefT*, const LobbyMsgT* m, void* c) {
                                        auto* r = static_cast<Reply*>(c);
                                        r->in = true;
                                        r->code = m->iCode;
                                        r->id = TagFieldGetNumber(TagFieldFind(m->pData, "IDENT"), -1);
                                    },
                                    &reply),
                  0);
        if (!PumpUntil([&] { return reply.in; }) || reply.code != 0) return -1;
        players.push_back(std::move(player));
        // Alice's frames take the announcements in.
        for (int i = 0; i < 10; ++i) Frame();
        return reply.id;
    }

    // What Alice hosts: a game of mode 1 for two players.
    static Quib::LobbyCreateGameParams TwoPlayerGame(const char* name) {
        Quib::LobbyCreateGameParams params;
        params.iGameMode = 1;
        params.uMaximumUsers = 2;
        params.strName = name;
        return params;
    }

    Quib::GameSessionManagerConcrete* sessions = nullptr;
    TelemetryLog telemetry;
    Quib::TelemetrySink* previousSink = nullptr;
    std::vector<std::unique_ptr<Player>> players;
};

}  // namespace QuibTest

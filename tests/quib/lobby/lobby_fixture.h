// What the lobby tests share: a user logged in to the Front End against a
// lobby server on an ephemeral loopback port, with the real persistent
// lobby, lobby and room list, and a second lobby client ("bob") that enters
// rooms on its own. The lobby setup is the login tests' stand-in, so the
// lobby's own setup step is started by hand where a test needs the room
// categories.
#pragma once

#include <string>
#include <vector>

#include "pellnet/roomapi.h"
#include "pellnet/tagfield.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/debug/debug_manager.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/lobby/lobby_concrete.h"
#include "quib/lobby/lobby_install.h"
#include "quib/lobby/lobby_persistent.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {

class StepRecorder final : public Quib::LobbySetupCallback {
  public:
    void LobbySetupStrategyComplete(Quib::Operation*, bool success) override { results.push_back(success); }
    std::vector<bool> results;
};

class LobbyTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        Quib::InstallLobbyModules();
        // Keep the login tests' setup: it completes at once.
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        game.debugManager.configuration += " LobbyPersistent_enabled=1 LobbyPersistent_verbosity=0"
                                           " LobbyModule_enabled=1 LobbyModule_verbosity=0";
        facade->GetDebugManager()->RescanConfig();
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
        lobby = Quib::GetLobby();
        persistent = Quib::GetLobbyPersistent();
        ASSERT_NE(lobby, nullptr);
        ASSERT_NE(persistent, nullptr);
        ASSERT_TRUE(server.AddAccount("bob", "bobs-pw", "Bob"));
    }
    void TearDown() override {
        lobby = nullptr;
        persistent = nullptr;
        LoginTest::TearDown();
    }

    // A line some module printed or logged.
    bool Logged(const std::string& text) const {
        if (game.debug.Printed(text)) return true;
        for (const std::string& line : game.debugManager.logLines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    int CountLogged(const std::string& text) const {
        int n = 0;
        for (const std::string& line : game.debugManager.logLines) n += line.find(text) != std::string::npos ? 1 : 0;
        std::lock_guard<std::mutex> lock(game.debug.printsMutex);
        for (const std::string& line : game.debug.prints) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // Runs the lobby's setup step (the category download) to its end.
    bool DownloadCategories() {
        StepRecorder step;
        Quib::RefPtr<Quib::Operation> operation = lobby->GetSetupParticipant()->Start(&step);
        return PumpUntil([&] { return !step.results.empty(); }) && step.results[0];
    }

    // A request of the second client, answered; its code.
    int32_t Ask(pellnet::testing::TestClient& client, const char* command, const std::string& text) {
        struct Reply {
            bool done = false;
            int32_t code = -1;
            std::string body;
        } reply;
        const int32_t id = LobbyApiRequestCB(
            client.Lobby(), PELL_FOURCC(command[0], command[1], command[2], command[3]), text.c_str(),
            [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
                auto* r = static_cast<Reply*>(c);
                r->done = true;
                r->code = m->iCode;
                r->body = m->pData != nullptr ? m->pData : "";
            },
            &reply);
        if (id <= 0 || !PumpUntil([&] { return reply.done; })) return -1;
        lastBody = reply.body;
        return reply.code;
    }
    // The operator's request (control on).
    int32_t Admin(const std::string& text) {
        pellnet::testing::TestClient control;
        if (!control.ConnectAndLogin(server.Port(), "bob", "bobs-pw")) return -1;
        return Ask(control, "radm", text);
    }
    // Pushes a lobby message to every logged-in user.
    void Push(const std::string& type, const std::string& body) {
        char text[512] = {};
        TagFieldSetString(text, sizeof text, "PUSH", type.c_str());
        TagFieldSetString(text, sizeof text, "BODY", body.c_str());
        Script(text);
    }

    Quib::LobbyConcrete* lobby = nullptr;
    Quib::LobbyPersistentConcrete* persistent = nullptr;
    std::string lastBody;
};

}  // namespace QuibTest

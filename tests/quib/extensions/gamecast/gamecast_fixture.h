// What the gamecast tests share: Alice in the Front End with the gamecast
// facade and its manager, other lobby clients that play started games and
// watch them, and raw lobby requests answered with their code.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pellnet/lobbyapi.h"
#include "quib/core/base/facade_link.h"
#include "quib/extensions/gamecast/gamecast_facade_concrete.h"
#include "quib/extensions/gamecast/gamecast_manager_concrete.h"
#include "quib/game/peer/peer_connection_manager.h"
#include "quib/game/session/game_session_install.h"
#include "tests/quib/extensions/support/extension_fixture.h"

namespace QuibTest {

// Puts several players on one lobby server: the SDK's own user and the extra clients that Join
// logs in. The gamecast facade is created ahead of the login, and the host here fills in the
// length of a broadcast row, 20 values by default. Tests then send raw requests through Ask, which
// pumps until the answer arrives, and read what the server pushed to a client from that client's
// own list.
class FakeGamecastHost final : public Quib::GamecastGameFacade {
  public:
    void FillGamecastGameParameters(Quib::GamecastGameParameters& p) override { p.m_uNumBroadcastValues = values; }
    uint32_t values = 20;
};

// A lobby client that records every message the server pushes to it.
struct LobbyClient {
    pellnet::testing::TestClient client;
    std::vector<std::pair<std::string, std::string>> pushes;  // type, text
    int32_t callback = 0;

    // Static to fit the lobby's callback type; the client itself travels as the context, so it
    // must stay at one address while registered.
    static void Heard(LobbyApiRefT*, int32_t, const LobbyMsgT* m, void* context) {
        if (m->iIdent != 0) return;
        const uint32_t t = m->uKind;
        // Unpacks the kind into four characters, highest byte first, so tests can ask for "$sup"
        // by name. Missing data is stored as an empty text.
        static_cast<LobbyClient*>(context)->pushes.emplace_back(
            std::string{char(t >> 24), char(t >> 16), char(t >> 8), char(t)}, m->pData != nullptr ? m->pData : "");
    }
    // Returns copies in order of arrival. The list is never emptied, so tests wait for a total,
    // such as a third "$cas".
    std::vector<std::string> Texts(const std::string& type) const {
        std::vector<std::string> out;
        for (const auto& p : pushes)
            if (p.first == type) out.push_back(p.second);
        return out;
    }
};

class GamecastTest : public ExtensionTest {
  protected:
    void BeforeLogin() override {
        Quib::InstallGameSessionModules();
        Quib::InstallPeerConnectionModules();
        Quib::GamecastFacadeConcrete::CreateFacade();
    }
    void TearDown() override {
        // The clients go first, before the base class tears down what they are connected to.
        clients.clear();
        if (Quib::GamecastFacadeConcrete::GetInstanceIfAny() != nullptr) Quib::GamecastFacadeConcrete::DestroyFacade();
        ExtensionTest::TearDown();
    }
    // Needs an existing facade, but may return null when the SDK state has no manager.
    Quib::GamecastManagerConcrete* Manager() {
        return static_cast<Quib::GamecastManagerConcrete*>(Quib::GamecastFacadeConcrete::GetInstance()->GetGamecastManager());
    }

    // A request on a lobby handle: the answer's code, its text in lastBody.
    int32_t Ask(LobbyApiRefT* lobby, const char* command, const std::string& text) {
        struct Reply {
            bool done = false;
            int32_t code = -1;
            std::string body;
        } reply;
        const int32_t id = LobbyApiRequestCB(
            lobby, PELL_FOURCC(command[0], command[1], command[2], command[3]), text.c_str(),
            [](LobbyApiRefT*, const LobbyMsgT* m, void* c) {
                auto* r = static_cast<Reply*>(c);
                r->done = true;
                r->code = m->iCode;
                r->body = m->pData != nullptr ? m->pData : "";
            },
            &reply);
        // Returns -1 when the request was not sent or no answer came in time; lastBody then still
        // holds the previous answer.
        if (id <= 0 || !PumpUntil([&] { return reply.done; })) return -1;
        lastBody = reply.body;
        return reply.code;
    }
    int32_t Ask(LobbyClient& c, const char* command, const std::string& text) { return Ask(c.client.Lobby(), command, text); }
    // Turns a code such as "novw" into the number Ask returns for it; success is 0.
    static int32_t Code(const char* c) { return int32_t(PELL_FOURCC(c[0], c[1], c[2], c[3])); }

    // Accounts are numbered by position, "acct0" then "acct1", while the persona is the name other
    // players see.
    LobbyClient& Join(const std::string& persona) {
        auto c = std::make_unique<LobbyClient>();
        const std::string account = "acct" + std::to_string(clients.size());
        EXPECT_TRUE(server.AddAccount(account, "pw", persona));
        EXPECT_TRUE(c->client.ConnectAndLogin(server.Port(), account, "pw"));
        // The context is the object itself, which stays put when its unique_ptr moves into the
        // vector on the next line.
        c->callback = LobbyApiSetCallback(c->client.Lobby(), LOBBYAPI_KIND_ALL, &LobbyClient::Heard, c.get());
        clients.push_back(std::move(c));
        return *clients.back();
    }
    // Host hosts a started game that guest joined; answers its ident.
    int32_t StartedGame(LobbyClient& host, LobbyApiRefT* guest, const std::string& name) {
        EXPECT_EQ(Ask(host, "ghst", "NAME=" + name + " MAXSIZE=2"), 0);
        // Read at once, because the next Ask replaces lastBody.
        const int32_t ident = TagFieldGetNumber(TagFieldFind(lastBody.c_str(), "IDENT"), -1);
        EXPECT_EQ(Ask(guest, "gjon", "IDENT=" + std::to_string(ident)), 0);
        EXPECT_EQ(Ask(host, "gsta", "IDENT=" + std::to_string(ident)), 0);
        // Pumps a little longer after the last answer, so pushes set off by the start can arrive
        // before the test goes on.
        PumpFor(20);
        return ident;
    }

    FakeGamecastHost gamecastHost;
    // Held by pointer so that references returned by Join, and the callback contexts, survive
    // growth of the vector.
    std::vector<std::unique_ptr<LobbyClient>> clients;
    std::string lastBody;
};

}  // namespace QuibTest

// What the content tests share: a facade in its first state (operation
// manager, process observers, collector), the tests' HTTP server and a
// bounded frame pump.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/state/facade_services.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {

// The facade's services with the SDK state a test names (the lobby
// connection unless it says otherwise); the rest goes to the real ones.
class StateServices final : public Quib::FacadeServices {
  public:
    explicit StateServices(Quib::FacadeServices* real) : m_pReal(real) {}
    void AddStateObserver(Quib::QuibStateChangeObserver* o) override { m_pReal->AddStateObserver(o); }
    void RemoveStateObserver(Quib::QuibStateChangeObserver* o) override { m_pReal->RemoveStateObserver(o); }
    int32_t GetQuibState() override { return state; }
    Quib::Dictionary* GetDictionaryCollection() override { return m_pReal->GetDictionaryCollection(); }
    int32_t state = Quib::QUIB_STATE_CONNECTED_TO_LOBBY;

  private:
    Quib::FacadeServices* m_pReal;
};

class ContentTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(http.Started());
        facade = Create();
        ASSERT_NE(facade, nullptr);
    }
    void TearDown() override {
        facade = nullptr;
        FacadeTest::TearDown();
    }
    void Frame() { facade->Process(); }
    // Frames until the condition holds; false after the deadline.
    template <class Condition>
    bool PumpUntil(Condition condition, int deadlineMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    pellnet::testing::HttpTestServer http;
    Quib::FacadeConcrete* facade = nullptr;
};

// A logged-in lobby handle lent to the SDK core, so lobby requests reach a
// real lobby server without walking the SDK's login.
class LobbyContentTest : public ContentTest {
  protected:
    void SetUp() override {
        ContentTest::SetUp();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(server.AddAccount("alice", "secret-pw", "Alice"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "alice", "secret-pw"));
        Quib::SetLobbyHandle(client.Lobby());
    }
    void TearDown() override {
        Quib::SetLobbyHandle(nullptr);
        ContentTest::TearDown();
    }
    // A control request to the server (NEWS=, CMD=, PUSH= ...).
    void Control(const std::string& text) {
        pellnet::testing::TestClient control;
        ASSERT_TRUE(control.Connect(server.Port()));
        bool answered = false;
        ASSERT_GT(LobbyApiRequestCB(control.Lobby(), PELL_FOURCC('c', 't', 'r', 'l'), text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT*, void* done) { *static_cast<bool*>(done) = true; },
                                    &answered),
                  0);
        ASSERT_TRUE(pellnet::testing::PumpUntil([&] { return answered; }));
    }
    void ServeNews(const std::string& name, const std::string& body) {
        char text[4096] = "";
        TagFieldSetString(text, sizeof text, "NEWS", name.c_str());
        TagFieldSetString(text, sizeof text, "BODY", body.c_str());
        Control(text);
    }

    pellnet::testing::TestServer server;
    pellnet::testing::TestClient client;
};

}  // namespace QuibTest

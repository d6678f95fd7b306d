// What the extensions' binding tests share: the script runtime and the SDK
// facade of the binding fixture, brought to the Front End, with a lobby
// handle logged in to a real lobby server lent to the SDK (so the managers'
// lobby requests reach it), the tests' HTTP server and the resource manager,
// and a frame that runs the network, the SDK's operations and its per-frame
// listeners (the SDK's own lobby is not connected here, so the facade's
// Process, which would notice, is not used). Scripts call an adaptor with
// Call, keeping the result in the root variable "r".
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "pellnet/netconn.h"
#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/content/resource/resource_manager_concrete.h"
#include "quib/core/base/facade_link.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/operation/operation_manager.h"
#include "tests/quibinterface/support/sdk_binding_fixture.h"

namespace zqtest {

class ExtensionScriptTest : public SdkBindingTest {
  protected:
    void SetUp() override {
        SdkBindingTest::SetUp();
        ASSERT_TRUE(server.Started());
        ASSERT_TRUE(http.Started());
        ASSERT_TRUE(server.AddAccount("alice", "alice-pw", "Alice"));
        ASSERT_TRUE(client.ConnectAndLogin(server.Port(), "alice", "alice-pw"));
        Quib::InstallResourceManager();
    }
    void TearDown() override {
        Quib::SetLobbyHandle(nullptr);
        SdkBindingTest::TearDown();
    }
    // Front End, with the test's lobby handle lent to the SDK.
    void EnterFrontEnd() {
        SetState(Quib::QUIB_STATE_FRONT_END);
        Quib::SetLobbyHandle(client.Lobby());
    }
    void Frame() {
        NetConnIdle();
        static_cast<Quib::OperationManagerConcrete*>(sdk->GetOperationManager())->Process();
        sdk->GetProcessObservers().Notify([](Quib::ProcessObserver* o) { o->ProcessComplete(); });
    }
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
    // The events of one adaptor that the scripts received since the last
    // call (the built-in adaptors report the SDK's activity meanwhile).
    std::string TakeEventsOf(const std::string& adaptor) {
        const std::string all = TakeEvents();
        std::string mine;
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find(';', at), all.size());
            const std::string event = all.substr(at, end - at + 1);
            if (event.compare(0, adaptor.size() + 1, adaptor + "|") == 0) mine += event;
            at = end + 1;
        }
        return mine;
    }
    // Waits until the adaptor's events hold `text`.
    bool WaitForEvent(const std::string& adaptor, const std::string& text, std::string* events) {
        return PumpUntil([&] {
            *events += TakeEventsOf(adaptor);
            return events->find(text) != std::string::npos;
        });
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
    void Configure(const std::string& text) {
        auto* configuration = static_cast<Quib::DictionaryCollection*>(sdk->GetDictionaryCollection());
        configuration->SetDictionary(PELL_FOURCC('t', 'e', 's', 't'),
                                     Quib::DictionaryConcrete::CreateFromText(1024, text.c_str(), nullptr));
    }
    // Calls adaptor.method(arguments) with the arguments given last first,
    // as the script pushes them; the result goes to the root variable "r".
    void Call(const char* adaptor, const char* method, const std::string& reversedArguments = "", int count = 0) {
        Run("push \"r\"" + (reversedArguments.empty() ? std::string() : ", " + reversedArguments) + ", " +
            std::to_string(count) + ", \"" + adaptor + "\"\n getvariable\n push \"" + method +
            "\"\n callmethod\n setvariable\n");
    }

    pellnet::testing::TestServer server;
    pellnet::testing::TestClient client;
    pellnet::testing::HttpTestServer http;
};

}  // namespace zqtest

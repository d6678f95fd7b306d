// What the extension tests share: Alice logged in to the Front End through
// the facade against a lobby server on a loopback port, with the real
// persistent lobby, lobby and resource manager, the tests' HTTP server, a
// telemetry recorder, and helpers that put server files and configuration
// keys in place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "quib/content/resource/resource_manager_concrete.h"
#include "quib/core/base/telemetry_event.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/lobby/lobby_install.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {

class TelemetryRecorder final : public Quib::TelemetrySink {
  public:
    void LogEvent(uint32_t module, uint32_t group, const char* text) override {
        events.push_back(Name(module) + "/" + Name(group) + "/" + text);
    }
    static std::string Name(uint32_t code) {
        return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    }
    std::vector<std::string> events;
};

class ExtensionTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        ASSERT_TRUE(http.Started());
        Quib::InstallLobbyModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        Quib::InstallResourceManager();
        Quib::SetTelemetrySink(&telemetry);
        BeforeLogin();
        StartLogin();
        ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
        telemetry.events.clear();
        game.debug.reports.clear();
    }
    void TearDown() override {
        Quib::SetTelemetrySink(nullptr);
        LoginTest::TearDown();
    }

    // Extension facades that must see the login's state changes are made here.
    virtual void BeforeLogin() {}
    // Frames for a while, to show that something does not happen.
    void PumpFor(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A file of the lobby's 'news' request.
    void ServeNews(const std::string& name, const std::string& body) {
        char text[4096] = "";
        TagFieldSetString(text, sizeof text, "NEWS", name.c_str());
        TagFieldSetString(text, sizeof text, "BODY", body.c_str());
        Script(text);
    }
    // Server configuration keys, as a fetched configuration file holds them.
    void Configure(const std::string& text) {
        auto* configuration = static_cast<Quib::DictionaryCollection*>(facade->GetDictionaryCollection());
        configuration->SetDictionary(PELL_FOURCC('t', 'e', 's', 't'),
                                     Quib::DictionaryConcrete::CreateFromText(1024, text.c_str(), nullptr));
    }
    int Reports(const std::string& text) const { return game.debug.Count(text); }
    bool Printed(const std::string& text) const { return game.debug.Printed(text); }

    pellnet::testing::HttpTestServer http;
    TelemetryRecorder telemetry;
};

}  // namespace QuibTest

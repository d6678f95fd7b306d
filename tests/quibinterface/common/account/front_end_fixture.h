// An SDK logged in to the Front End state against the tests' lobby server,
// with the statistics and resource managers and the messenger installed, an HTTP server, and a
// second logged-in client that sets up the server's rankings.
#pragma once

#include <string>

#include "pellnet/tagfield.h"
#include "pellnet/testing/http_fixture.h"
#include "quib/content/resource/resource_manager_concrete.h"
#include "quib/ranking/stats_manager.h"
#include "quib/social/messenger.h"
#include "tests/quib/login/login_fixture.h"
#include "tests/quibinterface/common/account/event_log.h"
#include "tests/quibinterface/common/account/fake_collections.h"

namespace QuibTest {

class FrontEndTest : public LoginTest {
  protected:
    void SetUp() override {
        LoginTest::SetUp();
        ASSERT_TRUE(http.Started());
        Quib::InstallStatsManager();
        Quib::InstallResourceManager();
        Quib::InstallSocialModules();
        InstallMoreModules();
        StartLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer1"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("WebOffer0"));
        login->ContinuePostLogin();
        ASSERT_TRUE(PumpUntilEvent("Success"));
        ASSERT_EQ(facade->GetQuibState(), Quib::QUIB_STATE_FRONT_END);
    }

    // Modules a suite adds before the login builds the groups.
    virtual void InstallMoreModules() {}

    static std::string Quote(const char* text) {
        char field[4096] = "";
        TagFieldSetString(field, sizeof field, "X", text);
        return std::string(field + 2);
    }
    // A ranking setup request ('lset') of a second logged-in client.
    void Rank(const std::string& text) {
        if (!rankerReady) {
            ASSERT_TRUE(server.AddAccount("ranker", "ranker-pw", "Ranker"));
            ASSERT_TRUE(ranker.ConnectAndLogin(server.Port(), "ranker", "ranker-pw"));
            rankerReady = true;
        }
        bool answered = false;
        ASSERT_GT(LobbyApiRequestCB(ranker.Lobby(), PELL_FOURCC('l', 's', 'e', 't'), text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT* m, void* done) {
                                        *static_cast<bool*>(done) = m->iCode == 0;
                                    },
                                    &answered),
                  0);
        ASSERT_TRUE(PumpUntil([&] { return answered; }));
    }
    bool PumpUntilSent(const EventLog& events, const std::string& entry) {
        return PumpUntil([&] { return events.Saw(entry); });
    }

    pellnet::testing::HttpTestServer http;
    pellnet::testing::TestClient ranker;
    bool rankerReady = false;
};

}  // namespace QuibTest

// What the login tests share: a facade whose Disconnected group holds the
// real login slot, HUD and silent sign-in, a lobby server on an ephemeral
// loopback port, an observer that records every step of a login, and a
// frame pump that completes the lobby setup the moment it is asked for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/lobbyapi.h"
#include "pellnet/testing/lobby_fixture.h"
#include "quib/core/activity/alert.h"
#include "quib/core/base/product_update_strategy.h"
#include "quib/core/dictionary/dictionary_collection.h"
#include "quib/core/dictionary/dictionary_concrete.h"
#include "quib/core/facade/news_file_collection.h"
#include "quib/login/login.h"
#include "quib/login/login_install.h"
#include "quib/login/login_slot_concrete.h"
#include "quib/login/user_local_observer.h"
#include "quib/productupdate/product_update_manager.h"
#include "quib/users/users_install.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {

// The configuration files are there at once.
class ReadyNewsFiles final : public Quib::NewsFileCollection {
  public:
    void Register(uint32_t, const char*) override {}
    void StartDownloads(Quib::MemoryStrategy*) override { ++starts; }
    bool AreAllDownloaded() override { return ready; }
    void CancelDownloads() override { ++cancels; }
    static inline int starts = 0;
    static inline int cancels = 0;
    static inline bool ready = true;
};

inline Quib::NewsFileCollection* CreateReadyNewsFiles(uint32_t, Quib::MemoryStrategy* strategy) {
    return new (__FILE__, __LINE__, 0, strategy) ReadyNewsFiles();
}

class LoginRecorder : public Quib::UserLocalObserver {
  public:
    void UserLocalConnectedToNetwork() override { events.push_back("ConnectedToNetwork"); }
    void UserLocalConnectingToLobby() override { events.push_back("ConnectingToLobby"); }
    void UserLocalLoginSuccess() override { events.push_back("Success"); }
    void UserLocalLoginFailure(int32_t cause, int32_t index) override {
        events.push_back("Failure" + std::to_string(cause) + "/" + std::to_string(index));
    }
    void UserLocalTOSNotAccepted() override { events.push_back("TOS"); }
    void UserLocalSharingInfoNotSet() override { events.push_back("Share"); }
    void UserLocalAccountCreation() override { events.push_back("AccountCreation"); }
    void UserLocalDuplicateAccount() override { events.push_back("DuplicateAccount"); }
    void UserLocalAccountDeactivated() override { events.push_back("Deactivated"); }
    void UserLocalParentalInfo() override { events.push_back("ParentalInfo"); }
    void UserLocalParentalInfoPending() override { events.push_back("ParentalInfoPending"); }
    void UserLocalWelcomeMessage(int32_t kind) override { events.push_back("Welcome" + std::to_string(kind)); }
    void UserLocalAlert(Quib::Alert* alert) override {
        events.push_back(std::string("Alert:") + alert->GetBody()->GetString());
        lastAlert = alert;
    }
    void UserLocalLoginAborted() override { events.push_back("Aborted"); }
    void UserLocalProductUpdateRequired() override { events.push_back("UpdateRequired"); }
    void UserLocalProductUpdateProgress(uint32_t, uint32_t, uint32_t, uint32_t) override { ++progressReports; }
    void UserLocalProductUpdateComplete() override { events.push_back("UpdateComplete"); }
    void UserLocalWebOffer(int32_t kind, bool) override { events.push_back("WebOffer" + std::to_string(kind)); }

    bool Saw(const std::string& event) const {
        for (const std::string& e : events)
            if (e == event) return true;
        return false;
    }
    std::vector<std::string> events;
    Quib::RefPtr<Quib::Alert> lastAlert;
    int progressReports = 0;
};

class LoginTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        ASSERT_TRUE(server.Started());
        ReadyNewsFiles::starts = 0;
        ReadyNewsFiles::cancels = 0;
        ReadyNewsFiles::ready = true;
        Quib::SetNewsFileCollectionFactory(&CreateReadyNewsFiles);
        Quib::InstallLoginModules();
        Quib::InstallUserModules();
        Quib::InstallProductUpdateModule();
        InstallHostModules();
        game.modulePersistence = Quib::MODULE_PERSISTENT;
        // Every channel on, so that the password checks see every line.
        game.debugManager.configuration =
            "LoginModule_enabled=1 LoginModule_verbosity=0 UserManager_enabled=1 UserManager_verbosity=0 "
            "ProductUpdateModule_enabled=1 ProductUpdateModule_verbosity=0";
        facade = Create();
        facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = server.Port();
        facade->SetUserNamePasswordPersona("alice", kPassword, "Alice", "enUS");
        ASSERT_TRUE(server.AddAccount("alice", kPassword, "Alice"));
    }
    void TearDown() override {
        login = nullptr;
        recorder.lastAlert = nullptr;
        FacadeTest::TearDown();
        Quib::SetNewsFileCollectionFactory(nullptr);
    }

    // What a host installs over the SDK's own modules before the facade is
    // made (its own HUD, say).
    virtual void InstallHostModules() {}

    Quib::LoginSlotConcrete* Slot() { return static_cast<Quib::LoginSlotConcrete*>(facade->GetLoginSlot(0)); }

    void Frame() {
        facade->Process();
        if (gLobbySetup != nullptr && gLobbySetup->unsuspendObserver != nullptr) {
            Quib::UnsuspendObserver* observer = gLobbySetup->unsuspendObserver;
            gLobbySetup->unsuspendObserver = nullptr;
            facade->LobbySetupComplete(true);
            observer->UnsuspendSuccess();
        }
    }
    // Frames until the condition holds; false after the deadline, which is
    // generous: ASan suites run beside each other with pelld slow to answer.
    template <class Condition>
    bool PumpUntil(Condition condition, int deadlineMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool PumpUntilEvent(const std::string& event) {
        return PumpUntil([&] { return recorder.Saw(event); });
    }
    void StartLogin(int32_t target = Quib::QUIB_STATE_FRONT_END) { login = Slot()->StartLogin(&recorder, target); }
    // Scripts the server's answer to its next request of `command`.
    void Script(const std::string& text) {
        pellnet::testing::TestClient control;
        ASSERT_TRUE(control.Connect(server.Port()));
        bool answered = false;
        ASSERT_GT(LobbyApiRequestCB(control.Lobby(), PELL_FOURCC('c', 't', 'r', 'l'), text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT*, void* done) { *static_cast<bool*>(done) = true; },
                                    &answered),
                  0);
        ASSERT_TRUE(pellnet::testing::PumpUntil([&] { return answered; }));
    }
    // Nothing the SDK printed or logged carries the password.
    void ExpectPasswordNeverPrinted() {
        for (const std::string& p : game.debug.prints) EXPECT_EQ(p.find(kPassword), std::string::npos) << p;
        for (const std::string& p : game.debugManager.logLines) EXPECT_EQ(p.find(kPassword), std::string::npos) << p;
        for (const Report& r : game.debug.reports) EXPECT_EQ(r.message.find(kPassword), std::string::npos) << r.message;
    }

    static constexpr const char* kPassword = "s3cret-pw";
    pellnet::testing::TestServer server;
    Quib::FacadeConcrete* facade = nullptr;
    LoginRecorder recorder;
    Quib::RefPtr<Quib::Login> login;
};

}  // namespace QuibTest

// What the league binding tests share: the script runtime of the binding
// tests, Alice logged in to the Front End against a real lobby server (with
// the real login, user and persistent lobby modules), the host's
// online-leagues game facade as a test double, both league extensions'
// SDK and binding halves, and more lobby clients that set up leagues and
// schedules. Scripts call the adaptors through small assembled movies.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pellnet/testing/lobby_fixture.h"
#include "quib/extensions/interactiveleagues/interactive_leagues_facade.h"
#include "quib/extensions/onlineleagues/online_leagues_facade.h"
#include "quib/lobby/lobby_install.h"
#include "quib/productupdate/product_update_manager.h"
#include "tests/quib/extensions/support/league_fixture.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "tests/quibinterface/support/binding_fixture.h"

namespace zqtest {

class LeagueBindingTest : public BindingTest {
  protected:
    void SetUp() override {
        BindingTest::SetUp();
        ASSERT_TRUE(server.Started());
        QuibTest::gGroupEvents.clear();
        // Only real modules and the lobby setup's stand-in: the built-in
        // services cast the modules they find to the real classes.
        Quib::SetNewsFileCollectionFactory(&QuibTest::CreateReadyNewsFiles);
        Quib::InstallLoginModules();
        Quib::InstallUserModules();
        Quib::InstallProductUpdateModule();
        Quib::InstallLobbyModules();
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup,
                                    Quib::GroupModuleFactory{&QuibTest::CreateLobbySetup});
        game.modulePersistence = Quib::MODULE_PERSISTENT;
        Quib::Facade::CreateFacade();
        sdk = Quib::FacadeConcrete::GetInstanceConcrete();
        ASSERT_NE(sdk, nullptr);
        sdk->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = server.Port();
        sdk->SetUserNamePasswordPersona("alice", "alice-pw", "Alice", "enUS");
        ASSERT_TRUE(server.AddAccount("alice", "alice-pw", "Alice"));
        hostFacade = std::make_unique<QuibTest::TestOnlineLeaguesGameFacade>(&listHeap);
        Quib::OnlineLeaguesFacadeConcrete::CreateFacade();
        Quib::InteractiveLeaguesFacadeConcrete::CreateFacade();
        QuibInterfaceFacadeConcrete::CreateInstance();
        binding = QuibInterfaceFacadeConcrete::GetInstance();
        ASSERT_NE(binding, nullptr);
        CreateBindings();
        binding->RegisterAdaptors(&target);
        login = static_cast<Quib::LoginSlotConcrete*>(sdk->GetLoginSlot(0))->StartLogin(&recorder,
                                                                                       Quib::QUIB_STATE_FRONT_END);
        ASSERT_TRUE(PumpUntil([&] { return sdk->GetQuibState() == Quib::QUIB_STATE_FRONT_END; }));
    }
    void TearDown() override {
        DestroyBindings();
        QuibInterfaceFacadeConcrete::DestroyInstance();
        Quib::OnlineLeaguesFacadeConcrete::DestroyFacade();
        Quib::InteractiveLeaguesFacadeConcrete::DestroyFacade();
        login = nullptr;
        recorder.lastAlert = nullptr;
        for (auto& c : clients) c.reset();
        if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
        Quib::ClearGroupModuleFactories();
        Quib::SetNewsFileCollectionFactory(nullptr);
        QuibTest::gLoginSlot = nullptr;
        QuibTest::gHud = nullptr;
        QuibTest::gLobbySetup = nullptr;
        hostFacade.reset();
        EXPECT_EQ(listHeap.Outstanding(), 0u);
        BindingTest::TearDown();
    }
    // The binding facades of the extension under test.
    virtual void CreateBindings() = 0;
    virtual void DestroyBindings() = 0;

    void Frame() {
        sdk->Process();
        if (QuibTest::gLobbySetup != nullptr && QuibTest::gLobbySetup->unsuspendObserver != nullptr) {
            Quib::UnsuspendObserver* observer = QuibTest::gLobbySetup->unsuspendObserver;
            QuibTest::gLobbySetup->unsuspendObserver = nullptr;
            sdk->LobbySetupComplete(true);
            observer->UnsuspendSuccess();
        }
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
    // Events until `event` arrived (or the deadline passed); all of them.
    std::string PumpUntilEvent(const std::string& event) {
        std::string events;
        PumpUntil([&] {
            events += TakeEvents();
            return events.find(event) != std::string::npos;
        });
        return events;
    }
    // Calls a member of an adaptor with literal arguments (assembler
    // operands: numbers or "texts"; "@name" passes the root variable) and
    // keeps the result in the root variable "r".
    void Call(const char* adaptor, const std::string& method, const std::vector<std::string>& args = {}) {
        std::string push;
        for (size_t i = args.size(); i-- > 0;)
            push += args[i][0] == '@' ? "push \"" + args[i].substr(1) + "\"\ngetvariable\n" : "push " + args[i] + "\n";
        Run("push \"r\"\n" + push + "push " + std::to_string(args.size()) + ", \"" + adaptor +
            "\"\ngetvariable\npush \"" + method + "\"\ncallmethod\nsetvariable\n");
    }
    void SetStateForTest(int32_t state) { sdk->SetQuibState(state); }
    void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }
    // The adaptors' script names that the scripts can see now.
    std::string Published() {
        std::string names;
        for (uint32_t i = 0; i < binding->GetAdaptorCount(); ++i) {
            BaseOnlineAdaptor* adaptor = binding->GetAdaptorAt(i);
            if (KivValue::LookupMember(sRoot, VyStringC(adaptor->GetExtObjectName())) != adaptor) continue;
            names += names.empty() ? "" : " ";
            names += adaptor->GetExtObjectName();
        }
        return names;
    }
    static std::string Quote(const std::string& text) { return "\"" + text + "\""; }
    // A member of an element of the root array "r", described as Root does.
    std::string Element(int index, const char* member) {
        Run("push \"e\", \"r\"\ngetvariable\npush " + std::to_string(index) + "\ngetmember\npush \"" + member +
            "\"\ngetmember\nsetvariable\n");
        return Root("e");
    }
    // An element of the root array "r".
    std::string Item(int index) {
        Run("push \"e\", \"r\"\ngetvariable\npush " + std::to_string(index) + "\ngetmember\nsetvariable\n");
        return Root("e");
    }
    // Another logged-in lobby client under that persona.
    pellnet::testing::TestClient& Client(const std::string& persona) {
        const std::string account = persona + "-acct";
        EXPECT_TRUE(server.AddAccount(account, "pw-" + persona, persona));
        clients.push_back(std::make_unique<pellnet::testing::TestClient>());
        EXPECT_TRUE(clients.back()->ConnectAndLogin(server.Port(), account, "pw-" + persona));
        return *clients.back();
    }
    int32_t Raw(pellnet::testing::TestClient& client, const char* command, const std::string& text,
                std::string* reply = nullptr) {
        struct Answer {
            bool done = false;
            int32_t code = 0;
            std::string text;
        } answer;
        EXPECT_GT(LobbyApiRequestCB(client.Lobby(), PELL_FOURCC(command[0], command[1], command[2], command[3]),
                                    text.c_str(),
                                    [](LobbyApiRefT*, const LobbyMsgT* m, void* a) {
                                        auto* out = static_cast<Answer*>(a);
                                        out->done = true;
                                        out->code = m->iCode;
                                        out->text.assign(m->pData, size_t(m->iSize));
                                    },
                                    &answer),
                  0);
        EXPECT_TRUE(PumpUntil([&] { return answer.done; }));
        if (reply != nullptr) *reply = answer.text;
        return answer.code;
    }

    pellnet::testing::TestServer server;
    Quib::FacadeConcrete* sdk = nullptr;
    QuibInterfaceFacadeConcrete* binding = nullptr;
    QuibTest::LoginRecorder recorder;
    Quib::RefPtr<Quib::Login> login;
    QuibTest::CountingMemoryStrategy listHeap{0};
    std::unique_ptr<QuibTest::TestOnlineLeaguesGameFacade> hostFacade;
    std::vector<std::unique_ptr<pellnet::testing::TestClient>> clients;
};

}  // namespace zqtest

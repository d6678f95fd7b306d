// What the facade tests share: a game facade that fills every client
// parameter, fake login slot and HUD modules installed through the group
// factories, a recorder of the module groups' creations and releases, and a
// disconnect observer that records its causes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quib/core/activity/activity_manager.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/core/facade/facade_concrete.h"
#include "quib/core/facade/group_modules.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace QuibTest {

// The strings are literals, so the pointers stored in the parameters stay valid for the whole run,
// however long the facade keeps them.
class FilledGameFacade : public TestGameFacade {
  public:
    void FillGameParameters(Quib::CoreGameParametersClient& p) override {
        p.m_pGameParametersProductDisplayName = "Zarn";
        p.m_pGameParametersProductPublishingRegion = "EU";
        p.m_pGameParametersProductSLUS = "SLUS-1";
        p.m_pGameParametersProductSKU = "PC";
        p.m_pGameParametersLocality = "enGB";
        p.m_pGameParametersInviteLaunchApp = "game";
        p.m_pLobbyParametersVersionCode = "zarn-pc";
        p.m_pLoginParametersServerAddress = "127.0.0.1";
        p.m_uLoginParametersServerPort = 1;
        p.m_bTelemetryModuleEnabled = 0;
        // Gives seven module groups the same persistence, so one field decides how all of them
        // behave.
        for (int32_t* persistence : {&p.m_eModulePersistenceLobby, &p.m_eModulePersistenceTicker,
                                     &p.m_eModulePersistenceUserManager, &p.m_eModulePersistenceGameSetup,
                                     &p.m_eModulePersistenceMessenger, &p.m_eModulePersistenceInvitationManager,
                                     &p.m_eModulePersistenceGameSessionManager})
            *persistence = modulePersistence;
    }
    // Read when FillGameParameters is called, so a test that wants another value must set it
    // before that, not after.
    int32_t modulePersistence = Quib::MODULE_SUSPENDED;
};

// Every group event in order: "+m_pLobby", "-m_pLobby".
inline std::vector<std::string> gGroupEvents;

// Writes its member name on construction and again on destruction, so the event list shows the
// real order of both. The minus entry means the object is gone, not merely that somebody dropped a
// reference.
class RecordedModule : public Quib::Module {
  public:
    explicit RecordedModule(Quib::GroupModuleId id) : m_id(id) {
        gGroupEvents.push_back(std::string("+") + Quib::GetGroupModuleMemberName(id));
    }
    ~RecordedModule() override { gGroupEvents.push_back(std::string("-") + Quib::GetGroupModuleMemberName(m_id)); }

  private:
    // Kept because the destructor needs it to look up the name for the minus entry.
    Quib::GroupModuleId m_id;
};

// Answers from public fields that a test may change at any moment. The name and locale pointers
// refer to the strings inside, so they are good only until that string is changed or the slot is
// destroyed.
class FakeLoginSlot final : public Quib::LoginSlot {
  public:
    int32_t GetLoginState() override { return loginState; }
    const char* GetLoginName() override { return loginName.c_str(); }
    const char* GetLocale() override { return locale.c_str(); }
    void SetLocale(const char* text) override { locale = text; }
    // An empty string stands for no session and is answered as null, so callers see a missing id
    // and not an empty one.
    const char* GetInviteSessionId() override { return inviteSession.empty() ? nullptr : inviteSession.c_str(); }
    bool IsInvited() override { return invited; }

    int32_t loginState = 2;
    std::string loginName = "alice";
    std::string locale = "FRca";
    std::string inviteSession;
    bool invited = false;
};

// Records each request in call order and shows nothing. The slots, callbacks and operation are
// plain pointers: the fake owns none of them, and tests may use them only while their objects
// live.
class FakeHud final : public Quib::Hud {
  public:
    void AddHudObserver(Quib::HudObserver* o) override { observer = o; }
    // Holds one observer, the latest added. Removing a different one leaves it in place, so a late
    // removal cannot detach its successor.
    void RemoveHudObserver(Quib::HudObserver* o) override {
        if (observer == o) observer = nullptr;
    }
    void ShowList(Quib::LoginSlot* slot) override { listsShown.push_back(slot); }
    // The name goes straight into a std::string, so it must not be null here; the message, profile
    // and overlay calls record "(null)" instead.
    void ShowPlayerReview(Quib::LoginSlot* slot, const char* userName) override {
        reviewsShown.push_back({slot, userName});
    }
    // The request and callback are stored before any answer is sent, so code run from inside the
    // callback already sees them. With answerAtOnce the callback fires before the caller has the
    // operation in hand and must not be null. Otherwise the test fires messageCallback when it
    // chooses.
    Quib::Operation* ShowSendMessage(Quib::LoginSlot* slot, const char* userName,
                                     Quib::HudMessageCallback* callback) override {
        messagesShown.push_back({slot, userName != nullptr ? userName : "(null)"});
        messageCallback = callback;
        if (answerAtOnce) callback->HudMessageSent();
        return operation;
    }
    // Works like ShowSendMessage, with its own list and callback, and shares the operation and
    // answerAtOnce settings with it.
    Quib::Operation* ShowProfile(Quib::LoginSlot* slot, const char* userName,
                                 Quib::HudProfileCallback* callback) override {
        profilesShown.push_back({slot, userName != nullptr ? userName : "(null)"});
        profileCallback = callback;
        if (answerAtOnce) callback->HudProfileShown();
        return operation;
    }
    void ShowFriendsList(Quib::LoginSlot* slot) override { friendsListsShown.push_back(slot); }
    void ShowGameInvite(Quib::LoginSlot* slot) override { gameInvitesShown.push_back(slot); }
    void ShowUserOverlay(Quib::LoginSlot* slot, const char* userName) override {
        overlaysShown.push_back({slot, userName != nullptr ? userName : "(null)"});
    }
    Quib::HudObserver* observer = nullptr;
    std::vector<Quib::LoginSlot*> listsShown;
    std::vector<std::pair<Quib::LoginSlot*, std::string>> reviewsShown;
    std::vector<std::pair<Quib::LoginSlot*, std::string>> messagesShown;
    std::vector<std::pair<Quib::LoginSlot*, std::string>> profilesShown;
    std::vector<Quib::LoginSlot*> friendsListsShown;
    std::vector<Quib::LoginSlot*> gameInvitesShown;
    std::vector<std::pair<Quib::LoginSlot*, std::string>> overlaysShown;
    Quib::HudMessageCallback* messageCallback = nullptr;
    Quib::HudProfileCallback* profileCallback = nullptr;
    Quib::Operation* operation = nullptr;  // what the screens answer
    bool answerAtOnce = false;             // the screens report before they return
};

// Declared ahead because the global pointer must exist before the class whose destructor clears
// it.
class FakeLobbySetup;
inline FakeLobbySetup* gLobbySetup = nullptr;  // the one alive, if any

class FakeLobbySetup final : public Quib::LobbySetup {
  public:
    FakeLobbySetup() { gGroupEvents.push_back("+m_pLobbySetup"); }
    // The pointer is cleared only if it still refers to this object, so the end of an older
    // instance does not wipe out a newer one.
    ~FakeLobbySetup() override {
        gGroupEvents.push_back("-m_pLobbySetup");
        if (gLobbySetup == this) gLobbySetup = nullptr;  // a disconnect may release it mid-test
    }
    void AddLobbySetupObserver(Quib::LobbySetupObserver* o) override { observer = o; }
    void RemoveLobbySetupObserver(Quib::LobbySetupObserver* o) override {
        if (observer == o) observer = nullptr;
    }
    void RegisterLobbySetupStrategy(Quib::LobbySetupParticipant* p) override { participants.push_back(p); }
    // Stores the observer without calling it, so setup stays pending until a test reports through
    // unsuspendObserver. The answer is 7 on every call.
    int32_t StartLobbySetup(Quib::UnsuspendObserver* o) override {
        unsuspendObserver = o;
        return 7;
    }
    Quib::LobbySetupObserver* observer = nullptr;
    Quib::UnsuspendObserver* unsuspendObserver = nullptr;
    std::vector<Quib::LobbySetupParticipant*> participants;
};

// Matters only for its two events: loading and saving give a null operation and never use the
// callback.
class FakeSettingStorage final : public Quib::LobbySettingStorage {
  public:
    FakeSettingStorage() { gGroupEvents.push_back("+m_pLobbySettingStorage"); }
    ~FakeSettingStorage() override { gGroupEvents.push_back("-m_pLobbySettingStorage"); }
    Quib::Operation* Load(Quib::LobbySettingStorageCallback*) override { return nullptr; }
    void GetSetting(Quib::Setting*) override {}
    void SetSetting(Quib::Setting*) override {}
    Quib::Operation* Save(Quib::SettingSaveCallback*) override { return nullptr; }
};

// Set by the factories below and reset in TearDown. Unlike gLobbySetup, these two are not cleared
// when their object dies, so a test must not use them after the facade has been destroyed.
inline FakeLoginSlot* gLoginSlot = nullptr;
inline FakeHud* gHud = nullptr;

// A factory receives only a strategy and a number, not the id it is called for. The id is
// therefore a template argument, which gives each group a function of its own.
template <Quib::GroupModuleId Id>
Quib::Module* CreateRecorded(Quib::MemoryStrategy* strategy, uint32_t) {
    return Quib::AutoRelease(new (__FILE__, __LINE__, 0, strategy) RecordedModule(Id));
}

// Keeps a plain pointer so that tests can reach the slot the facade is using; the pointer does not
// keep the slot alive.
inline Quib::Module* CreateLoginSlot(Quib::MemoryStrategy* strategy, uint32_t) {
    gLoginSlot = Quib::AutoRelease(new (__FILE__, __LINE__, 0, strategy) FakeLoginSlot());
    return gLoginSlot;
}

inline Quib::Module* CreateHud(Quib::MemoryStrategy* strategy, uint32_t) {
    gHud = Quib::AutoRelease(new (__FILE__, __LINE__, 0, strategy) FakeHud());
    return gHud;
}

inline Quib::Module* CreateLobbySetup(Quib::MemoryStrategy* strategy, uint32_t) {
    gLobbySetup = Quib::AutoRelease(new (__FILE__, __LINE__, 0, strategy) FakeLobbySetup());
    return gLobbySetup;
}

inline Quib::Module* CreateSettingStorage(Quib::MemoryStrategy* strategy, uint32_t) {
    return Quib::AutoRelease(new (__FILE__, __LINE__, 0, strategy) FakeSettingStorage());
}

// Expands to one SetGroupModuleFactory call per number in the sequence, in rising order; a
// sequence of 0, 1, 2 installs three factories.
template <uint32_t... I>
void InstallRecorded(std::integer_sequence<uint32_t, I...>) {
    (Quib::SetGroupModuleFactory(static_cast<Quib::GroupModuleId>(I),
                                 Quib::GroupModuleFactory{&CreateRecorded<static_cast<Quib::GroupModuleId>(I)>}),
     ...);
}

// Keeps the causes in order of arrival, so a test can tell no disconnect from one, and one from a
// repeated one.
class DisconnectRecorder final : public Quib::DisconnectObserver {
  public:
    void QuibDisconnected(int32_t cause) override { causes.push_back(cause); }
    std::vector<int32_t> causes;
};

class FacadeTest : public ::testing::Test {
  protected:
    // Recorders go in for every group first, then four are replaced by fakes; the other way round
    // the recorders would overwrite the fakes. The login slot and HUD fakes write no events, so
    // those two groups are absent from gGroupEvents.
    void SetUp() override {
        gGroupEvents.clear();
        InstallRecorded(std::make_integer_sequence<uint32_t, Quib::kGroupModuleCount>());
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LoginSlot, Quib::GroupModuleFactory{&CreateLoginSlot});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::Hud, Quib::GroupModuleFactory{&CreateHud});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySetup, Quib::GroupModuleFactory{&CreateLobbySetup});
        Quib::SetGroupModuleFactory(Quib::GroupModuleId::LobbySettingStorage,
                                    Quib::GroupModuleFactory{&CreateSettingStorage});
    }
    // Destroys the facade only if the test has not done so already. The heaps are checked last,
    // once everything that might hold a block has been let go.
    void TearDown() override {
        if (Quib::Facade::IsQuibAvailable()) Quib::Facade::DestroyFacade();
        Quib::ClearGroupModuleFactories();
        gLoginSlot = nullptr;
        gHud = nullptr;
        gLobbySetup = nullptr;
        EXPECT_EQ(game.defaultHeap.Outstanding(), 0u);
        EXPECT_EQ(game.persistentHeap.Outstanding(), 0u);
    }

    // Called by the test itself, not by SetUp, so that fields of game can be changed first.
    Quib::FacadeConcrete* Create() {
        Quib::Facade::CreateFacade();
        return Quib::FacadeConcrete::GetInstanceConcrete();
    }
    // Picks the events with one sign and strips it: from "+m_pLobby", "-m_pLobby" the sign '+'
    // gives just "m_pLobby". The order is kept, so creation and release order can be compared.
    std::vector<std::string> Events(char sign) const {
        std::vector<std::string> out;
        for (const std::string& e : gGroupEvents)
            if (e[0] == sign) out.push_back(e.substr(1));
        return out;
    }

    // Belongs to the fixture, so it exists before Create and outlives the facade that TearDown
    // destroys.
    FilledGameFacade game;
};

}  // namespace QuibTest

// The user manager and its users: lookup and creation, eviction from a full
// list, the per-frame pass with its change reports and record expiry, the
// record queries and the sorted actions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pellnet/nettick.h"
#include "pellnet/voip.h"
#include "quib/core/base/ref_ptr.h"
#include "quib/users/user_local.h"
#include "quib/users/user_manager_concrete.h"
#include "quib/users/users_install.h"
#include "quib/users/voice_user.h"
#include "tests/quib/core/facade/facade_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

uint32_t gNow = 1000;
uint32_t TestClock(void*) { return gNow; }

class ChangeRecorder final : public UserObserver {
  public:
    void UserChanged(User* user) override { changed.push_back(user->GetName()); }
    void UserInfoUpdated(User* user) override { updated.push_back(user->GetName()); }
    void UserInfoUpdateFailed(User*) override {}
    std::vector<std::string> changed;
    std::vector<std::string> updated;
};

LobbyUserT Record(const char* name, const char* extra = "") {
    std::string text = std::string("UID=7 PERS=") + name + " " + extra;
    LobbyUserT record;
    LobbyApiExtractUserRecord(&record, text.c_str());
    return record;
}

class UsersTest : public FacadeTest {
  protected:
    void SetUp() override {
        FacadeTest::SetUp();
        InstallUserModules();
        InstallModules();
        gNow = 1000;
        NetTickSetClock(&TestClock, nullptr);
        // Persistent lobby modules exist from the Suspended state on.
        game.modulePersistence = MODULE_PERSISTENT;
        facade = Create();
        facade->SetQuibState(QUIB_STATE_SUSPENDED);
        manager = static_cast<UserManagerConcrete*>(facade->GetUserManager());
        ASSERT_NE(manager, nullptr);
        game.debug.Clear();
    }
    void TearDown() override {
        FacadeTest::TearDown();
        NetTickSetClock(nullptr, nullptr);
    }
    // What a fixture adds to the user modules before the facade starts.
    virtual void InstallModules() {}

  public:
    std::string Name(int i) { return "u" + std::to_string(i); }
    void Fill() {
        for (int i = 0; i < int(UserManagerConcrete::kMaxUsers); ++i) manager->GetUser(Name(i).c_str(), true);
    }
    FacadeConcrete* facade = nullptr;
    UserManagerConcrete* manager = nullptr;
};

TEST_F(UsersTest, OneUserPerNameAndNoneForAnEmptyName) {
    User* a = manager->GetUser("Bob");
    EXPECT_EQ(manager->GetUser("bob"), a);
    EXPECT_EQ(manager->GetUserCount(), 1u);
    EXPECT_EQ(manager->GetUser("carol", false), nullptr);
    EXPECT_EQ(manager->GetUser(""), nullptr);
    EXPECT_EQ(manager->GetUser(nullptr), nullptr);
    EXPECT_EQ(game.debug.Count("Empty name passed to GetUser!"), 2);
}

TEST_F(UsersTest, AFullListReplacesTheBestUnheldUser) {
    struct Case {
        const char* what;
        int expectedPosition;
        void (*prepare)(UsersTest&, std::vector<RefPtr<User>>&);
    };
    const Case cases[] = {
        {"every user has a record whose clock has not started: position 0", 0,
         [](UsersTest& t, std::vector<RefPtr<User>>&) {
             for (uint32_t i = 0; i < t.manager->GetUserCount(); ++i) {
                 LobbyUserT r = Record(t.manager->GetUserAt(i)->GetName());
                 t.manager->GetUserAt(i)->SetLobbyUserInfo(&r);
             }
         }},
        {"the first user without a record, skipping held ones", 5,
         [](UsersTest& t, std::vector<RefPtr<User>>& held) {
             for (uint32_t i = 0; i < t.manager->GetUserCount(); ++i) {
                 if (i == 3 || i == 5 || i == 9) continue;
                 LobbyUserT r = Record(t.manager->GetUserAt(i)->GetName());
                 t.manager->GetUserAt(i)->SetLobbyUserInfo(&r);
             }
             held.push_back(t.manager->GetUserAt(3));
         }},
        {"the running expiry that comes first", 8,
         [](UsersTest& t, std::vector<RefPtr<User>>&) {
             LobbyUserT out;
             for (uint32_t i = 0; i < t.manager->GetUserCount(); ++i) {
                 LobbyUserT r = Record(t.manager->GetUserAt(i)->GetName());
                 t.manager->GetUserAt(i)->SetLobbyUserInfo(&r);
             }
             gNow = 5000;
             t.manager->GetUserAt(12)->GetLobbyUserInfo(true, &out);
             gNow = 4000;
             t.manager->GetUserAt(8)->GetLobbyUserInfo(true, &out);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill();
        std::vector<RefPtr<User>> held;
        c.prepare(*this, held);
        UserConcrete* replaced = manager->GetUserAt(uint32_t(c.expectedPosition));
        const std::string replacedName = replaced->GetName();
        game.debug.Clear();
        User* added = manager->GetUser("newcomer");
        EXPECT_EQ(game.debug.Count("UserManager memory pool is full"), 1);
        EXPECT_EQ(manager->GetUserCount(), UserManagerConcrete::kMaxUsers);
        EXPECT_EQ(manager->GetUserAt(uint32_t(c.expectedPosition)), added);
        EXPECT_EQ(manager->GetUser(replacedName.c_str(), false), nullptr);
        held.clear();
        facade->SetQuibState(QUIB_STATE_CONNECTED_TO_LOBBY);
        facade->SetQuibState(QUIB_STATE_SUSPENDED);
        manager = static_cast<UserManagerConcrete*>(facade->GetUserManager());
    }
}

TEST_F(UsersTest, AChangedUserIsReportedOnceInEveryPosition) {
    ChangeRecorder recorder;
    manager->AddUserObserver(&recorder);
    for (const char* name : {"first", "middle", "last"}) manager->GetUser(name);
    for (const char* name : {"first", "last"}) {
        LobbyUserT r = Record(name);
        manager->GetUser(name, false)->SetLobbyUserInfo(&r);
        manager->GetUser(name, false)->SetLobbyUserInfo(&r);  // the same record again
    }
    manager->ProcessComplete();
    EXPECT_EQ(recorder.changed, (std::vector<std::string>{"last", "first"}));
    manager->ProcessComplete();
    EXPECT_EQ(recorder.changed.size(), 2u);
    manager->RemoveUserObserver(&recorder);
}

TEST_F(UsersTest, ARecordExpiresOnlyAfterItsFirstCachedRead) {
    {
        RefPtr<UserConcrete> user = manager->GetUser("dave", true);
        LobbyUserT r = Record("dave", "RANK=12");
        user->SetLobbyUserInfo(&r);
    }
    UserConcrete* user = manager->GetUser("dave", false);
    gNow += 10 * UserConcrete::kCacheLifetimeMs;
    manager->ProcessComplete();
    ASSERT_EQ(manager->GetUser("dave", false), user) << "the clock starts at the first read";
    EXPECT_EQ(user->GetRank(), 12);
    gNow += UserConcrete::kCacheLifetimeMs - 1;
    manager->ProcessComplete();
    ASSERT_EQ(manager->GetUser("dave", false), user);
    gNow += 2;
    manager->ProcessComplete();
    EXPECT_EQ(manager->GetUser("dave", false), nullptr);
}

TEST_F(UsersTest, AHeldUserIsNotDroppedWhenItsRecordExpires) {
    RefPtr<UserConcrete> user = manager->GetUser("erin", true);
    LobbyUserT r = Record("erin");
    user->SetLobbyUserInfo(&r);
    EXPECT_TRUE(user->HasLobbyUserInfo());
    gNow += UserConcrete::kCacheLifetimeMs + 1;
    manager->ProcessComplete();
    EXPECT_EQ(manager->GetUser("erin", false), user.Get());
    user->ExpireCache();
    EXPECT_EQ(user->GetCacheExpiry(), UserConcrete::kNoRecord);
}

TEST_F(UsersTest, RecordQueriesAndTheirDefaults) {
    UserConcrete* user = manager->GetUser("frank", true);
    EXPECT_EQ(user->GetRank(), 0);
    EXPECT_EQ(user->GetPackedValueHigh(), 1);
    EXPECT_EQ(user->GetUserColour(), -1);
    EXPECT_EQ(user->GetReputation(), -1.0f);
    char country[3] = {'x', 'x', 'x'};
    user->GetCountry(country);
    EXPECT_EQ(country[0], '\0');

    const uint32_t packed = (150u << 20) | (0u << 10);
    const std::string extra = "COLR=0x102030 LOCL=" + std::to_string(('D' << 8) | 'E') +
                              " PACK=" + std::to_string(packed) + " REP=42 GID=9 FLAG=0x100";
    LobbyUserT r = Record("frank", extra.c_str());
    user->SetLobbyUserInfo(&r);
    EXPECT_EQ(user->GetPackedValueHigh(), 99);
    EXPECT_EQ(user->GetPackedValueMid(), 1);
    EXPECT_EQ(uint32_t(user->GetUserColour()), 0x10203000u);
    user->GetCountry(country);
    EXPECT_STREQ(country, "DE");
    EXPECT_EQ(user->GetReputation(), 42.0f);
    EXPECT_EQ(user->GetGame(), 9);
    EXPECT_EQ(user->GetVoiceStatus(), VOICE_STATUS_HEADSET_PRESENT);
}

TEST_F(UsersTest, LatencyCategories) {
    struct Case {
        const char* latency;
        int32_t category;
    };
    for (Case c : {Case{"100", 2}, Case{"1", 2}, Case{"101", 1}, Case{"200", 1}, Case{"201", 0}, Case{"0", 0}}) {
        UserConcrete* user = manager->GetUser("gina", true);
        LobbyUserT r = Record("gina", (std::string("LAT=") + c.latency).c_str());
        user->SetLobbyUserInfo(&r);
        EXPECT_EQ(user->GetLatencyCategory(), c.category) << c.latency;
    }
    // The fake login slot of the lobby is "alice": the local user.
    facade->SetLobbyLoginSlotIndex(0);
    EXPECT_EQ(manager->GetUser("alice")->GetLatencyCategory(), 2);
}

TEST_F(UsersTest, ActionsAreSortedByPriorityAndOfferedPerUser) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < manager->GetUserActionCount(); ++i) names.push_back(manager->GetUserActionAt(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"QUIB_MUTE", "QUIB_UNMUTE", "QUIB_AP_KICK", "QUIB_JOIN_SESSION",
                                               "QUIB_INVITE", "QUIB_VIEW_INVITE"}));
    EXPECT_EQ(manager->FindUserAction("QUIB_NOPE"), nullptr);
    EXPECT_EQ(game.debug.Count("Requested Action not found: QUIB_NOPE"), 1);

    RefPtr<List<Action>> offered = manager->GetUser("hank")->GetActions();
    ASSERT_NE(offered.Get(), nullptr);
    // Without a game session only joining and inviting are shown.
    ASSERT_EQ(offered->GetNumberOfElements(), 2u);
    EXPECT_STREQ(offered->GetElementAt(0)->GetName(), "QUIB_JOIN_SESSION");
    EXPECT_STREQ(offered->GetElementAt(1)->GetName(), "QUIB_INVITE");
    EXPECT_TRUE(offered->GetElementAt(1)->IsAvailable());
}

TEST_F(UsersTest, LobbyUserMessagesStoreTheirRecords) {
    const char* text = "UID=3 PERS=ivan RANK=5";
    LobbyMsgT message{PELL_FOURCC('+', 'u', 's', 'r'), 0, 0, int32_t(strlen(text)), text};
    manager->HandleLobbyUserMessage(&message);
    UserConcrete* user = manager->GetUser("ivan", false);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetRank(), 5);
    LobbyMsgT other{PELL_FOURCC('c', 'h', 'a', 't'), 0, 0, 0, ""};
    manager->HandleLobbyUserMessage(&other);
    EXPECT_EQ(game.debug.Count("Invalid message dispatched to us."), 1);
}

}  // namespace
}  // namespace QuibTest

namespace QuibTest {
namespace {

using namespace Quib;

TEST_F(UsersTest, TheLocalUserFillsTheRoomAdmissionRecord) {
    facade->SetLobbyLoginSlotIndex(0);
    UserLocal* local = GetUserLocal();
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local->GetLoginName(), "alice");
    EXPECT_TRUE(local->IsSameName("ALICE"));
    EXPECT_EQ(local->GetUser(), manager->GetUser("alice"));
    int32_t record[UserLocal::kRoomAttributeWords] = {0x1};
    local->FillRoomAttributes(record);
    // Without a lobby status every copied flag is clear and the country is 0.
    EXPECT_EQ(record[0], 0x1);
    EXPECT_EQ(record[2], 8);
    EXPECT_EQ(record[8], 0);
    EXPECT_EQ(record[9], 0);
}

}  // namespace
}  // namespace QuibTest


namespace QuibTest {
namespace {

using namespace Quib;

// Stands in for the peer connection manager, which sits above the users:
// the voice users of the current connections, without a connection API.
class VoicePeers final : public Module, public VoiceUserSource {
  public:
    explicit VoicePeers(MemoryStrategy* memory)
        : users(AutoRelease(new (__FILE__, __LINE__, 0, memory) List<VoiceUser>(8, memory))) {}
    List<VoiceUser>* GetVoiceUsers() override { return users; }
    VoiceUser* GetVoiceUser(const char* name) override {
        for (uint32_t i = 0; i < users->GetNumberOfElements(); ++i)
            if (Facade::IsSameUser(users->GetElementAt(i)->GetName(), name)) return users->GetElementAt(i);
        return nullptr;
    }
    ConnApiRefT* GetConnApi() override { return nullptr; }
    RefPtr<List<VoiceUser>> users;
};

Module* CreateVoicePeers(MemoryStrategy* strategy, uint32_t) {
    return AutoRelease(new (__FILE__, __LINE__, 0, strategy) VoicePeers(strategy));
}

class VoiceTest : public UsersTest {
  protected:
    void InstallModules() override {
        SetGroupModuleFactory(GroupModuleId::PeerConnectionManager, GroupModuleFactory{&CreateVoicePeers});
    }
    void SetUp() override {
        UsersTest::SetUp();
        voip = VoipGetRef();
        ASSERT_NE(voip, nullptr) << "the voice module starts the handle";
        VoipMicrophone(voip, 0);
        VoipSpeaker(voip, 0);
        peers = dynamic_cast<VoicePeers*>(facade->GetPeerConnectionManager());
        ASSERT_NE(peers, nullptr);
    }
    void TearDown() override {
        peers = nullptr;
        UsersTest::TearDown();
    }
    // A voice user joins the chat, as the peer connections add them.
    VoiceUserConcrete* Join(const char* name, int32_t channel) {
        RefPtr<VoiceUserConcrete> user =
            AutoRelease(new (__FILE__, __LINE__, 0, GetDefaultMemoryStrategy()) VoiceUserConcrete(name, channel));
        peers->users->AddElement(user);
        return user;
    }
    uint32_t Status(uint32_t selector) { return uint32_t(VoipStatus(voip, selector, 0)); }
    VoipRefT* voip = nullptr;
    VoicePeers* peers = nullptr;
};

TEST_F(VoiceTest, TheLocalUserAloneCountsEveryChannel) {
    VoiceUserConcrete& local = *Join("alice", VOICE_CHANNEL_LOCAL);
    EXPECT_EQ(local.GetVoiceUserMask(), 0xFFFFFFFFu);
    EXPECT_EQ(local.GetChannelBit(), 0x80000000u);
    EXPECT_TRUE(local.IsMuted(MUTE_DEFAULT));
    VoipMicrophone(voip, 0x10);
    EXPECT_FALSE(local.IsMuted(MUTE_DEFAULT));
    // With others in the chat, only the channels whose party is present.
    Join("bob", 4);
    Join("carol", 5);
    EXPECT_EQ(local.GetVoiceUserMask(), 0u);
    VoipControl(voip, PELL_FOURCC('r', 'm', 't', 'e'), 5, 1);
    EXPECT_EQ(local.GetVoiceUserMask(), 0x20u);
    VoipControl(voip, PELL_FOURCC('r', 'm', 't', 'e'), 5, 0);
}

TEST_F(VoiceTest, ARemoteUserIsReceiveMutedExactlyWhenItsSpeakerBitIsClear) {
    Join("alice", VOICE_CHANNEL_LOCAL);
    VoiceUserConcrete& remote = *Join("bob", 3);
    // A new remote user is added to both masks.
    EXPECT_EQ(Status(PELL_FOURCC('u', 's', 'p', 'k')), 0x8u);
    EXPECT_EQ(Status(PELL_FOURCC('u', 'm', 'i', 'c')), 0x8u);
    EXPECT_FALSE(remote.IsMuted(MUTE_RECV));
    remote.Mute(MUTE_RECV);
    EXPECT_TRUE(remote.IsMuted(MUTE_RECV));
    EXPECT_EQ(Status(PELL_FOURCC('u', 's', 'p', 'k')) & 0x8u, 0u);
    EXPECT_FALSE(remote.IsMuted(MUTE_SEND));
    remote.Unmute(MUTE_RECV);
    EXPECT_FALSE(remote.IsMuted(MUTE_BOTH));
    remote.Mute(MUTE_DEFAULT);
    EXPECT_TRUE(remote.IsMuted(MUTE_DEFAULT));
    EXPECT_EQ(manager->GetUser("bob")->GetVoiceStatus(), VOICE_STATUS_INCHAT_MUTED);
    remote.Unmute(MUTE_DEFAULT);
    VoipControl(voip, PELL_FOURCC('f', 'r', 'o', 'm'), 0x8, 0);
    EXPECT_EQ(manager->GetUser("bob")->GetVoiceStatus(), VOICE_STATUS_INCHAT_TALKING);
}

TEST_F(VoiceTest, StickyMuteHoldsUntilItIsDisabled) {
    VoiceUserConcrete remote("bob", 2);
    remote.EnableStickyMute();
    EXPECT_TRUE(remote.IsMuted(MUTE_DEFAULT));
    const uint32_t speaker = Status(PELL_FOURCC('u', 's', 'p', 'k'));
    remote.Unmute(MUTE_DEFAULT);
    EXPECT_EQ(Status(PELL_FOURCC('u', 's', 'p', 'k')), speaker);
    remote.DisableStickyMute();
    remote.Unmute(MUTE_DEFAULT);
    EXPECT_FALSE(remote.IsMuted(MUTE_DEFAULT));
}

TEST_F(VoiceTest, AStatusChangeIsReportedOnceAndMarksTheUser) {
    VoiceUserConcrete remote("bob", 1);
    EXPECT_TRUE(remote.HasStatusChanged());
    EXPECT_FALSE(remote.HasStatusChanged());
    VoipControl(voip, PELL_FOURCC('f', 'r', 'o', 'm'), 0x2, 0);
    manager->GetUser("bob");
    auto* user = manager->GetUser("bob", false);
    user->ClearChanged();
    EXPECT_TRUE(remote.HasStatusChanged());
    EXPECT_TRUE(user->IsChanged());
}

TEST_F(VoiceTest, UpdatingTheVoiceOpensClosedMasksAndClosesOpenOnes) {
    VoiceUserConcrete* local = Join("alice", VOICE_CHANNEL_LOCAL);
    Join("bob", 4);
    Join("carol", 5)->EnableStickyMute();
    auto* module = static_cast<VoipModule*>(facade->GetVoip());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetVoiceUsers(), peers->users.Get());
    EXPECT_EQ(module->GetLocalVoiceUser(), local);
    VoipSpeaker(voip, 0);
    module->UpdateVoice();
    EXPECT_EQ(Status(PELL_FOURCC('s', 'p', 'k', 'r')), 0x10u);
    EXPECT_EQ(Status(PELL_FOURCC('m', 'i', 'c', 'r')), 0x10u);
    module->UpdateVoice();
    EXPECT_EQ(Status(PELL_FOURCC('s', 'p', 'k', 'r')), 0u);
    EXPECT_EQ(Status(PELL_FOURCC('m', 'i', 'c', 'r')), 0u);
}

// The status block of a remote voice user: its answers, then each mask as
// a number and as its bits, most significant first.
TEST_F(VoiceTest, TheStatusBlockShowsTheAnswersAndTheMasksBitByBit) {
    Join("alice", VOICE_CHANNEL_LOCAL);
    VoiceUserConcrete* bob = Join("bob", 3);
    VoipControl(voip, PELL_FOURCC('r', 'm', 't', 'e'), 3, 1);
    VoipMicrophone(voip, 0x80000008u);
    VoipSpeaker(voip, 0x10u);
    game.debug.Clear();
    bob->PrintStatus();
    VoipControl(voip, PELL_FOURCC('r', 'm', 't', 'e'), 3, 0);
    const std::string frame = "---------------------------------------------------------";
    EXPECT_EQ(game.debug.prints,
              (std::vector<std::string>{
                  frame,
                  "VoiceUser Status",
                  "\tName:                           bob",
                  "\tGetVoiceChannel:                3",
                  "\tIsLocalUser:                    N",
                  "\tHasHeadset:                     N",
                  "\tIsTalking:                      N",
                  "\tIsMuted(MUTE_DEFAULT):          Y",
                  "\tIsMuted(MUTE_SEND):             N",
                  "\tIsMuted(MUTE_RECV):             Y",
                  "\tIsMuted(MUTE_BOTH):             Y",
                  "\tIsStickyMuteEnabled:            N",
                  "\tUser::GetVoiceStatus:           VOICE_STATUS_INCHAT_MUTED",
                  "\tGetVoiceUserMask:                              8 : 00000000 00000000 00000000 00001000",
                  "\tChannelMask:                                   8 : 00000000 00000000 00000000 00001000",
                  "\tVoipStatus('micr'):                   2147483656 : 10000000 00000000 00000000 00001000",
                  "\tVoipStatus('micr') & UserMask:                 8 : 00000000 00000000 00000000 00001000",
                  "\tVoipStatus('micr') & ChannelMask:              8 : 00000000 00000000 00000000 00001000",
                  "\tVoipStatus('spkr'):                           16 : 00000000 00000000 00000000 00010000",
                  "\tVoipStatus('spkr') & UserMask:                 0 : 00000000 00000000 00000000 00000000",
                  "\tVoipStatus('spkr') & ChannelMask:              0 : 00000000 00000000 00000000 00000000",
                  "\tVoipStatus('umic'):                   2147483656 : 10000000 00000000 00000000 00001000",
                  "\tVoipStatus('uspk'):                           16 : 00000000 00000000 00000000 00010000",
                  frame,
              }));
}

}  // namespace
}  // namespace QuibTest

// The invite adaptor driven from scripts: registration initialises its
// service, the old initialise and terminate methods only warn, and the
// other methods reach the service and return its answers.
#include <string>
#include <vector>

#include "quib/core/state/quib_state.h"
#include "quibinterface/common/adaptors/i_invite.h"
#include "quibinterface/common/adaptors/invite_adaptor.h"
#include "tests/quibinterface/common/adaptors/lobby/adaptor_script_fixture.h"

namespace bindtest {
namespace {

class FakeInvite final : public IInvite {
  public:
    void Initialize() override { calls.push_back("Initialize"); }
    void JoinGameSession() override { calls.push_back("Join"); }
    void CancelJoinGameSession() override { calls.push_back("Cancel"); }
    void SetBusy() override { calls.push_back("Busy"); }
    void SetAvailable() override { calls.push_back("Available"); }
    const char* GetOldestInvitationSender() override { return "Bob"; }
    void DeclineAndRevokeInvitations() override { calls.push_back("DeclineAll"); }
    int32_t GetAcceptedControllerId() override { return -1; }
    const char* GetAcceptedUserName() override { return "Alice"; }
    bool IsUsingInvitationManager() override { return true; }
    void Terminate() override { calls.push_back("Terminate"); }
    std::vector<std::string> calls;
};

class InviteAdaptorTest : public AdaptorScriptTest {
  protected:
    void SetUp() override {
        AdaptorScriptTest::SetUp();
        adaptor = new InviteAdaptor();
        adaptor->SetServiceInterface(&service);
    }
    void TearDown() override {
        adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
        adaptor->ClearServiceInterface();
        AdaptorScriptTest::TearDown();
    }
    std::string Invite(const std::string& method) { return Show(Call("QUIB_InviteAdaptor", method)); }

    FakeInvite service;
    InviteAdaptor* adaptor = nullptr;
};

TEST_F(InviteAdaptorTest, EveryStateButNoneRegistersItAndEachRegistrationInitialisesTheService) {
    adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, true);
    EXPECT_TRUE(service.calls.empty());
    adaptor->UpdateRegistration(Quib::QUIB_STATE_DISCONNECTED, true);
    adaptor->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
    EXPECT_EQ(service.calls, std::vector<std::string>{"Initialize"});
    // The facade's pass through None on the way to Disconnected.
    adaptor->UpdateRegistration(Quib::QUIB_STATE_NONE, false);
    adaptor->UpdateRegistration(Quib::QUIB_STATE_DISCONNECTED, true);
    EXPECT_EQ(service.calls, (std::vector<std::string>{"Initialize", "Terminate", "Initialize"}));
}

TEST_F(InviteAdaptorTest, MethodsReachTheServiceAndTheOldOnesOnlyWarn) {
    adaptor->UpdateRegistration(Quib::QUIB_STATE_FRONT_END, true);
    service.calls.clear();
    EXPECT_EQ(Invite("InitializeAdaptor"), "undefined");
    EXPECT_EQ(Invite("TerminateAdaptor"), "undefined");
    EXPECT_TRUE(service.calls.empty());
    EXPECT_EQ(game.debug.Count("InviteAdaptor.InitializeAdaptor() is no longer needed and has been deprecated."), 1);
    EXPECT_EQ(game.debug.Count("InviteAdaptor.TerminateAdaptor() is no longer needed and has been deprecated."), 1);
    for (const char* method : {"JoinGameSession", "CancelJoinGameSession", "SetBusy", "SetAvailable",
                               "DeclineAndRevokeInvitations"})
        EXPECT_EQ(Invite(method), "undefined") << method;
    EXPECT_EQ(service.calls, (std::vector<std::string>{"Join", "Cancel", "Busy", "Available", "DeclineAll"}));
    EXPECT_EQ(Invite("GetOldestInvitationSender"), "s:Bob");
    EXPECT_EQ(Invite("GetAcceptedControllerId"), "i:-1");
    EXPECT_EQ(Invite("GetAcceptedUserName"), "s:Alice");
    EXPECT_EQ(Invite("IsUsingInvitationManager"), "b:true");
}

}  // namespace
}  // namespace bindtest

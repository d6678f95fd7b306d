// The binding facade over the SDK's state machine: which adaptors the
// scripts see in each state, the re-registration on a disconnect, the end of
// all registration, extensions and the event path's guards.
#include <string>

#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/quib_service_base.h"
#include "quibinterface/common/extension.h"
#include "tests/quibinterface/support/sdk_binding_fixture.h"

namespace {

using namespace Quib;

// Compared as one string, so the order counts as well as the names. An adaptor added to the facade
// also has to go here, into the list of moves below and into the count of 16 at the end.
constexpr const char kAll[] =
    "QUIB_GeneralAdaptor QUIB_LoginAdaptor QUIB_InviteAdaptor QUIB_UserAdaptor QUIB_GameSetupAdaptor "
    "QUIB_LobbyListAdaptor QUIB_LobbyRoomAdaptor QUIB_MatchupAdaptor QUIB_OnlineSettings QUIB_LeaderboardAdaptor "
    "QUIB_ActionPopupAdaptor QUIB_TickerAdaptor QUIB_LogAdaptor QUIB_NetResourceAdaptor QUIB_FriendsAdaptor "
    "QUIB_WebOfferAdaptor";
// What Disconnected and Connected to Lobby allow.
constexpr const char kAlways[] = "QUIB_GeneralAdaptor QUIB_LoginAdaptor QUIB_InviteAdaptor";


class FacadeTest : public zqtest::SdkBindingTest {
  protected:
    // The "Registering"/"Unregistering" prints since the last call.
    std::string Moves() {
        // Turns the debug prints into a short list: "- Registering [QUIB_LoginAdaptor]" becomes
        // "+Login", and unregistering gives a minus. Published shows just the end result; this
        // also shows the order and moves that cancel out.
        std::string moves;
        for (const std::string& p : game.debug.prints) {
            const bool in = p.find("- Registering [") != std::string::npos;
            const bool out = p.find("- Unregistering [") != std::string::npos;
            if (!in && !out) continue;
            // Skips the six characters of "[QUIB_", so the name runs from there to the closing
            // bracket.
            const size_t open = p.find("[QUIB_") + 6;
            std::string name = p.substr(open, p.find(']', open) - open);
            // The length check keeps size() - 7 from wrapping on short names. OnlineSettings has
            // no such ending and stays whole.
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "Adaptor") == 0) name.resize(name.size() - 7);
            moves += (moves.empty() ? "" : " ") + std::string(in ? "+" : "-") + name;
        }
        // Drops all prints, not just the ones matched, so a test that counts other messages has to
        // do so before calling this.
        game.debug.prints.clear();
        return moves;
    }
};

TEST_F(FacadeTest, RegisteringInFrontEndPublishesEveryAdaptorInListOrder) {
    // The state is set before any adaptor exists, so registration has to go by the current state
    // and not wait for the next change.
    SetState(QUIB_STATE_FRONT_END);
    binding->RegisterAdaptors(&target);
    EXPECT_EQ(Published(), kAll);
    EXPECT_EQ(Moves(),
              "+General +Login +Invite +User +GameSetup +LobbyList +LobbyRoom +Matchup +OnlineSettings +Leaderboard "
              "+ActionPopup +Ticker +Log +NetResource +Friends +WebOffer");
    EXPECT_EQ(binding->GetAnimationTarget(), &target);
}

TEST_F(FacadeTest, StateMovesKeepEachAdaptorToItsStates) {
    binding->RegisterAdaptors(&target);  // Disconnected
    EXPECT_EQ(Published(), kAlways);
    SetState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(Published(), kAll);
    // Called for its side effect: it throws away the moves so far, so the next check sees the fall
    // alone.
    Moves();
    // A fall to Connected to Lobby keeps only what that state allows.
    SetState(QUIB_STATE_CONNECTED_TO_LOBBY);
    EXPECT_EQ(Published(), kAlways);
    EXPECT_EQ(Moves(), "-User -GameSetup -LobbyList -LobbyRoom -Matchup -OnlineSettings -Leaderboard -ActionPopup "
                       "-Ticker -Log -NetResource -Friends -WebOffer");
    // Equal states and rises to anything but Disconnected move nothing early.
    binding->StateChanging(QUIB_STATE_CONNECTED_TO_LOBBY, QUIB_STATE_CONNECTED_TO_LOBBY);
    binding->StateChanged(QUIB_STATE_CONNECTED_TO_LOBBY, QUIB_STATE_CONNECTED_TO_LOBBY);
    binding->StateChanging(QUIB_STATE_CONNECTED_TO_LOBBY, QUIB_STATE_FRONT_END);
    EXPECT_EQ(Moves(), "");
    SetState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(Published(), kAll);
}

TEST_F(FacadeTest, ADisconnectReRegistersWhatDisconnectedAllowsAndDropsTheRest) {
    SetState(QUIB_STATE_FRONT_END);
    binding->RegisterAdaptors(&target);
    Moves();
    SetState(QUIB_STATE_DISCONNECTED);
    // The three that Disconnected allows are taken out and put back one after the other, which the
    // published list alone could not show. The others just go, in list order.
    EXPECT_EQ(Moves(), "-General +General -Login +Login -Invite +Invite -User -GameSetup -LobbyList -LobbyRoom "
                       "-Matchup -OnlineSettings -Leaderboard -ActionPopup -Ticker -Log -NetResource -Friends "
                       "-WebOffer");
    EXPECT_EQ(Published(), kAlways);
}

TEST_F(FacadeTest, AfterUnregisteringNoStateChangeRegistersAgain) {
    SetState(QUIB_STATE_FRONT_END);
    binding->RegisterAdaptors(&target);
    binding->UnregisterAdaptors();
    // Unregistering empties the adaptor list itself, so later state changes have nothing to act
    // on.
    EXPECT_EQ(binding->GetAdaptorCount(), 0u);
    EXPECT_EQ(Published(), "");
    Moves();
    SetState(QUIB_STATE_DISCONNECTED);
    SetState(QUIB_STATE_FRONT_END);
    EXPECT_EQ(Moves(), "");
}

TEST_F(FacadeTest, ANullTargetIsReportedAndEveryLaterEventToo) {
    binding->RegisterAdaptors(nullptr);
    EXPECT_EQ(game.debug.Count("Got a NULL animation target... callbacks will crash!"), 1);
    // Registration went on despite the null target, but the event stops at the guard with a report
    // instead of calling through null.
    binding->CallScriptEvent("QUIB_X", "EVENT_X", "", "-1");
    EXPECT_EQ(game.debug.Count("Trying to call script callback functions before the animation target is registered"),
              1);
}

TEST_F(FacadeTest, TheFacadeHandsOutItsOwnServices) {
    EXPECT_NE(binding->GetGeneralService(), nullptr);
    EXPECT_NE(binding->GetActionPopupService(), nullptr);
    EXPECT_NE(binding->GetLogService(), nullptr);
    EXPECT_NE(binding->GetFriendsService(), nullptr);
    binding->RegisterAdaptors(&target);
    // The general adaptor is first in the list, hence index 0. The cast brings both sides to the
    // same base pointer type.
    EXPECT_EQ(binding->GetAdaptorAt(0)->GetServiceInterface(),
              static_cast<QuibServiceBase*>(binding->GetGeneralService()));
}

// An extension with one adaptor registered in Front End.
class PingService final : public QuibServiceBase {
  public:
    void Terminate() override { ++terminates; }
    int terminates = 0;
};

class PingAdaptor final : public BaseOnlineAdaptor {
  public:
    // Front End is the one state given a mode, so this adaptor registers there and nowhere else in
    // these tests.
    PingAdaptor() : BaseOnlineAdaptor(1) { SetRegistrationMode(QUIB_STATE_FRONT_END, ADAPTOR_REG_ALWAYS); }
    const char* GetExtObjectName() override { return "QUIB_PingAdaptor"; }
    void RegisterMethods() override {}
};

// The facade calls Register while it registers its own adaptors. The service is a member, so it
// lives as long as the extension and has to be unregistered before that ends.
class PingExtension final : public Extension {
  public:
    void Register() override { RegisterAdaptor(new PingAdaptor(), &service); }
    void Unregister() override { UnregisterAdaptor(&service); }
    PingService service;
};

TEST_F(FacadeTest, ExtensionsAddTheirAdaptorsAfterTheBuiltInOnes) {
    {
        // Constructing the extension adds it to the facade, so it must exist before
        // RegisterAdaptors. The inner block ends its life early, so its removal can be checked
        // afterwards.
        PingExtension extension;
        EXPECT_EQ(binding->GetExtensionCount(), 1u);
        SetState(QUIB_STATE_FRONT_END);
        binding->RegisterAdaptors(&target);
        EXPECT_EQ(Published(), std::string(kAll) + " QUIB_PingAdaptor");
        extension.Unregister();
        EXPECT_EQ(Published(), kAll);
        EXPECT_EQ(extension.service.terminates, 1);
        // Without the extension's adaptor, the 16 built-in ones remain.
        EXPECT_EQ(binding->GetAdaptorCount(), 16u);
    }
    // The destructor took the extension off the facade's list, so no pointer to the dead object
    // stays behind.
    EXPECT_EQ(binding->GetExtensionCount(), 0u);
    EXPECT_TRUE(game.debug.Printed("Extension::~Extension()"));
}

}  // namespace

// The SDK's login through the fault proxy: split and delayed frames still
// reach the front end; a cut frame, garbage or a closed connection in either
// frame of the login dialogue ends in the lost-connection alert, whose
// action leaves the SDK disconnected, never in a login that hangs or half
// works.
#include "pellnet/testing/fault_proxy.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using pellnet::testing::FaultProxy;
using pellnet::testing::NetworkFault;

class LoginNetworkFaultTest : public LoginTest, public ::testing::WithParamInterface<NetworkFault> {};

TEST_P(LoginNetworkFaultTest, EndsAtTheFrontEndOrInTheLostConnectionAlert) {
    const NetworkFault fault = GetParam();
    FaultProxy proxy(server.Port(), fault);
    ASSERT_TRUE(proxy.Started());
    facade->GetCoreGameParameters()->m_Client.m_uLoginParametersServerPort = proxy.Port();
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return recorder.Saw("WebOffer1") || recorder.lastAlert != nullptr; }))
        << "neither an end nor a report";
    if (fault.kind == NetworkFault::kDelay || fault.kind == NetworkFault::kSplit || proxy.Frames() < fault.frame) {
        // Nothing lost (or the fault lay past the dialogue's frames).
        EXPECT_TRUE(recorder.Saw("WebOffer1"));
        EXPECT_EQ(facade->GetQuibState(), Quib::QUIB_STATE_FRONT_END);
        return;
    }
    ASSERT_NE(recorder.lastAlert, nullptr);
    EXPECT_FALSE(recorder.Saw("Success"));
    EXPECT_STREQ(recorder.lastAlert->GetBody()->GetString(), "QUIB_LOST_CON_TO_VY");
    recorder.lastAlert->GetButtonList()->GetElementAt(0)->PerformAction();
    ASSERT_TRUE(PumpUntil([&] { return !facade->IsLoginInProgress(); }));
    EXPECT_EQ(facade->GetQuibState(), Quib::QUIB_STATE_DISCONNECTED);
}

std::vector<NetworkFault> LoginFaults() {
    std::vector<NetworkFault> faults = {{NetworkFault::kDelay, 1, 40}, {NetworkFault::kSplit, 1, 15}};
    for (NetworkFault::Kind kind : {NetworkFault::kCut, NetworkFault::kGarbage, NetworkFault::kClose})
        for (int frame = 1; frame <= 2; ++frame) faults.push_back({kind, frame, 0});
    return faults;
}

std::string FaultName(const ::testing::TestParamInfo<NetworkFault>& info) {
    static const char* const kNames[] = {"Pass", "Delay", "Split", "Duplicate", "Drop", "Cut", "Garbage", "Close"};
    return std::string(kNames[info.param.kind]) + "AtFrame" + std::to_string(info.param.frame);
}

INSTANTIATE_TEST_SUITE_P(Faults, LoginNetworkFaultTest, ::testing::ValuesIn(LoginFaults()), FaultName);

}  // namespace
}  // namespace QuibTest

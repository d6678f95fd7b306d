// The load screen state's editorial feed against the tests' HTTP server,
// with the SDK's state raised to the lobby connection.
#include <memory>
#include <string>

#include "host/framework/app/game_states.h"
#include "host/framework/app/service_adaptors.h"
#include "host/framework/options.h"
#include "tests/quib/content/support/content_fixture.h"

namespace {

using namespace Quib;

// Runs the load screen state and the game adaptor's weather lookup against a local HTTP server,
// from request to final text or temperature. The fixture points the EditorialServer option at that
// server and puts a wrapper around the facade services, whose state a test can change. Answers are
// handled while the test pumps, so each case starts a request, pumps until something visible
// changes and then checks the result.
class LoadFeedTest : public QuibTest::ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    real = GetFacadeServices();
    services = std::make_unique<QuibTest::StateServices>(real);
    SetFacadeServices(services.get());
    // Kept as a member so the characters handed on by c_str() last until TearDown clears the
    // option text.
    options = "EditorialServer=" + http.Url("");
    Voro::Options::SetTextForTesting(options.c_str());
  }
  void TearDown() override {
    Voro::Options::SetTextForTesting(nullptr);
    // The wrapper dies with the fixture, so the facade gets its real services back before the base
    // class tears down.
    SetFacadeServices(real);
    ContentTest::TearDown();
  }
  FacadeServices* real = nullptr;
  std::unique_ptr<QuibTest::StateServices> services;
  std::string options;
};

const std::string kPath = Voro::LoadGameState::kFeedPath;

TEST_F(LoadFeedTest, TheFeedsTextsReplaceTheOfflineOnes) {
  http.Serve(kPath, "<?xml version=\"1.0\"?>\n<loadscreen><headline>Derby day</headline>"
                    "<synopsis>City against United</synopsis><body>Kick-off at three.</body>"
                    "<image>http://img/derby.png</image></loadscreen>\n");
  Voro::LoadGameState state;
  state.Enter();
  // Enter only starts the request; the offline texts stay readable until pumping brings the answer
  // in.
  EXPECT_FALSE(state.IsDone());
  EXPECT_STREQ(state.GetHeadline(), "Offline Load Screen") << "until the feed answers";
  ASSERT_TRUE(PumpUntil([&] { return state.IsDone(); }));
  EXPECT_EQ(http.Requests(), 1);
  EXPECT_STREQ(state.GetHeadline(), "Derby day");
  EXPECT_STREQ(state.GetSynopsis(), "City against United");
  EXPECT_STREQ(state.GetBody(), "Kick-off at three.");
  EXPECT_STREQ(state.GetImageUrl(), "http://img/derby.png");
  state.Exit();
}

// A feed that answers replaces the whole set of texts: the body becomes empty instead of keeping
// the offline "Loading...".
TEST_F(LoadFeedTest, AMissingValueIsLeftEmpty) {
  http.Serve(kPath, "<?xml version=\"1.0\"?>\n<loadscreen><headline>Only this</headline></loadscreen>\n");
  Voro::LoadGameState state;
  state.Enter();
  ASSERT_TRUE(PumpUntil([&] { return state.IsDone(); }));
  EXPECT_STREQ(state.GetHeadline(), "Only this");
  EXPECT_STREQ(state.GetBody(), "");
}

TEST_F(LoadFeedTest, AFailedFeedOrNoLobbyLeavesTheOfflineTexts) {
  http.ServeStatus(kPath, 500, "down");
  {
    Voro::LoadGameState state;
    state.Enter();
    ASSERT_TRUE(PumpUntil([&] { return state.IsDone(); }));
    EXPECT_STREQ(state.GetHeadline(), "Offline Load Screen");
    EXPECT_STREQ(state.GetBody(), "Loading...");
  }
  // Below the lobby connection Enter asks for nothing, so the state is done without pumping and
  // the request count stays where the failed feed left it.
  services->state = QUIB_STATE_CONNECTED_TO_ISP;
  const int requests = http.Requests();
  Voro::LoadGameState state;
  state.Enter();
  EXPECT_TRUE(state.IsDone()) << "nothing to wait for";
  EXPECT_STREQ(state.GetSynopsis(), "Offline Synopsis");
  // The offline image address is a text of two quote characters, not an empty one.
  EXPECT_STREQ(state.GetImageUrl(), "\"\"");
  EXPECT_EQ(http.Requests(), requests);
}

// The weather of the network game's location, from the same server.
TEST_F(LoadFeedTest, TheWeatherFeedGivesTheTemperatureOfTheLocation) {
  const std::string base = Voro::GameAdaptor::kWeatherFeedPath;
  // Index 1 reads this place and gets 17. The second answer is well formed but has no "tmp", which
  // gives kMissingTemperature, a different value from the kNoTemperature of a feed that failed or
  // has not answered.
  http.Serve(base + "43601", "<?xml version=\"1.0\"?>\n<weather><loc><tmp>17</tmp></loc></weather>\n");
  http.Serve(base + "90001", "<?xml version=\"1.0\"?>\n<weather><loc><hmid>80</hmid></loc></weather>\n");
  http.ServeStatus(base + "91501", 500, "down");
  Voro::GameAdaptor adaptor;
  EXPECT_EQ(adaptor.GetTemperature(), Voro::GameAdaptor::kNoTemperature);
  adaptor.RefreshWeather(1);
  ASSERT_TRUE(PumpUntil([&] { return adaptor.GetTemperature() != Voro::GameAdaptor::kNoTemperature; }));
  EXPECT_EQ(adaptor.GetTemperature(), 17);
  adaptor.RefreshWeather(7);  // any other index: the third place, whose feed has no "tmp"
  EXPECT_EQ(adaptor.GetTemperature(), Voro::GameAdaptor::kNoTemperature) << "forgotten at once";
  ASSERT_TRUE(PumpUntil([&] { return adaptor.GetTemperature() != Voro::GameAdaptor::kNoTemperature; }));
  EXPECT_EQ(adaptor.GetTemperature(), Voro::GameAdaptor::kMissingTemperature);
  const int before = http.Requests();
  adaptor.RefreshWeather(2);
  // The temperature is kNoTemperature both before and after a failure, so it cannot be waited on.
  // The request count shows that the server was asked, and the extra pumping leaves time for the
  // answer to be handled.
  ASSERT_TRUE(PumpUntil([&] { return http.Requests() > before; }));
  PumpFor(50);
  EXPECT_EQ(adaptor.GetTemperature(), Voro::GameAdaptor::kNoTemperature) << "a failed feed leaves it unknown";
}

}  // namespace

// The SDK's own web-offer environment after a login: the set-up record's
// persona is the local user's login name, its text at byte 212 is the text
// the local user keeps (the lobby key the server sent at the login, "LKEY",
// which the Suspended group hands to the local user), and the game is asked
// its query values for the lobby login slot's index.
#include "quib/core/dictionary/dictionary.h"
#include "quib/users/user_local.h"
#include "quib/weboffer/weboffer_environment.h"
#include "tests/quib/login/login_fixture.h"

namespace QuibTest {
namespace {

using namespace Quib;

TEST_F(LoginTest, TheSdksWebOfferEnvironmentAnswersFromTheLocalUserAndTheLobbyLoginSlot) {
    WebOfferEnvironment& environment = GetWebOfferEnvironment();
    StartLogin();
    ASSERT_TRUE(PumpUntil([&] { return facade->GetQuibState() >= QUIB_STATE_SUSPENDED; }));
    ASSERT_NE(GetUserLocal(), nullptr);
    char key[65] = {};
    ASSERT_NE(facade->GetLobbyConfiguration(), nullptr);
    facade->GetLobbyConfiguration()->GetString("LKEY", "", key, sizeof key);
    ASSERT_STRNE(key, "") << "the lobby server sends the session's lobby key";
    EXPECT_TRUE(environment.IsLocalUserAvailable());
    EXPECT_STREQ(environment.GetLocalUserName(), "Alice");
    EXPECT_STREQ(environment.GetLocalUserText(), key);
    EXPECT_EQ(environment.GetLoginSlotValue(), 0);  // this platform's one slot
}

}  // namespace
}  // namespace QuibTest

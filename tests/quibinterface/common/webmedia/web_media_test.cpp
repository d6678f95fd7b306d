// The bookkeeping the player base does for every host player.
#include "tests/quibinterface/common/webmedia/media_fixture.h"

namespace QuibTest {
namespace {

TEST_F(MediaTest, MuteKeepsTheVolumeToComeBackTo) {
    PlayerScript script;
    FakePlayer player(script, ::WebMedia::kMediaAudio);
    player.WebMediaSetVolume(60);
    EXPECT_EQ(script.playerVolume, 60u);
    EXPECT_TRUE(game.debug.Printed("WebMedia: WebMediaSetVolume: [100] --> [ 60] (UNMUTED)"));
    player.WebMediaSetMute(true);
    EXPECT_EQ(script.playerVolume, 0u);
    EXPECT_TRUE(game.debug.Printed("WebMedia: WebMediaSetMute: [UNMUTED] --> [MUTED] (volume [ 60])"));
    // Reading the volume of a muted player must not take its 0 as the volume.
    EXPECT_EQ(player.WebMediaGetVolume(), 60u);
    player.WebMediaSetMute(false);
    EXPECT_EQ(script.playerVolume, 60u);
    // Unchanged values are not applied again.
    script.playerVolume = 33;
    player.WebMediaSetMute(false);
    player.WebMediaSetVolume(60);
    EXPECT_EQ(script.playerVolume, 33u);
    EXPECT_EQ(player.WebMediaGetVolume(), 33u);
}

TEST_F(MediaTest, TotalsOnlyGrowAndGiveTheBytesPerFrame) {
    PlayerScript script;
    FakePlayer player(script, ::WebMedia::kMediaMovie);
    EXPECT_EQ(player.SetTotalBytes(500), 0u);
    EXPECT_EQ(game.debug.Count("WebMedia: Should total frames should never be zero"), 1);
    EXPECT_EQ(player.SetTotalFrames(10), 10u);
    EXPECT_EQ(player.SetTotalFrames(4), 10u);
    EXPECT_EQ(player.SetTotalFrames(0), 10u);
    EXPECT_EQ(player.SetTotalBytes(1000), 101u);
    EXPECT_EQ(player.SetTotalBytes(10), 101u);
}

}  // namespace
}  // namespace QuibTest

// A character's 16-bit count of holds: the instance that would take it past
// the room kept for instances is not made (one report) while the others
// are, the revisions a tick makes of their render items take no holds of
// their own, and every hold is released by the time the level is gone. A
// host running ahead of its renders keeps only the trees a later render may
// still draw: an instance replaced since is given back once the render
// reaches the tick it went.
#include <algorithm>
#include <string>
#include <vector>

#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "tests/kiv/movie/stage/stage_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class StageCharacterHoldsTest : public StageTest {};

TEST_F(StageCharacterHoldsTest, AnInstancePastTheCountsRoomIsNotMadeAndEveryHoldIsReleased) {
    expectNoReports = false;
    // Frame 1 attaches four instances of the exported sprite S, counts
    // those made in _root.made, and stops.
    std::string attach;
    for (int i = 0; i < 4; ++i) {
        attach += "push \"m\", " + std::to_string(i + 1) + ", \"a" + std::to_string(i) +
                  "\", \"S\", 3\npushthis\npush \"attachMovie\"\ncallmethod\nsetvariable\n"
                  "push \"m\"\ngetvariable\ntypeof\npush \"movieclip\"\nequals2\nnot\nif skip" +
                  std::to_string(i) + "\npush \"made\", \"made\"\ngetvariable\nincrement\nsetvariable\nskip" +
                  std::to_string(i) + ":\n";
    }
    KivMovieBuilder movie(Actions("push \"made\", 0\nsetvariable\n" + attach + "stop\n"));
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t sprite = movie.AddSprite({{}});
    movie.AddExport("S", sprite);
    movie.SetMainFrames({{}, {movie.ActionControl(0)}});
    Load("holds", "_level0", movie);
    KivCIH* root = KivAsCIH(KivGetLevel(0));
    ASSERT_NE(root, nullptr);
    KivCharacter* character = root->GetCharacter()->GetParentAnim()->GetCharacter(sprite);
    ASSERT_NE(character, nullptr);
    const uint16_t before = character->GetRefCount();  // the movie's own holds

    // The test's holds leave room for two instances.
    const int32_t held = KivCharacter::kInstanceLimit - before - 2;
    for (int32_t i = 0; i < held; ++i) character->AddRef();
    KivUpdate(kStageFrameMs, ~0u, 8);
    EXPECT_EQ(Variable("_root.made"), "2");
    EXPECT_EQ(character->GetRefCount(), KivCharacter::kInstanceLimit);
    // One report for the two refused (besides attachMovie's own failure).
    if (zqtest::kDebugChecksCompiled) {
        const std::vector<std::string>& reports = zqtest::KivHost::Reports();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "false && \"KIV_RENDER_MAX_REFCOUNT hit for pCharacter\""),
                  1);
    }
    for (int32_t i = 0; i < held; ++i) character->Release();

    // Ticks without a render make a revision of a moved instance's item
    // each time: the count stays what the instances hold.
    for (int i = 0; i < 5; ++i) {
        KivSetVariable("_level0.a0._x", std::to_string(10 * (i + 1)).c_str());
        KivUpdate(kStageFrameMs, ~0u, 8);
    }
    EXPECT_EQ(Variable("_level0.a0._x"), "50");
    EXPECT_EQ(character->GetRefCount(), before + 2);
    Render(kStageFrameMs);
    EXPECT_EQ(character->GetRefCount(), before + 2);

    // The level's end releases every hold: the fixture finds no block of
    // the movie's file left.
    KivLoadAnimation("", "_level0");
    KivUpdate(kStageFrameMs, ~0u, 8);
    KivRequestGarbageCollect();
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
}

TEST_F(StageCharacterHoldsTest, InstancesReplacedWhileTheHostRunsAheadAreGivenBackOnceTheRenderReachesThem) {
    // Every frame removes the instance of S it placed the frame before and
    // attaches a new one.
    KivMovieBuilder movie(
        Actions(Call("_root.c", "removeMovieClip") + Call("_root", "attachMovie", "10, \"c\", \"S\"", 3)));
    movie.SetFrameDuration(kStageFrameMs);
    const int32_t sprite = movie.AddSprite({{}});
    movie.AddExport("S", sprite);
    movie.SetMainFrames({{movie.ActionControl(0)}, {movie.ActionControl(0)}});
    Load("replaced", "_level0", movie);
    KivCIH* root = KivAsCIH(KivGetLevel(0));
    ASSERT_NE(root, nullptr);
    KivCharacter* character = root->GetCharacter()->GetParentAnim()->GetCharacter(sprite);
    ASSERT_NE(character, nullptr);
    // Drawn every frame, the stage holds one instance of S and its tree.
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    const uint16_t holds = character->GetRefCount();
    const int32_t items = KivRenderItem::GetLiveCount();

    // Eight frames ahead without a render, each published tree is kept for
    // the renders to come (with the instance of S it shows); from then on the
    // frames write the one unpublished tree: the first one marks what the
    // last published tree shows as gone, and what the later ones make and
    // replace goes at once, so nothing grows.
    for (int i = 0; i < 9; ++i) KivUpdate(kStageFrameMs, ~0u, 8);
    const int32_t ahead = KivGetPublishedSimulationTime() - KivGetConsumedRenderTime();
    ASSERT_GE(ahead, 8 * kStageFrameMs);
    const uint16_t aheadHolds = character->GetRefCount();
    const int32_t aheadItems = KivRenderItem::GetLiveCount();
    // The instance each kept tree shows, the drawn one's and the one written.
    EXPECT_LE(aheadHolds, holds + 9);
    for (int i = 0; i < 40; ++i) KivUpdate(kStageFrameMs, ~0u, 8);
    ASSERT_EQ(KivGetPublishedSimulationTime() - KivGetConsumedRenderTime(), ahead);
    EXPECT_EQ(character->GetRefCount(), aheadHolds);
    EXPECT_EQ(KivRenderItem::GetLiveCount(), aheadItems);

    // Each render draws one frame on and lets go of what only the frames
    // before it showed; once it has reached the newest tree, one more
    // update and render leave what the stage held before.
    for (int i = 0; i < 8; ++i) {
        const uint16_t before = character->GetRefCount();
        Render(kStageFrameMs);
        EXPECT_LE(character->GetRefCount(), before);
    }
    KivUpdate(kStageFrameMs, ~0u, 8);
    Render(kStageFrameMs);
    EXPECT_EQ(character->GetRefCount(), holds);
    EXPECT_EQ(KivRenderItem::GetLiveCount(), items);
}

}  // namespace

// A character's 16-bit count of holds: the instance that would take it past
// the room kept for instances is not made (one report) while the others
// are, the revisions a tick makes of their render items take no holds of
// their own, and every hold is released by the time the level is gone.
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

}  // namespace

// Timelines run frame by frame: placement, moves, removal, jumps and the
// display list they leave behind.
#include "kiv/movie/clip/kiv_frame_controls.h"
#include "kiv/script/core/kiv_nesting.h"
#include "tests/kiv/movie/clip/clip_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class TimelineTest : public ClipTest {
  protected:
    // Frame 0 places a shape "a" at depth 1, frame 1 moves it to x 10,
    // frame 2 removes it, frame 3 places "b" at depth 2.
    KivFile* FourFrames() {
        KivMovieBuilder b;
        shape = b.AddShape();
        b.SetMainFrames({{b.PlaceControl(1, shape, "a")},
                         {b.MoveControl(1, 10, 0)},
                         {b.RemoveControl(1)},
                         {b.PlaceControl(2, shape, "b")}});
        return Deliver("four.swf", b.Build());
    }
    std::string Depths() {
        std::string out;
        for (KivCIH* at = root->GetDisplayList()->GetFirstItem(); at != nullptr; at = at->GetDisplayListNext()) {
            out += std::string(at->GetInstanceName().c_str()) + "@" + std::to_string(at->GetDepth()) + " ";
        }
        return out;
    }
    int32_t shape = 0;
};

TEST_F(TimelineTest, FramesPlaceMoveAndRemoveInOrder) {
    MakeRoot(FourFrames());
    Tick();
    EXPECT_EQ(root->GetCurrentFrame(), 0);
    EXPECT_EQ(Depths(), "a@1 ");
    KivCIH* a = Keep(Child("a"));
    ASSERT_NE(a, nullptr);
    // The instance name is a member of the parent.
    EXPECT_EQ(root->GetNativeHash()->Lookup("a"), a);
    Tick();
    EXPECT_FLOAT_EQ(a->GetPositionMatrixConst().tx, 10.0f);
    EXPECT_EQ(Child("a"), a);  // moved, not replaced
    Tick();
    EXPECT_EQ(Depths(), "");
    // Still held by the test: the removed clip reads as undefined.
    EXPECT_TRUE(a->isUndefined());
    EXPECT_EQ(root->GetNativeHash()->Lookup("a"), nullptr);
    Tick();
    EXPECT_EQ(Depths(), "b@2 ");
    Tick();  // wraps to frame 0: a jump backward rebuilds from frame 0
    EXPECT_EQ(root->GetCurrentFrame(), 0);
    EXPECT_EQ(Depths(), "a@1 ");
    // A replayed placement replaces: the held clip stays undefined.
    EXPECT_NE(Child("a"), a);
    EXPECT_TRUE(a->isUndefined());
}

// A jump to a frame that removes everything and places a clip of the same
// name at a lower depth (each screen of a movie placing its own pop-up): the
// frame's list is rebuilt by depth, so the new clip is placed before the old
// one goes, and the name must still reach the new one.
TEST_F(TimelineTest, AClipPlacedAtAnotherDepthUnderANameStillShownTakesTheNameOver) {
    KivMovieBuilder b;
    shape = b.AddShape();
    const int32_t sprite = b.AddSprite({{b.PlaceControl(1, shape, "box")}});
    b.SetMainFrames({{b.PlaceControl(1, shape, "row"), b.PlaceControl(3, sprite, "alert")},
                     {b.MoveControl(1, 10, 0)},
                     {b.RemoveControl(1), b.RemoveControl(3), b.PlaceControl(2, sprite, "alert")}});
    MakeRoot(Deliver("moves.swf", b.Build()));
    Tick();
    root->SetPlaying(false);
    KivCIH* first = Child("alert");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDepth(), 3);
    root->GotoFrame(2);
    KivCIH* named = Child("alert");
    ASSERT_NE(named, nullptr) << Depths();
    EXPECT_EQ(named->GetDepth(), 2);
    EXPECT_EQ(root->GetNativeHash()->Lookup("alert"), named) << Depths();
}

TEST_F(TimelineTest, GotoFrameIgnoresFramesOutsideAndTheCurrentOne) {
    MakeRoot(FourFrames());
    Tick();
    for (int32_t frame : {0, -1, 4, 100}) {
        root->GotoFrame(frame);
        EXPECT_EQ(root->GetCurrentFrame(), 0) << frame;
    }
    EXPECT_EQ(Depths(), "a@1 ");
}

TEST_F(TimelineTest, JumpBackwardKeepsScriptDepthsAndDropsWhatTheFrameLacks) {
    MakeRoot(FourFrames());
    Tick();
    root->SetPlaying(false);
    root->GotoFrame(3);
    EXPECT_EQ(Depths(), "b@2 ");
    KivCIH* scripted = root->GetDisplayList()->CreateAtDepth(kKivScriptDepthOffset + 1,
                                                             root->GetMovie()->GetCharacter(shape), root);
    scripted->SetInstanceName("s");
    root->GotoFrame(1);
    EXPECT_EQ(Depths(), "a@1 s@16385 ");
    EXPECT_FLOAT_EQ(Child("a")->GetPositionMatrixConst().tx, 10.0f);
}

TEST_F(TimelineTest, JumpForwardKeepsItemsTheReplayedFramesDoNotMention) {
    KivMovieBuilder b;
    const int32_t s = b.AddShape();
    b.SetMainFrames({{b.PlaceControl(1, s, "a")}, {}, {b.PlaceControl(2, s, "c")}, {}});
    MakeRoot(Deliver("fwd.swf", b.Build()));
    Tick();
    root->SetPlaying(false);
    root->GotoFrame(3);
    EXPECT_EQ(Depths(), "a@1 c@2 ");
}

TEST_F(TimelineTest, AScriptPlacedMatrixSurvivesTimelineMovesAndJumps) {
    MakeRoot(FourFrames());
    Tick();
    root->SetPlaying(false);
    KivCIH* a = Child("a");
    a->GetPositionMatrixWritable().ty = 33;
    a->SetASChanged(true);
    root->GotoFrame(1);  // the move control of frame 1
    EXPECT_FLOAT_EQ(a->GetPositionMatrixConst().tx, 0.0f);
    EXPECT_FLOAT_EQ(a->GetPositionMatrixConst().ty, 33.0f);
    root->GotoFrame(0);
    EXPECT_EQ(Child("a"), a);
    EXPECT_FLOAT_EQ(a->GetPositionMatrixConst().ty, 33.0f);
}

TEST_F(TimelineTest, PlacingOverADefinedItemMovesItAndKeepsItsMembers) {
    KivMovieBuilder b;
    const int32_t sprite = b.AddSprite({{}});
    const int32_t other = b.AddSprite({{}});
    b.SetMainFrames({{b.PlaceControl(1, sprite, "m")}, {b.PlaceControl(1, other, "m", 0x01 | 0x02 | 0x04)}});
    MakeRoot(Deliver("move.swf", b.Build()));
    Tick();
    KivCIH* m = Child("m");
    ASSERT_NE(m, nullptr);
    m->GetNativeHash()->Set("kept", KivValueStatics::Undefined());
    KivValue* marker = Keep(new KivObject(KivVFT_Object, 2));
    m->GetNativeHash()->Set("kept", marker);
    Tick();
    EXPECT_EQ(Child("m"), m);
    EXPECT_EQ(m->GetCharacter(), root->GetMovie()->GetCharacter(other));
    EXPECT_EQ(m->GetNativeHash()->Lookup("kept"), marker);
}

TEST_F(TimelineTest, AMoveWithoutAnItemPlacesTheControlsCharacter) {
    KivMovieBuilder b;
    const int32_t s = b.AddShape();
    b.SetMainFrames({{b.PlaceControl(4, s, "", 0x01 | 0x02)}});
    MakeRoot(Deliver("movenew.swf", b.Build()));
    Tick();
    ASSERT_NE(AtDepth(4), nullptr);
    EXPECT_EQ(AtDepth(4)->GetCharacter(), root->GetMovie()->GetCharacter(s));
}

TEST_F(TimelineTest, ControlsNamingACharacterNothingShowsPlaceNothing) {
    // Damaged movie data: a sound and a font placed beside a shape, placed
    // again by a move and by a frame's replay after a jump back.
    KivMovieBuilder b;
    shape = b.AddShape();
    const int32_t sound = b.AddSound();
    const int32_t font = b.AddFont("f", {});
    b.SetMainFrames({{b.PlaceControl(1, sound, "s"), b.PlaceControl(2, font, "f"), b.PlaceControl(3, shape, "a")},
                     {b.PlaceControl(1, sound, "", 0x01 | 0x02 | 0x04), b.MoveControl(3, 10, 0)},
                     {b.PlaceControl(2, font, "f", 0x02 | 0x04)}});
    MakeRoot(Deliver("unshown.swf", b.Build()));
    for (int32_t frame : {0, 1, 2, 0, 2, 1}) {
        root->GotoFrame(frame);
        Tick();
        EXPECT_EQ(Depths(), "a@3 ") << frame;
    }
}

TEST_F(TimelineTest, FrameActionsRunOnTheClipAfterTheFrameIsPlaced) {
    const KivAssembly* actions = Actions(R"(
        push "seen", "a"
        getvariable
        setvariable
        stream
        push "second", 2
        setvariable
    )");
    KivMovieBuilder b(actions);
    const int32_t s = b.AddShape();
    b.SetMainFrames({{b.PlaceControl(1, s, "a"), b.ActionControl(0)}, {b.ActionControl(1)}});
    MakeRoot(Deliver("act.swf", b.Build()));
    Tick();
    EXPECT_NE(Var(root, "seen"), "");  // the clip "a" existed when the action ran
    EXPECT_EQ(Var(root, "second"), "");
    Tick();
    EXPECT_EQ(Var(root, "second"), "2");
}

TEST_F(TimelineTest, AOneFrameSpriteStaysOnItsFrameAndSleepsWithoutEnterFrame) {
    KivMovieBuilder b;
    const int32_t s = b.AddShape();
    const int32_t sprite = b.AddSprite({{b.PlaceControl(1, s, "inner")}});
    b.SetMainFrames({{b.PlaceControl(1, sprite, "one")}});
    MakeRoot(Deliver("one.swf", b.Build()));
    Tick();
    KivCIH* one = Child("one");
    ASSERT_NE(one, nullptr);
    Tick();
    EXPECT_EQ(one->GetCurrentFrame(), 0);
    EXPECT_NE(one->GetDisplayList()->FindByName("inner"), nullptr);
    EXPECT_FALSE(one->GetDirtyState());
    one->SetEventHandler(KivClipEvent::kEnterFrame);
    one->SetDirtyState(true, true);
    Tick();
    EXPECT_EQ(one->GetCurrentFrame(), 0);
    EXPECT_TRUE(one->GetDirtyState());
}

// An init action that counts its runs in "inits".
constexpr char kCountInits[] = R"(
    push "inits", "inits"
    getvariable
    push 1
    add2
    setvariable
)";

TEST_F(TimelineTest, InitActionsRunOnceBeforeTheFirstPlacementEvenThroughAJump) {
    const KivAssembly* actions = Actions(kCountInits);
    KivMovieBuilder b(actions);
    const int32_t sprite = b.AddSprite({{}});
    b.SetMainFrames({{b.InitActionControl(sprite, 0)}, {}, {b.PlaceControl(1, sprite, "x")}});
    MakeRoot(Deliver("init.swf", b.Build()));
    Tick();
    EXPECT_EQ(Var(root, "inits"), "1");
    root->SetPlaying(false);
    root->GotoFrame(2);  // placed by replay
    ASSERT_NE(Child("x"), nullptr);
    root->GotoFrame(0);
    root->GotoFrame(2);
    EXPECT_EQ(Var(root, "inits"), "1");
}

// A jump past the frame that holds a sprite's init action, to a frame that
// shows the sprite: the init action runs once, before the placement.
TEST_F(TimelineTest, InitActionsOfAFrameAJumpPassesRunBeforeItPlacesTheirSprite) {
    // Also notes whether the sprite "x" was there when it ran.
    const KivAssembly* actions = Actions(std::string(kCountInits) + R"(
        push "before", "x"
        getvariable
        typeof
        setvariable
    )");
    const struct {
        const char* name;
        int32_t initFrame, placeFrame, target;
    } cases[] = {
        {"init and placement in the passed frame", 2, 2, 3},
        {"init passed, placement in the target frame", 1, 3, 3},
        {"init and placement in the target frame", 3, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KivMovieBuilder b(actions);
        const int32_t sprite = b.AddSprite({{}});
        std::vector<std::vector<uint32_t>> frames(5);
        frames[size_t(c.initFrame)].push_back(b.InitActionControl(sprite, 0));
        frames[size_t(c.placeFrame)].push_back(b.PlaceControl(1, sprite, "x"));
        b.SetMainFrames(frames);
        MakeRoot(Deliver(std::string(c.name) + ".swf", b.Build()));
        Tick();
        root->SetPlaying(false);
        root->GotoFrame(c.target);
        ASSERT_NE(Child("x"), nullptr);
        EXPECT_EQ(Var(root, "inits"), "1");
        EXPECT_EQ(Var(root, "before"), "undefined") << "the sprite was not there yet";
        root->GotoFrame(0);
        root->GotoFrame(c.target);
        EXPECT_EQ(Var(root, "inits"), "1") << "once per load";
        root->Unload(false);
        root->Release();
        root = nullptr;
    }
}

TEST_F(TimelineTest, InitActionsOfALaterFrameRunWhenItsFrameComesAndNotOnAPlacement) {
    const KivAssembly* actions = Actions(kCountInits);
    KivMovieBuilder b(actions);
    const int32_t sprite = b.AddSprite({{}});
    // Frame 0 places the sprite; its init action waits in frame 1.
    b.SetMainFrames({{b.PlaceControl(1, sprite, "x")}, {b.InitActionControl(sprite, 0)}, {}});
    MakeRoot(Deliver("later.swf", b.Build()));
    Tick();
    ASSERT_NE(Child("x"), nullptr);
    EXPECT_EQ(Var(root, "inits"), "");
    Tick();
    EXPECT_EQ(Var(root, "inits"), "1");
    Tick();
    Tick();  // frame 0 again, then frame 1: once per load
    Tick();
    EXPECT_EQ(root->GetCurrentFrame(), 1);
    EXPECT_EQ(Var(root, "inits"), "1");
}

TEST_F(TimelineTest, ASpriteThatPlacesItselfStopsAtTheNestingBound) {
    expectNoReports = false;
    KivMovieBuilder b;
    const uint32_t self = b.PlaceControl(1, 1, "self");  // character 1 is the sprite itself
    ASSERT_EQ(b.AddSprite({{self}}), 1);
    b.SetMainFrames({{b.PlaceControl(1, 1, "self")}});
    MakeRoot(Deliver("self.swf", b.Build()));
    Tick();
    int32_t depth = 0;
    for (KivCIH* at = Child("self"); at != nullptr; at = at->GetDisplayList()->FindByName("self")) ++depth;
    // The runtime's nesting bound comes before the frame's limit of new
    // clips.
    EXPECT_GT(depth, 1);
    EXPECT_LE(depth, kKivMaxNesting);
    EXPECT_LT(kKivMaxNesting, KivAnimationStaticSizes{}.maxNewMovieClips);
    EXPECT_TRUE(zqtest::KivHost::Reported("nNestingDepth < kKivMaxNesting"));  // in every build
}

TEST_F(TimelineTest, AFrameThatStartsASoundStreamOnlySaysThatItsLevelIsAlwaysZero) {
    KivMovieBuilder b;
    b.SetMainFrames({{b.StartSoundStreamControl()}});
    MakeRoot(Deliver("stream.swf", b.Build()));
    RecordingMovieHost::prints.clear();
    Tick();
    EXPECT_EQ(RecordingMovieHost::prints, std::vector<std::string>{"warning: soundstream level is always 0\n"});
}

}  // namespace

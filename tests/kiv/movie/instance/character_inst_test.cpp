/*
 * Tests the instances made from a movie's characters: which kind Create picks, how render state is
 * revised between ticks, and how counts on characters and files come back to where they were. An
 * instance holds its character through a render item, so deleting the instance lets the character
 * go, and the character then lets go of its file. Where an instance still has script members, the
 * test calls DestroyGCPointers before the delete. The fixture checks after each test that no
 * render item is left.
 */
#include "kiv/movie/instance/kiv_character_inst.h"

#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "tests/kiv/movie/data/movie_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

class CharacterInstTest : public MovieTest {
  protected:
    void SetUp() override {
        MovieTest::SetUp();
        // Starts from a known tick, so that setting 6 in a test is sure to begin a later one.
        KivSetUpdateTick(5);
    }
    void TearDown() override {
        EXPECT_EQ(KivRenderItem::GetLiveCount(), 0);
        MovieTest::TearDown();
    }
};

TEST_F(CharacterInstTest, NoCharacterGivesALevelInstance) {
    expectNoReports = false;
    KivCharacterInst* inst = KivCharacterInst::Create(nullptr);
    EXPECT_EQ(inst->GetKind(), KivCharacterInst::Kind_Level);
    EXPECT_EQ(inst->GetLevelInst(), inst);
    EXPECT_EQ(zqtest::KivHost::ReportCount(), zqtest::WhereChecked(0u));
    // The two casts treat a wrong kind differently: both report it, but GetShapeInst still returns
    // the instance while GetSpriteInstBase returns null.
    EXPECT_EQ(inst->GetShapeInst(), inst);
    EXPECT_EQ(inst->GetSpriteInstBase(), nullptr);  // not a sprite: no sprite to go on with
    EXPECT_EQ(zqtest::KivHost::Reported("IsShapeInst()"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(zqtest::KivHost::Reported("IsSpriteInstBase()"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(inst->GetCharacterConst(), nullptr);
    delete inst;
}

TEST_F(CharacterInstTest, ASpriteStartsBeforeItsFirstFramePlaying) {
    KivMovieBuilder b;
    const int32_t sprite = b.AddSprite({{}, {}});
    KivFile* file = Deliver("s.swf", b.Build());
    KivCharacter* c = file->GetImage()->GetCharacter(sprite);
    // Gives the character its file, which the release of the last hold clears again, as the final
    // check shows.
    c->SetAnimFile(file);
    KivCharacterInst* inst = KivCharacterInst::Create(c);
    ASSERT_TRUE(inst->IsSpriteInst());
    KivCharacterSpriteInstBase* s = inst->GetSpriteInstBase();
    EXPECT_EQ(s->mnFrame, -1);
    EXPECT_TRUE(s->IsFirstFramePending());
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(s->GetSpriteFlags() & KivCharacterSpriteInstBase::kClipEventMask, 0u);
    s->SetClipAction(0x2 | 0x10);
    EXPECT_TRUE(s->HasClipAction(0x10));
    s->RemoveClipAction(0x10);
    EXPECT_FALSE(s->HasClipAction(0x10));
    ASSERT_NE(inst->GetNativeHash(), nullptr);
    EXPECT_EQ(inst->GetNativeHash()->Get__Proto__(), KivValueStatics::MovieClipPrototype());
    EXPECT_EQ(c->GetRefCount(), 1);  // through its render item
    inst->DestroyGCPointers();
    delete inst;
    EXPECT_EQ(c->GetRefCount(), 0);
    EXPECT_FALSE(c->GetAnimFile());
}

TEST_F(CharacterInstTest, SettersWriteANewRevisionInALaterTick) {
    KivMovieBuilder b;
    const int32_t shape = b.AddShape();
    KivFile* file = Deliver("p.swf", b.Build());
    KivCharacter* c = file->GetImage()->GetCharacter(shape);
    c->SetAnimFile(file);
    KivCharacterInst* inst = KivCharacterInst::Create(c);
    inst->SetDepth(3);
    auto* first = const_cast<KivRenderItem*>(inst->GetRenderItem());
    first->AddRef();  // as the render tree holds it for the render thread
    KivSetUpdateTick(6);
    // The tick has moved on since `first` was written, so this write goes to a new render item.
    // `first` keeps depth 3 and its old matrix.
    inst->GetPositionMatrixWritable().tx = 12;
    inst->SetDepth(4);
    EXPECT_NE(inst->GetRenderItem(), first);
    EXPECT_EQ(first->GetDepth(), 3);  // the render thread still sees tick 5
    EXPECT_EQ(inst->GetDepth(), 4);
    EXPECT_FLOAT_EQ(inst->GetPositionMatrixConst().tx, 12.0f);
    // Compares addresses: no matrix was ever set on `first`, so it still refers to the shared
    // identity matrix.
    EXPECT_EQ(&first->GetMatrixConst(), &kKivIdentityMatrix);
    first->Release();
    delete inst;
    c->SetAnimFile(nullptr);
}

TEST_F(CharacterInstTest, ARootMovieInstanceLeavesCharacterCountsAsItFoundThem) {
    KivMovieBuilder b;
    b.SetHeader(":1:7:4");
    const int32_t shape = b.AddShape();
    const int32_t sound = b.AddSound();
    KivFile* file = Deliver("root.swf", b.Build());
    // Back to 0, so that the root movie below counts as the first one and sets the version to the
    // 7 in its header.
    KivSetScriptVersion(0);
    KivMovieImage* image = file->GetImage();
    // Read after delivery, so it includes the holds the test already has, and a later difference
    // comes from the instance alone.
    const int32_t fileRefs = file->GetRefCount();
    {
        KivCharacterAnimationInst* root = new KivCharacterAnimationInst(image->GetMainCharacter(), file);
        // No frame places the shape or the sound here. The root instance itself holds the
        // characters of its movie, and gives them up when deleted.
        EXPECT_EQ(image->GetCharacter(shape)->GetRefCount(), 1);
        EXPECT_EQ(image->GetCharacter(sound)->GetAnimFile().Get(), file);
        EXPECT_EQ(root->GetScriptVersion(), 7);
        EXPECT_EQ(KivGetScriptVersion(), 7);  // the first root movie set it
        EXPECT_GT(file->GetRefCount(), fileRefs);
        root->DestroyGCPointers();
        delete root;
    }
    for (int32_t id : {shape, sound}) {
        EXPECT_EQ(image->GetCharacter(id)->GetRefCount(), 0) << id;
        EXPECT_FALSE(image->GetCharacter(id)->GetAnimFile()) << id;
    }
    EXPECT_EQ(file->GetRefCount(), fileRefs);  // nothing keeps the file alive
}

TEST_F(CharacterInstTest, TakeOverMovesPlacementAndMembers) {
    KivCharacterInst* from = KivCharacterInst::Create(nullptr);
    KivCharacterInst* to = KivCharacterInst::Create(nullptr);
    KivNativeHash* members = from->GetOrCreateNativeHash(4);
    // The member hash is moved and not shared: `to` gets the very pointer and `from` is left with
    // null, so DestroyGCPointers is called on `to` alone.
    to->TakeOver(*from);
    EXPECT_EQ(to->GetNativeHash(), members);
    EXPECT_EQ(from->GetNativeHash(), nullptr);
    to->DestroyGCPointers();
    delete from;
    delete to;
}

}  // namespace

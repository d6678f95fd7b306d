#include "kiv/movie/render/kiv_render_tree.h"

#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/render/kiv_render_ticks.h"
#include "tests/kiv/movie/data/movie_fixture.h"

namespace {

using Host = RecordingMovieHost;

class RenderTreeTest : public MovieTest {
  protected:
    void SetUp() override {
        MovieTest::SetUp();
        KivSetRenderThread();
        KivSetUpdateTick(5);
        draws.clear();
        gKivFuncs.pfnDrawRenderingUnit = [](void* g, int32_t mode, int32_t level) {
            draws.push_back(Host::H(g) + " " + std::to_string(mode) + " " + std::to_string(level));
        };
        // Sprites push and pop their render flags around their children.
        gKivFuncs.pfnPushRenderFlags = [](const char*) {};
        gKivFuncs.pfnPopRenderFlags = [](const char*) {};
        KivMovieBuilder b;
        for (int i = 0; i < 4; ++i) shapes.push_back(b.AddShape());
        sprite = b.AddSprite({{}});
        KivFile* file = Deliver("tree.swf", b.Build());
        image = file->GetImage();
        for (int32_t id : shapes) image->GetCharacter(id)->SetAnimFile(file);
        image->GetCharacter(sprite)->SetAnimFile(file);
    }
    void TearDown() override {
        manager.ReleaseRoots();
        for (KivRenderItem* item : items) item->Release();
        items.clear();
        for (int32_t id : shapes) image->GetCharacter(id)->SetAnimFile(nullptr);
        image->GetCharacter(sprite)->SetAnimFile(nullptr);
        EXPECT_EQ(KivRenderItem::GetLiveCount(), 0);
        MovieTest::TearDown();
    }
    // Shape item k (geometry handle 100 + k) at a depth and clip depth.
    KivRenderItem* Shape(int k, int16_t depth, int16_t clipDepth = -1) {
        KivRenderItem* item = KivRenderItem::Create(image->GetCharacter(shapes[static_cast<size_t>(k)]), 5);
        item->AddRef();
        item->SetDepth(depth);
        item->SetClipDepth(clipDepth);
        items.push_back(item);
        return item;
    }
    // A sprite item at a depth and clip depth whose children are `children`.
    KivRenderItem* Sprite(int16_t depth, int16_t clipDepth, std::initializer_list<KivRenderItem*> children) {
        KivRenderItem* item = KivRenderItem::Create(image->GetCharacter(sprite), 5);
        item->AddRef();
        item->SetDepth(depth);
        item->SetClipDepth(clipDepth);
        items.push_back(item);
        Chain(children);
        if (children.size() > 0) item->SetFirstChild(*children.begin());
        return item;
    }
    static void Chain(std::initializer_list<KivRenderItem*> siblings) {
        KivRenderItem* previous = nullptr;
        for (KivRenderItem* item : siblings) {
            if (previous != nullptr) previous->SetNextSibling(item);
            previous = item;
        }
    }

    static inline std::vector<std::string> draws;
    std::vector<int32_t> shapes;
    int32_t sprite = 0;
    std::vector<KivRenderItem*> items;
    KivMovieImage* image = nullptr;
    KivRenderTreeManager manager;
    KivRenderingContext context;
};

TEST_F(RenderTreeTest, RootsAdvanceOnceANewerRootIsRenderable) {
    KivSetUpdateTick(5);
    KivRenderItem* first = KivRenderItem::Create(nullptr, 5);
    manager.AddRoot(first);
    manager.AddRoot(first);  // the head already
    KivSetUpdateTick(7);
    KivRenderItem* later = first->CreateFullRevision(7);
    manager.AddRoot(later);
    EXPECT_EQ(manager.GetRootCount(), 2);
    EXPECT_EQ(manager.GetRootForRender(4), nullptr);  // older than every root
    EXPECT_EQ(manager.GetRootForRender(6), first);
    EXPECT_EQ(manager.GetRootCount(), 2);
    KivSetUpdateTick(8);
    EXPECT_EQ(manager.GetRootForRender(7), later);
    EXPECT_EQ(manager.GetRootCount(), 1);
}

TEST_F(RenderTreeTest, AnEmptyMaskRangeTakesTheNextMaskAlong) {
    KivRenderItem* m1 = Shape(0, 1, 1);
    KivRenderItem* m2 = Shape(1, 2, 3);
    KivRenderItem* s = Shape(2, 3);
    KivRenderItem* t = Shape(3, 5);
    Chain({m1, m2, s, t});
    KivSetUpdateTick(6);
    KivRenderSiblings(m1, 5, context, 0, 0, 0, false);
    EXPECT_EQ(draws, (std::vector<std::string>{"100 1 0", "101 1 0", "100 -1 0", "101 -1 0", "102 0 0", "103 0 0"}));
}

TEST_F(RenderTreeTest, AMaskCoversTheItemsUpToItsClipDepth) {
    KivRenderItem* m = Shape(0, 1, 3);
    KivRenderItem* s = Shape(1, 2);
    KivRenderItem* t = Shape(2, 4);
    Chain({m, s, t});
    KivSetUpdateTick(6);
    KivRenderSiblings(m, 5, context, 0, 0, 0, false);
    EXPECT_EQ(draws, (std::vector<std::string>{"100 1 0", "101 0 1", "100 -1 0", "102 0 0"}));
}

// While a mask is drawn the host sets its bit wherever a shape covers,
// whatever other bits hold: a mask inside its content cannot narrow it. It
// is not applied there, and what it would mask is drawn into the mask.
TEST_F(RenderTreeTest, AMaskInsideAMasksContentIsNotAppliedThere) {
    KivRenderItem* inner = Shape(1, 1, 2);
    KivRenderItem* content = Shape(2, 2);
    KivRenderItem* mask = Sprite(1, 3, {inner, content});
    KivRenderItem* masked = Shape(3, 2);
    Chain({mask, masked});
    KivSetUpdateTick(6);
    KivRenderSiblings(mask, 5, context, 0, 0, 0, false);
    EXPECT_EQ(draws, (std::vector<std::string>{"102 1 0", "103 0 1", "102 -1 0"}));
}

// Each mask draws its content twice (on and off); were masks inside that
// content applied too, the innermost content of masks nested n deep would be
// drawn 2^n times.
TEST_F(RenderTreeTest, MasksNestedInMasksDrawEachItemOnlyForTheMaskThatHoldsIt) {
    KivRenderItem* mask = nullptr;
    for (int i = 0; i < 16; ++i) {
        KivRenderItem* content = Shape(i == 15 ? 0 : 1, 2);
        mask = mask == nullptr ? Sprite(1, 2, {content}) : Sprite(1, 2, {mask, content});
    }
    KivRenderItem* masked = Shape(3, 2);
    Chain({mask, masked});
    KivSetUpdateTick(6);
    KivRenderSiblings(mask, 5, context, 0, 0, 0, false);
    EXPECT_EQ(draws, (std::vector<std::string>{"100 1 0", "103 0 1", "100 -1 0"}));
}

// A script mask is drawn as its kind is drawn, whether a sprite with
// children or a shape a script made a mask: on, the masked item, off.
TEST_F(RenderTreeTest, AScriptMaskIsDrawnByItsKind) {
    for (const bool shape : {true, false}) {
        SCOPED_TRACE(shape ? "a shape" : "a sprite");
        draws.clear();
        KivSetUpdateTick(5);
        KivRenderItem* mask = shape ? Shape(0, 1) : Sprite(1, -1, {Shape(0, 1)});
        KivRenderItem* masked = Shape(1, 2);
        // The mask after the masked item, as a link back would tie a cycle.
        Chain({masked, mask});
        mask->SetIsMask(true, nullptr);
        masked->SetHasMask(true, mask);
        KivSetUpdateTick(6);
        KivRenderSiblings(masked, 5, context, 0, 0, 0, false);
        EXPECT_EQ(draws, (std::vector<std::string>{"100 1 0", "101 0 1", "100 -1 0"}));
    }
}

TEST_F(RenderTreeTest, LevelMasksAndInvisibleItemsAreSkipped) {
    KivRenderItem* a = Shape(0, 0);
    KivRenderItem* b = Shape(1, 1);
    KivRenderItem* c = Shape(2, 2);
    c->SetIsVisible(false);
    Chain({a, b, c});
    KivSetUpdateTick(6);
    KivRenderSiblings(a, 5, context, 0, 0, 0x2u | 0x4u, true);
    EXPECT_EQ(draws, (std::vector<std::string>{"101 0 0"}));
}

TEST_F(RenderTreeTest, RenderSideLinksShortenToTheResolvedRevision) {
    KivRenderItem* parent = Shape(0, 0);
    KivRenderItem* child = KivRenderItem::Create(nullptr, 5);
    parent->SetFirstChild(child);
    KivSetUpdateTick(6);
    KivRenderItem* newer = child->CreateFullRevision(6);
    KivSetUpdateTick(7);
    EXPECT_EQ(KivRenderTreeManager::GetFirstChildForRender(parent, 6), newer);
    EXPECT_EQ(parent->Manager_GetFirstChild(), newer);  // the old revision was let go
    KivRenderItem* writable = KivRenderTreeManager::GetWritableRevision(newer, 7);
    EXPECT_NE(writable, newer);
    EXPECT_EQ(KivRenderTreeManager::GetFirstChildForRender(parent, 6, true), newer);
}

}  // namespace

/*
 * Checks render items through a fixture that stands in for the host's drawing callbacks. Tests
 * build items at update tick 5 or near it, link, hide, revise or render them, then compare the
 * captured draw lines, the links or the count of live items. A draw line joins the geometry handle
 * with the matrix and colour set last before it, so the order of host calls shows in the text.
 * Items are reference counted, and the fixture expects none alive once its own references are
 * given back.
 */
#include "kiv/movie/render/kiv_render_item.h"

#include "kiv/movie/render/kiv_render_ticks.h"
#include "tests/kiv/movie/data/movie_fixture.h"
#include "tests/support/needs_assertions.h"

namespace {

using Host = RecordingMovieHost;

// The callbacks are lambdas without captures, so what they record lives in static members. The two
// last values stay until the next set call, and a draw reads whatever they hold then.
struct Captured {
    static inline std::vector<std::string> draws;
    static inline float lastTx = 0;
    static inline uint32_t lastMultiply = 0;
};

class RenderItemTest : public MovieTest {
  protected:
    void SetUp() override {
        MovieTest::SetUp();
        KivSetRenderThread();
        KivSetUpdateTick(5);
        Captured::draws.clear();
        gKivFuncs.pfnSetVertexMatrix = [](const float* m) { Captured::lastTx = m[12]; };
        gKivFuncs.pfnSetColourTransform = [](const KivCXForm& f) { Captured::lastMultiply = f.mMultiply.GetValue(); };
        gKivFuncs.pfnDrawRenderingUnit = [](void* g, int32_t, int32_t) {
            char line[64];
            // The alpha is the top byte of the packed multiply colour, and the x translation is
            // element 12 of the matrix.
            std::snprintf(line, sizeof line, "%s tx=%g alpha=%u", Host::H(g).c_str(), static_cast<double>(Captured::lastTx),
                          Captured::lastMultiply >> 24);
            Captured::draws.push_back(line);
        };
        gKivFuncs.pfnPushRenderFlags = [](const char*) {};
        gKivFuncs.pfnPopRenderFlags = [](const char*) {};
    }
    // The items go first, then the characters' file links, and the live count is read before the
    // base fixture ends. An item made without Item() must be released by its test, or hang on one
    // that is, or the count fails here.
    void TearDown() override {
        for (KivRenderItem* item : items) item->Release();
        items.clear();
        for (KivCharacter* c : referenced) c->SetAnimFile(nullptr);
        EXPECT_EQ(KivRenderItem::GetLiveCount(), 0);
        MovieTest::TearDown();
    }
    // A movie of one sprite, two shapes and the test's own extras.
    KivMovieImage* Movie(KivMovieBuilder& b) {
        KivFile* file = Deliver("items.swf", b.Build());
        KivMovieImage* image = file->GetImage();
        // Ids without a character are skipped. Those given the file are remembered, so that
        // TearDown can clear the link again.
        for (int32_t i = 1; i < image->GetCharacterCount(); ++i) {
            if (KivCharacter* c = image->GetCharacter(i)) {
                c->SetAnimFile(file);
                referenced.push_back(c);
            }
        }
        return image;
    }
    // The reference taken here belongs to the fixture, which releases it in TearDown; a test must
    // not release such an item itself.
    KivRenderItem* Item(KivCharacter* c, int32_t tick) {
        KivRenderItem* item = KivRenderItem::Create(c, tick);
        item->AddRef();
        items.push_back(item);
        return item;
    }

    std::vector<KivRenderItem*> items;
    std::vector<KivCharacter*> referenced;
    KivRenderingContext context;
};

TEST_F(RenderItemTest, ItemsWithoutOwnTransformsReadTheSentinels) {
    KivRenderItem* item = Item(nullptr, 5);
    EXPECT_EQ(item->GetType(), KivRenderItem::Type_Generic);
    EXPECT_EQ(&item->GetMatrixConst(), &kKivIdentityMatrix);
    EXPECT_EQ(&item->GetCXFormConst(), &kKivIdentityCXForm);
    EXPECT_TRUE(item->GetIsVisible());
    EXPECT_EQ(item->GetDepth(), -1);
    // Asking for a writable matrix gives the item its own. Writing to the shared identity would
    // move the other items that read it.
    item->GetMatrixWritable().tx = 3;
    EXPECT_NE(&item->GetMatrixConst(), &kKivIdentityMatrix);
}

TEST_F(RenderItemTest, OlderItemsChangeOnlyThroughARevision) {
    expectNoReports = false;
    KivRenderItem* a = Item(nullptr, 3);
    // The item is of tick 3 while tick 5 is being written, so the depth keeps its initial -1. The
    // report appears only where debug checks are compiled in.
    a->SetDepth(7);
    EXPECT_EQ(zqtest::KivHost::Reported("IsWritableForThisTick(gnCurrUpdateTick)"), zqtest::kDebugChecksCompiled);
    EXPECT_EQ(a->GetDepth(), -1);

    // The update tick steps back to 4 so that the revision made for tick 4 can be written, then on
    // to 5 for the next. The chain is then a (3), b (4), c (5), and a lookup picks the newest one
    // not past the tick asked for.
    KivSetUpdateTick(4);
    KivRenderItem* b = a->CreateFullRevision(4);
    b->SetDepth(7);
    KivSetUpdateTick(5);
    KivRenderItem* c = b->CreateFullRevision(5);
    c->SetDepth(9);
    EXPECT_EQ(a->Newest(), c);
    // Drawing tick 4 sees B: C belongs to the tick being written.
    EXPECT_EQ(KivRenderItem::GetRevisionForRender(a, 4), b);
    EXPECT_EQ(KivRenderItem::GetRevisionForRender(a, 4)->GetDepth(), 7);
    EXPECT_EQ(KivRenderItem::GetRevisionForRender(a, 5), c);
}

TEST_F(RenderItemTest, HidingASpriteHidesItsSubtreeAndShowingRestoresOnlyVisibleChildren) {
    KivMovieBuilder b;
    const int32_t sprite = b.AddSprite({{}});
    KivMovieImage* movie = Movie(b);
    KivRenderItem* parent = Item(movie->GetCharacter(sprite), 5);
    KivRenderItem* shown = Item(nullptr, 5);
    KivRenderItem* invisible = Item(nullptr, 5);
    KivRenderItem* mask = Item(nullptr, 5);
    invisible->SetIsVisible(false);
    parent->SetFirstChild(shown);
    shown->SetNextSibling(invisible);
    parent->SetHasMask(true, mask);
    EXPECT_TRUE(parent->GetHasMask());

    parent->SetIsVisible(false);
    EXPECT_TRUE(shown->IsHidden());
    EXPECT_TRUE(invisible->IsHidden());
    // While the parent hides it, this reads false even though the item's own visibility is off.
    // Once the parent is shown again, the item's own setting decides and it reads true.
    EXPECT_FALSE(invisible->IsHiddenBySelf());
    EXPECT_TRUE(mask->IsHidden());

    parent->SetIsVisible(true);
    EXPECT_FALSE(shown->IsHidden());
    EXPECT_FALSE(mask->IsHidden());
    EXPECT_TRUE(invisible->IsHiddenBySelf());  // stays hidden by itself
    EXPECT_FALSE(invisible->GetIsVisible());

    KivRenderItem* other = Item(nullptr, 5);
    // A mask flag without a mask item does not count as having a mask.
    other->SetHasMask(true, nullptr);
    EXPECT_FALSE(other->GetHasMask());
    parent->SetFirstChild(nullptr);
    parent->SetHasMask(false, nullptr);
}

// A mask that lies before its masked item in the tree (here the item
// itself) ties their revisions into a cycle of links. The render tick that
// reaches a newer revision lets go of the older one's links, and so of the
// cycle; a tick that may still draw the older one leaves them.
TEST_F(RenderItemTest, TheRenderTickThatReachesANewerRevisionLetsGoOfTheOldOnesLinks) {
    // Made without Item(), because the test gives back the only reference itself and checks the
    // live count before TearDown.
    KivRenderItem* item = KivRenderItem::Create(nullptr, 5);
    item->AddRef();
    item->SetHasMask(true, item);
    KivSetUpdateTick(6);
    KivRenderItem* newer = item->CreateFullRevision(6);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->Manager_GetMask(), item) << "a revision keeps the mask";
    // The revision took over the link to the old item. Left in place, it would keep the two tied
    // together after the old one's links are dropped.
    newer->SetHasMask(false, nullptr);
    KivRenderItem::ReleaseDeadRevisionLinks(5);
    EXPECT_EQ(item->Manager_GetMask(), item);
    KivRenderItem::ReleaseDeadRevisionLinks(6);
    EXPECT_EQ(item->Manager_GetMask(), nullptr);
    item->Release();
    EXPECT_EQ(KivRenderItem::GetLiveCount(), 0);
}

TEST_F(RenderItemTest, ALongSiblingChainIsReleasedWithoutRecursion) {
    KivRenderItem* head = KivRenderItem::Create(nullptr, 5);
    head->AddRef();
    KivRenderItem* tail = head;
    for (int i = 0; i < 10000; ++i) {
        KivRenderItem* next = KivRenderItem::Create(nullptr, 5);
        // The test holds a reference to the head alone; each later item is kept by its
        // predecessor's link. One release must therefore free all 10001, and a release calling
        // itself per sibling would nest 10000 calls deep.
        tail->SetNextSibling(next);
        tail = next;
    }
    EXPECT_EQ(KivRenderItem::GetLiveCount(), 10001);
    head->Release();
    EXPECT_EQ(KivRenderItem::GetLiveCount(), 0);
}

TEST_F(RenderItemTest, MorphCrossFadesItsShapes) {
    KivMovieBuilder b;
    const int32_t start = b.AddShape();
    const int32_t end = b.AddShape();
    const int32_t morph = b.AddMorph(start, end);
    KivMovieImage* movie = Movie(b);
    auto* item = static_cast<KivRenderItemMorph*>(Item(movie->GetCharacter(morph), 5));
    // At ratio 0.25 the start shape keeps 0.75 of the alpha and the end shape gets 0.25: 191.25
    // and 63.75 out of 255, cut to 191 and 63.
    item->SetRatio(0.25f);
    item->Render(context, 0, 0);
    EXPECT_EQ(Captured::draws, (std::vector<std::string>{"100 tx=0 alpha=191", "101 tx=0 alpha=63"}));
    EXPECT_EQ(context.GetCXFormDepth(), 0);
}

TEST_F(RenderItemTest, StaticTextContinuesThePenUntilARecordMoves) {
    KivMovieBuilder b;
    const int32_t glyph = b.AddShape();
    const int32_t font = b.AddFont("Sans", {glyph});
    // An advance of 200 moves the pen by 10. The first record draws at 10 and 20 and leaves the
    // pen at 30. The second repeats the position 10, so it goes on at 30, while the third names 50
    // and moves there.
    const int32_t text = b.AddStaticText({{font, 10, 5, 1, {{0, 200}, {0, 200}}},
                                          {font, 10, 5, 1, {{0, 100}}},
                                          {font, 50, 5, 1, {{0, 100}}}});
    KivMovieImage* movie = Movie(b);
    KivRenderItem* item = Item(movie->GetCharacter(text), 5);
    item->Render(context, 1, 2);
    EXPECT_EQ(Captured::draws, (std::vector<std::string>{"100 tx=10 alpha=255", "100 tx=20 alpha=255",
                                                         "100 tx=30 alpha=255", "100 tx=50 alpha=255"}));
    EXPECT_EQ(context.GetVertexMatrixDepth(), 0);
}

TEST_F(RenderItemTest, ADeletionMarkedRevisionIsCutFromTheLink) {
    KivRenderItem* parent = Item(nullptr, 5);
    KivRenderItem* child = Item(nullptr, 5);
    parent->SetFirstChild(child);
    child->SetDeletionMark(true);
    // The child was linked before it was marked. Setting the same link again through the manager
    // stores null, as a marked revision may not be linked.
    parent->Manager_SetFirstChild(child);
    EXPECT_EQ(parent->Manager_GetFirstChild(), nullptr);
}

}  // namespace

// The custom-control hook and the web image textures: what goes to the
// renderers and what back to the host's own callback, one texture per image
// freed on the frame after the image dies, and the 48-texture limit.
#include <memory>

#include "tests/quibinterface/common/renderer/qv45/render_fixture.h"

namespace QuibTest {
namespace {

TEST_F(RenderTest, WithoutTheLobbyEveryControlGoesToTheHostsCallback) {
    RectangleUnit unit(0, 0, 100, 100);
    facade->SetQuibState(Quib::QUIB_STATE_CONNECTING_TO_LOBBY);
    Control("LbyCatImg", "_resource=x", &unit);
    Control("_webImage", "_instance=0&_image=a", &unit);
    EXPECT_EQ(gPreviousCalls, (std::vector<std::string>{"LbyCatImg|_resource=x", "_webImage|_instance=0&_image=a"}));

    // Connected: controls of the renderers stop there, others still go on,
    // with their properties as the runtime gave them.
    facade->SetQuibState(Quib::QUIB_STATE_CONNECTED_TO_LOBBY);
    gPreviousCalls.clear();
    manager->GetLobbyCategoryRenderer().BeginInstance(-1);
    Control("LbyCatImg", "_resource=undefined", &unit);
    Control("_webVideo", "_instance=0", &unit);
    Control("playerCard", "a=1&b=2", &unit);
    EXPECT_EQ(gPreviousCalls, std::vector<std::string>{"playerCard|a=1&b=2"});
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(RenderTest, EachImageBecomesOneTextureFreedAfterItDies) {
    RectangleUnit unit(0, 0, 100, 100);
    std::unique_ptr<FakeImage> image = NewImage("a", 8, 4);
    ASSERT_TRUE(manager->RenderImage(&unit, image.get(), true));
    ASSERT_TRUE(manager->RenderImage(&unit, image.get(), true));
    EXPECT_EQ(image->decodes, 1);
    EXPECT_EQ(image->GetPixels(), nullptr);  // the texture holds the pixels now
    EXPECT_EQ(Draws(), 2u);
    const int liveWithTexture = allocator.live;

    ImageAssetCache& cache = manager->GetImageAssetCache();
    EXPECT_EQ(cache.GetEntryState(0), ImageAssetCache::kInUse);
    image.reset();
    // The image's death only marks the entry; the frame's Process frees it.
    EXPECT_EQ(cache.GetEntryState(0), ImageAssetCache::kReleasePending);
    EXPECT_EQ(allocator.live, liveWithTexture);
    manager->Process();
    EXPECT_EQ(cache.GetEntryState(0), ImageAssetCache::kFree);
    EXPECT_EQ(allocator.live, liveWithTexture - 1);
}

// The quad is drawn with the image's texture and the textured stage, not
// with what the global state held before (here: no texture), which a flush
// between applying the state and drawing would put back.
TEST_F(RenderTest, TheQuadIsDrawnWithTheImagesTexture) {
    RectangleUnit unit(0, 0, 100, 100);
    std::unique_ptr<FakeImage> image = NewImage("a", 8, 4);
    qv::graphics::GlobalState::D3D9SetRaster(0, nullptr);
    ASSERT_TRUE(manager->RenderImage(&unit, image.get(), false));
    ASSERT_EQ(Draws(), 1u);
    qv::graphics::Raster* raster = manager->GetImageAssetCache().GetRaster(0);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(recording->BoundTexture(0), dynamic_cast<d3d9::RecordingTextureBase*>(raster->D3D9GetBaseTexture()));
    constexpr d3d9::DWORD kModulate = 4;
    EXPECT_EQ(recording->TextureStageState(0, d3d9::D3DTSS_COLOROP), kModulate);
}

TEST_F(RenderTest, OnlyFortyEightImagesHaveTextures) {
    RectangleUnit unit(0, 0, 100, 100);
    std::vector<std::unique_ptr<FakeImage>> images;
    for (uint32_t i = 0; i <= ImageAssetCache::kNumEntries; ++i)
        images.push_back(NewImage("i" + std::to_string(i), 2, 2));
    for (uint32_t i = 0; i < ImageAssetCache::kNumEntries; ++i) ASSERT_TRUE(manager->RenderImage(&unit, images[i].get(), false));
    const int live = allocator.live;
    EXPECT_FALSE(manager->RenderImage(&unit, images.back().get(), false));
    EXPECT_EQ(game.debug.Count("No ImageAssets available"), 1);
    EXPECT_EQ(allocator.live, live);  // the refused texture was given back
    EXPECT_EQ(Draws(), ImageAssetCache::kNumEntries);

    // One freed entry makes room again.
    images[3].reset();
    manager->Process();
    EXPECT_TRUE(manager->RenderImage(&unit, images.back().get(), false));
}

TEST_F(RenderTest, AnImageWithoutSizeIsNotDrawn) {
    RectangleUnit unit(0, 0, 100, 100);
    FakeImage empty("blank", 0, 16);
    EXPECT_FALSE(manager->RenderImage(&unit, &empty, false));
    EXPECT_EQ(game.debug.Count("Attempting to render an image with zero width or height: Name(blank) Width(0) Height(16)"), 1);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(RenderTest, TheManagerPublishesItsRenderers) {
    EXPECT_EQ(CustomRenderManager::GetInstance(), manager);
    EXPECT_EQ(CustomRenderManagerQV45::GetInstanceQV45(), manager);
    EXPECT_EQ(manager->FindRenderer(kLobbyCategoryRendererId), &manager->GetLobbyCategoryRenderer());
    EXPECT_EQ(manager->FindRenderer(kWebOfferRendererId), &manager->GetWebImageRenderer());
    EXPECT_EQ(manager->GetRendererAt(0), &manager->GetLobbyCategoryRenderer());
}

}  // namespace
}  // namespace QuibTest

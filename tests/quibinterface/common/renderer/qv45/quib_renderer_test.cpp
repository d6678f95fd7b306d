// The web offer image renderer: images of the offer drawn per instance, the
// failed name asked only once, switched-off instances, and video controls
// feeding the media player.
#include "quib/core/base/ref_ptr.h"
#include "tests/quibinterface/common/renderer/qv45/render_fixture.h"

namespace QuibTest {
namespace {

class QuibRendererTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        module = Quib::AutoRelease(new (__FILE__, __LINE__, 0, &game.defaultHeap) ImageModule());
        service = std::make_unique<ModuleOnlyWebOffer>(module.Get());
        renderer().SetWebOffer(service.get(), 1);
        renderer().BeginInstance(1);
    }
    void TearDown() override {
        service.reset();
        module = nullptr;
        RenderTest::TearDown();
    }
    QUIBRenderer& renderer() { return manager->GetWebImageRenderer(); }

    Quib::RefPtr<ImageModule> module;
    std::unique_ptr<ModuleOnlyWebOffer> service;
    RectangleUnit unit{0, 0, 100, 100};
};

TEST_F(QuibRendererTest, DrawsTheOffersImageWhileItsInstanceIsOn) {
    FakeImage logo("logo", 10, 10);
    module->images["logo"] = &logo;
    Control("_webImage", "_instance=1&_image=logo", &unit);
    Control("_webFixedImage", "_instance=1&_image=logo", &unit);
    EXPECT_EQ(Draws(), 2u);
    EXPECT_TRUE(gPreviousCalls.empty());

    // Switched off (the screen cleaned its resources up): handled, not drawn.
    renderer().SetInstanceActive(1, false);
    Control("_webImage", "_instance=1&_image=logo", &unit);
    EXPECT_EQ(Draws(), 2u);
    EXPECT_TRUE(gPreviousCalls.empty());
    EXPECT_EQ(module->asked.size(), 2u);
}

TEST_F(QuibRendererTest, AMissingImageIsAskedForOnceUntilTheArticlesAreListedAgain) {
    for (int frame = 0; frame < 3; ++frame) Control("_webImage", "_instance=1&_image=gone", &unit);
    EXPECT_EQ(module->asked, std::vector<std::string>{"gone"});
    EXPECT_TRUE(game.debug.Printed("QUIBRenderer: RenderCustomControl failed to render a resource."));
    // Unhandled, so the host's callback had its turn each frame.
    EXPECT_EQ(gPreviousCalls.size(), 3u);

    // Another name is asked for at once.
    Control("_webImage", "_instance=1&_image=other", &unit);
    EXPECT_EQ(module->asked.back(), "other");
    renderer().ClearFailedImage();
    Control("_webImage", "_instance=1&_image=other", &unit);
    EXPECT_EQ(module->asked.size(), 3u);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(QuibRendererTest, InstancesWithoutAnOfferOrOutOfRangeDrawNothing) {
    FakeImage logo("logo", 10, 10);
    module->images["logo"] = &logo;
    for (const char* properties : {"_instance=0&_image=logo", "_instance=7&_image=logo", "_image=logo",
                                   "_instance=1&_image=undefined", "_instance=1"}) {
        SCOPED_TRACE(properties);
        Control("_webImage", properties, &unit);
    }
    EXPECT_TRUE(module->asked.empty());
    EXPECT_EQ(Draws(), 0u);
    // A cleared offer is no longer asked.
    renderer().ClearWebOffer(1);
    Control("_webImage", "_instance=1&_image=logo", &unit);
    EXPECT_TRUE(module->asked.empty());
}

TEST_F(QuibRendererTest, VideoControlsAreAlwaysHandled) {
    WebMediaManager media;  // no playlist: the player update has nothing to feed
    Control("_webVideo", "_instance=1", &unit);
    renderer().EndInstance(1);
    EXPECT_FALSE(renderer().IsInstanceActive(1));
    Control("_webVideo", "_instance=1", &unit);
    // Handled either way: video never reaches the host's callback.
    EXPECT_TRUE(gPreviousCalls.empty());
    renderer().BeginInstance(1);
    EXPECT_TRUE(renderer().IsInstanceActive(1));
}

TEST_F(QuibRendererTest, TheLobbyCategoryRendererDrawsOnlyWhileBegun) {
    LobbyCategoryImageRenderer& lobby = manager->GetLobbyCategoryRenderer();
    EXPECT_EQ(lobby.SetWebOffer(service.get(), 0), -1);
    EXPECT_FALSE(lobby.IsEnabled());
    Control("LbyCatImg", "_resource=cat.png", &unit);
    EXPECT_TRUE(gPreviousCalls.empty());  // handled, though switched off
    lobby.BeginInstance(-1);
    EXPECT_TRUE(lobby.IsEnabled());
    // No resource manager in this state: nothing to draw, still handled.
    Control("LbyCatImg", "_resource=cat.png", &unit);
    EXPECT_TRUE(gPreviousCalls.empty());
    lobby.EndInstance(-1);
    EXPECT_FALSE(lobby.IsEnabled());
    EXPECT_EQ(Draws(), 0u);
}

}  // namespace
}  // namespace QuibTest

// The renderer places of the custom render manager: four at most, found and
// removed by identifier, and the manager published while it lives.
#include <gtest/gtest.h>

#include "quibinterface/common/renderer/custom_renderer.h"
#include "tests/quib/core/support/test_game_facade.h"

namespace {

class NamedRenderer final : public CustomRenderer {
  public:
    explicit NamedRenderer(uint32_t id) : CustomRenderer(id) {}
    int32_t SetWebOffer(IWebOffer*, int32_t) override { return 0; }
    void ClearWebOffer(int32_t) override {}
    void BeginInstance(int32_t) override {}
    void EndInstance(int32_t) override {}
    void SetInstanceActive(int32_t, bool) override {}
    void ClearFailedImage() override {}
    bool RenderCustomControl(const CustomControlRecord&) override { return false; }
};

TEST(CustomRenderManager, HoldsFourRenderersFoundByIdentifier) {
    QuibTest::TestGameFacade game;
    EXPECT_EQ(CustomRenderManager::GetInstance(), nullptr);
    {
        CustomRenderManager manager;
        EXPECT_EQ(CustomRenderManager::GetInstance(), &manager);
        NamedRenderer a(MakeRendererId('a', 'a', 'a', 'a')), b(MakeRendererId('b', 'b', 'b', 'b'));
        NamedRenderer c(MakeRendererId('c', 'c', 'c', 'c')), d(MakeRendererId('d', 'd', 'd', 'd'));
        NamedRenderer e(kWebOfferRendererId);
        for (NamedRenderer* r : {&a, &b, &c, &d}) manager.AddRenderer(r);
        EXPECT_TRUE(game.debug.reports.empty());
        manager.AddRenderer(&e);
        EXPECT_EQ(game.debug.Count("CustomRenderer list is full"), 1);
        EXPECT_EQ(manager.FindRenderer(kWebOfferRendererId), nullptr);
        EXPECT_EQ(manager.FindRenderer(MakeRendererId('c', 'c', 'c', 'c')), &c);

        // Removal goes by identifier and frees the place for the next one.
        NamedRenderer otherB(MakeRendererId('b', 'b', 'b', 'b'));
        manager.RemoveRenderer(&otherB);
        EXPECT_EQ(manager.FindRenderer(MakeRendererId('b', 'b', 'b', 'b')), nullptr);
        manager.AddRenderer(&e);
        EXPECT_EQ(manager.GetRendererAt(1), &e);
        EXPECT_EQ(manager.FindRenderer(kWebOfferRendererId), &e);
    }
    EXPECT_EQ(CustomRenderManager::GetInstance(), nullptr);
}

}  // namespace

// Script information: the shared default list, look-up by type and date-check
// mode, overrides that fall back to defaults, and the game's extension hook.
#include <memory>
#include <optional>
#include <string>

#include "quib/weboffer/weboffer_script_info.h"
#include "tests/quib/weboffer/weboffer_fixture.h"

namespace {

using Quib::WebOfferScriptInfoConcrete;
using Quib::WebOfferScriptInfoManagerConcrete;

// Checks what script-info managers return from look-ups, overrides and the game's hook, using the
// outstanding block count of the web-offer heap to show who owns what. The managers share one
// list: the first one constructed builds it and calls the strategy's RegisterScriptInfos, later
// ones reuse it, and the last one destroyed frees it. A manager therefore lives inside a test
// body, and a hook must be set before the manager is constructed.
class ScriptInfoTest : public QuibTest::WebOfferTest {};

const char* UrlTag(Quib::WebOfferScriptInfo* info) {
    return info != nullptr ? static_cast<WebOfferScriptInfoConcrete*>(info)->GetURLTag() : "<none>";
}

TEST_F(ScriptInfoTest, LookUpHonoursTypeAndDateCheckMode) {
    WebOfferScriptInfoManagerConcrete manager;
    struct Case {
        int type;
        bool timeCheck;
        const char* urlTag;
    } cases[] = {
        {0, true, "WEB_OFFER_URL"},  {0, false, "WEB_OFFER_BTN"},   {1, true, "NEWS_URL"},
        {2, true, "FAQ_URL"},        {2, false, "FAQ_URL"},         {4, false, "TOSAC_URL"},
        {4, true, "<none>"},         {5, false, "<none>"},          {7, true, "<none>"},
        {16, false, "KERNOVA_DEACTIVATED_INFO_URL"},                {100, false, "<none>"},
    };
    // Type 0 has a separate entry for each mode, type 2 answers both modes with one entry, and
    // type 4 exists only without the date check, so a look-up must match both keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.timeCheck ? " with" : " without"));
        EXPECT_STREQ(UrlTag(manager.GetScriptInfo(c.type, c.timeCheck)), c.urlTag);
    }
    auto* recent = static_cast<WebOfferScriptInfoConcrete*>(manager.GetScriptInfo(0, true));
    EXPECT_TRUE(recent->GetGracefulFailure());
    EXPECT_STREQ(recent->GetURLDateTag(), "WEB_OFFER_DATE");
    EXPECT_STREQ(recent->GetTimeoutMessage(), "QUIB_ROFFERS_RETRIEVE_FAILURE");
    EXPECT_STREQ(recent->GetWaitDirections(), "");
    EXPECT_EQ(recent->GetAbortCode(), 0x61627274u);
    EXPECT_EQ(recent->GetTimeoutSeconds(), 30u);
    auto* menu = static_cast<WebOfferScriptInfoConcrete*>(manager.GetScriptInfo(8, false));
    // An entry without a date tag reads as an empty string, not as null.
    EXPECT_STREQ(menu->GetURLDateTag(), "");
    EXPECT_FALSE(menu->GetGracefulFailure());
}

TEST_F(ScriptInfoTest, TheListIsBuiltOnceSharedAndDroppedWithTheLastManager) {
    const int heapBefore = static_cast<int>(facade.webOfferHeap.Outstanding());
    // The optional lets the first manager be destroyed in the middle of the second one's scope,
    // while the holder itself stays.
    auto first = std::make_unique<std::optional<WebOfferScriptInfoManagerConcrete>>();
    first->emplace();
    const size_t entries = facade.webOfferHeap.Outstanding();
    EXPECT_EQ(facade.strategy.registrations, 1);
    Quib::WebOfferScriptInfo* head = (*first)->GetFirstScriptInfo();
    {
        WebOfferScriptInfoManagerConcrete second;
        EXPECT_EQ(facade.strategy.registrations, 1);
        EXPECT_EQ(facade.webOfferHeap.Outstanding(), entries);
        EXPECT_EQ(second.GetFirstScriptInfo(), head);
        first->reset();
        // The second manager keeps the list alive.
        EXPECT_STREQ(UrlTag(second.GetScriptInfo(3, true)), "TOSA_URL");
    }
    EXPECT_EQ(WebOfferScriptInfoManagerConcrete::GetLiveManagerCount(), 0u);
    EXPECT_EQ(static_cast<int>(facade.webOfferHeap.Outstanding()), heapBefore);
}

TEST_F(ScriptInfoTest, TheGameAppendsEntriesAndEarlierEntriesWin) {
    facade.strategy.onRegister = [](Quib::WebOfferScriptInfoManager* manager) {
        Quib::WebOfferScriptInfo* own = manager->CreateScriptInfo(100);
        own->SetURLTag("GAME_URL");
        // Type 2 is already in the default list, so this entry is created but the look-up stops at
        // the earlier one.
        Quib::WebOfferScriptInfo* shadowed = manager->CreateScriptInfo(2);
        shadowed->SetURLTag("SHADOWED_URL");
    };
    WebOfferScriptInfoManagerConcrete manager;
    EXPECT_STREQ(UrlTag(manager.GetScriptInfo(100, true)), "GAME_URL");
    EXPECT_STREQ(UrlTag(manager.GetScriptInfo(2, false)), "FAQ_URL");
}

TEST_F(ScriptInfoTest, OverridesAreCopiesAndANullOverrideFallsBackToTheDefault) {
    WebOfferScriptInfoManagerConcrete manager;
    auto* info = static_cast<WebOfferScriptInfoConcrete*>(manager.GetScriptInfo(2, true));
    const size_t before = facade.webOfferHeap.Outstanding();
    {
        std::string text = "OTHER_FAQ_URL";
        info->SetURLTag(text.c_str());
        // Changing the source afterwards shows that the setter copied the text instead of keeping
        // the pointer.
        text[0] = 'X';
        EXPECT_STREQ(info->GetURLTag(), "OTHER_FAQ_URL");
    }
    info->SetURLTag("THIRD");  // the earlier copy goes back to the heap
    // Two overrides were set, yet only one block is added, because the second replaces the first.
    EXPECT_EQ(facade.webOfferHeap.Outstanding(), before + 1);
    info->SetURLTag(nullptr);
    EXPECT_STREQ(info->GetURLTag(), "FAQ_URL");
    EXPECT_EQ(facade.webOfferHeap.Outstanding(), before);
    info->SetWaitDirections("QUIB_PRESS_START");
    EXPECT_STREQ(info->GetWaitDirections(), "QUIB_PRESS_START");
    info->SetWaitDirections(nullptr);
    EXPECT_TRUE(facade.debug.reports.empty());
}

TEST_F(ScriptInfoTest, AStringWithoutAnyValueReportsAndReadsEmpty) {
    Quib::WebOfferScriptString text("DEFAULT");
    text.SetDefault(nullptr);
    EXPECT_STREQ(text.GetValue(), "");
    EXPECT_STREQ(text.GetDefault(), "");
    // Each getter makes its own report, and reading the value does not also trigger the default's
    // report.
    EXPECT_EQ(facade.debug.Count("No good values for this string"), 1);
    EXPECT_EQ(facade.debug.Count("No default value available"), 1);
}

}  // namespace

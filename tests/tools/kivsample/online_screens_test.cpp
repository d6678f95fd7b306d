// The sample movie's online screens as their tables and script make them:
// every control a click reaches has a key, and no screen function is
// defined twice (a second definition silently replaces the first).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kivsample/online_screens.h"
#include "tools/kivsample/script_text.h"

namespace {

using namespace kivscript;

TEST(OnlineScreens, EveryButtonOfEveryScreenAndPopUpHasAKey) {
    for (const OnlineScreen& screen : OnlineScreens())
        for (const OnlineButton& button : screen.buttons)
            EXPECT_FALSE(button.keys.empty()) << screen.title << ": " << button.name;
    for (const OnlinePanel& panel : OnlinePanels())
        for (const OnlineButton& button : panel.buttons)
            EXPECT_FALSE(button.keys.empty()) << panel.name << ": " << button.name;
    EXPECT_FALSE(OnlineMenuButton().keys.empty());
}

// The keys of one screen press one control each.
TEST(OnlineScreens, NoKeyOfAScreenOrPopUpPressesTwoButtons) {
    const auto check = [](const char* where, const std::vector<OnlineButton>& buttons) {
        for (size_t i = 0; i < buttons.size(); ++i)
            for (size_t j = i + 1; j < buttons.size(); ++j)
                for (int key : buttons[i].keys)
                    for (int other : buttons[j].keys)
                        EXPECT_NE(key, other) << where << ": " << buttons[i].name << " and " << buttons[j].name;
    };
    for (const OnlineScreen& screen : OnlineScreens()) check(screen.title, screen.buttons);
    for (const OnlinePanel& panel : OnlinePanels()) check(panel.name, panel.buttons);
}

// No key both types and presses: where a field takes the letters (a screen
// marked so, and the question pop-up, whose fields do), the pad keys a
// letter also makes press nothing, so no button there may count on one but
// select, which Return reaches there as its typed character.
TEST(OnlineScreens, WhereLettersTypeNoButtonTakesAKeyALetterMakes) {
    const auto check = [](const std::string& where, const std::vector<OnlineButton>& buttons) {
        for (const OnlineButton& button : buttons)
            for (int key : button.keys)
                for (int letter : kSampleLetterKeys) {
                    if (key == letter) {
                        EXPECT_EQ(key, kSampleKeySelect) << where << ": " << button.name;
                    }
                }
    };
    int typed = 0;
    for (const OnlineScreen& screen : OnlineScreens())
        if (screen.typed) {
            check(screen.title, screen.buttons);
            ++typed;
        }
    EXPECT_GT(typed, 0) << "the set-up's chat line takes the letters";
    for (const OnlinePanel& panel : OnlinePanels())
        if (std::string(panel.name) == "ask") check(panel.name, panel.buttons);
}

TEST(OnlineScreens, TheScriptDefinesEachScreenFunctionOnce) {
    EXPECT_EQ(RootFunctionsDefinedTwice(OnlineScript()), std::vector<std::string>{});
}

TEST(OnlineScreens, ARepeatedRootFunctionIsFoundAndAMemberOfTheSameNameIsNot) {
    const Code twice = RootFunction("do_u", {"i"}, ReturnNothing()) + RootFunction("do_v", {}, ReturnNothing()) +
                       RootFunction("do_u", {"i"}, Return(Var("i"))) +
                       SetMember(Var("other"), "do_v", Function({}, ReturnNothing()));
    EXPECT_EQ(RootFunctionsDefinedTwice(twice), std::vector<std::string>{"do_u"});
    // A value stored on _root under a function's name is no second definition.
    EXPECT_EQ(RootFunctionsDefinedTwice(RootFunction("f", {}, ReturnNothing()) + SetRoot("f", Num(1))),
              std::vector<std::string>{});
}

}  // namespace

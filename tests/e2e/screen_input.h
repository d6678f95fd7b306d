// The input steps of the automation on the sample movie's online screens:
// clicks where the movie lays out its buttons and rows, and the waits for
// a screen.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/kivsample/online_screens.h"

namespace online_e2e {

inline std::string ClickAt(float x, float y) {
    return "click " + std::to_string(int(x)) + " " + std::to_string(int(y)) + "\n";
}

// A click on the middle of the online button `name` (of a screen, a pop-up
// or the main menu), as laid out by the movie.
inline std::string Click(const std::string& name) {
    const auto centre = [](const OnlineButton& b) {
        return ClickAt(b.x + kSampleOnlineButtonWidth / 2, b.y + kSampleOnlineButtonHeight / 2);
    };
    if (name == OnlineMenuButton().name) return centre(OnlineMenuButton());
    for (const OnlineScreen& screen : OnlineScreens())
        for (const OnlineButton& b : screen.buttons)
            if (name == b.name) return centre(b);
    for (const OnlinePanel& panel : OnlinePanels())
        for (const OnlineButton& b : panel.buttons)
            if (name == b.name) return centre(b);
    ADD_FAILURE() << "no button " << name;
    return "";
}

// A click on row `index` of the rows `prefix` of `frame`'s screen or of a pop-up.
inline std::string ClickRow(int frame, const std::string& prefix, int index) {
    const auto middle = [&](const OnlineRows& r) {
        return ClickAt(r.x + kSampleRowWidth / 2, r.y + kSampleRowStep * float(index) + kSampleRowHeight / 2);
    };
    for (const OnlineScreen& screen : OnlineScreens())
        for (const OnlineRows& r : screen.rows)
            if (screen.frame == frame && prefix == r.prefix) return middle(r);
    for (const OnlinePanel& panel : OnlinePanels())
        for (const OnlineRows& r : panel.rows)
            if (prefix == r.prefix) return middle(r);
    ADD_FAILURE() << "no rows " << prefix;
    return "";
}

inline std::string Shows(const std::string& screen, int frames = 3000) {
    return "wait " + std::to_string(frames) + " _level0.Read screen = " + screen + "\n";
}

// START on the splash, ONLINE on the main menu, LOG IN on the sign-in
// screen: by clicks, or by the keys the screens map.
inline std::string SignsIn(bool byKeys) {
    const std::string splash = Shows("splash", 600) + "click 640 553\n" + Shows("menu", 600);
    if (byKeys) return splash + "key Return\n" + Shows("signin", 600) + "key Return\n" + Shows("lobby");
    return splash + Click("goOnline") + Shows("signin", 600) + Click("signIn") + Shows("lobby");
}

}  // namespace online_e2e

// End to end: the real sample host loads the real library, which reads the
// sample data archive (tools/kivsample) and draws with its OpenGL back end
// (EGL without a surface, Mesa's llvmpipe); the host's screenshots are
// compared with the reference pictures in tests/e2e/reference and checked
// against pixels computed from the sample's layout, so that a wrong picture
// cannot pass as its own reference. Input comes as SDL events from the
// host's event script. On a mismatch the test writes NAME.actual.png and
// NAME.diff.png into its working directory; ZQ_E2E_UPDATE=1 rewrites the
// references instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/picture_checks.h"

namespace {

std::string Centre(const SampleRect& r) {
    return std::to_string(int((r.x0 + r.x1) / 2)) + " " + std::to_string(int((r.y0 + r.y1) / 2));
}

// The movie opens on the splash screen; its start button leads to the menu.
const std::string kPassSplash = "1 click " + Centre(kSampleStartButton) + "\n";
// The advertising kit delivers from its own thread: a pause gives it the
// time a paced game would (the media is a small file read from disk).
constexpr const char* kKitPause = "wait 1000\n";

class EndToEnd : public ::testing::Test {
  protected:
    // Runs the host for `frames` frames with the event script `events`
    // (empty: none) and further host `options`, and reads its screenshot.
    RgbImage Run(const std::string& name, int frames, const std::string& events, const std::string& options = "") {
        const std::string shot = name + ".png";
        std::remove(shot.c_str());
        std::string command = std::string(ZQ_HOST_DIR) + "/host_sample --opengl --frames " + std::to_string(frames) +
                              " --size " + std::to_string(kSampleStageWidth) + "x" +
                              std::to_string(kSampleStageHeight) + " --screenshot " + shot;
        if (!options.empty()) command += " " + options;
        if (!events.empty()) {
            const std::string script = name + ".events";
            std::ofstream(script) << events;
            command += " --events " + script;
        }
        command += " > " + name + ".log 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command << " (see " << name << ".log)";
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(shot, &image, &error)) << error;
        return image;
    }

    static std::string ReadLog(const std::string& name) {
        std::ifstream in(name + ".log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The kit's picture (the file the ad service serves) drawn unscaled at
    // the control's top left: the texel at the centre of each 8-pixel tile,
    // and the colour `around` just outside the control.
    static void ExpectAdImage(const RgbImage& image, const SampleRect& control, const std::string& element,
                              uint32_t around) {
        RgbImage ad;
        std::string error;
        ASSERT_TRUE(ReadPng(std::string(ZQ_SOURCE_DIR) + "/tools/host_sample/ads/Voro360/" + element + ".png", &ad,
                            &error))
            << error;
        ASSERT_EQ(ad.width, uint32_t(control.x1 - control.x0)) << "the control is the picture's size";
        ASSERT_EQ(ad.height, uint32_t(control.y1 - control.y0));
        const auto x0 = uint32_t(control.x0), y0 = uint32_t(control.y0);
        uint32_t off = 0;
        for (uint32_t y = 4; y < ad.height; y += 8)
            for (uint32_t x = 4; x < ad.width; x += 8)
                if (!Near(image, x0 + x, y0 + y, ad.Rgb(x, y), kFlatTolerance)) ++off;
        EXPECT_EQ(off, 0u) << element << ": tiles that differ from the served picture";
        const uint32_t midX = x0 + ad.width / 2, midY = y0 + ad.height / 2;
        EXPECT_TRUE(Near(image, x0 - 3, midY, Rgb(around), kFlatTolerance)) << element << ": left of the picture";
        EXPECT_TRUE(Near(image, x0 + ad.width + 2, midY, Rgb(around), kFlatTolerance)) << element << ": right of it";
        EXPECT_TRUE(Near(image, midX, y0 - 3, Rgb(around), kFlatTolerance)) << element << ": above it";
        EXPECT_TRUE(Near(image, midX, y0 + ad.height + 2, Rgb(around), kFlatTolerance)) << element << ": below it";
    }

    // The field bound to a "$" name shows the string database's text of
    // that name ("DOWN: THE SECOND SCREEN. ..."): a line of about 750
    // pixels at its place, where the name itself ("$MENU_HINT") would end
    // after 160.
    static void ExpectKeyField(const RgbImage& image) {
        const auto x = uint32_t(kSampleKeyX), y = uint32_t(kSampleKeyY);
        EXPECT_TRUE(AnyWhite(image, x, y, x + 40, y + 40)) << "the key field's first letters";
        EXPECT_TRUE(AnyWhite(image, x + 680, y, x + 740, y + 40)) << "the text's last letters";
        EXPECT_FALSE(AnyWhite(image, x + 770, y, 1000, y + 40)) << "nothing after the text";
    }

    // The second screen's status line: the init action of its frame wrote
    // "Online: " and the frame script added the login adaptor's answer
    // ("false", no lobby here). Without the init action the line would end
    // after the answer's few letters, without the adaptor it would read
    // "Online: undefined", far longer.
    static void ExpectSecondStatus(const RgbImage& image) {
        const auto x = uint32_t(kSampleStatusX), y = uint32_t(kSampleStatusY);
        EXPECT_TRUE(AnyWhite(image, x, y, x + 40, y + 60)) << "the status line's start";
        EXPECT_TRUE(AnyWhite(image, x + 190, y, x + 226, y + 60)) << "the adaptor's answer after the prefix";
        EXPECT_FALSE(AnyWhite(image, x + 240, y, 1000, y + 60)) << "nothing after the answer";
    }
};

// The application starts in the splash state, whose ad zone brings the
// kit's two pictures; the screen's custom controls named for the elements
// show them, at every start of the library (the picture of the second).
TEST_F(EndToEnd, TheSplashShowsTheAdKitsPicturesAtEveryStart) {
    for (const char* starts : {"1", "2"}) {
        SCOPED_TRACE(starts);
        const RgbImage splash =
            Run(std::string("splash_") + starts, 12, std::string("1 ") + kKitPause, std::string("--starts ") + starts);
        ASSERT_EQ(splash.width, uint32_t(kSampleStageWidth));
        ASSERT_EQ(splash.height, uint32_t(kSampleStageHeight));
        for (int i = 0; i < 2; ++i)
            ExpectAdImage(splash, kSampleSplashAds[i], kSampleSplashAdTypes[i], kSampleBackground);
        ExpectRect(splash, kSampleStartButton, kSampleButtonColour, kSampleOutlineColour);
        CompareWithReference("splash", splash);
    }
}

// The splash's START takes Return too.
TEST_F(EndToEnd, ReturnOnTheSplashLeadsToTheMainMenu) {
    const RgbImage menu = Run("splash_return", 20, "1 key Return\n");
    ASSERT_EQ(menu.width, uint32_t(kSampleStageWidth));
    CompareWithReference("main_menu", menu);
}

// The right-arrow key on the main menu selects the host's "play" option:
// the host enters its load state and the movie, following the host's screen
// state, shows the load screen. Without a lobby the state cannot ask the
// editorial server, so the screen shows its offline texts, one line each.
// PLAY (a click) and the second screen's right-arrow key play too.
TEST_F(EndToEnd, TheLoadScreenShowsItsOfflineTextsWithoutALobby) {
    const std::string play = Centre(kSampleButton);
    const struct {
        const char* name;
        std::string events;
    } ways[] = {
        {"load_offline", kPassSplash + "5 key Right\n"},
        {"play_clicked", kPassSplash + "5 move " + play + "\n8 click " + play + "\n"},
        {"second_play", kPassSplash + "5 key Down\n10 key Right\n"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const RgbImage load = Run(way.name, 25, way.events);
        ASSERT_EQ(load.width, uint32_t(kSampleStageWidth));
        ExpectLoadScreen(load, 1);
        CompareWithReference("load_offline", load);
    }
    const std::string log = ReadLog("load_offline");
    EXPECT_NE(log.find("LoadGameState: the load screen feed cannot be requested"), std::string::npos) << log;
}

// From the load screen the right-arrow key starts the match: the match
// state's ad zone's picture shows in "_massive".
TEST_F(EndToEnd, TheMatchScreenShowsTheMatchStatesAdPicture) {
    const RgbImage match = Run("match", 25, kPassSplash + "5 key Right\n12 key Right\n15 " + kKitPause);
    ASSERT_EQ(match.width, uint32_t(kSampleStageWidth));
    ExpectRect(match, kSamplePanel, kSampleMatchColour, kSampleOutlineColour);
    ExpectAdImage(match, kSampleMatchAd, "Test2", kSampleMatchColour);
    EXPECT_FALSE(AnyWhite(match, 100, 160, 1000, 380)) << "nothing of the load screen's texts is left";
    CompareWithReference("match", match);
}

// A game may stop the library and start it again in one process. The
// second start loads the graphics driver anew and draws the same menu as a
// first one; after each stop the process has the threads it had before the
// first start (the graphics driver's went with the stop).
TEST_F(EndToEnd, AStartAfterAStopDrawsAgainAndEveryStopEndsItsThreads) {
    const RgbImage menu = Run("restart", 20, kPassSplash, "--starts 2");
    ASSERT_EQ(menu.width, uint32_t(kSampleStageWidth));
    ExpectRect(menu, kSamplePanel, kSamplePanelColour, kSampleOutlineColour);
    ExpectRect(menu, kSampleButton, kSampleButtonColour, kSampleOutlineColour);
    CompareWithReference("main_menu", menu);

    const std::string log = ReadLog("restart");
    int stops = 0;
    for (size_t at = log.find("host: "); at != std::string::npos; at = log.find("host: ", at + 1)) {
        int before = 0, after = 0;
        if (std::sscanf(log.c_str() + at, "host: %d threads before Initialize, %d after Deinitialize", &before,
                        &after) != 2)
            continue;
        ++stops;
        EXPECT_EQ(after, before) << "after stop " << stops << "\n" << log;
    }
    EXPECT_EQ(stops, 2) << log;
    EXPECT_EQ(log.find("Initialize returned 0"), std::string::npos) << log;
}

TEST_F(EndToEnd, TheMainMenuIsDrawnAsLaidOut) {
    const RgbImage menu = Run("main_menu", 20, kPassSplash);
    ASSERT_EQ(menu.width, uint32_t(kSampleStageWidth));
    ASSERT_EQ(menu.height, uint32_t(kSampleStageHeight));
    EXPECT_TRUE(Near(menu, 20, 740, Rgb(kSampleBackground), kFlatTolerance)) << "the movie's background colour";
    ExpectRect(menu, kSamplePanel, kSamplePanelColour, kSampleOutlineColour);
    ExpectRect(menu, kSampleButton, kSampleButtonColour, kSampleOutlineColour);

    // The title bar's gradient (an R5G6B5 bitmap) ends in pure red and blue
    // at the centres of its first and last texels.
    const float texel = (kSampleTitleBar.x1 - kSampleTitleBar.x0) / kSampleGradientTexels;
    const auto barY = uint32_t(kSampleTitleBar.y1 - 8);
    EXPECT_TRUE(Near(menu, uint32_t(texel / 2), barY, 0xFF0000, kFlatTolerance)) << "the gradient's red end";
    EXPECT_TRUE(Near(menu, uint32_t(kSampleTitleBar.x1 - texel / 2), barY, 0x0000FF, kFlatTolerance))
        << "the gradient's blue end";
    EXPECT_TRUE(Near(menu, 640, uint32_t(kSampleTitleBar.y1 + 4), Rgb(kSampleBackground), kFlatTolerance))
        << "below the bar";

    // The DXT1 bitmap, converted: yellow and black tiles of 32 pixels.
    const auto bx = uint32_t(kSampleBadge.x0), by = uint32_t(kSampleBadge.y0);
    EXPECT_TRUE(Near(menu, bx + 16, by + 16, 0xFFFF00, kFlatTolerance)) << "first tile yellow";
    EXPECT_TRUE(Near(menu, bx + 48, by + 16, 0x000000, kFlatTolerance)) << "second tile black";
    EXPECT_TRUE(Near(menu, bx + 48, by + 48, 0xFFFF00, kFlatTolerance)) << "diagonal tile yellow";

    // The static title: white glyphs inside its box and none above it; the
    // first glyph's left column is lit.
    EXPECT_TRUE(Near(menu, uint32_t(kSampleTitleX) + 2, uint32_t(kSampleTitleY) + 3, 0xFFFFFF, kFlatTolerance))
        << "the M's first column";
    EXPECT_FALSE(AnyWhite(menu, 0, 0, 640, 26)) << "nothing of the title above its box";
    // The edit text bound to "status" shows its initial text in its box.
    EXPECT_TRUE(AnyWhite(menu, uint32_t(kSampleStatusX), uint32_t(kSampleStatusY), uint32_t(kSampleStatusX) + 200,
                         uint32_t(kSampleStatusY) + 60))
        << "the status text";
    EXPECT_FALSE(AnyWhite(menu, 100, 300, 1000, 560)) << "the panel below the text is plain";
    ExpectKeyField(menu);

    // The nested clip under the mask: orange only where both overlap.
    const auto mx = uint32_t((kSampleMask.x0 + kSampleMask.x1) / 2), my = uint32_t((kSampleMask.y0 + kSampleMask.y1) / 2);
    EXPECT_TRUE(Near(menu, mx, my, Rgb(kSampleMaskedColour), kFlatTolerance)) << "inside the mask";
    EXPECT_TRUE(Near(menu, uint32_t(kSampleMask.x0) + 3, my, Rgb(kSampleMaskedColour), kFlatTolerance))
        << "inside the mask's left edge";
    EXPECT_TRUE(Near(menu, uint32_t(kSampleMask.x0) - 3, my, Rgb(kSamplePanelColour), kFlatTolerance))
        << "the clip outside the mask";
    EXPECT_TRUE(Near(menu, mx, uint32_t(kSampleMask.y1) + 3, Rgb(kSamplePanelColour), kFlatTolerance))
        << "the clip below the mask";
    EXPECT_TRUE(Near(menu, mx, uint32_t(kSampleMaskedFill.y0) + 3, Rgb(kSamplePanelColour), kFlatTolerance))
        << "the clip above the mask";

    // The clip imported from the library movie: a teal square on the panel.
    const auto cx0 = uint32_t(kSampleCrest.x0), cy0 = uint32_t(kSampleCrest.y0);
    const auto cx1 = uint32_t(kSampleCrest.x1), cy1 = uint32_t(kSampleCrest.y1);
    EXPECT_TRUE(Near(menu, cx0 + 2, cy0 + 2, Rgb(kSampleCrestColour), kFlatTolerance)) << "the crest's top left";
    EXPECT_TRUE(Near(menu, cx1 - 3, cy1 - 3, Rgb(kSampleCrestColour), kFlatTolerance)) << "the crest's bottom right";
    EXPECT_TRUE(Near(menu, cx0 - 3, (cy0 + cy1) / 2, Rgb(kSamplePanelColour), kFlatTolerance)) << "left of the crest";
    EXPECT_TRUE(Near(menu, (cx0 + cx1) / 2, cy1 + 3, Rgb(kSamplePanelColour), kFlatTolerance)) << "below the crest";

    CompareWithReference("main_menu", menu);
}

// The second screen's MENU and left-arrow key lead back to the main menu,
// which reads "Ready" again (not the second screen's "Online: false").
TEST_F(EndToEnd, TheSecondScreenLeadsBackToTheMainMenu) {
    const std::string menuButton = Centre(kSampleMenuButton);
    for (const std::string& back :
         {std::string("10 key Left\n"), "8 move " + menuButton + "\n10 click " + menuButton + "\n"}) {
        SCOPED_TRACE(back);
        const RgbImage menu = Run("second_back", 25, kPassSplash + "5 key Down\n" + back);
        ASSERT_EQ(menu.width, uint32_t(kSampleStageWidth));
        CompareWithReference("main_menu", menu);
    }
}

// Escape stops the host, also tapped quicker than a frame: the input layer
// and the skeleton see the same read of the keyboard.
TEST_F(EndToEnd, EscapeStopsTheHostAlsoTappedQuickerThanAFrame) {
    for (const char* press : {"key", "tap"}) {
        const std::string name = std::string("escape_") + press;
        std::ofstream(name + ".events") << "5 " << press << " Escape\n";
        const std::string command = std::string(ZQ_HOST_DIR) + "/host_sample --frames 1000 --events " + name +
                                    ".events > " + name + ".log 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_NE(ReadLog(name).find("stopped on a quit request"), std::string::npos) << press << "\n" << ReadLog(name);
    }
}

// Also a tap quicker than a frame (pressed and released between two reads
// of the keyboard): it reaches the movie as a press and a release.
TEST_F(EndToEnd, TheDownKeyAlsoLeadsToTheSecondScreenAndItsText) {
    for (const char* press : {"key", "tap"}) {
        SCOPED_TRACE(press);
        const RgbImage second = Run(std::string(press) + "_second_screen", 20,
                                    kPassSplash + "5 " + press + " Down\n");
        ASSERT_EQ(second.width, uint32_t(kSampleStageWidth));
        ExpectRect(second, kSamplePanel, kSampleSecondColour, kSampleOutlineColour);
        ExpectSecondStatus(second);
        // The same picture as after the click.
        CompareWithReference("second_screen", second);
    }
}

}  // namespace

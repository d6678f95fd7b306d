// End to end: a button inside a clip that keeps playing. The sample menu's
// lamp clip loops over two frames with a grey lamp and a blue button; a click
// on the button, handled while the clip plays on, runs the button's action
// on the clip, which stops it on its frame with the lamp lit; so does a
// click whose press and release reach the host in one frame. The real sample
// host clicks through its event script; the screenshot is compared with the
// layout's colours and with its reference picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/picture_checks.h"

namespace {

std::string At(const SampleRect& r) {
    return std::to_string(int((r.x0 + r.x1) / 2)) + " " + std::to_string(int((r.y0 + r.y1) / 2));
}

// The host's screenshot after `frames` frames of the event script `events`.
RgbImage Shot(const std::string& name, int frames, const std::string& events) {
    const std::string picture = name + ".png", script = name + ".events";
    std::remove(picture.c_str());
    std::ofstream(script) << events;
    const std::string command = std::string(ZQ_HOST_DIR) + "/host_sample --opengl --frames " + std::to_string(frames) +
                                " --size " + std::to_string(kSampleStageWidth) + "x" +
                                std::to_string(kSampleStageHeight) + " --events " + script + " --screenshot " +
                                picture + " > " + name + ".log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command << " (see " << name << ".log)";
    RgbImage image;
    std::string error;
    EXPECT_TRUE(ReadPng(picture, &image, &error)) << error;
    return image;
}

// The splash's start button leads to the main menu.
const std::string kToMenu = "1 click " + At(kSampleStartButton) + "\n";

// The lamp clip's button: a blue rectangle on the panel.
void ExpectLampButton(const RgbImage& image) {
    const SampleRect& r = kSampleLampButton;
    const auto midY = uint32_t((r.y0 + r.y1) / 2);
    EXPECT_TRUE(Near(image, uint32_t(r.x0) + 2, midY, Rgb(kSampleLampButtonColour), kFlatTolerance)) << "the button";
    EXPECT_TRUE(Near(image, uint32_t(r.x1) - 3, midY, Rgb(kSampleLampButtonColour), kFlatTolerance)) << "the button";
    EXPECT_TRUE(Near(image, uint32_t(r.x0) - 3, midY, Rgb(kSamplePanelColour), kFlatTolerance)) << "on the panel";
}

TEST(PlayingClip, ItsLampIsGreyWhileItPlaysAndItsButtonLightsIt) {
    const RgbImage playing = Shot("lamp_playing", 20, kToMenu);
    ASSERT_EQ(playing.width, uint32_t(kSampleStageWidth));
    ExpectLampButton(playing);
    const auto lampX = uint32_t((kSampleLamp.x0 + kSampleLamp.x1) / 2);
    const auto lampY = uint32_t((kSampleLamp.y0 + kSampleLamp.y1) / 2);
    EXPECT_TRUE(Near(playing, lampX, lampY, Rgb(kSampleLampColour), kFlatTolerance)) << "grey while it plays";

    // A click over two frames, one whose press and release come in the
    // same frame (a quick tap), which the polled mouse once lost, and the
    // up-arrow key, which presses the button too.
    const auto lampX0 = uint32_t(kSampleLamp.x0), lampY0 = uint32_t(kSampleLamp.y0);
    const struct {
        const char* name;
        std::string events;
    } clicks[] = {
        {"lamp_lit", kToMenu + "5 move " + At(kSampleLampButton) + "\n8 click " + At(kSampleLampButton) + "\n"},
        {"lamp_lit_quick_click", "1 press " + At(kSampleStartButton) + "\n1 release " + At(kSampleStartButton) +
                                     "\n8 press " + At(kSampleLampButton) + "\n8 release " + At(kSampleLampButton) +
                                     "\n"},
        {"lamp_lit_by_key", kToMenu + "8 key Up\n"},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        const RgbImage lit = Shot(c.name, 20, c.events);
        ASSERT_EQ(lit.width, uint32_t(kSampleStageWidth));
        EXPECT_TRUE(Near(lit, lampX, lampY, Rgb(kSampleLampLitColour), kFlatTolerance)) << "lit by the button";
        EXPECT_TRUE(Near(lit, lampX0 + 2, lampY0 + 2, Rgb(kSampleLampLitColour), kFlatTolerance)) << "the whole lamp";
        EXPECT_TRUE(Near(lit, lampX0 - 3, lampY, Rgb(kSamplePanelColour), kFlatTolerance)) << "only the lamp";
        ExpectLampButton(lit);
        CompareWithReference("lamp_lit", lit);
    }
}

}  // namespace

// The sample programs as a newcomer meets them: the window at the stage's
// size shows the whole stage, a window of another shape the stage framed as
// for a game of that shape, and a click lands where it is made; a signal stops the host in order; a host without
// its data says where the data belongs and fails; both programs check their
// arguments and say why they refuse them; pelld names its peers and says how
// it stopped; the library keeps its own notes behind the verbosity; and the
// online demo of the README plays its match to the results board.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/online_harness.h"
#include "tests/e2e/picture_checks.h"

namespace {

using online_e2e::Child;
using online_e2e::OnlineEndToEnd;
using online_e2e::ReadWholeFile;
using online_e2e::ListeningPort;

// A program's exit code and everything it printed.
struct Ran {
    int status = -1;
    std::string output;
};

Ran RunProgram(const std::string& arguments, const std::string& name) {
    const std::string log = name + ".log";
    const int raw = std::system((arguments + " > " + log + " 2>&1").c_str());
    return Ran{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(log)};
}

std::string Host() { return std::string(ZQ_HOST_DIR) + "/host_sample"; }

// The host's "host: B threads before Initialize, A after Deinitialize" line
// of each stop.
struct ThreadCount {
    int before = 0, after = 0;
};
std::vector<ThreadCount> ThreadCounts(const std::string& output) {
    std::vector<ThreadCount> counts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        ThreadCount count;
        if (std::sscanf(line.c_str(), "host: %d threads before Initialize, %d", &count.before, &count.after) == 2)
            counts.push_back(count);
    }
    return counts;
}

uint32_t Centre(float a, float b) { return uint32_t((a + b) / 2); }

// Where a window shows the stage. The camera frames the stage for the
// device's picture: 1024 stage units across when the picture's aspect is
// below 1.34, the stage's 1280 above, centred both ways. The window shows
// the picture whole, centred between black bars where their shapes differ.
struct View {
    uint32_t windowWidth, windowHeight, pictureWidth, pictureHeight;

    float UnitsAcross() const { return float(pictureWidth) / float(pictureHeight) < 1.34f ? 1024.0f : 1280.0f; }
    float PictureScale() const { return float(pictureWidth) / UnitsAcross(); }  // picture pixels a stage unit
    float WindowScale() const {
        return std::min(float(windowWidth) / float(pictureWidth), float(windowHeight) / float(pictureHeight));
    }
    float PictureLeft() const { return (float(windowWidth) - float(pictureWidth) * WindowScale()) / 2; }
    float PictureTop() const { return (float(windowHeight) - float(pictureHeight) * WindowScale()) / 2; }
    float PictureRight() const { return float(windowWidth) - PictureLeft(); }
    // Window pixels of a stage point.
    float X(float u) const {
        return PictureLeft() + (u - (kSampleStageWidth - UnitsAcross()) / 2) * PictureScale() * WindowScale();
    }
    float Y(float v) const {
        const float unitsDown = float(pictureHeight) / PictureScale();
        return PictureTop() + (v - (kSampleStageHeight - unitsDown) / 2) * PictureScale() * WindowScale();
    }
    SampleRect Framed(const SampleRect& r) const { return SampleRect{X(r.x0), Y(r.y0), X(r.x1), Y(r.y1)}; }
    // The stage unit at the centre of window column x.
    float UnitAt(uint32_t x) const {
        return (float(x) + 0.5f - PictureLeft()) / (PictureScale() * WindowScale()) +
               (kSampleStageWidth - UnitsAcross()) / 2;
    }
};

// The title bar's colour at stage unit u: its gradient runs from pure red
// at the first texel's centre to pure blue at the last's.
uint32_t BarColourAt(float u) {
    const float texel = float(kSampleStageWidth) / kSampleGradientTexels;
    const float t = std::clamp((u - texel / 2) / (kSampleStageWidth - texel), 0.0f, 1.0f);
    return uint32_t(std::lround(255 * (1 - t))) << 16 | uint32_t(std::lround(255 * t));
}

// A flat box of `fill` inside the rectangle, the background just around it
// (a scaled outline may blend into either, so its pixels are not read).
void ExpectBox(const RgbImage& image, const SampleRect& r, uint32_t fill, const char* what) {
    const uint32_t midX = Centre(r.x0, r.x1), midY = Centre(r.y0, r.y1);
    EXPECT_TRUE(Near(image, uint32_t(r.x0) + 4, midY, Rgb(fill), kFlatTolerance)) << what << ": inside its left edge";
    EXPECT_TRUE(Near(image, uint32_t(r.x1) - 5, midY, Rgb(fill), kFlatTolerance)) << what << ": inside its right edge";
    EXPECT_TRUE(Near(image, midX, uint32_t(r.y0) + 4, Rgb(fill), kFlatTolerance)) << what << ": inside its top";
    EXPECT_TRUE(Near(image, midX, uint32_t(r.y1) - 5, Rgb(fill), kFlatTolerance)) << what << ": inside its bottom";
    EXPECT_TRUE(Near(image, uint32_t(r.x0) - 4, midY, Rgb(kSampleBackground), kFlatTolerance)) << what << ": left of it";
    EXPECT_TRUE(Near(image, uint32_t(r.x1) + 3, midY, Rgb(kSampleBackground), kFlatTolerance)) << what << ": right of it";
    EXPECT_TRUE(Near(image, midX, uint32_t(r.y1) + 3, Rgb(kSampleBackground), kFlatTolerance)) << what << ": below it";
}

// The main menu as the view frames it, undistorted: the button a box of its
// own shape scaled by the view's one factor; the panel, wider than 1024
// units, running off both sides of a picture that shows 1024 (no outline
// where it is cut) with its top and bottom where the view puts them; the
// title bar's ends, cut there too; the stage's top edge; black bars beside
// or around a picture of another shape than the window.
void ExpectMenuFramed(const RgbImage& menu, const View& view) {
    ASSERT_EQ(menu.width, view.windowWidth);
    ASSERT_EQ(menu.height, view.windowHeight);
    ExpectBox(menu, view.Framed(kSampleButton), kSampleButtonColour, "the button");
    // The texts lie in the 1024 units every shape shows: the title's first
    // letter and the key field's are there.
    const auto lit = [&](float u0, float v0, float u1, float v1) {
        return AnyWhite(menu, uint32_t(view.X(u0)), uint32_t(view.Y(v0)), uint32_t(view.X(u1)), uint32_t(view.Y(v1)));
    };
    EXPECT_TRUE(lit(kSampleTitleX, kSampleTitleY, kSampleTitleX + 36, kSampleTitleY + 36))
        << "the title's first letter";
    EXPECT_TRUE(lit(kSampleKeyX, kSampleKeyY, kSampleKeyX + 20, kSampleKeyY + 30)) << "the key field's first letter";
    const SampleRect panel = view.Framed(kSamplePanel);
    const auto panelY = uint32_t(Centre(panel.y0, panel.y1));
    const auto left = uint32_t(std::ceil(view.PictureLeft())), right = uint32_t(view.PictureRight()) - 1;
    EXPECT_TRUE(Near(menu, Centre(panel.x0, panel.x1), uint32_t(panel.y0) + 4, Rgb(kSamplePanelColour),
                     kFlatTolerance))
        << "inside the panel's top";
    EXPECT_TRUE(Near(menu, Centre(panel.x0, panel.x1), uint32_t(panel.y0) - 4, Rgb(kSampleBackground),
                     kFlatTolerance))
        << "above the panel";
    EXPECT_TRUE(Near(menu, Centre(panel.x0, panel.x1), uint32_t(panel.y1) - 5, Rgb(kSamplePanelColour),
                     kFlatTolerance))
        << "inside the panel's bottom";
    const SampleRect bar = view.Framed(kSampleTitleBar);
    const auto barY = uint32_t(bar.y1 - 6);
    if (view.UnitsAcross() < kSampleStageWidth) {
        for (uint32_t x = left; x < left + 12; ++x) {
            EXPECT_TRUE(Near(menu, x, panelY, Rgb(kSamplePanelColour), kFlatTolerance))
                << "the panel runs off the picture's left edge, at " << x;
        }
        for (uint32_t x = right - 12; x <= right; ++x) {
            EXPECT_TRUE(Near(menu, x, panelY, Rgb(kSamplePanelColour), kFlatTolerance))
                << "the panel runs off the picture's right edge, at " << x;
        }
        // The bar's pure red and blue ends lie in the stage's outer 128 units.
        EXPECT_TRUE(Near(menu, left, barY, BarColourAt(view.UnitAt(left)), 8))
            << "the picture's left edge shows the bar at stage unit " << view.UnitAt(left);
        EXPECT_TRUE(Near(menu, right, barY, BarColourAt(view.UnitAt(right)), 8))
            << "the picture's right edge shows the bar at stage unit " << view.UnitAt(right);
    } else {
        ExpectBox(menu, panel, kSamplePanelColour, "the panel");
        const float texel = float(kSampleStageWidth) / kSampleGradientTexels;
        EXPECT_TRUE(Near(menu, uint32_t(view.X(texel / 2)), barY, 0xFF0000, kFlatTolerance)) << "the bar's red end";
        EXPECT_TRUE(Near(menu, uint32_t(view.X(kSampleStageWidth - texel / 2)), barY, 0x0000FF, kFlatTolerance))
            << "the bar's blue end";
    }
    const uint32_t midX = view.windowWidth / 2;
    if (bar.y0 - view.PictureTop() >= 4) {
        EXPECT_TRUE(Near(menu, midX, uint32_t(bar.y0) - 3, Rgb(kSampleBackground), kFlatTolerance))
            << "the band above the stage's top edge";
    }
    if (bar.y0 >= 0) {
        EXPECT_FALSE(Near(menu, midX, uint32_t(bar.y0) + 3, Rgb(kSampleBackground), 20))
            << "the title bar starts at the stage's top edge";
    }
    if (view.PictureLeft() >= 4) {
        EXPECT_TRUE(Near(menu, uint32_t(view.PictureLeft()) / 2, panelY, 0x000000, 0)) << "the bar on the left";
        EXPECT_TRUE(Near(menu, uint32_t(view.PictureRight() + view.windowWidth) / 2, panelY, 0x000000, 0))
            << "the bar on the right";
    }
    if (view.PictureTop() >= 4) {
        EXPECT_TRUE(Near(menu, midX, uint32_t(view.PictureTop()) / 2, 0x000000, 0)) << "the bar above";
        EXPECT_TRUE(Near(menu, midX, view.windowHeight - uint32_t(view.PictureTop()) / 2, 0x000000, 0))
            << "the bar below";
    }
}

class Newcomer : public ::testing::Test {
  protected:
    // The host drawing with OpenGL for 20 frames after its first picture,
    // with `events` before a click on the splash's START button where the
    // view shows it at frame `clickAt`, and with further `options`; its
    // screenshot.
    RgbImage ClickStart(const std::string& name, const std::string& options, const View& view,
                        const std::string& events = "", int clickAt = 1) {
        const SampleRect start = view.Framed(kSampleStartButton);
        std::ofstream(name + ".events") << events << clickAt << " click " << Centre(start.x0, start.x1) << " "
                                        << Centre(start.y0, start.y1) << "\n";
        const std::string shot = name + ".png";
        std::remove(shot.c_str());
        const Ran ran = RunProgram(Host() + " --opengl --frames 20 --screenshot " + shot + " --events " + name +
                                       ".events " + options,
                                   name);
        EXPECT_EQ(ran.status, 0) << ran.output;
        mOutput = ran.output;
        RgbImage image;
        std::string error;
        EXPECT_TRUE(ReadPng(shot, &image, &error)) << error;
        return image;
    }

    std::string mOutput;  // the last run's
};

// Without --size the game reports the stage's size: the library's window
// takes the stage's size, its picture shows the whole stage one to one and
// the click on START leads to the main menu.
TEST_F(Newcomer, AtTheDefaultSizeAClickOnStartLandsOnIt) {
    const RgbImage menu = ClickStart("default_size", "", View{1280, 768, 1280, 768});
    ASSERT_EQ(menu.width, uint32_t(kSampleStageWidth));
    ASSERT_EQ(menu.height, uint32_t(kSampleStageHeight));
    ExpectRect(menu, kSamplePanel, kSamplePanelColour, kSampleOutlineColour);
    ExpectRect(menu, kSampleButton, kSampleButtonColour, kSampleOutlineColour);
    ExpectMenuFramed(menu, View{1280, 768, 1280, 768});
}

// The game's window of another shape than the stage: the library frames the
// stage for the game's display mode (1024 units across a 4:3 or 5:4
// picture, the stage's height with a band above and below in 5:4), the
// picture undistorted, and the click where the window shows START lands on
// it. A display mode of another shape than the game's window shows whole
// between black bars, and a click there lands too. The default game window
// (the stage's size) finds a mode of its own size.
TEST_F(Newcomer, AGameWindowOfAnotherShapeFramesTheStageAsForTheGameAndAClickLands) {
    const struct {
        const char* name;
        std::string options;
        View view;
    } cases[] = {
        {"game_window_default", "--game-window", View{1280, 768, 1280, 768}},
        {"game_window_1024x768", "--game-window --size 1024x768", View{1024, 768, 1024, 768}},
        {"game_window_1280x1024", "--game-window --size 1280x1024", View{1280, 1024, 1280, 1024}},
        {"game_window_1280x768_mode_1024x768", "--game-window --size 1024x768 --window-size 1280x768",
         View{1280, 768, 1024, 768}},
        {"game_window_1280x1024_mode_1024x768", "--game-window --size 1024x768 --window-size 1280x1024",
         View{1280, 1024, 1024, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectMenuFramed(ClickStart(c.name, c.options, c.view), c.view);
        EXPECT_EQ(mOutput.find("A display mode should have been matched."), std::string::npos) << mOutput;
    }
}

// At the smallest display size the library draws nothing until its movie
// is on stage, and such frames take next to no time: the host paces the
// frames it waits through for the first picture, so each run takes its
// picture, --frames counting from the first picture.
TEST_F(Newcomer, TheSmallestDisplaysScreenshotIsTakenEveryRun) {
    for (int run = 0; run < 3; ++run) {
        const std::string name = "small_window_" + std::to_string(run);
        std::remove((name + ".png").c_str());
        const Ran ran = RunProgram(Host() + " --size 64x64 --opengl --frames 10 --screenshot " + name + ".png", name);
        ASSERT_EQ(ran.status, 0) << ran.output;
        int first = -1, pumped = -1;
        std::istringstream lines(ran.output);
        for (std::string line; std::getline(lines, line);) {
            std::sscanf(line.c_str(), "host: the window's first picture at frame %d", &first);
            if (line.find(" frames pumped") != std::string::npos) std::sscanf(line.c_str(), "host: %d", &pumped);
        }
        ASSERT_GE(first, 0) << ran.output;
        EXPECT_EQ(pumped, first + 10) << ran.output;
        RgbImage image;
        std::string error;
        ASSERT_TRUE(ReadPng(name + ".png", &image, &error)) << error;
        // The library's own window keeps the stage's size.
        EXPECT_EQ(image.width, uint32_t(kSampleStageWidth));
        EXPECT_EQ(image.height, uint32_t(kSampleStageHeight));
    }
}

// The library's own window, resized by a person after it took the stage's
// size: the device's picture follows the window, and the library frames the
// stage for the new shape as it does for a game of that shape, undistorted;
// a click where the window shows START lands on it.
TEST_F(Newcomer, TheOwnWindowResizedFramesTheStageForItsShapeAndAClickLands) {
    const struct {
        const char* name;
        uint32_t width, height;
    } cases[] = {{"own_window_1024x768", 1024, 768}, {"own_window_1600x900", 1600, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const View view{c.width, c.height, c.width, c.height};
        const std::string resize = "1 size " + std::to_string(c.width) + " " + std::to_string(c.height) + "\n";
        ExpectMenuFramed(ClickStart(c.name, "", view, resize, 6), view);
    }
}

// SIGTERM or Ctrl-C's SIGINT at any moment, in the middle of a run or while
// the host is still starting (loading the library, or inside its start),
// ends the frames; the library shuts down in order. SIGTERM is an ordinary
// stop (exit 0); after SIGINT the host says it was interrupted and exits
// with 130, as an interrupted program does.
TEST_F(Newcomer, ASignalAtAnyMomentStopsTheHostInOrder) {
    struct Case {
        int signal;
        // After the host loaded the library (a moment into its start);
        // -1: once the library has started.
        int afterMs;
    };
    for (const Case c : {Case{SIGTERM, -1}, Case{SIGINT, -1}, Case{SIGINT, 0}, Case{SIGINT, 150}, Case{SIGINT, 600},
                         Case{SIGTERM, 150}}) {
        const std::string name = std::string("signal_") + (c.signal == SIGTERM ? "term_" : "int_") +
                                 (c.afterMs < 0 ? "running" : std::to_string(c.afterMs));
        SCOPED_TRACE(name);
        Child host({Host(), "--frames", "100000000"}, name + ".log");
        if (c.afterMs < 0) {
            bool running = false;
            for (int i = 0; i < 600 && !running; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                running = host.Output().find("host: Initialize returned 1") != std::string::npos;
            }
            ASSERT_TRUE(running) << host.Output();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        } else {
            // A moment after the host's own code runs: a signal before that
            // (while the loader or the sanitizer's start runs) ends the
            // process as the system does, before the host can say a word.
            bool loaded = false;
            for (int i = 0; i < 6000 && !loaded; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                loaded = host.Output().find("host: loaded ") != std::string::npos;
            }
            ASSERT_TRUE(loaded) << host.Output();
            std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
        }
        host.Signal(c.signal);
        EXPECT_EQ(host.Wait(60), c.signal == SIGINT ? 130 : 0) << host.Output();
        const std::string output = host.Output();
        const std::string signalName = c.signal == SIGTERM ? "SIGTERM" : "SIGINT";
        // Stopped inside a start, or before one: said either way.
        const bool started = output.find("host: Initialize returned") != std::string::npos;
        EXPECT_TRUE(output.find("host: " + signalName + ": stopping") != std::string::npos ||
                    output.find("host: " + signalName + " before the library started") != std::string::npos ||
                    output.find("host: interrupted by SIGINT (Ctrl-C) before the library started") != std::string::npos)
            << output;
        if (c.signal == SIGINT) {
            EXPECT_NE(output.find("host: interrupted by SIGINT (Ctrl-C)"), std::string::npos) << output;
        }
        if (c.afterMs < 0) {
            EXPECT_TRUE(started) << output;
        }
        if (!started) continue;
        for (const std::string& line : {std::string("IVoro::Deinitialize!"), std::string("host: Deinitialize returned 1")})
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        const std::vector<ThreadCount> counts = ThreadCounts(output);
        ASSERT_EQ(counts.size(), 1u) << output;
        EXPECT_EQ(counts[0].after, counts[0].before) << "the library's threads ended";
    }
}

// A newcomer's first run of a host without its data (as in a build's bin
// folder): each start fails in words, the host says where the data belongs
// and what writes it, and exits with 1. After each failure nothing reports a
// failed check, neither the frames nor the stop, the stop ends the
// library's threads, and the next start fails the same way.
TEST_F(Newcomer, AHostWithoutItsDataSaysWhereItBelongsAndFails) {
    // The release configuration looks for its "extra.xml" first.
#if defined(ZQ_RELEASE)
    const std::string kFirstFileMissed = "extra.xml";
#else
    const std::string kFirstFileMissed = "main.big";
#endif
    const std::string bin = std::filesystem::absolute("no_data.bin").string();
    const std::string host = ZQ_HOST_DIR;
    const std::string stage = "rm -rf " + bin + " && mkdir " + bin + " && cp " + host + "/host_sample " + host +
                              "/libzarnquib.so " + host + "/libpellnet.so " + bin + "/";
    ASSERT_EQ(std::system(stage.c_str()), 0) << stage;
    const Ran ran = RunProgram(bin + "/host_sample --starts 2", "no_data");
    EXPECT_EQ(ran.status, 1) << ran.output;
    for (const std::string& line :
         {"shell: " + kFirstFileMissed + ": not found along the search path C:" + bin + "\\quibdata",
          std::string("ERROR SKAppStart Failed."),
          std::string("host: Deinitialize returned 0"),
          std::string("host: the library's start or stop failed (the lines above say why)"),
          "host: no sample data: " + bin + "/quibdata/main.big is missing",
          "scripts/sample-data.sh BIN_DIR " + bin + " writes it here"})
        EXPECT_NE(ran.output.find(line), std::string::npos) << line << "\n" << ran.output;
    // Each start's output: from its Initialize to the next.
    std::vector<std::string> starts;
    for (size_t at = ran.output.find("IVoro::Initialize!"); at != std::string::npos;) {
        const size_t next = ran.output.find("IVoro::Initialize!", at + 1);
        starts.push_back(ran.output.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    ASSERT_EQ(starts.size(), 2u) << ran.output;
    for (const std::string& start : starts) {
        const size_t failed = start.rfind("SKAppStart Failed.");
        ASSERT_NE(failed, std::string::npos) << start;
        std::istringstream after(start.substr(failed));
        for (std::string line; std::getline(after, line);)
            EXPECT_TRUE(line.find("Assert ") == std::string::npos && line.find("ASSERT") == std::string::npos)
                << "reported after the failure: " << line;
    }
    const std::vector<ThreadCount> counts = ThreadCounts(ran.output);
    ASSERT_EQ(counts.size(), 2u) << ran.output;
    for (const ThreadCount& count : counts) EXPECT_EQ(count.after, count.before) << "the library's threads ended";
}

// A scripted run passes only when its script reaches its end: a failed step
// or frames that run out first fail the host (exit code 1), saying why; a
// headless run without --frames ends with its script; a signal that stops
// the host is the person's choice and fails nothing.
TEST_F(Newcomer, AScriptsOutcomeIsTheRunsOutcome) {
    ZQ_NEEDS_TEST_TOOLS();
    std::ofstream("script_passes.zqs") << "print here\nquit\n";
    std::ofstream("script_fails.zqs") << "expect StateMachineAdaptor.GetState = nowhere\nquit\n";
    std::ofstream("script_too_long.zqs") << "pause 100000\nprint never\nquit\n";
    const struct {
        std::string script;
        int status;
        std::string says;
    } cases[] = {
        {"script_passes.zqs", 0, "automation: line 2: quit"},
        {"script_fails.zqs", 1, "host: the script script_fails.zqs failed a step"},
        {"script_too_long.zqs", 1, "host: the script script_too_long.zqs stopped before its end (the frames ran out)"},
    };
    for (const auto& c : cases) {
        const Ran ran = RunProgram(Host() + " --frames 50 --script " + c.script, c.script);
        EXPECT_EQ(ran.status, c.status) << c.script << "\n" << ran.output;
        EXPECT_NE(ran.output.find(c.says), std::string::npos) << c.script << "\n" << ran.output;
        EXPECT_NE(ran.output.find("host: Deinitialize returned 1"), std::string::npos) << c.script;
    }
    // Headless and without --frames, nobody drives the game after its
    // script: a script that ends without a quit step ends the run with it.
    std::ofstream("script_prints.zqs") << "print hello\n";
    for (const char* script : {"/dev/null", "script_prints.zqs"}) {
        Child ends({Host(), "--script", script}, std::string("script_ends_") + (script[0] == '/' ? "empty" : "print") +
                                                     ".log");
        EXPECT_EQ(ends.Wait(120), 0) << script << "\n" << ends.Output();
        const std::string output = ends.Output();
        for (const char* line : {"host: running until the script ends or quits", "automation: done: the game exits "
                                 "with the script", "stopped on a quit request", "host: Deinitialize returned 1"})
            EXPECT_NE(output.find(line), std::string::npos) << script << ": " << line << "\n" << output;
    }
    Child stopped({Host(), "--frames", "100000000", "--script", "script_too_long.zqs"}, "script_stopped.log");
    bool running = false;
    for (int i = 0; i < 600 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        running = stopped.Output().find("automation: 3 steps") != std::string::npos;
    }
    ASSERT_TRUE(running) << stopped.Output();
    stopped.Signal(SIGTERM);
    EXPECT_EQ(stopped.Wait(60), 0) << stopped.Output();
}

// Wrong arguments stop either program at once with exit code 2 and a line
// that says which argument and why; --help lists the options and exits 0.
TEST(ProgramArguments, AreCheckedWithAClearReason) {
    std::ofstream("empty.pw").flush();
    std::ofstream("bad.events") << "1 jump 3\n";
    std::ofstream("small.events") << "# a window of 10 pixels\n1 move 5 5\n2 size 10 10\n";
    std::ofstream("tap.events") << "1 tap\n";
    std::ofstream("late.events") << "2147483647 key Down\n";
    std::ofstream("matched.events") << "match 5 key Escape\nmatch 6 wait\n";
    std::ofstream("mismatched.events") << "mtch 5 key Escape\n";
    std::ofstream("persona_twice.accounts") << "alice a Alice\n# a comment\nbob b alice\n";
    std::ofstream("short_line.accounts") << "alice a\n";
    std::ofstream("name_twice.accounts") << "alice a Alice\nalice b Bob\n";
    std::ofstream("long_persona.accounts") << "alice a SixteenCharacter\n";
    // Eight two-byte letters: 16 bytes.
    std::ofstream("wide_persona.accounts") << "alice a \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n";
    std::ofstream("long_password.accounts") << "alice 01234567890123456789 Alice\n";
    std::ofstream("long_name.accounts") << "abcdefghijklmnopqrstuvwxy a Alice\n";
    std::ofstream("blank_password.accounts") << "alice my secret Alice\n";
    std::ofstream("long.pw") << "01234567890123456789\n";
    const std::string pelld = ZQ_PELLD;
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {Host() + " --help", 0, "--screenshot FILE"},
        {Host() + " --frames abc", 2, "--frames takes a whole number from 0 to 100000000, not \"abc\""},
        {Host() + " --frames -5", 2, "--frames takes a whole number"},
        {Host() + " --frames", 2, "--frames needs N"},
        {Host() + " --starts 0", 2, "--starts takes a whole number from 1 to 100"},
        {Host() + " --verbosity 3", 2, "--verbosity takes a whole number from 0 to 2"},
        {Host() + " --size 1280", 2, "--size takes WIDTHxHEIGHT"},
        {Host() + " --size 20x20", 2, "--size takes WIDTHxHEIGHT, each from 64 to 8192"},
        {Host() + " --language english", 2, "--language takes the game's three-letter language code"},
        {Host() + " --user \"\"", 2, "--user takes a name of 1 to 19 bytes (UTF-8), not 0"},
        {Host() + " --user abcdefghijklmnopqrst", 2, "--user takes a name of 1 to 19 bytes (UTF-8), not 20"},
        {Host() + " --password-file long.pw", 2,
         "--password-file: the password in long.pw is 20 bytes long; the game sends at most 19"},
        {Host() + " --password-file .", 2, "--password-file: . is a folder; it takes a file"},
        {Host() + " --script no-such.zqs", 2, "--script: cannot read no-such.zqs (No such file or directory)"},
        {Host() + " --password-file no-such.pw", 2, "--password-file: cannot read no-such.pw"},
        {Host() + " --password-file empty.pw", 2, "--password-file: empty.pw has no password on its first line"},
        {Host() + " --events bad.events", 2, "--events: bad.events:1: unknown event jump"},
        {Host() + " --events small.events", 2, "--events: small.events:3: size needs W H (64 to 8192 each)"},
        {Host() + " --events no-such.events", 2, "--events: cannot read no-such.events (No such file or directory)"},
        {Host() + " --events .", 2, "--events: cannot read . (Is a directory)"},
        {Host() + " --events tap.events", 2, "--events: tap.events:1: tap needs a name"},
        {Host() + " --events late.events", 2, "--events: late.events:1: FRAME takes 0 to 100000000"},
        {Host() + " --events matched.events", 2, "--events: matched.events:2: wait needs milliseconds (0 to 60000)"},
        {Host() + " --events mismatched.events", 2,
         "--events: mismatched.events:1: expected FRAME KIND or match FRAME KIND"},
        {Host() + " --window --opengl --window-position 10", 2,
         "--window-position takes X,Y in pixels of the display, each from -16384 to 16384 (for example 0,0), not "
         "\"10\""},
        {Host() + " --window-position 10,10", 2, "--window-position needs --window or --game-window"},
        {Host() + " --match-screenshot match.png", 2, "--match-screenshot needs --opengl"},
        {Host() + " --opengl --match-screenshot no-such-folder/match.png", 2,
         "--match-screenshot: cannot write into no-such-folder"},
        {Host() + " --game-window --window-size 1280", 2, "--window-size takes WIDTHxHEIGHT"},
        {Host() + " --window-size 1280x768", 2, "--window-size needs --game-window"},
        {Host() + " --screenshot shot.png", 2, "--screenshot needs --opengl"},
        {Host() + " --window", 2, "--window needs --opengl: the recording back end keeps its frames in memory"},
        {Host() + " --game-window", 2,
         "--game-window needs --opengl: the recording back end keeps its frames in memory"},
        {Host() + " --game-window --size 1024x768 --frames 5", 2, "--game-window needs --opengl"},
        {Host() + " --opengl --screenshot no-such-folder/shot.png", 2, "--screenshot: cannot write into no-such-folder"},
        {Host() + " --sound-wav no-such-folder/out.wav", 2, "--sound-wav: cannot write into no-such-folder"},
        {Host() + " --window --game-window", 2, "--window and --game-window exclude each other"},
        {Host() + " --fullscreen", 2, "unknown option \"--fullscreen\" (host_sample --help lists the options)"},
        {pelld + " --help", 0, "--accounts FILE"},
        {pelld + " --port 99999", 2, "--port takes a whole number from 0 to 65535, not \"99999\""},
        {pelld + " --port abc", 2, "--port takes a whole number from 0 to 65535, not \"abc\""},
        {pelld + " --port", 2, "--port needs a value"},
        {pelld + " --iterations 0", 2, "--iterations takes a whole number from 1 to 10000000"},
        {pelld + " --accounts no-such.accounts", 2, "--accounts: cannot read no-such.accounts (No such file"},
        {pelld + " --accounts short_line.accounts", 2, "short_line.accounts: line 1: expected NAME PASSWORD PERSONA"},
        {pelld + " --accounts name_twice.accounts", 2, "name_twice.accounts: line 2: the name alice is taken (line 1)"},
        {pelld + " --accounts persona_twice.accounts", 2,
         "persona_twice.accounts: line 3: the persona alice is taken by alice (line 1)"},
        {pelld + " --accounts long_persona.accounts", 2,
         "line 1: the persona SixteenCharacter is 16 bytes long; at most 15 (the lobby's limit)"},
        {pelld + " --accounts wide_persona.accounts", 2, "is 16 bytes long; at most 15 (the lobby's limit)"},
        {pelld + " --accounts long_password.accounts", 2,
         "long_password.accounts: line 1: the password is 20 bytes long; at most 19 (a game sends no more at sign-in)"},
        {pelld + " --accounts long_name.accounts", 2,
         "line 1: the name abcdefghijklmnopqrstuvwxy is 25 bytes long; at most 19 (a game sends no more at sign-in)"},
        {pelld + " --accounts blank_password.accounts", 2,
         "blank_password.accounts: line 1: more than NAME PASSWORD PERSONA; blanks separate the fields"},
        {pelld + " --files no-such-folder", 2, "--files: cannot read no-such-folder"},
        {pelld + " --verbose", 2, "unknown option \"--verbose\" (pelld --help lists the options)"},
    };
    int row = 0;
    for (const auto& c : cases) {
        const Ran ran = RunProgram(c.arguments, "arguments_" + std::to_string(row++));
        EXPECT_EQ(ran.status, c.status) << c.arguments << "\n" << ran.output;
        EXPECT_NE(ran.output.find(c.says), std::string::npos) << c.arguments << "\n" << ran.output;
    }
}

// A client socket to pelld, with its own address as pelld names it.
int Connect(unsigned port, std::string* self) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
    sockaddr_in own{};
    socklen_t length = sizeof own;
    getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length);
    *self = "127.0.0.1:" + std::to_string(ntohs(own.sin_port));
    return fd;
}

// pelld names each peer by its address, counts its accounts in words, says
// the system's reason when it cannot listen, and on SIGTERM says it stopped
// and how many sessions it closed.
TEST(Pelld, NamesItsPeersAndSaysWhyItCannotListenAndHowItStopped) {
    std::ofstream("one.accounts") << "alice a Alice\n";
    Child server({ZQ_PELLD, "--port", "0", "--iterations", "10", "--accounts", "one.accounts"}, "pelld_peers.log");
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Output();
    EXPECT_NE(server.Output().find(" with 1 account\n"), std::string::npos) << server.Output();

    const Ran busy = RunProgram(std::string(ZQ_PELLD) + " --port " + std::to_string(port), "pelld_busy");
    EXPECT_EQ(busy.status, 1);
    EXPECT_NE(busy.output.find("pelld: cannot listen on 127.0.0.1:" + std::to_string(port) + ": Address already in use"),
              std::string::npos)
        << busy.output;

    std::string garbler, stayer;
    const int bad = Connect(port, &garbler);
    ASSERT_GE(bad, 0);
    const char junk[] = "this is no frame of the lobby's protocol at all";
    ASSERT_GT(send(bad, junk, sizeof junk, 0), 0);
    const int good = Connect(port, &stayer);
    ASSERT_GE(good, 0);
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        closed = server.Output().find(garbler + " disconnected: malformed frame") != std::string::npos;
    }
    EXPECT_TRUE(closed) << server.Output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(20), 0);
    const std::string log = server.Output();
    size_t listening = 0;
    for (size_t at = log.find("listening on"); at != std::string::npos; at = log.find("listening on", at + 1))
        ++listening;
    EXPECT_EQ(listening, 1u) << "said once\n" << log;
    for (const std::string& line :
         {garbler + " connected", std::string("malformed frame ("), "from " + garbler, stayer + " connected",
          stayer + " disconnected: the server stops", std::string("pelld: stopped on SIGTERM; 1 session closed")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    close(bad);
    close(good);
}

// Ctrl-C's SIGINT stops pelld as SIGTERM does, but as an interruption (exit
// code 130), also when it comes while the accounts are being made, and when
// the program that started pelld had it ignored.
TEST(Pelld, ACtrlCAtAnyMomentStopsItWithTheInterruptedCode) {
    {
        std::ofstream many("many.accounts");
        for (int i = 0; i < 20; ++i) many << "user" << i << " pw" << i << " Persona" << i << "\n";
    }
    Child running({ZQ_PELLD, "--port", "0", "--quiet"}, "pelld_sigint.log");
    ASSERT_NE(ListeningPort(running), 0u) << running.Output();
    running.Signal(SIGINT);
    EXPECT_EQ(running.Wait(20), 130) << running.Output();
    EXPECT_NE(running.Output().find("pelld: stopped on SIGINT; 0 sessions closed"), std::string::npos)
        << running.Output();
    // Started as a shell starts a program in the background, SIGINT ignored;
    // interrupted while it makes its accounts or as it starts to listen. A
    // signal that comes before the program runs its first line is ignored, as
    // the shell asked, so it is sent again until one is taken (a bounded
    // number of times: a pelld that never stops is killed and fails the test).
    const Ran ignored = RunProgram("(trap '' INT; " + std::string(ZQ_PELLD) +
                                       " --port 0 --accounts many.accounts & pid=$!; (for i in $(seq 100); do "
                                       "sleep 0.2; kill -INT $pid 2>/dev/null || exit; done; kill -KILL $pid) & "
                                       "wait $pid; status=$?; kill $! 2>/dev/null; exit $status)",
                                   "pelld_sigint_ignored");
    EXPECT_EQ(ignored.status, 130) << ignored.output;
    EXPECT_NE(ignored.output.find("pelld: stopped on SIGINT"), std::string::npos) << ignored.output;
}

// The library's own notes (start-up steps, the stage) show from verbosity 1,
// the generated shader code from 2; by default neither does.
TEST_F(Newcomer, TheLibrarysOwnNotesWaitForTheVerbosity) {
    std::ofstream("verbosity.events") << "1 wait 500\n";
    const std::string run = Host() + " --opengl --frames 10 --events verbosity.events";
    const Ran quiet = RunProgram(run, "verbosity_0");
    const Ran notes = RunProgram(run + " --verbose", "verbosity_1");
    const Ran debug = RunProgram(run + " --verbosity 2", "verbosity_2");
    for (const Ran* ran : {&quiet, &notes, &debug}) EXPECT_EQ(ran->status, 0) << ran->output;
    EXPECT_EQ(quiet.output.find("shell: "), std::string::npos) << quiet.output;
    EXPECT_EQ(quiet.output.find("Generating vertex shader"), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("IVoro::Initialize!"), std::string::npos) << "the texts the system must print";
    EXPECT_NE(notes.output.find("shell: main movie: on stage, 1280 by 768"), std::string::npos) << notes.output;
    EXPECT_EQ(notes.output.find("Generating vertex shader"), std::string::npos) << notes.output;
    EXPECT_NE(debug.output.find("Generating vertex shader"), std::string::npos) << debug.output;
}

// The terminal shows the host's lines and the library's warnings and errors;
// the library's notes go to the log file the host names (beside it, by the
// account, or --log), emptied at each start. --verbose shows them in the
// terminal too.
TEST_F(Newcomer, TheLibrarysNotesGoToTheLogFileAndTheTerminalKeepsTheHostsLines) {
    const std::string beside = std::string(ZQ_HOST_DIR) + "/zarnquib-notes_1.log";
    std::ofstream(beside) << "an earlier run\n";
    const Ran quiet = RunProgram(Host() + " --frames 5 --user notes.1", "notes_quiet");
    EXPECT_EQ(quiet.status, 0) << quiet.output;
    EXPECT_NE(quiet.output.find("host: the library's notes go to " + beside + " (--verbose shows them here too)"),
              std::string::npos)
        << quiet.output;
    EXPECT_NE(quiet.output.find("host: Initialize returned"), std::string::npos) << quiet.output;
    EXPECT_NE(quiet.output.find("IVoro::Initialize!"), std::string::npos) << "the texts the system must print";
    EXPECT_EQ(quiet.output.find("shell: application object: started"), std::string::npos) << quiet.output;
    const std::string notes = ReadWholeFile(beside);
    EXPECT_NE(notes.find("shell: application object: started"), std::string::npos) << notes;
    EXPECT_NE(notes.find("IVoro::Initialize!"), std::string::npos) << notes;
    EXPECT_EQ(notes.find("an earlier run"), std::string::npos) << "each start empties it";
    EXPECT_EQ(notes.find("host: "), std::string::npos) << "the host's own lines stay in the terminal";

    const Ran loud = RunProgram(Host() + " --frames 5 --user notes.1 --verbose --log loud_notes.log", "notes_loud");
    EXPECT_EQ(loud.status, 0) << loud.output;
    EXPECT_NE(loud.output.find("host: the library's notes go to loud_notes.log and to the terminal"), std::string::npos)
        << loud.output;
    EXPECT_NE(loud.output.find("shell: application object: started"), std::string::npos) << loud.output;
    EXPECT_NE(ReadWholeFile("loud_notes.log").find("shell: application object: started"), std::string::npos);

    const Ran nowhere = RunProgram(Host() + " --frames 5 --log /nonexistent-folder/notes.log", "notes_nowhere");
    EXPECT_EQ(nowhere.status, 2) << nowhere.output;
    EXPECT_NE(nowhere.output.find("--log: cannot write into /nonexistent-folder"), std::string::npos) << nowhere.output;
}

// Two players' windows on one display are told apart by their titles.
TEST_F(Newcomer, EachWindowsTitleNamesItsPlayer) {
    for (const char* user : {"alice", "bob"}) {
        const Ran ran = RunProgram(Host() + " --frames 3 --user " + user, std::string("title_") + user);
        EXPECT_EQ(ran.status, 0) << ran.output;
        // "ZARN ONLINE - alice": the library's title, then the account.
        const std::string head = "host: the window's title reads \"";
        const size_t at = ran.output.find(head);
        ASSERT_NE(at, std::string::npos) << ran.output;
        const std::string title = ran.output.substr(at + head.size(), ran.output.find('"', at + head.size()) - at - head.size());
        EXPECT_EQ(title, "ZARN ONLINE - " + std::string(user)) << ran.output;
    }
}

// The online quick start of the README: one command plays the sample match
// on loopback between two sample hosts, each reports it, and the results
// board a third reads counts it for both. A second run in the same folder
// meanwhile stops at once and says why.
TEST(OnlineDemo, PlaysTheMatchToTheResultsBoard) {
    ZQ_NEEDS_TEST_TOOLS();
    // The programs and the data as the demo finds them in the build.
    const std::string bin = "online_demo.bin";
    const std::string host = ZQ_HOST_DIR;
    const std::string stage = "rm -rf " + bin + " && mkdir " + bin + " && cp " + host + "/host_sample " + host +
                              "/libzarnquib.so " + host + "/libpellnet.so " + ZQ_PELLD + " " + bin + "/ && ln -s " +
                              host + "/quibdata " + bin + "/quibdata";
    ASSERT_EQ(std::system(stage.c_str()), 0) << stage;
    const std::string script = std::string(ZQ_SOURCE_DIR) + "/scripts/online-demo.sh";
    Child demo({script, bin, "online_demo.run"}, "online_demo.log");
    bool started = false;
    for (int i = 0; i < 600 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        started = demo.Output().find("pelld: listening on") != std::string::npos;
    }
    ASSERT_TRUE(started) << demo.Output();
    // A second demo in the same folder while the first runs stops at once,
    // saying why, and leaves the first's files alone.
    const Ran second = RunProgram(script + " " + bin + " online_demo.run", "online_demo_second");
    EXPECT_EQ(second.status, 1) << second.output;
    EXPECT_NE(second.output.find("online demo: another online demo is running in online_demo.run"),
              std::string::npos)
        << second.output;
    ASSERT_EQ(demo.Wait(300), 0) << demo.Output();
    const std::string output = demo.Output();
    for (const char* line : {"final score Alice 3 Bob 0", "reported through IVoro::SubmitReport: Alice 3, Bob 0 (END=OVER, it ended without its player leaving it)",
                             "results board: 1. Alice WON 1 LOST 0 DRAWN 0",
                             "results board: 2. Bob WON 0 LOST 1 DRAWN 0", "pelld: stopped on SIGTERM"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    const std::string alice = ReadWholeFile("online_demo.run/alice.log");
    const std::string bob = ReadWholeFile("online_demo.run/bob.log");
    EXPECT_NE(alice.find("NetworkField: the match ended (a player reached the points to win): Alice 3, Bob 0; Alice won\n"),
              std::string::npos)
        << alice;
    EXPECT_NE(bob.find("NetworkField: the match ended (the host ended it: a player reached the points to win): "
                       "Alice 3, Bob 0; Alice won\n"),
              std::string::npos)
        << bob;
    // Each player's last picture is the results board that the MENU after
    // the match led to, with both players' rows (the same for both).
    for (const char* picture : {"online_demo.run/alice.png", "online_demo.run/bob.png"}) {
        RgbImage image;
        std::string error;
        ASSERT_TRUE(ReadPng(picture, &image, &error)) << error;
        ASSERT_EQ(image.width, uint32_t(kSampleStageWidth)) << picture;
        ExpectRect(image, kSamplePanel, kSampleOnlineColour, kSampleOutlineColour);
        CompareWithReference("online_demo_result", image);
    }
}

// The alert of a wrong password reads as words: the movie looks up the
// alert's texts by their identifiers, and the sample strings hold them.
TEST_F(OnlineEndToEnd, TheAlertOfAWrongPasswordReadsAsWords) {
    std::unique_ptr<Child> host =
        Host("alice", "wrong.pw",
             "call QUIB_LoginAdaptor.StartLogin 0\n"
             "event 3000 QUIB_LoginAdaptor EVENT_LOGIN_ALERT\n"
             "keep header QUIB_LoginAdaptor.GetAlert @ header\n"
             "keep body QUIB_LoginAdaptor.GetAlert @ body\n"
             "keep button QUIB_LoginAdaptor.GetAlert @ buttonList.*.buttonName\n"
             "keep headerText LocalizationAdaptor.GetLocalizedString $header\n"
             "keep bodyText LocalizationAdaptor.GetLocalizedString $body\n"
             "keep buttonText LocalizationAdaptor.GetLocalizedString $button\n"
             "print the alert reads: $headerText / $bodyText / $buttonText\n"
             "call QUIB_LoginAdaptor.ProcessAlert 0\n"
             "quit\n");
    ExpectPassed(*host);
    EXPECT_NE(Steps(*host).find(
                  "the alert reads: WARNING / THE ACCOUNT NAME AND THE PASSWORD DO NOT MATCH. / OK"),
              std::string::npos)
        << Steps(*host);
}

}  // namespace

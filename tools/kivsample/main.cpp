// kivsample: writes the sample host's main movie, 1280 by 768 on a dark
// blue background. It starts on a splash screen: the advertising kit's two
// images in custom controls and a start button (which also tells the splash
// adaptor that the player pressed start). Then the main menu: a title bar
// filled with a gradient (an R5G6B5 bitmap the image library converts), a
// panel with a white outline holding a DXT1 bitmap and a nested clip under
// a mask, static text in a small block font, an edit text bound to the
// variable "status" and one bound to a "$" name, a clip that keeps playing
// with a lamp and a button that lights it (the button's action runs on the
// playing clip), and a button (its own hit shape) that goes to a second
// screen (so does the down-arrow key). A frame
// script counts the frames in "ticks"; the second screen's frame has an
// init action and a script that asks the login adaptor whether the player
// is online. The right-arrow key on the main menu selects the host's "play"
// option: the host enters its load state, and a clip that follows the host's
// screen state shows the load screen, whose edit texts take the editorial
// feed's headline, synopsis and body once the load screen's adaptor has
// them. Its start button (or the right-arrow key) starts the match: the
// host's in-game state, shown as a match screen whose custom control shows
// that state's ad image. The host's networked in-game state shows the same
// screen; its clip "match" hears the field screen's end of the match
// (doEndGame) and its score line then shows the final score.
//
//   kivsample DIR LIBRARY_DIR
//       writes DIR/0main.kiv (movie data), DIR/0main.kvc (constants) and
//       the shapes' geometry and the bitmaps' textures, one file per
//       character named by its asset id (character ID + 1); packed in
//       sorted order the movie's two files come first, as the runtime wants
//       them. LIBRARY_DIR gets the movie "lib" the same way, whose exported
//       clip the main menu imports (packed as lib.big beside main.big).
//
// Everything is computed from the tables below: the same movie every run.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/kivasm/kiv_assembler.h"
#include "tools/kivasm/kiv_geometry_builder.h"
#include "tools/kivasm/kiv_movie_builder.h"
#include "tools/kivasm/kiv_raw_texture.h"
#include "tools/kivsample/online_screens.h"
#include "tools/kivsample/sample_layout.h"
#include "tools/kivsample/script_text.h"

namespace {

// The action streams, in the order the loader meets them: the main
// timeline frame by frame (a placement's clip actions where the placement
// stands in its frame), then the buttons by character ID. Streams with
// constants must keep that order; the buttons' first streams have none.
enum SampleStream : int32_t {
    kSplashFrame,   // types the two ad controls
    kMenuFrame,     // tells the splash adaptor that start was pressed; counts "ticks"
    kScreenWatch,   // each frame: shows the screen of the host's screen state
    kSecondInit,    // the second screen's init action: the status line's prefix
    kSecondFrame,   // completes it with the login adaptor's answer
    kFeedPoll,      // each frame until done: the load screen's texts once ready
    kLoadFrame,
    kFieldView,     // each frame on the match screen: draws the field screen's field
    kMatchFrame,    // types the match screen's ad control; opens a networked match
    kSignInFrame,   // the online screens' frames: each sets its screen up
    kLobbyFrame,
    kSetUpFrame,
    kBoardFrame,
    kStartPressed,  // the splash's start button
    kPlay,          // the main menu's PLAY and right-arrow key: the host's "play" option
    kToSecond,      // the main menu's down-arrow key
    kSecondBack,    // the second screen's MENU and left-arrow key: back to the main menu
    kLoadStart,     // the load screen's start button and right-arrow key
    kLampOn,        // the lamp clip's button: to the clip's lit frame, stopped
    kLampLoop,      // the lamp clip's third frame: back to its second, playing
    kMatchEnd,      // the match screen's clip "match": its doEndGame shows the final score
    kMatchStart,    // the match screen's START button and right-arrow key: a match
    kMatchMenu,     // its MENU button and left-arrow key: back to the main menu (online: the board)
    kButtonPress,   // the online screens' buttons: _root.press(the button's name)
    kRowPress,      // their list rows, the same
};

// Each stream is text for the assembler, one action a line.
std::string ActionText() {
    const auto typeControl = [](const std::string& clip, const std::string& type) {
        return "push \"" + clip + "\"\ngetvariable\npush \"_type\", \"" + type + "\"\nsetmember\n";
    };
    const auto callAdaptor = [](const std::string& adaptor, const std::string& method) {
        return "push 0, \"" + adaptor + "\"\ngetvariable\npush \"" + method + "\"\ncallmethod\npop\n";
    };
    // The root timeline to `frame` (from a clip's script).
    const auto rootTo = [](int frame) {
        return "settarget \"_root\"\ngotoframe " + std::to_string(frame) + "\nsettarget \"\"\n";
    };
    // _root[field] = LoadGameAdaptor[method]()
    const auto copyText = [](const std::string& field, const std::string& method) {
        return "push \"_root\"\ngetvariable\npush \"" + field +
               "\", 0, \"LoadGameAdaptor\"\ngetvariable\npush \"" + method + "\"\ncallmethod\nsetmember\n";
    };
    // FieldAdaptor[method](), left on the stack
    const auto fieldCall = [](const std::string& method) {
        return "push 0, \"FieldAdaptor\"\ngetvariable\npush \"" + method + "\"\ncallmethod\n";
    };
    const auto number = [](float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
        return std::string(text);
    };
    // _root[prefix + variable], left on the stack
    const auto rootIndexed = [](const std::string& prefix, const std::string& variable) {
        return "push \"_root\"\ngetvariable\npush \"" + prefix + "\", \"" + variable +
               "\"\ngetvariable\nadd2\ngetmember\n";
    };
    // The clip _root[prefix + counter] shows the drawing list's entry "e" (a
    // field object: centre, size, colour) and the counter moves on.
    const auto showEntry = [&](const std::string& prefix, const std::string& counter) {
        const auto setClip = [](const std::string& property, const std::string& value) {
            return "push \"clip\"\ngetvariable\npush \"" + property + "\"\n" + value + "setmember\n";
        };
        const auto member = [](const std::string& name) {
            return "push \"e\"\ngetvariable\npush \"" + name + "\"\ngetmember\n";
        };
        const std::string scale = number(kSampleFieldScale);
        return "push \"clip\"\n" + rootIndexed(prefix, counter) + "setvariable\n" +
               setClip("_x", "push " + number(kSampleFieldX) + "\n" + member("x") + "push " + scale +
                                 "\nmultiply\nadd2\n") +
               setClip("_y", "push " + number(kSampleFieldY) + "\n" + member("y") + "push " + scale +
                                 "\nmultiply\nsubtract\n") +
               setClip("_xscale", member("w") + "push " + scale + "\nmultiply\n") +
               setClip("_yscale", member("h") + "push " + scale + "\nmultiply\n") +
               setClip("_visible", "push true\n") +
               "push \"colour\", \"clip\"\ngetvariable\npush 1, \"Color\"\nnewobject\nsetvariable\n" +
               member("c") + "push 1, \"colour\"\ngetvariable\npush \"setRGB\"\ncallmethod\npop\n" +
               "push \"" + counter + "\", \"" + counter + "\"\ngetvariable\nincrement\nsetvariable\n";
    };
    // Hides the clips _root[prefix + counter] up to `count`.
    const auto hideRest = [&](const std::string& prefix, const std::string& counter, int count) {
        const std::string loop = "hide" + prefix, done = "hidden" + prefix;
        return loop + ":\npush \"" + counter + "\"\ngetvariable\npush " + std::to_string(count) +
               "\nless2\nnot\nif " + done + "\n" + rootIndexed(prefix, counter) +
               "push \"_visible\", false\nsetmember\npush \"" + counter + "\", \"" + counter +
               "\"\ngetvariable\nincrement\nsetvariable\njump " + loop + "\n" + done + ":\n";
    };
    const auto showWhen = [](const std::string& clip, const std::string& condition) {
        return "push \"_root\"\ngetvariable\npush \"" + clip + "\"\ngetmember\npush \"_visible\"\n" +
               condition + "setmember\n";
    };
    // No model on the field screen, and no match over on the match screen.
    const std::string noMatch =
        "push \"players\"\ngetvariable\npush 0\nequals2\n"
        "push \"_root\"\ngetvariable\npush \"ended\"\ngetmember\npush true\nequals2\nnot\nand\n";
    const std::vector<std::string> streams = {
        // kSplashFrame: also defines what the online screens do.
        typeControl("ad1", kSampleSplashAdTypes[0]) + typeControl("ad2", kSampleSplashAdTypes[1]) + OnlineScript() +
            SplashKeysScript() + "stop\n",
        // kMenuFrame: the status line reads "Ready" again after the second
        // screen wrote into it.
        callAdaptor("SplashAdaptor", "PressStart") + MenuFrameScript() + "push \"status\", \"Ready\"\nsetvariable\n" +
            "push \"ticks\"\npush \"ticks\"\ngetvariable\npush 1\nadd2\nsetvariable\nstop\n",
        // kScreenWatch: the online screen's tick, then: only a change of
        // state moves the root timeline.
        kivscript::If(kivscript::Not(kivscript::IsUndefined(kivscript::Root("frameTick"))),
                      kivscript::Drop(kivscript::CallRoot("frameTick"))) +
        "push \"state\", 0, \"StateMachineAdaptor\"\ngetvariable\npush \"GetState\"\ncallmethod\nsetvariable\n"
        "push \"state\"\ngetvariable\npush \"shown\"\ngetvariable\nequals2\nif watched\n"
        "push \"shown\", \"state\"\ngetvariable\nsetvariable\n"
        "push \"state\"\ngetvariable\npush \"" + std::string(kSampleLoadState) + "\"\nequals2\nnot\nif notload\n" +
            rootTo(kSampleLoadFrame) +
            "notload:\n"
            "push \"state\"\ngetvariable\npush \"" + kSampleMatchState + "\"\nequals2\nif match\n"
            "push \"state\"\ngetvariable\npush \"" + kSampleNetworkMatchState + "\"\nequals2\nnot\nif watched\n"
            "match:\n" +
            rootTo(kSampleMatchFrame) + "watched:\n",
        // kSecondInit
        "push \"prefix\", \"Online: \"\nsetvariable\n",
        // kSecondFrame: whether the player is logged into the lobby (the
        // binding layer publishes "QUIB_LoginAdaptor" to the movie's scripts).
        "push \"status\", \"prefix\"\ngetvariable\npush 0, 1, \"QUIB_LoginAdaptor\"\ngetvariable\n"
        "push \"IsLoggedIntoVy\"\ncallmethod\nadd2\nsetvariable\nstop\n",
        // kFeedPoll: the texts are valid once the host says they are ready.
        "push \"fed\"\ngetvariable\nif fed\n"
        "push 0, \"LoadGameAdaptor\"\ngetvariable\npush \"IsDataReady\"\ncallmethod\nnot\nif fed\n"
        "push \"fed\", true\nsetvariable\n" +
            copyText("headline", "GetHeadline") + copyText("synopsis", "GetSynopsis") + copyText("body", "GetBody") +
            "fed:\n",
        // kLoadFrame
        "stop\n",
        // kFieldView: the field screen's drawing list, read every frame
        // while a match model lives: its score boards become the names and
        // points, its paddles and balls the clips pad0 to pad3 and ball0 to
        // ball1 (what the list lacks is hidden). START shows until a model
        // exists, MENU once its match is over.
        "push \"players\"\n" + fieldCall("GetNumberOfPlayers") + "setvariable\n" +
            showWhen("matchStart", noMatch) + showWhen("startLabel", noMatch) +
            showWhen("menu", "push \"_root\"\ngetvariable\npush \"ended\"\ngetmember\npush true\nequals2\n") +
            showWhen("menuLabel",
                     "push \"_root\"\ngetvariable\npush \"ended\"\ngetmember\npush true\nequals2\n") +
            "push \"pads\", 0\nsetvariable\npush \"balls\", 0\nsetvariable\npush \"i\", 0\nsetvariable\n"
            "push \"players\"\ngetvariable\npush 0\nequals2\nnot\nif drawn\n"
            "push \"_root\"\ngetvariable\npush \"board0\", \"\"\nsetmember\n"
            "push \"_root\"\ngetvariable\npush \"board1\", \"\"\nsetmember\njump hide\n"
            "drawn:\npush \"list\"\n" + fieldCall("GetObjects") + "setvariable\n"
            "entry:\npush \"i\"\ngetvariable\npush " + std::to_string(kSampleDrawEntries) +
            "\nless2\nnot\nif hide\n"
            "push \"e\", \"list\"\ngetvariable\npush \"o\", \"i\"\ngetvariable\nadd2\ngetmember\nsetvariable\n"
            "push \"e\"\ngetvariable\npush undefined\nequals2\nif next\n"
            "push \"t\", \"e\"\ngetvariable\npush \"t\"\ngetmember\nsetvariable\n"
            // A score board: "Name points" on the line of its player.
            "push \"t\"\ngetvariable\npush \"scor\"\nequals2\nnot\nif notboard\n"
            "push \"_root\"\ngetvariable\npush \"board\", \"i\"\ngetvariable\nadd2\n"
            "push \"e\"\ngetvariable\npush \"n\"\ngetmember\npush \" \"\nadd2\n"
            "push \"e\"\ngetvariable\npush \"s\"\ngetmember\nadd2\nsetmember\njump next\n"
            "notboard:\npush \"t\"\ngetvariable\npush \"padl\"\nequals2\nnot\nif notpaddle\n"
            "push \"pads\"\ngetvariable\npush " + std::to_string(kSamplePaddleClips) + "\nless2\nnot\nif next\n" +
            showEntry("pad", "pads") +
            "jump next\n"
            "notpaddle:\npush \"t\"\ngetvariable\npush \"ball\"\nequals2\nnot\nif next\n"
            "push \"balls\"\ngetvariable\npush " + std::to_string(kSampleBallClips) + "\nless2\nnot\nif next\n" +
            showEntry("ball", "balls") +
            "next:\npush \"i\", \"i\"\ngetvariable\nincrement\nsetvariable\njump entry\n"
            "hide:\n" + hideRest("pad", "pads", kSamplePaddleClips) + hideRest("ball", "balls", kSampleBallClips),
        // kMatchFrame: a networked match that the online screens started
        // opens on the field screen at once.
        typeControl("matchAd", kSampleMatchAdType) + "push \"ended\", false\nsetvariable\n" +
            kivscript::SetRoot("screen", kivscript::Lit("match")) +
            kivscript::SetRoot("handle", kivscript::Undef()) + kivscript::SetRoot("tick", kivscript::Undef()) +
            kivscript::SetRoot("typing", kivscript::Undef()) + kivscript::SetRoot("screenTypes", kivscript::False()) +
            kivscript::SetRoot("keymap", kivscript::New("Object")) +
            kivscript::If(kivscript::And(kivscript::Root("online"),
                                         kivscript::Eq(kivscript::Call(kivscript::Var("StateMachineAdaptor"), "GetState"),
                                                       kivscript::Lit(kSampleNetworkMatchState))),
                          kivscript::If(kivscript::Eq(fieldCall("GetNumberOfPlayers"), kivscript::Num(0)),
                                        kivscript::Drop(kivscript::Call(
                                            kivscript::Var("FieldAdaptor"), "InitializeModel",
                                            {kivscript::Lit(kSampleFieldScreenPath), kivscript::Lit("NETWORK")})))) +
            "stop\n",
        // kSignInFrame, kLobbyFrame, kSetUpFrame, kBoardFrame
        OnlineFrameScript(OnlineScreens()[0]),
        OnlineFrameScript(OnlineScreens()[1]),
        OnlineFrameScript(OnlineScreens()[2]),
        OnlineFrameScript(OnlineScreens()[3]),
        // kStartPressed
        "gotoframe 1\n",
        // kPlay: the host's main menu option, with controller 0; the host
        // enters its load state, which the screen watch then shows.
        "push 0, " + std::to_string(kSamplePlayOption) +
            ", 2, \"MainMenuAdaptor\"\ngetvariable\npush \"SelectOption\"\ncallmethod\npop\n",
        // kToSecond
        "gotoframe 2\n",
        // kSecondBack
        "gotoframe 1\n",
        // kLoadStart
        callAdaptor("LoadGameAdaptor", "PressStart"),
        // kLampOn: runs on the clip that holds the button
        "gotoframe 3\n",
        // kLampLoop
        "gotoframe 1\nplay\n",
        // kMatchEnd: the field adaptor calls doEndGame on the screen's clip
        // when the match is over; the score line then reads its result.
        "definefunction \"doEndGame\"\n" + kivscript::Drop(kivscript::CallRoot("scoreLine")) +
            "push \"_root\"\ngetvariable\npush \"ended\", true\nsetmember\nendfunction\nstop\n",
        // kMatchStart: a match unless one is on the field or just ended:
        // against the computer, or on the networked in-game state the
        // networked match.
        "push \"ended\"\ngetvariable\npush true\nequals2\nif started\n" + fieldCall("GetNumberOfPlayers") +
            "push 0\nequals2\nnot\nif started\n"
            "push \"kind\", \"normal\"\nsetvariable\n"
            "push 0, \"StateMachineAdaptor\"\ngetvariable\npush \"GetState\"\ncallmethod\npush \"" +
            std::string(kSampleNetworkMatchState) + "\"\nequals2\nnot\nif local\n"
            "push \"kind\", \"NETWORK\"\nsetvariable\nlocal:\n"
            "push \"kind\"\ngetvariable\npush \"" + std::string(kSampleFieldScreenPath) +
            "\", 2, \"FieldAdaptor\"\ngetvariable\npush \"InitializeModel\"\ncallmethod\npop\nstarted:\n",
        // kMatchMenu: once the match is over, the field screen closes and
        // the main menu shows again (its frame puts the host back in its
        // front-end state); after an online match the game is left too (the
        // online session comes back to the front end) and the results board
        // shows.
        "push \"ended\"\ngetvariable\npush true\nequals2\nnot\nif stay\n" +
            fieldCall("GetNumberOfPlayers") + "push 0\nequals2\nif closed\n" +
            kivscript::If(kivscript::Root("online"), callAdaptor("FieldAdaptor", "LeaveField")) +
            callAdaptor("FieldAdaptor", "TerminateModel") +
            kivscript::If(kivscript::Root("online"), callAdaptor("QUIB_GameSetupAdaptor", "TerminateAdaptor")) +
            "closed:\npush \"score\", \"\"\nsetvariable\npush \"ended\", false\nsetvariable\n" +
            // A link lost during the match: the board's frame says so.
            kivscript::If(kivscript::Or(kivscript::Root("online"), kivscript::Root("lostUnsaid")),
                          "gotoframe " + std::to_string(kSampleBoardFrame) + "\n", "gotoframe 1\n") +
            "stay:\n",
        // kButtonPress, kRowPress
        PressScript(),
        PressScript(),
    };
    std::string text;
    for (size_t i = 0; i < streams.size(); ++i) text += (i == 0 ? "" : "stream\n") + streams[i];
    return text;
}

// A 5x7 block font: rows top to bottom, '#' lit.
const std::map<char, std::vector<std::string>> kGlyphs = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
};

struct Sample {
    KivMovieBuilder builder;
    std::map<int32_t, std::vector<uint8_t>> assets;  // by character ID
    std::map<char, int16_t> glyphIndex;
    int32_t font = 0;

    explicit Sample(const KivAssembly* actions) : builder(actions) {}

    // Each glyph a shape of its lit runs, one unit per cell.
    void BuildFont() {
        std::vector<int32_t> shapes;
        for (const auto& [letter, rows] : kGlyphs) {
            KivGeometryBuilder geometry;
            for (size_t y = 0; y < rows.size(); ++y) {
                for (size_t x = 0; x < rows[y].size(); ++x) {
                    if (rows[y][x] != '#') continue;
                    size_t end = x;
                    while (end < rows[y].size() && rows[y][end] == '#') ++end;
                    geometry.AddSolidRect(float(x), float(y), float(end), float(y + 1), 0xFFFFFFFFu);
                    x = end;
                }
            }
            const int32_t shape = builder.AddShapeRect(0, 0, 0, 5, 7);
            assets[shape] = geometry.Build();
            glyphIndex[letter] = static_cast<int16_t>(shapes.size());
            shapes.push_back(shape);
        }
        font = builder.AddFont("SampleBlock", shapes);
    }

    // Static text in the block font, `scale` pixels per cell.
    int32_t Text(const std::string& text, float scale) {
        KivMovieBuilder::TextRecord record{font, 0, 0, scale, {}};
        const auto advance = static_cast<int16_t>(6 * scale * 20);
        for (char c : text) {
            const auto found = glyphIndex.find(c);
            if (found == glyphIndex.end()) {
                // A space: the pen moves on by a glyph's advance.
                if (!record.glyphs.empty()) record.glyphs.back().second = static_cast<int16_t>(record.glyphs.back().second + advance);
                continue;
            }
            record.glyphs.push_back({found->second, advance});
        }
        return builder.AddStaticText({record});
    }

    int32_t Rect(const SampleRect& r, uint32_t argb, uint32_t outline) {
        KivGeometryBuilder geometry;
        geometry.AddSolidRect(r.x0, r.y0, r.x1, r.y1, argb);
        if (outline != 0) geometry.AddOutline(r.x0 + 0.5f, r.y0 + 0.5f, r.x1 - 0.5f, r.y1 - 0.5f, outline);
        const int32_t shape = builder.AddShapeRect(0, r.x0, r.y0, r.x1, r.y1);
        assets[shape] = geometry.Build();
        return shape;
    }

    // A horizontal gradient from `left` to `right` (R5G6B5 colours), one
    // texel per 8 pixels of the bar, drawn through a bitmap fill.
    int32_t BitmapRect(const SampleRect& r, std::vector<uint8_t> texture, uint16_t width, uint16_t height) {
        const int32_t bitmap = builder.AddBitmap();
        assets[bitmap] = std::move(texture);
        KivGeometryBuilder geometry;
        geometry.AddBitmapRect(r.x0, r.y0, r.x1, r.y1, bitmap, width, height);
        const int32_t shape = builder.AddShapeRect(bitmap, r.x0, r.y0, r.x1, r.y1);
        assets[shape] = geometry.Build();
        return shape;
    }

    // A horizontal gradient from `left` to `right` (R5G6B5 colours) over
    // kSampleGradientTexels texels, drawn through a bitmap fill.
    int32_t GradientBar(const SampleRect& r, uint16_t left, uint16_t right) {
        constexpr uint16_t kWidth = kSampleGradientTexels, kHeight = 4;
        std::vector<uint8_t> pixels;
        for (uint16_t y = 0; y < kHeight; ++y) {
            for (uint16_t x = 0; x < kWidth; ++x) {
                const float t = float(x) / float(kWidth - 1);
                auto mix = [t](int a, int b) { return int(float(a) + (float(b) - float(a)) * t + 0.5f); };
                const uint16_t c = static_cast<uint16_t>(mix(left >> 11, right >> 11) << 11 |
                                                         mix((left >> 5) & 63, (right >> 5) & 63) << 5 |
                                                         mix(left & 31, right & 31));
                pixels.push_back(static_cast<uint8_t>(c));
                pixels.push_back(static_cast<uint8_t>(c >> 8));
            }
        }
        return BitmapRect(r, KivRawTexture(kWidth, kHeight, kKivImageR5G6B5, kKivRasterA8R8G8B8, pixels), kWidth,
                          kHeight);
    }

    // 32 by 32 texels of DXT1 blocks, 8-texel tiles of `a` and `b`.
    int32_t CheckerBadge(const SampleRect& r, uint16_t a, uint16_t b) {
        std::vector<uint8_t> blocks;
        for (int by = 0; by < 8; ++by) {
            for (int bx = 0; bx < 8; ++bx) {
                // Four-colour blocks (first end above the second): index 0 is
                // the first end, 1 the second.
                const uint32_t indices = ((bx / 2 + by / 2) % 2 == 0) ? 0x00000000u : 0x55555555u;
                for (uint16_t end : {a, b}) {
                    blocks.push_back(static_cast<uint8_t>(end));
                    blocks.push_back(static_cast<uint8_t>(end >> 8));
                }
                for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<uint8_t>(indices >> (8 * i)));
            }
        }
        return BitmapRect(r, KivRawTexture(32, 32, kKivImageDXT1, kKivRasterA8R8G8B8, blocks), 32, 32);
    }
};

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A movie's two files (named so that they sort first) and its assets.
bool WriteMovie(const std::string& dir, const std::string& name, const KivBuiltMovie& movie, const Sample& sample) {
    bool ok = Write(dir + "/0" + name + ".kiv", movie.data) && Write(dir + "/0" + name + ".kvc", movie.constants);
    for (const auto& [id, bytes] : sample.assets) ok = ok && Write(dir + "/" + std::to_string(id + 1), bytes);
    if (!ok) std::fprintf(stderr, "kivsample: cannot write into %s\n", dir.c_str());
    return ok;
}

// The library movie: it exports "Crest", a clip holding a teal square, which
// the main menu imports.
bool WriteLibrary(const std::string& dir) {
    Sample library(nullptr);
    KivMovieBuilder& b = library.builder;
    b.SetStageSize(kSampleStageWidth, kSampleStageHeight);
    const int32_t face = library.Rect(kSampleCrest, kSampleCrestColour, 0);
    const int32_t crest = b.AddSprite({{b.PlaceControl(1, face, "face")}});
    b.AddExport(kSampleCrestExport, crest);
    b.SetMainFrames({{}});
    return WriteMovie(dir, kSampleLibraryMovie, b.Build(), library);
}

// The main menu's ONLINE button; the online screens place theirs from
// kOnlineDepth on, above everything the other screens place (the screen
// watch at depth 30 stays).
constexpr int32_t kMenuOnlineDepth = 33;
constexpr int32_t kOnlineDepth = 50, kLastDepth = 120;
// The online pop-ups, from here on in their table's order (above every
// screen's own controls).
constexpr int32_t kPanelDepth = kLastDepth - 8;
constexpr int32_t kScreenWatchDepth = 30;

struct OnlineParts {
    int32_t button = 0;  // a clip: face, label field ("label"), the button
    int32_t row = 0;     // a clip: bar, text field ("t"), the button
    int32_t panel = 0;
    std::map<std::string, int32_t> panels;  // pop-ups by name
};

// Texts and rows of a screen or a pop-up, placed from `depth` on.
void PlaceContents(Sample& sample, const OnlineParts& parts, const std::vector<OnlineText>& texts,
                   const std::vector<OnlineRows>& rows, const std::vector<OnlineButton>& buttons, int32_t& depth,
                   std::vector<uint32_t>& controls) {
    KivMovieBuilder& b = sample.builder;
    for (const OnlineText& t : texts) {
        const int32_t field = b.AddEditText("", t.variable, 0xFFFFFFFFu, t.field.width, t.field.height,
                                            t.field.fontHeight, t.wrap);
        controls.push_back(b.PlaceControlAt(depth++, field, t.field.x, t.field.y, t.name));
    }
    for (const OnlineRows& r : rows)
        for (int i = 0; i < r.count; ++i)
            controls.push_back(b.PlaceControlAt(depth++, parts.row, r.x, r.y + kSampleRowStep * float(i),
                                                r.prefix + std::to_string(i)));
    for (const OnlineButton& button : buttons)
        controls.push_back(b.PlaceControlAt(depth++, parts.button, button.x, button.y, button.name));
}

OnlineParts BuildOnlineParts(Sample& sample) {
    KivMovieBuilder& b = sample.builder;
    OnlineParts parts;
    const SampleRect face{0, 0, kSampleOnlineButtonWidth, kSampleOnlineButtonHeight};
    const int32_t hit = b.AddButton({sample.Rect(face, kSampleButtonColour, kSampleOutlineColour)}, {kButtonPress},
                                    {}, {0x08});
    const int32_t label = b.AddEditText("", "label", 0xFFFFFFFFu, kSampleOnlineButtonWidth - 16,
                                        kSampleOnlineButtonHeight - 16, 20);
    parts.button = b.AddSprite({{b.PlaceControl(1, hit, "hit"), b.PlaceControlAt(2, label, 10, 14, "labelField")}});
    const int32_t bar = b.AddButton({sample.Rect({0, 0, kSampleRowWidth, kSampleRowHeight}, kSampleRowColour, 0)},
                                    {kRowPress}, {}, {0x08});
    const int32_t text = b.AddEditText("", "t", 0xFFFFFFFFu, kSampleRowWidth - 16, kSampleRowHeight - 4, 22);
    parts.row = b.AddSprite({{b.PlaceControl(1, bar, "bar"), b.PlaceControlAt(2, text, 8, 4, "textField")}});
    parts.panel = sample.Rect(kSamplePanel, kSampleOnlineColour, kSampleOutlineColour);
    for (const OnlinePanel& p : OnlinePanels()) {
        std::vector<uint32_t> controls = {b.PlaceControl(1, sample.Rect(kSamplePopUp, p.colour, kSampleOutlineColour),
                                                         "box")};
        int32_t depth = 2;
        PlaceContents(sample, parts, p.texts, p.rows, p.buttons, depth, controls);
        parts.panels[p.name] = b.AddSprite({controls});
    }
    return parts;
}

// An online screen's frame: everything the frame before may have placed
// goes (but the screen watch), then the title bar, the panel, the title,
// the screen's texts, rows and buttons, its pop-ups (hidden by its frame's
// script) and the frame's script.
std::vector<uint32_t> OnlineFrame(Sample& sample, const OnlineParts& parts, const OnlineScreen& screen, int32_t bar,
                                  int32_t stream) {
    KivMovieBuilder& b = sample.builder;
    std::vector<uint32_t> controls;
    for (int32_t depth = 1; depth <= kLastDepth; ++depth)
        if (depth != kScreenWatchDepth) controls.push_back(b.RemoveControl(depth));
    controls.push_back(b.PlaceControl(1, bar, "bar"));
    controls.push_back(b.PlaceControl(2, parts.panel, "onlinePanel"));
    controls.push_back(b.PlaceControlAt(5, sample.Text(screen.title, 6.0f), kSampleTitleX, kSampleTitleY, "title"));
    int32_t depth = kOnlineDepth;
    PlaceContents(sample, parts, screen.texts, screen.rows, screen.buttons, depth, controls);
    // Each pop-up at a depth of its own, the same on every screen: the frame
    // that leaves one screen for another then holds one clip of each name,
    // which its script hides (a pop-up at another depth would stay shown
    // beside the new one until the frame had ended).
    for (const char* panel : screen.panels) {
        size_t index = 0;
        while (OnlinePanels()[index].name != std::string(panel)) ++index;
        controls.push_back(b.PlaceControl(kPanelDepth + int32_t(index), parts.panels.at(panel), panel));
    }
    controls.push_back(b.ActionControl(stream));
    return controls;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kivsample DIR LIBRARY_DIR\n");
        return 2;
    }
    // A root function defined twice would silently lose its first body.
    for (const std::string& name : RootFunctionsDefinedTwice(OnlineScript())) {
        std::fprintf(stderr, "kivsample: the online screens define _root.%s more than once\n", name.c_str());
        return 1;
    }
    KivAssembly actions;
    if (!KivAssemble(ActionText(), actions)) {
        std::fprintf(stderr, "kivsample: %s\n", actions.error.c_str());
        return 1;
    }
    Sample sample(&actions);
    KivMovieBuilder& b = sample.builder;
    b.SetStageSize(kSampleStageWidth, kSampleStageHeight);
    sample.BuildFont();

    // A custom control: a clip holding the rectangle the host draws into;
    // its frame script gives it its type.
    const auto adControl = [&](const SampleRect& r, uint32_t under) {
        return b.AddSprite({{b.PlaceControl(1, sample.Rect(r, under, 0), "area")}});
    };
    const int32_t ad1 = adControl(kSampleSplashAds[0], kSampleBackground);
    const int32_t ad2 = adControl(kSampleSplashAds[1], kSampleBackground);
    const int32_t startFace = sample.Rect(kSampleStartButton, kSampleButtonColour, kSampleOutlineColour);
    const int32_t start = b.AddButton({startFace}, {kStartPressed}, {}, {0x08});
    const int32_t splashTitle = sample.Text("SPLASH", 6.0f);
    const int32_t startLabel = sample.Text("START", 4.0f);

    const int32_t bar = sample.GradientBar(kSampleTitleBar, kSampleGradientLeft, kSampleGradientRight);
    const int32_t panel = sample.Rect(kSamplePanel, kSamplePanelColour, kSampleOutlineColour);
    const int32_t badge = sample.CheckerBadge(kSampleBadge, kSampleBadgeYellow, kSampleBadgeBlack);
    const int32_t buttonFace = sample.Rect(kSampleButton, kSampleButtonColour, kSampleOutlineColour);
    // PLAY: on release and on the right-arrow key (input types in the
    // condition's key bits) the host's "play" option; on the down-arrow key
    // the second screen.
    const int32_t button = b.AddButton({buttonFace}, {kPlay, kToSecond, kPlay}, {},
                                       {0x08, kSampleSecondScreenKey << 9, kSampleMatchScreenKey << 9});
    // The second screen's MENU (or the left-arrow key) leads back to the
    // main menu; its right-arrow key plays, as the main menu's does.
    const int32_t secondMenuFace = sample.Rect(kSampleMenuButton, kSampleButtonColour, kSampleOutlineColour);
    const int32_t secondMenuLabel = sample.Text("MENU", 4.0f);
    const int32_t secondMenu = b.AddButton({secondMenuFace}, {kSecondBack, kSecondBack, kPlay}, {},
                                           {0x08, kSampleMenuKey << 9, kSampleMatchScreenKey << 9});
    const int32_t title = sample.Text("MAIN MENU", 6.0f);
    const int32_t play = sample.Text("PLAY", 4.0f);
    const int32_t status = b.AddEditText("Ready", "status", 0xFFFFFFFFu, 800.0f, 60.0f, 36.0f);
    // Bound to a "$" name: its frame shows the string database's text of it.
    const int32_t key = b.AddEditText("", kSampleKeyText, 0xFFFFFFFFu, 880.0f, 40.0f, 24.0f);
    const int32_t second = sample.Rect(kSamplePanel, kSampleSecondColour, kSampleOutlineColour);
    const int32_t secondTitle = sample.Text("SECOND SCREEN", 6.0f);
    const int32_t maskedFill = sample.Rect(kSampleMaskedFill, kSampleMaskedColour, 0);
    const int32_t inner = b.AddSprite({{b.PlaceControl(1, maskedFill, "fill")}});
    const int32_t outer = b.AddSprite({{b.PlaceControl(1, inner, "inner")}});
    const int32_t mask = sample.Rect(kSampleMask, 0xFFFFFFFFu, 0);
    const int32_t crest = b.AddImportSlot();
    b.AddImport(kSampleLibraryMovie, kSampleCrestExport, crest);
    const int32_t pitch = sample.Rect(kSamplePanel, kSampleMatchColour, kSampleOutlineColour);
    const int32_t matchTitle = sample.Text("MATCH", 6.0f);
    const int32_t matchAd = adControl(kSampleMatchAd, kSampleMatchColour);
    const int32_t score = b.AddEditText("", "score", 0xFFFFFFFFu, kSampleScore.width, kSampleScore.height,
                                        kSampleScore.fontHeight, true);
    // The load screen: its start button has the main menu button's face.
    const int32_t loadStart = b.AddButton({buttonFace}, {kLoadStart, kLoadStart}, {},
                                          {0x08, kSampleMatchScreenKey << 9});
    const int32_t loadPanel = sample.Rect(kSamplePanel, kSampleLoadColour, kSampleOutlineColour);
    const int32_t loadTitle = sample.Text("LOADING", 6.0f);
    const auto feedField = [&](const SampleField& f, const std::string& variable, bool wrap) {
        return b.AddEditText("", variable, 0xFFFFFFFFu, f.width, f.height, f.fontHeight, wrap);
    };
    const int32_t headline = feedField(kSampleHeadline, "headline", false);
    const int32_t synopsis = feedField(kSampleSynopsis, "synopsis", false);
    const int32_t body = feedField(kSampleBody, "body", true);
    // The lamp clip: frame 0 places the grey lamp and the button, frame 2
    // goes back to frame 1 and plays on, frame 3 shows the lamp lit.
    const int32_t lampButton = b.AddButton({sample.Rect(kSampleLampButton, kSampleLampButtonColour, 0)},
                                           {kLampOn, kLampOn}, {}, {0x08, kSampleLampKey << 9});
    const int32_t lamp = sample.Rect(kSampleLamp, kSampleLampColour, 0);
    const int32_t litLamp = sample.Rect(kSampleLamp, kSampleLampLitColour, 0);
    const int32_t lampClip = b.AddSprite({{b.PlaceControl(1, lamp, "lamp"), b.PlaceControl(2, lampButton, "light")},
                                          {},
                                          {b.ActionControl(kLampLoop)},
                                          {b.RemoveControl(1), b.PlaceControl(1, litLamp, "lamp")}});
    // Clips that only run a script each frame (their enter-frame event).
    const int32_t scriptClip = b.AddSprite({{}});
    constexpr uint32_t kEachFrame = 0x2;
    // The match screen's clip that the field screen's events reach
    // ("_level0.match", the path the field screen is given).
    const int32_t matchEvents = b.AddSprite({{b.ActionControl(kMatchEnd)}});
    // The match screen's field: its playing area, a clip for each paddle and
    // ball (a white square 100 pixels across about its centre, which the
    // field view scales and colours), the boards' lines, START and MENU.
    const int32_t fieldArea = sample.Rect(kSampleFieldArea, kSampleFieldColour, 0);
    const int32_t unit = b.AddSprite({{b.PlaceControl(1, sample.Rect({-50, -50, 50, 50}, 0xFFFFFFFFu, 0), "face")}});
    const auto boardLine = [&](int i) {
        const SampleField& f = kSampleBoards[i];
        return b.AddEditText("", "board" + std::to_string(i), 0xFFFFFFFFu, f.width, f.height, f.fontHeight);
    };
    const int32_t board0 = boardLine(0), board1 = boardLine(1);
    const int32_t matchStart = b.AddButton({buttonFace}, {kMatchStart, kMatchStart}, {},
                                           {0x08, kSampleMatchScreenKey << 9});
    const int32_t menuFace = sample.Rect(kSampleMenuButton, kSampleButtonColour, kSampleOutlineColour);
    const int32_t menu = b.AddButton({menuFace}, {kMatchMenu, kMatchMenu}, {}, {0x08, kSampleMenuKey << 9});
    // Labels that hide with their buttons: static text in a clip of its own.
    const auto labelClip = [&](int32_t text, float x, float y) {
        return b.AddSprite({{b.PlaceControlAt(1, text, x, y, "text")}});
    };
    const int32_t matchStartLabel = labelClip(startLabel, 580.0f, 634.0f);
    const int32_t menuLabel = labelClip(sample.Text("MENU", 4.0f), 352.0f, 634.0f);
    // The online screens' parts (online_screens.h): a button with a label
    // of the string database, a list row, the screens' texts and pop-ups.
    const OnlineParts online = BuildOnlineParts(sample);
    std::vector<uint32_t> fieldClips;
    for (int i = 0; i < kSamplePaddleClips; ++i)
        fieldClips.push_back(b.PlaceControl(40 + i, unit, "pad" + std::to_string(i)));
    for (int i = 0; i < kSampleBallClips; ++i)
        fieldClips.push_back(b.PlaceControl(40 + kSamplePaddleClips + i, unit, "ball" + std::to_string(i)));

    // Depths 20 and up hold what only the splash and the match screens show;
    // the screen watch (depth 30) stays from the main menu on.
    b.SetMainFrames({
        {b.BackgroundControl(kSampleBackground),
         b.PlaceControlAt(24, splashTitle, kSampleTitleX, kSampleTitleY, "splashTitle"),
         b.PlaceControl(20, ad1, "ad1"), b.PlaceControl(21, ad2, "ad2"), b.PlaceControl(22, start, "start"),
         b.PlaceControlAt(23, startLabel, 580.0f, 538.0f, "startLabel"), b.ActionControl(kSplashFrame)},
        {b.RemoveControl(20), b.RemoveControl(21), b.RemoveControl(22), b.RemoveControl(23), b.RemoveControl(24),
         b.PlaceControl(1, bar, "bar"), b.PlaceControl(2, panel, "panel"),
         b.PlaceControl(3, badge, "badge"), b.PlaceControl(4, button, "play"),
         b.PlaceControlAt(5, title, kSampleTitleX, kSampleTitleY, "title"),
         b.PlaceControlAt(6, play, 594.0f, 634.0f, "playLabel"),
         b.PlaceControlAt(7, status, kSampleStatusX, kSampleStatusY, "statusField"),
         b.PlaceControl(8, mask, "mask", 0x02, {}, 9), b.PlaceControl(9, outer, "masked"),
         b.PlaceControlAt(10, key, kSampleKeyX, kSampleKeyY, "keyField"), b.PlaceControl(11, crest, "crest"),
         b.PlaceControl(16, lampClip, "lampClip"),
         b.PlaceControlAt(kMenuOnlineDepth, online.button, OnlineMenuButton().x, OnlineMenuButton().y,
                          OnlineMenuButton().name),
         b.ActionControl(kMenuFrame),
         b.PlaceControl(30, scriptClip, "screenWatch", 0x02, {{kEachFrame, kScreenWatch}})},
        {b.RemoveControl(2), b.RemoveControl(3), b.RemoveControl(4), b.RemoveControl(5), b.RemoveControl(6),
         b.RemoveControl(8), b.RemoveControl(9), b.RemoveControl(16), b.RemoveControl(kMenuOnlineDepth),
         b.PlaceControl(2, second, "second"), b.PlaceControlAt(5, secondTitle, kSampleTitleX, kSampleTitleY, "title"),
         b.PlaceControl(34, secondMenu, "secondMenu"), b.PlaceControlAt(35, secondMenuLabel, 352.0f, 634.0f, "secondMenuLabel"),
         b.InitActionControl(inner, kSecondInit), b.ActionControl(kSecondFrame)},
        {b.RemoveControl(2), b.RemoveControl(5), b.RemoveControl(7), b.RemoveControl(10), b.RemoveControl(11),
         b.RemoveControl(34), b.RemoveControl(35), b.PlaceControl(2, loadPanel, "loadPanel"),
         b.PlaceControlAt(5, loadTitle, kSampleTitleX, kSampleTitleY, "title"),
         b.PlaceControlAt(12, headline, kSampleHeadline.x, kSampleHeadline.y, "headlineField"),
         b.PlaceControlAt(13, synopsis, kSampleSynopsis.x, kSampleSynopsis.y, "synopsisField"),
         b.PlaceControlAt(14, body, kSampleBody.x, kSampleBody.y, "bodyField"),
         b.PlaceControl(4, loadStart, "start"), b.PlaceControlAt(6, startLabel, 580.0f, 634.0f, "startLabel"),
         b.PlaceControl(15, scriptClip, "feed", 0x02, {{kEachFrame, kFeedPoll}}), b.ActionControl(kLoadFrame)},
        [&] {
            std::vector<uint32_t> match = {
                b.RemoveControl(2), b.RemoveControl(4), b.RemoveControl(5), b.RemoveControl(6), b.RemoveControl(12),
                b.RemoveControl(13), b.RemoveControl(14), b.RemoveControl(15), b.PlaceControl(2, pitch, "pitch"),
                b.PlaceControlAt(5, matchTitle, kSampleTitleX, kSampleTitleY, "title"),
                b.PlaceControl(17, fieldArea, "fieldArea"),
                b.PlaceControlAt(18, board0, kSampleBoards[0].x, kSampleBoards[0].y, "board0Field"),
                b.PlaceControlAt(19, board1, kSampleBoards[1].x, kSampleBoards[1].y, "board1Field"),
                b.PlaceControl(25, matchAd, "matchAd"),
                b.PlaceControlAt(26, score, kSampleScore.x, kSampleScore.y, "scoreField"),
                b.PlaceControl(27, matchEvents, "match"),
                b.PlaceControl(4, matchStart, "matchStart"),
                b.PlaceControl(6, matchStartLabel, "startLabel"),
                b.PlaceControl(28, menu, "menu"),
                b.PlaceControl(29, menuLabel, "menuLabel")};
            match.insert(match.end(), fieldClips.begin(), fieldClips.end());
            match.push_back(b.PlaceControl(31, scriptClip, "fieldView", 0x02, {{kEachFrame, kFieldView}}));
            match.push_back(b.ActionControl(kMatchFrame));
            return match;
        }(),
        OnlineFrame(sample, online, OnlineScreens()[0], bar, kSignInFrame),
        OnlineFrame(sample, online, OnlineScreens()[1], bar, kLobbyFrame),
        OnlineFrame(sample, online, OnlineScreens()[2], bar, kSetUpFrame),
        OnlineFrame(sample, online, OnlineScreens()[3], bar, kBoardFrame),
    });
    return WriteMovie(argv[1], "main", b.Build(), sample) && WriteLibrary(argv[2]) ? 0 : 1;
}

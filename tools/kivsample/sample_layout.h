// Where the sample movie's screens put things and in which colours, in stage
// pixels. The stage is the host's virtual screen, 1280 by 768, so window
// pixels and stage pixels agree when the window has the stage's size. The
// end-to-end tests compute the pixels they expect from the same numbers.
#pragma once

#include <cstdint>

struct SampleRect {
    float x0, y0, x1, y1;
};

constexpr int32_t kSampleStageWidth = 1280, kSampleStageHeight = 768;
// The central 1024 units across that every display shape shows: a 4:3
// picture cuts the stage's outer 128 units on each side. Texts stay inside
// them, with a margin.
constexpr float kSampleShownLeft = 128, kSampleShownRight = 1152;
constexpr float kSampleTextMargin = 24;
constexpr float kSampleTextLeft = kSampleShownLeft + kSampleTextMargin;
constexpr float kSampleTextRight = kSampleShownRight - kSampleTextMargin;
// Each screen's title, static text in the title bar.
constexpr float kSampleTitleX = kSampleTextLeft, kSampleTitleY = 27;
constexpr uint32_t kSampleBackground = 0xFF102040u;
constexpr SampleRect kSampleTitleBar{0, 0, 1280, 96};
// R5G6B5 ends of the title bar's gradient: pure red to pure blue, 16 texels.
constexpr uint16_t kSampleGradientLeft = 0xF800, kSampleGradientRight = 0x001F;
constexpr uint16_t kSampleGradientTexels = 16;
constexpr SampleRect kSamplePanel{80, 144, 1200, 576};
constexpr uint32_t kSamplePanelColour = 0xFF2E7D32u;
constexpr uint32_t kSampleOutlineColour = 0xFFFFFFFFu;
// A DXT1 bitmap of 32 by 32 texels in 8-texel tiles, yellow and black,
// shown four times its size.
constexpr SampleRect kSampleBadge{1040, 176, 1168, 304};
constexpr uint16_t kSampleBadgeYellow = 0xFFE0, kSampleBadgeBlack = 0x0000;
constexpr SampleRect kSampleButton{540, 616, 740, 680};
constexpr uint32_t kSampleButtonColour = 0xFFC62828u;
// The runtime's input type of the down-arrow key, which also presses the button.
constexpr uint32_t kSampleSecondScreenKey = 15;
constexpr uint32_t kSampleSecondColour = 0xFF6A1B9Au;
// An orange rectangle in a clip inside a clip, shown only inside the mask.
constexpr SampleRect kSampleMaskedFill{480, 300, 880, 540};
constexpr uint32_t kSampleMaskedColour = 0xFFFF8F00u;
constexpr SampleRect kSampleMask{560, 340, 800, 500};
constexpr float kSampleStatusX = kSampleTextLeft, kSampleStatusY = 176;
// An edit text bound to a "$" name, which it shows.
constexpr const char* kSampleKeyText = "$MENU_HINT";
constexpr float kSampleKeyX = kSampleTextLeft, kSampleKeyY = 240;
// A teal square in a clip the library movie "lib" exports as "Crest"; the
// main menu imports and places it.
constexpr const char* kSampleLibraryMovie = "lib";
constexpr const char* kSampleCrestExport = "Crest";
constexpr SampleRect kSampleCrest{1040, 400, 1168, 528};
constexpr uint32_t kSampleCrestColour = 0xFF00ACC1u;
// A clip on the main menu that keeps playing (after its first frame its
// second and third loop) with a grey lamp and a plain blue button; the button's
// release stops the clip on its fourth frame, where the lamp is lit.
constexpr SampleRect kSampleLamp{144, 352, 272, 480};
constexpr SampleRect kSampleLampButton{320, 384, 416, 448};
constexpr uint32_t kSampleLampColour = 0xFF9E9E9Eu;
constexpr uint32_t kSampleLampLitColour = 0xFF00E676u;
constexpr uint32_t kSampleLampButtonColour = 0xFF1565C0u;
// The runtime's input type of the up-arrow key, which also presses the
// lamp's button.
constexpr uint32_t kSampleLampKey = 14;

// The splash screen comes first: the advertising kit's two images, each in a
// custom control typed with its ad element's name and as large as the image,
// and a start button that leads to the main menu.
constexpr const char* kSampleSplashAdTypes[2] = {"Test1", "Test3"};
constexpr SampleRect kSampleSplashAds[2] = {{448, 300, 576, 364}, {704, 300, 832, 364}};
constexpr SampleRect kSampleStartButton{540, 520, 740, 584};
// The match screen, reached from the load screen: the match state's ad image
// in the control "_massive" on the pitch. The runtime's input type of the
// right-arrow key, which leads on towards the match from the main menu and
// from the load screen, and starts the match on the match screen.
constexpr uint32_t kSampleMatchScreenKey = 2;
constexpr uint32_t kSampleMatchColour = 0xFF1B5E20u;
constexpr const char* kSampleMatchAdType = "_massive";
constexpr SampleRect kSampleMatchAd{176, 448, 304, 512};
// The match screen's field: the field screen's playing area, 2000 by 1900
// field units about its centre (+y up, walls beyond), drawn a fifth of a
// pixel a unit about a stage point, and what the field screen lists on it
// each frame: every paddle and ball as a rectangle of its size and colour.
constexpr float kSampleFieldScale = 0.2f;
constexpr float kSampleFieldX = 840, kSampleFieldY = 360;
constexpr SampleRect kSampleFieldArea{640, 170, 1040, 550};
constexpr uint32_t kSampleFieldColour = 0xFF0B1A0Du;
// Stage pixels of a field point.
constexpr float SampleFieldToStageX(float x) { return kSampleFieldX + x * kSampleFieldScale; }
constexpr float SampleFieldToStageY(float y) { return kSampleFieldY - y * kSampleFieldScale; }

// The load screen, which the movie shows while the host is in its load state
// (the right-arrow key on the main menu asks the host's main menu for the
// match, which goes there first): the editorial feed's headline, synopsis and
// body in edit texts on a panel, once the host says its texts are ready, and
// a start button (or the right-arrow key again) that starts the match.
constexpr uint32_t kSampleLoadColour = 0xFF37474Fu;
struct SampleField {
    float x, y, width, height, fontHeight;
};
constexpr float kSampleFieldWidth = kSampleTextRight - kSampleTextLeft;
constexpr SampleField kSampleHeadline{kSampleTextLeft, 168, kSampleFieldWidth, 56, 36};
constexpr SampleField kSampleSynopsis{kSampleTextLeft, 240, kSampleFieldWidth, 40, 24};
constexpr SampleField kSampleBody{kSampleTextLeft, 296, kSampleFieldWidth, 248, 24};
// The match screen's score line, an edit text on the pitch: once the field
// screen's match is over, its two players and their final points as the
// field adaptor tells them, and who won ("Alice 3  Bob 0  Alice WON");
// empty before. Its words wrap onto a second line above the boards, so that
// long names and the longest verdict show whole.
constexpr SampleField kSampleScore{kSampleTextLeft, 176, 470, 72, 28};
// The players' names and points, one line each, as the field screen's score
// boards give them every frame ("Alice 2").
constexpr SampleField kSampleBoards[2] = {{kSampleTextLeft, 256, 460, 48, 32}, {kSampleTextLeft, 320, 460, 48, 32}};
// Its START button (the main menu button's place and face, and the
// right-arrow key) starts a match against the computer, or on the networked
// in-game state the networked match; once the match is over its MENU button
// (or the left-arrow key) leads back to the main menu.
constexpr uint32_t kSampleMenuKey = 1;
constexpr SampleRect kSampleMenuButton{300, 616, 500, 680};
// The path the match screen gives the field screen for its events, the
// entries of the field screen's drawing list, and the clips that show them.
constexpr const char* kSampleFieldScreenPath = "_level0.match";
constexpr int kSampleDrawEntries = 20;
constexpr int kSamplePaddleClips = 4, kSampleBallClips = 2;
// The main menu's option that plays the game, and the host's screen state
// names the movie follows.
constexpr int32_t kSamplePlayOption = 26;
constexpr const char* kSampleLoadState = "game/loadscreen";
constexpr const char* kSampleMatchState = "game/ingame";
// The host's state of a match against another player online, shown on the
// same match screen.
constexpr const char* kSampleNetworkMatchState = "game/networkingame";
// The main timeline's frames of those two screens.
constexpr int32_t kSampleLoadFrame = 3, kSampleMatchFrame = 4;

// The online screens, each a frame of the main timeline after the match
// screen: sign-in, lobby, game set-up and the results board. They share the
// panel's place, a row of buttons along the bottom (the button slots, left
// to right), list rows and three pop-up panels (an alert, a user's actions,
// an invitation) in the middle of the stage.
constexpr int32_t kSampleSignInFrame = 5, kSampleLobbyFrame = 6, kSampleSetUpFrame = 7, kSampleBoardFrame = 8;
constexpr uint32_t kSampleOnlineColour = 0xFF283593u;
constexpr float kSampleOnlineButtonWidth = 180, kSampleOnlineButtonHeight = 56;
constexpr float kSampleOnlineButtonY = 616;
constexpr float kSampleOnlineButtonX[5] = {158, 354, 550, 746, 942};
// The main menu's ONLINE button (also the select key, Return) leads to the sign-in.
constexpr float kSampleOnlineMenuButtonX = 942;
// A list row: a bar with one line of text, clicked as a whole.
constexpr float kSampleRowWidth = 488, kSampleRowHeight = 36, kSampleRowStep = 40;
constexpr uint32_t kSampleRowColour = 0xFF3949ABu;
constexpr float kSampleListLeftX = 152, kSampleListRightX = 640, kSampleListY = 200;
constexpr float kSampleListLabelY = 160;
// The pop-up panels' box.
constexpr SampleRect kSamplePopUp{240, 232, 1040, 536};
constexpr uint32_t kSampleAlertColour = 0xFF6D4C41u;

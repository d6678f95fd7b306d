// The sample movie's online screens as a game's front end has them: sign-in,
// the lobby, the game set-up and the results board (the match itself is the
// match screen). They reach the online SDK only as a game's movie does,
// through the script binding layer's adaptors ("QUIB_LoginAdaptor" ...),
// and hear its answers through the events the binding layer hands to
// _global.gKelo.processEventCallback.
//
// What each screen places is in the tables below; the behaviour is one
// script (OnlineScript) that the splash frame runs, which defines the
// screens' functions on _root. Every button and every list row calls
// _root.press(its instance name); every key reaches _root.onKey through one
// key listener, which maps the screen's keys to its buttons' names or types
// into the screen's text field. Every text field bound to a "$" name shows
// the string database's text of that name (LocalizeFields).
#pragma once

#include <string>
#include <vector>

#include "tools/kivsample/sample_layout.h"

// The key codes the scripts see (Key.getCode): the arrows and the select
// key (Return, or the pad's A).
constexpr int kSampleKeyLeft = 37, kSampleKeyUp = 38, kSampleKeyRight = 39, kSampleKeyDown = 40;
constexpr int kSampleKeySelect = 302;
// The pad's B, X and Y buttons, which the keyboard's B, X and Y press too.
constexpr int kSampleKeyPadB = 304, kSampleKeyPadX = 303, kSampleKeyPadY = 305;
// The pad keys a letter of the keyboard also presses (A is select, as Return
// is). Where a field takes the letters, these keys press nothing: a letter
// types and never presses, and Return, which the host also hands on as the
// typed character 13, stands for select there.
constexpr int kSampleLetterKeys[] = {kSampleKeySelect, kSampleKeyPadX, kSampleKeyPadB, kSampleKeyPadY};
constexpr int kSampleTypedReturn = 13;
// A typed key's entry in a screen's key map ("c" and its character code):
// Tab moves the choice along a screen's user rows.
constexpr int kSampleTypedTab = 9;

struct OnlineButton {
    const char* name;  // its instance name, which press() hears
    float x, y;
    const char* label;  // the string database's name of its label
    std::vector<int> keys;
};

struct OnlineRows {
    const char* prefix;  // rows prefix0, prefix1 ...
    float x, y;
    int count;
};

struct OnlineText {
    const char* name;      // instance name
    const char* variable;  // the variable it shows; a "$" name shows the string database's text
    SampleField field;
    bool wrap;
};

// A pop-up panel: a box over the screen with texts, rows and buttons of
// its own; hidden until its screen shows it.
struct OnlinePanel {
    const char* name;
    uint32_t colour;
    std::vector<OnlineText> texts;
    std::vector<OnlineRows> rows;
    std::vector<OnlineButton> buttons;
};

struct OnlineScreen {
    int frame;
    const char* title;   // block-font static text in the title bar
    const char* enter;   // the _root function its frame calls
    std::vector<OnlineButton> buttons;
    std::vector<OnlineRows> rows;
    std::vector<OnlineText> texts;
    std::vector<const char*> panels;
    // A field of the screen takes typed letters (the keys above press
    // nothing there).
    bool typed = false;
};

const std::vector<OnlineScreen>& OnlineScreens();
const std::vector<OnlinePanel>& OnlinePanels();
// The main menu's way in.
const OnlineButton& OnlineMenuButton();
// The main menu's "$" fields (the instance name and its "$" name).
const std::vector<OnlineText>& MenuLocalizedFields();

// The script the splash frame runs: the event callback, the key listener
// and every screen's functions on _root.
std::string OnlineScript();
// What a screen's frame runs: the localized labels and fields of the
// screen, its key map, then its enter function.
std::string OnlineFrameScript(const OnlineScreen& screen);
// What the main menu's frame adds: its ONLINE button's label and key, and
// its "$" fields.
std::string MenuFrameScript();
// What the splash frame adds: its START button's key (Return).
std::string SplashKeysScript();
// The action of every button and list row: _root.press(this clip's name).
std::string PressScript();
// The root functions that `script` defines more than once (the later
// silently replacing the earlier), each named once.
std::vector<std::string> RootFunctionsDefinedTwice(const std::string& script);
// Every name of the string database the scripts above look up by name (the
// labels, the "$" fields, the messages); the texts the online service
// hands them by name come on top.
std::vector<std::string> OnlineTextNames();

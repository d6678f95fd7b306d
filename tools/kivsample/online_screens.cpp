#include "tools/kivsample/online_screens.h"

#include <map>
#include <set>

#include "tools/kivsample/script_text.h"

using namespace kivscript;

namespace {

const float* kSlot = kSampleOnlineButtonX;
constexpr float kRowY = kSampleOnlineButtonY;

// The user rows (lobby and set-up) and the lobby's game rows.
constexpr int kUserRows = 5, kGameRows = 5;

// A line of text in the panel: a label or a status line.
constexpr SampleField Line(float x, float y, float width) { return {x, y, width, 36, 24}; }

const std::vector<OnlineScreen> kScreens = {
    {kSampleSignInFrame,
     "SIGN IN",
     "enterSignIn",
     {{"signIn", kSlot[0], kRowY, "LOGIN", {kSampleKeySelect}}, {"back", kSlot[4], kRowY, "BACK", {kSampleKeyLeft}}},
     {},
     // The account is the one the game handed the library at its start.
     {{"hintField", "$ONLINE_SIGN_IN_HINT", Line(kSampleTextLeft, 200, 960), false},
      {"messageField", "message", {kSampleTextLeft, 400, 960, 80, 24}, true}},
     {"alert", "ask"}},
    {kSampleLobbyFrame,
     "LOBBY",
     "enterLobby",
     {{"create", kSlot[0], kRowY, "ONLINE_CREATE", {kSampleKeyRight}},
      {"join", kSlot[1], kRowY, "QUIB_JOIN_SESSION", {kSampleKeySelect}},
      {"board", kSlot[2], kRowY, "LEADERBOARDS", {kSampleKeyPadB}},
      {"speed", kSlot[3], kRowY, "ONLINE_BALL_0", {kSampleKeyPadX}},
      {"signOut", kSlot[4], kRowY, "LOGOUT", {kSampleKeyLeft}}},
     {{"u", kSampleListLeftX, kSampleListY, kUserRows}, {"g", kSampleListRightX, kSampleListY, kGameRows}},
     {{"usersLabel", "$ONLINE_USERS", Line(kSampleListLeftX, kSampleListLabelY, kSampleRowWidth), false},
      {"gamesLabel", "$ONLINE_GAMES", Line(kSampleListRightX, kSampleListLabelY, kSampleRowWidth), false},
      {"messageField", "message", Line(kSampleTextLeft, 420, 960), false}},
     {"alert", "popup", "invite"}},
    {kSampleSetUpFrame,
     "GAME SET-UP",
     "enterSetUp",
     // The chat line takes the letters: only the arrows (and Return, for
     // select) press here.
     {{"ready", kSlot[0], kRowY, "ONLINE_READY", {kSampleKeyRight}},
      {"start", kSlot[1], kRowY, "ONLINE_START", {kSampleKeyUp}},
      {"send", kSlot[2], kRowY, "ONLINE_SEND", {kSampleKeyDown}},
      {"leave", kSlot[4], kRowY, "ONLINE_LEAVE", {kSampleKeyLeft}}},
     {{"p", kSampleListLeftX, kSampleListY, 2}, {"u", kSampleListRightX, kSampleListY, kUserRows}},
     {{"playersLabel", "$ONLINE_PLAYERS", Line(kSampleListLeftX, kSampleListLabelY, kSampleRowWidth), false},
      {"lobbyLabel", "$ONLINE_LOBBY_USERS", Line(kSampleListRightX, kSampleListLabelY, kSampleRowWidth), false},
      {"chatLabel", "$ONLINE_CHAT", Line(kSampleListLeftX, 284, kSampleRowWidth), false},
      {"chatField", "chat", {kSampleListLeftX, 320, kSampleRowWidth, 144, 22}, true},
      {"chatLineField", "chatShown", Line(kSampleListLeftX, 468, kSampleRowWidth), false},
      {"speedField", "speedShown", Line(kSampleListRightX, 468, kSampleRowWidth), false},
      {"messageField", "message", Line(kSampleTextLeft, 528, 960), false}},
     {"alert", "popup"},
     true},
    {kSampleBoardFrame,
     "RESULTS",
     "enterBoard",
     {{"refresh", kSlot[0], kRowY, "ONLINE_REFRESH", {kSampleKeyRight}},
      {"leaveBoard", kSlot[4], kRowY, "BACK", {kSampleKeyLeft}}},
     {{"b", kSampleListLeftX, kSampleListY, 6}},
     {{"boardLabel", "$ONLINE_BOARD", Line(kSampleListLeftX, kSampleListLabelY, 960), false},
      {"messageField", "message", Line(kSampleTextLeft, 460, 960), false}},
     {"alert"}},
};

constexpr float kPopUpTextX = kSamplePopUp.x0 + 24, kPopUpTextWidth = kSamplePopUp.x1 - kSamplePopUp.x0 - 48;
constexpr float kPopUpButtonY = kSamplePopUp.y1 - 80;
constexpr int kPopUpRows = 5;
// The question pop-up's typed fields, one a row.
constexpr int kAskFields = 2;

const std::vector<OnlinePanel> kPanels = {
    {"alert",
     kSampleAlertColour,
     {{"headField", "head", {kPopUpTextX, kSamplePopUp.y0 + 16, kPopUpTextWidth, 40, 28}, false},
      {"bodyField", "body", {kPopUpTextX, kSamplePopUp.y0 + 72, kPopUpTextWidth, 140, 24}, true}},
     {},
     {{"alertOk", kSlot[2], kPopUpButtonY, "QUIB_OK", {kSampleKeySelect, kSampleKeyLeft}}}},
    {"popup",
     kSampleOnlineColour,
     {{"headField", "head", {kPopUpTextX, kSamplePopUp.y0 + 16, kPopUpTextWidth, 40, 28}, false}},
     {{"popupAction", kPopUpTextX, kSamplePopUp.y0 + 56, kPopUpRows}},
     // A user may have more actions than rows: the list scrolls by the
     // arrows and by these buttons (up and down the list), so that a click
     // reaches each action as a key does.
     {{"popupUp", kSamplePopUp.x1 - 24 - kSampleOnlineButtonWidth, kSamplePopUp.y0 + 56, "ONLINE_LIST_UP", {kSampleKeyUp}},
      {"popupDown", kSamplePopUp.x1 - 24 - kSampleOnlineButtonWidth, kSamplePopUp.y0 + 128, "ONLINE_LIST_DOWN",
       {kSampleKeyDown}},
      {"popupClose", kSamplePopUp.x1 - 24 - kSampleOnlineButtonWidth, kPopUpButtonY, "CANCEL", {kSampleKeyLeft}}}},
    {"invite",
     kSampleOnlineColour,
     {{"headField", "head", {kPopUpTextX, kSamplePopUp.y0 + 16, kPopUpTextWidth, 40, 28}, false},
      {"bodyField", "$ONLINE_INVITES_YOU", {kPopUpTextX, kSamplePopUp.y0 + 72, kPopUpTextWidth, 40, 24}, false}},
     {},
     {{"inviteAccept", kSlot[1], kPopUpButtonY, "ONLINE_ACCEPT", {kSampleKeySelect}},
      {"inviteDecline", kSlot[3], kPopUpButtonY, "ONLINE_DECLINE", {kSampleKeyLeft}}}},
    // A question and up to three answers, with fields to type in (askShow);
    // the labels and keys are the question's; the third answer sits beside
    // the fields.
    {"ask",
     kSampleOnlineColour,
     {{"headField", "head", {kPopUpTextX, kSamplePopUp.y0 + 16, kPopUpTextWidth, 40, 28}, false},
      {"bodyField", "body", {kPopUpTextX, kSamplePopUp.y0 + 56, kPopUpTextWidth, 80, 22}, true}},
     {{"askField", kPopUpTextX, kSamplePopUp.y0 + 140, kAskFields}},
     // The keys each answer takes at most; askShow unmaps those a question
     // has no answer for (and select while a field takes typing).
     {{"askYes", kSlot[1], kPopUpButtonY, "QUIB_OK", {kSampleKeyRight, kSampleKeySelect}},
      {"askOther", kSamplePopUp.x1 - 24 - kSampleOnlineButtonWidth, kSamplePopUp.y0 + 144, "QUIB_OK", {kSampleKeyUp}},
      {"askNo", kSlot[3], kPopUpButtonY, "CANCEL", {kSampleKeyLeft}}}},
};

const OnlineButton kMenuButton = {"goOnline", kSampleOnlineMenuButtonX, kSampleOnlineButtonY, "ONLINE", {kSampleKeySelect}};
const std::vector<OnlineText> kMenuFields = {{"keyField", kSampleKeyText, {}, false}};

// ---- Short names for the scripts below ------------------------------------

Code R(const std::string& name) { return Root(name); }
Code A(const std::string& adaptor, const std::string& method, const std::vector<Code>& args = {}) {
    return Call(Var(adaptor), method, args);
}
// A text of the string database.
Code L(const Code& key) { return CallRoot("L", {key}); }
// Every name the scripts look up by itself, as they were made.
std::set<std::string>& NamedTexts() {
    static std::set<std::string> names;
    return names;
}
Code LText(const std::string& key) {
    NamedTexts().insert(key);
    return L(Lit(key));
}
// A name of the string database the script hands on as a value.
Code Named(const std::string& key) {
    NamedTexts().insert(key);
    return Lit(key);
}
Code Status(const std::string& key) { return SetRoot("message", LText(key)); }
// How long the screens wait on the lobby before they say it did not answer
// (40 s at 60 frames a second): past the library's own deadlines (20 s), so
// that its words come first where it has any.
constexpr int kWaitFrames = 2400;
// A status line that waits for an answer: the answer (or anything that
// changes the status line) ends the wait; without one, after kWaitFrames,
// the _root function `cancel` (when named) calls the wait off and an alert
// says that the lobby did not answer; its OK calls `then` (when named).
Code Waits(const std::string& key, const std::string& cancel = "", const std::string& then = "") {
    return Status(key) + SetRoot("waitText", R("message")) + SetRoot("waitFrames", Num(kWaitFrames)) +
           SetRoot("waitCancel", cancel.empty() ? Undef() : R(cancel)) +
           SetRoot("waitThen", then.empty() ? Undef() : R(then));
}
Code Go(int frame) { return CallRoot("go", {Num(frame)}); }
Code Length(const Code& value) { return Member(value, "length"); }
Code At(const Code& array, const Code& index) { return Index(array, index); }
Code Push(const Code& array, const Code& value) { return Drop(Call(array, "push", {value})); }
Code Increment(const std::string& local) { return Set(local, Add(Var(local), Num(1))); }
// for (i = 0; i < count; ++i) body
Code For(const std::string& i, const Code& count, const Code& body) {
    return Local(i, Num(0)) + While(Less(Var(i), count), body + Increment(i));
}
Code EventIs(const std::string& name) { return Eq(Var("e"), Lit(name)); }
// The event name starts with `prefix` (the failures of one request).
Code EventStarts(const std::string& prefix) { return Eq(Call(Var("e"), "indexOf", {Lit(prefix)}), Num(0)); }
Code Alert(const Code& head, const Code& body, const std::string& then = "") {
    return Drop(CallRoot("alertShow", {head, body, then.empty() ? Undef() : R(then)}));
}
Code AlertText(const std::string& key, const std::string& then = "") {
    return Alert(LText("QUIB_WARNING"), LText(key), then);
}

// ---- The shared parts ------------------------------------------------------

Code ListAnswers();
Code StatsAnswers();
Code LetterKeys();
std::string KeyMember(int key);
std::string TypedKeyMember(int character);
// The lobby server's book of reported results.
constexpr const char* kResultsBook = "Results";
// How long a note stays on a screen that rewrites its status line (3 s), unless
// what the players do comes first.
constexpr int kNoteFrames = 180;

// _global.gKelo.processEventCallback hands every binding-layer event to the
// screen's handler; a lost connection takes every online screen back to
// the main menu through its alert. (The splash shows once, at the game's
// start: the library's splash state holds its pictures only until the
// player presses START.)
Code Events() {
    return If(IsUndefined(Member(Var("_global"), "gKelo")), SetMember(Var("_global"), "gKelo", New("Object"))) +
           SetMember(Member(Var("_global"), "gKelo"), "processEventCallback",
                     Function({"a", "e", "p", "i"},
                              If(And(R("online"), EventStarts("EVENT_DISCONNECTED")),
                                 SetRoot("online", False()) +
                                     If(Not(IsUndefined(R("handle"))),
                                        AlertText("QUIB_LOST_CON_TO_VY", "toMenu"),
                                        // A screen without a handler (the match)
                                        // has the next screen say it.
                                        SetRoot("lostUnsaid", True()))) +
                                  If(Not(IsUndefined(R("handle"))),
                                     Drop(CallRoot("handle", {Var("a"), Var("e"), Var("p")}))))) +
           RootFunction("toMenu", {}, SetRoot("online", False()) + Go(1)) +
           // The match screen's score line, made once as the match ends: both
           // players' points and the field's verdict, who won or that nobody
           // did, and why when its server was lost. What comes after (a
           // server that goes away later) changes nothing of it.
           RootFunction(
               "scoreLine", {},
               Local("winner", A("FieldAdaptor", "GetWinnerName")) +
                   Local("result", Add(Var("winner"), Lit(" WON"))) +
                   If(Eq(Var("winner"), Lit("")), Set("result", Lit("NOBODY WON"))) +
                   If(Eq(A("FieldAdaptor", "GetEndCause"), Lit("SERVER_LOST")),
                      Set("result", Lit("THE SERVER WAS LOST: NOBODY WON"))) +
                   SetRoot("score", Concat({A("FieldAdaptor", "GetPlayerName", {Num(0)}), Lit(" "),
                                            A("FieldAdaptor", "GetPlayerScore", {Num(0)}), Lit("  "),
                                            A("FieldAdaptor", "GetPlayerName", {Num(1)}), Lit(" "),
                                            A("FieldAdaptor", "GetPlayerScore", {Num(1)}), Lit("  "),
                                            Var("result")})));
}

// One key listener for the whole movie: a controller's key (the arrows,
// select) presses the button the screen maps it to; a typed character
// (the keyboard's own device) goes into the screen's text field.
Code Keys() {
    const Code listener = Member(Var("_global"), "sampleKeys");
    return If(IsUndefined(listener),
              SetMember(Var("_global"), "sampleKeys", New("Object")) +
                  SetMember(listener, "onKeyDown",
                            Function({}, If(Not(IsUndefined(R("onKey"))),
                                            Drop(CallRoot("onKey", {Call(Var("Key"), "getCode"),
                                                                    Call(Var("Key"), "getAscii"),
                                                                    Call(Var("Key"), "getController")}))))) +
                  Drop(Call(Var("Key"), "addListener", {listener}))) +
           // The pad keys a letter also presses (kSampleLetterKeys).
           SetRoot("letterKeys", New("Object")) + LetterKeys() +
           // Whether typed letters go into a field of what shows: the question
           // pop-up's with fields, else the screen's own (the set-up's chat
           // line) while no pop-up shows.
           RootFunction("lettersType", {},
                        If(Eq(R("modal"), Lit("ask")), Return(Less(Num(0), Length(R("askFields"))))) +
                            Return(And(Eq(R("modal"), Lit("")), Eq(R("screenTypes"), True())))) +
           // The field typed characters go into: the marked field of the
           // question pop-up, or the screen's own while no pop-up shows; none
           // of a pop-up that is hidden or has no fields.
           RootFunction("typingField", {},
                        If(Eq(R("modal"), Lit("ask")),
                           If(Less(R("askSelected"), Length(R("askFields"))),
                              Return(Add(Lit("askValue"), R("askSelected")))) +
                               ReturnNothing()) +
                            If(Not(Eq(R("modal"), Lit(""))), ReturnNothing()) + Return(R("typing"))) +
           RootFunction(
               "onKey", {"code", "ascii", "controller"},
               // A typed key the screen maps (Tab) presses its name; Return
               // presses select where letters type (the pad's select may be
               // the letter A there); the others go into the field that takes
               // typing now. Each key that makes the pad's select also types
               // a character (Return 13, A a letter), which comes a frame or
               // more later: "selectPressed" marks a select already pressed
               // where letters do not type, whose Return is no second press
               // even if a field shows by the time it comes.
               If(Less(Var("controller"), Num(0)),
                  Local("typedName", Index(R("keymap"), Add(Lit("c"), Var("ascii")))) +
                      If(Not(IsUndefined(Var("typedName"))),
                         Drop(CallRoot("press", {Var("typedName")})) + ReturnNothing()) +
                      Local("pressed", R("selectPressed")) + SetRoot("selectPressed", False()) +
                      If(Eq(Var("ascii"), Num(kSampleTypedReturn)),
                         If(And(Not(Eq(Var("pressed"), True())), CallRoot("lettersType")),
                            Local("selectName", Index(R("keymap"), Lit(KeyMember(kSampleKeySelect)))) +
                                If(Not(IsUndefined(Var("selectName"))),
                                   Drop(CallRoot("press", {Var("selectName")})))) +
                             ReturnNothing()) +
                      Local("field", CallRoot("typingField")) +
                      If(Not(IsUndefined(Var("field"))), Drop(CallRoot("type", {Var("field"), Var("ascii")}))) +
                      ReturnNothing()) +
                   If(And(CallRoot("lettersType"),
                          Not(IsUndefined(Index(R("letterKeys"), Add(Lit("k"), Var("code")))))),
                      ReturnNothing()) +
                   If(Eq(Var("code"), Num(kSampleKeySelect)), SetRoot("selectPressed", True())) +
                   Local("name", Index(R("keymap"), Add(Lit("k"), Var("code")))) +
                   If(Not(IsUndefined(Var("name"))), Drop(CallRoot("press", {Var("name")})))) +
           // Printable characters are added, the backspace takes the last off.
           RootFunction("type", {"field", "ascii"},
                        Local("text", Index(Var("_root"), Var("field"))) +
                            If(Eq(Var("ascii"), Num(8)),
                               Set("text", Call(Var("text"), "substr", {Num(0), Sub(Length(Var("text")), Num(1))})),
                               If(And(Not(Less(Var("ascii"), Num(32))), Less(Var("ascii"), Num(127))),
                                  Set("text", Add(Var("text"), Call(Var("String"), "fromCharCode", {Var("ascii")}))))) +
                            SetIndex(Var("_root"), Var("field"), Var("text")) + Drop(CallRoot("typed")));
}

Code LetterKeys() {
    Code code;
    for (int key : kSampleLetterKeys) code += SetMember(R("letterKeys"), KeyMember(key), True());
    return code;
}

// press(name): a pop-up takes only its own buttons; "do_NAME" handles a
// button, "do_PREFIX" (index) a list row.
Code Press() {
    const Code handler = Add(Lit("do_"), Var("name"));
    const Code prefix = Call(Var("name"), "substr", {Num(0), Sub(Length(Var("name")), Num(1))});
    return RootFunction(
        "press", {"name"},
        If(And(Not(Eq(R("modal"), Lit(""))), Not(Eq(Call(Var("name"), "indexOf", {R("modal")}), Num(0)))),
           ReturnNothing()) +
            If(Not(IsUndefined(Index(Var("_root"), handler))),
               Drop(CallNamed(Var("_root"), handler)) + ReturnNothing()) +
            Local("row", Add(Lit("do_"), prefix)) +
            If(Not(IsUndefined(Index(Var("_root"), Var("row")))),
               Drop(CallNamed(Var("_root"), Var("row"),
                              {Call(Var("name"), "substr", {Sub(Length(Var("name")), Num(1))}) + "tonumber\n"}))));
}

// The pop-ups: shown over the screen with their own keys, hidden again.
Code PopUps() {
    return RootFunction("modalShow", {"panel"},
                        SetRoot("modal", Var("panel")) +
                            SetMember(Index(Var("_root"), Var("panel")), "_visible", True()) +
                            SetRoot("screenKeys", R("keymap")) +
                            SetRoot("keymap", Index(Var("_root"), Add(Var("panel"), Lit("Keys"))))) +
           RootFunction("modalHide", {},
                        If(Not(Eq(R("modal"), Lit(""))),
                           SetMember(Index(Var("_root"), R("modal")), "_visible", False()) + SetRoot("modal", Lit("")) +
                               SetRoot("keymap", R("screenKeys")))) +
           // An alert: its head and body, and what its OK leads to.
           RootFunction("alertShow", {"head", "body", "then"},
                        Drop(CallRoot("modalHide")) + SetMember(R("alert"), "head", Var("head")) +
                            SetMember(R("alert"), "body", Var("body")) +
                            SetMember(Member(R("alert"), "alertOk"), "label", LText("QUIB_OK")) +
                            SetRoot("afterAlert", Var("then")) + Drop(CallRoot("modalShow", {Lit("alert")}))) +
           RootFunction("do_alertOk", {},
                        Drop(CallRoot("modalHide")) + Local("then", R("afterAlert")) + SetRoot("afterAlert", Undef()) +
                            If(Not(IsUndefined(Var("then"))), SetRoot("afterAlertCall", Var("then")) +
                                                                  Drop(CallRoot("afterAlertCall")))) +
           // A user's actions, as the SDK lists them for that user (it learns
           // about the user over a few frames: the list is read again while
           // the pop-up shows). Only what can be done now is offered; Up and
           // Down choose one, Return runs it, the pop-up's own button cancels.
           RootFunction("popupShow", {"user"},
                        SetRoot("popupUser", Var("user")) + SetRoot("popupFrames", Num(0)) +
                            SetRoot("popupSelected", Num(0)) + SetRoot("popupFirst", Num(0)) +
                            Drop(A("QUIB_ActionPopupAdaptor", "InitializeAdaptor", {Var("user"), Num(0)})) +
                            SetMember(R("popup"), "head", Var("user")) + Drop(CallRoot("popupRead")) +
                            SetMember(R("popupKeys"), KeyMember(kSampleKeySelect), Lit("popupRun")) +
                            Drop(CallRoot("modalShow", {Lit("popup")}))) +
           // The pop-up's own button cancels; kicking and muting have no call
           // in the binding layer that would carry them out (and no voice
           // runs here), so the screens leave them out.
           SetRoot("popupLeftOut", New("Object")) +
           SetMember(R("popupLeftOut"), "QUIB_CANCEL", True()) + SetMember(R("popupLeftOut"), "QUIB_AP_KICK", True()) +
           SetMember(R("popupLeftOut"), "QUIB_MUTE", True()) + SetMember(R("popupLeftOut"), "QUIB_UNMUTE", True()) +
           // Comparing the player's statistics with his own compares nothing;
           // on the set-up the player is in a game already: he joins another
           // from the lobby.
           RootFunction("popupLeavesOut", {"id"},
                        If(And(Eq(Var("id"), Lit("QUIB_COMPARE_STATS")),
                               Eq(R("popupUser"), A("QUIB_GeneralAdaptor", "GetLocalUserName"))),
                           Return(True())) +
                            Return(And(Eq(Var("id"), Lit("QUIB_JOIN_SESSION")), Eq(R("screen"), Lit("setup"))))) +
           RootFunction(
               "popupRead", {},
               Local("all", A("QUIB_ActionPopupAdaptor", "GetActions")) + SetRoot("popupActions", New("Array")) +
                   SetRoot("popupLines", New("Array")) +
                   If(Not(IsUndefined(Var("all"))),
                      For("i", Length(Var("all")),
                          Local("action", At(Var("all"), Var("i"))) +
                              If(And(And(Member(Var("action"), "enabled"),
                                         IsUndefined(Index(R("popupLeftOut"), Member(Var("action"), "ID")))),
                                     Not(CallRoot("popupLeavesOut", {Member(Var("action"), "ID")}))),
                                 Push(R("popupActions"), Var("action")) +
                                     Push(R("popupLines"), L(Member(Var("action"), "label")))))) +
                   If(Eq(Length(R("popupLines")), Num(0)), Push(R("popupLines"), LText("ONLINE_NO_ACTIONS"))) +
                   Drop(CallRoot("popupFill"))) +
           // The rows show the actions from popupFirst on, the chosen one
           // among them: the list scrolls with the choice.
           RootFunction("popupFill", {},
                        If(Not(Less(R("popupSelected"), Length(R("popupActions")))), SetRoot("popupSelected", Num(0))) +
                            If(Less(R("popupSelected"), R("popupFirst")), SetRoot("popupFirst", R("popupSelected"))) +
                            If(Not(Less(R("popupSelected"), Add(R("popupFirst"), Num(kPopUpRows)))),
                               SetRoot("popupFirst", Sub(R("popupSelected"), Num(kPopUpRows - 1)))) +
                            Local("selected", Sub(R("popupSelected"), R("popupFirst"))) +
                            If(Eq(Length(R("popupActions")), Num(0)), Set("selected", Num(-1))) +
                            Drop(CallRoot("fill", {R("popup"), Lit("popupAction"), Num(kPopUpRows),
                                                   Call(R("popupLines"), "slice", {R("popupFirst")}),
                                                   Var("selected")}))) +
           RootFunction("do_popupUp", {},
                        If(Less(Num(0), R("popupSelected")),
                           SetRoot("popupSelected", Sub(R("popupSelected"), Num(1))) + Drop(CallRoot("popupFill")))) +
           RootFunction("do_popupDown", {},
                        If(Less(Add(R("popupSelected"), Num(1)), Length(R("popupActions"))),
                           SetRoot("popupSelected", Add(R("popupSelected"), Num(1))) + Drop(CallRoot("popupFill")))) +
           RootFunction("do_popupRun", {}, Drop(CallRoot("popupRun", {R("popupSelected")}))) +
           RootFunction("do_popupAction", {"row"}, Drop(CallRoot("popupRun", {Add(R("popupFirst"), Var("row"))}))) +
           RootFunction("popupTick", {},
                        SetRoot("popupFrames", Add(R("popupFrames"), Num(1))) +
                            If(Less(Num(15), R("popupFrames")),
                               SetRoot("popupFrames", Num(0)) + Drop(CallRoot("popupRead")))) +
           // Every action ends on screen. Invite goes out through the user
           // adaptor's invitation, as the screen sends it, and only with a
           // game to invite to; the statistics actions show the player's
           // book of results through the career adaptor; the friend and
           // block actions say what the lobby answered; an action the SDK
           // only hands to the platform's own overlay says that this
           // computer has none.
           RootFunction("popupRun", {"i"},
                        If(Not(Less(Var("i"), Length(R("popupActions")))), ReturnNothing()) +
                            Local("action", At(R("popupActions"), Var("i"))) + Local("id", Member(Var("action"), "ID")) +
                            SetRoot("popupDone", Var("id")) + SetRoot("popupLabel", L(Member(Var("action"), "label"))) +
                            Drop(CallRoot("modalHide")) +
                            // The SDK's action only says that the user's game can
                            // be joined; the match-up adaptor joins it.
                            If(Eq(Var("id"), Lit("QUIB_JOIN_SESSION")),
                               Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor")) +
                                   If(R("busy"), ReturnNothing()) + SetRoot("busy", True()) +
                                   Waits("ONLINE_JOINING", "cancelMatchup") +
                                   Drop(A("QUIB_MatchupAdaptor", "JoinUsersSession", {R("popupUser")})) +
                                   ReturnNothing()) +
                            If(Or(Eq(Var("id"), Lit("QUIB_INVITE")), Eq(Var("id"), Lit("QUIB_OL_INVITEGAME"))),
                               Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor")) +
                                   If(Not(A("QUIB_GameSetupAdaptor", "IsInGameSession")),
                                      Alert(R("popupUser"), LText("ONLINE_INVITE_NO_GAME")),
                                      Waits("ONLINE_INVITING") + SetRoot("invitee", R("popupUser")) +
                                          Drop(A("QUIB_UserAdaptor", "SendGameInvite", {R("popupUser"), Lit("")}))) +
                                   ReturnNothing()) +
                            If(Or(Or(Eq(Var("id"), Lit("QUIB_VIEW_CAREER")), Eq(Var("id"), Lit("QUIB_OL_VIEWSTATS"))),
                                  Eq(Var("id"), Lit("QUIB_COMPARE_STATS"))),
                               Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor")) +
                                   Drop(CallRoot("statsShow", {R("popupUser"), Eq(Var("id"), Lit("QUIB_COMPARE_STATS")),
                                                               R("popupLabel")})) +
                                   ReturnNothing()) +
                            Waits("ONLINE_WORKING", "cancelAction") +
                            Drop(A("QUIB_ActionPopupAdaptor", "ExecuteAction", {Var("id")}))) +
           RootFunction("cancelAction", {}, Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor"))) +
           RootFunction("do_popupClose", {},
                        Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor")) + Drop(CallRoot("modalHide"))) +
           // What the pop-up's action led to.
           RootFunction("popupEvent", {"e", "p"},
                        If(EventIs("EVENT_ACTIONPOPUP_SUCCESS"),
                           Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor")) + SetRoot("message", Lit("")) +
                               Alert(R("popupLabel"), LText("ONLINE_ON_THE_HUD"))) +
                            If(EventIs("EVENT_ACTIONPOPUP_FAILURE"),
                               SetRoot("message", Lit("")) + Alert(R("popupLabel"), LText("ONLINE_ACTION_FAILED"))) +
                            ListAnswers() +
                            If(EventIs("EVENT_USER_INVITE_SUCCESS"),
                               SetRoot("message", Concat({LText("ONLINE_INVITED"), Lit(" "), R("invitee")})) +
                                   SetRoot("noteFrames", Num(kNoteFrames))) +
                            // The invited user's answer, when it is no.
                            If(EventIs("EVENT_GAME_INVITE_DECLINED"),
                               SetRoot("message", Concat({LText("ONLINE_INVITE_DECLINED"), Lit(" "), Var("p")})) +
                                   SetRoot("noteFrames", Num(kNoteFrames))) +
                            If(EventIs("EVENT_GAME_INVITE_BUSY"),
                               SetRoot("message", Concat({LText("ONLINE_INVITEE_BUSY"), Lit(" "), Var("p")})) +
                                   SetRoot("noteFrames", Num(kNoteFrames))) +
                            If(EventIs("EVENT_USER_INVITE_SEND_FAILURE"),
                               SetRoot("message", Lit("")) + Alert(R("invitee"), LText("ONLINE_INVITEE_GONE"))) +
                            If(EventIs("EVENT_USER_INVITE_FAILURE"),
                               SetRoot("message", Lit("")) + Alert(R("invitee"), LText("ONLINE_INVITE_FAILED"))) +
                            StatsAnswers()) +
           // The player's book of results ("Results": won, lost, drawn) as
           // the career adaptor loads it, under the action's own name (VIEW
           // CAREER ...); comparing loads the local player's book after the
           // other's.
           RootFunction("statsShow", {"user", "compare", "head"},
                        If(IsUndefined(Var("QUIB_CareerAdaptor")),
                           Alert(Var("user"), LText("QUIB_OL_STATS_LOAD_FAILURE")) + ReturnNothing()) +
                            SetRoot("statsUser", Var("user")) + SetRoot("statsCompare", Var("compare")) +
                            SetRoot("statsHead", Var("head")) +
                            SetRoot("statsLines", New("Array")) + SetRoot("statsOwn", False()) +
                            Waits("ONLINE_LOADING", "cancelStats") + Drop(CallRoot("statsLoad", {Var("user")}))) +
           RootFunction("cancelStats", {},
                        Drop(A("QUIB_CareerAdaptor", "TerminateAdaptor")) + SetRoot("statsUser", Undef())) +
           RootFunction("statsLoad", {"user"},
                        Drop(A("QUIB_CareerAdaptor", "TerminateAdaptor")) +
                            Drop(A("QUIB_CareerAdaptor", "InitializeAdaptor", {Var("user")})) +
                            Drop(A("QUIB_CareerAdaptor", "LoadStatbook", {Lit(kResultsBook)}))) +
           RootFunction("statsDone", {"text"},
                        Drop(A("QUIB_CareerAdaptor", "TerminateAdaptor")) + SetRoot("statsUser", Undef()) +
                            SetRoot("message", Lit("")) + Alert(R("statsHead"), Var("text")));
}

// The lobby's answers to the friend and block list actions, each in words.
Code ListAnswers() {
    struct Answer {
        const char* event;
        const char* text;
    };
    static const Answer kAnswers[] = {
        {"EVENT_ADD_FRIEND_ACTION_SUCCESS", "ONLINE_FRIEND_ADDED"},
        {"EVENT_ADD_FRIEND_ACTION_FAILURE_DUPLICATE", "ONLINE_ALREADY_FRIEND"},
        {"EVENT_ADD_FRIEND_ACTION_FAILURE_FULL", "ONLINE_FRIENDS_FULL"},
        {"EVENT_ADD_FRIEND_ACTION_FAILURE_UNKNOWN", "ONLINE_LIST_REFUSED"},
        {"EVENT_BLOCK_FRIEND_ACTION_SUCCESS", "ONLINE_BLOCKED"},
        {"EVENT_BLOCK_FRIEND_ACTION_FAILURE_DUPLICATE", "ONLINE_ALREADY_BLOCKED"},
        {"EVENT_BLOCK_FRIEND_ACTION_FAILURE_FULL", "ONLINE_BLOCKS_FULL"},
        {"EVENT_BLOCK_FRIEND_ACTION_FAILURE_UNKNOWN", "ONLINE_LIST_REFUSED"},
        {"EVENT_REMOVE_FRIEND_ACTION_SUCCESS", "ONLINE_FRIEND_REMOVED"},
        {"EVENT_REMOVE_FRIEND_ACTION_FAILURE_NOT_EXIST", "ONLINE_NOT_A_FRIEND"},
        {"EVENT_REMOVE_FRIEND_ACTION_FAILURE_UNKNOWN", "ONLINE_LIST_REFUSED"},
        {"EVENT_REMOVE_BLOCK_ACTION_SUCCESS", "ONLINE_UNBLOCKED"},
        {"EVENT_REMOVE_BLOCK_ACTION_FAILURE_NOT_EXIST", "ONLINE_NOT_BLOCKED"},
        {"EVENT_REMOVE_BLOCK_ACTION_FAILURE_UNKNOWN", "ONLINE_LIST_REFUSED"},
    };
    Code code;
    for (const Answer& a : kAnswers)
        code += If(EventIs(a.event), SetRoot("message", Lit("")) + Alert(R("popupUser"), LText(a.text)));
    return code;
}

// The statistics' answers: a line per book, "Bob: WON 0, LOST 1, DRAWN 0"
// (the book's own column names in the screens' capitals), or "Bob: NO
// RESULTS YET." for a player the book has no line of.
Code StatsAnswers() {
    const Code row = At(Var("rows"), Var("i"));
    const Code noBook = And(EventIs("EVENT_CAREER_STATS_DOWNLOAD_FAILURE"), Eq(Var("p"), Lit("QUIB_OLD_PLAYER_ERR")));
    return If(And(Or(EventIs("EVENT_CAREER_STATS_DOWNLOAD_SUCCESS"), noBook), Not(IsUndefined(R("statsUser")))),
              Local("line", Lit("")) +
                  If(R("statsOwn"), Set("line", LText("ONLINE_YOU")), Set("line", R("statsUser"))) +
                  Set("line", Add(Var("line"), Lit(":"))) +
                  If(EventIs("EVENT_CAREER_STATS_DOWNLOAD_SUCCESS"),
                     Local("rows", A("QUIB_CareerAdaptor", "GetStats")) +
                         If(Not(IsUndefined(Var("rows"))),
                            For("i", Length(Var("rows")),
                                If(Less(Num(0), Var("i")), Set("line", Add(Var("line"), Lit(",")))) +
                                    Set("line", Concat({Var("line"), Lit(" "),
                                                        Call(Member(row, "description"), "toUpperCase"), Lit(" "),
                                                        Member(row, "data")})))),
                     Set("line", Concat({Var("line"), Lit(" "), LText("ONLINE_NO_RESULTS")}))) +
                  Push(R("statsLines"), Var("line")) +
                  If(And(R("statsCompare"), Not(R("statsOwn"))),
                     SetRoot("statsOwn", True()) + Drop(CallRoot("statsLoad", {Undef()})) + ReturnNothing()) +
                  Drop(CallRoot("statsDone",
                                {Call(R("statsLines"), "join", {Call(Var("String"), "fromCharCode", {Num(13)})})})) +
                  ReturnNothing()) +
           If(And(EventIs("EVENT_CAREER_STATS_DOWNLOAD_FAILURE"), Not(IsUndefined(R("statsUser")))),
              Drop(CallRoot("statsDone", {Concat({LText("ONLINE_NO_STATISTICS"), Lit(" "), L(Var("p"))})})));
}

// fill(clip, prefix, count, lines, selected): rows prefix0.. show the
// lines, the selected one marked; rows without a line hide.
Code Lists() {
    const Code row = Index(Var("clip"), Add(Var("prefix"), Var("i")));
    const Code line = At(Var("lines"), Var("i"));
    return // How many of `count` lines `rows` rows show: a row chosen is one of them.
           RootFunction("rowsShown", {"count", "rows"},
                        If(Less(Var("rows"), Var("count")), Return(Var("rows"))) + Return(Var("count"))) +
           RootFunction("fill", {"clip", "prefix", "count", "lines", "selected"},
                        For("i", Var("count"),
                            If(Less(Var("i"), Length(Var("lines"))),
                               SetMember(row, "_visible", True()) +
                                   SetMember(row, "t", line) +
                                   If(Eq(Var("i"), Var("selected")), SetMember(row, "t", Add(Lit("> "), line))),
                               SetMember(row, "_visible", False()))));
}

// The user rows of the lobby and the set-up: a click on a row opens that
// user's actions; Tab moves the choice along the rows (the row marked) and
// past the last back to none, Return then opens the chosen user's actions.
// On the set-up a chosen user takes the keys from the chat line.
Code UserRows() {
    return RootFunction("do_u", {"i"},
                        If(Less(Var("i"), Length(R("userNames"))),
                           Drop(CallRoot("popupShow", {At(R("userNames"), Var("i"))})))) +
           // The player's own row is no one to choose.
           RootFunction("do_nextUser", {},
                        SetRoot("userFocus", Add(R("userFocus"), Num(1))) +
                            If(Eq(At(R("userNames"), R("userFocus")), A("QUIB_GeneralAdaptor", "GetLocalUserName")),
                               SetRoot("userFocus", Add(R("userFocus"), Num(1)))) +
                            Drop(CallRoot("userFocusShow"))) +
           RootFunction("userFocusShow", {},
                        If(Not(Less(R("userFocus"), CallRoot("rowsShown", {Length(R("userNames")), Num(kUserRows)}))), SetRoot("userFocus", Num(-1))) +
                            If(Eq(R("screen"), Lit("lobby")), Drop(CallRoot("lobbyShow"))) +
                            If(Eq(R("screen"), Lit("setup")),
                               If(Less(R("userFocus"), Num(0)), SetRoot("typing", Lit("chatLine")),
                                  SetRoot("typing", Undef())) +
                                   Drop(CallRoot("setUpUsersShow")))) +
           RootFunction("do_choose", {},
                        If(Not(Less(R("userFocus"), Num(0))),
                           Drop(CallRoot("do_u", {R("userFocus")})) + ReturnNothing()) +
                            If(Eq(R("screen"), Lit("lobby")), Drop(CallRoot("do_join")))) +
           // A screen with user rows: Tab and Return as above.
           RootFunction("userKeys", {},
                        SetRoot("userFocus", Num(-1)) +
                            SetMember(R("keymap"), TypedKeyMember(kSampleTypedTab), Lit("nextUser")) +
                            SetMember(R("keymap"), KeyMember(kSampleKeySelect), Lit("choose")));
}

// ---- The screens -----------------------------------------------------------

// The root timeline to the frame in "frame": one of the frames the online
// screens lead to.
std::string KeyMember(int key);

// The question pop-up, which every question of the online service shows:
// askShow(head, body, choices, fields, then) shows the texts, one button a
// choice (listOf the string database's names: the first is yes, the second
// no, the third the other answer), and a row a field (askFieldOf: its
// label's name, its first value, whether it is secret, its most
// characters), and calls then(choice, values) with the choice's index and
// the values typed once a choice is made. Keys: Right and select the first
// (with fields, select is Return: the letter A types), Left the second, Up
// the third, Down the next field; typed characters go into the field
// marked.
Code AskPopUp() {
    const Code ask = R("ask");
    const Code keys = R("askKeys");
    const Code fields = R("askFields");
    const Code field = At(fields, Var("i"));
    const Code value = Index(Var("_root"), Add(Lit("askValue"), Var("i")));
    const std::vector<std::string> buttons = {"askYes", "askNo", "askOther"};
    Code showButtons;
    for (size_t b = 0; b < buttons.size(); ++b) {
        const Code button = Member(ask, buttons[b]);
        const int index = int(b);
        showButtons += If(Less(Num(index), Length(Var("choices"))),
                          SetMember(button, "_visible", True()) +
                              SetMember(button, "label", L(At(Var("choices"), Num(index)))),
                          SetMember(button, "_visible", False()));
    }
    const auto keyTo = [&](int key, const Code& when, const std::string& name) {
        return If(when, SetMember(keys, KeyMember(key), Lit(name)), SetMember(keys, KeyMember(key), Undef()));
    };
    return RootFunction("listOf", {"a", "b", "c"},
                        Local("list", New("Array")) + If(Not(IsUndefined(Var("a"))), Push(Var("list"), Var("a"))) +
                            If(Not(IsUndefined(Var("b"))), Push(Var("list"), Var("b"))) +
                            If(Not(IsUndefined(Var("c"))), Push(Var("list"), Var("c"))) + Return(Var("list"))) +
           RootFunction("askFieldOf", {"label", "value", "secret", "most"},
                        Local("f", New("Object")) + SetMember(Var("f"), "label", Var("label")) +
                            If(IsUndefined(Var("value")), Set("value", Lit(""))) +
                            SetMember(Var("f"), "value", Var("value")) + SetMember(Var("f"), "secret", Var("secret")) +
                            SetMember(Var("f"), "most", Var("most")) + Return(Var("f"))) +
           RootFunction(
               "askShow", {"head", "body", "choices", "fields", "then"},
               Drop(CallRoot("modalHide")) + If(IsUndefined(Var("fields")), Set("fields", New("Array"))) +
                   SetMember(ask, "head", Var("head")) + SetMember(ask, "body", Var("body")) +
                   SetRoot("askChoices", Var("choices")) + SetRoot("askFields", Var("fields")) +
                   SetRoot("askThen", Var("then")) + showButtons +
                   For("i", Num(kAskFields),
                       SetIndex(Var("_root"), Add(Lit("askValue"), Var("i")),
                                If(Less(Var("i"), Length(fields)), Member(field, "value"), Lit("")))) +
                   keyTo(kSampleKeyRight, Less(Num(0), Length(Var("choices"))), "askYes") +
                   keyTo(kSampleKeySelect, Less(Num(0), Length(Var("choices"))), "askYes") +
                   keyTo(kSampleKeyLeft, Less(Num(1), Length(Var("choices"))), "askNo") +
                   keyTo(kSampleKeyUp, Less(Num(2), Length(Var("choices"))), "askOther") +
                   keyTo(kSampleKeyDown, Less(Num(1), Length(fields)), "askNext") +
                   Drop(CallRoot("askSelect", {Num(0)})) + Drop(CallRoot("askTick")) +
                   Drop(CallRoot("modalShow", {Lit("ask")}))) +
           // The field i takes the typing.
           RootFunction("askSelect", {"i"}, SetRoot("askSelected", Var("i"))) +
           RootFunction("do_askField", {"i"},
                        If(And(Eq(R("modal"), Lit("ask")), Less(Var("i"), Length(fields))),
                           Drop(CallRoot("askSelect", {Var("i")})))) +
           RootFunction("do_askNext", {},
                        Local("next", Add(R("askSelected"), Num(1))) +
                            If(Not(Less(Var("next"), Length(fields))), Set("next", Num(0))) +
                            Drop(CallRoot("askSelect", {Var("next")}))) +
           // Each frame: the rows show the fields, a secret one as stars; a
           // character past a field's most is refused.
           RootFunction(
               "askTick", {},
               Local("lines", New("Array")) +
                   For("i", Length(fields),
                       If(Less(Member(field, "most"), Length(value)),
                          SetIndex(Var("_root"), Add(Lit("askValue"), Var("i")),
                                   Call(value, "substr", {Num(0), Member(field, "most")}))) +
                           Local("shown", value) +
                           If(Member(field, "secret"),
                              Set("shown", Lit("")) +
                                  For("j", Length(value), Set("shown", Add(Var("shown"), Lit("*"))))) +
                           Push(Var("lines"), Concat({L(Member(field, "label")), Lit(": "), Var("shown")}))) +
                   Drop(CallRoot("fill", {ask, Lit("askField"), Num(kAskFields), Var("lines"), R("askSelected")}))) +
           // A click on a hidden pop-up's button is no answer.
           RootFunction("askAnswer", {"choice"},
                        If(And(Eq(R("modal"), Lit("ask")), Less(Var("choice"), Length(R("askChoices")))),
                           Local("values", New("Array")) +
                               For("i", Length(fields), Push(Var("values"), value)) +
                               SetRoot("askCall", R("askThen")) + SetRoot("askThen", Undef()) +
                               Drop(CallRoot("modalHide")) +
                               Drop(CallRoot("askCall", {Var("choice"), Var("values")})))) +
           RootFunction("do_askYes", {}, Drop(CallRoot("askAnswer", {Num(0)}))) +
           RootFunction("do_askNo", {}, Drop(CallRoot("askAnswer", {Num(1)}))) +
           RootFunction("do_askOther", {}, Drop(CallRoot("askAnswer", {Num(2)})));
}

// The question pop-up with the string database's texts `head` and `body`,
// the answers `choices` (their names; at most three) and `fields` (a list
// of askFieldOf, or undefined); the answer calls the _root function `then`.
Code Ask(const std::string& head, const std::string& body, const std::vector<std::string>& choices, const Code& fields,
         const std::string& then) {
    std::vector<Code> names;
    for (size_t i = 0; i < 3; ++i) names.push_back(i < choices.size() ? Named(choices[i]) : Undef());
    return Drop(CallRoot("askShow", {LText(head), LText(body), CallRoot("listOf", names), fields, R(then)}));
}

Code GoFrames() {
    Code code;
    for (int frame : {0, 1, kSampleMatchFrame, kSampleSignInFrame, kSampleLobbyFrame, kSampleSetUpFrame,
                      kSampleBoardFrame})
        code += If(Eq(Var("frame"), Num(frame)), RootTo(frame));
    return code;
}

Code Common() {
    const Code row = Concat({Lit("_root."), Var("prefix"), Var("i")}) + "getvariable\n";
    return
           // Each frame of a screen: its own tick, and a shown pop-up's.
           RootFunction("frameTick", {},
                        If(Less(Num(0), R("noteFrames")), SetRoot("noteFrames", Sub(R("noteFrames"), Num(1)))) +
                            If(Less(Num(0), R("waitFrames")),
                               If(Eq(R("message"), R("waitText")),
                                  SetRoot("waitFrames", Sub(R("waitFrames"), Num(1))) +
                                      If(Eq(R("waitFrames"), Num(0)), Drop(CallRoot("waitEnded"))),
                                  SetRoot("waitFrames", Num(0)))) +
                            If(Not(IsUndefined(R("tick"))), Drop(CallRoot("tick"))) +
                            If(Eq(R("modal"), Lit("popup")), Drop(CallRoot("popupTick"))) +
                            If(Eq(R("modal"), Lit("ask")), Drop(CallRoot("askTick")))) +
           // A wait without an answer: called off, and said.
           RootFunction("waitEnded", {},
                        Local("cancel", R("waitCancel")) + SetRoot("waitCancel", Undef()) + SetRoot("busy", False()) +
                            SetRoot("message", Lit("")) +
                            If(Not(IsUndefined(Var("cancel"))), SetRoot("waitCancelCall", Var("cancel")) +
                                                                     Drop(CallRoot("waitCancelCall"))) +
                            Drop(CallRoot("alertShow", {LText("QUIB_WARNING"), LText("ONLINE_NO_ANSWER"), R("waitThen")}))) +
           // What a screen shows, read back: a value by its path from _root,
           // and the texts of the visible rows prefix0, prefix1 ... (a path
           // from _root) joined by ",".
           RootFunction("Read", {"path"}, Return(Add(Lit("_root."), Var("path")) + "getvariable\n")) +
           RootFunction("Rows", {"prefix"},
                        Local("texts", New("Array")) + Local("i", Num(0)) +
                            While(Not(IsUndefined(row)),
                                  If(Member(row, "_visible"), Push(Var("texts"), Member(row, "t"))) + Increment("i")) +
                            Return(Call(Var("texts"), "join", {Lit(",")}))) +
           RootFunction("L", {"key"},
                        Return(A("LocalizationAdaptor", "GetLocalizedString", {Var("key")}))) +
           // A pop-up is hidden whole before the frame changes: none is left
           // drawn that the script no longer knows of.
           RootFunction("go", {"frame"},
                        Drop(CallRoot("modalHide")) + SetRoot("modal", Lit("")) + SetRoot("handle", Undef()) + SetRoot("tick", Undef()) +
                            SetRoot("typing", Undef()) + SetRoot("screenTypes", False()) +
                            SetRoot("keymap", New("Object")) + GoFrames()) +
           // Each screen starts clean: no pop-up, no handlers of the last.
           RootFunction("resetScreen", {},
                        SetRoot("noteFrames", Num(0)) + SetRoot("waitFrames", Num(0)) + SetRoot("modal", Lit("")) +
                            SetRoot("handle", Undef()) + SetRoot("tick", Undef()) +
                            SetRoot("typing", Undef()) + SetRoot("screenTypes", False()) + SetRoot("message", Lit("")));
}

Code SignIn() {
    return RootFunction("enterSignIn", {},
                        SetRoot("screen", Lit("signin")) +
                        SetRoot("handle", R("signInEvents")) + SetRoot("signingIn", False()) +
                            SetRoot("message", Lit(""))) +
           RootFunction("do_signIn", {},
                        If(Not(R("signingIn")), SetRoot("signingIn", True()) + SetRoot("signInAlert", Undef()) +
                                                    Status("CONNECTING") +
                                                    Drop(A("QUIB_LoginAdaptor", "StartLogin", {Num(0)})))) +
           RootFunction("do_back", {},
                        If(R("signingIn"), Drop(A("QUIB_LoginAdaptor", "CancelLogin"))) + Go(1)) +
           // The login's alert, in the string database's words; its OK
           // answers it and the form shows again.
           RootFunction("answerLoginAlert", {},
                        Drop(A("QUIB_LoginAdaptor", "ProcessAlert", {Num(0)})) + SetRoot("message", Lit(""))) +
           RootFunction(
               "signInEvents", {"a", "e", "p"},
               Drop(CallRoot("signInQuestion", {Var("e")})) + Drop(CallRoot("signInUpdate", {Var("e"), Var("p")})) +
               If(EventIs("EVENT_LOGIN_WEB_OFFER"), Drop(A("QUIB_LoginAdaptor", "LoginWebOfferContinue"))) +
                   If(EventIs("EVENT_LOGIN_SUCCESS"),
                      SetRoot("online", True()) + SetRoot("signingIn", False()) + Go(kSampleLobbyFrame)) +
                   // The server's reason of a refusal, when it gave one (the
                   // alert's footer), follows the alert's own words.
                   If(EventIs("EVENT_LOGIN_ALERT"),
                      Local("alert", A("QUIB_LoginAdaptor", "GetAlert")) + SetRoot("message", Lit("")) +
                          Local("body", L(Member(Var("alert"), "body"))) +
                          If(Not(Eq(Member(Var("alert"), "footer"), Lit(""))),
                             Set("body", Concat({Var("body"), Lit(" "), LText("ONLINE_SERVER_SAYS"), Lit(" "),
                                                 Member(Var("alert"), "footer"), Lit(".")}))) +
                          Alert(L(Member(Var("alert"), "header")), Var("body"), "answerLoginAlert")) +
                   // The first failure ends the sign-in and says why; a later one
                   // of the same sign-in (a failed stage reports its own cause,
                   // then the login its general one) keeps those words.
                   If(And(Or(EventStarts("EVENT_LOGIN_FAILURE"), EventIs("EVENT_LOGIN_ABORTED")), R("signingIn")),
                      SetRoot("signingIn", False()) +
                          If(Eq(R("modal"), Lit("")),
                             Local("parts", Call(Var("p"), "split", {Lit(":")})) +
                                 Local("reason", At(Var("parts"), Sub(Length(Var("parts")), Num(1)))) +
                                 If(Eq(Var("reason"), Lit("")), Set("reason", Lit("QUIB_SIGNIN_REQUIRED"))) +
                                 SetRoot("message", L(Var("reason"))) +
                                 // An answer that ends the sign-in says why.
                                 If(Not(IsUndefined(R("signInAlert"))),
                                    Alert(LText("QUIB_WARNING"), L(R("signInAlert"))) +
                                        SetRoot("signInAlert", Undef())))));
}

// The questions a sign-in asks on its way, each in the question pop-up,
// answered through the login adaptor: the terms, the sharing question, the
// account forms (a new account, an e-mail in use, a closed account, a
// parent's e-mail and its resend) and the welcome.
Code SignInQuestions() {
    const Code login = Var("QUIB_LoginAdaptor");
    const Code info = Var("info");
    const Code mailField = CallRoot(
        "listOf", {CallRoot("askFieldOf", {Named("ONLINE_EMAIL"), Member(info, "acct_email"), False(), Num(256)}),
                   Undef(), Undef()});
    const Code parentFields = CallRoot(
        "listOf", {CallRoot("askFieldOf", {Named("ONLINE_PARENT_EMAIL"), Member(info, "acct_pmail"), False(), Num(256)}),
                   Undef(), Undef()});
    const auto form = [&](const std::string& event, const std::string& head, const std::string& body,
                          const std::vector<std::string>& choices, const Code& fields, bool parent) {
        return If(EventIs(event), Local("info", Call(login, "GetKernovaAccountInfo")) +
                                      Ask(head, body, choices, fields, parent ? "answerParent" : "answerAccount"));
    };
    const auto welcome = [&](const std::string& kind, const std::string& body) {
        return If(EventIs("EVENT_LOGIN_KERNOVA_WELCOME_MESSAGE_" + kind),
                  Ask("ONLINE_WELCOME_HEAD", body, {"ONLINE_CONTINUE"}, Undef(), "answerWelcome"));
    };
    const Code onward = Status("CONNECTING");
    const Code yes = Eq(Var("choice"), Num(0));
    return RootFunction(
               "signInQuestion", {"e"},
               If(EventIs("EVENT_LOGIN_TOS_NOT_ACCEPTED"),
                  Ask("ONLINE_TERMS_HEAD", "ONLINE_TERMS_BODY", {"ONLINE_ACCEPT", "ONLINE_DECLINE"}, Undef(),
                      "answerTerms")) +
                   If(EventIs("EVENT_LOGIN_SHARE_INFO_NOT_SET"),
                      Ask("ONLINE_SHARE_HEAD", "ONLINE_SHARE_BODY", {"ONLINE_SHARE", "ONLINE_DONT_SHARE"}, Undef(),
                          "answerShare")) +
                   form("EVENT_LOGIN_KERNOVA_ACCOUNT_CREATION", "ONLINE_NEW_ACCOUNT_HEAD", "ONLINE_NEW_ACCOUNT_BODY",
                        {"QUIB_OK", "CANCEL"}, mailField, false) +
                   form("EVENT_LOGIN_KERNOVA_DUPLICATE_ACCOUNT", "ONLINE_DUPLICATE_HEAD", "ONLINE_DUPLICATE_BODY",
                        {"QUIB_OK", "CANCEL", "ONLINE_GET_PASSWORD"}, mailField, false) +
                   form("EVENT_LOGIN_KERNOVA_ACCOUNT_DEACTIVATED", "ONLINE_DEACTIVATED_HEAD",
                        "ONLINE_DEACTIVATED_BODY", {"QUIB_OK", "CANCEL"}, mailField, false) +
                   form("EVENT_LOGIN_KERNOVA_PARENTAL_INFO", "ONLINE_PARENT_HEAD", "ONLINE_PARENT_BODY",
                        {"QUIB_OK", "CANCEL"}, parentFields, true) +
                   form("EVENT_LOGIN_KERNOVA_PARENTAL_INFO_PENDING", "ONLINE_PARENT_HEAD",
                        "ONLINE_PARENT_PENDING_BODY", {"ONLINE_RESEND", "CANCEL"}, parentFields, true) +
                   welcome("CREATE", "ONLINE_WELCOME_NEW") + welcome("ADDED", "ONLINE_WELCOME_ADDED") +
                   welcome("INCOMPLETE", "ONLINE_WELCOME_INCOMPLETE")) +
           // Declining the terms ends the sign-in, with its alert.
           RootFunction("answerTerms", {"choice", "values"},
                        If(Not(yes), SetRoot("signInAlert", Named("ONLINE_TERMS_DECLINED"))) + onward +
                            Drop(Call(login, "SetTOS", {yes}))) +
           RootFunction("answerShare", {"choice", "values"},
                        onward + Drop(Call(login, "SetShareInfo", {yes, yes, yes}))) +
           // OK sends the account's details, the other answer asks for the
           // password of the e-mail typed, Cancel ends the sign-in. A new
           // account takes the password the game signs in with (the form
           // has no password field and says so), so that the game signs in
           // to it later.
           RootFunction("answerAccount", {"choice", "values"},
                        If(Eq(Var("choice"), Num(1)), Drop(Call(login, "CancelLogin")) + ReturnNothing()) + onward +
                            If(Eq(Var("choice"), Num(2)),
                               Drop(Call(login, "KernovaPasswordRequest", {At(Var("values"), Num(0))})) +
                                   ReturnNothing()) +
                            Local("info", Call(login, "GetKernovaAccountInfo")) +
                            SetMember(info, "acct_email", At(Var("values"), Num(0))) +
                            If(Less(Num(1), Length(Var("values"))),
                               SetMember(info, "acct_pass", At(Var("values"), Num(1)))) +
                            Drop(Call(login, "SetKernovaAccountInfo", {info}))) +
           RootFunction("answerParent", {"choice", "values"},
                        If(Eq(Var("choice"), Num(1)), Drop(Call(login, "CancelLogin")) + ReturnNothing()) + onward +
                            Local("info", Call(login, "GetKernovaAccountInfo")) +
                            SetMember(info, "acct_pmail", At(Var("values"), Num(0))) +
                            Drop(Call(login, "SetKernovaAccountInfo", {info}))) +
           RootFunction("answerWelcome", {"choice", "values"},
                        onward + Drop(Call(login, "KernovaWelcomeContinue")));
}

// The product update the sign-in offers: the question pop-up installs it
// or not; the screen says how far it got and that it is in (the sign-in
// then waits: the game must start again). Refused or failed, the sign-in
// ends with its failure's words.
Code SignInUpdate() {
    // The progress: "phase,percent,file,files".
    const Code progress = Call(Var("p"), "split", {Lit(",")});
    const Code phase = At(progress, Num(0));
    return RootFunction("signInUpdate", {"e", "p"},
                        If(EventIs("EVENT_LOGIN_PRODUCT_UPDATE_REQUIRED"),
                           SetRoot("message", Lit("")) +
                               Ask("ONLINE_UPDATE_HEAD", "ONLINE_UPDATE_BODY",
                                   {"ONLINE_UPDATE_INSTALL", "ONLINE_UPDATE_REFUSE"}, Undef(), "answerUpdate")) +
                            // The download says how far it got: of the file's bytes, and which file.
                            If(And(EventIs("EVENT_LOGIN_PRODUCT_UPDATE_PROGRESS"), Eq(phase, Lit("1"))),
                               SetRoot("message", Concat({LText("ONLINE_UPDATE_DOWNLOADING"), Lit(" "),
                                                          At(progress, Num(1)), Lit("% ("), At(progress, Num(2)),
                                                          Lit("/"), At(progress, Num(3)), Lit(")")}))) +
                            If(And(EventIs("EVENT_LOGIN_PRODUCT_UPDATE_PROGRESS"), Eq(phase, Lit("2"))),
                               Status("ONLINE_UPDATE_INSTALLING")) +
                            If(EventIs("EVENT_LOGIN_PRODUCT_UPDATE_COMPLETE"), Status("ONLINE_UPDATE_DONE"))) +
           RootFunction("answerUpdate", {"choice", "values"},
                        If(Eq(Var("choice"), Num(0)), Status("ONLINE_UPDATE_DOWNLOADING")) +
                            Drop(A("QUIB_LoginAdaptor", "ProductUpdateRespond", {Eq(Var("choice"), Num(0))})));
}

Code Lobby() {
    for (const char* speed : {"ONLINE_BALL_0", "ONLINE_BALL_1", "ONLINE_BALL_2"}) NamedTexts().insert(speed);
    const Code users = A("QUIB_LobbyRoomAdaptor", "GetPlayerList");
    const Code entry = At(Var("list"), Var("i"));
    const Code cols = A("QUIB_MatchupAdaptor", "GetSearchResult", {Var("i")});
    return RootFunction("enterLobby", {},
                        SetRoot("screen", Lit("lobby")) +
                        SetRoot("handle", R("lobbyEvents")) + SetRoot("tick", R("lobbyTick")) +
                            SetRoot("users", New("Array")) + SetRoot("userNames", New("Array")) +
                            SetRoot("games", New("Array")) + SetRoot("gameSelected", Num(0)) +
                            SetRoot("searching", False()) + SetRoot("entering", False()) + SetRoot("frames", Num(0)) +
                            SetRoot("busy", False()) + SetRoot("message", Lit("")) +
                            // The ball's speed of the games this player makes (the
                            // game setting "GS1": 0 slow, 1 medium, 2 fast), kept
                            // from visit to visit; slow at first.
                            If(IsUndefined(R("ballSpeed")), SetRoot("ballSpeed", Num(0))) +
                            Drop(CallRoot("showSpeed")) +
                            // Each opening asks the SDK afresh: a list adaptor kept
                            // from an earlier visit would answer from what it read then.
                            Drop(A("QUIB_LobbyListAdaptor", "TerminateAdaptor")) +
                            Drop(A("QUIB_LobbyListAdaptor", "InitializeAdaptor")) +
                            Drop(A("QUIB_LobbyRoomAdaptor", "InitializeAdaptor")) +
                            Drop(A("QUIB_MatchupAdaptor", "TerminateAdaptor")) +
                            Drop(A("QUIB_MatchupAdaptor", "InitializeAdaptor")) + Drop(CallRoot("userKeys")) +
                            Drop(CallRoot("lobbyRefresh"))) +
           // Twice a second: into the lobby's first room, then its users, the
           // open games and whether one of the users invites this player.
           RootFunction("lobbyTick", {},
                        SetRoot("frames", Add(R("frames"), Num(1))) +
                            If(Less(Num(30), R("frames")), SetRoot("frames", Num(0)) + Drop(CallRoot("lobbyRefresh")))) +
           RootFunction(
               "lobbyRefresh", {},
               // Out of the lobby's rooms (a game's own room after a match
               // counts as none), the player goes back into the first.
               Local("room", A("QUIB_LobbyRoomAdaptor", "GetCurrentRoomName")) +
                   If(Or(Eq(Var("room"), Lit("")), Eq(Call(Var("room"), "charAt", {Num(0)}), Lit("$"))),
                      Drop(CallRoot("enterRoom")), Drop(CallRoot("readUsers"))) +
                   If(Not(R("searching")),
                      SetRoot("searching", True()) + Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(104), Num(-1)})) +
                          Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(105), Num(-1)})) +
                          Drop(A("QUIB_MatchupAdaptor", "OptiMatch", {Num(0), Num(5)}))) +
                   Drop(CallRoot("lookForInvitations")) + Drop(CallRoot("lobbyShow"))) +
           RootFunction("enterRoom", {},
                        If(R("entering"), ReturnNothing()) +
                            Local("categories", A("QUIB_LobbyListAdaptor", "GetLobbyListMeta")) +
                            If(Eq(Length(Var("categories")), Num(0)), ReturnNothing()) +
                            Local("category", Member(At(Var("categories"), Num(0)), "categoryId")) +
                            Local("rooms", A("QUIB_LobbyListAdaptor", "GetCategoryMeta", {Var("category")})) +
                            If(Eq(Length(Var("rooms")), Num(0)), ReturnNothing()) + SetRoot("entering", True()) +
                            Drop(A("QUIB_LobbyListAdaptor", "EnterRoom",
                                   {Var("category"), Member(At(Var("rooms"), Num(0)), "iRoomId"), Lit("")}))) +
           // The room's users, marked when in a game.
           RootFunction("readUsers", {},
                        Local("list", users) + SetRoot("users", New("Array")) + SetRoot("userNames", New("Array")) +
                            SetRoot("gamePlayers", New("Object")) + If(IsUndefined(Var("list")), ReturnNothing()) +
                            For("i", Length(Var("list")),
                                Push(R("userNames"), Member(entry, "name")) +
                                    If(IsUndefined(Index(R("gamePlayers"), Add(Lit("g"), Member(entry, "gameid")))),
                                       SetIndex(R("gamePlayers"), Add(Lit("g"), Member(entry, "gameid")),
                                                Member(entry, "name"))) +
                                    If(Eq(Member(entry, "gameid"), Num(0)), Push(R("users"), Member(entry, "name")),
                                       Push(R("users"), Concat({Member(entry, "name"), Lit("  ("),
                                                                LText("ONLINE_IN_GAME"), Lit(")")}))))) +
           RootFunction("lookForInvitations", {},
                        If(Not(Eq(R("modal"), Lit(""))), ReturnNothing()) +
                            For("i", Length(R("userNames")),
                                Local("name", At(R("userNames"), Var("i"))) +
                                    If(A("QUIB_UserAdaptor", "IsInvitingMeToGame", {Var("name")}),
                                       If(Not(Eq(Var("name"), R("answered"))),
                                          SetRoot("inviter", Var("name")) + SetMember(R("invite"), "head", Var("name")) +
                                              Drop(CallRoot("modalShow", {Lit("invite")})) + ReturnNothing()),
                                       If(Eq(Var("name"), R("answered")), SetRoot("answered", Undef()))))) +
           RootFunction("lobbyShow", {},
                        If(Not(Less(R("userFocus"), CallRoot("rowsShown", {Length(R("users")), Num(kUserRows)}))),
                           SetRoot("userFocus", Num(-1))) +
                            Drop(CallRoot("fill", {Var("_root"), Lit("u"), Num(kUserRows), R("users"), R("userFocus")})) +
                            Drop(CallRoot("fill", {Var("_root"), Lit("g"), Num(kGameRows), R("games"), R("gameSelected")}))) +
           // The open games: who is in it (the host column, else the room's
           // user in that game), its state and the points to win.
           RootFunction("readGames", {},
                        SetRoot("games", New("Array")) +
                            For("i", A("QUIB_MatchupAdaptor", "GetNumberOfSearchResults"),
                                Local("c", cols) + Local("who", At(Var("c"), Num(2))) +
                                    If(Eq(Var("who"), Lit("")),
                                       Set("who", Index(R("gamePlayers"), Add(Lit("g"), At(Var("c"), Num(0)))))) +
                                    If(IsUndefined(Var("who")), Set("who", Lit("?"))) +
                                    Push(R("games"), Concat({Var("who"), Lit("  "), L(At(Var("c"), Num(1))),
                                                             Lit("  "), At(Var("c"), Num(6)), Lit(" "),
                                                             LText("ONLINE_POINTS")}))) +
                            If(Not(Less(R("gameSelected"), CallRoot("rowsShown", {Length(R("games")), Num(kGameRows)}))),
                               SetRoot("gameSelected", Num(0))) +
                            Drop(CallRoot("lobbyShow"))) +
           RootFunction("showSpeed", {},
                        SetMember(R("speed"), "label", L(Add(Lit("ONLINE_BALL_"), R("ballSpeed"))))) +
           RootFunction("do_speed", {},
                        SetRoot("ballSpeed", Add(R("ballSpeed"), Num(1))) +
                            If(Less(Num(2), R("ballSpeed")), SetRoot("ballSpeed", Num(0))) +
                            Drop(CallRoot("showSpeed"))) +
           RootFunction("do_create", {},
                        If(R("busy"), ReturnNothing()) + SetRoot("busy", True()) +
                            Waits("ONLINE_CREATING", "cancelMatchup") +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(104), Num(-1)})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(105), Num(-1)})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(0), Num(0)})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(1), R("ballSpeed")})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(2), Num(3)})) +
                            Drop(A("QUIB_MatchupAdaptor", "CreateSession", {Lit("")}))) +
           RootFunction("do_join", {},
                        If(R("busy"), ReturnNothing()) +
                            If(Eq(Length(R("games")), Num(0)), Status("ONLINE_NO_GAME") + ReturnNothing()) +
                            SetRoot("busy", True()) + Waits("ONLINE_JOINING", "cancelMatchup") +
                            Drop(A("QUIB_MatchupAdaptor", "JoinSession", {R("gameSelected"), Lit("")}))) +
           // The match-up's request called off; the lobby's search with it, so
           // the next one may go.
           RootFunction("cancelMatchup", {},
                        Drop(A("QUIB_MatchupAdaptor", "CancelMatchupOperation")) + SetRoot("searching", False())) +
           // Why a join failed, as far as the lobby tells: the player's
           // rights, the game's demands, or a game whose seats are taken.
           RootFunction("joinFailed", {"e"},
                        If(EventIs("EVENT_JOIN_GAME_FAILURE_NO_PERMISSIONS"),
                           AlertText("ONLINE_JOIN_NOT_ALLOWED") + ReturnNothing()) +
                            If(EventIs("EVENT_JOIN_GAME_FAILURE_TIMEOUT"),
                               AlertText("ONLINE_JOIN_TIMED_OUT") + ReturnNothing()) +
                            If(EventIs("EVENT_JOIN_GAME_FAILURE_BAD_RECORD"),
                               AlertText("ONLINE_BAD_GAME_RECORD") + ReturnNothing()) +
                            If(EventIs("EVENT_JOIN_GAME_FAILURE_NOT_QUALIFY"),
                               AlertText("ONLINE_JOIN_NOT_QUALIFIED") + ReturnNothing()) +
                            Local("seats", A("QUIB_MatchupAdaptor", "GetMatchPopulations", {R("gameSelected")})) +
                            If(And(Not(IsUndefined(Var("seats"))),
                                   And(Less(Num(0), Member(Var("seats"), "max")),
                                       Not(Less(Member(Var("seats"), "current"), Member(Var("seats"), "max"))))),
                               AlertText("ONLINE_GAME_FULL") + ReturnNothing()) +
                            AlertText("ONLINE_JOIN_FAILED")) +
           RootFunction("do_g", {"i"},
                        If(Less(Var("i"), Length(R("games"))),
                           SetRoot("gameSelected", Var("i")) + Drop(CallRoot("lobbyShow")))) +
           RootFunction("do_up", {},
                        If(Less(Num(0), R("gameSelected")),
                           SetRoot("gameSelected", Sub(R("gameSelected"), Num(1))) + Drop(CallRoot("lobbyShow")))) +
           RootFunction("do_down", {},
                        If(Less(Add(R("gameSelected"), Num(1)), CallRoot("rowsShown", {Length(R("games")), Num(kGameRows)})),
                           SetRoot("gameSelected", Add(R("gameSelected"), Num(1))) + Drop(CallRoot("lobbyShow")))) +
           RootFunction("do_inviteAccept", {},
                        SetRoot("answered", R("inviter")) + Drop(CallRoot("modalHide")) + Waits("ONLINE_JOINING") +
                            Drop(A("QUIB_UserAdaptor", "AcceptGameInvite", {R("inviter")}))) +
           RootFunction("do_inviteDecline", {},
                        SetRoot("answered", R("inviter")) + Drop(CallRoot("modalHide")) +
                            Drop(A("QUIB_UserAdaptor", "DeclineGameInvite", {R("inviter")}))) +
           RootFunction("do_board", {}, Go(kSampleBoardFrame)) +
           // Signing out leaves the lobby's room and the online screens for
           // the main menu.
           RootFunction("do_signOut", {},
                        Drop(A("QUIB_LobbyRoomAdaptor", "LeaveChatRoom")) + SetRoot("online", False()) + Go(1)) +
           RootFunction(
               "lobbyEvents", {"a", "e", "p"},
               Drop(CallRoot("popupEvent", {Var("e"), Var("p")})) +
                   If(EventIs("EVENT_LOBBY_ENTER_ROOM_SUCCESS"), SetRoot("entering", False()) + Drop(CallRoot("lobbyRefresh"))) +
                   If(EventIs("EVENT_LOBBY_ENTER_ROOM_FAILURE"), SetRoot("entering", False())) +
                   // Every end of a search (its failures of any kind too) lets
                   // the next one go.
                   If(EventStarts("EVENT_SEARCHGAME_"), SetRoot("searching", False())) +
                   If(EventIs("EVENT_SEARCHGAME_SUCCESS"), Drop(CallRoot("readGames"))) +
                   If(EventIs("EVENT_SEARCHGAME_NO_GAME_FOUND"),
                      SetRoot("games", New("Array")) + Drop(CallRoot("lobbyShow"))) +
                   If(Or(Or(EventIs("EVENT_CREATEGAME_SUCCESS"), EventIs("EVENT_JOIN_GAME_SUCCESS")),
                         EventIs("EVENT_INVITE_GAME_JOIN_SUCCESS")),
                      Go(kSampleSetUpFrame)) +
                   If(EventStarts("EVENT_CREATEGAME_FAILURE"),
                      SetRoot("busy", False()) + SetRoot("message", Lit("")) +
                          If(EventIs("EVENT_CREATEGAME_FAILURE_TIMEOUT"), AlertText("ONLINE_CREATE_TIMED_OUT"),
                             If(EventIs("EVENT_CREATEGAME_FAILURE_BAD_RECORD"), AlertText("ONLINE_BAD_GAME_RECORD"),
                                AlertText("ONLINE_CREATE_FAILED")))) +
                   If(EventStarts("EVENT_JOIN_GAME_FAILURE"),
                      SetRoot("busy", False()) + SetRoot("message", Lit("")) + Drop(CallRoot("joinFailed", {Var("e")}))) +
                   If(EventIs("EVENT_INVITE_ACCEPT"), Drop(A("QUIB_InviteAdaptor", "JoinGameSession"))) +
                   If(EventIs("EVENT_INVITE_GAME_JOIN_FAILED"), SetRoot("message", Lit("")) + AlertText("ONLINE_JOIN_FAILED")));
}

Code SetUp() {
    const Code entry = At(Var("list"), Var("i"));
    const Code text = Call(Call(Var("parts"), "slice", {Num(3)}), "join", {Lit("|")});
    return RootFunction("enterSetUp", {},
                        SetRoot("screen", Lit("setup")) +
                        SetRoot("handle", R("setUpEvents")) + SetRoot("tick", R("setUpTick")) +
                            SetRoot("typing", Lit("chatLine")) + SetRoot("chatLine", Lit("")) +
                            SetRoot("chatLines", New("Array")) + SetRoot("chat", Lit("")) +
                            SetRoot("iAmReady", False()) + SetRoot("peerReady", False()) + SetRoot("starting", Num(0)) +
                            SetRoot("frames", Num(0)) + SetRoot("isHost", False()) + SetRoot("message", Lit("")) +
                            SetRoot("speedShown", Lit("")) + SetRoot("setUpHost", Lit("")) +
                            Drop(A("QUIB_GameSetupAdaptor", "InitializeAdaptor")) + Drop(CallRoot("typed")) +
                            SetRoot("userNames", New("Array")) + Drop(CallRoot("userKeys")) +
                            Drop(CallRoot("setUpRefresh"))) +
           // The lobby's other users, each marked while this player's
           // invitation to it waits.
           RootFunction("setUpUsersShow", {},
                        If(Not(Less(R("userFocus"), CallRoot("rowsShown", {Length(R("userNames")), Num(kUserRows)}))),
                           SetRoot("userFocus", Num(-1)) + SetRoot("typing", Lit("chatLine"))) +
                            Local("lines", New("Array")) +
                            For("i", Length(R("userNames")),
                                Local("name", At(R("userNames"), Var("i"))) +
                                    If(A("QUIB_UserAdaptor", "IAmInvitingToGame", {Var("name")}),
                                       Set("name", Concat({Var("name"), Lit("  ("), LText("ONLINE_INVITED_MARK"),
                                                           Lit(")")}))) +
                                    Push(Var("lines"), Var("name"))) +
                            Drop(CallRoot("fill", {Var("_root"), Lit("u"), Num(kUserRows), Var("lines"), R("userFocus")}))) +
           RootFunction("typed", {}, SetRoot("chatShown", Add(Lit("> "), R("chatLine")))) +
           RootFunction("setUpTick", {},
                        If(Less(Num(0), R("starting")),
                           SetRoot("starting", Sub(R("starting"), Num(1))) +
                               If(Eq(R("starting"), Num(0)),
                                  // The front end's views go before the match: the
                                  // set-up's last read of its players may have come
                                  // after the start let go of them.
                                  Drop(A("QUIB_GameSetupAdaptor", "TerminateAdaptor")) +
                                      Drop(A("QUIB_MatchupAdaptor", "TerminateAdaptor")) +
                                      Drop(A("QUIB_LobbyRoomAdaptor", "TerminateAdaptor")) +
                                      Drop(A("QUIB_LobbyListAdaptor", "TerminateAdaptor")) +
                                      Drop(A("QUIB_LeaderboardAdaptor", "TerminateAdaptor")) +
                                      Drop(A("GameAdaptor", "StartNetworkGame")) +
                                      // The match takes the front end's heap a few
                                      // frames later: until the match screen opens,
                                      // no tick or event reads the players again.
                                      SetRoot("handle", Undef()) + SetRoot("tick", Undef())) +
                               // Once the start came the set-up has let go of the game's
                               // players: it reads nothing more of them.
                               ReturnNothing()) +
                            SetRoot("frames", Add(R("frames"), Num(1))) +
                            If(Less(Num(15), R("frames")), SetRoot("frames", Num(0)) + Drop(CallRoot("setUpRefresh")))) +
           // Both players (the host and who is ready marked), the lobby's
           // other users (to invite), and what the player waits for.
           RootFunction(
               "setUpRefresh", {},
               If(Less(Num(0), R("starting")), ReturnNothing()) +
                   // The game's ball speed as its settings hold it, the same
                   // for both players.
                   Local("gameSpeed", A("QUIB_MatchupAdaptor", "GetCustomValue", {Lit("GS1")})) +
                   If(Not(Eq(Var("gameSpeed"), Lit(""))),
                      SetRoot("speedShown", L(Add(Lit("ONLINE_BALL_"), Var("gameSpeed"))))) +
                   Local("list", A("QUIB_GameSetupAdaptor", "GetPlayerList")) + Local("lines", New("Array")) +
                   SetRoot("inGame", New("Object")) + Local("host", Lit("")) +
                   If(Not(IsUndefined(Var("list"))),
                      For("i", Length(Var("list")),
                          Local("line", Member(entry, "username")) +
                              SetIndex(R("inGame"), Member(entry, "username"), True()) +
                              If(Member(entry, "bIsHost"),
                                 Set("line", Concat({Var("line"), Lit("  ("), LText("ONLINE_HOST"), Lit(")")}))) +
                              If(Member(entry, "bIsLocalUser"), SetRoot("isHost", Member(entry, "bIsHost"))) +
                              If(Member(entry, "bIsHost"), Set("host", Member(entry, "username"))) +
                              If(Or(And(Member(entry, "bIsLocalUser"), R("iAmReady")),
                                    And(Not(Member(entry, "bIsLocalUser")), R("peerReady"))),
                                 Set("line", Concat({Var("line"), Lit("  "), LText("ONLINE_IS_READY")}))) +
                              Push(Var("lines"), Var("line")))) +
                   Drop(CallRoot("fill", {Var("_root"), Lit("p"), Num(2), Var("lines"), Num(-1)})) +
                   // The game's host left it and the lobby handed it to this
                   // player: he hears it.
                   If(And(And(R("isHost"), Not(Eq(Var("host"), Lit("")))),
                          And(Not(Eq(R("setUpHost"), Lit(""))), Not(Eq(R("setUpHost"), Var("host"))))),
                      Alert(LText("QUIB_WARNING"), Concat({R("setUpHost"), Lit(" "), LText("ONLINE_HOST_LEFT")}))) +
                   If(Not(Eq(Var("host"), Lit(""))), SetRoot("setUpHost", Var("host"))) +
                   SetRoot("userNames", New("Array")) +
                   If(Not(Eq(A("QUIB_LobbyRoomAdaptor", "GetCurrentRoomName"), Lit(""))),
                      Set("list", A("QUIB_LobbyRoomAdaptor", "GetPlayerList")) +
                          If(Not(IsUndefined(Var("list"))),
                             For("i", Length(Var("list")),
                                 If(IsUndefined(Index(R("inGame"), Member(entry, "name"))),
                                    Push(R("userNames"), Member(entry, "name")))))) +
                   Drop(CallRoot("setUpUsersShow")) +
                   If(Or(Not(Eq(R("modal"), Lit(""))), Less(Num(0), R("noteFrames"))), ReturnNothing()) +
                   If(R("isHost"),
                      If(Or(Less(A("QUIB_GameSetupAdaptor", "GetNumUsers"), Num(2)),
                            Not(A("QUIB_GameSetupAdaptor", "AreAllPeersConnected"))),
                         Status("ONLINE_WAITING_PLAYER"),
                         If(R("peerReady"), Status("ONLINE_PRESS_START"), Status("ONLINE_WAITING_READY"))),
                      If(R("iAmReady"), Status("ONLINE_WAITING_HOST"), Status("ONLINE_PRESS_READY")))) +
           RootFunction("do_send", {},
                        Local("line", R("chatLine")) +
                            If(Eq(Var("line"), Lit("")), Set("line", LText("ONLINE_CHAT_HELLO"))) +
                            Drop(A("QUIB_GameSetupAdaptor", "SendChatToPeers", {Var("line")})) +
                            SetRoot("chatLine", Lit("")) + Drop(CallRoot("typed"))) +
           // Ready tells the host that this screen is open: a start reaches
           // only the set-up screens open when it comes.
           RootFunction("do_ready", {},
                        If(Not(R("iAmReady")), SetRoot("iAmReady", True()) +
                                                Drop(A("QUIB_GameSetupAdaptor", "SendToPeers", {Lit("ready")}))) +
                            Drop(CallRoot("setUpRefresh"))) +
           RootFunction("do_start", {},
                        If(Not(R("isHost")), ReturnNothing()) +
                            If(Or(Or(Less(A("QUIB_GameSetupAdaptor", "GetNumUsers"), Num(2)),
                                     Not(A("QUIB_GameSetupAdaptor", "AreAllPeersConnected"))),
                                  Not(R("peerReady"))),
                               Drop(CallRoot("setUpRefresh")) + ReturnNothing()) +
                            If(Not(A("QUIB_GameSetupAdaptor", "StartGame")), AlertText("ONLINE_START_FAILED"))) +
           RootFunction("do_leave", {},
                        Drop(A("QUIB_GameSetupAdaptor", "LeaveGame")) + Waits("ONLINE_LEAVING", "", "toLobby")) +
           RootFunction("toLobby", {},
                        Drop(A("QUIB_GameSetupAdaptor", "TerminateAdaptor")) + Go(kSampleLobbyFrame)) +
           RootFunction(
               "setUpEvents", {"a", "e", "p"},
               Drop(CallRoot("popupEvent", {Var("e"), Var("p")})) +
                   If(Or(EventIs("EVENT_NEW_CHAT_MESSAGE"), EventIs("EVENT_NEW_CONTROL_MESSAGE")),
                      Local("parts", Call(Var("p"), "split", {Lit("|")})) +
                          If(EventIs("EVENT_NEW_CONTROL_MESSAGE"),
                             If(And(Eq(At(Var("parts"), Num(1)), Lit("0")), Eq(text, Lit("ready"))),
                                SetRoot("peerReady", True()) + SetRoot("noteFrames", Num(0)) +
                                    Drop(CallRoot("setUpRefresh"))) +
                                 ReturnNothing()) +
                          Push(R("chatLines"), Concat({At(Var("parts"), Num(0)), Lit(": "), text})) +
                          If(Less(Num(5), Length(R("chatLines"))), Drop(Call(R("chatLines"), "shift"))) +
                          SetRoot("chat", Call(R("chatLines"), "join",
                                               {Call(Var("String"), "fromCharCode", {Num(13)})}))) +
                   If(Or(Or(EventIs("EVENT_GAME_SESSION_CHANGED"), EventIs("EVENT_GAME_PEERS_CONNECTED")),
                         EventIs("EVENT_GAME_PEER_CONNECTED")),
                      // What the game's players do says more than a note.
                      SetRoot("noteFrames", Num(0)) + Drop(CallRoot("setUpRefresh"))) +
                   If(EventIs("EVENT_START_GAME"), SetRoot("starting", Num(10)) + Status("ONLINE_STARTING")) +
                   If(EventIs("EVENT_START_GAME_FAILURE"), AlertText("ONLINE_START_FAILED")) +
                   If(EventStarts("EVENT_LEAVE_GAME"), Drop(CallRoot("toLobby"))) +
                   If(EventIs("EVENT_GAME_EXIT"), AlertText("ONLINE_GAME_ENDED", "toLobby")) +
                   If(EventIs("EVENT_GAME_SESSION_ALERT"),
                      Local("alert", A("QUIB_GameSetupAdaptor", "GetAlert")) +
                          // The set-up's alerts (the opponent left, the player was
                          // removed, the game's record refused) name their texts
                          // alertHeader and alertBody; most have no header.
                          Local("head", Member(Var("alert"), "alertHeader")) +
                          If(Eq(Var("head"), Lit("")), Set("head", LText("QUIB_WARNING")), Set("head", L(Var("head")))) +
                          Alert(Var("head"), L(Member(Var("alert"), "alertBody")), "toLobby")));
}

constexpr int kBoardRows = 6;  // the board's rows b0..b5

Code Board() {
    const auto Cell = [](int column) { return A("QUIB_LeaderboardAdaptor", "GetCell", {Var("i"), Num(column)}); };
    return RootFunction("enterBoard", {},
                        // The link went during the match: the board says so
                        // first, and its OK leads away.
                        If(R("lostUnsaid"), SetRoot("lostUnsaid", False()) + Drop(CallRoot("resetScreen")) +
                                                AlertText("QUIB_LOST_CON_TO_VY", "toMenu") + ReturnNothing()) +
                        SetRoot("screen", Lit("board")) +
                        SetRoot("handle", R("boardEvents")) + SetRoot("tick", R("boardTick")) +
                            SetRoot("frames", Num(0)) + Waits("ONLINE_LOADING") + SetRoot("boardReady", False()) +
                            Drop(CallRoot("fill", {Var("_root"), Lit("b"), Num(kBoardRows), New("Array"), Num(-1)})) +
                            Drop(CallRoot("do_refresh"))) +
           // The board's set is there once the SDK is back in the front end
           // (after a match it takes a moment).
           RootFunction("do_refresh", {},
                        If(Not(R("boardReady")),
                           SetRoot("boardReady", A("QUIB_LeaderboardAdaptor", "InitializeAdaptor", {Lit("PS2")}))) +
                            If(R("boardReady"),
                               Drop(A("QUIB_LeaderboardAdaptor", "LoadLeaderboard", {Num(0), Num(0), Num(0)})))) +
           // Reports reach the board a moment after a match: it reads
           // itself again every five seconds.
           RootFunction("boardTick", {},
                        SetRoot("frames", Add(R("frames"), Num(1))) +
                            If(Or(Less(Num(300), R("frames")), And(Not(R("boardReady")), Less(Num(30), R("frames")))),
                               SetRoot("frames", Num(0)) + Drop(CallRoot("do_refresh")))) +
           RootFunction("do_leaveBoard", {}, If(R("online"), Go(kSampleLobbyFrame), Go(1))) +
           RootFunction(
               "boardEvents", {"a", "e", "p"},
               If(EventIs("EVENT_LEADERBOARD_DOWNLOAD_SUCCESS"),
                  // Only the rows it shows: whatever count the server names,
                  // one event builds no more than a frame draws.
                  Local("lines", New("Array")) + Local("shown", A("QUIB_LeaderboardAdaptor", "GetRowCount")) +
                      If(Less(Num(kBoardRows), Var("shown")), Set("shown", Num(kBoardRows))) +
                      For("i", Var("shown"),
                          Push(Var("lines"), Concat({Cell(0), Lit(". "), Cell(1), Lit(" "), LText("ONLINE_WON"),
                                                     Lit(" "), Cell(2), Lit(" "), LText("ONLINE_LOST"), Lit(" "),
                                                     Cell(3), Lit(" "), LText("ONLINE_DRAWN"), Lit(" "),
                                                     Cell(4)}))) +
                      Drop(CallRoot("fill", {Var("_root"), Lit("b"), Num(kBoardRows), Var("lines"), Num(-1)})) +
                      If(Eq(Length(Var("lines")), Num(0)), Status("ONLINE_NO_RESULTS"), SetRoot("message", Lit("")))) +
                   If(EventIs("EVENT_LEADERBOARD_DOWNLOAD_FAILURE"),
                      SetRoot("message", Lit("")) + AlertText("ONLINE_BOARD_FAILED")));
}

// What a frame sets up before its screen's enter function: the labels of
// its buttons (and its pop-ups'), its keys and its "$" fields.
Code Labels(const Code& clip, const std::vector<OnlineButton>& buttons) {
    Code code;
    for (const OnlineButton& b : buttons) code += SetMember(Member(clip, b.name), "label", LText(b.label));
    return code;
}
// The key map's member of a key code ("k302").
// The key map's member of a typed key ("c9").
std::string TypedKeyMember(int character) {
    std::string member = "c";
    member += std::to_string(character);
    return member;
}
std::string KeyMember(int key) {
    std::string member = "k";
    member += std::to_string(key);
    return member;
}
Code KeyMap(const std::string& name, const std::vector<OnlineButton>& buttons, bool lists) {
    // The arrows move a list's selection unless a button has them.
    Code code = SetRoot(name, New("Object"));
    if (lists) {
        code += SetMember(R(name), KeyMember(kSampleKeyUp), Lit("up"));
        code += SetMember(R(name), KeyMember(kSampleKeyDown), Lit("down"));
    }
    for (const OnlineButton& b : buttons)
        for (int key : b.keys) code += SetMember(R(name), KeyMember(key), Lit(b.name));
    return code;
}
// A "$" field shows the string database's text of its name.
Code LocalizeFields(const Code& clip, const std::vector<OnlineText>& texts) {
    Code code;
    for (const OnlineText& t : texts)
        if (t.variable[0] == '$') code += SetMember(Member(clip, t.name), "text", LText(t.variable + 1));
    return code;
}
const OnlinePanel& Panel(const std::string& name) {
    for (const OnlinePanel& p : kPanels)
        if (name == p.name) return p;
    return kPanels.front();
}

}  // namespace

const std::vector<OnlineScreen>& OnlineScreens() { return kScreens; }
const std::vector<OnlinePanel>& OnlinePanels() { return kPanels; }
const OnlineButton& OnlineMenuButton() { return kMenuButton; }
const std::vector<OnlineText>& MenuLocalizedFields() { return kMenuFields; }

std::string OnlineScript() {
    return Common() + Events() + Keys() + Press() + PopUps() + AskPopUp() + Lists() + UserRows() + SignIn() +
           SignInQuestions() + SignInUpdate() + Lobby() + SetUp() + Board() +
           SetRoot("modal", Lit("")) + SetRoot("keymap", New("Object")) + SetRoot("handle", Undef()) +
           SetRoot("tick", Undef()) + SetRoot("typing", Undef()) + SetRoot("screenTypes", False()) +
           SetRoot("screen", Lit("splash"));
}

std::string OnlineFrameScript(const OnlineScreen& screen) {
    Code code = CallRoot("resetScreen") + "pop\n" + SetRoot("screenTypes", screen.typed ? True() : False()) +
                Labels(Var("_root"), screen.buttons) +
                KeyMap("keymap", screen.buttons, !screen.rows.empty()) + LocalizeFields(Var("_root"), screen.texts);
    for (const char* name : screen.panels) {
        const OnlinePanel& panel = Panel(name);
        code += SetMember(R(name), "_visible", False()) + Labels(R(name), panel.buttons) +
                KeyMap(std::string(name) + "Keys", panel.buttons, false) + LocalizeFields(R(name), panel.texts);
    }
    return code + CallRoot(screen.enter) + "pop\nstop\n";
}

std::string MenuFrameScript() {
    return SetRoot("screen", Lit("menu")) + SetMember(R(kMenuButton.name), "label", LText(kMenuButton.label)) + SetRoot("handle", Undef()) +
           SetRoot("tick", Undef()) + SetRoot("typing", Undef()) + SetRoot("screenTypes", False()) +
           SetRoot("modal", Lit("")) + KeyMap("keymap", {kMenuButton}, false) + RootFunction("do_goOnline", {}, Go(kSampleSignInFrame)) +
           LocalizeFields(Var("_root"), kMenuFields);
}

std::string SplashKeysScript() {
    return KeyMap("keymap", {{"splashStart", 0, 0, "", {kSampleKeySelect}}}, false) +
           RootFunction("do_splashStart", {}, RootTo(1));
}

std::string PressScript() { return CallRoot("press", {Var("_name")}) + "pop\n"; }

std::vector<std::string> RootFunctionsDefinedTwice(const std::string& script) {
    // RootFunction's text: _root, the name, then the function.
    const std::string head = "push \"_root\"\ngetvariable\npush \"", tail = "\"\ndefinefunction ";
    std::map<std::string, int> definitions;
    for (size_t at = script.find(head); at != std::string::npos; at = script.find(head, at)) {
        at += head.size();
        const size_t close = script.find('"', at);
        if (close == std::string::npos) break;
        if (script.compare(close, tail.size(), tail) == 0) ++definitions[script.substr(at, close - at)];
    }
    std::vector<std::string> twice;
    for (const auto& [name, count] : definitions)
        if (count > 1) twice.push_back(name);
    return twice;
}

std::vector<std::string> OnlineTextNames() {
    OnlineScript();
    MenuFrameScript();
    for (const OnlineScreen& screen : kScreens) OnlineFrameScript(screen);
    return {NamedTexts().begin(), NamedTexts().end()};
}

#include "tools/kivsample/online_screens.h"

#include <set>

#include "tools/kivsample/script_text.h"

using namespace kivscript;

namespace {

const float* kSlot = kSampleOnlineButtonX;
constexpr float kRowY = kSampleOnlineButtonY;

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
     {"alert"}},
    {kSampleLobbyFrame,
     "LOBBY",
     "enterLobby",
     {{"create", kSlot[0], kRowY, "ONLINE_CREATE", {kSampleKeyRight}},
      {"join", kSlot[1], kRowY, "QUIB_JOIN_SESSION", {kSampleKeySelect}},
      {"board", kSlot[2], kRowY, "LEADERBOARDS", {}},
      {"speed", kSlot[3], kRowY, "ONLINE_BALL_0", {}},
      {"signOut", kSlot[4], kRowY, "LOGOUT", {kSampleKeyLeft}}},
     {{"u", kSampleListLeftX, kSampleListY, 5}, {"g", kSampleListRightX, kSampleListY, 5}},
     {{"usersLabel", "$ONLINE_USERS", Line(kSampleListLeftX, kSampleListLabelY, kSampleRowWidth), false},
      {"gamesLabel", "$ONLINE_GAMES", Line(kSampleListRightX, kSampleListLabelY, kSampleRowWidth), false},
      {"messageField", "message", Line(kSampleTextLeft, 420, 960), false}},
     {"alert", "popup", "invite"}},
    {kSampleSetUpFrame,
     "GAME SET-UP",
     "enterSetUp",
     // Typed letters also press pad buttons (A is select): here only the
     // arrows are keys.
     {{"ready", kSlot[0], kRowY, "ONLINE_READY", {kSampleKeyRight}},
      {"start", kSlot[1], kRowY, "ONLINE_START", {kSampleKeyUp}},
      {"send", kSlot[2], kRowY, "ONLINE_SEND", {kSampleKeyDown}},
      {"leave", kSlot[4], kRowY, "ONLINE_LEAVE", {kSampleKeyLeft}}},
     {{"p", kSampleListLeftX, kSampleListY, 2}, {"u", kSampleListRightX, kSampleListY, 5}},
     {{"playersLabel", "$ONLINE_PLAYERS", Line(kSampleListLeftX, kSampleListLabelY, kSampleRowWidth), false},
      {"lobbyLabel", "$ONLINE_LOBBY_USERS", Line(kSampleListRightX, kSampleListLabelY, kSampleRowWidth), false},
      {"chatLabel", "$ONLINE_CHAT", Line(kSampleListLeftX, 284, kSampleRowWidth), false},
      {"chatField", "chat", {kSampleListLeftX, 320, kSampleRowWidth, 144, 22}, true},
      {"chatLineField", "chatShown", Line(kSampleListLeftX, 468, kSampleRowWidth), false},
      {"speedField", "speedShown", Line(kSampleListRightX, 468, kSampleRowWidth), false},
      {"messageField", "message", Line(kSampleTextLeft, 528, 960), false}},
     {"alert", "popup"}},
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
     {{"popupClose", kSamplePopUp.x1 - 24 - kSampleOnlineButtonWidth, kPopUpButtonY, "CANCEL", {kSampleKeyLeft}}}},
    {"invite",
     kSampleOnlineColour,
     {{"headField", "head", {kPopUpTextX, kSamplePopUp.y0 + 16, kPopUpTextWidth, 40, 28}, false},
      {"bodyField", "$ONLINE_INVITES_YOU", {kPopUpTextX, kSamplePopUp.y0 + 72, kPopUpTextWidth, 40, 24}, false}},
     {},
     {{"inviteAccept", kSlot[1], kPopUpButtonY, "ONLINE_ACCEPT", {kSampleKeySelect}},
      {"inviteDecline", kSlot[3], kPopUpButtonY, "ONLINE_DECLINE", {kSampleKeyLeft}}}},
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
Code Status(const std::string& key) { return SetRoot("message", LText(key)); }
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

// _global.gKelo.processEventCallback hands every binding-layer event to the
// screen's handler; a lost connection takes every online screen back to
// the splash through its alert.
Code Events() {
    return If(IsUndefined(Member(Var("_global"), "gKelo")), SetMember(Var("_global"), "gKelo", New("Object"))) +
           SetMember(Member(Var("_global"), "gKelo"), "processEventCallback",
                     Function({"a", "e", "p", "i"},
                              If(And(R("online"), EventStarts("EVENT_DISCONNECTED")),
                                 SetRoot("online", False()) + SetRoot("serverLost", True()) +
                                     If(Not(IsUndefined(R("handle"))),
                                        AlertText("QUIB_LOST_CON_TO_VY", "toSplash"))) +
                                  If(Not(IsUndefined(R("handle"))),
                                     Drop(CallRoot("handle", {Var("a"), Var("e"), Var("p")}))))) +
           RootFunction("toSplash", {}, SetRoot("online", False()) + Go(0)) +
           // The match screen's score line once the match is over: both
           // players' points as the field has them, and who won, or that
           // nobody did; a match whose server went away has no winner.
           RootFunction(
               "scoreLine", {},
               Local("winner", A("FieldAdaptor", "GetWinnerName")) +
                   Local("result", Add(Var("winner"), Lit(" WON"))) +
                   If(Eq(Var("winner"), Lit("")), Set("result", Lit("NOBODY WON"))) +
                   If(Eq(R("serverLost"), True()), Set("result", Lit("THE SERVER WAS LOST: NOBODY WON"))) +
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
           RootFunction(
               "onKey", {"code", "ascii", "controller"},
               If(Less(Var("controller"), Num(0)),
                  If(Not(IsUndefined(R("typing"))), Drop(CallRoot("type", {Var("ascii")}))) + ReturnNothing()) +
                   Local("name", Index(R("keymap"), Add(Lit("k"), Var("code")))) +
                   If(Not(IsUndefined(Var("name"))), Drop(CallRoot("press", {Var("name")})))) +
           // Printable characters are added, the backspace takes the last off.
           RootFunction("type", {"ascii"},
                        Local("text", Index(Var("_root"), R("typing"))) +
                            If(Eq(Var("ascii"), Num(8)),
                               Set("text", Call(Var("text"), "substr", {Num(0), Sub(Length(Var("text")), Num(1))})),
                               If(And(Not(Less(Var("ascii"), Num(32))), Less(Var("ascii"), Num(127))),
                                  Set("text", Add(Var("text"), Call(Var("String"), "fromCharCode", {Var("ascii")}))))) +
                            SetIndex(Var("_root"), R("typing"), Var("text")) + Drop(CallRoot("typed")));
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
                        SetRoot("modal", Var("panel")) + SetMember(Index(Var("_root"), Var("panel")), "_visible", True()) +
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
           // the pop-up shows). Only what can be done now is offered; the
           // pop-up's own button cancels.
           RootFunction("popupShow", {"user"},
                        SetRoot("popupUser", Var("user")) + SetRoot("popupFrames", Num(0)) +
                            Drop(A("QUIB_ActionPopupAdaptor", "InitializeAdaptor", {Var("user"), Num(0)})) +
                            SetMember(R("popup"), "head", Var("user")) + Drop(CallRoot("popupRead")) +
                            Drop(CallRoot("modalShow", {Lit("popup")}))) +
           RootFunction(
               "popupRead", {},
               Local("all", A("QUIB_ActionPopupAdaptor", "GetActions")) + SetRoot("popupActions", New("Array")) +
                   Local("lines", New("Array")) +
                   If(Not(IsUndefined(Var("all"))),
                      For("i", Length(Var("all")),
                          Local("action", At(Var("all"), Var("i"))) +
                              If(And(Member(Var("action"), "enabled"),
                                     Not(Eq(Member(Var("action"), "ID"), Lit("QUIB_CANCEL")))),
                                 Push(R("popupActions"), Var("action")) +
                                     Push(Var("lines"), L(Member(Var("action"), "label")))))) +
                   If(Eq(Length(Var("lines")), Num(0)), Push(Var("lines"), LText("ONLINE_NO_ACTIONS"))) +
                   Drop(CallRoot("fill", {R("popup"), Lit("popupAction"), Num(kPopUpRows), Var("lines"), Num(-1)}))) +
           RootFunction("popupTick", {},
                        SetRoot("popupFrames", Add(R("popupFrames"), Num(1))) +
                            If(Less(Num(15), R("popupFrames")),
                               SetRoot("popupFrames", Num(0)) + Drop(CallRoot("popupRead")))) +
           // Invite goes out through the user adaptor's invitation, as the
           // screen sends it (the SDK's own action asks this platform's HUD,
           // which shows nothing); the other actions run as the SDK has them.
           RootFunction("do_popupAction", {"i"},
                        If(Less(Var("i"), Length(R("popupActions"))),
                           Local("id", Member(At(R("popupActions"), Var("i")), "ID")) + Drop(CallRoot("modalHide")) +
                               Status("ONLINE_WORKING") +
                               If(Eq(Var("id"), Lit("QUIB_INVITE")),
                                  Drop(A("QUIB_UserAdaptor", "SendGameInvite", {R("popupUser"), Lit("")})),
                                  Drop(A("QUIB_ActionPopupAdaptor", "ExecuteAction", {Var("id")}))))) +
           RootFunction("do_popupClose", {},
                        Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor")) + Drop(CallRoot("modalHide"))) +
           // What the pop-up's action led to.
           RootFunction("popupEvent", {"e"},
                        If(EventIs("EVENT_ACTIONPOPUP_SUCCESS"),
                           Status("ONLINE_DONE") + Drop(A("QUIB_ActionPopupAdaptor", "TerminateAdaptor"))) +
                            If(EventIs("EVENT_ACTIONPOPUP_FAILURE"),
                               SetRoot("message", Lit("")) + AlertText("ONLINE_ACTION_FAILED")) +
                            If(EventIs("EVENT_USER_INVITE_SUCCESS"), Status("ONLINE_INVITED")) +
                            If(EventStarts("EVENT_USER_INVITE_FAILURE"), AlertText("ONLINE_INVITE_FAILED")));
}

// fill(clip, prefix, count, lines, selected): rows prefix0.. show the
// lines, the selected one marked; rows without a line hide.
Code Lists() {
    const Code row = Index(Var("clip"), Add(Var("prefix"), Var("i")));
    const Code line = At(Var("lines"), Var("i"));
    return RootFunction("fill", {"clip", "prefix", "count", "lines", "selected"},
                        For("i", Var("count"),
                            If(Less(Var("i"), Length(Var("lines"))),
                               SetMember(row, "_visible", True()) +
                                   SetMember(row, "t", line) +
                                   If(Eq(Var("i"), Var("selected")), SetMember(row, "t", Add(Lit("> "), line))),
                               SetMember(row, "_visible", False()))));
}

// ---- The screens -----------------------------------------------------------

// The root timeline to the frame in "frame": one of the frames the online
// screens lead to.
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
                        If(Not(IsUndefined(R("tick"))), Drop(CallRoot("tick"))) +
                            If(Eq(R("modal"), Lit("popup")), Drop(CallRoot("popupTick")))) +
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
           RootFunction("go", {"frame"},
                        SetRoot("modal", Lit("")) + SetRoot("handle", Undef()) + SetRoot("tick", Undef()) +
                            SetRoot("typing", Undef()) + SetRoot("keymap", New("Object")) + GoFrames()) +
           // Each screen starts clean: no pop-up, no handlers of the last.
           RootFunction("resetScreen", {},
                        SetRoot("modal", Lit("")) + SetRoot("handle", Undef()) + SetRoot("tick", Undef()) +
                            SetRoot("typing", Undef()) + SetRoot("message", Lit("")));
}

Code SignIn() {
    return RootFunction("enterSignIn", {},
                        SetRoot("screen", Lit("signin")) +
                        SetRoot("handle", R("signInEvents")) + SetRoot("signingIn", False()) +
                            SetRoot("message", Lit(""))) +
           RootFunction("do_signIn", {},
                        If(Not(R("signingIn")), SetRoot("signingIn", True()) + Status("CONNECTING") +
                                                    Drop(A("QUIB_LoginAdaptor", "StartLogin", {Num(0)})))) +
           RootFunction("do_back", {},
                        If(R("signingIn"), Drop(A("QUIB_LoginAdaptor", "CancelLogin"))) + Go(1)) +
           // The login's alert, in the string database's words; its OK
           // answers it and the form shows again.
           RootFunction("answerLoginAlert", {},
                        Drop(A("QUIB_LoginAdaptor", "ProcessAlert", {Num(0)})) + SetRoot("message", Lit(""))) +
           RootFunction(
               "signInEvents", {"a", "e", "p"},
               If(EventIs("EVENT_LOGIN_WEB_OFFER"), Drop(A("QUIB_LoginAdaptor", "LoginWebOfferContinue"))) +
                   If(EventIs("EVENT_LOGIN_SUCCESS"),
                      SetRoot("online", True()) + SetRoot("signingIn", False()) + Go(kSampleLobbyFrame)) +
                   If(EventIs("EVENT_LOGIN_ALERT"),
                      Local("alert", A("QUIB_LoginAdaptor", "GetAlert")) + SetRoot("message", Lit("")) +
                          Alert(L(Member(Var("alert"), "header")), L(Member(Var("alert"), "body")),
                                "answerLoginAlert")) +
                   If(Or(EventStarts("EVENT_LOGIN_FAILURE"), EventIs("EVENT_LOGIN_ABORTED")),
                      SetRoot("signingIn", False()) +
                          If(Eq(R("modal"), Lit("")),
                             Local("parts", Call(Var("p"), "split", {Lit(":")})) +
                                 Local("reason", At(Var("parts"), Sub(Length(Var("parts")), Num(1)))) +
                                 If(Eq(Var("reason"), Lit("")), Set("reason", Lit("QUIB_SIGNIN_REQUIRED"))) +
                                 SetRoot("message", L(Var("reason"))))));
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
                            Drop(A("QUIB_MatchupAdaptor", "InitializeAdaptor")) + Drop(CallRoot("lobbyRefresh"))) +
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
                        Drop(CallRoot("fill", {Var("_root"), Lit("u"), Num(5), R("users"), Num(-1)})) +
                            Drop(CallRoot("fill", {Var("_root"), Lit("g"), Num(5), R("games"), R("gameSelected")}))) +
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
                            If(Not(Less(R("gameSelected"), Length(R("games")))), SetRoot("gameSelected", Num(0))) +
                            Drop(CallRoot("lobbyShow"))) +
           RootFunction("showSpeed", {},
                        SetMember(R("speed"), "label", L(Add(Lit("ONLINE_BALL_"), R("ballSpeed"))))) +
           RootFunction("do_speed", {},
                        SetRoot("ballSpeed", Add(R("ballSpeed"), Num(1))) +
                            If(Less(Num(2), R("ballSpeed")), SetRoot("ballSpeed", Num(0))) +
                            Drop(CallRoot("showSpeed"))) +
           RootFunction("do_create", {},
                        If(R("busy"), ReturnNothing()) + SetRoot("busy", True()) + Status("ONLINE_CREATING") +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(104), Num(-1)})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(105), Num(-1)})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(0), Num(0)})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(1), R("ballSpeed")})) +
                            Drop(A("QUIB_MatchupAdaptor", "SetMatchupValue", {Num(2), Num(3)})) +
                            Drop(A("QUIB_MatchupAdaptor", "CreateSession", {Lit("")}))) +
           RootFunction("do_join", {},
                        If(R("busy"), ReturnNothing()) +
                            If(Eq(Length(R("games")), Num(0)), Status("ONLINE_NO_GAME") + ReturnNothing()) +
                            SetRoot("busy", True()) + Status("ONLINE_JOINING") +
                            Drop(A("QUIB_MatchupAdaptor", "JoinSession", {R("gameSelected"), Lit("")}))) +
           RootFunction("do_g", {"i"},
                        If(Less(Var("i"), Length(R("games"))),
                           SetRoot("gameSelected", Var("i")) + Drop(CallRoot("lobbyShow")))) +
           RootFunction("do_up", {},
                        If(Less(Num(0), R("gameSelected")),
                           SetRoot("gameSelected", Sub(R("gameSelected"), Num(1))) + Drop(CallRoot("lobbyShow")))) +
           RootFunction("do_down", {},
                        If(Less(Add(R("gameSelected"), Num(1)), Length(R("games"))),
                           SetRoot("gameSelected", Add(R("gameSelected"), Num(1))) + Drop(CallRoot("lobbyShow")))) +
           RootFunction("do_u", {"i"},
                        If(Less(Var("i"), Length(R("userNames"))),
                           Drop(CallRoot("popupShow", {At(R("userNames"), Var("i"))})))) +
           RootFunction("do_inviteAccept", {},
                        SetRoot("answered", R("inviter")) + Drop(CallRoot("modalHide")) + Status("ONLINE_JOINING") +
                            Drop(A("QUIB_UserAdaptor", "AcceptGameInvite", {R("inviter")}))) +
           RootFunction("do_inviteDecline", {},
                        SetRoot("answered", R("inviter")) + Drop(CallRoot("modalHide")) +
                            Drop(A("QUIB_UserAdaptor", "DeclineGameInvite", {R("inviter")}))) +
           RootFunction("do_board", {}, Go(kSampleBoardFrame)) +
           // Signing out leaves the lobby's room and the online screens.
           RootFunction("do_signOut", {},
                        Drop(A("QUIB_LobbyRoomAdaptor", "LeaveChatRoom")) + SetRoot("online", False()) + Go(0)) +
           RootFunction(
               "lobbyEvents", {"a", "e", "p"},
               Drop(CallRoot("popupEvent", {Var("e")})) +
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
                      SetRoot("busy", False()) + SetRoot("message", Lit("")) + AlertText("ONLINE_CREATE_FAILED")) +
                   If(EventStarts("EVENT_JOIN_GAME_FAILURE"),
                      SetRoot("busy", False()) + SetRoot("message", Lit("")) + AlertText("ONLINE_JOIN_FAILED")) +
                   If(EventIs("EVENT_INVITE_ACCEPT"), Drop(A("QUIB_InviteAdaptor", "JoinGameSession"))) +
                   If(EventIs("EVENT_INVITE_GAME_JOIN_FAILED"), SetRoot("message", Lit("")) + AlertText("ONLINE_JOIN_FAILED")) +
                   // A join through a user's actions ends in the game's set-up.
                   If(And(EventIs("EVENT_ACTIONPOPUP_SUCCESS"), A("QUIB_GameSetupAdaptor", "IsInGameSession")),
                      Go(kSampleSetUpFrame)));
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
                            SetRoot("speedShown", Lit("")) +
                            Drop(A("QUIB_GameSetupAdaptor", "InitializeAdaptor")) + Drop(CallRoot("typed")) +
                            Drop(CallRoot("setUpRefresh"))) +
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
                   SetRoot("inGame", New("Object")) +
                   If(Not(IsUndefined(Var("list"))),
                      For("i", Length(Var("list")),
                          Local("line", Member(entry, "username")) +
                              SetIndex(R("inGame"), Member(entry, "username"), True()) +
                              If(Member(entry, "bIsHost"),
                                 Set("line", Concat({Var("line"), Lit("  ("), LText("ONLINE_HOST"), Lit(")")}))) +
                              If(Member(entry, "bIsLocalUser"), SetRoot("isHost", Member(entry, "bIsHost"))) +
                              If(Or(And(Member(entry, "bIsLocalUser"), R("iAmReady")),
                                    And(Not(Member(entry, "bIsLocalUser")), R("peerReady"))),
                                 Set("line", Concat({Var("line"), Lit("  "), LText("ONLINE_IS_READY")}))) +
                              Push(Var("lines"), Var("line")))) +
                   Drop(CallRoot("fill", {Var("_root"), Lit("p"), Num(2), Var("lines"), Num(-1)})) +
                   SetRoot("userNames", New("Array")) +
                   If(Not(Eq(A("QUIB_LobbyRoomAdaptor", "GetCurrentRoomName"), Lit(""))),
                      Set("list", A("QUIB_LobbyRoomAdaptor", "GetPlayerList")) +
                          If(Not(IsUndefined(Var("list"))),
                             For("i", Length(Var("list")),
                                 If(IsUndefined(Index(R("inGame"), Member(entry, "name"))),
                                    Push(R("userNames"), Member(entry, "name")))))) +
                   Drop(CallRoot("fill", {Var("_root"), Lit("u"), Num(5), R("userNames"), Num(-1)})) +
                   If(Not(Eq(R("modal"), Lit(""))), ReturnNothing()) +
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
                        Drop(A("QUIB_GameSetupAdaptor", "LeaveGame")) + Status("ONLINE_LEAVING")) +
           RootFunction("do_u", {"i"},
                        If(Less(Var("i"), Length(R("userNames"))),
                           Drop(CallRoot("popupShow", {At(R("userNames"), Var("i"))})))) +
           RootFunction("toLobby", {},
                        Drop(A("QUIB_GameSetupAdaptor", "TerminateAdaptor")) + Go(kSampleLobbyFrame)) +
           RootFunction(
               "setUpEvents", {"a", "e", "p"},
               Drop(CallRoot("popupEvent", {Var("e")})) +
                   If(Or(EventIs("EVENT_NEW_CHAT_MESSAGE"), EventIs("EVENT_NEW_CONTROL_MESSAGE")),
                      Local("parts", Call(Var("p"), "split", {Lit("|")})) +
                          If(EventIs("EVENT_NEW_CONTROL_MESSAGE"),
                             If(And(Eq(At(Var("parts"), Num(1)), Lit("0")), Eq(text, Lit("ready"))),
                                SetRoot("peerReady", True()) + Drop(CallRoot("setUpRefresh"))) +
                                 ReturnNothing()) +
                          Push(R("chatLines"), Concat({At(Var("parts"), Num(0)), Lit(": "), text})) +
                          If(Less(Num(5), Length(R("chatLines"))), Drop(Call(R("chatLines"), "shift"))) +
                          SetRoot("chat", Call(R("chatLines"), "join",
                                               {Call(Var("String"), "fromCharCode", {Num(13)})}))) +
                   If(Or(Or(EventIs("EVENT_GAME_SESSION_CHANGED"), EventIs("EVENT_GAME_PEERS_CONNECTED")),
                         EventIs("EVENT_GAME_PEER_CONNECTED")),
                      Drop(CallRoot("setUpRefresh"))) +
                   If(EventIs("EVENT_START_GAME"), SetRoot("starting", Num(10)) + Status("ONLINE_STARTING")) +
                   If(EventIs("EVENT_START_GAME_FAILURE"), AlertText("ONLINE_START_FAILED")) +
                   If(EventStarts("EVENT_LEAVE_GAME"), Drop(CallRoot("toLobby"))) +
                   If(EventIs("EVENT_GAME_EXIT"), AlertText("ONLINE_GAME_ENDED", "toLobby")) +
                   If(EventIs("EVENT_GAME_SESSION_ALERT"),
                      Local("alert", A("QUIB_GameSetupAdaptor", "GetAlert")) +
                          Alert(L(Member(Var("alert"), "header")), L(Member(Var("alert"), "body")), "toLobby")));
}

Code Board() {
    const auto Cell = [](int column) { return A("QUIB_LeaderboardAdaptor", "GetCell", {Var("i"), Num(column)}); };
    return RootFunction("enterBoard", {},
                        SetRoot("screen", Lit("board")) +
                        SetRoot("handle", R("boardEvents")) + SetRoot("tick", R("boardTick")) +
                            SetRoot("frames", Num(0)) + Status("ONLINE_LOADING") + SetRoot("boardReady", False()) +
                            Drop(CallRoot("fill", {Var("_root"), Lit("b"), Num(6), New("Array"), Num(-1)})) +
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
                  Local("lines", New("Array")) +
                      For("i", A("QUIB_LeaderboardAdaptor", "GetRowCount"),
                          Push(Var("lines"), Concat({Cell(0), Lit(". "), Cell(1), Lit(" "), LText("ONLINE_WON"),
                                                     Lit(" "), Cell(2), Lit(" "), LText("ONLINE_LOST"), Lit(" "),
                                                     Cell(3), Lit(" "), LText("ONLINE_DRAWN"), Lit(" "),
                                                     Cell(4)}))) +
                      Drop(CallRoot("fill", {Var("_root"), Lit("b"), Num(6), Var("lines"), Num(-1)})) +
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
    return Common() + Events() + Keys() + Press() + PopUps() + Lists() + SignIn() + Lobby() + SetUp() + Board() +
           SetRoot("modal", Lit("")) + SetRoot("keymap", New("Object")) + SetRoot("handle", Undef()) +
           SetRoot("tick", Undef()) + SetRoot("typing", Undef()) + SetRoot("screen", Lit("splash"));
}

std::string OnlineFrameScript(const OnlineScreen& screen) {
    Code code = CallRoot("resetScreen") + "pop\n" + Labels(Var("_root"), screen.buttons) +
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
           SetRoot("tick", Undef()) + SetRoot("typing", Undef()) + SetRoot("modal", Lit("")) +
           KeyMap("keymap", {kMenuButton}, false) + RootFunction("do_goOnline", {}, Go(kSampleSignInFrame)) +
           LocalizeFields(Var("_root"), kMenuFields);
}

std::string PressScript() { return CallRoot("press", {Var("_name")}) + "pop\n"; }

std::vector<std::string> OnlineTextNames() {
    OnlineScript();
    MenuFrameScript();
    for (const OnlineScreen& screen : kScreens) OnlineFrameScript(screen);
    return {NamedTexts().begin(), NamedTexts().end()};
}

// The program a fuzz input stands for: a movie of sprites, buttons, a text
// field bound to a variable and an exported sound, whose frame actions,
// clip events, button transitions, handlers, constructors, listeners and
// intervals run scripts made of the display-list operations scripts can
// call, on every kind of target, and of the native objects (made by `new`,
// kept in `_global`, called, read and written, set as a clip's __proto__,
// used through `with` and `tellTarget`), and a schedule of host input
// (frames, clicks, keys, pointer moves, loads, a level unload).
//
// Each decision reads one byte, taken modulo its number of choices; past the
// input's end every byte reads 0, so any input is a whole program and a
// mutated byte changes one decision. The decisions come in this order: the
// sprite and button counts, the main timeline and each sprite's (frames,
// then each frame's controls), each button, the schedule, then one script
// body per stream in the order the loader fixes streams up (which is the
// order the streams were met above).
//
// Everything the program repeats is capped (frames, controls, operations,
// loop counts, mass sizes, nesting of functions and loops), and every script
// body starts by spending one unit of the budget `_global.q` that the driver
// refills before each step and stops once it is spent: handlers that call
// each other in a loop or fan out end there. Each clip a script places
// spends from `_global.p`, which lasts the whole input: a symbol may place
// itself inside itself as deep as the runtime lets one placement go, so a
// loop of such placements is what has to be bounded. Recursion, clips
// placing themselves and events raised inside events are bounded by the
// runtime alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kivasm/kiv_assembler.h"
#include "tools/kivasm/kiv_movie_builder.h"

namespace kivfuzz {

constexpr int kMaxSprites = 4;
constexpr int kMaxButtons = 3;
constexpr int kMaxFrames = 4;
constexpr int kMaxControls = 3;  // per frame
constexpr int kMaxClipEvents = 2;  // per placement
constexpr int kMaxButtonActions = 3;
constexpr int kMaxSteps = 48;
constexpr int kMaxOps = 6;  // per body
// Functions defined inside functions, and loops inside loops, nest no deeper.
constexpr int kMaxFunctionNesting = 2;
constexpr int kMaxLoopNesting = 2;
// Bodies the scripts may start between two steps of the schedule.
constexpr int kBodyBudget = 400;
// What the scripts' placements of one input may spend: an empty clip costs
// 1, a symbol (which may nest) 10.
constexpr int kPlacementBudget = 1000;
constexpr int kEmptyPlacementCost = 1;
constexpr int kSymbolPlacementCost = 10;

// Characters: the square (hit area of every button, drawn by shapes), then
// the sprites, then the buttons, then a sound and a text field. Sprite i is
// exported as "S<i>", button j as "B<j>", the sound as "snd"; the text
// field shows the variable "v" of its clip.
constexpr int32_t kSquareId = 1;
inline int32_t SpriteId(int i) { return 2 + i; }
inline int32_t ButtonId(int sprites, int j) { return 2 + sprites + j; }
inline int32_t SoundId(int sprites, int buttons) { return 2 + sprites + buttons; }
inline int32_t TextId(int sprites, int buttons) { return 3 + sprites + buttons; }

// kPlaceText places the text field (at a depth, under a name).
enum class ControlKind : uint8_t { kPlace, kRemove, kAction, kLabel, kInitAction, kPlaceText, kCount };

// A placement's "style" byte: bit 0 replaces what is at the depth, bit 1
// makes the item a mask up to the next depth.
struct Control {
    ControlKind kind = ControlKind::kAction;
    int32_t character = 0;  // placed character or init-action sprite
    int32_t depth = 1;
    std::string name;       // instance name (placements)
    bool replace = false;
    bool mask = false;
    std::vector<std::pair<uint32_t, int32_t>> clipActions;  // {event bit, stream}
    int32_t stream = -1;    // action and init action
    int label = 0;
};

using Timeline = std::vector<std::vector<Control>>;

struct Button {
    std::vector<int32_t> records;  // characters shown in every state
    std::vector<int32_t> streams;
    std::vector<uint32_t> conditions;
};

enum class StepKind : uint8_t {
    kFrame,       // one update of a frame's duration
    kClick,       // pointer to a point, button down and up
    kPress,       // pointer to a point, button down
    kRelease,     // button up
    kMove,        // pointer to a point
    kKey,         // a key down and up
    kWheel,
    kRender,
    kDeliver,     // every movie the runtime asked for gets its data
    kEmptyLevel,  // the host empties level 0 or 1
    kLoadLevel,   // the host loads the movie into level 1
    kCollect,     // a collection is asked for
    kCount
};

struct Step {
    StepKind kind = StepKind::kFrame;
    uint8_t argument = 0;  // the point, key or level
};

struct ScriptMovie {
    int sprites = 1;
    std::vector<Timeline> timelines;  // [0] the main timeline, [1 + i] sprite i
    std::vector<Button> buttons;
    std::vector<Step> schedule;
    // Assembler text of every stream, in stream order.
    std::string source;
    int streams = 0;
};

// Decodes any bytes into a program (never fails).
ScriptMovie DecodeScriptMovie(const uint8_t* bytes, size_t size);
// Movie data for the program, over its assembled streams.
KivBuiltMovie BuildScriptMovie(const ScriptMovie& program, const KivAssembly& actions);

// The choices of each decision, for the seed writer; each table is indexed
// by the byte that picks from it (modulo its size).
enum class Target : uint8_t {
    kThis,
    kParent,      // _parent, as the scope chain finds it
    kThisParent,  // this._parent
    kSibling,     // this._parent[name]
    kChild,       // this[name]
    kGrandParent, // this._parent._parent
    kRoot,
    kRootChild,   // _root[name]
    kLevel0,
    kLevel1,
    kHeld,        // _global.held[index]
    kNative,      // _global.n<slot>: what a native operation kept
    kCount
};

enum class Op : uint8_t {
    kRemove,
    kAttach,          // symbol, name, depth
    kDuplicate,       // name, depth
    kCreateEmpty,     // name, depth
    kSwapDepth,       // depth
    kSwapName,        // name
    kSwapClip,        // second target
    kUnloadMovie,
    kLoadMovie,       // movie
    kGoto,            // style: play, label, frame
    kTimeline,        // play, stop, next, previous
    kSetMask,         // second target or none
    kDrag,            // start or stop
    kListen,          // Key or Mouse, add or remove
    kSetInterval,     // period, body
    kClearInterval,
    kRegisterClass,   // symbol, body or none
    kSetHandler,      // handler, body or none
    kInvokeHandler,   // handler
    kCallFrame,       // frame or label
    kLoop,            // count, body
    kMakeHeld,        // size, empty clips or a symbol
    kRemoveHeld,      // size
    kAttachAndRemove, // size, symbol
    kLoadLevel,
    kUnloadLevel,     // level
    kNew,             // _global.n<slot> = new <class>(argument)
    kNativeCall,      // _global.n<slot> = target.<method>(arguments)
    kGetMember,       // _global.n<slot> = target.<member>
    kSetMember,       // target.<member> = value
    kWith,            // with (target) body
    kTellTarget,      // tellTarget(path) body
    kCount
};

// Names placements and scripts use; "e" is placed by scripts only.
inline constexpr const char* kNames[] = {"a", "b", "c", "d", "e"};
// Script depths: the timeline's depths 1-3, then script depths.
inline constexpr int32_t kDepths[] = {-16383, -16382, -16381, 0, 1, 5, 50, 60, 99, 1000};
// Mass sizes: the last is more than the delayed-release list's first 384.
inline constexpr int32_t kMassSizes[] = {4, 40, 400};
inline constexpr int32_t kLoopCounts[] = {2, 3, 5};
inline constexpr int32_t kHeldIndexes[] = {0, 1, 7, 399};
inline constexpr const char* kHandlers[] = {
    "onLoad",    "onUnload",    "onEnterFrame", "onPress",   "onRelease", "onReleaseOutside", "onRollOver",
    "onRollOut", "onMouseDown", "onMouseUp",    "onMouseMove", "onKeyDown", "onKeyUp",        "onDragOver",
    "onDragOut", "onMouseWheel"};
// Clip events a placement runs streams on.
inline constexpr uint32_t kClipEvents[] = {0x1,   0x2,   0x4,    0x8,    0x10,    0x20,    0x40,
                                           0x80,  0x200, 0x400,  0x800,  0x1000,  0x2000,  0x4000,
                                           0x8000, 0x10000, 0x20000, 0x40000, 0x80000};
// Button action conditions: roll over, roll out, press, release, release
// outside, drag over, and the up-arrow key.
inline constexpr uint32_t kButtonConditions[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 14u << 9};
// Points the pointer goes to: on the square every clip shows, its edge, off it.
inline constexpr int32_t kPoints[][2] = {{50, 50}, {99, 1}, {300, 300}, {5, 95}};
// Keys: the arrows and a letter.
inline constexpr int32_t kKeys[] = {14, 15, 1, 2, 65};

// The native objects' slots in _global ("n0" ...).
constexpr int kNativeSlots = 4;
// Classes `new` makes; each gets the argument its constructor reads.
inline constexpr const char* kClasses[] = {"Sound", "Color", "TextFormat", "XML",    "LoadVars",
                                           "Date",  "Array", "String",     "Error", "Object"};
// What native calls hand over: the kinds of value an argument can be.
enum class Value : uint8_t { kClip, kNative, kText, kNumber, kXmlText, kExport, kFunction, kCount };
// Methods of the native classes and of clips beyond the display list, with
// the number of arguments each is given.
struct NativeMethod {
    const char* name;
    int arguments;
};
inline constexpr NativeMethod kNativeMethods[] = {
    {"attachSound", 1}, {"start", 0},        {"setRGB", 1},         {"getRGB", 0},        {"getTransform", 0},
    {"setTransform", 1}, {"push", 1},        {"pop", 0},            {"join", 0},          {"reverse", 0},
    {"sort", 0},         {"concat", 1},      {"slice", 1},          {"toString", 0},      {"getTime", 0},
    {"setTime", 1},      {"getFullYear", 0}, {"charAt", 1},         {"indexOf", 1},       {"split", 1},
    {"parseXML", 1},     {"hasChildNodes", 0}, {"getBytesTotal", 0}, {"load", 1},         {"getTextFormat", 0},
    {"setTextFormat", 1}, {"getNewTextFormat", 0}, {"hitTest", 1},   {"getBounds", 1},     {"localToGlobal", 1},
    {"getDepth", 0},     {"getBytesLoaded", 0}, {"removeTextField", 0}, {"createTextField", 6}, {"valueOf", 0}};
// Members read from natives and clips.
inline constexpr const char* kReadMembers[] = {"firstChild", "childNodes", "attributes", "length", "_parent",
                                               "text",       "variable",   "__proto__",  "loaded", "nodeName",
                                               "prototype",  "v",          "t"};
// Members written (a __proto__ chain, a bound variable, a field's text, a
// format's field, a node's value, a handler).
inline constexpr const char* kWriteMembers[] = {"__proto__", "variable", "text",      "v",         "bold",
                                                "font",      "size",     "nodeValue", "onEnterFrame", "onPress",
                                                "t",         "prototype"};

template <class T, size_t N>
constexpr uint8_t CountOf(const T (&)[N]) {
    return static_cast<uint8_t>(N);
}

}  // namespace kivfuzz

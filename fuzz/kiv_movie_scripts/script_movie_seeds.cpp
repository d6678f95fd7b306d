// The corpus seeds: the scripts that once freed clips under the runtime (an
// unload event that swaps its leaving clip, a script that removes its own
// clip and then more held clips than the delayed-release list holds, a
// button that its own state change removes), and movies that use every
// operation on every kind of target, for the mutations to start from.
#include "fuzz/kiv_movie_scripts/script_movie_seeds.h"

#include "fuzz/kiv_movie_scripts/script_movie_writer.h"

namespace kivfuzz {
namespace {

using W = ScriptMovieWriter;

// Indexes into the decoder's tables.
constexpr int kA = 0, kB = 1, kC = 2, kE = 4, kNoName = 4;
constexpr int kDepth5 = 5, kDepth50 = 6, kDepth60 = 7, kDepth99 = 8, kDepth1000 = 9;
constexpr int kMass400 = 2, kMass40 = 1;
constexpr int kEnterFrame = 1, kUnload = 2, kInitialize = 8, kConstruct = 17;
constexpr int kRollOver = 0, kRollOut = 1, kPress = 2, kRelease = 3;
constexpr int kOnUnload = 1, kOnEnterFrame = 2, kOnPress = 3, kOnRollOver = 6, kOnRollOut = 7, kOnKeyDown = 11,
              kOnMouseMove = 10;
constexpr int kStop = 1, kPlay = 0;
constexpr int kOnSquare = 0, kOffSquare = 2;
constexpr int kFunction = 1;
constexpr int kOnMouseDown = 8;
constexpr int kSound = 0;                         // in kClasses
constexpr int kAttachSound = 0, kStartSound = 1;  // in kNativeMethods
constexpr int kSndText = 0;                       // "snd"
constexpr int kMovie0 = 0, kMovie1 = 1;           // "m0.swf", "m1.swf"

// --- unload events that swap, on every way their clip leaves -----------------

// An unload event of c (S1 at depth 1 of P, an S0) or the onUnload that
// c's initialize event sets runs `script` while c leaves; `b` is its
// sibling at depth 2.
enum class Leaves { kScriptRemovesParent, kParentsTimeline, kJumpBack, kLevelEmptied };

Seed SwapFromUnload(const char* name, Leaves leaves, bool onUnload, void (*script)(W&)) {
    W w;
    w.Counts(2, 0);
    const int event = onUnload ? kInitialize : kUnload;
    // The main timeline: P comes from script (attached at depth 5 as "a")
    // or from the timeline.
    const bool attached = leaves == Leaves::kScriptRemovesParent || leaves == Leaves::kLevelEmptied;
    if (leaves == Leaves::kScriptRemovesParent) {
        w.Frames(2).Controls(1).Action().Controls(1).Action();  // #0 attach, #1 remove and stop
    } else if (attached) {
        w.Frames(1).Controls(1).Action();  // #0 attach and stop
    } else {
        w.Frames(1).Controls(1).Place(1, 1, kA);
    }
    // P: c and b, or b and then c (a jump back to frame 0 removes c), or
    // b, c, and a frame that removes c and stops (#first + 1).
    switch (leaves) {
        case Leaves::kScriptRemovesParent:
        case Leaves::kLevelEmptied:
            w.Frames(1).Controls(2).Place(2, 1, kC, false, false, {event}).Place(2, 2, kB);
            break;
        case Leaves::kJumpBack:
            w.Frames(2).Controls(1).Place(2, 2, kB).Controls(1).Place(2, 1, kC, false, false, {event});
            break;
        case Leaves::kParentsTimeline:
            w.Frames(3).Controls(1).Place(2, 2, kB).Controls(1).Place(2, 1, kC, false, false, {event});
            w.Controls(2).Remove(1).Action();
            break;
    }
    w.Frames(1).Controls(0);  // S1
    if (leaves == Leaves::kLevelEmptied) {
        w.BeginSchedule().Updates(2).Step(StepKind::kEmptyLevel, 0).Updates(2).EndSchedule();
    } else {
        w.BeginSchedule().Updates(6).EndSchedule();
    }
    // The main timeline's streams.
    if (attached) {
        w.Body(leaves == Leaves::kLevelEmptied ? 2 : 1).Do(Op::kAttach).On(Target::kRoot).Byte(0).Byte(kA).Byte(kDepth5);
        if (leaves == Leaves::kLevelEmptied) w.Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    }
    if (leaves == Leaves::kScriptRemovesParent) {
        w.Body(2).Do(Op::kRemove).On(Target::kRootChild, kA).Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    }
    // c's event.
    if (onUnload) {
        w.Body(1).Do(Op::kSetHandler).On(Target::kThis).Byte(kOnUnload).Byte(kFunction);
    }
    script(w);
    if (leaves == Leaves::kParentsTimeline) w.Body(1).Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    return {name, w.bytes};
}

// --- a script that removes its clip, then 400 held clips ---------------------

enum class Runner { kFrameAction, kEnterFrame, kCall, kButtonRelease };

void RemovesItselfAndTheHeld(W& w) {
    w.Body(2).Do(Op::kRemove).On(Target::kThis).Do(Op::kRemoveHeld).Byte(kMass400);
}

// The main timeline makes 400 held clips, then stops and places R (an S0
// as "a"), on whose frame, enterFrame event, called frame or button the
// script runs.
Seed RemovesItsClipThenTheHeld(const char* name, Runner runner) {
    W w;
    const bool button = runner == Runner::kButtonRelease;
    w.Counts(1, button ? 1 : 0);
    w.Frames(2).Controls(1).Action().Controls(2).Action();  // #0 make, #1 stop
    if (runner == Runner::kEnterFrame) {
        w.Place(1, 1, kA, false, false, {kEnterFrame});  // #2
    } else {
        w.Place(1, 1, kA);
    }
    switch (runner) {
        case Runner::kFrameAction: w.Frames(1).Controls(1).Action(); break;  // #2
        case Runner::kEnterFrame: w.Frames(1).Controls(0); break;
        case Runner::kCall: w.Frames(2).Controls(1).Action().Controls(1).Action(); break;  // #2 calls #3
        case Runner::kButtonRelease:
            w.Frames(1).Controls(1).Place(2, 1, kB);
            w.Button(0, {kRelease});  // #2
            break;
    }
    if (button) {
        w.BeginSchedule().Updates(3).Step(StepKind::kClick, kOnSquare).Updates(4).EndSchedule();
    } else {
        w.BeginSchedule().Updates(4).EndSchedule();
    }
    w.Body(1).Do(Op::kMakeHeld).Byte(kMass400).On(Target::kRoot).Byte(0);
    w.Body(1).Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    if (runner == Runner::kCall) {
        w.Body(2).Do(Op::kTimeline).On(Target::kThis).Byte(kStop).Do(Op::kCallFrame).Byte(1 << 1);
    }
    RemovesItselfAndTheHeld(w);
    return {name, w.bytes};
}

// --- a button that its own state change removes ------------------------------

enum class Change { kRollOver, kPress, kRollOut };

// The button "b" shows S0 in every state. Once the pointer went where the
// change starts, S0's class is registered: its constructor removes the
// button (and, with `many`, the held clips), and b gets a handler of the
// change. A roll over is armed by the main timeline's fourth frame with the
// pointer away, the others by b's own roll-over action.
Seed RemovedByItsStateChange(const char* name, Change change, bool many) {
    const bool armedByRollOver = change != Change::kRollOver;
    W w;
    w.Counts(1, 1);
    w.Frames(4).Controls(many ? 2 : 1);
    if (many) w.Action();  // #0 makes the held clips
    w.Place(2, 1, kB).Controls(0).Controls(0).Controls(1).Action();  // the fourth frame
    w.Frames(1).Controls(0);
    w.Button(1, {kRollOver, kRollOut, kPress});
    const int start = change == Change::kRollOver ? kOffSquare : kOnSquare;
    w.BeginSchedule().Step(StepKind::kMove, start).Updates(5);
    switch (change) {
        case Change::kRollOver: w.Step(StepKind::kMove, kOnSquare); break;
        case Change::kPress: w.Step(StepKind::kPress, kOnSquare); break;
        case Change::kRollOut: w.Step(StepKind::kMove, kOffSquare); break;
    }
    w.Updates(4).Step(StepKind::kRelease).Updates(1).EndSchedule();
    if (many) w.Body(1).Do(Op::kMakeHeld).Byte(kMass400).On(Target::kRoot).Byte(0);
    const auto arm = [&] {
        w.Body(3).Do(Op::kRegisterClass).Byte(0).Byte(kFunction);
        w.Body(many ? 2 : 1).Do(Op::kRemove).On(Target::kThisParent);
        if (many) w.Do(Op::kRemoveHeld).Byte(kMass400);
        // The button's own handler of the change: a removed button gets none.
        const int handler =
            change == Change::kRollOver ? kOnRollOver : change == Change::kPress ? kOnPress : kOnRollOut;
        w.Do(Op::kSetHandler).On(Target::kChild, kB).Byte(handler).Byte(kFunction).Body(0);
        w.Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    };
    // The fourth frame, then b's roll over, roll out and press (they run on
    // the main timeline).
    if (armedByRollOver) {
        w.Body(1).Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
        arm();
    } else {
        arm();
        w.Body(1).Do(Op::kRemove).On(Target::kChild, kB);
    }
    for (int i = 0; i < 2; ++i) w.Body(1).Do(Op::kRemove).On(Target::kChild, kB);
    return {name, w.bytes};
}

// --- every operation -----------------------------------------------------------

// Four sprites and two buttons placed on three frames, with handlers on
// clip events, buttons, listeners and an interval; the scripts use each
// operation once, on targets of every kind, and the schedule plays frames
// with every kind of input, loads and a level unload.
Seed EveryOperation() {
    W w;
    w.Counts(4, 2);
    // Main: S0 as a with load and enterFrame events, B0 as b; a label and
    // frame actions; S1 as c; a frame that removes a.
    w.Frames(3);
    w.Controls(3).Place(1, 1, kA, false, false, {0, kEnterFrame}).Place(5, 2, kB).Action();  // #0 #1, #2
    w.Controls(3).Label(1).Place(2, 3, kC, false, true, {kUnload}).Action();                 // #3, #4
    w.Controls(2).Remove(1).Action();                                                         // #5
    // S0: S2 as d with initialize and construct events; S0's second frame
    // places S3 as a mask.
    w.Frames(2).Controls(1).Place(3, 1, 3, false, false, {kInitialize, kConstruct});  // #6 #7
    w.Controls(2).Place(4, 2, kE, true, true).Action();                                // #8
    w.Frames(1).Controls(1).Place(6, 1, kNoName);  // S1: B1
    w.Frames(2).Controls(1).InitAction(1).Controls(1).Label(2);  // S2: #9
    w.Frames(1).Controls(0);  // S3
    w.Button(1, {kRollOver, kPress, kRelease});  // B0 shows S0: #10 #11 #12
    w.Button(0, {kRollOut, 6});                  // B1, the up-arrow key: #13 #14
    w.BeginSchedule().Updates(2).Step(StepKind::kMove, kOnSquare).Updates(1).Step(StepKind::kClick, kOnSquare);
    w.Updates(1).Step(StepKind::kKey, 0).Step(StepKind::kWheel, 1).Updates(1).Step(StepKind::kRender);
    w.Step(StepKind::kDeliver).Updates(1).Step(StepKind::kLoadLevel).Updates(1).Step(StepKind::kDeliver);
    w.Updates(2).Step(StepKind::kMove, kOffSquare).Step(StepKind::kCollect).Updates(1).Step(StepKind::kRender);
    w.Step(StepKind::kEmptyLevel, 1).Updates(2).Step(StepKind::kKey, 4).Updates(1).EndSchedule();
    // #0 a's load: listens to keys and the mouse, an onKeyDown that drags
    // and duplicates, an onMouseMove that swaps.
    w.Body(4).Do(Op::kListen).Byte(0).On(Target::kThis).Do(Op::kListen).Byte(1).On(Target::kThis);
    w.Do(Op::kSetHandler).On(Target::kThis).Byte(kOnKeyDown).Byte(kFunction);
    w.Body(2).Do(Op::kDrag).On(Target::kThis).Byte(0).Do(Op::kDuplicate).On(Target::kThis).Byte(kE).Byte(kDepth50);
    w.Do(Op::kSetHandler).On(Target::kThis).Byte(kOnMouseMove).Byte(kFunction);
    w.Body(2).Do(Op::kSwapClip).On(Target::kThis).On(Target::kSibling, kC).Do(Op::kDrag).On(Target::kThis).Byte(1);
    // #1 a's enterFrame: goes back and forth in its timeline, calls a frame.
    w.Body(3).Do(Op::kGoto).On(Target::kThis).Byte(1 | 0).Do(Op::kGoto).On(Target::kParent).Byte(2 | (1 << 2));
    w.Do(Op::kCallFrame).Byte(1);
    // #2 main frame 0: an interval, a class for S2, held clips.
    w.Body(4).Do(Op::kSetInterval).Byte(1).Body(2).Do(Op::kAttachAndRemove).Byte(0).On(Target::kRoot).Byte(1);
    w.Do(Op::kClearInterval);
    w.Do(Op::kRegisterClass).Byte(2).Byte(kFunction).Body(1).Do(Op::kCreateEmpty).On(Target::kThis).Byte(kA).Byte(3);
    w.Do(Op::kMakeHeld).Byte(kMass40).On(Target::kRoot).Byte(1).Byte(1);
    w.Do(Op::kTimeline).On(Target::kRootChild, kA).Byte(kPlay);
    // #3 c's unload: masks, swaps by name and depth, loads into itself.
    w.Body(4).Do(Op::kSetMask).On(Target::kThis).Byte(1).On(Target::kRootChild, kA);
    w.Do(Op::kSwapName).On(Target::kThis).Byte(kB).Do(Op::kSwapDepth).On(Target::kThisParent).Byte(kDepth99);
    w.Do(Op::kLoadMovie).On(Target::kThis).Byte(0);
    // #4 main frame 1: a loop that attaches into a sibling and invokes a
    // handler; removes held clips; loads level 1.
    w.Body(3).Do(Op::kLoop).Byte(1).Body(2).Do(Op::kAttach).On(Target::kRootChild, kA).Byte(1).Byte(kB).Byte(kDepth1000);
    w.Do(Op::kInvokeHandler).On(Target::kRootChild, kA).Byte(kOnKeyDown);
    w.Do(Op::kRemoveHeld).Byte(kMass40).Do(Op::kLoadLevel);
    // #5 main frame 2: unloads a held clip's movie, removes listeners, a
    // clear mask, and stops.
    w.Body(5).Do(Op::kUnloadMovie).On(Target::kHeld, 1).Do(Op::kListen).Byte(2).On(Target::kRootChild, kA);
    w.Do(Op::kListen).Byte(3).On(Target::kRootChild, kA).Do(Op::kSetMask).On(Target::kRootChild, kC).Byte(0);
    w.Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    // #6 #7 d's initialize and construct: an onUnload that removes the
    // grandparent's child, an attach into the parent.
    w.Body(1).Do(Op::kSetHandler).On(Target::kThis).Byte(kOnUnload).Byte(kFunction);
    w.Body(1).Do(Op::kRemove).On(Target::kGrandParent);
    w.Body(1).Do(Op::kAttach).On(Target::kThisParent).Byte(3).Byte(kE).Byte(kDepth60);
    // #8 S0's second frame: an onEnterFrame on the level, a level unload.
    w.Body(2).Do(Op::kSetHandler).On(Target::kLevel0).Byte(kOnEnterFrame).Byte(kFunction);
    w.Body(1).Do(Op::kTimeline).On(Target::kLevel1).Byte(2);
    w.Do(Op::kUnloadLevel).Byte(1);
    // #9 S2's init action.
    w.Body(1).Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    // #10-#12 B0's roll over, press and release.
    w.Body(1).Do(Op::kSwapDepth).On(Target::kChild, kB).Byte(kDepth50);
    w.Body(1).Do(Op::kSetHandler).On(Target::kChild, kB).Byte(kOnPress).Byte(0);
    w.Body(1).Do(Op::kRemove).On(Target::kChild, kB);
    // #13 #14 B1's roll out and key.
    w.Body(1).Do(Op::kUnloadLevel).Byte(0);
    w.Body(1).Do(Op::kRemove).On(Target::kParent);
    return {"every_operation", w.bytes};
}

// --- a Sound kept while its clip's movie goes ----------------------------------

// Every movie delivered is this one, of four frames: #1 keeps
// `_global.n0 = new Sound()` on the clip it runs on; #2 stops
// this._parent.a, which is the child itself (level 0 has no parent); #3
// makes the holder "a", loads m0 into it, gives level 0 an onKeyDown that
// attaches n0's sound and starts it and an onMouseDown that removes the
// holder or loads m1 into it, and stops. The child runs its frames once
// level 0 has stopped, so n0 becomes the child's Sound, and it stops
// before it loads or defines anything that would keep its movie. The level
// form loads the child into level 1 instead, which the host empties (level
// 1 does not stop: it is emptied before its frame #3) and loads again.
enum class SoundLoses { kHolderRemoved, kHolderRemovedOnceAttached, kHolderGivenASecondMovie, kLevelEmptied };

Seed SoundKeptWhileItsMovieGoes(const char* name, SoundLoses loses) {
    W w;
    w.Counts(1, 0);
    w.Frames(4).Controls(1).Action().Controls(1).Action().Controls(1).Action().Controls(1).Action();  // #0-#3
    w.Frames(1).Controls(0);                                                                          // S0
    // The renderer lets go of what it drew of the clips that went.
    const auto render = [&w] { w.Step(StepKind::kRender).Updates(1).Step(StepKind::kRender).Updates(1); };
    const auto press = [&] {
        w.Step(StepKind::kPress, kOffSquare).Step(StepKind::kRelease).Updates(2);
        render();
    };
    w.BeginSchedule().Updates(4);
    switch (loses) {
        case SoundLoses::kHolderRemoved:
            w.Updates(1).Step(StepKind::kDeliver).Updates(4);
            press();
            w.Step(StepKind::kKey).Updates(2);
            break;
        case SoundLoses::kHolderRemovedOnceAttached:
            w.Updates(1).Step(StepKind::kDeliver).Updates(4).Step(StepKind::kKey).Updates(1);
            press();
            w.Step(StepKind::kKey).Updates(2);
            break;
        case SoundLoses::kHolderGivenASecondMovie:
            w.Updates(1).Step(StepKind::kDeliver).Updates(4).Step(StepKind::kKey).Updates(1);
            press();
            w.Step(StepKind::kDeliver).Updates(1);
            render();
            w.Step(StepKind::kKey).Updates(2);
            break;
        case SoundLoses::kLevelEmptied:
            w.Step(StepKind::kLoadLevel).Updates(1).Step(StepKind::kDeliver).Updates(2).Step(StepKind::kKey);
            w.Step(StepKind::kEmptyLevel, 1).Updates(1).Step(StepKind::kCollect).Updates(1);
            render();
            w.Step(StepKind::kKey);
            w.Updates(1).Step(StepKind::kLoadLevel).Updates(1).Step(StepKind::kDeliver).Updates(1);
            w.Step(StepKind::kKey).Updates(2);
            break;
    }
    w.EndSchedule();
    w.Body(0);
    w.Body(1).New(0, kSound);
    w.Body(1).Do(Op::kTimeline).On(Target::kSibling, kA).Byte(kStop);
    w.Body(5).Do(Op::kCreateEmpty).On(Target::kThis).Byte(kA).Byte(kDepth5);
    w.Do(Op::kLoadMovie).On(Target::kChild, kA).Byte(kMovie0);
    w.Do(Op::kSetHandler).On(Target::kThis).Byte(kOnKeyDown).Byte(kFunction);
    w.Body(2).NativeCall(1, 0, kAttachSound).TextArgument(kSndText).NativeCall(1, 0, kStartSound);
    w.Do(Op::kSetHandler).On(Target::kThis).Byte(kOnMouseDown).Byte(kFunction);
    if (loses == SoundLoses::kHolderGivenASecondMovie) {
        w.Body(1).Do(Op::kLoadMovie).On(Target::kChild, kA).Byte(kMovie1);
    } else {
        w.Body(1).Do(Op::kRemove).On(Target::kChild, kA);
    }
    w.Do(Op::kTimeline).On(Target::kThis).Byte(kStop);
    return {name, w.bytes};
}

// --- every native operation ---------------------------------------------------

// The text field and S0 as "a" on the main timeline; its frames make a
// Color on a, a TextFormat, an XML document and an Array holding a, set
// a's __proto__ to the TextFormat, colour a, make a text field bound to
// "v" by tellTarget, read the document's first child, push into the Array
// inside `with`, and keep a Sound.
Seed EveryNativeOperation() {
    constexpr int kColor = 1, kTextFormat = 2, kXml = 3, kArray = 6;
    constexpr int kSetRGB = 2, kPush = 6, kToString = 13, kCreateTextField = 33;
    constexpr int kFirstChild = 0, kProto = 0, kVariable = 1;
    constexpr int kNumberRGB = 3, kVText = 1, kTextFieldPath = 6;
    W w;
    w.Counts(1, 0);
    w.Frames(2).Controls(3).PlaceText(1, kNoName).Place(1, 2, kA).Action();  // #0
    w.Controls(1).Action();                                                  // #1
    w.Frames(1).Controls(0);
    w.BeginSchedule().Updates(3).Step(StepKind::kKey).Step(StepKind::kClick, kOnSquare).Updates(2);
    w.Step(StepKind::kCollect).Updates(1).Step(StepKind::kRender).Updates(2).EndSchedule();
    w.Body(6).New(0, kColor).On(Target::kChild, kA).New(1, kTextFormat);
    w.New(2, kXml).ArgumentOf(Value::kXmlText).New(3, kArray).ArgumentOf(Value::kClip).On(Target::kRootChild, kA);
    w.Do(Op::kSetMember).ClipTarget(Target::kChild, kA).Byte(kProto).ArgumentOf(Value::kNative).Byte(1);
    w.NativeCall(0, 0, kSetRGB).ArgumentOf(Value::kNumber).Byte(kNumberRGB);
    w.Body(6).Do(Op::kNativeCall).Byte(1).ClipTarget(Target::kThis).Byte(kCreateTextField).Byte(0).Byte(kDepth50);
    w.Do(Op::kTellTarget).Byte(kTextFieldPath);
    w.Body(1).Do(Op::kSetMember).ClipTarget(Target::kThis).Byte(kVariable).TextArgument(kVText);
    w.Do(Op::kGetMember).Byte(2).NativeTarget(2).Byte(kFirstChild);
    w.Do(Op::kWith).NativeTarget(3).Body(1).NativeCall(3, 3, kPush).ArgumentOf(Value::kClip).On(Target::kThis);
    w.NativeCall(1, 2, kToString).New(0, kSound);
    return {"every_native_operation", w.bytes};
}

// _global.n1 = new Array(0x123456).toString(): a text past the string's
// maximum, which the join refuses whole.
Seed TextPastTheStringsMaximum() {
    constexpr int kArray = 6, kToString = 13, kLargeNumber = 3;  // 0x123456
    W w;
    w.Counts(1, 0);
    w.Frames(1).Controls(1).Action();  // #0
    w.Frames(1).Controls(0);
    w.BeginSchedule().Updates(2).EndSchedule();
    w.Body(2).New(0, kArray).ArgumentOf(Value::kNumber).Byte(kLargeNumber).NativeCall(1, 0, kToString);
    return {"text_past_the_strings_maximum", w.bytes};
}

}  // namespace

std::vector<Seed> Seeds() {
    auto swapTo50 = [](W& w) { w.Body(1).Do(Op::kSwapDepth).On(Target::kThis).Byte(kDepth50); };
    auto swapTo60 = [](W& w) { w.Body(1).Do(Op::kSwapDepth).On(Target::kThis).Byte(kDepth60); };
    auto swapWithSibling = [](W& w) {
        w.Body(2).Do(Op::kSwapName).On(Target::kThis).Byte(kB).Do(Op::kSwapClip).On(Target::kThis).On(Target::kSibling,
                                                                                                          kB);
    };
    auto parentSwaps = [](W& w) { w.Body(1).Do(Op::kSwapDepth).On(Target::kParent).Byte(kDepth99); };
    return {
        SwapFromUnload("unload_swaps_while_removed_with_its_parent_by_script", Leaves::kScriptRemovesParent, false,
                       swapTo50),
        SwapFromUnload("on_unload_swaps_while_the_parents_timeline_removes_it", Leaves::kParentsTimeline, true,
                       swapTo60),
        SwapFromUnload("unload_swaps_with_its_sibling_on_a_jump_back", Leaves::kJumpBack, false, swapWithSibling),
        SwapFromUnload("unload_swaps_its_parent_while_the_level_is_emptied", Leaves::kLevelEmptied, false,
                       parentSwaps),
        RemovesItsClipThenTheHeld("frame_action_removes_its_clip_then_400_held", Runner::kFrameAction),
        RemovesItsClipThenTheHeld("enter_frame_removes_its_clip_then_400_held", Runner::kEnterFrame),
        RemovesItsClipThenTheHeld("called_frame_removes_its_clip_then_400_held", Runner::kCall),
        RemovesItsClipThenTheHeld("button_release_removes_its_clip_then_400_held", Runner::kButtonRelease),
        RemovedByItsStateChange("button_removed_by_its_roll_over_state", Change::kRollOver, false),
        RemovedByItsStateChange("button_removed_by_its_press_state", Change::kPress, false),
        RemovedByItsStateChange("button_removed_by_its_roll_out_state", Change::kRollOut, false),
        RemovedByItsStateChange("button_removed_by_its_press_state_then_400_held", Change::kPress, true),
        EveryOperation(),
        EveryNativeOperation(),
        TextPastTheStringsMaximum(),
        SoundKeptWhileItsMovieGoes("sound_kept_while_its_holder_is_removed", SoundLoses::kHolderRemoved),
        SoundKeptWhileItsMovieGoes("sound_attached_then_its_holder_removed", SoundLoses::kHolderRemovedOnceAttached),
        SoundKeptWhileItsMovieGoes("sound_kept_while_its_holder_takes_a_second_movie",
                                   SoundLoses::kHolderGivenASecondMovie),
        SoundKeptWhileItsMovieGoes("sound_kept_while_its_level_is_emptied_and_loaded_again", SoundLoses::kLevelEmptied),
    };
}

}  // namespace kivfuzz

// Decodes input bytes into a script movie and builds its data; the decision
// order and the caps are in script_movie.h.
#include "fuzz/kiv_movie_scripts/script_movie.h"

#include <functional>

namespace kivfuzz {
namespace {

// One decision per byte; past the end every decision is 0.
class Decisions {
  public:
    Decisions(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(size) {}
    // At the end mAt stays at mSize, so further calls go on giving 0 and a short input still
    // decodes to a complete program.
    uint8_t Next() { return mAt < mSize ? mBytes[mAt++] : 0; }
    // `choices` must be above zero. A byte of 200 with 7 choices gives 4. Callers that need
    // several decisions take them in separate statements, because C++ does not fix the order in
    // which function arguments are evaluated and the same bytes could then decode differently.
    int Pick(int choices) { return Next() % choices; }
    template <class T, size_t N>
    const T& From(const T (&table)[N]) {
        return table[Pick(static_cast<int>(N))];
    }

  private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mAt = 0;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string PushText(const std::string& text) { return "push " + Quoted(text) + "\n"; }
std::string PushNumber(int32_t n) { return "push " + std::to_string(n) + "\n"; }

// A prefix and a number ("l3", "S0"), built by appending: GCC 12 at -O3
// takes `"x" + std::to_string(n)` for overlapping copies (-Wrestrict).
std::string Numbered(const char* prefix, long long n) {
    std::string name(prefix);
    name += std::to_string(n);
    return name;
}
// Leaves one value on the stack, the variable's.
std::string Variable(const char* name) { return PushText(name) + "getvariable\n"; }
// Takes the object already on top of the stack, so calls chain: Variable("this") +
// Member("_parent") reads this._parent.
std::string Member(const std::string& name) { return PushText(name) + "getmember\n"; }
// Pushes _global.<name>, and stores the value pushed by `value` there. A
// path, not the name _global: a script whose clip was removed reads plain
// names as undefined, but paths from _global still resolve.
std::string Global(const std::string& name) { return Variable(("_global." + name).c_str()); }
std::string SetGlobal(const std::string& name, const std::string& value) {
    // `value` is script text that must leave exactly one value above the name. It runs before the
    // store, so it may read the same global, as the budget's decrement does.
    return PushText("_global." + name) + value + "setvariable\n";
}

// A clip path: the text that pushes it, and how a script would write it.
struct Path {
    // Must leave exactly one value on the stack, since callers count on it as a target or an
    // argument. `shown` goes only into the comments of the script and has no effect on what runs.
    std::string push;
    std::string shown;
};

// Writes the script text of the stream bodies as it reads their decisions;
// a comment before each operation says what it does.
class ScriptWriter {
  public:
    ScriptWriter(Decisions& d, int sprites, int buttons) : mD(d), mSprites(sprites), mButtons(buttons) {}

    // A stream's or function's body, behind its spend of the budget.
    std::string Body(int functions, int loops) {
        // The test jumps to `skip` unless 0 < q. With q at 1 the body runs and leaves 0, and the
        // next body then skips. Functions and loop passes go through Body too, so they draw on the
        // same budget, which the host refills before each step.
        const std::string skip = Label();
        std::string text = "; spend one of _global.q\n" + PushNumber(0) + Global("q") + "less2\nnot\nif " + skip +
                           "\n" + SetGlobal("q", Global("q") + "decrement\n");
        // From 0 to kMaxOps operations; some of them write nothing when a cap is reached.
        const int ops = mD.Pick(kMaxOps + 1);
        for (int i = 0; i < ops; ++i) text += Operation(functions, loops);
        // The label closes the body, so a skipped body continues with whatever the caller wrote
        // after it, such as a loop's increment or the end of a function.
        return text + skip + ":\n";
    }

  private:
    // The counter is never reset, so labels stay unique across all the streams of one program.
    std::string Label() { return Numbered("l", mLabels++); }

    std::string Name() { return mD.From(kNames); }

    std::string Symbol() {
        // Sprites come first: with 3 sprites and 2 buttons, 4 gives "B1". There is at least one
        // sprite, so the number of choices is never zero. The names are those BuildScriptMovie
        // exports.
        const int i = mD.Pick(mSprites + mButtons);
        return i < mSprites ? "S" + std::to_string(i) : "B" + std::to_string(i - mSprites);
    }

    // A clip, or undefined where the path names none.
    Path Clip() {
        const auto target = static_cast<kivfuzz::Target>(mD.Pick(static_cast<int>(Target::kCount)));
        switch (target) {
            case Target::kThis: return {Variable("this"), "this"};
            case Target::kParent: return {Variable("_parent"), "_parent"};
            case Target::kThisParent: return {Variable("this") + Member("_parent"), "this._parent"};
            case Target::kSibling: {
                // Taken once and used twice. A second call to Name would read another byte, and
                // the comment could then show a different clip from the one pushed.
                const std::string name = Name();
                return {Variable("this") + Member("_parent") + Member(name), "this._parent." + name};
            }
            case Target::kChild: {
                const std::string name = Name();
                return {Variable("this") + Member(name), "this." + name};
            }
            case Target::kGrandParent:
                return {Variable("this") + Member("_parent") + Member("_parent"), "this._parent._parent"};
            case Target::kRoot: return {Variable("_root"), "_root"};
            case Target::kRootChild: {
                const std::string name = Name();
                return {Variable("_root") + Member(name), "_root." + name};
            }
            case Target::kLevel0: return {Variable("_level0"), "_level0"};
            case Target::kLevel1: return {Variable("_level1"), "_level1"};
            case Target::kHeld: {
                // Only kMakeHeld fills `held`, and its loop may stop storing when the placement
                // budget runs out, so the index need not lead to a clip.
                const int32_t index = mD.From(kHeldIndexes);
                return {Global("held") + PushNumber(index) + "getmember\n",
                        "_global.held[" + std::to_string(index) + "]"};
            }
            case Target::kNative: return NativeSlot();
            case Target::kCount: break;
        }
        // Pick stays below kCount, so this only completes the switch; it still pushes one value,
        // as each Path must.
        return {"push undefined\n", "undefined"};
    }

    // What a native operation kept in `_global.n<slot>`.
    std::string SlotName() { return Numbered("n", mD.Pick(kNativeSlots)); }
    Path NativeSlot() {
        // Slots are globals, so an object that one stream keeps can be the target or an argument
        // in another. A slot may also be read before anything was stored in it.
        const std::string slot = SlotName();
        return {Global(slot), std::string("_global.") + slot};
    }

    // A value a native call or member store hands over.
    Path Argument(int functions, int loops) {
        // "snd" and "S0" are names that BuildScriptMovie exports, so some texts lead to real
        // symbols while others lead nowhere.
        static constexpr const char* kTexts[] = {"snd", "v", "", "a", "<a x=\"1\"><b/>t</a>", "S0"};
        static constexpr int32_t kNumbers[] = {0, 1, -1, 0x123456, 200};
        switch (static_cast<Value>(mD.Pick(static_cast<int>(Value::kCount)))) {
            case Value::kClip: return Clip();
            case Value::kNative: return NativeSlot();
            case Value::kText: {
                const std::string text = mD.From(kTexts);
                return {PushText(text), Quoted(text)};
            }
            case Value::kNumber: {
                const int32_t n = mD.From(kNumbers);
                return {PushNumber(n), std::to_string(n)};
            }
            case Value::kXmlText: return {PushText("<a><b c=\"d\">e</b></a>"), "xml text"};
            case Value::kExport: return {PushText("snd"), Quoted("snd")};
            // This closes a recursion: a function's body holds operations, which may take
            // arguments, which may be functions again. The cap in FunctionOrNone ends it.
            case Value::kFunction: return FunctionOrNone(functions, loops);
            case Value::kCount: break;
        }
        return {"push undefined\n", "undefined"};
    }

    // A native object or a clip.
    Path NativeOrClip() { return mD.Pick(2) == 0 ? NativeSlot() : Clip(); }

    // `shown` must stay on one line, or its rest would be read as script.
    static std::string Comment(const std::string& shown) { return "; " + shown + "\n"; }

    // `text` runs when `_global.p` holds `cost`, which it spends.
    std::string Spend(int32_t cost, const std::string& text) {
        // Skips when p < cost. With p at 5 and a cost of 3, the text runs and leaves 2; the next
        // time 2 < 3 skips and p stays 2. LoadMain sets p once and no step refills it, unlike q.
        // `text` must leave the stack as it found it, because the skipped way pushes nothing.
        const std::string skip = Label();
        return Global("p") + PushNumber(cost) + "less2\nif " + skip + "\n" +
               SetGlobal("p", Global("p") + PushNumber(cost) + "subtract\n") + text + skip + ":\n";
    }

    // target.method(arguments): `arguments` pushes them last first.
    static std::string Call(const Path& target, const char* method, const std::string& arguments, int count,
                            bool keep = false) {
        // callmethod finds, from the top down, the method's name, the target, the count and the
        // arguments. The result is popped unless `keep` is set, and then the caller has to use it
        // up, or the stack grows with each call.
        return arguments + PushNumber(count) + target.push + PushText(method) + "callmethod\n" + (keep ? "" : "pop\n");
    }
    static std::string Method(const Path& target, const char* method, const std::string& arguments, int count,
                              const std::string& shownArguments) {
        return Comment(target.shown + "." + method + "(" + shownArguments + ")") +
               Call(target, method, arguments, count);
    }

    std::string Function(int functions, int loops) {
        // Leaves the function on the stack as a value. The loop depth is passed on unchanged, so a
        // function defined inside a loop cannot start a fresh set of nested loops.
        return "definefunction \"\"\n" + Body(functions + 1, loops) + "endfunction\n";
    }
    // A function, or undefined when functions nest as deep as they may.
    Path FunctionOrNone(int functions, int loops) {
        // Three picks out of four give a function. At the cap the && stops before Pick, so no byte
        // is read. Once the input is used up Pick gives 0, hence undefined, and the recursion also
        // ends there.
        if (functions < kMaxFunctionNesting && mD.Pick(4) != 0) return {Function(functions, loops), "function"};
        return {"push undefined\n", "undefined"};
    }

    // `body` runs `count` times; the counter `_global.k<site>` does not
    // depend on the clip the script runs on, which the body may remove. A
    // run nested in the body restarts the counter and leaves it at `count`,
    // so every run ends.
    std::string Loop(int count, const std::function<std::string(const std::string&)>& body) {
        // A number of its own for each loop site, so nested loops never share a counter.
        const std::string counter = "k" + std::to_string(mLoops++);
        const std::string top = Label(), end = Label();
        const std::string index = Global(counter);
        // With a count of 2 the body runs for 0 and 1, and 2 < 2 then fails and jumps to `end`.
        // `body` is called once, while the text is written, so its decisions are read once however
        // often the loop runs. It gets `index` as text that reads the counter anew wherever it is
        // used.
        return SetGlobal(counter, PushNumber(0)) + top + ":\n" + index + PushNumber(count) + "less2\nnot\nif " + end +
               "\n" + body(index) + SetGlobal(counter, index + "increment\n") + "jump " + top + "\n" + end + ":\n";
    }

    // Pushes target.attachMovie(symbol, prefix + index, base + index), or
    // createEmptyMovieClip without a symbol.
    static std::string MakeClip(const Path& target, const std::string& symbol, const std::string& prefix,
                                int32_t base, const std::string& index) {
        // Pushed last first: depth, name, then the symbol if there is one. add2 adds numbers and
        // joins texts, so index 5 with base 1000 and prefix "h" gives depth 1005 and name "h5".
        std::string arguments = PushNumber(base) + index + "add2\n" + PushText(prefix) + index + "add2\n";
        // The result is kept in both cases, since callers either store the new clip or remove it
        // at once.
        if (symbol.empty()) return Call(target, "createEmptyMovieClip", arguments, 2, true);
        return Call(target, "attachMovie", arguments + PushText(symbol), 3, true);
    }

    std::string Operation(int functions, int loops) {
        // Each operation has to leave the value stack as it found it, because bodies string them
        // together and may be skipped or repeated. The cases read their decisions into locals
        // first, which fixes the order of the bytes.
        const Op op = static_cast<Op>(mD.Pick(static_cast<int>(Op::kCount)));
        switch (op) {
            case Op::kRemove: return Method(Clip(), "removeMovieClip", "", 0, "");
            case Op::kAttach: {
                const Path target = Clip();
                // Declarators in one declaration are evaluated from left to right, so the symbol's
                // byte comes before the name's.
                const std::string symbol = Symbol(), name = Name();
                const int32_t depth = mD.From(kDepths);
                return Spend(kSymbolPlacementCost,
                             Method(target, "attachMovie", PushNumber(depth) + PushText(name) + PushText(symbol), 3,
                                    Quoted(symbol) + ", " + Quoted(name) + ", " + std::to_string(depth)));
            }
            // Both take a target, a name and a depth in the same order and differ only in method
            // and cost.
            case Op::kDuplicate:
            case Op::kCreateEmpty: {
                const Path target = Clip();
                const std::string name = Name();
                const int32_t depth = mD.From(kDepths);
                return Spend(op == Op::kDuplicate ? kSymbolPlacementCost : kEmptyPlacementCost,
                             Method(target, op == Op::kDuplicate ? "duplicateMovieClip" : "createEmptyMovieClip",
                                    PushNumber(depth) + PushText(name), 2, Quoted(name) + ", " + std::to_string(depth)));
            }
            case Op::kSwapDepth: {
                const Path target = Clip();
                const int32_t depth = mD.From(kDepths);
                return Method(target, "swapDepths", PushNumber(depth), 1, std::to_string(depth));
            }
            case Op::kSwapName: {
                const Path target = Clip();
                const std::string name = Name();
                return Method(target, "swapDepths", PushText(name), 1, Quoted(name));
            }
            case Op::kSwapClip: {
                const Path target = Clip();
                // A statement of its own, so that the target's bytes are read before those of the
                // other clip.
                const Path other = Clip();
                return Method(target, "swapDepths", other.push, 1, other.shown);
            }
            case Op::kUnloadMovie: return Method(Clip(), "unloadMovie", "", 0, "");
            case Op::kLoadMovie: {
                const Path target = Clip();
                // Either name leads to the same movie, because DeliverPending hands the program's
                // own data to each file asked for.
                const std::string movie = "m" + std::to_string(mD.Pick(2)) + ".swf";
                return Method(target, "loadMovie", PushText(movie), 1, Quoted(movie));
            }
            case Op::kGoto: {
                const Path target = Clip();
                // Bit 0 chooses play or stop, bit 1 a label or a number, and the rest the frame.
                // 11 gives gotoAndPlay("L2") and 13 gives gotoAndPlay(4). Labels run from L0 to L2
                // as in DecodeTimeline, but a timeline need not have the one asked for, and
                // numbers may lie past its end.
                const uint8_t style = mD.Next();
                const bool label = (style & 2) != 0;
                const std::string frame =
                    label ? "L" + std::to_string((style >> 2) % 3) : std::to_string(1 + (style >> 2) % 5);
                return Method(target, (style & 1) != 0 ? "gotoAndPlay" : "gotoAndStop",
                              label ? PushText(frame) : "push " + frame + "\n", 1, label ? Quoted(frame) : frame);
            }
            case Op::kTimeline: {
                static constexpr const char* kMethods[] = {"play", "stop", "nextFrame", "prevFrame"};
                const Path target = Clip();
                return Method(target, mD.From(kMethods), "", 0, "");
            }
            case Op::kSetMask: {
                const Path target = Clip();
                // One pick in four passes null in place of a mask clip; an input that has run out
                // gives null too.
                const Path mask = mD.Pick(4) != 0 ? Clip() : Path{"push null\n", "null"};
                return Method(target, "setMask", mask.push, 1, mask.shown);
            }
            case Op::kDrag: {
                const Path target = Clip();
                // stopDrag uses no target, yet the target's decisions have been read by then, so
                // both halves take their bytes alike.
                if (mD.Pick(2) == 0) return Method(target, "startDrag", "", 0, "");
                return Comment("stopDrag()") + "enddrag\n";
            }
            case Op::kListen: {
                // Bit 0 chooses Mouse or Key, and bit 1 removing or adding: 3 gives
                // Mouse.removeListener.
                const int kind = mD.Pick(4);
                const Path listener = Clip();
                const Path source{Variable((kind & 1) != 0 ? "Mouse" : "Key"), (kind & 1) != 0 ? "Mouse" : "Key"};
                return Method(source, (kind & 2) != 0 ? "removeListener" : "addListener", listener.push, 1,
                              listener.shown);
            }
            case Op::kSetInterval: {
                static constexpr int32_t kPeriods[] = {1, 20, 50};
                const int32_t period = mD.From(kPeriods);
                // callfunction leaves the interval's ID, which SetGlobal stores. There is a single
                // `iv`, so a later interval replaces the ID and clearInterval then reaches only
                // the newest one.
                return Comment("_global.iv = setInterval(function, " + std::to_string(period) + ")") +
                       SetGlobal("iv", PushNumber(period) + Function(functions, loops) + PushNumber(2) +
                                           PushText("setInterval") + "callfunction\n");
            }
            case Op::kClearInterval:
                return Comment("clearInterval(_global.iv)") + Global("iv") + PushNumber(1) + PushText("clearInterval") +
                       "callfunction\npop\n";
            case Op::kRegisterClass: {
                const std::string symbol = Symbol();
                const Path constructor = FunctionOrNone(functions, loops);
                // The arguments go last first, so the constructor is pushed before the symbol. The
                // symbol is an exported one, and later placements of it can run this function.
                return Comment("Object.registerClass(" + Quoted(symbol) + ", " + constructor.shown + ")") +
                       Call({Variable("Object"), "Object"}, "registerClass", constructor.push + PushText(symbol), 2);
            }
            case Op::kSetHandler: {
                const Path target = Clip();
                const char* handler = mD.From(kHandlers);
                const Path function = FunctionOrNone(functions, loops);
                // setmember takes the object, the name and the value in this order and leaves
                // nothing, so no pop follows.
                return Comment(target.shown + "." + handler + " = " + function.shown) + target.push +
                       PushText(handler) + function.push + "setmember\n";
            }
            case Op::kInvokeHandler: {
                const Path target = Clip();
                return Method(target, mD.From(kHandlers), "", 0, "");
            }
            case Op::kCallFrame: {
                // Bit 0 chooses a label and the rest the frame: 7 gives "L0". Numbers count from 0
                // here, while those of kGoto count from 1.
                const uint8_t style = mD.Next();
                const bool label = (style & 1) != 0;
                const std::string frame =
                    label ? "L" + std::to_string((style >> 1) % 3) : std::to_string((style >> 1) % kMaxFrames);
                return Comment("call(" + (label ? Quoted(frame) : frame) + ")") +
                       (label ? PushText(frame) : "push " + frame + "\n") + "call\n";
            }
            case Op::kLoop: {
                const int count = mD.From(kLoopCounts);
                // The count has been read already, so the byte is used up whether or not the loop
                // is written. Without the cap, nested loops would multiply their passes.
                if (loops >= kMaxLoopNesting) return "";
                return Comment("repeat " + std::to_string(count) + " times") +
                       Loop(count, [&](const std::string&) { return Body(functions, loops + 1); });
            }
            case Op::kMakeHeld: {
                const int32_t size = mD.From(kMassSizes);
                const Path target = Clip();
                const std::string symbol = mD.Pick(2) == 0 ? std::string() : Symbol();
                // Mass operations are written only outside loops, so their sizes never multiply.
                // Bodies of `with` and tellTarget are passed a raised loop depth and so count as
                // loops here.
                if (loops > 0) return "";
                const std::string made = symbol.empty() ? target.shown + ".createEmptyMovieClip(\"h\" + i, 1000 + i)"
                                                        : target.shown + ".attachMovie(" + Quoted(symbol) +
                                                              ", \"h\" + i, 1000 + i)";
                return Comment("_global.held = [] and, for i < " + std::to_string(size) + ", _global.held[i] = " +
                               made) +
                       SetGlobal("held", "push 0\ninitarray\n") + Loop(size, [&](const std::string& index) {
                           // The whole store sits inside Spend: once p is used up, the remaining
                           // passes push nothing and set nothing. The target's path is also read
                           // again on each pass, so the clip it names may change half-way.
                           return Spend(symbol.empty() ? kEmptyPlacementCost : kSymbolPlacementCost,
                                        Global("held") + index + MakeClip(target, symbol, "h", 1000, index) +
                                            "setmember\n");
                       });
            }
            case Op::kRemoveHeld: {
                const int32_t size = mD.From(kMassSizes);
                if (loops > 0) return "";
                // The size is picked apart from that of kMakeHeld, so the loop may stop short of
                // the held clips or run past them.
                return Comment("for i < " + std::to_string(size) + ", _global.held[i].removeMovieClip()") +
                       Loop(size, [&](const std::string& index) {
                           // `shown` stays empty because Call reads only `push`.
                           return Call({Global("held") + index + "getmember\n", ""},
                                       "removeMovieClip", "", 0);
                       });
            }
            case Op::kAttachAndRemove: {
                const int32_t size = mD.From(kMassSizes);
                const Path target = Clip();
                const std::string symbol = Symbol();
                if (loops > 0) return "";
                return Comment("for i < " + std::to_string(size) + ", " + target.shown + ".attachMovie(" +
                               Quoted(symbol) + ", \"m\" + i, 3000 + i).removeMovieClip()") +
                       Loop(size, [&](const std::string& index) {
                           // The clip that MakeClip leaves on the stack is itself the target of
                           // removeMovieClip, so each clip is gone before the next is made. Depths
                           // start at 3000, clear of the held clips for sizes up to 2000.
                           return Spend(kSymbolPlacementCost,
                                        Call({MakeClip(target, symbol, "m", 3000, index), ""}, "removeMovieClip", "", 0));
                       });
            }
            case Op::kLoadLevel:
                return Comment("loadMovieNum(\"m1.swf\", 1)") + PushText("m1.swf") + PushText("_level1") +
                       "geturl2\n";
            case Op::kUnloadLevel: {
                // Level 0 holds the main movie, so a script may empty the very level it runs on.
                const std::string level = std::to_string(mD.Pick(2));
                return Comment("unloadMovieNum(" + level + ")") + PushText("") + PushText("_level" + level) +
                       "geturl2\n";
            }
            case Op::kNew: return New(functions, loops);
            case Op::kNativeCall: return NativeCall(functions, loops);
            case Op::kGetMember: {
                const std::string slot = SlotName();
                const Path target = NativeOrClip();
                const std::string member = mD.From(kReadMembers);
                return Comment("_global." + slot + " = " + target.shown + "." + member) +
                       SetGlobal(slot, target.push + PushText(member) + "getmember\n");
            }
            case Op::kSetMember: {
                const Path target = NativeOrClip();
                const std::string member = mD.From(kWriteMembers);
                const Path value = Argument(functions, loops);
                return Comment(target.shown + "." + member + " = " + value.shown) + target.push + PushText(member) +
                       value.push + "setmember\n";
            }
            // A script runs with one `with` or tellTarget target at a time:
            // they do not nest.
            case Op::kWith: {
                const Path target = NativeOrClip();
                // Returns before Label is called, so no label is spent; the target's bytes have
                // been read all the same.
                if (loops >= kMaxLoopNesting || mInWith) return "";
                const std::string end = Label();
                // `end` marks where the block stops. The body's own skip label comes before it, so
                // a body without budget still leaves through the end of the block.
                return Comment("with (" + target.shown + ")") + target.push + "with " + end + "\n" +
                       WithBody(functions, loops) + end + ":\n";
            }
            case Op::kTellTarget: {
                // Mixes dot and slash paths, levels and plain names; whether one names a clip
                // depends on what the program has placed by then.
                static constexpr const char* kPaths[] = {"_root.a", "/b", "_level0", "_parent", "c", "_level1.a", "t"};
                const std::string path = mD.From(kPaths);
                if (loops >= kMaxLoopNesting || mInWith) return "";
                // The closing settarget comes after the body's skip label, so it runs even when
                // the budget is spent. Otherwise the rest of the stream would keep the changed
                // target.
                return Comment("tellTarget(" + Quoted(path) + ")") + "settarget " + Quoted(path) + "\n" +
                       WithBody(functions, loops) + "settarget \"\"\n";
            }
            case Op::kCount: break;
        }
        return "";
    }

    // _global.n<slot> = new <class>(argument): decisions slot, class, then
    // the argument the class reads (a clip for Color, text or a value for
    // XML, String, Array and Error; none for the others).
    std::string New(int functions, int loops) {
        const std::string slot = SlotName();
        const int index = mD.Pick(CountOf(kClasses));
        // Held as a std::string so that the comparisons below compare text and not pointers.
        const std::string name = kClasses[index];
        Path argument{"", ""};
        // Classes not matched below are called with no argument: nothing is pushed and the count
        // stays 0.
        int count = 0;
        if (name == "Color") {
            argument = Clip();
            count = 1;
        } else if (name == "XML" || name == "String" || name == "Array" || name == "Error") {
            argument = Argument(functions, loops);
            count = 1;
        }
        return Comment("_global." + slot + " = new " + name + "(" + argument.shown + ")") +
               SetGlobal(slot, argument.push + PushNumber(count) + PushText(name) + "newobject\n");
    }

    // _global.n<slot> = target.method(arguments): decisions slot, target,
    // method, then each argument (createTextField takes a name and depth
    // and a fixed rectangle).
    std::string NativeCall(int functions, int loops) {
        const std::string slot = SlotName();
        const Path target = NativeOrClip();
        const NativeMethod& method = mD.From(kNativeMethods);
        std::string arguments, shown;
        // For createTextField the count still comes from the table and has to match the six values
        // pushed for it.
        int count = method.arguments;
        if (std::string(method.name) == "createTextField") {
            const std::string name = mD.Pick(2) == 0 ? "t" : Name();
            const int32_t depth = mD.From(kDepths);
            // Last first: height 20, width 100, y and x at 0, then the depth and the name.
            arguments = PushNumber(20) + PushNumber(100) + PushNumber(0) + PushNumber(0) + PushNumber(depth) +
                        PushText(name);
            shown = Quoted(name) + ", " + std::to_string(depth) + ", 0, 0, 100, 20";
        } else {
            std::vector<Path> values;
            // Decisions are read in the order of the arguments, but the pushes go in reverse, so
            // for (a, b) the script pushes b and then a. The comment keeps the readable order.
            for (int i = 0; i < count; ++i) values.push_back(Argument(functions, loops));
            for (auto it = values.rbegin(); it != values.rend(); ++it) arguments += it->push;
            for (const Path& v : values) shown += (shown.empty() ? "" : ", ") + v.shown;
        }
        // The result is kept on the stack because SetGlobal needs it as the value to store.
        return Comment("_global." + slot + " = " + target.shown + "." + method.name + "(" + shown + ")") +
               SetGlobal(slot, Call(target, method.name, arguments, count, true));
    }

    std::string WithBody(int functions, int loops) {
        // Both callers enter only when the flag is false, so setting it back to false restores it.
        // It also holds for functions defined inside the body, which therefore get no `with` of
        // their own, even though they may run later.
        mInWith = true;
        std::string text = Body(functions, loops + 1);
        mInWith = false;
        return text;
    }

    // A reference, so the scripts go on from the byte where the timelines and the schedule
    // stopped. The reader must outlive the writer.
    Decisions& mD;
    bool mInWith = false;
    int mSprites;
    int mButtons;
    int mLabels = 0;
    int mLoops = 0;
};

Timeline DecodeTimeline(Decisions& d, int sprites, int buttons, int& streams) {
    // One to kMaxFrames frames. `streams` is counted on through all timelines and buttons, so a
    // stream's number is also the position of its body in the source.
    Timeline timeline(static_cast<size_t>(1 + d.Pick(kMaxFrames)));
    for (auto& frame : timeline) {
        frame.resize(static_cast<size_t>(d.Pick(kMaxControls + 1)));
        for (Control& c : frame) {
            c.kind = static_cast<ControlKind>(d.Pick(static_cast<int>(ControlKind::kCount)));
            switch (c.kind) {
                case ControlKind::kPlace: {
                    // 0 is the square, then come the sprites, then the buttons. With 2 sprites and
                    // 1 button, 2 gives SpriteId(1) and 3 gives ButtonId(2, 0). A sprite may pick
                    // itself or one that contains it, so placements can recurse.
                    const int character = d.Pick(1 + sprites + buttons);
                    c.character = character == 0           ? kSquareId
                                  : character <= sprites ? SpriteId(character - 1)
                                                         : ButtonId(sprites, character - 1 - sprites);
                    // The range is small and shared with removals and text fields, so controls
                    // often meet at one depth.
                    c.depth = 1 + d.Pick(kMaxControls + 1);
                    const int name = d.Pick(CountOf(kNames));
                    // The last entry leaves the placement without a name, though scripts may still
                    // pick that entry for their paths.
                    if (name < CountOf(kNames) - 1) c.name = kNames[name];
                    const uint8_t style = d.Next();
                    c.replace = (style & 1) != 0;
                    c.mask = (style & 2) != 0;
                    // Only sprites carry clip actions, as the converter writes them.
                    const int events = d.Pick(kMaxClipEvents + 1);
                    const bool sprite = character > 0 && character <= sprites;
                    // The number of events is read for each character, so the bytes that follow do
                    // not shift with its type. For the square and buttons the loop adds nothing
                    // and uses no stream number.
                    for (int i = 0; sprite && i < events; ++i) c.clipActions.push_back({d.From(kClipEvents), streams++});
                    break;
                }
                case ControlKind::kRemove: c.depth = 1 + d.Pick(kMaxControls + 1); break;
                case ControlKind::kAction: c.stream = streams++; break;
                // Several frames may carry the same label, or none may.
                case ControlKind::kLabel: c.label = d.Pick(3); break;
                case ControlKind::kInitAction:
                    // Needs at least one sprite, which DecodeScriptMovie ensures.
                    c.character = SpriteId(d.Pick(sprites));
                    c.stream = streams++;
                    break;
                case ControlKind::kPlaceText: {
                    c.character = TextId(sprites, buttons);
                    c.depth = 1 + d.Pick(kMaxControls + 1);
                    const int name = d.Pick(CountOf(kNames));
                    if (name < CountOf(kNames) - 1) c.name = kNames[name];
                    break;
                }
                case ControlKind::kCount: break;
            }
        }
    }
    return timeline;
}

Button DecodeButton(Decisions& d, int sprites, int& streams) {
    Button b;
    // Each button has the square as its first record, so it shows something even when no sprite is
    // added.
    b.records.push_back(kSquareId);
    const int shown = d.Pick(1 + sprites);
    if (shown > 0) b.records.push_back(SpriteId(shown - 1));
    const int actions = 1 + d.Pick(kMaxButtonActions);
    for (int i = 0; i < actions; ++i) {
        // Conditions and streams grow together: entries with the same index belong to one action.
        b.conditions.push_back(d.From(kButtonConditions));
        b.streams.push_back(streams++);
    }
    return b;
}

KivMovieBuilder::Frames Frames(KivMovieBuilder& b, const Timeline& timeline) {
    KivMovieBuilder::Frames frames;
    for (const auto& frame : timeline) {
        std::vector<uint32_t> controls;
        for (const Control& c : frame) {
            switch (c.kind) {
                case ControlKind::kPlace:
                    // A mask at depth 2 passes 3, so it reaches one depth above its own; -1 stands
                    // for no mask.
                    controls.push_back(b.PlaceControl(c.depth, c.character, c.name, c.replace ? 0x03 : 0x02,
                                                      c.clipActions, c.mask ? c.depth + 1 : -1));
                    break;
                case ControlKind::kRemove: controls.push_back(b.RemoveControl(c.depth)); break;
                case ControlKind::kAction: controls.push_back(b.ActionControl(c.stream)); break;
                // Written as "L" and the number, the form in which kGoto and kCallFrame ask for
                // labels.
                case ControlKind::kLabel: controls.push_back(b.LabelControl(Numbered("L", c.label))); break;
                case ControlKind::kInitAction: controls.push_back(b.InitActionControl(c.character, c.stream)); break;
                case ControlKind::kPlaceText: controls.push_back(b.PlaceControl(c.depth, c.character, c.name)); break;
                case ControlKind::kCount: break;
            }
        }
        frames.push_back(controls);
    }
    return frames;
}

}  // namespace

ScriptMovie DecodeScriptMovie(const uint8_t* bytes, size_t size) {
    // One reader serves the whole decoding, so the order of the calls below is the input's format.
    // An empty input gives one sprite, no buttons, empty single-frame timelines and no steps.
    Decisions d(bytes, size);
    ScriptMovie m;
    m.sprites = 1 + d.Pick(kMaxSprites);
    const int buttons = d.Pick(kMaxButtons + 1);
    // The loader fixes streams up in this order: the main timeline, then the
    // characters by ID (sprites, then buttons), each frame by frame.
    for (int t = 0; t <= m.sprites; ++t) m.timelines.push_back(DecodeTimeline(d, m.sprites, buttons, m.streams));
    for (int j = 0; j < buttons; ++j) m.buttons.push_back(DecodeButton(d, m.sprites, m.streams));
    // The schedule comes before the scripts, whose length varies, so large scripts cannot use up
    // its bytes.
    m.schedule.resize(static_cast<size_t>(d.Pick(kMaxSteps + 1)));
    for (Step& s : m.schedule) {
        s.kind = static_cast<StepKind>(d.Pick(static_cast<int>(StepKind::kCount)));
        // Read for each step, even for kinds that ignore it, so that each step takes two bytes.
        s.argument = d.Next();
    }
    // A single writer for all streams: a new one for each would start its labels and loop counters
    // at 0 again and repeat names within the same source.
    ScriptWriter writer(d, m.sprites, buttons);
    // The separator goes between bodies, so 3 streams have 2 of them. One too many or too few
    // would shift the numbers that the controls hold.
    for (int i = 0; i < m.streams; ++i) m.source += (i > 0 ? "stream\n" : "") + writer.Body(0, 0);
    return m;
}

KivBuiltMovie BuildScriptMovie(const ScriptMovie& program, const KivAssembly& actions) {
    // The builder is given a pointer, so `actions` must stay alive until Build has run.
    KivMovieBuilder b(&actions);
    // The same 20 as kFrameMs in the host, so that one Update covers one frame's duration.
    b.SetFrameDuration(20);
    b.AddShapeRect(0, 0, 0, 100, 100);
    for (int i = 0; i < program.sprites; ++i) {
        // Frames may refer to sprites and buttons that are not added yet, because SpriteId and
        // ButtonId work IDs out from the counts. Characters must therefore be added in the order
        // those functions assume: square, sprites, buttons, sound, text.
        b.AddSprite(Frames(b, program.timelines[static_cast<size_t>(1 + i)]));
        b.AddExport(Numbered("S", i), SpriteId(i));
    }
    for (size_t j = 0; j < program.buttons.size(); ++j) {
        const Button& button = program.buttons[j];
        // Records, streams and conditions go over as decoded, so the pairing by index made in
        // DecodeButton carries through.
        b.AddButton(button.records, button.streams, {}, button.conditions);
        b.AddExport(Numbered("B", static_cast<long long>(j)), ButtonId(program.sprites, static_cast<int>(j)));
    }
    // SoundId and TextId, in this order.
    b.AddExport("snd", b.AddSound());
    b.AddEditText("t", "v");
    // The main timeline is decoded first but added last. That is fine for the streams, whose
    // numbers were fixed while decoding.
    b.SetMainFrames(Frames(b, program.timelines[0]));
    return b.Build();
}

}  // namespace kivfuzz

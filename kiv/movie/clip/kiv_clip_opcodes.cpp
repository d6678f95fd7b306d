// The opcodes that act on the movie (frames, clip properties, duplication,
// removal, dragging), that call the host (trace, commands, loading) and
// the time and random opcodes.
#include <strings.h>

#include <cstring>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/clip/kiv_frame_controls.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/debug/kiv_random.h"
#include "kiv/script/interp/kiv_action_opcodes.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_number.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

using In = KivActionInterpreter;
using Cx = KivExecContext;

// The position in this table is the property number a script pushes, so the order must stay fixed:
// index 6 gives "_alpha" and index 21, the last, gives "_ymouse". Inserting a name in the middle
// would change the meaning of every number after it.
constexpr const char* kPropertyNames[] = {
    "_x",      "_y",      "_xscale",     "_yscale",    "_currentframe", "_totalframes", "_alpha",   "_visible",
    "_width",  "_height", "_rotation",   "_target",    "_framesloaded", "_name",        "_droptarget", "_url",
    "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};
constexpr int32_t kPropertyCount = static_cast<int32_t>(sizeof kPropertyNames / sizeof kPropertyNames[0]);

// Index outside the table: no property (the look-up then names nothing).
const char* PropertyName(KivValue* index) {
    // A null index becomes -1 and fails the same range test as 22 or more, so both end in the
    // empty name.
    const int32_t i = index != nullptr ? index->toInteger() : -1;
    return i >= 0 && i < kPropertyCount ? kPropertyNames[i] : "";
}

// The with object wins when it is a clip; otherwise the current context is tried. The result can
// be null when neither is a clip, so callers must cope with that.
KivCIH* ContextClip(const Cx& c) {
    if (KivCIH* with = KivAsCIH(c.pCurWith)) return with;
    return KivAsCIH(c.pCurrentContext);
}

// Operands past the bottom of a broken stream read as undefined.
KivValue* At(In& in, int32_t depth) {
    // The substitute is what lets handlers call methods on an operand without a null check, as
    // OpCloneSprite does.
    KivValue* v = in.stackAt(depth);
    return v != nullptr ? v : KivValueStatics::Undefined();
}

// A clip without a character instance counts as a root too. The argument must not be null, which
// OpPlay and OpStop check first.
bool IsLevelRoot(const KivCIH* clip) { return clip->GetCharacterInst() == nullptr || clip->IsLevelInst(); }

// Steps over the operands of the opcode just fetched. It reads the opcode from the byte before
// pInstruction, so it must run before any operand has been consumed.
void Skip(Cx& c) {
    const uint8_t opcode = c.pInstruction[-1];
    const KivOpcodeShape* shape = KivGetOpcodeShape(opcode);
    if (shape->wordCount > 0) {
        KivExec::SkipWords(c, shape->wordCount);
    } else {
        c.pInstruction += shape->immediateBytes;
    }
}

// A stack back at the frame base holds no pending operand of the current call; only then is the
// flush requested.
void FlushWhenEmpty(In& in) {
    if (in.stackSize() == in.GetStackFrameBase()) KivExec::FlushIfSimulation();
}

bool EndsWithSwf(const char* url) {
    const size_t n = std::strlen(url);
    // The length test comes first because url + n - 4 would point before the text for shorter
    // ones. Case is ignored, so "A.SWF" matches, while "a.swf?x=1" does not.
    return n >= 4 && strcasecmp(url + n - 4, ".swf") == 0;
}

// --- frames ------------------------------------------------------------------------

void StepFrame(Cx& c, int32_t delta) {
    KivCIH* clip = KivAsCIH(c.pCurrentContext);
    if (clip == nullptr || clip->GetCharacterInst() == nullptr) return;
    clip->GotoFrame(clip->GetCurrentFrame() + delta);
    clip->SetPlaying(false);
}
void OpNextFrame(In&, Cx& c) { StepFrame(c, 1); }
void OpPreviousFrame(In&, Cx& c) { StepFrame(c, -1); }

void OpPlay(In&, Cx& c) {
    KivCIH* current = KivAsCIH(c.pCurrentContext);
    if (current == nullptr || IsLevelRoot(current)) return;
    // The root test above looks at the current context, but the clip started here can be the with
    // clip.
    if (KivCIH* clip = ContextClip(c)) clip->SetPlaying(true);
}

void OpStop(In&, Cx& c) {
    KivCIH* current = KivAsCIH(c.pCurrentContext);
    if (current == nullptr || IsLevelRoot(current)) return;
    current->SetPlaying(false);
}

// The shared last step of the goto handlers. It accepts a null clip, and sets the play state after
// the move so that the state asked for is the one that remains.
void GoAndSet(KivCIH* clip, int32_t frame, bool play) {
    if (clip == nullptr || clip->GetCharacterInst() == nullptr) return;
    clip->GotoFrame(frame);
    clip->SetPlaying(play);
}

void OpGotoFrame(In& in, Cx& c) {
    // The operand word is read relative to pInstruction, so it has to be fetched before SkipWords
    // moves on.
    const int32_t frame = static_cast<int32_t>(KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    GoAndSet(ContextClip(c), frame, false);
    FlushWhenEmpty(in);
}

void OpGoToLabel(In&, Cx& c) {
    const char* label = KivExec::Text(c, KivExec::Word(c, 0));
    KivExec::SkipWords(c, 1);
    KivCIH* clip = ContextClip(c);
    const int32_t frame = KivClipOps::LabelToFrame(clip, label);
    // A negative frame means the label was not found; the clip then keeps both its frame and its
    // play state.
    if (frame >= 0) GoAndSet(clip, frame, false);
}

// A frame value: a label text (after a path) or an integer frame. The clip
// whose movie holds the label is returned in `owner`.
int32_t FrameOf(In& in, Cx& c, KivValue* value, bool reportOthers) {
    if (value == nullptr) return -1;
    if (value->isString()) {
        VyStringC text;
        value->toString(text);
        KivResolvedPath path;
        KivPaths::ResolvePath(c.pCurrentContext, c.pCurWith, text, path);
        KivCIH* owner = KivAsCIH(path.target);
        if (owner == nullptr || owner->GetCharacterInst() == nullptr || !owner->IsSpriteInstBase()) return -1;
        // If the path yields a member, that part is the label; otherwise the whole text is.
        return KivClipOps::LabelToFrame(owner, path.member.IsValid() ? path.member.c_str() : text.c_str());
    }
    if (value->isInteger()) return value->toInteger();
    if (reportOthers) KIV_ASSERT_AS(false, "NOT_REACHED");
    return -1;
}

void OpGotoFrame2(In& in, Cx& c) {
    const uint32_t play = KivExec::Word(c, 0);
    KivExec::SkipWords(c, 1);
    const int32_t frame = FrameOf(in, c, At(in, 0), false);
    if (frame >= 0) GoAndSet(ContextClip(c), frame, play != 0);
    // The operand is popped even when no frame was found, which keeps the stack balanced.
    in.stackSafePop(1);
}

void OpCall(In& in, Cx& c) {
    const int32_t frame = FrameOf(in, c, At(in, 0), true);
    KivCIH* clip = KivAsCIH(c.pCurrentContext);
    // The operand leaves the stack before the frame's actions run, so they do not start with it on
    // top. The frame number is already held in a local by then.
    in.stackSafePop(1);
    if (frame >= 0 && clip != nullptr && clip->GetCharacterInst() != nullptr) KivMovie::RunFrameActions(clip, frame);
}

// An opcode without effect must still pass its operands, or the interpreter would take those bytes
// for the next opcodes.
void OpNothing(In&, Cx& c) { Skip(c); }

void OpToggleQuality(In&, Cx&) {
    KivDebugPrintf(3, "[KIV] \"Toggle Quality\" is NOT supported. Please do not use this in your actionscript\n");
}

// --- properties and clips ------------------------------------------------------

void OpGetProperty(In& in, Cx& c) {
    KivValue* index = At(in, 0);
    KivValue* target = KivPaths::ResolveTarget(c.pCurrentContext, c.pCurWith, At(in, 1));
    KivValue* result = nullptr;
    if (target != nullptr) {
        result = in.LookupVariable(target, c.pCurWith, PropertyName(index), KivVar::kSearch | KivVar::kScope);
    }
    in.stackPopAndPush(2, result != nullptr ? result : KivValueStatics::Undefined());
}

// From the top the stack holds value, index and target. All three are popped even if the target
// does not resolve and nothing is assigned.
void OpSetProperty(In& in, Cx& c) {
    KivValue* value = At(in, 0);
    KivValue* index = At(in, 1);
    KivValue* target = KivPaths::ResolveTarget(c.pCurrentContext, c.pCurWith, At(in, 2));
    if (target != nullptr) {
        in.AssignVariable(target, c.pCurWith, PropertyName(index), value, KivVar::kSearch | KivVar::kScope);
    }
    in.stackSafePop(3);
}

void OpCloneSprite(In& in, Cx& c) {
    const int32_t depth = At(in, 0)->toInteger();
    VyStringC name;
    At(in, 1)->toString(name);
    KivCIH* source = KivAsCIH(KivPaths::ResolveTarget(c.pCurrentContext, c.pCurWith, At(in, 2)));
    KivClipOps::DuplicateMovieClip(source, name, depth, nullptr);
    in.stackSafePop(3);
}

void OpRemoveSprite(In& in, Cx& c) {
    KivValue* top = At(in, 0);
    // An undefined operand removes nothing but is still popped below.
    if (top != nullptr && !top->isUndefined()) {
        KivClipOps::RemoveClip(KivAsCIH(KivPaths::ResolveTarget(c.pCurrentContext, c.pCurWith, top)));
    }
    in.stackSafePop(1);
}

// From the top the stack holds target, lock and constrain, followed by four bounds only when
// constrain is an integer.
void OpStartDrag(In& in, Cx& c) {
    KivValue* target = At(in, 0);
    // A string is looked up as a variable path; any other value is taken as the target itself.
    if (target != nullptr && target->isString()) {
        VyStringC path;
        target->toString(path);
        target = in.LookupVariable(c.pCurrentContext, c.pCurWith, path, KivVar::kSearch | KivVar::kScope);
    }
    KivCIH* clip = KivAsCIH(target);
    KIV_ASSERT_AS(clip != nullptr, "pTarget->isCIH()");
    KivValue* lock = At(in, 1);
    KivValue* constrain = At(in, 2);
    if (clip != nullptr) {
        KivClipOps::StartDrag(clip, lock->isInteger());
        if (constrain->isInteger()) {
            if (KivAnimationTarget* animation = KivClipContext::Target()) {
                float* pos = animation->GetDragPos();
                // The bounds are read from the deepest up, so pos keeps the order in which they
                // were pushed: depth 6 goes to pos[0] and depth 3 to pos[3].
                pos[0] = At(in, 6)->toFloat();
                pos[1] = At(in, 5)->toFloat();
                pos[2] = At(in, 4)->toFloat();
                pos[3] = At(in, 3)->toFloat();
            }
        }
    }
    // The pop count depends on the same test that decides whether bounds are read: 3 operands plus
    // 4 bounds make 7. The two tests must stay alike, or the stack would be left uneven.
    in.stackSafePop(constrain->isInteger() ? 7 : 3);
}

void OpEndDrag(In&, Cx&) { KivClipOps::EndDrag(); }

// --- host calls ----------------------------------------------------------------------

void OpTrace(In& in, Cx&) {
    VyStringC text;
    At(in, 0)->toString(text);
    // The script text is passed as an argument, not as the format, so percent signs in it print as
    // they are.
    if (gKivFuncs.pfnDebugPrint != nullptr) gKivFuncs.pfnDebugPrint("KivTrace: %s\n", text.c_str());
    in.stackSafePop(1);
}

// "FSCommand:" goes to the host; a movie (".swf" or empty) is loaded into
// the target; true when the url was one of those.
bool CommandOrMovie(const char* url, const char* target, bool& movie, VyStringC& movieName) {
    movie = false;
    // The prefix is 10 characters long and case matters: "FSCommand:quit" hands "quit" to the
    // host. True is returned even without a host handler, so a command is not then treated as a
    // load.
    if (std::strncmp(url, "FSCommand:", 10) == 0) {
        if (gKivFuncs.pfnCommand != nullptr) gKivFuncs.pfnCommand(url + 10, target);
        return true;
    }
    const size_t n = std::strlen(url);
    if (n == 0 || EndsWithSwf(url)) {
        movie = true;
        char buffer[1024];
        // Cuts the extension: "intro.swf" has 9 characters, so 5 are kept and the name is "intro".
        // An empty url keeps 0. Longer names are cut to 1023 characters to leave room for the
        // terminator.
        const size_t keep = n >= 4 ? n - 4 : 0;
        const size_t cut = keep < sizeof buffer - 1 ? keep : sizeof buffer - 1;
        std::memcpy(buffer, url, cut);
        buffer[cut] = '\0';
        movieName = buffer;
        return true;
    }
    return false;
}

void OpGetURL(In&, Cx& c) {
    const char* url = KivExec::Text(c, KivExec::Word(c, 0));
    const char* target = KivExec::Text(c, KivExec::Word(c, 1));
    KivExec::SkipWords(c, 2);
    bool movie = false;
    VyStringC name("");
    // Unlike OpGetURL2, a url that is neither command nor movie ends here, with no variables
    // loaded.
    if (!CommandOrMovie(url, target, movie, name)) {
        KivDebugPrintf(4, "not loading non-swf file: '%s'\n", url);
        return;
    }
    if (movie) KivClipOps::LoadMovie(name.c_str(), target);
}

// The URL and the target come from the stack: the action has no operand.
void OpGetURL2(In& in, Cx& c) {
    KivValue* targetValue = At(in, 0);
    VyStringC url;
    At(in, 1)->toString(url);
    VyStringC target;
    targetValue->toString(target);
    bool movie = false;
    VyStringC name("");
    if (CommandOrMovie(url.c_str(), target.c_str(), movie, name)) {
        if (movie) {
            // The target text may name an existing clip, which then receives the movie directly;
            // otherwise the text itself is passed on.
            KivValue* named = in.LookupVariable(c.pCurrentContext, c.pCurWith, target, KivVar::kSearch | KivVar::kScope);
            if (KivCIH* clip = KivAsCIH(named)) {
                KivClipOps::LoadMovieInto(clip, name.c_str());
            } else {
                KivClipOps::LoadMovie(name.c_str(), target.c_str());
            }
        }
    } else {
        // A target that is not a string is used as the object to fill. A string is looked up
        // first, and if nothing is found no variables are loaded.
        KivValue* into = targetValue->isString()
                             ? in.LookupVariable(c.pCurrentContext, c.pCurWith, target, KivVar::kSearch | KivVar::kScope)
                             : targetValue;
        if (into != nullptr) KivPaths::LoadVariables(into, c.pCurWith, url.c_str());
    }
    // The pop comes last because targetValue is still used in the branch above.
    in.stackSafePop(2);
}

void OpGetTime(In& in, Cx&) { in.stackPush(KivInteger::Create(KivGetRuntimeClock())); }

void OpRandomNumber(In& in, Cx&) {
    KivValue* top = At(in, 0);
    int32_t result = 0;
    if (top != nullptr && !top->isUndefined()) {
        const uint32_t range = static_cast<uint32_t>(top->toInteger());
        const uint32_t draw = GetRandom32();
        // A range of 0 gives 0 instead of dividing by it.
        result = range != 0 ? static_cast<int32_t>(draw % range) : 0;
    }
    in.stackPopAndPush(1, KivInteger::Create(result));
}

}  // namespace

namespace KivClipOpcodes {

// The handlers are local to this source, so a new one is reachable only through a row here.
// WaitForFrame and StopSounds can share OpNothing because Skip finds the operand size from the
// opcode itself.
void Install() {
    using namespace KivOp;
    const struct {
        uint8_t op;
        KivOpHandler handler;
    } table[] = {
        {NextFrame, OpNextFrame},       {PreviousFrame, OpPreviousFrame}, {Play, OpPlay},
        {Stop, OpStop},                 {GotoFrame, OpGotoFrame},         {GoToLabel, OpGoToLabel},
        {GotoFrame2, OpGotoFrame2},     {KivOp::Call, OpCall},            {WaitForFrame, OpNothing},
        {ToggleQuality, OpToggleQuality}, {StopSounds, OpNothing},        {GetProperty, OpGetProperty},
        {SetProperty, OpSetProperty},   {CloneSprite, OpCloneSprite},     {RemoveSprite, OpRemoveSprite},
        {StartDrag, OpStartDrag},       {EndDrag, OpEndDrag},             {Trace, OpTrace},
        {GetURL, OpGetURL},             {GetURL2, OpGetURL2},             {GetTime, OpGetTime},
        {RandomNumber, OpRandomNumber},
    };
    for (const auto& entry : table) KivSetOpHandler(entry.op, entry.handler);
}

}  // namespace KivClipOpcodes

// Runtime calls that stand without the movie layer.
#include "kiv/script/runtime/kiv_runtime_calls.h"

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/gc/kiv_gc.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/natives/common/kiv_native_call.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "kiv/script/natives/math/kiv_transform_stack.h"
#include "kiv/script/object/kiv_global_objects.h"
#include "kiv/script/runtime/kiv_movie_layer.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/string/vy_string.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_ext_object.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_string_value.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_statics.h"
#include "kiv/script/value/kiv_value_vector.h"

namespace {

// Argument arrays hold 32 slots, but CountAllowed insists on less than this number, so a call
// carries at most 31 arguments.
constexpr int32_t kMaxCallArguments = 32;

// Script time in milliseconds. SimulationStep adds one frame duration per simulated frame, and
// KivUpdate adds 1 per tick when no main movie sets a frame duration. It is a plain integer,
// unlike the two atomic hand-over counters, so changes to it belong on the simulation thread.
int32_t sClock = 0;
KivZombieHooks sZombieHooks = {};

// The default object for paths and calls. It is null until the movie layer has installed its
// levelZeroClip hook, so callers must allow for that.
KivValue* LevelZeroRoot() {
    const KivMovieHooks& movie = KivGetMovieHooks();
    return movie.levelZeroClip != nullptr ? movie.levelZeroClip() : nullptr;
}

// Resolves a path relative to `from`. Null covers both a path that was not found and an
// interpreter hook that is not installed, and the pointer comes without a reference added here, so
// CallForAnswer adds its own before running script.
KivValue* LookupPath(KivValue* from, const char* path) {
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    if (path == nullptr || hooks.lookupVariable == nullptr) return nullptr;
    return hooks.lookupVariable(from, VyStringC(path));
}

// Writes at most `size` bytes, and nothing at all without a usable buffer. A null value is written
// as the text form of undefined, so reading a variable that does not exist still fills the buffer.
void CopyText(const KivValue* value, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return;
    if (value == nullptr) value = KivValueStatics::Undefined();
    value->toString(buffer, static_cast<size_t>(size));
}

// The input calls print their warning and do nothing before start-up.
bool InputAllowed(const char* warning) {
    if (!KivRuntime::IsUpdateInitialized()) {
        KivDebugPrintf(0, "%s", warning);
        return false;
    }
    return true;
}

// Reinterprets the bits instead of converting the number: 0x3F800000 gives 1.0f, not
// 1065353216.0f. The analogue values travel through the integer input parameters this way, and
// memcpy does it without breaking the aliasing rules.
float BitsAsFloat(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Removes whatever is registered under the name, without comparing it with `object`. The extra
// reference keeps the object alive while the registry drops its entry, so the last release, and
// with it a possible destruction, comes only after UnSet has returned.
void RemoveByName(const VyStringC& name, KivValue* object) {
    KivAddRef(object);
    if (KivGlobalExtensionObject* registry = KivGlobalExtensionObject::Get()) {
        // An unknown name is reported, but UnSet runs all the same.
        KIV_ASSERT_AS(registry->Lookup(name) != nullptr, "NULL != gpGlobalExtensionObject->Lookup(&sObjName)");
        registry->UnSet(name);
    }
    KivRelease(object);
}

// Reports and refuses a count outside 0 to 31. Both parts are needed because execution goes on
// after a failed assert, and the caller is about to fill a fixed array with that many entries.
// `check` is the condition text shown in the report.
bool CountAllowed(int32_t count, const char* check) {
    KIV_ASSERT_AS(count >= 0 && count < kMaxCallArguments, check);
    return count >= 0 && count < kMaxCallArguments;
}

}  // namespace

// ---- Ticks ----

namespace {

// The hooks start out null and each is tested before it is called, so ticks also run with no movie
// layer. Both threads read this table without a lock, so it has to be installed before they start
// ticking.
KivMovieLayerHooks sLayer = {};

// The hand-over counters: the simulation publishes its time with atomic
// adds; the render thread reads it and owns the consumed time.
std::atomic<int32_t> sPublished{0};
// Render time reached so far. Each RenderTarget call leaves it at least one millisecond below the
// published time it read.
std::atomic<int32_t> sConsumed{0};

// Run before and after each frame and at the end of an update: a value left on the interpreter's
// stack by one frame would shift what the next one finds there.
void CheckEmptyStack() {
    KIV_ASSERT_AS(gKivActionInterpreter.stackSize() == 0, "gKivActionInterpreter.stack.GetSize() == 0");
}

// Milliseconds per frame of the target's main movie. Zero or less means that nothing is playing,
// and callers must test for it before they divide by it or loop on it.
int32_t FrameDuration(KivTarget& target) {
    return sLayer.frameDuration != nullptr ? sLayer.frameDuration(target) : 0;
}

// Hands the tree written so far to the render side, `d` on. The update
// tick moves to the new time before the time is published: from the moment
// the render side may draw a tick, no item of that tick is writable any more
// (a write then makes a new revision instead of changing what is drawn).
// Only the simulation thread publishes.
void HandOver(KivTarget& target, int32_t d) {
    // A relaxed load is enough because this thread is the only one that advances the counter. The
    // release store below pairs with the acquire load in RenderTarget, so a render tick that sees
    // the new time also sees the tree written before it.
    const int32_t now = sPublished.load(std::memory_order_relaxed) + d;
    if (sLayer.beginUpdate != nullptr) sLayer.beginUpdate(&target, now);
    sPublished.store(now, std::memory_order_release);
}

// Brings the render tree of this tick up to date and, unless the
// simulation already runs `maxAhead` steps of `d` ahead of the render side,
// makes it visible there.
void PublishTree(KivTarget& target, uint32_t levelMask, int32_t d, int32_t maxAhead) {
    // The tree is finished even when the hand-over is then withheld, so its content becomes
    // visible with a later hand-over.
    if (sLayer.finishFrames != nullptr) sLayer.finishFrames(target, levelMask);
    const int32_t published = sPublished.load(std::memory_order_acquire);
    // Whole steps of lead are counted. With d = 33 and maxAhead = 2, published 99 and consumed 50
    // give 49 / 33 = 1, so 132 is published; with consumed 33 the lead is 66 / 33 = 2 and the
    // render side has to catch up first. A maxAhead of 0 publishes nothing while the render side
    // is not ahead.
    if ((published - sConsumed.load(std::memory_order_acquire)) / d < maxAhead) HandOver(target, d);
}

// Frames of the main root that fit into the elapsed time (plus what the
// last update left over); then the render tree of this tick is built and,
// unless the simulation already runs far enough ahead of the render side,
// published. Whether a frame was simulated.
bool SimulationStep(KivTarget& target, int32_t elapsed, uint32_t levelMask, int32_t maxAhead) {
    const int32_t d = FrameDuration(target);
    if (d <= 0) return false;
    // Time too short for a whole frame is carried over between updates. With d = 33, a remainder
    // of 10 and 60 elapsed, t is 70: two frames run and 4 is stored for the next update.
    int32_t t = elapsed + (sLayer.getRemainder != nullptr ? sLayer.getRemainder(target) : 0);
    int32_t frames = 0;
    while (t >= d) {
        CheckEmptyStack();
        if (sLayer.simulateFrame != nullptr) sLayer.simulateFrame(target, d, levelMask);
        CheckEmptyStack();
        sClock += d;
        // The frame's scripts may have unloaded the main movie. Its duration is then gone, so the
        // step ends without storing a remainder or publishing, and still reports the frame it ran.
        if (FrameDuration(target) <= 0) return true;
        t -= d;
        ++frames;
        // While input is recorded, one update runs at most one frame, so each frame gets its own
        // screen grab. The time not used stays in t and is stored, so 70 at d = 33 leaves 37 for
        // the next update.
        if (KivIsSavedInputRecording()) break;
    }
    // Stored even when no frame was due; otherwise updates shorter than a frame would never add up
    // to one.
    if (sLayer.setRemainder != nullptr) sLayer.setRemainder(target, t);
    if (frames == 0) return false;
    // One hand-over per step, however many frames ran: two frames of 33 advance the clock by 66
    // but the published time by 33.
    PublishTree(target, levelMask, d, maxAhead);
    return true;
}

// Called after a step that simulated a frame, and does nothing unless input is being recorded. The
// grab is named after the script clock, padded to six digits, so a clock of 1234 gives 001234;
// longer clocks are not cut, and 16 bytes hold any 32-bit value.
void ScreenGrabRecord() {
    if (!KivIsSavedInputRecording()) return;
    char text[16];
    std::snprintf(text, sizeof text, "%06d", sClock);
    if (gKivFuncs.pfnDebugSetScreenGrabPending != nullptr) gKivFuncs.pfnDebugSetScreenGrabPending(text);
    KivSavedInput::RecordScreenGrab();
}

}  // namespace

void KivSetMovieLayerHooks(const KivMovieLayerHooks& hooks) { sLayer = hooks; }
const KivMovieLayerHooks& KivGetMovieLayerHooks() { return sLayer; }
int32_t KivGetPublishedSimulationTime() { return sPublished.load(std::memory_order_acquire); }
int32_t KivGetConsumedRenderTime() { return sConsumed.load(std::memory_order_acquire); }

// Sets both counters back together, since only their difference means anything to PublishTree. A
// render tick that comes before the next hand-over then clamps to -1 and passes that time to the
// render hook.
void KivResetHandOverCounters() {
    sPublished.store(0, std::memory_order_release);
    sConsumed.store(0, std::memory_order_release);
}

// One simulation tick. It takes one of three ways: recorded input drives the frames, or the
// elapsed time does, or, with no frame duration, only the loader, the input clearing and the
// publishing run. The clean-up at the end is common to all three, so nothing above may return
// early.
void KivUpdate(int32_t elapsedMs, uint32_t levelMask, int32_t maxFramesAhead) {
    KivCheckSimulationThread();
    KivTarget* target = GetTargetSim();
    SetTLSTarget(target);
    gKivActionInterpreter.profiler.FrameStart();
    KIV_ASSERT_AS(KivRuntime::IsUpdateInitialized(), "gbUpdateInitialized");
    // The written tick starts at the time already published, so changes made from here on go to an
    // item revision the render side is not yet drawing.
    if (sLayer.beginUpdate != nullptr) sLayer.beginUpdate(target, sPublished.load(std::memory_order_acquire));
    if (target != nullptr && KivIsSavedInputPlaying()) {
        KivSavedInputPlaybackStep(*target, elapsedMs, levelMask);
    } else if (target != nullptr && FrameDuration(*target) > 0) {
        if (SimulationStep(*target, elapsedMs, levelMask, maxFramesAhead)) ScreenGrabRecord();
    } else {
        if (target != nullptr && sLayer.processLoader != nullptr) sLayer.processLoader(*target);
        // Without a frame duration the clock moves by 1 per update, whatever the elapsed time was.
        ++sClock;
        if (target != nullptr && sLayer.clearInput != nullptr) sLayer.clearInput(*target);
        // Without a playing main movie the levels may still have changed (a
        // movie unloaded, another level placed): their tree is published a
        // millisecond on, so the render side never keeps a stale one.
        if (target != nullptr) PublishTree(*target, levelMask, 1, maxFramesAhead);
    }
    // Delayed releases and a requested collection wait until the scripts of this tick have
    // finished and the interpreter stack should be empty. Both still count towards the profiler
    // frame, which closes last.
    KivDelayedRelease::Flush();
    KivRunRequestedGarbageCollect();
    CheckEmptyStack();
    gKivActionInterpreter.profiler.FrameEnd();
}

// Advances by a single millisecond plus the stored remainder, so a frame of 33 runs only once 33
// of them have gathered. True means that a main movie is playing, not that a frame was run. The
// lead limit of 1024 steps keeps the render side from holding the tree back in ordinary use.
bool KivSimulateForPlayback(KivTarget& target, uint32_t levelMask) {
    if (FrameDuration(target) <= 0) return false;
    if (SimulationStep(target, 1, levelMask, 1024)) ScreenGrabRecord();
    return true;
}

namespace {

// The render thread's half of the hand-over. Queued frees are carried out before drawing starts,
// then the render time moves on by the elapsed time but never reaches the published time.
void RenderTarget(KivTarget& target, int32_t elapsedMs, uint32_t levelMask) {
    KivFreeQueuedTextures();
    if (sLayer.flushRenderQueues != nullptr) sLayer.flushRenderQueues();
    KivTargets::ReleaseQueuedRenderManagers();
    // Drawing starts from one identity entry, which the pop below removes; the two must stay
    // paired or the transform stack grows with each tick.
    KivMath::PushIdentity();
    const int32_t published = sPublished.load(std::memory_order_acquire);
    int32_t r = sConsumed.load(std::memory_order_relaxed) + elapsedMs;
    // The published time belongs to the tick now being written, so drawing stops one millisecond
    // short of it. With published 66, consumed 60 and 16 elapsed, 76 is cut to 65; the surplus is
    // dropped, not saved.
    if (r >= published) r = published - 1;
    sConsumed.store(r, std::memory_order_release);
    if (sLayer.render != nullptr) sLayer.render(target, r, levelMask);
    KivMath::PopStackEntry();
    KIV_ASSERT_AS(KivMath::ClipStackIsEmpty(), "KivMath::ClipStackIsEmpty()");
}

}  // namespace

// BeginRender and EndRender bracket the tick even when there is no target. A target without an
// animation target skips RenderTarget entirely, so that tick neither frees queued textures nor
// moves the consumed time.
void KivRender(int32_t elapsedMs, uint32_t levelMask) {
    KivCheckRenderThread();
    KIV_ASSERT_AS(KivRuntime::IsRenderInitialized(), "gbRenderInitialized");
    // The target stays this tick's until EndRender: the simulation thread
    // empties it only after that.
    KivTarget* target = KivTargets::BeginRender();
    SetTLSTarget(target);
    if (target != nullptr && target->GetAnimationTarget() != nullptr) RenderTarget(*target, elapsedMs, levelMask);
    KivTargets::EndRender();
}

int32_t KivGetRuntimeClock() { return sClock; }
void KivSetRuntimeClock(int32_t ms) { sClock = ms; }

// ---- Input ----

void KivApplyFourValueInput(int32_t a, int32_t b, int32_t c, int32_t code) {
    // The controller number is the low byte of c. At most 255, shifted by 2, it stays below bit
    // 17, where the code begins in the event word.
    const uint32_t controller = static_cast<uint32_t>(c) & 0xFFu;
    namespace In = KivInputState;
    if (code == In::kLeftTrigger) {
        In::Triggers* t = In::TriggerValues(controller);
        const float value = BitsAsFloat(a);
        if (value != 0.0f) {
            t->left = value;
            t->right = 0.0f;
            KivSavedInput::RecordFourValues(a, b, c, code);
        }
    } else if (code == In::kRightTrigger) {
        In::Triggers* t = In::TriggerValues(controller);
        t->right = BitsAsFloat(b);
        t->left = 0.0f;
        if (t->right != 0.0f) KivSavedInput::RecordFourValues(a, b, c, code);
    } else if (code == In::kLeftStick || code == In::kRightStick) {
        In::Axes* axes = In::StickAxes(code, controller);
        axes->x = BitsAsFloat(a);
        axes->y = BitsAsFloat(b);
        // Scripts learn of the stick through an event word that carries
        // the controller; the values themselves stay in the tables.
        const uint32_t word = (static_cast<uint32_t>(code) << 17) | (controller << 2) | 1u;
        KivTarget* target = GetTargetSim();
        // Recorded only if the queue accepted the word, so a recording holds what scripts could
        // see. The word has no room for the axis values, so the four raw inputs are stored along
        // with it.
        if (target != nullptr && sLayer.queueInput != nullptr && sLayer.queueInput(*target, word)) {
            KivSavedInput::RecordInputWordWithPayload(word, a, b, c, code);
        }
    }
}

// Live input is dropped while a recording plays, since it would mix with the recorded input and
// change the outcome. The start-up check stands first so that its warning is printed whatever the
// playback state.
void KivAddInput(int32_t a, int32_t b, int32_t c, int32_t code) {
    KivCheckSimulationThread();
    if (!InputAllowed("WARNING: trying to add input when Kiv not initalized\n") || KivIsSavedInputPlaying()) return;
    KivApplyFourValueInput(a, b, c, code);
}

void KivQueuePointerInput(int32_t x, int32_t y) {
    KivCheckSimulationThread();
    if (!InputAllowed("WARNING: trying to set mouse position when Kiv not initalized\n") || KivIsSavedInputPlaying()) {
        return;
    }
    KivTarget* target = GetTargetSim();
    uint32_t word = 0;
    // The hook turns the position into an input word and returns whether it was queued. A refused
    // position leaves no trace in the recording.
    if (target != nullptr && sLayer.queuePointer != nullptr && sLayer.queuePointer(*target, x, y, &word)) {
        KivSavedInput::RecordInputWord(word);
    }
}

void KivQueueEventInput(int32_t code, int32_t first, int32_t second) {
    KivCheckSimulationThread();
    if (!InputAllowed("WARNING: trying to add input when Kiv not initalized\n") || KivIsSavedInputPlaying()) return;
    KivTarget* target = GetTargetSim();
    uint32_t word = 0;
    if (target != nullptr && sLayer.queueEvent != nullptr && sLayer.queueEvent(*target, code, first, second, &word)) {
        KivSavedInput::RecordInputWord(word);
    }
}

// ---- Global extension objects ----

void KivAddGlobalExtensionObject(KivExtObject* object) {
    KIV_ASSERT_AS(object != nullptr, "pExtObject != NULL");
    if (object == nullptr) return;
    const VyStringC name(object->GetExtObjectName());
    object->RegisterMethods();
    KivGlobalExtensionObject* registry = KivGlobalExtensionObject::Get();
    if (registry == nullptr) return;
    KIV_ASSERT_AS(registry->Lookup(name) == nullptr, "NULL == gpGlobalExtensionObject->Lookup(&sObjName)");
    registry->Set(name, object);
}

void KivRemoveGlobalExtensionObject(KivExtObject* object) {
    KIV_ASSERT_AS(object != nullptr, "pExtObject != NULL");
    if (object == nullptr) return;
    RemoveByName(VyStringC(object->GetExtObjectName()), object);
}

// Looks the object up first only so that RemoveByName can hold a reference on it during the
// removal. An unknown name passes null and is reported there.
void KivRemoveGlobalExtensionObjectByName(const char* name) {
    KIV_ASSERT_AS(name != nullptr, "pExtObjectName != NULL");
    if (name == nullptr) return;
    const VyStringC key(name);
    KivGlobalExtensionObject* registry = KivGlobalExtensionObject::Get();
    RemoveByName(key, registry != nullptr ? registry->Lookup(key) : nullptr);
}

// ---- Variables and calls ----

void KivSetVariable(const char* path, const char* text) {
    KivCheckSimulationThread();
    KIV_ASSERT_AS(KivRuntime::IsUpdateInitialized(), "gbUpdateInitialized");
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    KivString* value = KivString::Create(text != nullptr ? text : "");
    if (value == nullptr || path == nullptr || hooks.assignVariable == nullptr) return;
    value->AddRef();
    hooks.assignVariable(LevelZeroRoot(), VyStringC(path), value);
    value->Release();
}

void KivGetVariable(const char* path, char* buffer, int32_t size) {
    KivCheckSimulationThread();
    KIV_ASSERT_AS(KivRuntime::IsUpdateInitialized(), "gbUpdateInitialized");
    CopyText(LookupPath(LevelZeroRoot(), path), buffer, size);
}

namespace {

void ClearResult(char* result, int32_t size) {
    if (result != nullptr && size > 0) result[0] = '\0';
}

// Calls reach scripts only between start-up and shut-down (reported otherwise).
bool CallsAllowed() {
    KIV_ASSERT_AS(KivRuntime::IsUpdateInitialized(), "gbUpdateInitialized");
    return KivRuntime::IsUpdateInitialized();
}

// The call's answer with one reference of the caller's; null when the
// call is refused (no runtime, no object to call it on, bad arguments).
KivValue* CallForAnswer(const char* name, KivValue* thisObject, int32_t count, KivValue* const* values) {
    KivCheckSimulationThread();
    if (!CallsAllowed()) return nullptr;
    if (thisObject == nullptr) thisObject = LevelZeroRoot();
    KIV_ASSERT_AS(thisObject != nullptr, "pThis");
    if (thisObject == nullptr || count < 0 || (count > 0 && values == nullptr)) return nullptr;
    KivValue* function = LookupPath(thisObject, name);
    // The running script may overwrite or delete the variable that holds this function, so a
    // reference keeps it alive until the call returns.
    KivAddRef(function);
    KivValue* answer = KivCallScriptFunction(thisObject, function, count, values, name, 0);
    KivRelease(function);
    return answer;
}

}  // namespace

// Turns the answer into text and gives back its reference. A refused call leaves a terminated,
// zero-length result, whereas a script that returns undefined leaves the text form of undefined.
void KivCallFunction(const char* name, char* result, int32_t resultSize, KivValue* thisObject, int32_t count,
                     KivValue* const* values) {
    KivValue* answer = CallForAnswer(name, thisObject, count, values);
    if (answer == nullptr) {
        ClearResult(result, resultSize);
        return;
    }
    CopyText(answer, result, resultSize);
    answer->Release();
}

// Does not return null: a refused call yields undefined with a reference added, so the caller
// releases the result in every case.
KivValue* KivCallFunctionOnPathForValue(const char* name, const char* thisPath, int32_t count,
                                        KivValue* const* values) {
    // Before start-up the path is not looked up at all, and CallForAnswer reports the missing
    // runtime. A path that finds nothing also leaves self null, so the function is then called on
    // the level-zero root.
    KivValue* self = thisPath != nullptr && KivRuntime::IsUpdateInitialized()
                         ? LookupPath(LevelZeroRoot(), thisPath)
                         : nullptr;
    KivValue* answer = CallForAnswer(name, self, count, values);
    if (answer == nullptr) {
        answer = KivValueStatics::Undefined();
        answer->AddRef();
    }
    return answer;
}

void KivCallFunctionOnPath(const char* name, char* result, int32_t resultSize, const char* thisPath, int32_t count,
                           KivValue* const* values) {
    KivValue* self = thisPath != nullptr && KivRuntime::IsUpdateInitialized()
                         ? LookupPath(LevelZeroRoot(), thisPath)
                         : nullptr;
    KivCallFunction(name, result, resultSize, self, count, values);
}

// Each variadic argument must be a const char*, and null is allowed. A count outside 0 to 31
// returns before `result` is touched. After the call the caller may only end its va_list, not read
// on from it.
void KivCallFunctionWithStringsV(const char* name, char* result, int32_t resultSize, const char* thisPath,
                                 int32_t count, va_list arguments) {
    if (!CountAllowed(count, "nNumParams >= 0 && nNumParams < KIV_ARRAYSIZE(apStrings)")) return;
    // No texts are made for a call that cannot run.
    if (!CallsAllowed()) {
        ClearResult(result, resultSize);
        return;
    }
    KivValue* values[kMaxCallArguments] = {};
    for (int32_t i = 0; i < count; ++i) {
        const char* text = va_arg(arguments, const char*);
        KivValue* value = KivString::Create(text != nullptr ? text : "");
        values[i] = value != nullptr ? value : KivValueStatics::Undefined();
        // The array holds one reference per entry, undefined included, so the loop after the call
        // can release all of them alike.
        values[i]->AddRef();
    }
    KivCallFunctionOnPath(name, result, resultSize, thisPath, count, values);
    for (int32_t i = 0; i < count; ++i) values[i]->Release();
}

void KivCallFunctionWithStrings(const char* name, char* result, int32_t resultSize, const char* thisPath,
                                int32_t count, ...) {
    va_list arguments;
    va_start(arguments, count);
    KivCallFunctionWithStringsV(name, result, resultSize, thisPath, count, arguments);
    va_end(arguments);
}

// Each variadic argument must be passed as a KivValue* exactly, since va_arg converts nothing. The
// references stay with the caller; none are added or released here. No start-up test is needed
// first because no values are made, and CallForAnswer refuses the call itself.
void KivCallFunctionWithValuesV(const char* name, char* result, int32_t resultSize, const char* thisPath,
                                int32_t count, va_list arguments) {
    if (!CountAllowed(count, "nNumParams >= 0 && nNumParams < KIV_ARRAYSIZE(apValues)")) return;
    KivValue* values[kMaxCallArguments] = {};
    for (int32_t i = 0; i < count; ++i) values[i] = va_arg(arguments, KivValue*);
    KivCallFunctionOnPath(name, result, resultSize, thisPath, count, values);
}

void KivCallFunctionWithValues(const char* name, char* result, int32_t resultSize, const char* thisPath,
                               int32_t count, ...) {
    va_list arguments;
    va_start(arguments, count);
    KivCallFunctionWithValuesV(name, result, resultSize, thisPath, count, arguments);
    va_end(arguments);
}

// Like the path form, but the object is given directly; null again stands for the level-zero root.
void KivCallObjectFunctionWithValuesV(const char* name, char* result, int32_t resultSize, KivValue* thisObject,
                                      int32_t count, va_list arguments) {
    if (!CountAllowed(count, "nNumParams >= 0 && nNumParams < KIV_ARRAYSIZE(apValues)")) return;
    KivValue* values[kMaxCallArguments] = {};
    for (int32_t i = 0; i < count; ++i) values[i] = va_arg(arguments, KivValue*);
    KivCallFunction(name, result, resultSize, thisObject, count, values);
}

void KivCallObjectFunctionWithValues(const char* name, char* result, int32_t resultSize, KivValue* thisObject,
                                     int32_t count, ...) {
    va_list arguments;
    va_start(arguments, count);
    KivCallObjectFunctionWithValuesV(name, result, resultSize, thisObject, count, arguments);
    va_end(arguments);
}

// ---- Per-target forms ----

void KivTargetSetVariable(KivTarget* target, const char* path, const char* text) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivSetVariable(path, text);
}

void KivTargetGetVariable(KivTarget* target, const char* path, char* buffer, int32_t size) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivGetVariable(path, buffer, size);
}

void KivTargetUpdate(KivTarget* target, int32_t elapsedMs, uint32_t levelMask, int32_t maxFramesAhead) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivUpdate(elapsedMs, levelMask, maxFramesAhead);
}

void KivTargetRender(KivTarget* target, int32_t elapsedMs, uint32_t levelMask) {
    KivCheckRenderThread();
    // The flag is true here and false in the simulation-thread forms, matching the thread that was
    // just checked.
    KivTargetScope scope(target, true);
    KivRender(elapsedMs, levelMask);
}

// Publishes without simulating a frame: published 100 becomes 101 even if the render side is far
// behind. Neither the script clock nor the frame remainder moves.
void KivTargetPublishNow(KivTarget* target, uint32_t levelMask) {
    KivCheckSimulationThread();
    if (target == nullptr) return;
    KivTargetScope scope(target, false);
    if (sLayer.finishFrames != nullptr) sLayer.finishFrames(*target, levelMask);
    // Past the hand-over's limit on purpose: what was written up to now
    // becomes renderable, and later writes go to the new tick.
    HandOver(*target, 1);
}

void KivTargetAddInput(KivTarget* target, int32_t a, int32_t b, int32_t c, int32_t code) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivAddInput(a, b, c, code);
}

void KivTargetAddEventInput(KivTarget* target, int32_t code, int32_t first, int32_t second) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivQueueEventInput(code, first, second);
}

void KivTargetSetMousePosition(KivTarget* target, int32_t x, int32_t y) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivQueuePointerInput(x, y);
}

void KivTargetCallFunctionWithStringsV(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                       const char* thisPath, int32_t count, va_list arguments) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivCallFunctionWithStringsV(name, result, resultSize, thisPath, count, arguments);
}

void KivTargetCallFunctionWithStrings(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                      const char* thisPath, int32_t count, ...) {
    va_list arguments;
    va_start(arguments, count);
    KivTargetCallFunctionWithStringsV(target, name, result, resultSize, thisPath, count, arguments);
    va_end(arguments);
}

void KivTargetCallFunctionWithValuesV(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                      const char* thisPath, int32_t count, va_list arguments) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivCallFunctionWithValuesV(name, result, resultSize, thisPath, count, arguments);
}

void KivTargetCallFunctionWithValues(KivTarget* target, const char* name, char* result, int32_t resultSize,
                                     const char* thisPath, int32_t count, ...) {
    va_list arguments;
    va_start(arguments, count);
    KivTargetCallFunctionWithValuesV(target, name, result, resultSize, thisPath, count, arguments);
    va_end(arguments);
}

// ---- Zombies and small switches ----

void KivSetZombieHooks(const KivZombieHooks& hooks) { sZombieHooks = hooks; }

namespace {

constexpr const char* kZombieNote =
    "    (a movie stays in memory while functions defined in it are referenced from outside it)\n";

// These defaults are what gets printed when no describe hook is installed or the hook leaves a
// field alone.
struct ZombieDescription {
    VyStringC name{""};
    VyStringC file{""};
    int32_t size = 0;
};

ZombieDescription Describe(KivValue* zombie) {
    ZombieDescription d;
    if (sZombieHooks.describe != nullptr) sZombieHooks.describe(zombie, d.name, d.file, d.size);
    return d;
}

}  // namespace

// Frees kept movies that nothing outside refers to any more, or all of them with `force`. Without
// an isZombie hook each entry counts as a zombie; without an outsideReferences hook none counts as
// unreferenced, so only `force` releases anything.
void KivReleaseZombies(bool force) {
    KivValueVector* zombies = KivRuntime::ZombieVector();
    if (zombies == nullptr) return;
    bool released = false;
    // Walking from the end keeps the indices still to come valid when RemoveAt closes the gap.
    for (int32_t i = zombies->GetNumValues(); i-- > 0;) {
        KivValue* zombie = zombies->GetAt(i);
        if (zombie == nullptr) continue;
        const bool isZombie = sZombieHooks.isZombie == nullptr || sZombieHooks.isZombie(zombie);
        const bool unreferenced =
            sZombieHooks.outsideReferences != nullptr && sZombieHooks.outsideReferences(zombie) == 0;
        if (!isZombie || !(force || unreferenced)) continue;
        // Described while the movie is still whole; detaching it and destroying its pointers may
        // take the name and file with them.
        const ZombieDescription d = Describe(zombie);
        zombies->RemoveAt(i);
        if (sZombieHooks.detach != nullptr) sZombieHooks.detach(zombie);
        KivDebugPrintf(3,
                       "WARNING :: ZOMBIE SPRITE[%x  name = %s  file = %s.swf  size = %d bytes] NO LONGER HAS EXTERNAL "
                       "FUNCTION REFERENCES, REMOVING SPRITE FROM MEMORY NOW\n",
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(zombie)), d.name.c_str(), d.file.c_str(),
                       d.size);
        KivDebugPrintf(3, "%s", kZombieNote);
        // Giving up root status lets the collector take the object, and dropping its pointers
        // stops it from keeping others reachable.
        zombie->setGCRoot(0);
        zombie->DestroyGCPointers();
        released = true;
    }
    // The collection is only requested, once for the whole pass. KivUpdate carries it out at the
    // end of a tick, when no script is running.
    if (released) KivRequestGarbageCollect();
}

void KivDumpZombies() {
    KivValueVector* zombies = KivRuntime::ZombieVector();
    // A missing vector counts as empty, so the loop below does not run and never touches the null
    // pointer.
    const int32_t count = zombies != nullptr ? zombies->GetNumValues() : 0;
    KivDebugPrintf(4, "ZOMBIE VECTOR HAS %d ITEMS IN IT\n", count);
    for (int32_t i = count; i-- > 0;) {
        KivValue* zombie = zombies->GetAt(i);
        if (zombie == nullptr) continue;
        const ZombieDescription d = Describe(zombie);
        const int32_t references =
            sZombieHooks.outsideReferences != nullptr ? sZombieHooks.outsideReferences(zombie) : 0;
        KivDebugPrintf(4, "%d :: ZOMBIE SPRITE[name %s  file = %s.swf  size = %d bytes] HAS %d EXTERNAL REFERENCES\n", i,
                       d.name.c_str(), d.file.c_str(), d.size, references);
        KivDebugPrintf(4, "%s", kZombieNote);
    }
}

// Changes no state; passing true only prints the notice.
void KivBreakAfterAssert(bool flag) {
    if (flag) {
        KivDebugPrintf(0, "KivBreakAfterAssert function is deprecated break in Aux library Assert Fail call if "
                          "desired.\n");
    }
}

void KivSetMovieVersion(int32_t version) { KivSetScriptVersion(version); }
int32_t KivGetMovieVersion() { return KivGetScriptVersion(); }

// Reads the leading number and ignores what follows, so "12.5px" gives 12.5. Null, or text that
// does not start with a number, gives 0.
float KivAtoF(const char* text) { return text != nullptr ? static_cast<float>(std::strtod(text, nullptr)) : 0.0f; }

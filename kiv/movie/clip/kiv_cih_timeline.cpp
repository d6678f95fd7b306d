// Character-instance handles: timeline control, per-frame processing and
// clip events.
#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_frame_controls.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/data/kiv_timeline.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_value_statics.h"

namespace {

// Moves a clip's timeline on and turns clip events into runs of clip actions and named script
// handlers. ProcessFrame advances a dirty clip, queues the new frame's actions, raises enter-frame
// and load, walks the children, then settles the dirty bit that decides whether the clip is worked
// on next time. The event side tests the clip actions and the event bits of the member tables;
// RegisterAvailableEvents sets those bits from handler names, so it has to run before inherited
// handlers are found by bit. Frame scripts can unload or rebind the clip, so the frame code
// compares the instance again after calling out.
struct ClipEventName {
    const char* name;
    uint32_t mask;
};

// In the order handlers are searched.
constexpr ClipEventName kClipEvents[] = {
    {"onEnterFrame", KivClipEvent::kEnterFrame},   {"onPress", KivClipEvent::kPress},
    {"onRelease", KivClipEvent::kRelease},         {"onReleaseOutside", KivClipEvent::kReleaseOutside},
    {"onMouseDown", KivClipEvent::kMouseDown},     {"onMouseUp", KivClipEvent::kMouseUp},
    {"onMouseMove", KivClipEvent::kMouseMove},     {"onKeyUp", KivClipEvent::kKeyUp},
    {"onKeyDown", KivClipEvent::kKeyDown},         {"onLoad", KivClipEvent::kLoad},
    {"onUnload", KivClipEvent::kUnload},           {"onData", KivClipEvent::kData},
    {"onRollOver", KivClipEvent::kRollOver},       {"onRollOut", KivClipEvent::kRollOut},
    {"onDragOver", KivClipEvent::kDragOver},       {"onDragOut", KivClipEvent::kDragOut},
    {"onMouseWheel", KivClipEvent::kMouseWheel},
};

// The member table chain of a clip: its own table, then each __proto__'s.
template <class Each>
bool AnyInHashChain(KivNativeHash* hash, Each each) {
    // The cap ends the walk when scripts have tied __proto__ links into a ring; a table more than
    // 256 links up is not reached. The first table that satisfies the test ends the search, so the
    // nearest one wins.
    for (int32_t steps = 0; hash != nullptr && steps < 256; ++steps) {
        if (each(*hash)) return true;
        KivValue* proto = hash->Get__Proto__();
        hash = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    }
    return false;
}

// A handler found through the prototype chain (not the own table).
KivValue* InheritedHandler(KivNativeHash* hash, const char* name) {
    KivValue* found = nullptr;
    // Starting one link up keeps the clip's own table out, so callers look there first. Whatever
    // non-null value is found ends the walk, even if it is no function, which is why
    // ExecuteClipEvent checks its type.
    KivValue* proto = hash != nullptr ? hash->Get__Proto__() : nullptr;
    AnyInHashChain(proto != nullptr ? proto->GetNativeHashVirtual() : nullptr, [&](KivNativeHash& h) {
        found = h.Lookup(name);
        return found != nullptr;
    });
    return found;
}

}  // namespace

int32_t KivCIH::GetCurrentFrame() const {
    const KivCharacterSpriteInstBase* sprite = GetSpriteInstBase();
    return sprite != nullptr ? sprite->mnFrame : -1;
}

int32_t KivCIH::GetFrameCount() const {
    KivCharacter* c = GetCharacter();
    return c != nullptr && c->GetTimeline() != nullptr ? c->GetTimeline()->GetFrameCount() : 0;
}

void KivCIH::SetPlaying(bool on) {
    KivCharacterSpriteInstBase* sprite = GetSpriteInstBase();
    if (sprite == nullptr) return;
    sprite->SetPlaying(on);
    // ProcessFrame returns at once for a clean clip, so playing needs the bit. Stopping leaves it
    // set; the next ProcessFrame drops it when neither an enter-frame handler nor a child needs
    // it.
    if (on) SetDirtyState(true, true);
}

void KivCIH::GotoFrame(int32_t frame) {
    if (IsNone() || mpCharacterInst == nullptr) return;
    KivCharacterSpriteInstBase* sprite = GetSpriteInstBase();
    if (sprite == nullptr) return;
    const int32_t count = GetFrameCount();
    KIV_ASSERT_AS(count >= 0, "nFrames >= 0");
    const int32_t current = sprite->mnFrame;
    // With 10 frames and the clip at 3, a request for 4 takes the single step, 7 replays forward
    // from 3, and 2 replays from 0. Requests for 3, -1 or 10 end here without touching the clip.
    if (frame < 0 || frame >= count || frame == current) return;
    // Init actions of the frames run at once and may remove or reload
    // this clip: it stays alive, and a clip they unloaded queues nothing.
    AddRef();
    if (frame == current + 1) {
        sprite->mnFrame = frame;
        KivMovie::DoFrameControls(this, frame);
    } else {
        const bool forward = current < frame;
        // A backward jump cannot undo frames, so it starts again from 0. So does a clip whose
        // first frame is still pending.
        const int32_t start = sprite->IsFirstFramePending() || !forward ? 0 : current;
        KivMovie::ReplayFrames(this, start, frame, forward);
        // The old pointer is only compared, and written through just when the clip still has that
        // instance; the replay may have replaced it.
        if (GetSpriteInstBase() == sprite) sprite->mnFrame = frame;
    }
    if (GetSpriteInstBase() == sprite) QueueOwnFrameActions(*sprite, frame);
    Release();
}

void KivCIH::QueueOwnFrameActions(KivCharacterSpriteInstBase& sprite, int32_t frame) {
    // For frame 5 the marker reads -5 while its actions are being queued and 5 afterwards. The
    // sprite is written again after the queueing, so callers first check that it is still the
    // clip's instance.
    sprite.mnSecondFrame = -frame;
    KivMovie::QueueFrameActions(this, frame);
    sprite.mnSecondFrame = frame;
}

bool KivCIH::ProcessFrame() {
    if (!GetDirtyState() || mpCharacterInst == nullptr) return false;
    // A frame's init actions run at once and may remove this clip: it
    // stays alive until its frame is done.
    AddRef();
    // The result is kept in a local because the Release that follows may free this clip.
    const bool dirty = ProcessFrameHeld();
    Release();
    return dirty;
}

bool KivCIH::ProcessFrameHeld() {
    if (KivCharacterSpriteInstBase* sprite = GetSpriteInstBase()) {
        // A negative mnFrame, before any frame was entered, gives 0 here.
        sprite->mnSecondFrame = sprite->mnFrame > 0 ? sprite->mnFrame : 0;
        const bool justPlaced = sprite->IsFirstFramePending();
        const int32_t count = GetFrameCount();
        // A clip just placed takes this step even when stopped, provided PlacementAdvance() says
        // so.
        if (sprite->IsPlaying() || (justPlaced && KivClipContext::PlacementAdvance())) {
            const int32_t current = sprite->mnFrame;
            const int32_t next = current + 1;
            // A one-frame clip at 0 stays there without running its controls or actions again. At
            // -1, next is 0, so it falls to the last branch and enters its frame normally.
            if (count == 1 && next == 1) {
                sprite->mnFrame = 0;
            } else if (next >= count) {
                // With 5 frames and the clip at 4, next is 5 and the timeline wraps by a replay to
                // 0. A clip without frames goes nowhere.
                if (count > 0) GotoFrame(0);
            } else {
                sprite->mnFrame = next;
                KivMovie::DoFrameControls(this, next);
                if (mpCharacterInst == nullptr || GetSpriteInstBase() != sprite) return false;  // unloaded or reloaded
                QueueOwnFrameActions(*sprite, next);
            }
        }
        // The wrap through GotoFrame runs scripts too and does not return early, so the instance
        // is checked here for that path as well.
        if (mpCharacterInst == nullptr || GetSpriteInstBase() != sprite) return false;
        // A newly placed sprite gets its first enter-frame on the following pass, while a movie's
        // root gets one already on this pass.
        if (!justPlaced || IsAnimationInst()) ExecuteClipEvent(KivClipEvent::kEnterFrame, 0, true);
        if (justPlaced) {
            if (HasEvent(KivClipEvent::kLoad)) ExecuteClipEvent(KivClipEvent::kLoad, 0, true);
            // Cleared only after the frame step and the load event, so a GotoFrame made earlier in
            // this pass still sees the first frame as pending, and load is not raised again on
            // later passes.
            sprite->SetFirstFramePending(false);
        }
        const bool childDirty = mDisplayList.HasState() && mDisplayList.ProcessFrames(0, false);
        // The children's scripts may have unloaded or reloaded this clip too.
        if (mpCharacterInst == nullptr || GetSpriteInstBase() != sprite) return false;
        // An enter-frame handler keeps the clip dirty. A playing clip with several frames keeps
        // the bit as it stands. Any other clip is dirty only while a child is, so a stopped clip
        // with idle children drops out of processing.
        if (HasEvent(KivClipEvent::kEnterFrame)) {
            SetBit(kDirty, true);
        } else if (!(sprite->IsPlaying() && count > 1)) {
            SetBit(kDirty, childDirty);
        }
        return GetDirtyState();
    }
    if (IsButtonInst()) {
        // A button has no timeline to advance here, so it stays dirty only while one of its
        // children does.
        SetBit(kDirty, mDisplayList.HasState() && mDisplayList.ProcessFrames(0, false));
        return GetDirtyState();
    }
    return GetDirtyState();
}

bool KivCIH::HasEvent(uint32_t mask) const {
    // Only bits are tested, not handler names: a function whose bit is in no table of the chain
    // goes unseen. A mask of several bits matches if one of them is present.
    if (const KivCharacterSpriteInstBase* sprite = GetSpriteInstBase()) {
        if (sprite->HasClipAction(mask)) return true;
    }
    return AnyInHashChain(GetNativeHash(), [mask](KivNativeHash& h) { return h.HasEventHandler(mask) != 0; });
}

bool KivCIH::ExecuteClipEvent(uint32_t mask, uint32_t inputWord, bool runHandlers) {
    if (mpCharacterInst == nullptr || IsDynamicTextInst() || !HasEvent(mask)) return false;
    KivAnimationTarget* target = KivClipContext::Target();
    bool queued = false;
    const KivMovieImage* movie = mpClipActionMovie;
    const int32_t count = movie != nullptr ? KivClipActionCount(*movie, mClipActions) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const KivClipActionRecord r = KivClipActionAt(*movie, mClipActions, i);
        if ((r.events & mask) == 0) continue;
        const KivActionStream* stream = movie->FindStream(r.stream);
        if (stream == nullptr) continue;
        // These events cannot wait for the queue, since the clip may be going away or not yet be
        // set up. The first matching record ends the call, so later records and named handlers are
        // not reached. The clip is held for the run and not touched after Release.
        if ((r.events & mask & (KivClipEvent::kInitialize | KivClipEvent::kUnload | KivClipEvent::kConstruct)) != 0) {
            // Run at once, on this clip.
            AddRef();
            {
                KivExecuteScope run("KivClipEvents", nullptr, mask);
                gKivActionInterpreter.Execute(*stream, stream->start, this, -1, nullptr);
            }
            Release();
            return true;
        }
        if (target == nullptr) continue;
        if ((r.events & mask & KivClipEvent::kEnterFrame) != 0) {
            queued |= target->AddActionFront(stream, this, static_cast<int32_t>(mask), inputWord);
        } else if ((r.events & mask & KivClipEvent::kKeyPress) != 0) {
            // The key code sits above bit 16 of the input word: key 13 arrives as 13 << 17 =
            // 1703936, and the lower 17 bits do not affect the match.
            if (r.keyCode == (inputWord >> 17)) {
                queued |= target->AddActionFront(stream, this, static_cast<int32_t>(mask), inputWord);
            }
        } else {
            queued |= target->AddActionBack(stream, this, static_cast<int32_t>(mask), inputWord);
        }
    }
    if (!runHandlers || target == nullptr) return queued;
    KivNativeHash* hash = GetNativeHash();
    // HasEvent may have passed on a clip action alone; without a bit in the tables the name search
    // is skipped.
    if (!AnyInHashChain(hash, [mask](KivNativeHash& h) { return h.HasEventHandler(mask) != 0; })) return queued;
    // The break at the end lets one table entry answer per call. A mask holding both mouse-down
    // and mouse-up looks up onMouseDown only, as it comes first.
    for (const ClipEventName& event : kClipEvents) {
        if ((event.mask & mask) == 0) continue;
        const bool rollEvent = (event.mask & (KivClipEvent::kRollOver | KivClipEvent::kRollOut)) != 0;
        // A handler in the clip's own table is queued as it is, without HandlerFor, and hides an
        // inherited one of the same name.
        if (KivValue* own = hash != nullptr ? hash->Lookup(event.name) : nullptr) {
            queued |= rollEvent ? target->AddFunctionBack(this, own, 0, static_cast<int32_t>(mask), inputWord)
                                : target->AddFunctionFront(this, own, 0, static_cast<int32_t>(mask), inputWord);
        } else if (KivValue* inherited = InheritedHandler(hash, event.name)) {
            if (inherited->getIsDefined() && inherited->isScriptFunction()) {
                KivValue* handler = HandlerFor(inherited);
                // An inherited onLoad goes to the back of the queue, while an own one goes to the
                // front; roll events go to the back in both cases.
                const bool back = rollEvent || event.mask == KivClipEvent::kLoad;
                queued |= back ? target->AddFunctionBack(this, handler, 0, static_cast<int32_t>(mask), inputWord)
                               : target->AddFunctionFront(this, handler, 0, static_cast<int32_t>(mask), inputWord);
            }
        }
        break;
    }
    return queued;
}

KivValue* KivCIH::HandlerFor(KivValue* function) {
    if (function == nullptr || !function->isScriptFunction() ||
        function->getVtblIndex() == KivVFT_ScriptFunctionByteCodeBlock) {
        return function;
    }
    auto* script = static_cast<KivScriptFunctionBase*>(function);
    KivCIH* owner = KivAsCIH(script->GetCIH());
    // A function this clip defined already acts on it, so no clone is needed. One whose defining
    // clip is gone has a null owner and is cloned below.
    if (owner == this) return function;
    KivScriptFunctionBase* clone = script->Clone(this);
    if (clone == nullptr) return function;
    // The clone's code lies in the defining movie: that movie stays while
    // the clone lives, even when the defining clip is gone.
    KivValue* root = owner != nullptr ? owner->GetAnimationRoot() : script->GetParentAnim();
    if (root != nullptr) clone->SetParentAnim(root);
    clone->setGCRoot(1);
    // Born unreferenced: a clone no queue entry takes (a full queue) goes at
    // the next flush, and with it its hold on the defining movie.
    KivDelayedRelease::Defer(clone);
    return clone;
}

bool KivCIH::RegisterAvailableEvents() {
    KivNativeHash* hash = GetNativeHash();
    if (hash == nullptr) return false;
    bool input = false;
    for (const ClipEventName& event : kClipEvents) {
        // A bit already set is skipped, so the result tells only of input handlers found by this
        // call. A second call returns false even though the clip still has them, and callers must
        // not read that as having none.
        if (hash->HasEventHandler(event.mask) != 0) continue;
        KivValue* found = hash->Lookup(event.name);
        if (found == nullptr) found = InheritedHandler(hash, event.name);
        if (found == nullptr) continue;
        hash->SetEventHandler(event.mask);
        // onPress or onKeyDown makes the result true; onEnterFrame, onLoad, onUnload and onData
        // get their bits but do not bring the clip into the input set.
        if ((event.mask & KivClipEvent::kInputRelated) != 0) input = true;
    }
    return input;
}

namespace {

// The constructor registered (Object.registerClass) under a name the clip's
// character is exported as, or null.
KivValue* RegisteredConstructor(const KivCharacter* character) {
    KivNativeHash* registry = KivValueStatics::ClassRegistry();
    const KivMovieImage* movie = character != nullptr ? character->GetParentAnim() : nullptr;
    if (registry == nullptr || movie == nullptr) return nullptr;
    // One character can be exported under several names, so the scan goes on past a name that has
    // no callable registered; the first that has one wins.
    for (int32_t i = 0; i < movie->GetExportCount(); ++i) {
        if (movie->GetExportId(i) != character->GetIndex()) continue;
        const char* name = movie->GetExportName(i);
        KivValue* constructor = name != nullptr ? registry->Lookup(VyStringC(name)) : nullptr;
        if (constructor == nullptr || !constructor->getIsDefined()) continue;
        if (constructor->isScriptFunction() || constructor->isNativeFunction()) return constructor;
    }
    return nullptr;
}

}  // namespace

void KivCIH::RunConstructor() {
    if (!IsSpriteInstBase()) return;
    KivNativeHash* hash = mpCharacterInst->GetOrCreateNativeHash(8);
    if (hash == nullptr) return;
    if (KivValue* constructor = RegisteredConstructor(GetCharacter())) {
        // The clip's frame scripts may register another class under its
        // name, which lets go of this one: it is held from here on.
        constructor->AddRef();
        KivNativeHash* classHash = constructor->GetNativeHashVirtual();
        // The prototype is linked before the frame is processed, so the class's methods and
        // handlers are already inherited when that frame raises its events.
        if (classHash != nullptr && classHash->GetPrototype() != nullptr) hash->Set__Proto__(classHash->GetPrototype());
        if (!KivClipContext::PlacementAdvance()) {
            // Its frame's scripts may have removed or unloaded it.
            const KivCharacterInst* instance = mpCharacterInst;
            // When placement does not advance clips, the frame is processed here, ahead of the
            // constructor. The saved instance pointer is only compared afterwards, never read
            // through.
            ProcessFrame();
            if (mpCharacterInst != instance || !getIsDefined()) {
                constructor->Release();
                return;
            }
        }
        SetExtendsFlagVirtual(true);
        AddRef();
        const int32_t before = gKivActionInterpreter.stackSize();
        SetInCtor(true);
        {
            // A run of its own: an exception it leaves is reported and cleared.
            KivExecuteScope run("KivConstructor", constructor, KivRunKind::kHandler);
            gKivActionInterpreter.CallFunction(this, constructor, 0, this, nullptr);
            // The call may leave a result on the interpreter's stack; it is dropped so the depth
            // is the same as before, and the size test covers a call that left nothing.
            if (gKivActionInterpreter.stackSize() > before) gKivActionInterpreter.stackPop();
        }
        SetInCtor(false);
        Release();
        constructor->Release();
    }
    // Comes after the constructor so that handlers it assigned are found along with those of the
    // prototype. Clips without a registered class reach this too.
    if (RegisterAvailableEvents()) {
        if (KivAnimationTarget* target = KivClipContext::Target()) {
            JoinSet(target->GetInputSet());
        }
    }
}

void KivCIH::TakeEventsOfChain() {
    if (!IsSpriteInstBase() || IsLeaving() || GetNativeHash() == nullptr) return;
    if (RegisterAvailableEvents()) {
        if (KivAnimationTarget* target = KivClipContext::Target()) JoinSet(target->GetInputSet());
    }
    // Tested apart from the result above, which speaks of input events only and stays false for a
    // clip that gained just onEnterFrame.
    if (HasEvent(KivClipEvent::kEnterFrame)) SetDirtyState(true, true);
}

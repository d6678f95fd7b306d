// Input dispatch of an animation target: clips, listeners, buttons, focus.
#include "kiv/movie/clip/kiv_clip_input.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/clip/kiv_clip_visitors.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/render/kiv_matrix_ops.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/movie/target/kiv_input_word.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/memory/kiv_runtime_pools.h"
#include "kiv/script/value/kiv_native_hash.h"
#include "kiv/script/value/kiv_number.h"

namespace {

using namespace KivLayout;

// Turns the input words queued on an animation target into clip events, button transitions,
// listener calls and focus moves. ProcessInput places the dragged clip, then hands the words one
// by one to HandleInput, which runs the stages in a fixed order: clip dispatch, press and roll
// tracking, the button state machine for mouse words, listeners, focus. The stages share state
// kept on the target, such as the top-most sprite, the pressed clip and the focus button, so an
// earlier result feeds a later stage. Button hits are tested against the list that
// RebuildButtonInstances fills. Script may run in between and remove clips, so set walks use held
// copies.
constexpr int32_t kStateUp = 1;
constexpr int32_t kStateOver = 2;
constexpr int32_t kStateDown = 4;
// Shares a record's flag word with the three state bits above. A record with flags 9, for
// instance, shows in the up state (1) and also counts for hit testing (8).
constexpr uint32_t kHitRecord = 8;

// These bits are matched directly against the low bits of a button action's condition word, so
// their values belong to the movie data and cannot be renumbered. The key type sits in the same
// word from bit 9 up and does not overlap them.
constexpr uint32_t kRollOver = 0x1;
constexpr uint32_t kRollOut = 0x2;
constexpr uint32_t kPress = 0x4;
constexpr uint32_t kRelease = 0x8;
constexpr uint32_t kDragOut = 0x10;
constexpr uint32_t kDragOver = 0x20;
constexpr uint32_t kReleaseOutside = 0x40;

// Holds the handles of a value set for one walk: events may change the set.
// Every element is held, however many the set has grown to.
class Snapshot {
  public:
    // Takes a reference on what it copies, so an element outlives its removal from the set during
    // the walk. The walker still has to recheck it, since a held clip may have lost its character
    // instance meanwhile.
    explicit Snapshot(KivValueSet& set) {
        if (set.GetCount() > kInline) {
            mItems = static_cast<KivValue**>(KivAllocateSized(sizeof(KivValue*) * set.GetCount()));
            if (mItems == nullptr) mItems = mInline;  // no memory: the first kInline only
        }
        const int32_t room = mItems == mInline ? kInline : set.GetCount();
        // Slots can be empty, so the walk goes by capacity and skips nulls; the room check stops
        // the copy at the end of whichever array is in use.
        for (uint16_t i = 0; i < set.GetCapacity() && mCount < room; ++i) {
            if (KivValue* v = set.GetSlot(i)) {
                v->AddRef();
                mItems[mCount++] = v;
            }
        }
    }
    ~Snapshot() {
        // Releases the mCount references taken; array entries past that are uninitialised and must
        // not be touched.
        for (int32_t i = 0; i < mCount; ++i) mItems[i]->Release();
        if (mItems != mInline) KivFreeSized(mItems);
    }
    // A copy would release the same references and free the same block a second time.
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    int32_t Count() const { return mCount; }
    KivValue* At(int32_t i) const { return mItems[i]; }

  private:
    static constexpr int32_t kInline = 256;
    KivValue* mInline[kInline];
    KivValue** mItems = mInline;
    int32_t mCount = 0;
};

float MouseX() { return static_cast<float>(KivClipOps::MouseX()); }
float MouseY() { return static_cast<float>(KivClipOps::MouseY()); }

// Without an input mask the whole tree passes; with one, the mask clip itself and its descendants
// do.
bool InMask(const KivAnimationTarget& target, KivCIH* clip) {
    KivCIH* mask = KivAsCIH(target.GetInputMask());
    return mask == nullptr || clip == mask || clip->IsDescendantOf(mask);
}

// Input reaches only what shows: a clip hidden itself or under a hidden
// parent takes no click, no key and no focus, whichever list holds it (the
// button list is built from the whole tree, hidden parts too).
bool Shown(KivCIH* clip) {
    return clip != nullptr && clip->GetCharacterInst() != nullptr && !clip->isUndefined() && clip->IsVisibleInTree();
}

bool TakesInput(const KivAnimationTarget& target, KivCIH* clip) { return Shown(clip) && InMask(target, clip); }

// Tests the world bounding box, edges included, not the drawn shape, so an empty corner of a clip
// counts as under the mouse.
bool ContainsMouse(KivCIH* clip) {
    if (clip == nullptr || clip->GetCharacterInst() == nullptr) return false;
    const KivRect b = KivClipVisitors::GetWorldBounds(clip);
    return MouseX() >= b.xMin && MouseX() <= b.xMax && MouseY() >= b.yMin && MouseY() <= b.yMax;
}

// Whether `a` is drawn above `b`: at the first level where their ancestor
// chains (from the root) part, a's ancestor is deeper.
bool Above(KivCIH* a, KivCIH* b) {
    if (a == b || a->GetDisplayListParent() == nullptr) return false;
    KivCIH* chainA[64];
    KivCIH* chainB[64];
    int32_t na = 0;
    int32_t nb = 0;
    // The chains run from the clip up to the root, so the comparison reads them from the end. If a
    // sits at depth 1 in a clip of depth 5, and b at depth 9 in a clip of depth 3 of the same
    // root, the chains part at 5 against 3 and a is above.
    for (KivCIH* at = a; at != nullptr && na < 64; at = at->GetDisplayListParent()) chainA[na++] = at;
    for (KivCIH* at = b; at != nullptr && nb < 64; at = at->GetDisplayListParent()) chainB[nb++] = at;
    while (na > 0 && nb > 0) {
        KivCIH* x = chainA[--na];
        KivCIH* y = chainB[--nb];
        if (x != y) return x->GetDepth() > y->GetDepth();
    }
    // The chains did not part, as with a clip and its own ancestor: neither counts as above the
    // other.
    return false;
}

// ClipDispatch keeps stick input out of the key-press event; it still reaches the key-down and
// key-up branches.
bool IsStick(int32_t type) { return type == KivInputType_LeftAnalogStick || type == KivInputType_RightAnalogStick; }

// --- buttons ---------------------------------------------------------------------

struct ButtonData {
    const KivMovieImage* movie = nullptr;
    uint32_t offset = 0;
    bool ok = false;
};

// Finds the movie data behind a button clip. The ok flag stays false for null, for a character
// that is not a button, and when the button's record does not fit the movie bytes, so check it
// before reading through movie and offset.
ButtonData ButtonOf(KivCIH* button) {
    ButtonData d;
    KivCharacter* c = button != nullptr ? button->GetCharacter() : nullptr;
    if (c == nullptr || c->GetType() != KivCharacterType_Button) return d;
    d.movie = c->GetParentAnim();
    d.offset = c->GetOffset();
    d.ok = d.movie->Bytes().Record(d.offset, kButtonSize);
    return d;
}

// Gives 0 when the record array does not lie within the movie bytes, so a loop up to this count
// keeps RecordAt in range.
int32_t RecordCount(const ButtonData& d) {
    const uint32_t count = d.movie->Bytes().U32(d.offset + kButtonRecordCount);
    const uint32_t records = d.movie->Bytes().U32(d.offset + kButtonRecords);
    return d.movie->Bytes().Array(records, count, kButtonRecordSize) ? static_cast<int32_t>(count) : 0;
}
// Does no checking of its own: i must be below RecordCount of the same button.
uint32_t RecordAt(const ButtonData& d, int32_t i) {
    return d.movie->Bytes().U32(d.offset + kButtonRecords) + static_cast<uint32_t>(i) * kButtonRecordSize;
}

bool PointInTriangle(float px, float py, const float* t) {
    // Even-odd crossings of the three edges.
    bool inside = false;
    for (int32_t i = 0, j = 2; i < 3; j = i++) {
        const float xi = t[i * 2], yi = t[i * 2 + 1], xj = t[j * 2], yj = t[j * 2 + 1];
        // The first test is true only when the edge's ends lie on different sides of py, so yj -
        // yi cannot be zero in the division. For the triangle (0,0), (10,0), (0,10) and the point
        // (2,3), the slanted edge is crossed at x = 7, right of the point, and the upright one at
        // x = 0, left of it: one crossing, so inside.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

// With a = d = 2, b = c = 0, tx = 5 and ty = 0, the point (3, 4) becomes (11, 8).
void Transform(const KivMatrix& m, float x, float y, float* out) {
    out[0] = m.a * x + m.c * y + m.tx;
    out[1] = m.b * x + m.d * y + m.ty;
}

// A shape is hit inside the two triangles of its rectangle; a text field
// strictly between its two transformed corners.
bool HitCharacter(const KivCharacter* c, const KivMatrix& m, float x, float y) {
    if (c->GetType() == KivCharacterType_Shape) {
        const KivRect r = KivReadRect(c->Bytes(), c->GetOffset() + kShapeBounds);
        // The corners go round the rectangle in order, so a cut from corner 0 to corner 2 gives
        // two triangles that cover it under rotation and skew too.
        float quad[8];
        Transform(m, r.xMin, r.yMin, quad);
        Transform(m, r.xMax, r.yMin, quad + 2);
        Transform(m, r.xMax, r.yMax, quad + 4);
        Transform(m, r.xMin, r.yMax, quad + 6);
        const float first[6] = {quad[0], quad[1], quad[2], quad[3], quad[4], quad[5]};
        const float second[6] = {quad[0], quad[1], quad[4], quad[5], quad[6], quad[7]};
        return PointInTriangle(x, y, first) || PointInTriangle(x, y, second);
    }
    if (c->GetType() == KivCharacterType_Text) {
        const KivRect r = KivReadRect(c->Bytes(), c->GetOffset() + kTextBounds);
        float a[2];
        float b[2];
        Transform(m, r.xMin, r.yMin, a);
        Transform(m, r.xMax, r.yMax, b);
        return a[0] < x && x < b[0] && a[1] < y && y < b[1];
    }
    KivDebugPrintf(3, "not hit testing: unhandled type\n");
    return false;
}

// Translates a condition bit of the movie data into the event bit under which script handlers are
// registered. A value that is not exactly one known bit gives 0.
uint32_t ClipEventOf(uint32_t transition) {
    switch (transition) {
        case kRollOver: return KivClipEvent::kRollOver;
        case kRollOut: return KivClipEvent::kRollOut;
        case kPress: return KivClipEvent::kPress;
        case kRelease: return KivClipEvent::kRelease;
        case kDragOut: return KivClipEvent::kDragOut;
        case kDragOver: return KivClipEvent::kDragOver;
        case kReleaseOutside: return KivClipEvent::kReleaseOutside;
        default: return 0;
    }
}

// Expects a single event bit: a combined mask matches no case and gives null.
const char* HandlerOf(uint32_t event) {
    switch (event) {
        case KivClipEvent::kRelease: return "onRelease";
        case KivClipEvent::kPress: return "onPress";
        case KivClipEvent::kReleaseOutside: return "onReleaseOutside";
        case KivClipEvent::kRollOver: return "onRollOver";
        case KivClipEvent::kRollOut: return "onRollOut";
        case KivClipEvent::kDragOver: return "onDragOver";
        case KivClipEvent::kDragOut: return "onDragOut";
        default: return nullptr;
    }
}

// Gives 0, which is none of the three states, when the clip has no button instance, so a
// comparison with a state simply fails.
int32_t ButtonState(KivCIH* button) {
    KivCharacterButtonInst* inst = button->GetButtonInst();
    return inst != nullptr ? inst->GetButtonState() : 0;
}

// Building the new state runs the state's constructors, which may remove
// the button: the transition holds it, and a button that is leaving by then
// gets no event.
void Transition(KivAnimationTarget& target, KivCIH* button, int32_t state, uint32_t transition) {
    if (button == nullptr || button->GetCharacterInst() == nullptr || button->IsLeaving()) return;
    KivClipPin pin(button);
    // State 0 sends the event without touching the button's state. Otherwise the new state is
    // built before the event is queued.
    if (state != 0) KivClipInput::SetButtonState(button, state);
    KivClipInput::SetButtonEvent(target, button, transition);
}

// --- clip dispatch -----------------------------------------------------------------

void ClipEvent(KivCIH* clip, uint32_t mask, uint32_t word) {
    if (clip != nullptr && clip->GetCharacterInst() != nullptr) clip->ExecuteClipEvent(mask, word, true);
}

// Returns false when a button's key condition took the input.
bool ClipDispatch(KivAnimationTarget& target, uint32_t word, int32_t type, int32_t state, int32_t device, bool first) {
    // Sends one word to the clips of the input set, then offers a press to the key conditions of
    // the buttons. With first set it also works out the clip under the mouse, which later stages
    // read as the top-most sprite. On false HandleInput stops, so no roll, listener or focus stage
    // sees the word.
    KivCIH* topmost = nullptr;
    bool keyPressQueued = false;
    {
        Snapshot clips(target.GetInputSet());
        for (int32_t i = 0; i < clips.Count(); ++i) {
            KIV_ASSERT_AS(clips.At(i)->isCIH(true), "mInputSet.maElements[i]->isCIH()");
            KivCIH* clip = KivAsCIH(clips.At(i));
            if (clip == nullptr || clip->GetCharacterInst() == nullptr || !InMask(target, clip)) continue;
            if (first && Shown(clip) && clip->HasMouseEvent() && ContainsMouse(clip)) {
                // A descendant of the current choice is passed over, so an outer clip already
                // chosen keeps the hit; between unrelated clips the one drawn above wins.
                if (topmost == nullptr || (!clip->IsDescendantOf(topmost) && Above(clip, topmost))) topmost = clip;
            }
            if (device == kKivDeviceMouse) {
                if (state == KivInputState_Pressed) {
                    KIV_ASSERT_AS(type == KivInputType_MouseButton0, "eType == KivInputType_MouseButton0");
                    ClipEvent(clip, KivClipEvent::kMouseDown, word);
                } else if (state == KivInputState_Released) {
                    ClipEvent(clip, KivClipEvent::kMouseUp, word);
                } else if (state == KivInputState_MouseMove && !clip->IsDynamicTextInst()) {
                    ClipEvent(clip, KivClipEvent::kMouseMove, word);
                }
            } else if (KivInputIsKey(word)) {
                if (state == KivInputState_Pressed) {
                    ClipEvent(clip, KivClipEvent::kKeyDown, word);
                    if (!IsStick(type) && !keyPressQueued) {
                        // Key-down goes to every clip that got this far, but key-press is offered
                        // until one clip returns true. That also keeps the button key conditions
                        // below from being tried.
                        keyPressQueued = clip->ExecuteClipEvent(KivClipEvent::kKeyPress, word, false);
                    }
                } else if (state == KivInputState_Released) {
                    ClipEvent(clip, KivClipEvent::kKeyUp, word);
                }
            }
        }
    }
    if (state == KivInputState_Pressed && target.GetButtonSet().GetCount() > 0 && !keyPressQueued) {
        Snapshot buttons(target.GetButtonSet());
        for (int32_t i = 0; i < buttons.Count(); ++i) {
            KivCIH* button = KivAsCIH(buttons.At(i));
            if (!TakesInput(target, button)) continue;
            const ButtonData d = ButtonOf(button);
            if (!d.ok || button->GetDisplayListParent() == nullptr) continue;
            const uint32_t count = d.movie->Bytes().U32(d.offset + kButtonActionCount);
            const uint32_t actions = d.movie->Bytes().U32(d.offset + kButtonActions);
            // A table that does not fit the movie bytes is skipped whole, so the reads in the loop
            // stay in range.
            if (!d.movie->Bytes().Array(actions, count, kButtonActionSize)) continue;
            for (uint32_t a = 0; a < count; ++a) {
                const uint32_t conditions = d.movie->Bytes().U32(actions + a * kButtonActionSize);
                // Bits 9 to 15 of the condition word hold the key type: 0x2400 shifted right by 9
                // is 0x12, which matches type 18. A zero field matches no input.
                if (static_cast<int32_t>((conditions >> 9) & 0x7Fu) != type || ((conditions >> 9) & 0x7Fu) == 0) continue;
                const KivActionStream* stream = d.movie->FindStream(d.movie->Bytes().U32(actions + a * kButtonActionSize + 4));
                if (stream == nullptr) continue;
                // The stream is queued for the button's parent, not for the button itself, and the
                // first match ends the dispatch for all other buttons.
                target.AddActionBack(stream, button->GetDisplayListParent(), KivAnimationTarget::kButtonEventMask, word);
                return false;
            }
        }
    }
    // Later words of the same batch go on using the sprite chosen for the first one.
    if (first) target.SetTopMostSprite(topmost);
    return true;
}

// Tracks the pressed and the rolled-over clip and sends the matching events. While a clip is
// pressed, rolling gives way to drag-over and drag-out on that clip, and other clips get no roll
// events. The clips are read once at the top, so the branches judge the state from before their
// own events; at most one branch runs per word.
void PressReleaseRoll(KivAnimationTarget& target, uint32_t word, int32_t type, int32_t state) {
    KivCIH* pressed = KivAsCIH(target.GetOnPressObject());
    KivCIH* rolled = KivAsCIH(target.GetOnRollOverObject());
    KivCIH* top = KivAsCIH(target.GetTopMostSprite());
    KivCIH* drag = KivAsCIH(target.GetDragClip());
    const bool button0 = type == KivInputType_MouseButton0;
    if (button0 && state == KivInputState_Released) {
        if (pressed != nullptr) {
            // A pressed clip that is being dragged counts as released on itself wherever the mouse
            // is, even when the drag limits hold it away from the pointer. Otherwise it must still
            // be the top-most sprite and lie under the mouse.
            const bool onIt = drag != nullptr ? pressed == drag : (pressed == top && ContainsMouse(pressed));
            ClipEvent(pressed, onIt ? KivClipEvent::kRelease : KivClipEvent::kReleaseOutside, word);
            target.SetOnPressObject(nullptr);
        }
    } else if (button0 && state == KivInputState_Pressed) {
        if (top != nullptr) {
            ClipEvent(top, KivClipEvent::kPress, word);
            target.SetOnPressObject(top);
        }
    } else if (pressed == nullptr) {
        if (top != nullptr && top != rolled) {
            // The old clip's roll-out goes before the new clip's roll-over, and the record is
            // switched between them.
            if (rolled != nullptr) ClipEvent(rolled, KivClipEvent::kRollOut, word);
            target.SetOnRollOverObject(top);
            ClipEvent(top, KivClipEvent::kRollOver, word);
        } else if (top == nullptr && rolled != nullptr && !ContainsMouse(rolled)) {
            // Having no top-most sprite does not end the roll by itself: the mouse must also have
            // left the old clip's bounds.
            ClipEvent(rolled, KivClipEvent::kRollOut, word);
            target.SetOnRollOverObject(nullptr);
        }
    } else if (rolled != nullptr && !ContainsMouse(pressed)) {
        // During a press the roll-over record serves as the mark that the mouse is on the pressed
        // clip. Clearing it here and setting it again on return makes drag-out and drag-over
        // alternate instead of repeating with every word.
        ClipEvent(pressed, KivClipEvent::kDragOut, word);
        target.SetOnRollOverObject(nullptr);
    } else if (rolled == nullptr && ContainsMouse(pressed)) {
        ClipEvent(pressed, KivClipEvent::kDragOver, word);
        target.SetOnRollOverObject(pressed);
    }
}

// Updates the buttons after a mouse word from what lies under the pointer. While the mouse button
// is held the focus stays put and swings between down and over as the pointer leaves and returns;
// otherwise the focus follows the pointer, even to no button at all. HandleInput runs this before
// FocusHandling, so a press finds the button under the pointer already in focus.
void ButtonStateMachine(KivAnimationTarget& target) {
    KivCIH* under = KivClipInput::HitTestButtons(MouseX(), MouseY());
    if (under != nullptr && !InMask(target, under)) under = nullptr;
    // The old focus's transition can run script that removes this button, which is still to become
    // the focus, so it is held to the end.
    if (under != nullptr) under->AddRef();
    KivCIH* focus = KivAsCIH(target.GetFocusButton());
    if (target.GetButtonHeld()) {
        if (focus != nullptr) {
            if (ButtonState(focus) == kStateDown && under != focus) {
                Transition(target, focus, kStateOver, kDragOut);
            } else if (ButtonState(focus) == kStateOver && under == focus) {
                Transition(target, focus, kStateDown, kDragOver);
            }
        } else if (under != nullptr) {
            // No button had the focus when the mouse button went down: this one gets the drag-over
            // event, but neither changes state nor takes the focus.
            Transition(target, under, 0, kDragOver);
        }
    } else if (under != focus) {
        if (focus != nullptr) Transition(target, focus, kStateUp, kRollOut);
        target.SetFocusButton(under);
        if (under != nullptr) Transition(target, under, kStateOver, kRollOver);
    }
    if (under != nullptr) under->Release();
}

// --- listeners -------------------------------------------------------------------

struct ListenerEvent {
    const char* name;
    uint32_t mask;
};
// ListenerCall finds handlers through this table, so an event without a row here is not delivered
// to listeners.
constexpr ListenerEvent kListenerEvents[] = {
    {"onKeyUp", KivClipEvent::kKeyUp},         {"onKeyDown", KivClipEvent::kKeyDown},
    {"onMouseDown", KivClipEvent::kMouseDown}, {"onMouseUp", KivClipEvent::kMouseUp},
    {"onMouseMove", KivClipEvent::kMouseMove}, {"onMouseWheel", KivClipEvent::kMouseWheel},
};

// A clip answers for itself. Another object is asked for its own handlers first and then those of
// its direct prototype; the search goes no further up the chain.
bool CarriesEvent(KivValue* listener, uint32_t mask) {
    if (KivCIH* clip = KivAsCIH(listener)) return clip->HasEvent(mask);
    KivNativeHash* hash = listener->GetNativeHashVirtual();
    if (hash == nullptr) return false;
    if (hash->HasEventHandler(mask) != 0) return true;
    KivValue* proto = hash->Get__Proto__();
    KivNativeHash* protoHash = proto != nullptr ? proto->GetNativeHashVirtual() : nullptr;
    return protoHash != nullptr && protoHash->HasEventHandler(mask) != 0;
}

// Queues the handlers behind the target's other actions instead of calling them here. CarriesEvent
// filters first, so the lookup by name is done just for listeners that have a handler for the
// event.
void ListenerCall(KivAnimationTarget& target, KivValue* listener, uint32_t mask, uint32_t word) {
    KIV_ASSERT_AS(listener->ContainsNativeHashVirtual(), "pValue->ContainsNativeHashVirtual()");
    if (!listener->ContainsNativeHashVirtual() || !CarriesEvent(listener, mask)) return;
    for (const ListenerEvent& event : kListenerEvents) {
        if ((event.mask & mask) == 0) continue;
        KivValue* handler = KivValue::LookupMember(listener, event.name);
        if (handler == nullptr || handler->isUndefined() || !handler->isScriptFunction()) continue;
        // Read from the function that was found, before HandlerFor can put another value in its
        // place.
        const int32_t params = static_cast<KivScriptFunctionBase*>(handler)->GetNumParams();
        // A clip listener calls another clip's function as its own.
        if (KivCIH* clip = KivAsCIH(listener)) handler = clip->HandlerFor(handler);
        target.AddFunctionBack(listener, handler, params, static_cast<int32_t>(event.mask), word);
    }
}

// Splits the input between two sets: the primary mouse button and the wheel go to the mouse
// listeners, other presses and releases to the general listeners as key-down and key-up.
void ListenerDispatch(KivAnimationTarget& target, uint32_t word, int32_t type, int32_t state, int32_t device) {
    const bool known = state == KivInputState_Pressed || state == KivInputState_Released ||
                       state == KivInputState_WheelUp || state == KivInputState_WheelDown ||
                       state == KivInputState_MouseMove;
    KIV_ASSERT_AS(known, "eState == KivInputState_Pressed || eState == KivInputState_Released || "
                         "eState == KivInputState_WheelUp || eState == KivInputState_WheelDown || "
                         "eState == KivInputState_MouseMove");
    const bool wheel = state == KivInputState_WheelUp || state == KivInputState_WheelDown;
    const bool button = device == kKivDeviceMouse && type == KivInputType_MouseButton0 &&
                        (state == KivInputState_Pressed || state == KivInputState_Released);
    if (button || wheel) {
        Snapshot listeners(target.GetMouseListenerSet());
        const uint32_t mask = wheel ? KivClipEvent::kMouseWheel
                                    : state == KivInputState_Pressed ? KivClipEvent::kMouseDown : KivClipEvent::kMouseUp;
        for (int32_t i = 0; i < listeners.Count(); ++i) {
            KivCIH* field = KivAsCIH(listeners.At(i));
            if (wheel && field != nullptr && field->GetCharacterInst() != nullptr && field->IsDynamicTextInst()) {
                // A text field scrolls itself, and only the one under the mouse.
                if (field == KivAsCIH(target.GetTopMostSprite())) {
                    // For a wheel word the type field carries the amount: 3 with the wheel down
                    // sets scroll to -3, with the wheel up to 3.
                    KivValue* lines = KivInteger::Create(state == KivInputState_WheelDown ? -type : type);
                    // The new integer is held across SetMember and dropped afterwards, so the
                    // member's own handling of it cannot free it too early.
                    lines->AddRef();
                    field->SetMember("scroll", lines);
                    lines->Release();
                }
                // Text fields get no onMouseWheel call, whether they scrolled or not.
                continue;
            }
            ListenerCall(target, listeners.At(i), mask, word);
        }
        return;
    }
    // Pointer moves end here without a listener call.
    if (state != KivInputState_Pressed && state != KivInputState_Released) return;
    Snapshot listeners(target.GetListenerSet());
    const uint32_t mask = state == KivInputState_Pressed ? KivClipEvent::kKeyDown : KivClipEvent::kKeyUp;
    for (int32_t i = 0; i < listeners.Count(); ++i) ListenerCall(target, listeners.At(i), mask, word);
}

// --- focus ---------------------------------------------------------------------------

bool IsDirection(int32_t type) {
    return type == KivInputType_Left || type == KivInputType_Right || type == KivInputType_Up ||
           type == KivInputType_Down;
}

// Sprites count as well as buttons, because FindGridFocus treats a sprite as a container and goes
// on inside it.
bool Focusable(KivCIH* clip) {
    return clip != nullptr && clip->GetCharacterInst() != nullptr && (clip->IsButtonInst() || clip->IsSpriteInstBase());
}

bool HasGridName(KivCIH* clip) {
    int32_t x = 0;
    int32_t y = 0;
    return clip != nullptr && KivClipInput::GridPosition(clip->GetInstanceName().c_str(), x, y);
}

// The clip a "_left" / "_right" / "_up" / "_down" member of the focus's
// parent names; `consumed` when a function took the input.
KivCIH* FocusOverride(KivAnimationTarget& target, int32_t type, bool& consumed) {
    // Accepts three kinds of member: a string is resolved as a path from the parent, a function is
    // called for its result, and another value is taken as the clip itself. Null with consumed
    // still false means there is no usable override, and the usual grid search goes on.
    consumed = false;
    KivCIH* focus = KivAsCIH(target.GetFocusButton());
    KivCIH* parent = focus != nullptr ? focus->GetDisplayListParent() : nullptr;
    KivNativeHash* members = parent != nullptr ? parent->GetNativeHash() : nullptr;
    if (members == nullptr) return nullptr;
    const char* name = type == KivInputType_Left    ? "_left"
                       : type == KivInputType_Right ? "_right"
                       : type == KivInputType_Up    ? "_up"
                                                    : "_down";
    KivValue* value = members->Lookup(name);
    if (value == nullptr) return nullptr;
    KivValue* found = value;
    if (value->isString()) {
        VyStringC path;
        value->toString(path);
        KivResolvedPath resolved;
        KivPaths::ResolvePath(parent, nullptr, path, resolved);
        found = resolved.target;
        KivCIH* sprite = KivAsCIH(found);
        // A path may end in a member name. Then the value stored under that name in the resolved
        // sprite is wanted, not the sprite.
        if (sprite != nullptr && resolved.member.IsValid() && !resolved.member.IsEmpty() && sprite->GetNativeHash() != nullptr) {
            KivValue* member = sprite->GetNativeHash()->Lookup(resolved.member);
            found = member != nullptr ? member : value;
        }
    } else if (value->isScriptFunction()) {
        // The function may remove the parent or replace the member it was read from, so both are
        // held until the run is over.
        parent->AddRef();
        value->AddRef();
        {
            // A run of its own: an exception it leaves is reported and cleared.
            KivExecuteScope run(name, value, KivRunKind::kInput);
            gKivActionInterpreter.CallFunction(parent, value, 0, nullptr, nullptr);
            KivValue* result = gKivActionInterpreter.stackSize() > 0 ? gKivActionInterpreter.stackAt(0) : nullptr;
            found = KivAsCIH(result);
            // Held before the pop, which may drop the last other reference to the result.
            if (found != nullptr) found->AddRef();
            if (gKivActionInterpreter.stackSize() > 0) gKivActionInterpreter.stackPop();
        }
        value->Release();
        parent->Release();
        if (found == nullptr) {
            // A function that gives back no clip has dealt with the key itself: HandleInput
            // returns before the focus moves.
            consumed = true;
            return nullptr;
        }
        found->Release();  // still held by the clip tree
    }
    KivCIH* clip = KivAsCIH(found);
    // An override is bound by the same conditions as a grid candidate: a button or sprite that
    // shows and lies inside the input mask.
    return Focusable(clip) && TakesInput(target, clip) ? clip : nullptr;
}

// Rolls the old focus out before the new one is recorded and rolled over. The new clip is held
// because the old one's transition can run script that removes it. With a null target, or the clip
// already in focus, nothing happens.
void MoveFocus(KivAnimationTarget& target, KivCIH* from, KivCIH* to) {
    if (to == nullptr || to == from) return;
    to->AddRef();
    if (from != nullptr) Transition(target, from, kStateUp, kRollOut);
    target.SetFocusButton(to);
    Transition(target, to, kStateOver, kRollOver);
    to->Release();
}

// Handles two kinds of input: the primary mouse button presses and releases the focus button, and
// a direction press moves the focus over the grid. It relies on the held flag, which it sets and
// clears itself and which ButtonStateMachine reads on the next mouse word.
void FocusHandling(KivAnimationTarget& target, int32_t type, int32_t state, KivCIH* overrideClip) {
    KivCIH* focus = KivAsCIH(target.GetFocusButton());
    if (type == KivInputType_MouseButton0) {
        if (focus == nullptr) {
            // The flag is kept without a focus too. A press on empty ground followed by a move
            // onto a button then gives a drag-over, not a roll-over.
            if (state == KivInputState_Pressed) target.SetButtonHeld(true);
            if (state == KivInputState_Released) target.SetButtonHeld(false);
            return;
        }
        if (state == KivInputState_Pressed && !target.GetButtonHeld()) {
            target.SetButtonHeld(true);
            Transition(target, focus, kStateDown, kPress);
        } else if (state == KivInputState_Released && target.GetButtonHeld()) {
            target.SetButtonHeld(false);
            // Two transitions may follow, and the first can run script that lets go of the button.
            focus->AddRef();
            if (ButtonState(focus) == kStateOver) {
                // The pointer left the button while it was down.
                Transition(target, focus, kStateUp, kReleaseOutside);
                // The first transition may have moved the focus, so the button returns to the over
                // state just when it still has it. While its parent is the dragged clip, the
                // release counts as a normal one, with onRelease after onReleaseOutside.
                if (KivAsCIH(target.GetFocusButton()) == focus) {
                    const bool dragged = focus->GetDisplayListParent() == KivAsCIH(target.GetDragClip());
                    Transition(target, focus, kStateOver, dragged ? kRelease : kRollOver);
                }
            } else {
                Transition(target, focus, kStateOver, kRelease);
            }
            focus->Release();
        }
        return;
    }
    if (!IsDirection(type) || state != KivInputState_Pressed || target.GetButtonHeld()) return;
    // A focus without a grid name gives no position to search from. Unless an override names the
    // target, it is rolled out and dropped, and the first usable button with a grid name takes its
    // place.
    if (focus != nullptr && !HasGridName(focus) && overrideClip == nullptr) {
        Transition(target, focus, kStateUp, kRollOut);
        target.SetFocusButton(nullptr);
        focus = nullptr;
    }
    if (focus == nullptr) {
        Snapshot buttons(target.GetButtonSet());
        for (int32_t i = 0; i < buttons.Count(); ++i) {
            KivCIH* button = KivAsCIH(buttons.At(i));
            if (HasGridName(button) && TakesInput(target, button)) {
                MoveFocus(target, nullptr, button);
                break;
            }
        }
        return;
    }
    KivCIH* next = nullptr;
    if (overrideClip != nullptr) {
        // An override naming a sprite stands for its contents: a search without a focus takes the
        // first usable grid member inside. A button is used as it is.
        next = overrideClip->IsSpriteInstBase() ? KivClipInput::FindGridFocus(target, type, overrideClip, nullptr)
                                                : overrideClip;
    } else if (focus->GetDisplayListParent() != nullptr) {
        next = KivClipInput::FindGridFocus(target, type, focus->GetDisplayListParent(), focus);
    }
    // When the search finds nothing, next is null and the focus stays where it is.
    MoveFocus(target, focus, next);
}

// Lists `top` and every button below it, depth first in display order (the
// hit test takes the last listed first). Without recursion: the sibling
// links and the parent links lead back up.
void ListButtonsOf(KivCIH* top) {
    KivCIH* at = top;
    while (at != nullptr) {
        if (at->getIsDefined() && at->GetCharacterInst() != nullptr && at->IsButtonInst()) {
            const KivMatrix w = at->GetWorldMatrix();
            // The world matrix goes into the list with the button, so the hit test need not climb
            // the tree. It also means that a button moved since the last rebuild is tested at its
            // old place.
            const float matrix[6] = {w.a, w.b, w.c, w.d, w.tx, w.ty};
            KivAnimationTarget::AddButtonInstance(at, matrix);
        }
        // A button's own display list is not entered: it holds the children that draw its current
        // state.
        KivCIH* child = at->HasDisplayList() && !at->IsButtonInst() ? at->GetDisplayList()->GetFirstItem() : nullptr;
        if (child != nullptr) {
            at = child;
            continue;
        }
        while (at != nullptr && at != top && at->GetDisplayListNext() == nullptr) at = at->GetDisplayListParent();
        // The climb has stopped at a clip with a next sibling or at top. Stopping at top ends the
        // walk, so siblings of top are not listed.
        at = at != nullptr && at != top ? at->GetDisplayListNext() : nullptr;
    }
}

}  // namespace

namespace KivClipInput {

// Reads a position from a name ending in digits, an underscore and digits, working backwards from
// the end. For "btn12_3", p stops at "3" and q at "12", which gives x = 12 and y = 3. On false x
// and y are left untouched.
bool GridPosition(const char* name, int32_t& x, int32_t& y) {
    if (name == nullptr) return false;
    const char* end = name;
    while (*end != '\0') ++end;
    const char* p = end;
    while (p > name && std::isdigit(static_cast<unsigned char>(p[-1])) != 0) --p;
    if (p == end || p == name || p[-1] != '_') return false;
    const char* underscore = p - 1;
    const char* q = underscore;
    while (q > name && std::isdigit(static_cast<unsigned char>(q[-1])) != 0) --q;
    // Digits are needed before the underscore too: "btn_3" has a y but no x and is refused.
    if (q == underscore) return false;
    x = std::atoi(q);
    y = std::atoi(p);
    return true;
}

// Handles everything queued on the target. The dragged clip is placed first, so it uses the mouse
// position recorded before this batch; moves in the batch show in the drag on the next call.
void ProcessInput(KivAnimationTarget& target) {
    if (KivCIH* drag = KivAsCIH(target.GetDragClip())) {
        if (drag->HasPlacement()) {
            const float* pos = target.GetDragPos();
            float x = MouseX() - pos[4];
            float y = MouseY() - pos[5];
            // The array holds the limits as left, top, right, bottom, followed by the grab offset;
            // a limit of -9999 is not applied. With the mouse at 120, an offset of 20 and a right
            // limit of 80, x becomes 100 and is then cut to 80. The far limit is applied last, so
            // it wins if the two cross.
            if (pos[0] != -9999.0f && x < pos[0]) x = pos[0];
            if (pos[2] != -9999.0f && x > pos[2]) x = pos[2];
            if (pos[1] != -9999.0f && y < pos[1]) y = pos[1];
            if (pos[3] != -9999.0f && y > pos[3]) y = pos[3];
            drag->GetPositionMatrixWritable().tx = x;
            drag->GetPositionMatrixWritable().ty = y;
            drag->SetASChanged(true);
        }
    }
    // The size is read again on each round, so a word added while handling another is taken in
    // this pass before the queue is cleared.
    for (int32_t i = 0; i < target.GetQueuedInputsSize(); ++i) {
        target.BeginInputWord();
        HandleInput(target, target.GetQueuedInput(i), i == 0);
    }
    target.EndInputWords();
    target.ClearQueuedInputs();
}

void HandleInput(KivAnimationTarget& target, uint32_t word, bool first) {
    int32_t type = KivInputType_MouseMove;
    int32_t state = KivInputState_MouseMove;
    int32_t device = kKivDeviceMouse;
    // A word that is not a key word is a pointer move and brings a new mouse position. Mouse
    // button words count as key words and leave the position alone, so a click acts where the last
    // move ended.
    if (KivInputIsKey(word)) {
        type = KivInputType(word);
        state = KivInputStateOf(word);
        device = KivInputDevice(word);
    } else {
        KivClipOps::SetMousePosition(KivMouseX(word), KivMouseY(word));
    }
    // Set before the stages run, because some script runs during them, such as a focus override
    // function, and reads this word.
    KivClipContext::SetScriptInputWord(word);
    if (!ClipDispatch(target, word, type, state, device, first)) return;
    // Follows ClipDispatch because it reads the top-most sprite stored there.
    PressReleaseRoll(target, word, type, state);
    if (device == kKivDeviceMouse) ButtonStateMachine(target);
    ListenerDispatch(target, word, type, state, device);
    KivCIH* overrideClip = nullptr;
    if (IsDirection(type) && state == KivInputState_Pressed && target.GetFocusButton() != nullptr) {
        bool consumed = false;
        overrideClip = FocusOverride(target, type, consumed);
        if (consumed) return;
    }
    // The mouse itself does not press the focus: the state machine did.
    if (!(device == kKivDeviceMouse && type == KivInputType_MouseMove)) FocusHandling(target, type, state, overrideClip);
}

// Walks the list from the end, where the buttons drawn last stand, so the first hit is the one on
// top. The point is in world coordinates, like the stored matrices. Input masks are left to the
// caller.
KivCIH* HitTestButtons(float x, float y) {
    for (int32_t i = KivAnimationTarget::GetButtonInstanceCount() - 1; i >= 0; --i) {
        const float* world = nullptr;
        KivValue* value = KivAnimationTarget::GetButtonInstance(i, &world);
        KIV_ASSERT_AS(value != nullptr, "saButtonInstanceList[i].pCIH != NULL");
        KivCIH* button = KivAsCIH(value);
        if (!Shown(button)) continue;
        const ButtonData d = ButtonOf(button);
        KIV_ASSERT_AS(d.ok, "pCIH->IsButtonInst() && pCIH->GetCharacterConst()->eType == KivCharacterType_Button");
        if (!d.ok) continue;
        const KivMatrix entry = {world[0], world[1], world[2], world[3], world[4], world[5]};
        for (int32_t r = 0; r < RecordCount(d); ++r) {
            const uint32_t record = RecordAt(d, r);
            // The hit area is made of its own records, whatever state the button shows, so it
            // stays the same while the button changes its look.
            if ((d.movie->Bytes().U32(record + kButtonRecordFlags) & kHitRecord) == 0) continue;
            const KivCharacter* c = d.movie->GetCharacter(d.movie->Bytes().I32(record + kButtonRecordCharacter));
            if (c == nullptr) continue;
            KivMatrix m;
            // Joins the button's world matrix with the record's own placement, which takes the
            // character's bounds straight to world coordinates.
            KivMatrixConcat(entry, KivReadMatrix(d.movie->Bytes(), record + kButtonRecordMatrix), m);
            if (HitCharacter(c, m, x, y)) return button;
        }
    }
    return nullptr;
}

// Switches a button to a state by replacing its children with the records whose flags include that
// state. This is not a cheap setter: unload events and constructors run inside it.
void SetButtonState(KivCIH* button, int32_t state) {
    if (button->IsLeaving()) return;
    KivCharacterButtonInst* inst = button->GetButtonInst();
    // Setting the current state again does nothing, so its children are not rebuilt and their
    // constructors do not run again.
    if (inst == nullptr || inst->GetButtonState() == state) return;
    // Recorded before the children are built: script that sets the same state meanwhile returns
    // early above, and a button without a display list still has its state.
    inst->SetButtonState(state);
    KivDisplayList* list = button->HasDisplayList() ? button->GetDisplayList() : nullptr;
    const ButtonData d = ButtonOf(button);
    if (list == nullptr || !d.ok) return;
    // The old children's unload events and the new ones' constructors run
    // at once and may remove the button: it stays while the state is built,
    // which stops once the button no longer shows this instance.
    button->AddRef();
    list->Clear(true);
    for (int32_t r = 0; r < RecordCount(d) && button->GetButtonInst() == inst; ++r) {
        const uint32_t record = RecordAt(d, r);
        if ((d.movie->Bytes().U32(record + kButtonRecordFlags) & static_cast<uint32_t>(state)) == 0) continue;
        KivCharacter* c = d.movie->GetCharacter(d.movie->Bytes().I32(record + kButtonRecordCharacter));
        if (c == nullptr) continue;
        const KivMatrix matrix = KivReadMatrix(d.movie->Bytes(), record + kButtonRecordMatrix);
        float colours[8];
        // Eight floats in a row, four bytes apart, starting at the record's colour multiplier.
        for (int32_t k = 0; k < 8; ++k) colours[k] = d.movie->Bytes().F32(record + kButtonRecordColourMul + 4u * k);
        const KivCXForm cxform(colours);
        KivPlacement p;
        // The record index serves as depth, so later records are drawn above earlier ones. Records
        // of other states leave gaps: if 0 and 2 match, the depths are 0 and 2.
        p.depth = r;
        p.character = c;
        p.parent = button;
        p.matrix = &matrix;
        p.cxform = &cxform;
        list->PlaceObject(p);
    }
    button->Release();
}

// Answers one transition in three independent ways: the movie's action streams, the script handler
// on the button, and the transition's sound. Streams and handlers are queued on the target, not
// run here. It does not change the button's state; Transition does that first.
void SetButtonEvent(KivAnimationTarget& target, KivCIH* button, uint32_t transition) {
    KIV_ASSERT_AS(button != nullptr, "pInst");
    // A removed button, or a handle that shows another instance now (its
    // name revived by a clip at another depth while the button was held
    // pressed), gets no event.
    if (button == nullptr || button->IsLeaving() || !button->IsButtonInst()) return;
    const ButtonData d = ButtonOf(button);
    if (!d.ok) return;
    const KivMovieBytes& bytes = d.movie->Bytes();
    KivCIH* parent = button->GetDisplayListParent();
    KIV_ASSERT_AS(parent != nullptr, "pInst->GetDisplayListParent()");
    const uint32_t word = target.GetCurrentInputWord();
    const uint32_t count = bytes.U32(d.offset + kButtonActionCount);
    const uint32_t actions = bytes.U32(d.offset + kButtonActions);
    if (parent != nullptr && bytes.Array(actions, count, kButtonActionSize)) {
        for (uint32_t a = 0; a < count; ++a) {
            if ((bytes.U32(actions + a * kButtonActionSize) & transition) == 0) continue;
            const KivActionStream* stream = d.movie->FindStream(bytes.U32(actions + a * kButtonActionSize + 4));
            // Streams run for the parent and join the back of the queue in table order, while the
            // handler below runs for the button and goes to the front. An action whose conditions
            // name several transitions is queued for each of them.
            if (stream != nullptr) target.AddActionBack(stream, parent, KivAnimationTarget::kButtonEventMask, word);
        }
    }
    // The handler of this transition only (not every handler the button has).
    const uint32_t event = ClipEventOf(transition);
    KivNativeHash* hash = button->GetNativeHash();
    if (hash != nullptr && hash->HasEventHandler(event) != 0) {
        if (KivValue* handler = hash->Lookup(HandlerOf(event))) {
            const bool down = event == KivClipEvent::kPress || event == KivClipEvent::kDragOver ||
                              event == KivClipEvent::kDragOut;
            // The handler gets a made-up mouse button word in place of the current input word, so
            // a roll-over caused by an arrow key looks to it like mouse input.
            const uint32_t handlerWord = KivMakeKeyWord(KivInputType_MouseButton0, down ? 0 : 1, kKivDeviceMouse);
            target.AddFunctionFront(button, handler, 0, static_cast<int32_t>(event), handlerWord);
        }
    }
    const uint32_t sounds = bytes.U32(d.offset + kButtonSounds);
    int32_t which = -1;
    // The sound table is ordered roll-out, roll-over, press, release. The drag transitions and
    // release-outside keep -1 and stay silent.
    if (transition == kRollOut) which = 0;
    if (transition == kRollOver) which = 1;
    if (transition == kPress) which = 2;
    if (transition == kRelease) which = 3;
    if (which >= 0 && sounds != 0 && bytes.Array(sounds, kButtonSoundCount, 4)) {
        const int32_t id = bytes.I32(sounds + 4u * static_cast<uint32_t>(which));
        // An id of 0 or less means no sound for this transition.
        KivCharacter* sound = id > 0 ? d.movie->GetCharacter(id) : nullptr;
        if (sound != nullptr && gKivFuncs.pfnStartSound != nullptr) gKivFuncs.pfnStartSound(sound->GetHandle(), nullptr);
    }
}

// Finds the button to focus next in the given direction among the grid-named members of the
// container. A null focus asks for the first usable one. The search can climb to the container's
// neighbours and go down into sprites, so the result may lie in another container; the limit of 64
// rounds ends a walk that keeps moving between containers.
KivCIH* FindGridFocus(KivAnimationTarget& target, int32_t direction, KivCIH* container, KivCIH* focus) {
    for (int32_t guard = 0; container != nullptr && guard < 64; ++guard) {
        KIV_ASSERT_AS(container->IsSpriteInstBase() || container->IsLevelInst(), "pCIH->IsSpriteInstBase()");
        KivNativeHash* members = container->GetNativeHash();
        int32_t fx = 0;
        int32_t fy = 0;
        const bool placed = focus != nullptr && GridPosition(focus->GetInstanceName().c_str(), fx, fy);
        KIV_ASSERT_AS(focus == nullptr || placed, "bRet");
        if (focus != nullptr && !placed) return nullptr;
        KivCIH* best = nullptr;
        float bestScore = 1e9f;
        if (members != nullptr) {
            for (KivHashItem* entry = members->GetFirst(); entry != nullptr; entry = members->GetNext(entry)) {
                KivCIH* candidate = KivAsCIH(KivNativeHash::GetAt(entry));
                int32_t x = 0;
                int32_t y = 0;
                if (candidate == nullptr || candidate == focus || !Focusable(candidate) || !TakesInput(target, candidate) ||
                    !GridPosition(candidate->GetInstanceName().c_str(), x, y)) {
                    continue;
                }
                // There is no position to measure from, so the first usable member in hash order
                // is taken, whatever its grid place.
                if (focus == nullptr) {
                    best = candidate;
                    break;
                }
                const int32_t dx = x - fx;
                const int32_t dy = y - fy;
                KIV_ASSERT_AS(dx != 0 || dy != 0, "nFocusX != nX || nFocusY != nY");
                // A negative score means the candidate does not lie in the wanted direction. A
                // step sideways costs ten times a step ahead: going right from (2,1), a candidate
                // at (4,1) scores 2 and one at (3,2) scores 1 + 10 = 11, so the farther one in the
                // same row wins.
                float score = -1.0f;
                if (direction == KivInputType_Left && dx < 0) score = static_cast<float>(-dx + 10 * std::abs(dy));
                if (direction == KivInputType_Right && dx > 0) score = static_cast<float>(dx + 10 * std::abs(dy));
                if (direction == KivInputType_Up && dy < 0) score = static_cast<float>(-dy + 10 * std::abs(dx));
                if (direction == KivInputType_Down && dy > 0) score = static_cast<float>(dy + 10 * std::abs(dx));
                // The strict comparison keeps the earlier member in hash order when two scores are
                // equal.
                if (score >= 0.0f && score < bestScore) {
                    bestScore = score;
                    best = candidate;
                }
            }
        }
        if (best == nullptr) {
            // Nothing here: look around the container in its own parent.
            focus = container;
            // The container takes the role of the focus one level up. Going right with nothing
            // left in "panel1_0", the next round looks for a neighbour such as "panel2_0". A
            // container without a grid name ends the search.
            container = container->GetDisplayListParent();
            if (!HasGridName(focus)) return nullptr;
            continue;
        }
        if (best->IsSpriteInstBase()) {
            // A sprite is not a final answer: the next round takes the first usable member inside
            // it. If it holds none, the search goes on from the sprite in the same direction.
            container = best;
            focus = nullptr;
            continue;
        }
        return best;
    }
    return nullptr;
}

// Rebuilds the whole list that HitTestButtons reads. Levels are added in display order, so buttons
// of later levels come last and are hit first.
void RebuildButtonInstances(KivDisplayList& levels, uint32_t levelMask) {
    KivAnimationTarget::ClearButtonInstances();
    for (KivCIH* level = levels.GetFirstItem(); level != nullptr; level = level->GetDisplayListNext()) {
        // A level's depth picks its bit: depth 3 needs mask bit 8. Depths wrap at 32, so depth 35
        // shares that bit.
        if ((levelMask & (1u << (static_cast<uint32_t>(level->GetDepth()) & 31u))) != 0) ListButtonsOf(level);
    }
}

}  // namespace KivClipInput

// The clip layer's hooks into the layers below it.
#include "kiv/movie/clip/kiv_clip_layer.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/clip/kiv_display_list.h"
#include "kiv/movie/clip/kiv_clip_input.h"
#include "kiv/movie/clip/kiv_clip_members.h"
#include "kiv/movie/clip/kiv_clip_operations.h"
#include "kiv/movie/data/kiv_file.h"
#include "kiv/movie/instance/kiv_character_inst.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/movie/target/kiv_clip_services.h"
#include "kiv/script/function/kiv_clip_hooks.h"
#include "kiv/script/function/kiv_script_function.h"
#include "kiv/script/gc/kiv_retarget.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/memory/kiv_value_types.h"
#include "kiv/script/natives/input/kiv_input_state.h"
#include "kiv/script/natives/media/kiv_media_hooks.h"
#include "kiv/script/runtime/kiv_native_classes.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/value/kiv_value_runtime.h"
#include "kiv/script/value/kiv_value_sizes.h"

namespace {

// Adapts clip handles to the hook tables through which the interpreter, the value layer, the
// animation target, the collector's dumps and the natives ask about clips. The adapters take a
// plain KivValue, narrow it to a clip, and answer with a neutral value (null, false, 0, -1 or an
// untouched output) when there is none, except that CanRunActions lets non-clips pass. Install
// collects the adapters into the tables and hands them over; Uninstall replaces those tables with
// empty ones. The state they read sits in the clips themselves and in the current target, so the
// answers change as clips are placed, dropped or reloaded.
KivCIH* AnyHandle(KivValue* value) {
    return value != nullptr && value->getVtblIndex() == KivVFT_CharacterInstHandle ? static_cast<KivCIH*>(value)
                                                                                    : nullptr;
}

// --- function and path hooks --------------------------------------------------

KivValue* RootAnimation(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    return clip != nullptr ? clip->GetAnimationRoot() : nullptr;
}
// Raises the count that ZombieReferences reports. Each call needs its matching DecZombie on the
// same root; a raise left unmatched keeps that count above zero.
void IncZombie(KivValue* root) {
    if (KivCIH* clip = AnyHandle(root)) clip->IncZombieCount();
}
void DecZombie(KivValue* root) {
    if (KivCIH* clip = AnyHandle(root)) clip->DecZombieCount();
}
bool IsUnusable(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    // A value that is not a clip is not called unusable: the question concerns clips alone, so
    // callers need no type test first.
    if (clip == nullptr) return false;
    // One failed condition is enough: a clip that is still defined and has a character is unusable
    // all the same in any state but active, for example as a zombie or while reloading.
    return clip->isUndefined() || clip->GetCharacterInst() == nullptr || clip->GetCIHState() != KivCIHState_Active;
}
// A level's holder: a clip without a movie that sits in the current
// target's root display list.
bool IsLevelHolder(KivCIH* clip) {
    KivTarget* target = GetTargetSim();
    KivDisplayList* roots = target != nullptr ? target->GetRootDisplayList() : nullptr;
    // The lookup goes by depth but the comparison by identity, so a parentless clip whose place in
    // the root list was emptied or taken by another clip does not count as a holder.
    return clip->GetDisplayListParent() == nullptr && roots != nullptr && roots->FindAtDepth(clip->GetDepth()) == clip;
}
KivClipKind KindOf(KivValue* handle) {
    KivCIH* clip = KivAsCIH(handle);
    if (clip == nullptr) return KivClipKind::kOther;
    // A holder has no character instance, so it can be known just by its place in the root list.
    // This must come before the tests below, which go by the kind of the instance.
    if (clip->GetCharacterInst() == nullptr) return IsLevelHolder(clip) ? KivClipKind::kLevel : KivClipKind::kOther;
    if (clip->IsLevelInst()) return KivClipKind::kLevel;
    // Only an animation without a parent is a level root. One that sits inside another clip falls
    // through to the sprite test on the next line, so the order of these two matters.
    if (clip->IsAnimationInst() && clip->GetDisplayListParent() == nullptr) return KivClipKind::kLevelRoot;
    if (clip->IsSpriteInstBase() || clip->IsCustomControlInst()) return KivClipKind::kSprite;
    if (clip->IsButtonInst()) return KivClipKind::kButton;
    if (clip->IsDynamicTextInst()) return KivClipKind::kDynamicText;
    if (clip->IsShapeInst()) return KivClipKind::kShape;
    return KivClipKind::kOther;
}
void InstanceName(KivValue* handle, VyStringC& out) {
    // The output is left as it was when the value is not a clip, so the caller's starting text
    // stands.
    if (KivCIH* clip = AnyHandle(handle)) out = clip->GetInstanceName();
}
int32_t DepthOf(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    return clip != nullptr ? clip->GetDepth() : 0;
}
void SetName(KivValue* handle, const VyStringC& name) {
    if (KivCIH* clip = AnyHandle(handle)) clip->SetInstanceName(name);
}
void ProtoChanged(KivValue* handle) {
    if (KivCIH* clip = KivAsCIH(handle)) clip->TakeEventsOfChain();
}
// Absolute paths start at the first clip of the current target's root
// display list (its lowest level).
KivValue* SimulationRoot() {
    KivTarget* target = GetTargetSim();
    KivDisplayList* roots = target != nullptr ? target->GetRootDisplayList() : nullptr;
    // Null without a simulation target or a root list, so callers must be ready for an absolute
    // path that has no start.
    return roots != nullptr ? roots->GetFirstItem() : nullptr;
}

// --- value layer hooks ----------------------------------------------------------

KivValue* DisplayListParent(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    return clip != nullptr ? clip->GetDisplayListParent() : nullptr;
}
KivNativeHash* ButtonHash(KivValue* handle) {
    KivCIH* clip = KivAsCIH(handle);
    // The character instance is tested before the kind, as in the other hooks here. A button
    // handle that has lost its character thus answers null, like a clip that is not a button.
    return clip != nullptr && clip->GetCharacterInst() != nullptr && clip->IsButtonInst() ? clip->GetNativeHash()
                                                                                           : nullptr;
}
bool IsInCtor(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    return clip != nullptr && clip->IsInCtor();
}
void HandleText(KivValue* handle, VyStringC& out) {
    KivCIH* clip = AnyHandle(handle);
    if (clip == nullptr) return;
    // A shape reads as this fixed text even if it carries an instance name. Every other clip,
    // including one without a character, reads as its instance name.
    if (clip->GetCharacterInst() != nullptr && clip->IsShapeInst()) {
        out = "Shape Instance";
        return;
    }
    out = clip->GetInstanceName();
}

// --- animation target services --------------------------------------------------

int32_t CurrentFrame(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    // The -1 for a missing clip or character is the same number a sprite holds before its first
    // frame (see ProcessNewInstance), so it does not tell the two cases apart.
    return clip != nullptr && clip->GetCharacterInst() != nullptr ? clip->GetCurrentFrame() : -1;
}
int32_t ActionMarker(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    const KivCharacterSpriteInstBase* sprite = clip != nullptr ? clip->GetSpriteInstBase() : nullptr;
    // The marker is the sprite's second frame field; buttons, texts and other clips without a
    // sprite instance answer 0.
    return sprite != nullptr ? sprite->mnSecondFrame : 0;
}
bool CanRunActions(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    // Actions whose object is not a clip are not tied to a clip's life, so nothing here holds them
    // back.
    if (clip == nullptr) return true;
    if (clip->GetCharacterInst() == nullptr || clip->IsLevelInst()) return false;
    // Reloading is the single state that blocks actions here. A zombie that still has its
    // character passes, which makes this test looser than IsUnusable.
    return clip->GetCIHState() != KivCIHState_Reloading;
}
KivValue* FunctionOwner(KivValue* function) {
    if (function == nullptr || !function->isScriptFunction()) return nullptr;
    // The cast is valid only because of the isScriptFunction test above; a native function has
    // left with null by then.
    return static_cast<KivScriptFunctionBase*>(function)->GetCIH();
}
void CallFunction(KivValue* thisValue, KivValue* function, int32_t count) {
    gKivActionInterpreter.CallFunction(thisValue, function, count, nullptr, nullptr);
}
// First processing of a handle placed this frame: a button shows its up
// state; a sprite that its parent's frame walk has not reached yet (still
// before its first frame) gets its first frame.
void ProcessNewInstance(KivValue* handle) {
    KivCIH* clip = KivAsCIH(handle);
    if (clip == nullptr || clip->GetCharacterInst() == nullptr) return;
    if (KivCharacterButtonInst* button = clip->GetButtonInst()) {
        // The real states are 1, 2 and 4, so 0 means that no state was set yet. The test keeps a
        // button that input already moved to over or down from being put back to up.
        if (button->GetButtonState() == 0) KivClipInput::SetButtonState(clip, 1);
        return;
    }
    KivCharacterSpriteInstBase* sprite = clip->GetSpriteInstBase();
    // The frame number is the guard against double work: a sprite its parent's walk has already
    // brought to frame 0 is left alone, while one still at -1 is processed here.
    if (sprite != nullptr && sprite->mnFrame == -1) clip->ProcessFrame();
}

// The dumps name a handle or a script function by its movie file (without
// ".swf") and its instance or function name.
bool Describe(KivValue* value, VyStringC& fileName, VyStringC& description) {
    KivCIH* clip = AnyHandle(value);
    // A function is named by its own name, but its file comes from the clip that owns it. That is
    // why the clip variable is refilled here and the rest of the method serves both cases.
    if (clip == nullptr && value != nullptr && value->isScriptFunction()) {
        clip = AnyHandle(static_cast<KivScriptFunctionBase*>(value)->GetCIH());
        description = static_cast<KivScriptFunctionBase*>(value)->GetName();
    } else if (clip != nullptr) {
        description = clip->GetInstanceName();
    }
    // False means that no movie can be named. For a script function without an owning clip the
    // description has already been written at this point, while the file name is untouched.
    if (clip == nullptr) return false;
    KivCIH* root = clip->GetAnimationRoot();
    KivCharacterAnimationInst* anim = root != nullptr ? root->GetAnimationInst() : nullptr;
    // A clip whose root has no animation or no file is still described: the answer is true with an
    // empty file name.
    if (anim == nullptr || !anim->GetFile()) {
        fileName = "";
        return true;
    }
    const VyStringC& name = anim->GetFile()->GetName();
    const int32_t n = name.GetLength();
    fileName = name;
    // The ending is compared without regard to case. For "Menu.SWF" the length is 8, so 4
    // characters are kept and the name becomes "Menu"; a name shorter than 4 characters cannot
    // hold the ending and stays whole.
    if (n >= 4 && strcasecmp(name.c_str() + n - 4, ".swf") == 0) {
        char buffer[256];
        // One byte is reserved for the terminator, so a stem longer than 255 characters is cut to
        // 255. A name without the ending does not go through the buffer and keeps its full length.
        const int32_t keep = std::min<int32_t>(n - 4, static_cast<int32_t>(sizeof buffer) - 1);
        std::memcpy(buffer, name.c_str(), static_cast<size_t>(keep));
        buffer[keep] = '\0';
        fileName = buffer;
    }
    return true;
}

// The runtime's zombie list: a zombie is kept while functions of its movie
// are held elsewhere; forcing it out leaves a dropped, undefined handle.
bool ZombieIsZombie(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    return clip != nullptr && clip->GetCIHState() == KivCIHState_Zombie;
}
int32_t ZombieReferences(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    // The number raised by IncZombie and lowered by DecZombie.
    return clip != nullptr ? clip->GetZombieCount() : 0;
}
void ZombieDetach(KivValue* handle) {
    if (KivCIH* clip = AnyHandle(handle)) {
        // Once the state is Dropped, ZombieIsZombie answers false and IsUnusable true for this
        // handle. The object is not freed here; references to it elsewhere keep pointing at an
        // undefined value.
        clip->SetCIHState(KivCIHState_Dropped);
        clip->setIsDefined(false);
    }
}
// Fills in just what can be learned. A clip that is not an animation, or whose file is gone, sets
// the name and leaves file and size alone, so the caller must give them starting values.
void ZombieDescribe(KivValue* handle, VyStringC& name, VyStringC& file, int32_t& size) {
    KivCIH* clip = AnyHandle(handle);
    if (clip == nullptr) return;
    name = clip->GetInstanceName();
    if (clip->GetCharacterInst() == nullptr || !clip->IsAnimationInst()) return;
    const KivFilePtr& owner = clip->GetAnimationInst()->GetFile();
    if (!owner) return;
    file = owner->GetName();
    size = static_cast<int32_t>(owner->GetDataSize());
}

bool FunctionOwnedBy(KivValue* function, KivValue* instance) {
    KivCIH* owner = AnyHandle(FunctionOwner(function));
    // The test goes by movie, not by clip: a function made in a clip nested deep inside a movie
    // counts as owned by that movie's root, and does not count as owned by the nested clip.
    return owner != nullptr && owner->GetAnimationRoot() == instance;
}

// --- natives ----------------------------------------------------------------------

KivValueSet* ListenerSet(KivListenerHooks::Set set) {
    KivAnimationTarget* target = KivClipContext::Target();
    if (target == nullptr) return nullptr;
    // Any set other than the key listeners is taken as the mouse listeners, so a new value in the
    // enum would need its own case here.
    return set == KivListenerHooks::kKeyListeners ? &target->GetListenerSet() : &target->GetMouseListenerSet();
}
bool ListenerContains(KivListenerHooks::Set set, KivValue* value) {
    KivValueSet* s = ListenerSet(set);
    return s != nullptr && s->Contains(value);
}
// A clip that is leaving listens to nothing (see KivCIH::JoinSet); other
// objects join as they are.
bool ListenerAdd(KivListenerHooks::Set set, KivValue* value) {
    KivValueSet* s = ListenerSet(set);
    // Without a current target there is no set to join, and the answer is the same false as for a
    // refused clip.
    if (s == nullptr) return false;
    if (KivCIH* clip = AnyHandle(value)) return clip->JoinSet(*s);
    return s->Add(value);
}
bool ListenerRemove(KivListenerHooks::Set set, KivValue* value) {
    KivValueSet* s = ListenerSet(set);
    return s != nullptr && s->Remove(value);
}
int32_t HandleState(KivValue* handle) {
    KivCIH* clip = AnyHandle(handle);
    // The number is the clip state enum as it stands, so code that reads this hook depends on the
    // order of that enum.
    return clip != nullptr ? static_cast<int32_t>(clip->GetCIHState()) : 0;
}

bool IsColourTarget(KivValue* handle) {
    KivCIH* clip = KivAsCIH(handle);
    // Sprites and dynamic texts can be coloured through script. ColourTransform does not repeat
    // this test of kind and answers for any clip with a character, so ask here first.
    return clip != nullptr && clip->GetCharacterInst() != nullptr && (clip->IsSpriteInstBase() || clip->IsDynamicTextInst());
}
KivCXForm* ColourTransform(KivValue* handle) {
    KivCIH* clip = KivAsCIH(handle);
    // The address is that of the transform itself, not of a copy, so what the caller writes
    // through it reaches the clip directly. MarkColourChanged is the separate step that flags the
    // clip as changed by script.
    return clip != nullptr && clip->GetCharacterInst() != nullptr ? &clip->GetColorMatrixWritable() : nullptr;
}
void MarkColourChanged(KivValue* handle) {
    if (KivCIH* clip = KivAsCIH(handle)) clip->SetASChanged(true);
}
// A movie is held through its file, which keeps the fixed-up image, its
// bytes and the host's handles until its last reference goes.
void* HoldSpriteMovie(KivValue* handle) {
    KivCIH* clip = KivAsCIH(handle);
    KivMovieImage* movie = clip != nullptr && clip->GetCharacterInst() != nullptr ? clip->GetMovie() : nullptr;
    // A movie without a file is refused, since the reference is taken on the file and there would
    // be nothing to hold.
    if (movie == nullptr || movie->GetFile() == nullptr) return nullptr;
    // Each non-null answer owns one file reference, which must be given back by exactly one
    // ReleaseMovie. The export calls below need the movie to be held while they run.
    movie->GetFile()->AddRef();
    return movie;
}
// Takes just what HoldSpriteMovie gave out, and not null, as nothing is tested here. After this
// call the pointer must be treated as dead, because it may have dropped the last reference.
void ReleaseMovie(void* movie) { static_cast<KivMovieImage*>(movie)->GetFile()->Release(); }
int32_t ExportCount(void* movie) { return static_cast<KivMovieImage*>(movie)->GetExportCount(); }
const char* ExportName(void* movie, int32_t index) { return static_cast<KivMovieImage*>(movie)->GetExportName(index); }
void* ExportedSound(void* movie, int32_t index) {
    auto* image = static_cast<KivMovieImage*>(movie);
    // The index counts exports, while characters are found by id, so it is translated first. An
    // export that is a clip or other non-sound character answers null.
    KivCharacter* c = image->GetCharacter(image->GetExportId(index));
    return c != nullptr && c->GetType() == KivCharacterType_Sound ? c->GetHandle() : nullptr;
}

}  // namespace

namespace KivClipLayer {

void RegisterValueSizes() {
    KivSetValueTypeSize(KivVFT_CharacterInstHandle, sizeof(KivCIH));
    KivNativeClasses::SetEmptyHandleMaker(KivCIHNone::Create);
}

void Install() {
    // The table starts zeroed, so a hook that gets no function below is null rather than a stray
    // pointer.
    KivClipHooks clip = {};
    clip.rootAnimation = RootAnimation;
    clip.incZombieCount = IncZombie;
    clip.decZombieCount = DecZombie;
    clip.isUnusable = IsUnusable;
    clip.simulationRoot = SimulationRoot;
    clip.kindOf = KindOf;
    clip.instanceName = InstanceName;
    clip.depthOf = DepthOf;
    clip.setInstanceName = SetName;
    clip.protoChanged = ProtoChanged;
    KivSetClipHooks(clip);

    // This table is read, changed and written back, unlike the others, which start empty. Hooks
    // that are already set in it are kept; starting from an empty one would drop them.
    KivMovieHooks movie = KivGetMovieHooks();
    movie.displayListParent = DisplayListParent;
    movie.buttonHash = ButtonHash;
    movie.isInCtor = IsInCtor;
    movie.toText = HandleText;
    KivSetMovieHooks(movie);

    KivClipServices services = {};
    services.currentFrame = CurrentFrame;
    services.actionMarker = ActionMarker;
    services.canRunActions = CanRunActions;
    services.functionOwner = FunctionOwner;
    services.callFunction = CallFunction;
    // The same test serves the target here and the collector's zombie hooks below, so both agree
    // on what a zombie is.
    services.isZombie = ZombieIsZombie;
    services.processNewInstance = ProcessNewInstance;
    services.processInput = KivClipInput::ProcessInput;
    services.setInputWord = KivClipContext::SetScriptInputWord;
    KivSetClipServices(services);

    KivSetFunctionOwnerTest(FunctionOwnedBy);
    KivSetDumpDescriber(Describe);
    KivZombieHooks zombies = {};
    zombies.isZombie = ZombieIsZombie;
    zombies.outsideReferences = ZombieReferences;
    zombies.detach = ZombieDetach;
    zombies.describe = ZombieDescribe;
    KivSetZombieHooks(zombies);

    KivListenerHooks listeners = {};
    listeners.contains = ListenerContains;
    listeners.add = ListenerAdd;
    listeners.remove = ListenerRemove;
    listeners.handleState = HandleState;
    KivSetListenerHooks(listeners);

    KivMediaHooks media = {};
    media.isColourTarget = IsColourTarget;
    media.colourTransform = ColourTransform;
    media.markColourChanged = MarkColourChanged;
    media.holdSpriteMovie = HoldSpriteMovie;
    media.releaseMovie = ReleaseMovie;
    media.exportCount = ExportCount;
    media.exportName = ExportName;
    media.exportedSound = ExportedSound;
    KivSetMediaHooks(media);

    KivClipOpcodes::Install();
}

void Uninstall() {
    KivSetClipHooks({});
    // Clears the whole table, including the hooks Install found there and kept. Whoever set those
    // must set them again before a new start.
    KivSetMovieHooks({});
    KivSetClipServices({});
    KivSetFunctionOwnerTest(nullptr);
    KivSetDumpDescriber(nullptr);
    KivSetZombieHooks({});
    KivSetListenerHooks({});
    KivSetMediaHooks({});
    // The cached method objects are let go after the hooks are cleared, so the hooks set here can
    // no longer lead into the clip layer while the objects go.
    KivClipMembers::ReleaseMethodCache();
}

}  // namespace KivClipLayer

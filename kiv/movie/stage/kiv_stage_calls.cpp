// Levels, loading, movie dimensions, focus and input mask.
#include "kiv/movie/stage/kiv_stage_calls.h"

#include <cstring>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/data/kiv_movie_image.h"
#include "kiv/movie/loader/kiv_linker.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/movie/stage/kiv_stage_names.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/core/kiv_assert.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_saved_input.h"
#include "kiv/script/runtime/kiv_target.h"
#include "kiv/script/value/kiv_value_runtime.h"

namespace {

// Host calls reach the current target's movies here: a call finds that target, then works on its
// root display list, linker, loader or animation target, and gives a neutral result when a part is
// absent. The level queries go through KivStage::Level with create set, so merely asking about an
// unused level leaves an empty holder in the root list. Loads and preloads put the movie name
// through WithoutSwf before the linker or loader gets it. The KivTarget forms add no logic: they
// make the given target current through a scope object and run the plain call inside it.
KivCIH* LevelSprite(int32_t level) {
    KivCIH* root = KivStage::Level(level, true);
    if (root == nullptr || root->GetCharacterInst() == nullptr || !root->IsSpriteInstBase()) return nullptr;
    return root;
}

KivAnimationTarget* CurrentAnimation() {
    KivTarget* target = GetTargetSim();
    return target != nullptr ? target->GetAnimationTarget() : nullptr;
}

// strncpy writes no terminator when the text fills its count, so the last byte is set by hand.
// With size 4 and the text "menu", three characters are copied and buffer[3] ends the string as
// "men".
void CopyText(const VyStringC& text, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return;
    std::strncpy(buffer, text.c_str(), static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
}

}  // namespace

KivValue* KivGetLevel(int32_t level) {
    KivCheckSimulationThread();
    return KivStage::Level(level, true);
}

int32_t KivGetLevelFrame(int32_t level) {
    KivCheckSimulationThread();
    KivCIH* sprite = LevelSprite(level);
    return sprite != nullptr ? sprite->GetCurrentFrame() : -1;
}

int32_t KivGetLevelFrameCount(int32_t level) {
    KivCheckSimulationThread();
    if (KivStage::Level(level, true) == nullptr) return 0;
    KivCIH* sprite = LevelSprite(level);
    return sprite != nullptr ? sprite->GetFrameCount() : 0;
}

// The result has three values, so compare it with 1: the -1 for a level without a sprite also
// counts as true in a plain condition.
int32_t KivIsLevelPlaying(int32_t level) {
    KivCheckSimulationThread();
    KivCIH* sprite = LevelSprite(level);
    if (sprite == nullptr) return -1;
    return sprite->GetIsPlaying() ? 1 : 0;
}

// The main root is the first item of the root list, whatever its depth. Unlike the level queries,
// this creates no holder.
void KivGetMovieDimensions(int32_t* width, int32_t* height) {
    KivDisplayList* list = KivStage::RootList(GetTarget());
    KivCIH* main = list != nullptr ? list->GetFirstItem() : nullptr;
    if (main == nullptr) return;
    int32_t w = 0;
    int32_t h = 0;
    // A fresh level holder has no character instance until a movie is placed in it, so the
    // instance is tested before its kind. Such a holder leaves both sizes at 0.
    if (main->GetCharacterInst() != nullptr && main->IsSpriteInstBase()) {
        if (const KivMovieImage* movie = main->GetMovie()) {
            w = movie->GetStageWidth();
            h = movie->GetStageHeight();
        }
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
}

void KivLoadAnimation(const char* movieName, const char* targetPath) {
    KivCheckSimulationThread();
    KIV_ASSERT_AS(KivRuntime::IsUpdateInitialized(), "gbUpdateInitialized");
    const bool import = targetPath != nullptr && std::strcmp(targetPath, "#import") == 0;
    KIV_ASSERT_MSG(!import, "Please use KivPreloadFile instead of a target of '#import' now.");
    // The import target is turned away here as well as in the assertion, so it never reaches the
    // linker as a path.
    if (import) return;
    KivTarget* target = GetTargetSim();
    if (target == nullptr || target->GetLinker() == nullptr) return;
    // Gives the background colour turn back before the load is asked for. LoadFromClip in
    // kiv_stage.cpp does not do this, so a load started by a clip leaves the turn as it was.
    KivClipContext::ResetBackgroundColourTurn();
    char name[KivStageNames::kMaxMovieName];
    // The result may point into the local buffer, so use it only within this call. A null movie
    // name is passed on as an empty one, which asks for an unload.
    const char* file = KivStageNames::WithoutSwf(movieName != nullptr ? movieName : "", name, sizeof name);
    target->GetLinker()->Load(file, targetPath);
}

// The returned reference is the caller's own pointer. It is reset on failure so that it cannot go
// on naming a file from an earlier call.
KivFilePtr& KivPreloadFile(KivFilePtr& out, const char* movieName) {
    KivCheckSimulationThread();
    KivTarget* target = GetTargetSim();
    if (target == nullptr || target->GetLoader() == nullptr || movieName == nullptr) {
        out.Reset();
        return out;
    }
    char name[KivStageNames::kMaxMovieName];
    out = target->GetLoader()->FindOrCreate(KivStageNames::WithoutSwf(movieName, name, sizeof name));
    return out;
}

void KivUnloadAnimation(const char* movieName) {
    KivCheckSimulationThread();
    KivTarget* target = GetTargetSim();
    if (target != nullptr && target->GetLoader() != nullptr && movieName != nullptr) {
        target->GetLoader()->Unload(movieName);
    }
}

bool KivIsFileLoaded(KivFilePtr& file) {
    KivCheckSimulationThread();
    // The state is read before the reset, which may drop the last reference. The caller's pointer
    // is empty afterwards, so asking again with the same one gives false.
    const bool loaded = file && file->GetState() == KivFile::Resolved;
    file.Reset();
    return loaded;
}

// A null path removes the mask and succeeds. A path that does not lead to a clip returns false and
// leaves the previous mask in place.
bool KivSetInputMask(const char* path) {
    KivCheckSimulationThread();
    KivAnimationTarget* animation = CurrentAnimation();
    if (animation == nullptr) return false;
    if (path == nullptr) {
        animation->SetInputMask(nullptr);
        return true;
    }
    KivValue* level0 = KivStage::Level(0, true);
    const KivInterpreterHooks& hooks = KivGetInterpreterHooks();
    KivValue* found = level0 != nullptr && hooks.lookupVariable != nullptr ? hooks.lookupVariable(level0, VyStringC(path))
                                                                         : nullptr;
    if (KivAsCIH(found) == nullptr) return false;
    animation->SetInputMask(found);
    return true;
}

void KivKillFocus() {
    KivCheckSimulationThread();
    if (KivAnimationTarget* animation = CurrentAnimation()) animation->SetFocusButton(nullptr);
}

// Looks at the focus button alone, so it can be false while KivGetFocus still writes the name of a
// pressed clip.
bool KivHasFocus() {
    KivCheckSimulationThread();
    KivAnimationTarget* animation = CurrentAnimation();
    return animation != nullptr && animation->GetFocusButton() != nullptr;
}

void KivGetFocus(char* buffer, int32_t size) {
    KivCheckSimulationThread();
    // Comes before the early returns so that a usable buffer holds terminated text on each path
    // out.
    CopyText(VyStringC(""), buffer, size);
    KivAnimationTarget* animation = CurrentAnimation();
    if (animation == nullptr || buffer == nullptr || size <= 0) return;
    if (KivValue* focus = animation->GetFocusButton()) {
        focus->toString(buffer, static_cast<size_t>(size));
        return;
    }
    KivCIH* pressed = KivAsCIH(animation->GetOnPressObject());
    if (pressed != nullptr && !pressed->GetInstanceName().IsEmpty()) pressed->toString(buffer, static_cast<size_t>(size));
}

void KivClearInput() {
    KivCheckSimulationThread();
    KIV_ASSERT_AS(KivRuntime::IsUpdateInitialized(), "gbUpdateInitialized");
    // While saved input plays, the queue is left alone, so words waiting for the next ProcessInput
    // are kept.
    if (KivIsSavedInputPlaying()) return;
    if (KivAnimationTarget* animation = CurrentAnimation()) animation->ClearQueuedInputs();
}

void KivTargetLoadAnimation(KivTarget* target, const char* movieName, const char* targetPath) {
    KivCheckSimulationThread();
    // The scope must be a named local declared before the inner call, which looks up the current
    // target for itself.
    KivTargetScope scope(target, false);
    KivLoadAnimation(movieName, targetPath);
}

KivFilePtr& KivTargetPreloadFile(KivTarget* target, KivFilePtr& out, const char* movieName) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    return KivPreloadFile(out, movieName);
}

void KivTargetUnloadAnimation(KivTarget* target, const char* movieName) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivUnloadAnimation(movieName);
}

bool KivTargetIsFileLoaded(KivTarget* target, KivFilePtr& file) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    return KivIsFileLoaded(file);
}

void KivTargetGetMovieDimensions(KivTarget* target, int32_t* width, int32_t* height) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivGetMovieDimensions(width, height);
}

// Both blocks, their sizes and the host handle are handed on unchanged and unchecked.
void KivTargetSetAnimationData(KivTarget* target, const KivFilePtr& file, const uint8_t* data, uint32_t dataSize,
                               const uint8_t* constants, uint32_t constantSize, void* hostHandle) {
    KivCheckSimulationThread();
    KivTargetScope scope(target, false);
    KivSetAnimationData(file, data, dataSize, constants, constantSize, hostHandle);
}

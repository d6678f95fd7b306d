// Clip operations shared by opcodes and methods.
#include "kiv/movie/clip/kiv_clip_operations.h"

#include <strings.h>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_clip_context.h"
#include "kiv/movie/data/kiv_character.h"
#include "kiv/movie/data/kiv_timeline.h"
#include "kiv/movie/target/kiv_animation_target.h"
#include "kiv/script/colour/kiv_packed_colour.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/interp/kiv_interpreter.h"
#include "kiv/script/interp/kiv_variables.h"
#include "kiv/script/value/kiv_native_hash.h"

namespace {
// Null until SetMovieLoader installs one; LoadMovie tests it on each call, so a request made
// before that is dropped rather than queued.
KivClipOps::KivMovieLoadFn sLoader = nullptr;
// Last pointer position handed to SetMousePosition, 0,0 until then. StartDrag measures the drag
// offset from it, and the clip properties read it through MouseX and MouseY.
int32_t sMouseX = 0;
int32_t sMouseY = 0;
}  // namespace

namespace KivClipOps {

// Gathers the source's state into a placement, places it in the parent's list, assigns the members
// of `init`, then lets FinishScriptPlacement run the first processing. The members are therefore
// in place before that processing starts. A source without placement or character, or a parent
// without a display list, gives null and changes nothing.
KivCIH* DuplicateMovieClip(KivCIH* source, const VyStringC& name, int32_t depth, KivValue* init) {
    if (source == nullptr || !source->HasPlacement()) return nullptr;
    KivCIH* parent = source->GetDisplayListParent();
    if (parent == nullptr || !parent->HasDisplayList()) return nullptr;
    KivPlacement p;
    p.depth = depth;
    p.character = source->GetCharacter();
    p.name = name.c_str();
    p.parent = parent;
    p.replace = true;
    p.clipDepth = source->GetCharacterInst()->GetClipDepth();
    // Local copies, because the placement only holds their addresses: they live until the function
    // returns and do not depend on the source staying alive during PlaceObject.
    const KivMatrix matrix = source->GetPositionMatrixConst();
    const KivCXForm cxform = source->GetColorMatrixConst();
    p.matrix = &matrix;
    p.cxform = &cxform;
    p.clipActionMovie = source->GetClipActionMovie();
    p.clipActions = source->GetClipActions();
    if (p.character == nullptr) return nullptr;
    // The placement's scripts may remove the source.
    const bool asChanged = source->GetASChanged();
    KivCIH* made = parent->GetDisplayList()->PlaceObject(p);
    if (made == nullptr) return nullptr;
    made->SetASChanged(asChanged);
    if (init != nullptr && init->getIsDefined() && made->GetNativeHash() != nullptr) {
        if (KivNativeHash* from = init->GetNativeHashVirtual()) {
            for (KivHashItem* entry = from->GetFirst(); entry != nullptr; entry = from->GetNext(entry)) {
                // The prototype links of `init` stay behind in any letter case, so copying its
                // members does not replace the clip's own links.
                if (entry->mKey.EqualNoCase("__proto__") || entry->mKey.EqualNoCase("prototype")) continue;
                gKivActionInterpreter.AssignVariable(made, nullptr, entry->mKey, KivNativeHash::GetAt(entry),
                                                     KivVar::kSearch | KivVar::kScope | KivVar::kMember);
            }
        }
    }
    return FinishScriptPlacement(made);
}

// The extra reference keeps the handle readable while the processing runs scripts that may remove
// it. It is dropped before returning, so the caller gets a pointer it does not own.
KivCIH* FinishScriptPlacement(KivCIH* made) {
    if (made == nullptr) return nullptr;
    made->AddRef();
    KivAnimationTarget::ProcessNewInstances();
    // A clip still defined is still in its list, which holds it.
    const bool placed = made->getIsDefined() && made->GetCharacterInst() != nullptr;
    made->Release();
    return placed ? made : nullptr;
}

void RemoveClip(KivCIH* clip) {
    if (clip == nullptr) return;
    KivCIH* parent = clip->GetDisplayListParent();
    if (parent == nullptr || !parent->HasDisplayList()) return;
    parent->GetDisplayList()->RemoveItem(clip);
}

// Fills the target's six drag floats: the first four are reset to -9999 at each start, the last
// two hold the pointer's offset from the clip, zero with lockCentre.
void StartDrag(KivCIH* clip, bool lockCentre) {
    KivAnimationTarget* target = KivClipContext::Target();
    // A leaving clip's removal has let go of the drag already.
    if (target == nullptr || clip == nullptr || clip->IsLeaving()) return;
    target->SetDragClip(clip);
    float* pos = target->GetDragPos();
    pos[0] = pos[1] = pos[2] = pos[3] = -9999.0f;
    pos[4] = pos[5] = 0.0f;
    if (!lockCentre && clip->GetCharacterInst() != nullptr) {
        // With the pointer at 120 and the clip's tx at 100, the stored offset is 20.
        pos[4] = static_cast<float>(sMouseX) - clip->GetPositionMatrixConst().tx;
        pos[5] = static_cast<float>(sMouseY) - clip->GetPositionMatrixConst().ty;
    }
}

void EndDrag() {
    if (KivAnimationTarget* target = KivClipContext::Target()) target->SetDragClip(nullptr);
}

// The label's value in the table is the frame. A missing timeline, a missing label table and a
// null label all give -1, like an unknown label.
int32_t LabelToFrame(KivCIH* clip, const char* label) {
    KivCharacter* character = clip != nullptr ? clip->GetCharacter() : nullptr;
    KivTimeline* timeline = character != nullptr ? character->GetTimeline() : nullptr;
    if (timeline == nullptr) {
        KivDebugPrintf(3, "WARNING: KivMovie::labelToFrame: movie not yet loaded\n");
        return -1;
    }
    // Labels compare without regard to case.
    KivNativeHash* labels = timeline->GetLabels();
    if (labels == nullptr || label == nullptr) return -1;
    // Walks the whole table because strcasecmp decides the match; if two labels differ only in
    // case, the first in table order wins.
    for (KivHashItem* entry = labels->GetFirst(); entry != nullptr; entry = labels->GetNext(entry)) {
        if (strcasecmp(entry->mKey.c_str(), label) == 0) return KivNativeHash::GetAt(entry)->toInteger();
    }
    return -1;
}

void SetMovieLoader(KivMovieLoadFn loader) { sLoader = loader; }

namespace {
// Providers, not characters: each request calls them again and nothing is cached here.
KivSharedCharacterFn sEmptyMovie = nullptr;
KivSharedCharacterFn sDynamicText = nullptr;
}  // namespace

void SetSharedCharacters(KivSharedCharacterFn emptyMovie, KivSharedCharacterFn dynamicText) {
    sEmptyMovie = emptyMovie;
    sDynamicText = dynamicText;
}
KivCharacter* SharedEmptyMovie() { return sEmptyMovie != nullptr ? sEmptyMovie() : nullptr; }
KivCharacter* SharedDynamicText() { return sDynamicText != nullptr ? sDynamicText() : nullptr; }
void LoadMovie(const char* movieName, const char* targetPath) {
    if (sLoader != nullptr) sLoader(movieName, targetPath);
}

// The loader receives the clip as a target path, not as a handle, built in the same form that
// property code 16 returns.
void LoadMovieInto(KivCIH* clip, const char* movieName) {
    if (clip == nullptr || clip->IsLeaving() || !clip->HoldsChildren()) return;
    VyStringC path;
    KivPaths::GetTargetPath(clip, true, path);
    LoadMovie(movieName, path.c_str());
}

namespace {
KivLinkRemoveFn sLinkRemover = nullptr;
}  // namespace

void SetLinkRemover(KivLinkRemoveFn remover) { sLinkRemover = remover; }
void RemoveLink(KivCIH* clip) {
    if (sLinkRemover != nullptr) sLinkRemover(clip);
}

void SetMousePosition(int32_t x, int32_t y) {
    sMouseX = x;
    sMouseY = y;
}
int32_t MouseX() { return sMouseX; }
int32_t MouseY() { return sMouseY; }

}  // namespace KivClipOps

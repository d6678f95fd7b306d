// Walks over the levels of the current target for the diagnostic dumps.
#include "kiv/movie/stage/kiv_stage_dumps.h"

#include <string>

#include "kiv/movie/clip/kiv_cih.h"
#include "kiv/movie/clip/kiv_text_field.h"
#include "kiv/movie/loader/kiv_linker.h"
#include "kiv/movie/loader/kiv_loader.h"
#include "kiv/movie/render/kiv_render_item.h"
#include "kiv/movie/stage/kiv_stage.h"
#include "kiv/script/core/kiv_debug_print.h"
#include "kiv/script/core/kiv_threads.h"
#include "kiv/script/runtime/kiv_target.h"

namespace {

// Only the low five bits of the depth pick the mask bit, so levels 32 apart share one: depths 1
// and 33 both test bit 1.
bool Selected(KivCIH* level, uint32_t levelMask) {
    return (levelMask & (1u << (static_cast<uint32_t>(level->GetDepth()) & 31u))) != 0;
}

// Null means there are no children to walk. A clip that has a display list but is none of the
// three container kinds tested here is treated as a leaf.
KivCIH* FirstChild(KivCIH* clip) {
    if (clip->GetCharacterInst() == nullptr || !clip->HasDisplayList()) return nullptr;
    if (!clip->IsSpriteInstBase() && !clip->IsButtonInst() && !clip->IsCustomControlInst()) return nullptr;
    return clip->GetDisplayList()->GetFirstItem();
}

// A clip without a character instance gives 0, which the tree dump prints as its type.
int32_t KindOf(const KivCIH* clip) {
    return clip->GetCharacterInst() != nullptr ? clip->GetCharacterInst()->GetKind() : 0;
}

bool Visible(const KivCIH* clip) {
    return clip->GetCharacterInst() != nullptr && clip->GetCharacterInst()->GetIsVisible();
}

// Calls `visit(clip, treeDepth)` for every clip under the selected levels,
// parents before children. The walk holds each clip while it visits it.
template <class Visit>
void Walk(KivCIH* clip, int32_t treeDepth, Visit& visit) {
    // Siblings are taken by the loop and children by recursion, so the stack grows with the
    // nesting and not with the number of clips side by side.
    for (KivCIH* at = clip; at != nullptr; at = at->GetDisplayListNext()) {
        at->AddRef();
        visit(at, treeDepth);
        Walk(FirstChild(at), treeDepth + 1, visit);
        at->Release();
    }
}

// The levels get a loop of their own because the mask applies to them alone; below a selected
// level the whole tree is visited. Levels are reported at tree depth 0, their children at 1. A
// target without a root list gets no visits.
template <class Visit>
void WalkLevels(KivTarget* target, uint32_t levelMask, Visit visit) {
    KivDisplayList* list = KivStage::RootList(target);
    if (list == nullptr) return;
    for (KivCIH* level = list->GetFirstItem(); level != nullptr; level = level->GetDisplayListNext()) {
        if (!Selected(level, levelMask)) continue;
        level->AddRef();
        visit(level, 0);
        Walk(FirstChild(level), 1, visit);
        level->Release();
    }
}

// The depth is both the indent and part of the element name: a clip at depth 2 opens as TreeDepth2
// after two tabs. A clip with children stays open until the last line closes it and a leaf closes
// itself, so both prints must use the same `children` value for the tags to pair.
void PrintTree(KivCIH* clip, int32_t depth) {
    const std::string indent(static_cast<size_t>(depth), '\t');
    const bool children = FirstChild(clip) != nullptr;
    KivDebugPrintf(4, "%s<TreeDepth%d value=\"0X%p\" type=\"%d\" visible=\"%d\" depth=\"%d\" name=\"%s\"%s\n",
                   indent.c_str(), depth, static_cast<void*>(clip), KindOf(clip), Visible(clip) ? 1 : 0,
                   clip->GetDepth(), clip->GetInstanceName().c_str(), children ? ">" : "/>");
    for (KivCIH* child = FirstChild(clip); child != nullptr; child = child->GetDisplayListNext()) {
        PrintTree(child, depth + 1);
    }
    if (children) KivDebugPrintf(4, "%s</TreeDepth%d>\n", indent.c_str(), depth);
}

// Adds one to the counter of the clip's own kind; kinds without a counter are passed over.
void Count(KivCIH* clip, KivMovieClipInfo& info) {
    switch (KindOf(clip)) {
        case KivCharacterInst::Kind_Animation: ++info.movies; break;
        case KivCharacterInst::Kind_Sprite: ++info.sprites; break;
        case KivCharacterInst::Kind_Button: ++info.buttons; break;
        case KivCharacterInst::Kind_StaticText: ++info.staticTexts; break;
        case KivCharacterInst::Kind_DynamicText: ++info.texts; break;
        case KivCharacterInst::Kind_Morph: ++info.morphs; break;
        case KivCharacterInst::Kind_Shape: ++info.shapes; break;
        case KivCharacterInst::Kind_CustomControl: ++info.customControls; break;
        default: break;
    }
}

// Sprites and movies do not count in themselves: what they show are their children, which the walk
// reaches separately.
bool Drawable(const KivCIH* clip) {
    switch (KindOf(clip)) {
        case KivCharacterInst::Kind_Shape:
        case KivCharacterInst::Kind_DynamicText:
        case KivCharacterInst::Kind_StaticText:
        case KivCharacterInst::Kind_Button:
        case KivCharacterInst::Kind_Morph:
        case KivCharacterInst::Kind_CustomControl:
            return true;
        default:
            return false;
    }
}

}  // namespace

void KivDumpMovieClipTree(uint32_t levelMask) {
    KivCheckSimulationThread();
    KivDebugPrintf(4, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n");
    KivDebugPrintf(4, "<Kiv_MovieclipTree warning=\"Clip metrics must be switched on for complete counts\">\n");
    KivDebugPrintf(4, "<Message Note=\"type is the character instance kind: 1 shape, 2 text, 4 button, 5 sprite, "
                      "8 morph, 9 movie, 10 static text, 15 level, 16 custom control\"/>\n");
    KivDisplayList* list = KivStage::RootList(GetTargetSim());
    // The enclosing element is opened and closed even without a root list, so the output stays
    // complete.
    if (list != nullptr) {
        for (KivCIH* level = list->GetFirstItem(); level != nullptr; level = level->GetDisplayListNext()) {
            if (Selected(level, levelMask)) PrintTree(level, 0);
        }
    }
    KivDebugPrintf(4, "</Kiv_MovieclipTree>\n");
}

void KivDumpLoadedFiles() {
    KivCheckSimulationThread();
    KivDebugPrintf(4, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n");
    KivDebugPrintf(4, "<Kiv_SWF_Loaded>\n");
    KivDebugPrintf(4, "<Message Note=\"%s\"/>\n", kKivFileStateNote);
    KivTarget* target = GetTargetSim();
    if (target != nullptr && target->GetLinker() != nullptr) target->GetLinker()->Dump();
    KivDebugPrintf(4, "</Kiv_SWF_Loaded>\n");
}

void KivDumpDynamicTexts(uint32_t levelMask) {
    KivCheckSimulationThread();
    WalkLevels(GetTargetSim(), levelMask, [](KivCIH* clip, int32_t) {
        // The kind test must come first, as the cast of the render item below depends on it.
        if (KindOf(clip) != KivCharacterInst::Kind_DynamicText) return;
        const auto* item = static_cast<const KivRenderItemDynamicText*>(clip->GetCharacterInst()->GetRenderItem());
        KivCIH* parent = clip->GetDisplayListParent();
        KivDebugPrintf(4, "Dynamic Text [0X%p visible = %d  name =\"%s\"  parent =\"%s\"  text =\"%s\"]\n",
                       static_cast<void*>(clip), Visible(clip) ? 1 : 0, clip->GetInstanceName().c_str(),
                       parent != nullptr ? parent->GetInstanceName().c_str() : "",
                       item != nullptr ? item->GetStateConst().textValue.c_str() : "");
    });
}

// Counts are added to what `info` already holds, so a caller that wants fresh totals passes a
// zeroed struct. With `gather` false the struct is left untouched.
void KivGetMovieClipMetrics(KivMovieClipInfo* info, bool gather) {
    KivCheckSimulationThread();
    if (!gather) {
        KivDebugPrintf(4, "KivGetMovieClipMetrics: clip metrics are switched off; switch them on to gather counts\n");
        return;
    }
    if (info == nullptr) return;
    for (KivTarget* target = KivGetHeadTarget(); target != nullptr; target = target->GetNext()) {
        WalkLevels(target, ~0u, [info](KivCIH* clip, int32_t) { Count(clip, *info); });
    }
}

bool KivHasRenderableContent() {
    KivCheckSimulationThread();
    bool found = false;
    // The walk has no early stop; once a drawable is found, the short circuit skips the later
    // tests. Visibility is not asked, so a hidden shape counts too.
    WalkLevels(GetTargetSim(), ~0u, [&found](KivCIH* clip, int32_t) { found = found || Drawable(clip); });
    return found;
}

void KivFreeHostStrings() {
    KivCheckSimulationThread();
    KivDisplayList* list = KivStage::RootList(GetTargetSim());
    if (list == nullptr) return;
    for (KivCIH* level = list->GetFirstItem(); level != nullptr; level = level->GetDisplayListNext()) {
        KivTextField::ReleaseTextFields(level);
    }
}

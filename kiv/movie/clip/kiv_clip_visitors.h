// The walk that runs after each update over the handles that need it (state
// bits 7 and 8): text fields are laid out, masks get their matrices (and at
// least a fifth of their opacity) and the button instance list is rebuilt.
// Geometry of handles that the walk and input use lives here too.
#pragma once

#include <cstdint>

#include "kiv/movie/data/kiv_geometry.h"

class KivCIH;

namespace KivClipVisitors {

// One walk from `root`; `skip` passes over handles that need nothing (the
// debug dumps walk everything). The button instance list is rebuilt.
bool Walk(KivCIH* root, bool skip = true);
// The per-handle step; returns whether the handle or a descendant still
// takes part (its state bit 8).
bool GeneralizedProcess(KivCIH* clip, bool skip);

// Widens `bounds` by the clip's content under `parent` composed with the
// clip's own matrix: sprites and buttons by their children, text fields by
// their box, shapes and static text by their character; morphs have none.
void CalculateBounds(KivCIH* clip, const KivMatrix& parent, KivRect& bounds);
// Bounds in the parent's space; (0, 0, 0, 0) without content.
KivRect GetBounds(KivCIH* clip);
// Bounds in the parent's space; without content, the point of the clip's
// position (what the scripts' extents and hit tests measure).
KivRect GetBoundsOrPosition(KivCIH* clip);
// Bounds under the ancestors' matrices; without content the extreme start
// values stay.
KivRect GetWorldBounds(KivCIH* clip);
void GetWorldTranslation(KivCIH* clip, float& x, float& y);
// Number of ancestors, and the depth of the ancestor `level` steps below
// the root (-1 when the chain is shorter).
int32_t GetTreeLevel(const KivCIH* clip);
int32_t GetAncestorDepth(const KivCIH* clip, int32_t level);

}  // namespace KivClipVisitors

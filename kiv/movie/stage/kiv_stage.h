// The movie layer's seat in the runtime: what a runtime target holds of
// movies (animation target, root display list of levels, file list, linker,
// render-tree manager), and the steps of the update and render ticks that
// work on them. Install() fills the runtime's hooks (KivMovieLayerHooks,
// the target content hooks, the level look-ups of the value layer and the
// clips' movie loader); it runs before KivInitializeAllocator. Uninstall()
// empties the hooks again (after the allocator is gone).
#pragma once

#include <cstdint>

class KivCIH;
class KivDisplayList;
class KivTarget;

namespace KivStage {

void Install();
void Uninstall();

// The root display list of `target` (null without one).
KivDisplayList* RootList(KivTarget* target);
// The root clip of `level` in the calling thread's target; with `create`
// an empty level holder is made when the level has none.
KivCIH* Level(int32_t level, bool create);

}  // namespace KivStage

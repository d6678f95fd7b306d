// The UI runtime as the shell runs it: the viewer's game object, the eight
// service factories, the auxiliary core with the main movie's animation
// target, the extern variables "gPlatform" and "gLanguage", and the
// movie-load hooks that prefer a patch archive. Game thread only.
#pragma once

#include <cstdint>

namespace qv {
class IResourceAllocator;
}
namespace qv::graphics {
class Camera;
}
namespace Vy::kivaux::runtime {
class AnimationTargetImpl;
class ICore;
class QvRenderManager;
}  // namespace Vy::kivaux::runtime

namespace voro {

// The game object the runtime reports and allocates through; before the
// factories. Reads the option "KivTraces".
void CreateViewerGame(qv::IResourceAllocator* allocator);
void DestroyViewerGame();
bool GetKivTraces();

// Factories, core, target and extern variables, each from `allocator` by
// name. False when the core could not be made (what was made stays and
// goes at StopUiRuntime).
bool StartUiRuntime(qv::IResourceAllocator* allocator, qv::graphics::Camera* camera);
// The hooks replace the runtime's load callbacks; the previous ones are kept.
void InstallMovieLoadHooks();
// Loads "main" into "_level0" and makes the calling thread the runtime's and
// the font library's update and render thread.
void LoadMainMovie();
// Unloads the main movie and releases everything StartUiRuntime made.
void UnloadMainMovie();
// Releases the main movie's target, also while a movie load is outstanding:
// it first waits until no load in flight can still deliver to the target
// (a load that already delivered is the target's or the runtime's to free),
// and cuts off, with one log line, the loads that outlast the wait.
void ReleaseMainTarget();
void StopUiRuntime(qv::IResourceAllocator* allocator);

Vy::kivaux::runtime::ICore* GetUiCore();
Vy::kivaux::runtime::AnimationTargetImpl* GetMainTarget();
Vy::kivaux::runtime::QvRenderManager* GetUiRenderManager();
int32_t GetOutstandingMovieLoads();
// After each frame of the main movie: an update on trial at this start
// stays once every movie the start loads has loaded and the main movie ran
// its first frame; a movie of it that did not load undoes the update at
// once, and the main movie starts again on the old files.
void CheckUpdateTrial();

// What the last call of the load hook decided (also written to the trace
// output as "LOAD ANIM [Y|N][name][archive]").
struct MovieLoadTrace {
  bool patch;
  char name[64];
  char archive[260];
};
const MovieLoadTrace& GetLastMovieLoad();

}  // namespace voro

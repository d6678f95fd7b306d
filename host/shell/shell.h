// The shell: the library's own small application around the engine. It
// turns the game's IVoro::Initialize into a running front end (window and
// graphics through the skeleton, then the engine services) and
// IVoro::Deinitialize back into nothing, and runs one frame per
// IVoro::Update. Game thread only.
//
// The start-up log names each step that ran.
#pragma once

#include <cstdint>

#include "host/media/media_host.h"
#include "host/shell/voro_interfaces.h"

namespace qv::graphics {
class Camera;
}
namespace Vy::Jobs {
class JobScheduler;
}

namespace Voro {
class ProcessManager;
}

namespace voro {

int InitializeQUIB(uintptr_t window, uintptr_t ignored, uintptr_t classIcon, uintptr_t classCursor, uint8_t ownWindow);
uint8_t DeinitializeQUIB();
int32_t SKAppStart();
int32_t SKSAppStop();
// Whether the start's graphics device runs: a frame, and the game's pause and
// resume, drive the device and the skeleton's input only then (never after
// a start that failed).
bool GraphicsRunning();

// The job scheduler with its three job threads, set up on first call.
Vy::Jobs::JobScheduler* GetJobScheduler();
void ShutdownJobScheduler();

// The game's callback object, fetched afresh through the exported entry.
IZarn* GetZarn();

void SetModuleDirectory(const char* directory);
const char* GetModuleDirectory();
const char* GetPatchDirectory();
// The executable's directory: the path up to its last separator (either
// kind), looking no further back than its second character; a path without
// one stays whole. The result is cut to `size` - 1 characters.
// The memory system's end (the skeleton's memory-system terminate hook):
// reports the blocks the default heap still holds; always 1.
int32_t SKMemorySystemTerm();
// In the debug configuration: the report above runs once the process exits.
void RegisterLeakReportAtExit();

void ModuleDirectoryOf(const char* executablePath, char* directory, uint32_t size);

// The shell's per-frame handlers: run in the render half of every frame that
// has a stage, also while the game owns the screen. Null before SKAppStart.
Voro::ProcessManager* GetFrameHandlers();

// Render callbacks: objects whose slot 0 draws with the stage camera. The
// interface lives with the media code, whose movie players draw there.
using RenderCallback = Voro::RenderCallback;
constexpr int kMaxRenderCallbacks = 6;
void AddRenderCallback(RenderCallback* callback);
int RemoveRenderCallback(RenderCallback* callback);

// One frame: the render half after the update half, then at most one window
// message. Non-zero when the message was the quit message.
int PumpFrame();
int RenderFrame();
void UpdateFrame();

// The camera placement for a stage of width x height in a view of
// viewWidth x viewHeight: z is minus the distance D (height * 4 / 3 in
// integers when the view's aspect is below 1.34, else the width), so a wide
// view shows the stage's width and a narrower one its central 4:3 part; the
// clip planes lie 5 in front of and behind the stage.
struct StageCameraPlacement {
  float x, y, z;
  float nearClip, farClip;
  float viewWindowX, viewWindowY;
};
StageCameraPlacement ComputeStageCameraPlacement(uint32_t width, uint32_t height, uint16_t viewWidth,
                                                 uint16_t viewHeight);

// Aims the camera at a stage of width x height and clears its targets;
// returns it. Once per new stage size, and again when the device's picture
// changes size (a window a person resized); a size with a zero side changes
// nothing. A new stage sizes the library's own window to it and is the view
// there; the game's window, and a picture that changed, are viewed at the
// picture's size.
qv::graphics::Camera* SetStageCameraSize(uint32_t width, uint32_t height);

// The game owns the screen during a network match: no draw, no present.
void SetGameOwnsScreen(bool owns);
bool GetGameOwnsScreen();

}  // namespace voro

// The shell's process-wide pointers and flags, shared by its files.
#pragma once

#include <cstdint>

namespace qv::graphics {
class Camera;
}

namespace voro {

struct ShellState {
  bool graphicsStarted = false;   // SKGraphicsStart succeeded and no stop ran since
  bool applicationRunning = false;
  bool appStarted = false;        // SKAppStart ran (its objects are released by SKSAppStop)
  uint32_t stageWidth = 0, stageHeight = 0;
  uint32_t ticks = 0;          // ticks of the main movie since the last start
  bool stageLogged = false;    // the first stage of a start was logged
  bool pictureBehind = false;  // frames passed undrawn (the game owned the screen)
  uint32_t lastCameraWidth = 0, lastCameraHeight = 0;  // the stage the camera was last aimed at
  uint16_t lastPictureWidth = 0, lastPictureHeight = 0;  // and the size of the device's picture then
  qv::graphics::Camera* camera = nullptr;
  void* cameraMemory = nullptr;
};

ShellState& GetShellState();

// Log lines go to the debugger output as "shell: <text>": ShellLog's always
// (what failed or is missing), ShellNote's from the notes verbosity on
// (platform::DebugVerbosity: the steps of start-up and stop as they went).
void ShellLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShellNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace voro

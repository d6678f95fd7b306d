// The shell's process-wide pointers and flags, shared by its files.
#pragma once

#include <cstdint>

namespace qv::graphics {
class Camera;
}

namespace voro {

// What a start makes that its stop must undo, step by step in the order the
// start takes them. The start marks a step once it has made something of it;
// the stop undoes only the marked steps and unmarks each as it goes. So a
// start that ended at any step stops whole, nothing is undone twice, and
// nothing is undone that no start made.
enum class StartStep : uint8_t {
  kGraphics,         // SKGraphicsStart: the skeleton's core, the window, the device
  kShellAllocator,
  kViewerGame,
  kShaderLibrary,
  kImmediateMode,
  kDirectDispatch,
  kImageLibrary,
  kEngineServices,   // the built-in shaders, print channel, files, camera, fonts, strings
  kUiRuntime,        // factories, core, main target, extern variables, movie-load hooks
  kJobs,
  kViewerSound,
  kApplication,
  kInputHelper,
  kMainMovie,        // queued, and the companion told
  kCount
};

class StartSteps {
 public:
  void Mark(StartStep step) { mMarked |= Bit(step); }
  bool Has(StartStep step) const { return (mMarked & Bit(step)) != 0; }
  // Whether the step was marked; from here on it is not.
  [[nodiscard]] bool Unmark(StartStep step) {
    const bool had = Has(step);
    mMarked &= ~Bit(step);
    return had;
  }
  bool None() const { return mMarked == 0; }

 private:
  static_assert(static_cast<uint32_t>(StartStep::kCount) <= 32, "one bit a step");
  static uint32_t Bit(StartStep step) { return 1u << static_cast<uint32_t>(step); }
  uint32_t mMarked = 0;
};

struct ShellState {
  StartSteps started;
  bool startFailed = false;       // the last start failed: its stop answers 0
  bool applicationRunning = false;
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

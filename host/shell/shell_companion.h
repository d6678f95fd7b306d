// A companion that runs beside the shell's start, frames and stop: what a
// program adds to the library when it asks for it through an entry of its
// own. The test tools' automation runner (host/shell/testtools) is the one
// there is; the shipped library installs none. Game thread only.
#pragma once

namespace voro {

class ShellCompanion {
 public:
  virtual ~ShellCompanion() = default;
  // The start has queued the main movie.
  virtual void Started() = 0;
  // The main movie has ticked (its update, before the stage size is read).
  virtual void Ticked() = 0;
  // The stop begins.
  virtual void Stopping() = 0;
};

// Null removes it.
void SetShellCompanion(ShellCompanion* companion);
ShellCompanion* GetShellCompanion();

}  // namespace voro

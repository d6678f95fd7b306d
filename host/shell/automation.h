// A run without a person: when the environment names a script in
// ZQ_SCRIPT (the sample host's --script), its steps (automation_script.h)
// call the binding layer's methods through the main movie's runtime, as the
// movie's own scripts do, and hear the events the layer sends them. Each
// step prints one line starting "automation:"; a failed step prints
// "automation: FAILED", stops the script and asks the game to exit.
#pragma once

namespace voro {

// Reads the script after the main movie is loaded; nothing without one.
void StartAutomation();
// One frame's steps, after the main movie's update.
void RunAutomationFrame();
void StopAutomation();

}  // namespace voro

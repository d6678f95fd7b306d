// A run without a person, one of the test tools: the steps of a script
// (automation_script.h) call the binding layer's methods through the main
// movie's runtime, as the movie's own scripts do, and hear the events the
// layer sends them. Each step prints one line starting "automation:"; a
// failed step prints "automation: FAILED", stops the script and asks the
// game to exit. A program asks for a run through the test tools' entry
// (voro_test_tools.h); the shell's companion starts it. Game thread only.
#pragma once

namespace voro {

// Reads and checks the script at `path` for the starts that follow; false,
// saying why on the automation's output, when it cannot be read or has an
// error.
[[nodiscard]] bool LoadAutomationScript(const char* path);
// Forgets the script read last.
void ForgetAutomationScript();
// Whether a run that reaches the script's end asks the game to exit there,
// as a quit step does (by default the game goes on).
void SetExitWithScript(bool exit);
// Begins a run of the script read last, from its first step, once the main
// movie is queued; nothing without a script.
void StartAutomation();
// One frame's steps, after the main movie's update.
void RunAutomationFrame();
void StopAutomation();
// The worst outcome of the runs since the script was read: a failed step
// outweighs a stop before the script's end; asked once the game is done
// with the library, a match report that is still held outweighs both.
enum class AutomationResult { kPassed, kUnfinished, kFailed, kReportUndelivered };
AutomationResult GetAutomationResult();

}  // namespace voro

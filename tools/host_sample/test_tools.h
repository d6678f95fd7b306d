// What the host asks of the library's test tools (--script, --select-device,
// the field screen's match that the host draws while the game owns the screen):
// through their own entry, VORO_GetTestTools, which only a library built with
// them exports (host/shell/testtools/voro_test_tools.h).
#pragma once

#include "host/shell/testtools/voro_test_tools.h"
#include "tools/host_sample/sample_zarn.h"

// False, saying why, when a tool was asked for and the library has none or
// refuses it (a script that cannot be read or has an error).
bool AskForTestTools(void* library, const SampleConfig& config);

// Has each run of the script asked for end the host's frames where it ends
// (as a quit step does): for a run nobody else drives.
void ExitWithScript(void* library, const SampleConfig& config);

// After the last stop: false, saying why, when the script asked for failed a
// step or, unless a signal stopped the host, stopped before its end.
bool ScriptPassed(void* library, const SampleConfig& config, bool stoppedBySignal);

// The field screen's match as the library lists it (IVoroTestTools::
// GetFieldView); false when the library has no test tools.
bool ReadFieldView(void* library, VoroFieldView* view);

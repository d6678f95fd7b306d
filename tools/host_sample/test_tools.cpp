// The host's requests to the library's test tools; see test_tools.h.
#include "tools/host_sample/test_tools.h"

#include <dlfcn.h>

#include <cstdio>

#include "host/shell/testtools/voro_test_tools.h"

namespace {

// The library's test tools, or null when it has none. Looked up once per
// library: the host asks after every frame.
IVoroTestTools* TestTools(void* library) {
  // The answer is kept together with the handle it came from, also when it is null, so a library
  // without the tools isn't searched again each frame. Another handle causes a new lookup.
  static void* lookedUpIn = nullptr;
  static IVoroTestTools* tools = nullptr;
  if (lookedUpIn != library) {
    auto entry = reinterpret_cast<VoroGetTestToolsFunction>(dlsym(library, "VORO_GetTestTools"));
    tools = entry != nullptr ? entry() : nullptr;
    lookedUpIn = library;
  }
  return tools;
}

}  // namespace

// With neither option given it succeeds without touching the library, so a build without the tools
// still runs. When both are given, the message about missing tools names --script.
bool AskForTestTools(void* library, const SampleConfig& config) {
  if (config.script.empty() && !config.selectDevice) return true;
  IVoroTestTools* tools = TestTools(library);
  if (tools == nullptr) {
    std::fprintf(stderr, "host: %s needs a library built with the test tools, and this one has none\n",
                 config.script.empty() ? "--select-device" : "--script");
    return false;
  }
  // Set before the script is handed over, so the text form is already chosen when RunScript is
  // called.
  if (config.selectDevice) tools->ShowDialogsAsText();
  if (!config.script.empty() && !tools->RunScript(config.script.c_str())) {
    std::fprintf(stderr, "host: the library refuses the script %s\n", config.script.c_str());
    return false;
  }
  return true;
}

void ExitWithScript(void* library, const SampleConfig& config) {
  if (config.script.empty()) return;
  // Missing tools are passed over silently here; AskForTestTools is what reports them.
  if (IVoroTestTools* tools = TestTools(library)) tools->ExitWithScript();
}

bool ScriptPassed(void* library, const SampleConfig& config, bool stoppedBySignal) {
  if (config.script.empty()) return true;
  IVoroTestTools* tools = TestTools(library);
  if (tools == nullptr) return false;
  // A signal excuses only an unfinished script: a failed step or an undelivered report still
  // returns false. Results not listed here count as passed.
  switch (tools->GetScriptResult()) {
    case IVoroTestTools::kScriptFailed:
      std::fprintf(stderr, "host: the script %s failed a step\n", config.script.c_str());
      return false;
    case IVoroTestTools::kScriptReportUndelivered:
      std::fprintf(stderr, "host: a match report of the script %s never reached the lobby server\n",
                   config.script.c_str());
      return false;
    case IVoroTestTools::kScriptUnfinished:
      if (stoppedBySignal) return true;
      std::fprintf(stderr, "host: the script %s stopped before its end (the frames ran out)\n", config.script.c_str());
      return false;
    default:
      return true;
  }
}

// On false, *view is left as the caller had it.
bool ReadFieldView(void* library, VoroFieldView* view) {
  IVoroTestTools* tools = TestTools(library);
  if (tools == nullptr) return false;
  tools->GetFieldView(view);
  return true;
}

// The test tools' entry; see voro_test_tools.h. The automation runner rides
// on the shell as its companion from the first script on.
#include "host/shell/testtools/voro_test_tools.h"

#include <cstdio>

#include "host/shell/shell_companion.h"
#include "host/shell/testtools/automation.h"
#include "platform/dialog/text/text_dialog_presenter.h"

namespace voro {
namespace {

class AutomationCompanion final : public ShellCompanion {
 public:
  void Started() override { StartAutomation(); }
  void Ticked() override { RunAutomationFrame(); }
  void Stopping() override { StopAutomation(); }
};

class TestTools final : public IVoroTestTools {
 public:
  bool RunScript(const char* path) override {
    if (!LoadAutomationScript(path)) return false;
    SetShellCompanion(&mCompanion);
    return true;
  }
  void ShowDialogsAsText() override { platform::SetDialogPresenter(&mConsole); }
  int32_t GetScriptResult() override {
    switch (GetAutomationResult()) {
      case AutomationResult::kFailed: return kScriptFailed;
      case AutomationResult::kUnfinished: return kScriptUnfinished;
      case AutomationResult::kReportUndelivered: return kScriptReportUndelivered;
      default: return kScriptPassed;
    }
  }
  void ExitWithScript() override { SetExitWithScript(true); }

 private:
  AutomationCompanion mCompanion;
  platform::TextDialogPresenter mConsole{stdin, stdout};
};

TestTools gTestTools;

}  // namespace
}  // namespace voro

extern "C" __attribute__((visibility("default"))) IVoroTestTools* VORO_GetTestTools() { return &voro::gTestTools; }

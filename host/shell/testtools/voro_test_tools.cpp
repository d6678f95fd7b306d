// The test tools' entry; see voro_test_tools.h. The automation runner rides
// on the shell as its companion from the first script on.
#include "host/shell/testtools/voro_test_tools.h"

#include <cstdio>

#include "host/framework/screen_ownership.h"
#include "host/game/match_end.h"
#include "host/game/network_field.h"
#include "host/screens/field_adaptor.h"

#include "host/shell/shell_companion.h"
#include "host/shell/testtools/automation.h"
#include "platform/dialog/text/text_dialog_presenter.h"

namespace voro {
namespace {

// Hands the shell's three callbacks straight to the automation's free functions. It keeps no state
// of its own, so one object can serve every start of the library.
class AutomationCompanion final : public ShellCompanion {
 public:
  void Started() override { StartAutomation(); }
  void Ticked() override { RunAutomationFrame(); }
  void Stopping() override { StopAutomation(); }
};

class TestTools final : public IVoroTestTools {
 public:
  bool RunScript(const char* path) override {
    // A script that does not load returns before the companion is set, so a refused path leaves
    // the shell's present companion as it was.
    if (!LoadAutomationScript(path)) return false;
    SetShellCompanion(&mCompanion);
    return true;
  }
  void ShowDialogsAsText() override { platform::SetDialogPresenter(&mConsole); }
  int32_t GetScriptResult() override {
    // A result without a case of its own reports as passed, so a new automation result that means
    // trouble needs a case here.
    switch (GetAutomationResult()) {
      case AutomationResult::kFailed: return kScriptFailed;
      case AutomationResult::kUnfinished: return kScriptUnfinished;
      case AutomationResult::kReportUndelivered: return kScriptReportUndelivered;
      default: return kScriptPassed;
    }
  }
  void ExitWithScript() override { SetExitWithScript(true); }
  void GetFieldView(VoroFieldView* view) override {
    view->gameOwnsScreen = Voro::GetGameOwnsScreen() ? 1 : 0;
    Voro::FieldDrawEntry entries[Voro::FieldAdaptor::kMaxDrawEntries];
    // The loop below copies up to the library's capacity into the view's fixed array. If the
    // former grew from 20 to 21 with the view still at 20, the build would stop here instead of
    // the copy overrunning.
    static_assert(Voro::FieldAdaptor::kMaxDrawEntries <= VoroFieldView::kMaxEntries);
    Voro::Field* field = Voro::GetFieldScreenField();
    const uint32_t count = Voro::ListFieldDrawEntries(field, entries);
    view->count = static_cast<int32_t>(count);
    view->waitingForPeer = field != nullptr && field->IsWaitingForConnection() ? 1 : 0;
    // A null field casts to null too, so no field and a field that is not networked both give an
    // empty end cause.
    auto* networked = dynamic_cast<Voro::NetworkField*>(field);
    std::snprintf(view->endCause, sizeof view->endCause, "%s",
                  networked != nullptr ? Voro::GetMatchEndRow(networked->GetEndCause()).name : "");
    for (uint32_t i = 0; i < count; ++i) {
      const Voro::FieldDrawEntry& from = entries[i];
      VoroFieldView::Entry& to = view->entries[i];
      // The empty braces zero tag and name, so no bytes of an earlier call remain behind shorter
      // text. Their places follow Entry's declaration order: tag after colour, name after score.
      // Entries from count on are left untouched.
      to = VoroFieldView::Entry{from.x, from.y, from.w, from.h, from.colour, {}, from.score, {}};
      // Four characters and the terminator fill the five bytes; a longer tag would be cut.
      std::snprintf(to.tag, sizeof to.tag, "%s", from.tag);
      std::snprintf(to.name, sizeof to.name, "%s", from.name);
    }
  }

 private:
  AutomationCompanion mCompanion;
  platform::TextDialogPresenter mConsole{stdin, stdout};
};

TestTools gTestTools;

}  // namespace
}  // namespace voro

extern "C" __attribute__((visibility("default"))) IVoroTestTools* VORO_GetTestTools() { return &voro::gTestTools; }

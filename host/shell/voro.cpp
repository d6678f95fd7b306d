// The one exported entry and the static IVoro object behind it. Every
// operation runs on the game's thread.
#include <cstdio>

#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/skeleton.h"
#include "host/framework/zarn_link.h"
#include "host/game/match_signals.h"
#include "host/media/soundtrack.h"
#include "host/online/match_reports.h"
#include "host/shell/shell.h"
#include "kiv/script/runtime/kiv_runtime.h"
#include "kiv/script/runtime/kiv_runtime_calls.h"
#include "platform/debug/debug_output.h"
#include "quib/core/facade/facade.h"

namespace voro {
namespace {

class VoroImpl final : public IVoro {
 public:
  // The host reaches the game through this object from the library's load on.
  VoroImpl() { Voro::SetVoroEntry(this); }
  // Clears the entry only while it still points here, so an entry that has since been replaced by
  // another object survives this one's destruction.
  ~VoroImpl() {
    if (Voro::GetVoroEntry() == this) Voro::SetVoroEntry(nullptr);
  }
  void Register(IZarn* zarn) override {
    platform::DebugOutput("IVoro::Register!\n");
    // Only the pointer is kept, so the game's object must outlive its use here. GetZarn gives null
    // until this call has been made.
    mZarn = zarn;
  }
  int Initialize(uintptr_t window, uintptr_t ignored, uintptr_t classIcon, uintptr_t classCursor,
                 uint8_t ownWindow) override {
    platform::DebugOutput("IVoro::Initialize!\n");
    return InitializeQUIB(window, ignored, classIcon, classCursor, ownWindow);
  }
  uint8_t Deinitialize() override {
    platform::DebugOutput("IVoro::Deinitialize!\n");
    // The stop comes before the count, so the message speaks of the reports still held once the
    // shutdown is over. Its result is kept aside and returned unchanged, whatever the count says.
    const uint8_t stopped = DeinitializeQUIB();
    // Held reports outlive the online session, not the process.
    if (const uint32_t held = Voro::MatchReports::GetHeldCount()) {
      // The text needs under 150 characters even with a ten-digit count, so 200 hold it whole.
      char line[200];
      std::snprintf(line, sizeof line,
                    "IVoro::Deinitialize: %u match report%s not reached the lobby server: lost if the game exits "
                    "before its player signs in again.\n",
                    held, held == 1 ? " has" : "s have");
      platform::DebugOutput(line);
    }
    return stopped;
  }
  int Update() override { return PumpFrame(); }
  int PauseQUIB() override {
    platform::DebugOutput("IVoro::PauseQUIB!\n");
    return qv::graphics::Device::D3D9ResetDevice();
  }
  intptr_t ResumeQUIB() override {
    platform::DebugOutput("IVoro::ResumeQUIB!\n");
    Quib::Facade* facade = Quib::Facade::GetInstance();
    // RequestExit leaves its request in this facade flag. It is read before the next line clears
    // it; the other way round every exit request would be lost. Clearing it makes the request
    // count for one resume only.
    const bool exitRequested = facade != nullptr && facade->GetIgnoreStateChanges();
    if (facade != nullptr) facade->SetIgnoreStateChanges(false);
    if (exitRequested) {
      // The game decides about its exit itself while a match runs.
      IZarn* zarn = GetZarn();
      // While a match runs the state is left alone, yet the request is already used up: a later
      // ResumeQUIB takes the ordinary path unless RequestExit is called again.
      if (zarn != nullptr && zarn->GetState() != zarn::kStateMatchRunning) zarn->SetState(zarn::kStateExit);
    } else if (GraphicsRunning()) {
      // Reached only without an exit request, so a game about to leave does not get its window
      // shown again. The device is reset with the parameters it already has, before the window is
      // shown and brought forward.
      qv::graphics::Device::Reset(qv::graphics::Device::GetCurrentParameters());
      platform::WindowHandle window = sk::SKGetAppInfo()->window;
      platform::ShowAppWindow(window);
      platform::BringWindowToForeground(window);
      sk::SKInstallWindowProc();
    }
    // Runs on every path, the exit request included.
    Voro::SoundTrack::GetInstance().Resume();
    return 0;
  }
  void SignalEndGame() override {
    platform::DebugOutput("IVoro::SignalEndGame!\n");
    Voro::SignalEndOfMatch(true);
  }
  int ProcessQUIB() override {
    Quib::Facade* facade = Quib::Facade::GetInstance();
    // Without a facade there is nothing to process, and the result is 0.
    return facade != nullptr ? facade->Process() : 0;
  }
  // The exit waits for the game's next ResumeQUIB.
  int RequestExit() override {
    // With no facade the request is not recorded, and the return value is 0 either way.
    if (Quib::Facade* facade = Quib::Facade::GetInstance()) facade->SetIgnoreStateChanges(true);
    return 0;
  }
  // Without a running UI runtime there is no script to ask.
  void CallScreenAttribute(const char* text) override {
    if (!KivRuntime::IsUpdateInitialized()) return;
    KivCallFunctionWithStrings("gSM.getScreenAttribute", nullptr, 0, nullptr, 1, text);
  }
  Quib::Dictionary* CreateReport() override {
    platform::DebugOutput("IVoro::CreateReport!\n");
    return Voro::MatchReports::GetInstance().Create();
  }
  // The type of the value picks the overload, and with it whether the report stores an integer or
  // a string under the tag.
  void UpdateReport(Quib::Dictionary* report, const char* tag, int value) override {
    platform::DebugOutput("IVoro::UpdateReport!\n");
    Voro::MatchReports::GetInstance().SetInteger(report, tag, value);
  }
  void UpdateReport(Quib::Dictionary* report, const char* tag, const char* value) override {
    platform::DebugOutput("IVoro::UpdateReport!\n");
    Voro::MatchReports::GetInstance().SetString(report, tag, value);
  }
  void SubmitReport(Quib::Dictionary* report) override { Voro::MatchReports::GetInstance().Submit(report); }
  uint8_t CheckIfTeamHost() override {
    platform::DebugOutput("IVoro::CheckIfTeamHost!\n");
    return Voro::MatchReports::IsLocalTeamHost() ? 1 : 0;
  }
  IZarn* GetZarnInterface() override { return mZarn; }

 private:
  IZarn* mZarn = nullptr;
};

VoroImpl gVoro;

}  // namespace

// Goes through the exported entry and the virtual getter, so it reads the same pointer that
// Register stored. The result can be null, as ResumeQUIB allows for.
IZarn* GetZarn() { return VORO_GetInterface()->GetZarnInterface(); }

}  // namespace voro

extern "C" __attribute__((visibility("default"))) IVoro* VORO_GetInterface() { return &voro::gVoro; }

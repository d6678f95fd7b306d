// The one exported entry and the static IVoro object behind it. Every
// operation runs on the game's thread.
#include "engine/core/debug/assert.h"
#include "engine/graphics/device.h"
#include "engine/skeleton/skeleton.h"
#include "host/framework/zarn_link.h"
#include "host/game/match_signals.h"
#include "host/shell/shell.h"
#include "platform/debug/debug_output.h"

namespace voro {
namespace {

class VoroImpl final : public IVoro {
 public:
  void Register(IZarn* zarn) override {
    platform::DebugOutput("IVoro::Register!\n");
    mZarn = zarn;
    Voro::SetZarnInterface(zarn);
  }
  int Initialize(uintptr_t window, uintptr_t ignored, uintptr_t classIcon, uintptr_t classCursor,
                 uint8_t ownWindow) override {
    platform::DebugOutput("IVoro::Initialize!\n");
    return InitializeQUIB(window, ignored, classIcon, classCursor, ownWindow);
  }
  uint8_t Deinitialize() override {
    platform::DebugOutput("IVoro::Deinitialize!\n");
    return DeinitializeQUIB();
  }
  int Update() override { return PumpFrame(); }
  int PauseQUIB() override {
    platform::DebugOutput("IVoro::PauseQUIB!\n");
    return qv::graphics::Device::D3D9ResetDevice();
  }
  intptr_t ResumeQUIB() override {
    platform::DebugOutput("IVoro::ResumeQUIB!\n");
    // An exit request made through RequestExit waits here for the game's
    // resume; this build has no SDK facade to hold one, so the device is
    // restored.
    qv::graphics::Device::Reset(qv::graphics::Device::GetCurrentParameters());
    platform::WindowHandle window = sk::SKGetAppInfo()->window;
    platform::ShowAppWindow(window);
    platform::BringWindowToForeground(window);
    sk::SKInstallWindowProc();
    return 0;
  }
  void SignalEndGame() override {
    platform::DebugOutput("IVoro::SignalEndGame!\n");
    Voro::SignalEndOfMatch(true);
  }
  int ProcessQUIB() override { return 0; }
  int RequestExit() override { return 0; }
  void CallScreenAttribute(const char*) override {}
  Quib::Dictionary* CreateReport() override {
    platform::DebugOutput("IVoro::CreateReport!\n");
    return nullptr;
  }
  void UpdateReport(Quib::Dictionary* report, const char* tag, int) override {
    platform::DebugOutput("IVoro::UpdateReport!\n");
    QV_ASSERT_MSG(report != nullptr, "Report pointer is NULL");
    QV_ASSERT_MSG(tag != nullptr, "Tag pointer is NULL");
  }
  void UpdateReport(Quib::Dictionary* report, const char* tag, const char* value) override {
    platform::DebugOutput("IVoro::UpdateReport!\n");
    QV_ASSERT_MSG(report != nullptr, "Report pointer is NULL");
    QV_ASSERT_MSG(tag != nullptr, "Tag pointer is NULL");
    QV_ASSERT_MSG(value != nullptr, "Str pointer is NULL");
  }
  void SubmitReport(Quib::Dictionary* report) override {
    QV_ASSERT_MSG(report != nullptr, "Report pointer is NULL");
  }
  // Without a current game session nobody is the host.
  uint8_t CheckIfTeamHost() override {
    platform::DebugOutput("IVoro::CheckIfTeamHost!\n");
    return 0;
  }
  IZarn* GetZarnInterface() override { return mZarn; }

 private:
  IZarn* mZarn = nullptr;
};

VoroImpl gVoro;

}  // namespace

IZarn* GetZarn() { return VORO_GetInterface()->GetZarnInterface(); }

}  // namespace voro

extern "C" __attribute__((visibility("default"))) IVoro* VORO_GetInterface() { return &voro::gVoro; }

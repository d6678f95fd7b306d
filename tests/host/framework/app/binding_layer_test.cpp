// The application's script binding layer: the custom render manager and the
// binding facade made at start-up, the facade's adaptors published by the
// screen framework once the main target is known, custom controls handed to
// the current screen, the login adaptor's exit request, and all of it gone
// again at shut-down.
#include <gtest/gtest.h>

#include <string>

#include "host/framework/app/app.h"
#include "host/framework/app/screen_framework.h"
#include "host/framework/state.h"
#include "kiv/script/core/kiv_user_functions.h"
#include "kiv/script/value/kiv_delayed_release.h"
#include "quib/core/facade/facade.h"
#include "quibinterface/common/adaptors/base_online_adaptor.h"
#include "quibinterface/common/adaptors/login_adaptor.h"
#include "quibinterface/common/quib_interface_facade_concrete.h"
#include "quibinterface/common/renderer/qv45/custom_render_manager_qv45.h"
#include "tests/kiv/script/runtime/runtime_fixture.h"
#include "tests/quibinterface/support/script_target.h"
#include "tests/support/application_leftovers.h"
#include "tests/support/dispatch_capture.h"
#include "tests/support/game_entry.h"
#include "tests/support/quiet_zarn.h"

namespace {

using Voro::App;

// A screen that records the custom controls it is asked to draw.
class ControlScreen final : public Voro::State {
 public:
  void Enter() override {}
  void Exit() override {}
  void Update() override {}
  bool ReturnsOnDisconnect() override { return false; }
  const char* GetName() override { return "test/controls"; }
  bool RenderItem(CustomRenderManagerQV45* manager, const char* type, const char* target, void* hostData,
                  const char* properties, int maskMode, int stencilLevel) override {
    ++calls;
    lastManager = manager;
    seen = std::string(type) + "|" + target + "|" + properties + "|" + std::to_string(maskMode) + "|" +
           std::to_string(stencilLevel);
    lastHostData = hostData;
    return true;
  }
  static inline int calls = 0;
  static inline CustomRenderManagerQV45* lastManager = nullptr;
  static inline void* lastHostData = nullptr;
  static inline std::string seen;
};

void NoControlRender(const char*, const char*, void*, const char*, int32_t, int32_t) {}

// A started script runtime, so that adaptors can be made and published.
class AppBindingTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    expectNoReports = false;
    StartAllocator();
    KivInitialize(nullptr, true);
    zqtest::RegisterGame(&mZarn);
    gKivFuncs.pfnCustomControlRender = &NoControlRender;
  }
  void TearDown() override {
    App::Destroy();
    zqtest::ForgetApplicationLeftovers();
    Voro::SetMainAnimationTarget(nullptr);
    zqtest::RegisterGame(nullptr);
    KivDelayedRelease::Flush();
    RuntimeTest::TearDown();
  }
  zqtest::QuietZarn mZarn;
  zqtest::DispatchCapture mCapture;
  zqtest::ScriptTarget mTarget;
};

TEST_F(AppBindingTest, BindingFacadeAdaptorsArePublishedOnceTheMainTargetIsKnown) {
  App* app = App::Create();
  QuibInterfaceFacadeConcrete* binding = QuibInterfaceFacadeConcrete::GetInstance();
  ASSERT_NE(binding, nullptr);
  ASSERT_NE(app->GetCustomRenderManager(), nullptr);
  EXPECT_EQ(CustomRenderManager::GetInstance(), app->GetCustomRenderManager());

  // Without a target the facade is left alone: its events would reach no one.
  app->Update();
  EXPECT_EQ(binding->GetAdaptorCount(), 0u);
  EXPECT_EQ(binding->GetAnimationTarget(), nullptr);

  Voro::SetMainAnimationTarget(&mTarget);
  app->Update();
  const uint32_t count = binding->GetAdaptorCount();
  EXPECT_GE(count, 16u);
  EXPECT_EQ(binding->GetAnimationTarget(), &mTarget);
  // Registered with the runtime as the SDK's current state allows: the
  // login adaptor lives from Disconnected upwards.
  ASSERT_NE(LoginAdaptor::s_pInstance, nullptr);
  Quib::Facade* sdk = Quib::Facade::GetInstance();
  ASSERT_NE(sdk, nullptr);
  EXPECT_EQ(LoginAdaptor::s_pInstance->IsRegistered(), sdk->GetQuibState() >= Quib::QUIB_STATE_DISCONNECTED);
  // Once per facade.
  app->Update();
  EXPECT_EQ(binding->GetAdaptorCount(), count);

  // The screen framework's unregistration empties the facade's list as well.
  app->GetCafeFramework()->UnregisterAdaptors();
  EXPECT_EQ(binding->GetAdaptorCount(), 0u);
  app->Update();
  EXPECT_EQ(binding->GetAdaptorCount(), 0u);
}

TEST_F(AppBindingTest, ShutDownReleasesTheBindingLayerAndGivesTheControlCallbackBack) {
  App* app = App::Create();
  Voro::SetMainAnimationTarget(&mTarget);
  app->Update();
  ASSERT_GT(QuibInterfaceFacadeConcrete::GetInstance()->GetAdaptorCount(), 0u);
  App::Destroy();
  EXPECT_EQ(QuibInterfaceFacadeConcrete::GetInstance(), nullptr);
  EXPECT_EQ(CustomRenderManager::GetInstance(), nullptr);
  EXPECT_EQ(gKivFuncs.pfnCustomControlRender, &NoControlRender);
  EXPECT_EQ(LoginAdaptor::s_pfnQuitOnline, nullptr);
}

TEST_F(AppBindingTest, CustomControlsReachTheCurrentScreenWithTheRenderManager) {
  App* app = App::Create();
  app->GetStateMachine()->ChangeState(new ControlScreen());
  app->Update();
  ASSERT_STREQ(app->GetStateMachine()->GetCurrentState()->GetName(), "test/controls");
  ControlScreen::calls = 0;
  int hostData = 0;
  // The runtime calls whatever its table holds: the render manager first,
  // which passes on what its renderers leave (all of it without a lobby).
  gKivFuncs.pfnCustomControlRender("photo", "_level0.box", &hostData, "url=x", 1, 2);
  EXPECT_EQ(ControlScreen::calls, 1);
  EXPECT_EQ(ControlScreen::lastManager, app->GetCustomRenderManager());
  EXPECT_EQ(ControlScreen::lastHostData, &hostData);
  EXPECT_EQ(ControlScreen::seen, "photo|_level0.box|url=x|1|2");
  app->Render();  // the manager's frame step, nothing queued
}

TEST_F(AppBindingTest, QuitOnlineAsksTheGameToLeaveUnlessAMatchRuns) {
  App::Create();
  ASSERT_NE(LoginAdaptor::s_pfnQuitOnline, nullptr);
  mZarn.state = 3;
  LoginAdaptor::s_pfnQuitOnline();
  EXPECT_EQ(mZarn.setStateCalls, 0);
  mZarn.state = 1;
  LoginAdaptor::s_pfnQuitOnline();
  EXPECT_EQ(mZarn.setStateCalls, 1);
  EXPECT_EQ(mZarn.lastSetState, 5);
}

}  // namespace

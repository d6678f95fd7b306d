// One frame of the sample main menu: IVoro::Update of the started library
// (the movie's tick, its drawing and the present) with the sample data. The
// back end is the library's choice at start: the recording Direct3D one
// (frames stay in memory) by default, the OpenGL one (EGL without a surface,
// Mesa's llvmpipe here) with ZQ_GRAPHICS=opengl; one back end per run, since
// the library starts once per process (a second start in one process gets
// no input through the skeleton's window). Needs the sample data beside the
// program: scripts/sample-data.sh BIN_DIR.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/framework/app/app.h"
#include "host/framework/state.h"
#include "host/framework/state_machine.h"
#include "host/shell/shell_state.h"
#include "host/shell/voro_interfaces.h"
#include "tools/host_sample/sample_zarn.h"
#include "tools/host_sample/scripted_input.h"
#include "tools/kivsample/sample_layout.h"

namespace {

bool SampleDataPresent() {
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
  std::string dir(self);
  dir.resize(dir.rfind('/'));
  return access((dir + "/quibdata/main.big").c_str(), R_OK) == 0;
}

uint32_t LibraryWindow() {
  for (uint32_t id = 1; id < 256; ++id)
    if (SDL_GetWindowFromID(id) != nullptr) return id;
  return 0;
}

// Starts the library, waits for the movie's stage, presses the splash
// screen's start button and pumps on until the main menu is drawn.
bool StartOnTheMainMenu(IVoro* voro) {
  if (voro->Initialize(0, 0, 0, 0, 1) != 1) return false;
  int frames = 0;
  for (; frames < 2000 && voro::GetShellState().stageWidth == 0; ++frames) {
    voro->Update();
    usleep(1000);
  }
  if (voro::GetShellState().stageWidth == 0) return false;
  // As a person's: the window has the focus before the first click.
  const uint32_t window = LibraryWindow();
  FocusWindow(window);
  voro->Update();
  ScriptedEvent click;
  click.x = int((kSampleStartButton.x0 + kSampleStartButton.x1) / 2);
  click.y = int((kSampleStartButton.y0 + kSampleStartButton.y1) / 2);
  std::vector<ScriptedEvent> events;
  for (ScriptedEvent::Kind kind : {ScriptedEvent::Kind::kMove, ScriptedEvent::Kind::kButtonDown}) {
    click.kind = kind;
    events.push_back(click);
  }
  click.kind = ScriptedEvent::Kind::kButtonUp;
  click.frame = 1;
  events.push_back(click);
  for (int frame = 0; frame < 20; ++frame) {
    DeliverScriptedInput(events, frame, window, false);
    voro->Update();
  }
  // The main menu's frame script has told the splash adaptor that start was
  // pressed, so the splash state is gone.
  Voro::App* app = Voro::App::GetInstance();
  Voro::State* screen = app != nullptr ? app->GetStateMachine()->GetCurrentState() : nullptr;
  return screen != nullptr && std::string(screen->GetName()) != "game/Splash";
}

// The library on the main menu, started on first use and stopped at exit.
IVoro* MainMenuSession() {
  static SampleConfig config;
  static SampleZarn* zarn = nullptr;
  static IVoro* voro = nullptr;
  static bool tried = false;
  if (tried) return voro;
  tried = true;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  config.width = kSampleStageWidth;
  config.height = kSampleStageHeight;
  zarn = new SampleZarn(config);
  IVoro* started = VORO_GetInterface();
  started->Register(zarn);
  const bool ok = StartOnTheMainMenu(started);
  std::atexit([] {
    VORO_GetInterface()->Deinitialize();
    delete zarn;
  });
  if (ok) voro = started;
  return voro;
}

void BM_MainMenuFrame(benchmark::State& state) {
  if (!SampleDataPresent()) {
    state.SkipWithError("no sample data beside the program (scripts/sample-data.sh BIN_DIR)");
    return;
  }
  IVoro* voro = MainMenuSession();
  if (voro == nullptr) {
    state.SkipWithError("the library did not start on the sample movie");
    return;
  }
  const char* backEnd = std::getenv("ZQ_GRAPHICS");
  state.SetLabel(backEnd != nullptr && std::string(backEnd) == "opengl" ? "OpenGL" : "recording");
  for (auto _ : state) benchmark::DoNotOptimize(voro->Update());
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
